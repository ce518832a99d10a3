#pragma once
// Reading one face of a font file: raw tables, the character map, name
// records and the style bits. Only sfnt faces (TrueType, OpenType with CFF
// outlines, and members of collections) with a sane units-per-em are read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;

namespace fonts {

// Four-byte table tag, first character in the most significant byte.
constexpr std::uint32_t make_tag(char a, char b, char c, char d) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

inline constexpr std::uint32_t kTagHead = make_tag('h', 'e', 'a', 'd');
inline constexpr std::uint32_t kTagHhea = make_tag('h', 'h', 'e', 'a');
inline constexpr std::uint32_t kTagOs2 = make_tag('O', 'S', '/', '2');
inline constexpr std::uint32_t kTagCmap = make_tag('c', 'm', 'a', 'p');
inline constexpr std::uint32_t kTagName = make_tag('n', 'a', 'm', 'e');
inline constexpr std::uint32_t kTagPost = make_tag('p', 'o', 's', 't');

// Units per em outside this range make positions meaningless (or divide by
// zero); such faces are refused as if they were not fonts.
inline constexpr std::uint16_t kMinUnitsPerEm = 16;
inline constexpr std::uint16_t kMaxUnitsPerEm = 16384;

// Minimum table lengths below which a table's fields are not trusted.
inline constexpr std::size_t kHeadMinBytes = 54;
inline constexpr std::size_t kHheaMinBytes = 36;
inline constexpr std::size_t kOs2MinBytes = 78;
inline constexpr std::size_t kOs2CodePageMinBytes = 82;
inline constexpr std::size_t kCmapMinBytes = 4;

// Name identifiers used by the database.
inline constexpr std::uint16_t kNameFamily = 1;
inline constexpr std::uint16_t kNamePostScript = 6;
inline constexpr std::uint16_t kNameTypographicFamily = 16;

// One parsed face. The font bytes are borrowed and must outlive it.
class ParsedFace {
 public:
  // None when the bytes are not an sfnt font, `index` is past the faces of
  // the file, or the face's units per em is outside the accepted range.
  static std::optional<ParsedFace> parse(std::span<const std::uint8_t> bytes, std::uint32_t index);
  // The same over a font file of `size` bytes open on `fd`, of which only
  // the parts FreeType asks for are read: telling a folder's faces apart
  // needs a few kilobytes of tables, not whole files of megabytes. The
  // descriptor must stay open while the face lives.
  static std::optional<ParsedFace> parse_file(int fd, std::uint64_t size, std::uint32_t index);

  ParsedFace(ParsedFace&&) noexcept;
  ParsedFace& operator=(ParsedFace&&) noexcept;
  ~ParsedFace();

  // Raw bytes of a table, empty when the face has no such table.
  std::vector<std::uint8_t> table(std::uint32_t tag) const;
  // Length of a table in bytes without copying it; 0 when absent.
  std::size_t table_length(std::uint32_t tag) const;

  // Glyph for a character through the Unicode character map; 0 when the
  // character is not mapped or the face has no Unicode map.
  std::uint32_t glyph_for_char(char32_t c) const;

  // The string of a name identifier decoded to UTF-8, preferring an English
  // record (en-US, then any English); otherwise the first record with that
  // identifier; empty when there is none.
  std::string name_string(std::uint16_t name_id) const;

  // OS/2 usWeightClass when that table is usable, else 700 or 400 from the
  // head table's bold bit.
  float weight() const;
  // OS/2 italic or oblique bits, else the head table's italic bit.
  bool italic() const;

  std::uint16_t units_per_em() const;
  // Number of faces in the file this face came from (1 for a plain font).
  std::uint32_t face_count() const;

  // The underlying FreeType face, for glyph rasterisation by the painter.
  FT_FaceRec_* freetype_face() const { return face_; }

 private:
  ParsedFace(FT_LibraryRec_* library, FT_FaceRec_* face) : library_(library), face_(face) {}
  // The face when it is an sfnt face with a sane units per em.
  static std::optional<ParsedFace> checked(ParsedFace parsed);
  void release() noexcept;

  // Each parsed face owns its FreeType library, so faces can be used on any
  // thread without sharing FreeType state.
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  // The reader over a file descriptor, for faces opened by parse_file.
  FT_StreamRec_* stream_ = nullptr;
};

// Big-endian field readers over a table already checked for length.
inline std::uint16_t read_u16(std::span<const std::uint8_t> t, std::size_t at) {
  return static_cast<std::uint16_t>((t[at] << 8) | t[at + 1]);
}
inline std::int16_t read_i16(std::span<const std::uint8_t> t, std::size_t at) {
  return static_cast<std::int16_t>(read_u16(t, at));
}
inline std::uint32_t read_u32(std::span<const std::uint8_t> t, std::size_t at) {
  return (static_cast<std::uint32_t>(t[at]) << 24) | (static_cast<std::uint32_t>(t[at + 1]) << 16) |
         (static_cast<std::uint32_t>(t[at + 2]) << 8) | static_cast<std::uint32_t>(t[at + 3]);
}

}  // namespace fonts
