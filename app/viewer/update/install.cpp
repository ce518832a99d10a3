/*
 * Turns a downloaded package into a relaunched new build. The job finds the prefix of the running
 * executable, proves the package unchanged, unpacks it beside itself and hands over to the
 * package's own script, asking the build for its version before and after. The first step that
 * fails ends the job with a step name and a detail, which the install flow logs and shows. A
 * prefix that must not or cannot be written ends in a fallback instead: the unpacked build is
 * opened for the user. What outlives the call lies on disk: the unpacked tree, the prefix, the log
 * and the journal.
 */
#include "viewer/update/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "app_state/state_dir.hpp"
#include "app_state/update_log.hpp"
#include "velm_base/unique_fd.hpp"
#include "viewer/update/download.hpp"
#include "viewer/update/process.hpp"

namespace viewer::update {

namespace fs = std::filesystem;

namespace {

InstallFailure failure(std::string step, std::string detail) {
  return InstallFailure{std::move(step), std::move(detail)};
}

std::expected<fs::path, UpdateError> locate(const InstallJob& job) {
  if (job.executable) return *job.executable;
  std::error_code error;
  // The link is resolved to the real file, so the prefix is taken from where the executable lies
  // and not from a symbolic link that started it.
  fs::path resolved = fs::canonical("/proc/self/exe", error);
  if (error) return std::unexpected(UpdateError{.kind = UpdateErrorKind::FileSystem, .code = error.value()});
  return resolved;
}

// Folders among the unpacked entries (following links, unreadable ones skipped).
std::expected<std::vector<fs::path>, UpdateError> top_folders(const fs::path& unpacked) {
  std::vector<fs::path> folders;
  std::error_code error;
  for (auto it = fs::directory_iterator(unpacked, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    // Kept apart from the loop's own error, so one entry that cannot be examined is passed over
    // without ending the listing.
    std::error_code kind_error;
    if (fs::is_directory(it->path(), kind_error)) folders.push_back(it->path());
  }
  if (error) return std::unexpected(UpdateError{.kind = UpdateErrorKind::FileSystem, .code = error.value()});
  return folders;
}

// The package must still be the file that was verified after the download.
std::optional<std::string> package_changed(const InstallJob& job) {
  struct stat st {};
  if (::stat(job.package.c_str(), &st) != 0) return app_state::SystemError{errno}.display();
  // The size is compared first because it costs one call, while the digest reads the whole
  // package.
  if (static_cast<std::uint64_t>(st.st_size) != job.size)
    return std::string("package size changed since the download");
  const auto digest = sha256_file(job.package);
  if (!digest) return digest.error().display();
  if (*digest != job.sha256) return std::string("package digest changed since the download");
  return std::nullopt;
}

// Removes an unpacked tree whole: folders the package made read-only are
// opened to their owner first, or their entries would stay behind.
void remove_unpacked(const fs::path& unpacked) {
  std::error_code error;
  // The iterator enters a folder only on the next increment, so the permissions granted in the
  // body are in place before its entries are listed.
  for (auto it = fs::recursive_directory_iterator(unpacked, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    // Links are left alone: changing permissions follows them and could reach a folder outside the
    // tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(unpacked, error);
}

// Matches exactly one prefix, compared part by part. A trailing slash yields an empty last part,
// which is dropped, so "/usr/local/" matches too, while "/usr" or "/usr/local/x" does not and goes
// on to the write probe.
bool is_system_prefix(const fs::path& prefix) {
  std::vector<std::string> parts;
  for (const auto& part : prefix) {
    if (!part.empty()) parts.push_back(part.string());
  }
  return parts == std::vector<std::string>{"/", "usr", "local"};
}

// Tries a real file creation rather than reading permission bits, so read-only mounts and access
// lists count as well. A missing "bin" folder also gives false. The process id in the name keeps
// two running copies from using the same probe.
bool prefix_writable(const fs::path& prefix) {
  const fs::path probe = prefix / "bin" / fmt::format(".velm-write-probe-{}", ::getpid());
  if (!velm_base::UniqueFd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)))
    return false;
  app_state::remove_file_quiet(probe);
  return true;
}

// Leaves the prefix untouched and keeps the unpacked tree, since the opened folder is what the
// user continues with. If the opener cannot be started, the outcome is a "spawn" failure and not a
// fallback.
InstallOutcome fall_back(const InstallJob& job, const fs::path& prefix, std::string_view reason,
                         const fs::path& build) {
  app_state::update_log(fmt::format("fallback: {} {}, opening {}", prefix.string(), reason, build.string()));
  if (auto started = run_detached(job.folder_opener, {build.string()}); !started)
    return failure("spawn", display(started.error()));
  return InstallFallback{build};
}

}  // namespace

// For "/home/u/.local/bin/velm-office" the folder is ".local/bin" under that home and the result
// "/home/u/.local"; for "/opt/velm/velm-office" the folder is not "bin", so HOME decides.
fs::path install_prefix(const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  if (folder.filename() == "bin" && folder.has_parent_path() && folder.parent_path() != folder)
    return folder.parent_path();
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return fs::path(".local");
  return fs::path(home) / ".local";
}

// Blocks for as long as the script and both version checks take, so it belongs on a thread of its
// own. Until the script runs, the only thing written under the prefix is the short-lived probe
// file.
InstallOutcome run_install_job(const InstallJob& job) {
  const auto executable = locate(job);
  if (!executable) return failure("locate", display(executable.error()));
  const fs::path prefix = install_prefix(*executable);

  if (!job.package.has_parent_path()) return failure("unpack", "no parent");
  if (auto changed = package_changed(job)) return failure("unpack", std::move(*changed));
  const fs::path unpacked = job.package.parent_path() / "unpacked";
  // Leftovers of an earlier attempt must go first, or their folder would be counted beside the new
  // one and the package refused.
  remove_unpacked(unpacked);
  std::error_code created;
  fs::create_directories(unpacked, created);
  if (created) return failure("unpack", created.message());
  // A refused package leaves nothing of what it unpacked before the refusal.
  const auto refused = [&](std::string reason) {
    remove_unpacked(unpacked);
    return failure("unpack", std::move(reason));
  };
  if (auto extracted = unpack_package(job.package, unpacked, job.unpack_limits); !extracted)
    return refused(display(extracted.error()));
  const auto folders = top_folders(unpacked);
  if (!folders) return refused(display(folders.error()));
  // Exactly one top folder is accepted, because the script and the new executable are looked up
  // inside it. Loose files beside it are not counted.
  if (folders->size() != 1) return refused(fmt::format("{} top dirs", folders->size()));
  const fs::path build = folders->front();

  // Asked before the prefix is touched, so a build that does not start or reports another version
  // never replaces the working one.
  if (auto bad = check_installed_version(build / "velm-office", job.version, job.version_limit)) return *bad;

  if (is_system_prefix(prefix))
    return fall_back(job, prefix, "is a system prefix (updater never sudo)", build);
  if (!prefix_writable(prefix)) return fall_back(job, prefix, "not writable", build);

  app_state::update_log(fmt::format("install.sh --prefix {} (cwd {})", prefix.string(), build.string()));
  // The script name is relative and resolves against the working directory, which is the unpacked
  // build.
  const auto ran =
      run_and_wait("sh", {"install.sh", "--prefix", prefix.string()}, build, RunLimit{job.script_limit});
  if (!ran) return failure("install_sh", display(ran.error()));
  if (!WIFEXITED(*ran) || WEXITSTATUS(*ran) != 0)
    return failure("install_sh", fmt::format("exit {}", wait_status_text(*ran)));

  const fs::path installed = prefix / "bin" / "velm-office";
  // A zero exit code does not prove that the files arrived, so the copy in the prefix is asked for
  // its version as well.
  if (auto bad = check_installed_version(installed, job.version, job.version_limit)) return *bad;
  // From here on the new build is in place, and a failure means only that it did not start. The
  // flow tells this step apart by its name, and the "update_installed" event is then not written.
  if (auto started = run_detached(installed.string(), {}); !started)
    return failure("relaunch", display(started.error()));

  const std::string version = version_text(job.version);
  app_state::update_log(fmt::format("installed {} into {}", version, prefix.string()));
  app_state::log_event("update_installed", nlohmann::json{{"version", version}});
  return InstallInstalled{};
}

}  // namespace viewer::update
