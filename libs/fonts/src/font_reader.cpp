/*
 * Opens one face of an sfnt font through FreeType, from bytes in memory or from a file descriptor,
 * and answers questions about its tables, names, style and glyphs. Both ways in end at `checked`,
 * which turns away a face that is not sfnt or whose em lies outside the limits. A face over a file
 * pulls its bytes through `read_window` on demand, so the descriptor must stay open while the face
 * lives. ParsedFace owns the library, face and stream, and frees them in that order.
 */
#include "fonts/font_reader.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "velm_base/utf8.hpp"

namespace fonts {
namespace {

// Mac OS Roman, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

constexpr FT_UShort kPlatformUnicode = 0;
constexpr FT_UShort kPlatformMac = 1;
constexpr FT_UShort kPlatformWindows = 3;

// Reads two bytes a step, so an odd byte at the end is dropped.
std::string decode_utf16be(const FT_Byte* bytes, FT_UInt length) {
  std::string out;
  out.reserve(length / 2);
  for (FT_UInt i = 0; i + 1 < length; i += 2) {
    char32_t unit = static_cast<char32_t>((bytes[i] << 8) | bytes[i + 1]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < length) {
      const char32_t low = static_cast<char32_t>((bytes[i + 2] << 8) | bytes[i + 3]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        velm_base::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        // Skips the low half; the loop's own step skips the high half, four bytes for the pair.
        i += 2;
        continue;
      }
    }
    // A lone surrogate becomes U+FFFD through append_utf8.
    velm_base::append_utf8(out, unit);
  }
  return out;
}

std::string decode_mac_roman(const FT_Byte* bytes, FT_UInt length) {
  std::string out;
  out.reserve(length);
  for (FT_UInt i = 0; i < length; ++i) {
    const FT_Byte b = bytes[i];
    // Bytes below 0x80 are ASCII. Byte 0x8A takes entry 10 of the table, U+00E4.
    velm_base::append_utf8(out, b < 0x80 ? static_cast<char32_t>(b) : kMacRomanHigh[b - 0x80]);
  }
  return out;
}

// The decoded text of a record, or none for encodings the reader does not
// decode (legacy East-Asian double-byte sets, other Mac scripts).
std::optional<std::string> decode_name(const FT_SfntName& name) {
  switch (name.platform_id) {
    case kPlatformUnicode:
      return decode_utf16be(name.string, name.string_len);
    case kPlatformWindows:
      // Symbol, BMP and full-range Unicode records on this platform are all stored as UTF-16BE.
      if (name.encoding_id == 0 || name.encoding_id == 1 || name.encoding_id == 10) {
        return decode_utf16be(name.string, name.string_len);
      }
      return std::nullopt;
    case kPlatformMac:
      if (name.encoding_id == 0) return decode_mac_roman(name.string, name.string_len);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool is_english_us(const FT_SfntName& name) {
  return name.platform_id == kPlatformWindows && name.language_id == 0x0409;
}

bool is_english(const FT_SfntName& name) {
  // The low ten bits are the primary language without the region, so British 0x0809 matches as
  // 0x0409 does.
  if (name.platform_id == kPlatformWindows) return (name.language_id & 0x3FF) == 0x09;
  if (name.platform_id == kPlatformMac) return name.language_id == 0;
  // Records of the Unicode platform end here, so `name_string` can use them just as its last
  // choice.
  return false;
}

// The file a stream reads, with a window of it kept from the last read.
// FreeType reads a face's tables a few bytes at a time; one read call each
// made about eighty system calls a face, and a folder scan took longer than
// reading every file whole. Mapping the file instead costs a page fault per
// page touched, no cheaper.
struct FileWindow {
  static constexpr std::size_t kBytes = 64 * 1024;
  // Borrowed: neither this struct nor `ParsedFace::release` closes it.
  int fd = -1;
  std::uint64_t start = 0;  // file offset of bytes[0]
  std::size_t length = 0;   // bytes held
  std::array<unsigned char, kBytes> bytes{};
};

// Repeats the read because one `pread` may return fewer bytes than asked. End of file and an error
// both end the loop, and the caller sees a short count either way.
unsigned long read_at(int fd, unsigned char* buffer, unsigned long count, std::uint64_t offset) {
  unsigned long done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

// FreeType's read call on a stream over a file: a count of zero asks
// whether the offset can be sought to (0 for yes); otherwise the bytes
// read, fewer at the end of the file or on an error.
unsigned long read_window(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset <= stream->size ? 0 : 1;
  auto* window = static_cast<FileWindow*>(stream->descriptor.pointer);
  const auto held = [&] {
    // The first test must come first: the subtraction is unsigned and would wrap for an offset
    // before the window.
    return offset >= window->start && offset - window->start + count <= window->length;
  };
  if (!held()) {
    // A large read goes straight to the caller's buffer and leaves the window as it was. For the
    // rest one refill is enough: the window starts at most 4095 bytes before the offset, and 4095
    // + 32768 fits in 65536.
    if (count > FileWindow::kBytes / 2) return read_at(window->fd, buffer, count, offset);
    // Rounds down to a multiple of 4096: offset 10000 gives a window from 8192.
    window->start = offset & ~std::uint64_t{4095};
    window->length = read_at(window->fd, window->bytes.data(), FileWindow::kBytes, window->start);
    if (!held()) {
      // Past the end of the file: what there is.
      const std::uint64_t end = window->start + window->length;
      if (offset >= end) return 0;
      count = static_cast<unsigned long>(end - offset);
    }
  }
  std::memcpy(buffer, window->bytes.data() + (offset - window->start), count);
  return count;
}

}  // namespace

// FreeType does not copy the bytes, so they must outlive the returned face.
std::optional<ParsedFace> ParsedFace::parse(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  // FreeType reads the bits above the low 16 of a face index as a named instance, so larger values
  // are refused.
  if (bytes.empty() || index > 0xFFFF) return std::nullopt;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                         static_cast<FT_Long>(index), &face) != 0) {
    FT_Done_FreeType(library);
    return std::nullopt;
  }
  return checked(ParsedFace(library, face));
}

// The caller keeps ownership of `fd`. `size` is the bound that FreeType and `read_window` check
// offsets against.
std::optional<ParsedFace> ParsedFace::parse_file(int fd, std::uint64_t size, std::uint32_t index) {
  if (fd < 0 || size == 0 || index > 0xFFFF) return std::nullopt;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  auto* stream = new FT_StreamRec{};
  stream->size = static_cast<unsigned long>(size);
  auto* window = new FileWindow{};
  window->fd = fd;
  stream->descriptor.pointer = window;
  stream->read = read_window;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  FT_Face face = nullptr;
  if (FT_Open_Face(library, &args, static_cast<FT_Long>(index), &face) != 0) {
    // No ParsedFace owns anything yet, so it is all freed here, the stream after the library that
    // was using it.
    FT_Done_FreeType(library);
    delete window;
    delete stream;
    return std::nullopt;
  }
  ParsedFace parsed(library, face);
  parsed.stream_ = stream;
  return checked(std::move(parsed));
}

// Takes the face by value, so a refusal also releases it, as `parsed` is destroyed on return.
std::optional<ParsedFace> ParsedFace::checked(ParsedFace parsed) {
  if (!FT_IS_SFNT(parsed.face_)) return std::nullopt;
  // The head table is read raw: FreeType fills in defaults for some broken
  // faces, and positions must never be scaled by a made-up em.
  const std::vector<std::uint8_t> head = parsed.table(kTagHead);
  if (head.size() < kHeadMinBytes) return std::nullopt;
  const std::uint16_t units = read_u16(head, 18);
  if (units < kMinUnitsPerEm || units > kMaxUnitsPerEm) return std::nullopt;
  return parsed;
}

// The stream record and its window stay where they are on the heap, since the face points at them.
// The other object is left with nulls, so its destructor frees nothing.
ParsedFace::ParsedFace(ParsedFace&& other) noexcept
    : library_(std::exchange(other.library_, nullptr)),
      face_(std::exchange(other.face_, nullptr)),
      stream_(std::exchange(other.stream_, nullptr)) {}

ParsedFace& ParsedFace::operator=(ParsedFace&& other) noexcept {
  if (this != &other) {
    release();
    library_ = std::exchange(other.library_, nullptr);
    face_ = std::exchange(other.face_, nullptr);
    stream_ = std::exchange(other.stream_, nullptr);
  }
  return *this;
}

ParsedFace::~ParsedFace() { release(); }

// The face goes before its library, and both before the stream they may still read. Nulls are
// skipped: a face from memory has no stream, and a moved-from object has nothing.
void ParsedFace::release() noexcept {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
  // FreeType closes a stream it was given but leaves its record to the owner.
  if (stream_ != nullptr) delete static_cast<FileWindow*>(stream_->descriptor.pointer);
  delete stream_;
  face_ = nullptr;
  library_ = nullptr;
  stream_ = nullptr;
}

std::size_t ParsedFace::table_length(std::uint32_t tag) const {
  FT_ULong length = 0;
  // With no buffer and a length of zero, FreeType just reports the table's size.
  if (FT_Load_Sfnt_Table(face_, tag, 0, nullptr, &length) != 0) return 0;
  return length;
}

// Asks for the size, then copies the table. A missing, empty or unreadable table gives an empty
// vector, so callers check the size before reading a field.
std::vector<std::uint8_t> ParsedFace::table(std::uint32_t tag) const {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face_, tag, 0, nullptr, &length) != 0 || length == 0) return {};
  std::vector<std::uint8_t> out(length);
  if (FT_Load_Sfnt_Table(face_, tag, 0, out.data(), &length) != 0) return {};
  out.resize(length);
  return out;
}

// Glyph 0 stands for a missing character, and is also the answer when no Unicode charmap is
// selected.
std::uint32_t ParsedFace::glyph_for_char(char32_t c) const {
  if (face_->charmap == nullptr || face_->charmap->encoding != FT_ENCODING_UNICODE) return 0;
  return FT_Get_Char_Index(face_, c);
}

// Prefers a Windows US English record, then the first other English one, then the first that
// decodes at all. With French, Mac English and US English in that order, the loop runs on to the
// third and returns it.
std::string ParsedFace::name_string(std::uint16_t name_id) const {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face_);
  std::optional<std::string> english;
  std::optional<std::string> first;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face_, i, &name) != 0 || name.name_id != name_id) continue;
    std::optional<std::string> text = decode_name(name);
    if (!text) continue;
    if (is_english_us(name)) return std::move(*text);
    if (!english && is_english(name)) {
      english = std::move(text);
    } else if (!first) {
      first = std::move(text);
    }
  }
  if (english) return std::move(*english);
  if (first) return std::move(*first);
  return {};
}

// Uses the weight class in OS/2, or the bold bit of the head table's style when OS/2 is missing or
// too short.
float ParsedFace::weight() const {
  const std::vector<std::uint8_t> os2 = table(kTagOs2);
  if (os2.size() >= kOs2MinBytes) return static_cast<float>(read_u16(os2, 4));
  const std::vector<std::uint8_t> head = table(kTagHead);
  const bool bold = head.size() >= kHeadMinBytes && (read_u16(head, 44) & 0x1) != 0;
  return bold ? 700.0f : 400.0f;
}

bool ParsedFace::italic() const {
  const std::vector<std::uint8_t> os2 = table(kTagOs2);
  // Bit 0 is italic and bit 9 oblique; either counts, so the mask is 0x201.
  if (os2.size() >= kOs2MinBytes) return (read_u16(os2, 62) & ((1u << 0) | (1u << 9))) != 0;
  const std::vector<std::uint8_t> head = table(kTagHead);
  return head.size() >= kHeadMinBytes && (read_u16(head, 44) & 0x2) != 0;
}

std::uint16_t ParsedFace::units_per_em() const {
  const std::vector<std::uint8_t> head = table(kTagHead);
  return head.size() >= kHeadMinBytes ? read_u16(head, 18) : 0;
}

// Counts the faces in the whole file, whichever index was opened.
std::uint32_t ParsedFace::face_count() const {
  return face_->num_faces > 0 ? static_cast<std::uint32_t>(face_->num_faces) : 0;
}

}  // namespace fonts
