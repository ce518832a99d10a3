#pragma once
// The update threads, started detached and named, for the window shell.

#include <cstdint>

#include "viewer/update/check.hpp"
#include "viewer/update/install.hpp"

namespace viewer::update {

// "velm-update-check": one check, then a `CheckedMsg`.
bool start_check_thread(UpdateSender sender, std::uint32_t cycle, HttpSettings settings = {});
// "velm-update-download": one download, then a `DownloadedMsg`.
bool start_download_thread(UpdateSender sender, UpdateInfo info, std::uint32_t cycle,
                           HttpSettings settings = {});
// "velm-update-install": one installation, then an `InstalledMsg`; the event
// loop keeps painting the Installing panel meanwhile.
bool start_install_thread(UpdateSender sender, InstallJob job, std::uint32_t cycle);

}  // namespace viewer::update
