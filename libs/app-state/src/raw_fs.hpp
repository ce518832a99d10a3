#pragma once
// Allocation-free file-system helpers under the public state-directory API.
// The crash hook runs them from signal handlers, so nothing here may allocate
// once `state_dir_override` has been built.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velm_base/unique_fd.hpp"

namespace app_state::detail {

inline constexpr std::size_t kPathCapacity = 4096;

// A NUL-terminated path of bounded length; `ok` turns false on overflow.
struct PathBuffer {
  char text[kPathCapacity] = {};
  std::size_t size = 0;
  bool ok = true;

  void append(std::string_view part) noexcept;
  const char* c_str() const noexcept { return text; }
  std::string_view view() const noexcept { return {text, size}; }
};

// `VELM_STATE_DIR` as read on the first call in the process.
const std::optional<std::string>& state_dir_override();

// The state directory candidate of the environment, then `ensure_private_dir`;
// false when there is none or it cannot be created.
bool resolve_state_dir(PathBuffer& out) noexcept;

// See `app_state::ensure_private_dir`; false only when creating failed.
bool ensure_private_dir_raw(const char* path) noexcept;

// Opens a folder that private files may be created in: the entry itself is a
// folder (a symbolic link in its place is refused) owned by the effective user.
// The empty path stands for the working directory. None held otherwise.
velm_base::UniqueFd open_private_dir(const char* path) noexcept;

// `resolve_state_dir` followed by `open_private_dir`.
velm_base::UniqueFd open_private_state_dir() noexcept;

// Opens (creating with mode 0600) a regular file in `dir_fd` for appending,
// without following a symbolic link in its place. None held on failure.
velm_base::UniqueFd open_private_append(int dir_fd, const char* name) noexcept;

// Writes everything, continuing after partial writes and interrupted calls.
// False when a write fails or accepts nothing.
bool write_all(int fd, const char* data, std::size_t size) noexcept;

std::uint64_t now_secs() noexcept;

// Appends one finished journal line to "events.jsonl".
void append_journal_line(std::string_view line) noexcept;

// Decimal text of `value` into `out` (at least 21 bytes); gives the length.
std::size_t format_decimal(std::uint64_t value, char* out) noexcept;

// Collects bytes and writes them to a file descriptor in large pieces.
class FdWriter {
 public:
  explicit FdWriter(int fd) noexcept : fd_(fd) {}
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;
  ~FdWriter() { flush(); }

  void put(char c) noexcept;
  void put(std::string_view text) noexcept;
  void flush() noexcept;

 private:
  int fd_;
  std::size_t used_ = 0;
  char buffer_[4096];
};

}  // namespace app_state::detail
