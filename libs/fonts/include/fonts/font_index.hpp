#pragma once
// What each font file held when it was last read, kept in a small file so
// that a new process takes the face names from it instead of reading every
// installed font (tens of megabytes) again. A file is trusted only while its
// identity (inode, size, modification and change times) is the one recorded.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_db.hpp"

namespace fonts {

// Face records are equal when every field is (the database's face key
// included).
bool operator==(const FaceInfo& a, const FaceInfo& b);

// The database `load_font_files` gives, with the faces of every font file
// whose stamp the index file at `index_path` records taken from there instead
// of read from the file. The index is rewritten when a file was read or the
// set of files changed; a missing, unreadable or malformed index only means
// reading every file, and a failed write leaves the old one.
FontDb load_font_files_indexed(std::span<const std::filesystem::path> paths,
                               const std::filesystem::path& index_path);

// The stat facts that tell whether a font file changed since it was read.
// The change time moves on every write, rename and replacement and cannot be
// set back by a program, so a package upgrade that keeps the size and the
// modification time is still seen.
struct FontFileStamp {
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FontFileStamp&) const = default;
};

// The stamp of a regular file (links followed); none for anything else.
std::optional<FontFileStamp> font_file_stamp(const std::filesystem::path& path);

// One font file as last read. The faces' `path` is the file's own; their
// face keys are left empty (a database assigns them).
struct IndexedFontFile {
  std::string path;
  FontFileStamp stamp;
  std::vector<FaceInfo> faces;
  bool operator==(const IndexedFontFile&) const = default;
};

// The index file's text: a version line, one line per file and per face
// (tab-separated, with tab, newline and backslash escaped), and a closing
// line with the file count, so a cut-off file is never taken for a whole one.
std::string encode_font_index(std::span<const IndexedFontFile> files);

// The records of an index text; none when it is not a whole index of this
// version (the caller then reads every font file again).
std::optional<std::vector<IndexedFontFile>> decode_font_index(std::string_view text);

// An index file is read only up to this size; a larger one is ignored.
inline constexpr std::uint64_t kMaxFontIndexBytes = 16ull * 1024 * 1024;

}  // namespace fonts
