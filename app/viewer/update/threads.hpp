#pragma once
// The update threads, started detached and named, for the window shell.

#include <chrono>
#include <cstddef>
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

// The update threads started and not yet ended.
std::size_t running_update_threads();

// How long the end of the program waits for a check or download under way.
inline constexpr std::chrono::milliseconds kExitNetworkWait{2000};

// Called last before the program returns `code`: waits for an installation
// under way to end, then at most `network_wait` for the other update threads.
// Returns `code` when none runs any more; otherwise ends the process at once
// with `code`, standard streams flushed, without the exit-time clean-up that
// would tear the network libraries down under the running thread.
int settle_update_threads_at_exit(int code, std::chrono::milliseconds network_wait = kExitNetworkWait);

}  // namespace viewer::update
