#pragma once
// Installing a verified package into the user's own prefix: unpack, check
// the new build, run its "install.sh", check the installed build, relaunch.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "viewer/update/unpack.hpp"
#include "viewer/update/update_error.hpp"

namespace viewer::update {

// Everything one installation needs, taken on the event-loop thread and run
// on a thread of its own.
struct InstallJob {
  std::filesystem::path package;
  Version version;
  // The announced size and digest, checked again right before unpacking.
  std::uint64_t size = 0;
  std::string sha256;
  // The running executable; none: as the system reports it.
  std::optional<std::filesystem::path> executable;
  std::string folder_opener = "xdg-open";
  std::chrono::milliseconds script_limit = std::chrono::minutes(10);
  std::chrono::milliseconds version_limit = std::chrono::seconds(20);
  UnpackLimits unpack_limits;
};

// The prefix an executable installs into: the parent of its folder when that
// folder is named "bin", else HOME/.local (".local" without HOME).
std::filesystem::path install_prefix(const std::filesystem::path& executable);

// Runs the installation up to the relaunch, writing its lines to
// "update.log" and, for a finished installation, the journal event
// "update_installed". Ending the process is the caller's.
InstallOutcome run_install_job(const InstallJob& job);

}  // namespace viewer::update
