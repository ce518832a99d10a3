#pragma once
// The per-user state directory and the small file operations on it.
//
// The folder is `VELM_STATE_DIR` (read once per process) or ".velm-trial" in
// the home directory. It is resolved, created (mode 0700) and re-protected on
// every call; nothing holds it open between operations.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app_state {

// An operating-system failure. `code` is the errno value, or 0 for the one
// failure without a number: a write that accepted nothing.
struct SystemError {
  int code = 0;

  // "{system text} (os error {code})", or "failed to write whole buffer".
  std::string display() const;
  bool operator==(const SystemError&) const = default;
};

// The display text of the failure with errno value `code`.
inline std::string system_text(int code) { return SystemError{code}.display(); }

// The state directory, created and made private when needed; none when no
// location is known or the folder cannot be created.
std::optional<std::filesystem::path> state_dir();

// The state directory joined with `name`, created and made private; none when
// the state directory is none or the subfolder cannot be created.
std::optional<std::filesystem::path> state_subdir(std::string_view name);

// The index of installed fonts' face names kept between runs
// (`cache/font-index`); none when the cache folder cannot be had.
std::optional<std::filesystem::path> font_index_file();

// Makes sure a folder exists at `path` (created with missing ancestors, mode
// 0700) and that an existing folder has exactly the permission bits 0700. A
// symbolic link or a non-folder is left alone. None only when creation failed.
std::optional<std::filesystem::path> ensure_private_dir(const std::filesystem::path& path);

// Replaces the contents of an existing regular file with `bytes`, flushed to
// stable storage. The new contents go to a temporary file beside it that is
// synced and then renamed over the old one, so a failure at any point leaves
// the earlier contents whole. A missing file is an error (not-found): the
// caller creates the file first. The file keeps its permission bits.
std::expected<void, SystemError> write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Replaces `path` whole through a synced temporary file and a rename. A missing
// file is created with the ordinary mode of new files (0666 less the umask); an
// existing one keeps its permission bits and must be writable.
std::expected<void, SystemError> replace_file(const std::filesystem::path& path, std::string_view bytes);

// Writes all of `bytes` to the open file `fd`, continuing after partial
// writes and interrupted calls; a write that accepts nothing is the error
// with code 0.
std::expected<void, SystemError> write_all(int fd, std::string_view bytes);

// fsync(2), asked again while a signal interrupts it: 0, or -1 with errno set.
int fsync_retrying(int fd) noexcept;

// Deletes a file, ignoring every error.
void remove_file_quiet(const std::filesystem::path& path);

// Deletes a file and reports the system error when that fails.
std::expected<void, SystemError> try_remove_file(const std::filesystem::path& path);

// Whole seconds since 1970-01-01 UTC by the real-time clock; 0 before 1970.
std::uint64_t unix_now_secs();

}  // namespace app_state
