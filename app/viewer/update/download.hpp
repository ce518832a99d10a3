#pragma once
// The package download: the release folders under "updates", the digest of a
// file, the tidy of stale partial files and the download thread's body.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_state/state_dir.hpp"
#include "viewer/update/check.hpp"
#include "viewer/update/http.hpp"
#include "viewer/update/update_error.hpp"

namespace viewer::update {

// A partial file older than this is stale.
inline constexpr std::chrono::seconds kStalePartAge{86400};

// updates/x.y.z of the state directory, created with its parents (mode
// 0700); none without a state directory or when it cannot be created.
std::optional<std::filesystem::path> updates_dir(const Version& version);

// The SHA-256 of a file's contents as 64 lower-case hexadecimal digits, read
// in chunks of 65536 bytes.
std::expected<std::string, app_state::SystemError> sha256_file(const std::filesystem::path& path);

// Deletes the entries of `folder` whose extension is exactly "part" and
// whose modification time lies more than a day before `now`. Every failure
// is ignored.
void remove_stale_part_files(const std::filesystem::path& folder,
                             std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Goes through the "updates" folder: entries that `keep` names lose only
// their stale partial files; every other entry is removed with everything
// beneath it (a symbolic link itself, never followed; a plain file stays).
// A folder that cannot be had or listed is left alone.
void tidy_updates_folder(const std::function<bool(std::string_view name)>& keep);

// The package's file name: the URL's last segment, or "update.bin".
std::string package_file_name(std::string_view url);

// Downloads and verifies one release's package into its release folder and
// gives the verified file's path, writing its lines to "update.log". Two
// downloads of the same release take turns: the second waits for the first
// and then finds its verified file.
DownloadResult run_download(const UpdateInfo& info, const HttpSettings& settings = {});

// The body of the thread "velm-update-download": `run_download` under a
// guard against internal faults, then one `DownloadedMsg` with `cycle`.
void update_download_worker(const UpdateSender& sender, const UpdateInfo& info, std::uint32_t cycle,
                            const HttpSettings& settings = {});

}  // namespace viewer::update
