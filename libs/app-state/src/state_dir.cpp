#include "app_state/state_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "raw_fs.hpp"
#include "velm_base/unique_fd.hpp"

namespace app_state {

namespace fs = std::filesystem;
using velm_base::UniqueFd;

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

int fsync_retrying(int fd) noexcept {
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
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

std::optional<fs::path> font_index_file() {
  auto cache = state_subdir("cache");
  if (!cache) return std::nullopt;
  return *cache / "font-index";
}

std::optional<fs::path> ensure_private_dir(const fs::path& path) {
  if (!detail::ensure_private_dir_raw(path.c_str())) return std::nullopt;
  return path;
}

namespace {

SystemError last_error() { return SystemError{errno}; }

// A name for the temporary file beside `target` that no one else picks: the
// process id and a per-process counter, created as new. The target's own name
// is left out so a long name cannot push this one past the file-name limit.
fs::path temporary_sibling(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / fmt::format(".velm-tmp-{}-{}", ::getpid(), counter++);
}

void sync_folder_of(const fs::path& target) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) (void)fsync_retrying(dir.get());
}

// Writes the temporary file, syncs it and renames it over `target`.
// `mode` is applied to the temporary file when present; otherwise it keeps the
// ordinary mode of new files.
std::expected<void, SystemError> write_through_temporary(const fs::path& target, std::string_view bytes,
                                                         std::optional<mode_t> mode) {
  fs::path temporary;
  UniqueFd out;
  for (int attempt = 0; attempt < 100 && !out; ++attempt) {
    temporary = temporary_sibling(target);
    out.reset(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode ? 0600 : 0666));
    if (!out && errno != EEXIST) return std::unexpected(last_error());
  }
  if (!out) return std::unexpected(SystemError{EEXIST});
  auto fail = [&](SystemError error) -> std::expected<void, SystemError> {
    out.reset();
    (void)::unlink(temporary.c_str());
    return std::unexpected(error);
  };
  if (mode && ::fchmod(out.get(), *mode) != 0) return fail(last_error());
  if (!detail::write_all(out.get(), bytes.data(), bytes.size())) return fail(last_error());
  if (fsync_retrying(out.get()) != 0) return fail(last_error());
  if (!out.close()) {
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
  const UniqueFd probe(::open(target.c_str(), flags));
  if (!probe) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(probe.get(), &st) != 0) return std::unexpected(last_error());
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
