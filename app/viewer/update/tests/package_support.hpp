/*
 * Each TarEntry is plain data, and write_package hands its name, type, mode and link targets to
 * libarchive as given and in list order, so a test can describe entries that an ordinary package
 * would not hold. One success flag runs through open, entries and close and becomes the return
 * value.
 */
#pragma once
// Update packages (gzip-compressed tar) written by the tests, hostile entries
// included.

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace update_test {

struct TarEntry {
  std::string name;
  unsigned type = AE_IFREG;  // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR, AE_IFIFO, ...
  std::string content;
  unsigned mode = 0644;
  std::string symlink;   // target of a symbolic link
  std::string hardlink;  // target of a hard link
  // Bytes of zeros written instead of `content` (for a large entry).
  std::uint64_t zeros = 0;
};

inline bool write_package(const std::filesystem::path& path, const std::vector<TarEntry>& entries) {
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  bool ok = archive_write_open_filename(writer, path.c_str()) == ARCHIVE_OK;
  for (const auto& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.name.c_str());
    archive_entry_set_filetype(entry, item.type);
    archive_entry_set_perm(entry, item.mode);
    if (!item.symlink.empty()) archive_entry_set_symlink(entry, item.symlink.c_str());
    if (!item.hardlink.empty()) archive_entry_set_hardlink(entry, item.hardlink.c_str());
    // Only a regular file that is not a hard link carries bytes. Other entries get size 0, and
    // `zeros` wins over `content` when both are set.
    const bool has_data = item.type == AE_IFREG && item.hardlink.empty();
    const std::uint64_t size = has_data ? (item.zeros > 0 ? item.zeros : item.content.size()) : 0;
    archive_entry_set_size(entry, static_cast<la_int64_t>(size));
    // After a failure the && skips later writes, yet the loop goes on so that each entry is still
    // freed.
    ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
    if (has_data && item.zeros > 0) {
      const std::string block(65536, '\0');
      // Sends one block repeatedly, so memory use stays small: 100000 zeros go out as 65536 and
      // then 34464.
      for (std::uint64_t left = item.zeros; ok && left > 0;) {
        const auto piece = std::min<std::uint64_t>(left, block.size());
        ok = archive_write_data(writer, block.data(), piece) == static_cast<la_ssize_t>(piece);
        left -= piece;
      }
    } else if (has_data && !item.content.empty()) {
      ok = ok && archive_write_data(writer, item.content.data(), item.content.size()) ==
                     static_cast<la_ssize_t>(item.content.size());
    }
    archive_entry_free(entry);
  }
  // Close stands left of && so that it runs even after an earlier failure.
  ok = archive_write_close(writer) == ARCHIVE_OK && ok;
  archive_write_free(writer);
  return ok;
}

}  // namespace update_test
