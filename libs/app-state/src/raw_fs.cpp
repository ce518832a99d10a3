/*
 * Finds the state directory, makes it private and appends to files in it, using fixed buffers and
 * descriptors. An append resolves the path, creates or re-protects the folder, opens and checks
 * it, then opens the file relative to that descriptor. The one piece of shared state is the cached
 * environment override. Its first use may allocate, so it must happen before a signal handler
 * relies on this code.
 */
#include "raw_fs.hpp"
#include "velm_base/env_switch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace app_state::detail {

// A part that does not fit is rejected whole, and ok then stays false for later appends. The >=
// reserves a byte for the NUL: with 6 bytes left, 5 characters fit and 6 do not.
void PathBuffer::append(std::string_view part) noexcept {
  if (!ok || part.size() >= kPathCapacity - size) {
    ok = false;
    return;
  }
  std::memcpy(text + size, part.data(), part.size());
  size += part.size();
  text[size] = '\0';
}

const std::optional<std::string>& state_dir_override() {
  // Read once: changing the variable while the program runs has no effect.
  static const std::optional<std::string> value = []() -> std::optional<std::string> {
    if (const char* raw = velm_base::env_switch_value(velm_base::EnvSwitch::StateDir))
      return std::string(raw);
    return std::nullopt;
  }();
  return value;
}

bool resolve_state_dir(PathBuffer& out) noexcept {
  out = PathBuffer{};
  const auto& override_value = state_dir_override();
  if (override_value) {
    // Taken exactly as given: not trimmed, not made absolute, empty allowed.
    out.append(*override_value);
  } else {
    // Only an unset HOME leads to the fallback. An empty HOME is used as it is and yields the
    // relative path ".velm-trial".
    const char* home = std::getenv("HOME");
    if (home == nullptr) home = std::getenv("USERPROFILE");
    if (home == nullptr) return false;
    const std::string_view base(home);
    out.append(base);
    if (!base.empty() && base.back() != '/') out.append("/");
    out.append(".velm-trial");
  }
  if (!out.ok || std::strlen(out.text) != out.size) return false;  // too long, or an inner NUL
  return ensure_private_dir_raw(out.c_str());
}

namespace {

bool is_directory_following_links(const char* path) noexcept {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with mode 0700 for every folder made; an existing folder anywhere
// on the way is accepted.
bool create_dir_all(const char* path) noexcept {
  const std::size_t length = std::strlen(path);
  // An empty override means the working directory, which open_private_dir opens as ".", so there
  // is nothing to create.
  if (length == 0) return true;
  if (length >= kPathCapacity) return false;
  char work[kPathCapacity];
  std::memcpy(work, path, length + 1);
  // Starts at 1 to skip a leading slash, and repeated slashes count once: "/a//b/c" makes "/a",
  // then "/a//b", and leaves the full path to the last mkdir.
  for (std::size_t i = 1; i < length; ++i) {
    if (work[i] != '/' || work[i - 1] == '/') continue;
    work[i] = '\0';
    (void)::mkdir(work, 0700);  // failures show up in the final mkdir
    work[i] = '/';
  }
  if (::mkdir(work, 0700) == 0) return true;
  // Covers a folder that another process made in the meantime and a link that leads to a folder; a
  // plain file in the way fails.
  return errno == EEXIST && is_directory_following_links(work);
}

}  // namespace

bool ensure_private_dir_raw(const char* path) noexcept {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link is never followed to change the mode of
  // its target.
  if (::lstat(path, &st) != 0) return create_dir_all(path);
  if (S_ISDIR(st.st_mode) && (st.st_mode & 0777) != 0700) {
    while (::chmod(path, 0700) != 0 && errno == EINTR) {
    }
  }
  return true;
}

velm_base::UniqueFd open_private_dir(const char* path) noexcept {
  const char* target = path[0] == '\0' ? "." : path;
  velm_base::UniqueFd fd(::open(target, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return {};
  struct stat st {};
  // Checks the opened descriptor rather than the path, so the folder examined is the one used
  // afterwards, even if the path is replaced.
  if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  return fd;
}

velm_base::UniqueFd open_private_state_dir() noexcept {
  PathBuffer dir;
  if (!resolve_state_dir(dir)) return {};
  return open_private_dir(dir.c_str());
}

velm_base::UniqueFd open_private_append(int dir_fd, const char* name) noexcept {
  // O_NONBLOCK keeps a planted FIFO from blocking the open; it has no effect
  // on regular files.
  velm_base::UniqueFd fd(
      ::openat(dir_fd, name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
  if (!fd) return {};
  struct stat st {};
  // The open flags still let a FIFO or device through, so the type is checked here.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return fd;
}

// An errno of 0 after a failure marks a write that accepted nothing, as opposed to a system error.
// Zero bytes succeed without a call.
bool write_all(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = 0;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::uint64_t now_secs() noexcept {
  struct timespec now {};
  // The result is unsigned, so a negative clock value would otherwise turn into a huge number.
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec);
}

void append_journal_line(std::string_view line) noexcept {
  velm_base::UniqueFd dir_fd = open_private_state_dir();
  if (!dir_fd) return;
  const velm_base::UniqueFd fd = open_private_append(dir_fd.get(), "events.jsonl");
  // The folder is needed just for openat; the file stays open without it.
  dir_fd.reset();
  if (!fd) return;
  (void)write_all(fd.get(), line.data(), line.size());
}

// Digits come out lowest first and are then reversed: 407 is collected as "704". The do-while
// gives "0" for zero. No NUL is written, so callers must use the returned length.
std::size_t format_decimal(std::uint64_t value, char* out) noexcept {
  char reversed[24];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

void FdWriter::put(char c) noexcept {
  if (used_ == sizeof(buffer_)) flush();
  buffer_[used_++] = c;
}

// Text longer than the free space is split: 5000 bytes into an empty buffer fill 4096, which are
// flushed, and 904 stay until a later flush or the destructor.
void FdWriter::put(std::string_view text) noexcept {
  while (!text.empty()) {
    if (used_ == sizeof(buffer_)) flush();
    const std::size_t take = std::min(text.size(), sizeof(buffer_) - used_);
    std::memcpy(buffer_ + used_, text.data(), take);
    used_ += take;
    text.remove_prefix(take);
  }
}

void FdWriter::flush() noexcept {
  if (used_ > 0 && fd_ >= 0) (void)write_all(fd_, buffer_, used_);
  // Emptied even when the write failed. Those bytes are lost, but put would otherwise find no room
  // and loop forever.
  used_ = 0;
}

}  // namespace app_state::detail
