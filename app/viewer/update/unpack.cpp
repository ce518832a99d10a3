/*
 * Unpacks a gzip-compressed tar package into an existing folder and stops at the first entry it
 * refuses. `unpack_package` opens the folder and the archive, then passes each header to one
 * `Extractor`, which keeps the entry and byte counts for the whole package. Names are split into
 * components and folders are opened one step at a time from the root descriptor, so a link made by
 * an earlier entry is not followed on the way. Folder modes are only recorded during extraction,
 * and `finish` applies them after the last entry. A refusal leaves what was already written in
 * place.
 */
#include "viewer/update/unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "velm_base/unique_fd.hpp"

namespace viewer::update {

using velm_base::UniqueFd;

namespace fs = std::filesystem;

namespace {

using Components = std::vector<std::string>;

// archive_read_free closes the package file too, so the early returns need no close of their own.
struct ArchiveDeleter {
  void operator()(archive* reader) const noexcept { archive_read_free(reader); }
};

// The archive library's text for its last error, with the call that failed.
std::unexpected<UpdateError> archive_error(archive* reader, std::string_view call) {
  const char* text = archive_error_string(reader);
  UpdateError error{.kind = UpdateErrorKind::Archive, .call = call};
  // The library may return null, from which no string can be built; the error then carries just
  // its kind and the call.
  if (text != nullptr) error.text = text;
  return std::unexpected(std::move(error));
}

std::unexpected<UpdateError> entry_error(UpdateErrorKind kind, std::string_view name, int code = 0) {
  return std::unexpected(UpdateError::entry(kind, std::string(name), code));
}

// Why a folder on the way down could not be opened.
struct FolderRefusal {
  int code = 0;               // the errno
  bool through_link = false;  // a link or a file stood where a folder should
};

// The path's components without leading slashes, empty and "." parts; none
// when a ".." component would climb.
std::optional<Components> relative_components(std::string_view path) {
  Components parts;
  std::size_t start = 0;
  // The `<=` lets the empty part after a trailing slash be read and dropped: "./a//b/" gives "a"
  // and "b".
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Refused even where it would cancel out, as in "a/../b", so the parts returned never climb.
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Whether a relative link target, read from the folder `parent`, stays
// beneath the unpack folder by its text alone.
bool link_stays_inside(const Components& parent, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  // Counts the folders between the root and the current point. A link in "d" starts at 1, so
  // "../x" is accepted, while "../../x" is refused at its second "..", even if later parts would
  // go down again.
  std::size_t depth = parent.size();
  std::size_t start = 0;
  while (start <= target.size()) {
    const auto slash = target.find('/', start);
    const auto part =
        target.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "..") {
      if (depth == 0) return false;
      --depth;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Holds the state of one package: call `extract` once per header, in archive order, then `finish`
// once. The root descriptor is borrowed and must stay open meanwhile.
class Extractor {
 public:
  Extractor(int root, const UnpackLimits& limits) : root_(root), limits_(limits) {}

  std::expected<void, UpdateError> extract(archive* reader, archive_entry* entry) {
    // Counted before any other check, so entries that are skipped below count too.
    if (++entries_ > limits_.max_entries)
      return std::unexpected(
          UpdateError{.kind = UpdateErrorKind::TooManyEntries, .number = limits_.max_entries});
    const char* raw_name = archive_entry_pathname(entry);
    if (raw_name == nullptr) return std::unexpected(UpdateError::of(UpdateErrorKind::UnnamedEntry));
    const std::string_view name(raw_name);
    auto parts = relative_components(name);
    if (!parts) return entry_error(UpdateErrorKind::EntryOutside, name);
    // An entry such as "./" names the unpack folder itself, which exists already and keeps its
    // mode.
    if (parts->empty()) return {};
    const std::string leaf = parts->back();
    parts->pop_back();
    const Components& parent_parts = *parts;

    const mode_t type = archive_entry_filetype(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    // A hard link is told by its target and not by its type, so the type is judged only when there
    // is no target.
    if (hardlink == nullptr && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return entry_error(UpdateErrorKind::SpecialEntry, name);
    // Refuses a file by its declared size before anything is created for it. The subtraction
    // cannot wrap, because `total_` grows only by amounts already checked against what is left.
    if (archive_entry_size_is_set(entry) && hardlink == nullptr && type == AE_IFREG &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > limits_.max_total_bytes - total_)
      return too_large();

    auto parent = open_folder(parent_parts, /*create=*/true);
    if (!parent) {
      return entry_error(
          parent.error().through_link ? UpdateErrorKind::EntryThroughLink : UpdateErrorKind::EntryFailed,
          name, parent.error().code);
    }
    const int dir = parent->get();
    // Drops the set-user-id, set-group-id and sticky bits: 04755 becomes 0755.
    const mode_t mode = archive_entry_perm(entry) & 0777;

    if (hardlink != nullptr) return link_hard(dir, leaf, name, hardlink);
    switch (type) {
      case AE_IFDIR:
        return make_folder(dir, leaf, parent_parts, mode, name);
      case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        if (target == nullptr || !link_stays_inside(parent_parts, target))
          return entry_error(UpdateErrorKind::LinkOutside, name);
        // An earlier file or link of this name gives way; a folder stays, and symlinkat then
        // fails.
        remove_existing(dir, leaf);
        if (::symlinkat(target, dir, leaf.c_str()) != 0)
          return entry_error(UpdateErrorKind::EntryFailed, name, errno);
        return {};
      }
      default: {
        const std::uint64_t declared =
            archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
        return write_file(reader, dir, leaf, mode, name, declared);
      }
    }
  }

  // Folder modes last, deepest first, so a read-only folder still takes its entries.
  std::expected<void, UpdateError> finish() {
    // Going backwards, a folder listed after its parent gets its mode first, while the parent can
    // still be entered; a parent without search permission would block the walk.
    for (auto it = folder_modes_.rbegin(); it != folder_modes_.rend(); ++it) {
      auto folder = open_folder(it->first, /*create=*/false);
      if (!folder || ::fchmod(folder->get(), it->second) != 0)
        return std::unexpected(UpdateError{.kind = UpdateErrorKind::FolderMode, .code = errno});
    }
    return {};
  }

 private:
  std::unexpected<UpdateError> too_large() const {
    return std::unexpected(
        UpdateError{.kind = UpdateErrorKind::UnpacksTooLarge, .number = limits_.max_total_bytes});
  }

  // Walks down from the root without following symbolic links.
  std::expected<UniqueFd, FolderRefusal> open_folder(const Components& parts, bool create) const {
    // A duplicate, so that each step can close the folder it leaves without closing the caller's
    // root. With no parts, the duplicate itself is returned.
    UniqueFd current(::fcntl(root_, F_DUPFD_CLOEXEC, 0));
    if (!current) return std::unexpected(FolderRefusal{errno});
    for (const auto& part : parts) {
      UniqueFd next(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next && errno == ENOENT && create) {
        // EEXIST is let through because the second open decides whether what stands there is a
        // folder. Mode 0700 lets later entries be written inside.
        if (::mkdirat(current.get(), part.c_str(), 0700) != 0 && errno != EEXIST)
          return std::unexpected(FolderRefusal{errno});
        next =
            UniqueFd(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      }
      if (!next) {
        // With O_NOFOLLOW and O_DIRECTORY, a link or a plain file in the way shows up as one of
        // these two errors.
        if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(FolderRefusal{errno, true});
        return std::unexpected(FolderRefusal{errno});
      }
      current = std::move(next);
    }
    return current;
  }

  // Unlinks the name itself, never a link's target, and spares folders. Failures are ignored, as
  // the caller's own create or link call then reports the error.
  static void remove_existing(int dir, const std::string& leaf) {
    struct stat st {};
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      (void)::unlinkat(dir, leaf.c_str(), 0);
  }

  std::expected<void, UpdateError> make_folder(int dir, const std::string& leaf, Components parts,
                                               mode_t mode, std::string_view name) {
    if (::mkdirat(dir, leaf.c_str(), 0700) != 0) {
      struct stat st {};
      // A real folder already there is fine, since an earlier entry's path may have made it. The
      // check does not follow links, so a link to a folder is refused.
      if (errno != EEXIST || ::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(st.st_mode))
        return entry_error(UpdateErrorKind::EntryFailed, name, errno);
    }
    parts.push_back(leaf);
    folder_modes_.emplace_back(std::move(parts), mode);
    return {};
  }

  std::expected<void, UpdateError> link_hard(int dir, const std::string& leaf, std::string_view name,
                                             std::string_view target) {
    // The target is a path from the top of the package, not from the link's own folder.
    auto target_parts = relative_components(target);
    if (!target_parts || target_parts->empty()) return entry_error(UpdateErrorKind::LinkOutside, name);
    const std::string target_leaf = target_parts->back();
    target_parts->pop_back();
    // Nothing is created here: a hard link needs a file that is already unpacked.
    auto target_dir = open_folder(*target_parts, /*create=*/false);
    if (!target_dir) {
      return entry_error(
          target_dir.error().through_link ? UpdateErrorKind::LinkThroughLink : UpdateErrorKind::LinkFailed,
          name, target_dir.error().code);
    }
    remove_existing(dir, leaf);
    // With flags 0 a target that is a symbolic link is linked itself, not followed.
    if (::linkat(target_dir->get(), target_leaf.c_str(), dir, leaf.c_str(), 0) != 0)
      return entry_error(UpdateErrorKind::LinkFailed, name, errno);
    return {};
  }

  std::expected<void, UpdateError> write_file(archive* reader, int dir, const std::string& leaf, mode_t mode,
                                              std::string_view name, std::uint64_t declared_size) {
    // O_EXCL below needs the name to be free. Unlinking instead of truncating also keeps the bytes
    // of another name hard-linked to the old file.
    remove_existing(dir, leaf);
    const UniqueFd out(
        ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return entry_error(UpdateErrorKind::EntryFailed, name, errno);
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      const int status = archive_read_data_block(reader, &block, &size, &offset);
      if (status == ARCHIVE_EOF) break;
      if (status != ARCHIVE_OK) return archive_error(reader, "archive_read_data_block");
      // Blocks carry their own offset, so a sparse file's holes count towards its length. Checking
      // before the write keeps the limit even when the header gave no size or too small a one.
      const auto end = static_cast<std::uint64_t>(offset) + size;
      if (end > limits_.max_total_bytes - total_) return too_large();
      const char* data = static_cast<const char*>(block);
      std::size_t written_total = 0;
      while (written_total < size) {
        const ssize_t written = ::pwrite(out.get(), data + written_total, size - written_total,
                                         offset + static_cast<la_int64_t>(written_total));
        if (written < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, or the loop could go round without progress.
        if (written <= 0) return entry_error(UpdateErrorKind::EntryFailed, name, errno);
        written_total += static_cast<std::size_t>(written);
      }
      file_end_ = std::max<std::uint64_t>(file_end_, end);
    }
    // A sparse file's last hole still counts towards its length.
    if (declared_size > file_end_) {
      if (declared_size > limits_.max_total_bytes - total_) return too_large();
      // If the last block ends at 600 and the header declares 1000, the file is extended to 1000
      // and counted as that.
      if (::ftruncate(out.get(), static_cast<off_t>(declared_size)) != 0)
        return entry_error(UpdateErrorKind::EntryFailed, name, errno);
      file_end_ = declared_size;
    }
    total_ += file_end_;
    file_end_ = 0;
    // Set last and through the descriptor, so the process's umask does not alter the mode.
    if (::fchmod(out.get(), mode) != 0) return entry_error(UpdateErrorKind::EntryFailed, name, errno);
    return {};
  }

  int root_;
  UnpackLimits limits_;
  std::uint64_t entries_ = 0;
  std::uint64_t total_ = 0;
  // The end of the file being written; back to 0 after each file, so the next one starts afresh.
  std::uint64_t file_end_ = 0;
  std::vector<std::pair<Components, mode_t>> folder_modes_;
};

}  // namespace

std::expected<void, UpdateError> unpack_package(const fs::path& package, const fs::path& folder,
                                                const UnpackLimits& limits) {
  // Opened first, so a missing folder is reported before the package is touched.
  const UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return std::unexpected(UpdateError::system(errno));
  const std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
  if (!reader) return std::unexpected(UpdateError::of(UpdateErrorKind::NoArchiveReader));
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), package.c_str(), 65536) != ARCHIVE_OK)
    return archive_error(reader.get(), "archive_read_open_filename");
  Extractor extractor(root.get(), limits);
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // After a warning the header can still be used, so the entry is unpacked; `write_file` is
    // stricter and accepts no warning on data.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
      return archive_error(reader.get(), "archive_read_next_header");
    // Returning here skips `finish`, so folders already made keep 0700.
    if (auto extracted = extractor.extract(reader.get(), entry); !extracted) return extracted;
  }
  return extractor.finish();
}

}  // namespace viewer::update
