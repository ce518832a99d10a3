#include "app_state/state_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "raw_fs.hpp"

namespace app_state {

namespace fs = std::filesystem;

std::string SystemError::display() const {
  if (code == 0) return "failed to write whole buffer";
  char buffer[256];
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", text, code);
}

std::expected<void, SystemError> write_all(int fd, std::string_view bytes) {
  if (detail::write_all(fd, bytes.data(), bytes.size())) return {};
  return std::unexpected(SystemError{errno});
}

std::optional<fs::path> state_dir() {
  detail::PathBuffer dir;
  if (!detail::resolve_state_dir(dir)) return std::nullopt;
  return fs::path(std::string(dir.view()));
}

std::optional<fs::path> state_subdir(std::string_view name) {
  auto dir = state_dir();
  if (!dir) return std::nullopt;
  return ensure_private_dir(*dir / fs::path(std::string(name)));
}

std::optional<fs::path> ensure_private_dir(const fs::path& path) {
  if (!detail::ensure_private_dir_raw(path.c_str())) return std::nullopt;
  return path;
}

namespace {

SystemError last_error() { return SystemError{errno}; }

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { detail::close_quietly(fd); }
  int release() {
    const int value = fd;
    fd = -1;
    return value;
  }
};

int fsync_retrying(int fd) {
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

// A name for the temporary file beside `target` that no one else picks: the
// process id and a per-process counter, created as new. The target's own name
// is left out so a long name cannot push this one past the file-name limit.
fs::path temporary_sibling(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / fmt::format(".velm-tmp-{}-{}", ::getpid(), counter++);
}

void sync_folder_of(const fs::path& target) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) (void)fsync_retrying(dir.fd);
}

// Writes the temporary file, syncs it and renames it over `target`.
// `mode` is applied to the temporary file when present; otherwise it keeps the
// ordinary mode of new files.
std::expected<void, SystemError> write_through_temporary(const fs::path& target, std::string_view bytes,
                                                         std::optional<mode_t> mode) {
  fs::path temporary;
  Fd out;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    temporary = temporary_sibling(target);
    out.fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode ? 0600 : 0666);
    if (out.fd < 0 && errno != EEXIST) return std::unexpected(last_error());
  }
  if (out.fd < 0) return std::unexpected(SystemError{EEXIST});
  auto fail = [&](SystemError error) -> std::expected<void, SystemError> {
    detail::close_quietly(out.release());
    (void)::unlink(temporary.c_str());
    return std::unexpected(error);
  };
  if (mode && ::fchmod(out.fd, *mode) != 0) return fail(last_error());
  if (!detail::write_all(out.fd, bytes.data(), bytes.size())) return fail(last_error());
  if (fsync_retrying(out.fd) != 0) return fail(last_error());
  if (::close(out.release()) != 0) {
    const SystemError error = last_error();
    (void)::unlink(temporary.c_str());
    return std::unexpected(error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const SystemError error = last_error();
    (void)::unlink(temporary.c_str());
    return std::unexpected(error);
  }
  sync_folder_of(target);
  return {};
}

// Opens an existing target for writing without truncating it, so that the
// checks of an in-place write (existence, permission, kind) apply before the
// replacement is made. Gives the permission bits to keep.
std::expected<mode_t, SystemError> probe_existing(const fs::path& target, bool follow_links) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
  Fd probe(::open(target.c_str(), flags));
  if (probe.fd < 0) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(probe.fd, &st) != 0) return std::unexpected(last_error());
  if (!S_ISREG(st.st_mode)) return std::unexpected(SystemError{EINVAL});
  return st.st_mode & 07777;
}

}  // namespace

std::expected<void, SystemError> write_file_synced(const fs::path& path, std::string_view bytes) {
  const auto mode = probe_existing(path, /*follow_links=*/false);
  if (!mode) return std::unexpected(mode.error());
  return write_through_temporary(path, bytes, *mode);
}

std::expected<void, SystemError> replace_file(const fs::path& path, std::string_view bytes) {
  const auto mode = probe_existing(path, /*follow_links=*/true);
  if (!mode) {
    if (mode.error().code != ENOENT) return std::unexpected(mode.error());
    return write_through_temporary(path, bytes, std::nullopt);
  }
  return write_through_temporary(path, bytes, *mode);
}

void remove_file_quiet(const fs::path& path) { (void)::unlink(path.c_str()); }

std::expected<void, SystemError> try_remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_error());
  return {};
}

std::uint64_t unix_now_secs() { return detail::now_secs(); }

}  // namespace app_state
