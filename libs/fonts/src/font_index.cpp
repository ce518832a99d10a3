/*
 * Converts the font index between records and a line-based text, and takes the file stamps that
 * show whether a record is still current. The text has a version line, then for each font file one
 * line followed by its face lines, and a closing line with the number of files. Fields are
 * separated by tabs, and names are escaped so that they cannot contain a separator. Decoding
 * accepts the whole text or nothing, so a damaged index leads to a fresh scan instead of partial
 * data.
 */
#include "fonts/font_index.hpp"

#include <sys/stat.h>

#include <charconv>

#include <fmt/format.h>

namespace fonts {
namespace {

// Decoding requires this exact line. Change the number whenever the format or the meaning of a
// field changes, so that older indexes are refused and rebuilt.
constexpr std::string_view kVersionLine = "velm-font-index 1";

// Escapes the two separators and the backslash itself. Without the last, a name containing a real
// backslash followed by "t" would come back as a tab.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out.push_back(c);
    }
  }
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // A lone backslash at the end, like an unknown escape below, cannot come from append_escaped,
    // so the text is refused.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out.push_back('\\');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(separator, start);
    // On the last field `end` is npos, and the huge length makes substr take the rest. Empty
    // fields are kept, so "a", tab, tab gives three fields and the field counts checked by the
    // decoders are exact.
    fields.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

template <typename Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12x", an empty field and a value too large for the type are
  // all refused.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> flag(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

std::int64_t nanoseconds(const struct timespec& time) {
  // Seconds are widened before multiplying; 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// "face", index, bold, italic, family, PostScript name, then "-" for no
// typographic family or "+" and the family.
std::optional<FaceInfo> decode_face(std::string_view line, const std::string& path) {
  const std::vector<std::string_view> fields = split(line, '\t');
  // The last field is checked for being empty here because front() is called on it below.
  if (fields.size() != 7 || fields[0] != "face" || fields[6].empty()) return std::nullopt;
  const auto index = number<std::uint32_t>(fields[1]);
  const auto bold = flag(fields[2]);
  const auto italic = flag(fields[3]);
  auto family = unescaped(fields[4]);
  auto postscript_name = unescaped(fields[5]);
  // The same limit holds as when reading font files, so an index cannot introduce a face number
  // that a scan would not produce.
  if (!index || *index >= kMaxFacesPerFile || !bold || !italic || !family || !postscript_name) {
    return std::nullopt;
  }
  FaceInfo face;
  face.path = path;
  face.index = *index;
  face.bold = *bold;
  face.italic = *italic;
  face.family = std::move(*family);
  face.postscript_name = std::move(*postscript_name);
  // The leading sign separates "no family" from a family that is itself named "-", which is
  // written as "+-".
  if (fields[6].front() == '+') {
    auto alt = unescaped(fields[6].substr(1));
    if (!alt) return std::nullopt;
    face.alt_family = std::move(*alt);
  } else if (fields[6] != "-") {
    return std::nullopt;
  }
  return face;
}

}  // namespace

// load_font_files_indexed compares old and new records with this to decide on rewriting the index,
// so a field added to FaceInfo belongs here as well.
bool operator==(const FaceInfo& a, const FaceInfo& b) {
  return a.path == b.path && a.family == b.family && a.postscript_name == b.postscript_name &&
         a.alt_family == b.alt_family && a.index == b.index && a.bold == b.bold && a.italic == b.italic &&
         a.face_key == b.face_key;
}

// Follows symbolic links, so the stamp describes the font itself and not the link. The change time
// is included because a program can set the modification time back after altering a file, but not
// the change time in the same way.
std::optional<FontFileStamp> font_file_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FontFileStamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                       nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

std::string encode_font_index(std::span<const IndexedFontFile> files) {
  std::string out(kVersionLine);
  out.push_back('\n');
  for (const IndexedFontFile& file : files) {
    out += "file\t";
    append_escaped(out, file.path);
    // The face count tells the decoder how many of the following lines belong to this file.
    out += fmt::format("\t{}\t{}\t{}\t{}\t{}\n", file.stamp.inode, file.stamp.size, file.stamp.modified_ns,
                       file.stamp.changed_ns, file.faces.size());
    for (const FaceInfo& face : file.faces) {
      out += fmt::format("face\t{}\t{:d}\t{:d}\t", face.index, face.bold, face.italic);
      append_escaped(out, face.family);
      out.push_back('\t');
      append_escaped(out, face.postscript_name);
      out.push_back('\t');
      if (face.alt_family) {
        out.push_back('+');
        append_escaped(out, *face.alt_family);
      } else {
        out.push_back('-');
      }
      out.push_back('\n');
    }
  }
  // The closing line lets the decoder notice a text that was cut off, even when the cut falls
  // exactly between two files.
  out += fmt::format("end\t{}\n", files.size());
  return out;
}

std::optional<std::vector<IndexedFontFile>> decode_font_index(std::string_view text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  // The final newline is dropped before splitting, or it would add an empty last line. The lines
  // are views into `text`, which must outlive them.
  std::vector<std::string_view> lines = split(text.substr(0, text.size() - 1), '\n');
  if (lines.empty() || lines.front() != kVersionLine) return std::nullopt;
  std::vector<IndexedFontFile> files;
  std::size_t at = 1;
  while (at < lines.size()) {
    const std::vector<std::string_view> fields = split(lines[at++], '\t');
    if (fields.size() == 2 && fields[0] == "end") {
      // The closing line must be the last and agree with what came before.
      if (at != lines.size() || number<std::size_t>(fields[1]) != files.size()) return std::nullopt;
      return files;
    }
    if (fields.size() != 7 || fields[0] != "file") return std::nullopt;
    auto path = unescaped(fields[1]);
    const auto inode = number<std::uint64_t>(fields[2]);
    const auto size = number<std::uint64_t>(fields[3]);
    const auto modified = number<std::int64_t>(fields[4]);
    const auto changed = number<std::int64_t>(fields[5]);
    const auto face_count = number<std::size_t>(fields[6]);
    // The face count is checked against the lines that remain, so the loop below cannot read past
    // the end of `lines`.
    if (!path || !inode || !size || !modified || !changed || !face_count || *face_count > kMaxFacesPerFile ||
        *face_count > lines.size() - at) {
      return std::nullopt;
    }
    IndexedFontFile file;
    file.path = std::move(*path);
    file.stamp = FontFileStamp{*inode, *size, *modified, *changed};
    for (std::size_t i = 0; i < *face_count; ++i) {
      std::optional<FaceInfo> face = decode_face(lines[at++], file.path);
      if (!face) return std::nullopt;
      file.faces.push_back(std::move(*face));
    }
    files.push_back(std::move(file));
  }
  return std::nullopt;  // no closing line: cut off
}

}  // namespace fonts
