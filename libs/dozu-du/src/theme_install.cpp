/*
 * Installs a theme by checking its text, writing it to a temporary file in the themes folder and
 * then giving that file a free final name. The checks all come before the first change on disk,
 * and failures after the temporary file is created remove it again. An existing theme is not
 * overwritten; a taken name leads to a numbered one. Errors come back as ThemeWarning values.
 */
#include "dozu_du/theme_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "app_state/state_dir.hpp"
#include "dozu_du/registry.hpp"
#include "velm_base/unique_fd.hpp"
#include "velm_base/utf8.hpp"

namespace dozu_du {
namespace {

namespace fs = std::filesystem;

// Writes everything and syncs it; the errno of the failure, -1 for a write
// that accepted nothing, 0 on success.
int write_and_sync(int fd, std::string_view bytes) {
  std::size_t done = 0;
  // write may accept only part of the bytes, so the loop goes on from `done`; an interrupted call
  // is simply repeated.
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (wrote == 0) return -1;
    done += static_cast<std::size_t>(wrote);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// The -1 of write_and_sync is no errno, so it is shown as system error 0.
std::string write_error_text(int code) {
  return code < 0 ? app_state::SystemError{0}.display() : app_state::system_text(code);
}

// Process id and counter keep concurrent installs apart. The file sits in the target folder
// because neither a rename nor a hard link can cross file systems.
fs::path temporary_path(const fs::path& folder, std::string_view stem) {
  static std::atomic<unsigned> counter{0};
  return folder / fmt::format(".{}.toml.part-{}-{}", stem, ::getpid(), counter.fetch_add(1));
}

// Gives the temporary file the final name unless that name is taken.
// renameat2 refuses to replace; file systems without it fall back to a hard
// link, which refuses the same way.
int place_without_replacing(const fs::path& temporary, const fs::path& target) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these codes lead to the fallback. EEXIST has to reach the caller unchanged, as its loop
  // takes it as the signal to try the next name.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::link(temporary.c_str(), target.c_str()) != 0) return errno;
  (void)::unlink(temporary.c_str());
  return 0;
}

// Syncing the folder makes the new directory entry durable, which syncing the file alone does not
// promise. It is best effort: the theme is already in place, so a failure is ignored.
void sync_folder(const fs::path& folder) {
  const velm_base::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

}  // namespace

std::expected<InstalledTheme, ThemeWarning> theme_save_atomic(std::string_view bytes, std::string_view stem,
                                                              const fs::path& folder) {
  const std::string stem_text(stem);
  if (bytes.size() > kThemeFileCap) {
    return std::unexpected(ThemeWarning::read(
        stem_text, fmt::format("file too large ({} bytes, cap {} bytes)", bytes.size(), kThemeFileCap)));
  }
  if (auto fault = utf8_fault_text(bytes)) return std::unexpected(ThemeWarning::parse(stem_text, *fault));
  auto parsed = parse_theme_file(bytes);
  if (!parsed) return std::unexpected(ThemeWarning::parse(stem_text, display(parsed.error())));
  // The stem becomes a file name inside the folder and must stay there.
  if (stem.empty() || stem == "." || stem == ".." ||
      stem.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return std::unexpected(ThemeWarning::read(stem_text, "not a usable file name"));
  }
  if (folder.empty()) {
    return std::unexpected(ThemeWarning::read("", "no user themes folder: the state directory is unknown"));
  }

  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return std::unexpected(ThemeWarning::read(folder.string(), app_state::system_text(error.value())));

  // The text goes to a hidden temporary file first, synced, so the name the
  // registry scans only ever shows a complete file.
  const fs::path temporary = temporary_path(folder, stem);
  velm_base::UniqueFd fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(ThemeWarning::read(temporary.string(), app_state::system_text(errno)));
  const int written = write_and_sync(fd.get(), bytes);
  const bool closed = fd.close();
  if (written != 0 || !closed) {
    // The code is taken before the removal below, which could change errno.
    const int code = written != 0 ? written : errno;
    app_state::remove_file_quiet(temporary);
    return std::unexpected(ThemeWarning::read(temporary.string(), write_error_text(code)));
  }

  // For the stem "ocean" the names tried are ocean.toml, ocean-2.toml, ocean-3.toml and so on.
  // Only a taken name continues the loop.
  for (std::size_t attempt = 1; attempt <= kInstallNameTries; ++attempt) {
    std::string chosen = attempt == 1 ? stem_text : fmt::format("{}-{}", stem, attempt);
    const fs::path target = folder / (chosen + ".toml");
    const int placed = place_without_replacing(temporary, target);
    if (placed == EEXIST) continue;
    if (placed != 0) {
      app_state::remove_file_quiet(temporary);
      return std::unexpected(ThemeWarning::read(target.string(), app_state::system_text(placed)));
    }
    sync_folder(folder);
    InstalledTheme installed;
    // This must come before `chosen` is moved from, since an empty theme name falls back to it.
    installed.display_name = parsed->name.empty() ? chosen : parsed->name;
    installed.stem = std::move(chosen);
    installed.path = target;
    return installed;
  }
  app_state::remove_file_quiet(temporary);
  return std::unexpected(ThemeWarning::read(
      folder.string(),
      fmt::format("could not allocate a unique name for stem {} after {} tries", stem, kInstallNameTries)));
}

// Only the last extension is dropped: "a.b.toml" gives "a.b". An empty or non-UTF-8 stem becomes
// "theme".
std::string install_stem_for(const fs::path& picked) {
  const std::string stem = picked.stem().string();
  if (stem.empty() || !velm_base::is_valid_utf8(stem)) return "theme";
  return stem;
}

std::expected<InstalledTheme, ThemeWarning> theme_install_file(const fs::path& picked) {
  const std::optional<fs::path> folder = user_themes_folder();
  if (!folder) {
    return std::unexpected(ThemeWarning::read("", "no user themes folder: the state directory is unknown"));
  }
  auto bytes = theme_read_file(picked);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return theme_save_atomic(*bytes, install_stem_for(picked), *folder);
}

}  // namespace dozu_du
