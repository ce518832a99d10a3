// The position-free key of a fill-down formula's text.

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "velm_base/a1.hpp"
#include "velm_base/ascii.hpp"
#include "zuzi_dez/calc/formula_arena.hpp"

namespace zuzi_dez::calc {
namespace {

using velm_base::is_ascii_digit;
using velm_base::is_ascii_letter;

// What each byte can be to the scan, looked up once per byte.
enum CharClass : std::uint8_t {
  kStartsIdentifier = 1,     // as the lexer reads ASCII: '$', '\\', '_', letters
  kContinuesIdentifier = 2,  // those, '.' and digits
  kDigit = 4,
  // The characters the lexer takes one at a time (braces, semicolons and
  // the sheet mark are left out: arrays and sheets are not keyed).
  kOperator = 8,
};

constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned c = 0; c < 256; ++c) {
    std::uint8_t bits = 0;
    if (c == '$' || c == '\\' || c == '_' || is_ascii_letter(c))
      bits |= kStartsIdentifier | kContinuesIdentifier;
    if (c == '.') bits |= kContinuesIdentifier;
    if (is_ascii_digit(c)) bits |= kDigit | kContinuesIdentifier;
    for (const char op : std::string_view("%&()*+,-/:=^<> "))
      bits |= c == static_cast<unsigned char>(op) ? kOperator : 0;
    classes[c] = bits;
  }
  return classes;
}();

bool has_class(char c, std::uint8_t bits) {
  return (kCharClasses[static_cast<unsigned char>(c)] & bits) != 0;
}

// One coordinate: absolute ones by their index, relative ones by their
// distance from the formula's own cell (modulo 2^32, one to one over the
// grid), told apart by a mark of their own. The key is never read back, so
// the four bytes go in as they are: the frame around a cell reference has a
// fixed length, which keeps keys unambiguous without writing digits.
constexpr std::size_t kCoordBytes = 1 + sizeof(std::uint32_t);
char* put_coord(char* out, std::uint32_t index, bool absolute, std::uint32_t own) {
  const std::uint32_t value = absolute ? index : index - own;
  out[0] = absolute ? 'a' : 'r';
  std::memcpy(out + 1, &value, sizeof value);
  return out + kCoordBytes;
}

// A cell reference is the only thing the key writes longer than its text:
// its framed coordinates against the two characters of the shortest one.
// Everything else is copied as written.
constexpr std::size_t kCellFrameBytes = 2 + 2 * kCoordBytes;
constexpr std::size_t kShortestCellText = 2;
constexpr std::size_t kMostKeyBytesPerChar = kCellFrameBytes / kShortestCellText;
static_assert(kCellFrameBytes % kShortestCellText == 0);

// The key of `text` into `out`, which holds kMostKeyBytesPerChar bytes for
// each of its characters: the key's length, or nothing when the text is not
// keyed.
std::optional<std::size_t> write_key(std::string_view text, std::uint32_t row, std::uint32_t col,
                                     char* const out) {
  const std::size_t size = text.size();
  const char* const in = text.data();
  char* put = out;
  const auto copy = [&](std::size_t from, std::size_t to) {
    std::memcpy(put, in + from, to - from);
    put += to - from;
  };
  // A number or a name right beside a colon may be a whole row or column
  // ("1:3", "A:C"), which would move with the cell unnoticed.
  const auto beside_colon = [&](std::size_t start, std::size_t end) {
    return (start > 0 && in[start - 1] == ':') || (end < size && in[end] == ':');
  };
  std::size_t at = 0;
  while (at < size) {
    const char c = in[at];
    const std::uint8_t classes = kCharClasses[static_cast<unsigned char>(c)];
    if (c == '"') {
      // A text literal, its doubled quotes included, as written.
      std::size_t end = at + 1;
      while (true) {
        if (end >= size) return std::nullopt;
        if (in[end] == '"') {
          if (end + 1 < size && in[end + 1] == '"') {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      copy(at, end + 1);
      at = end + 1;
    } else if ((classes & kDigit) != 0 || (c == '.' && at + 1 < size && is_ascii_digit(in[at + 1]))) {
      // A number, read as far as the lexer reads one.
      std::size_t end = at;
      while (end < size && is_ascii_digit(in[end])) ++end;
      if (end < size && in[end] == '.') {
        ++end;
        while (end < size && is_ascii_digit(in[end])) ++end;
      }
      if (end < size && (in[end] == 'e' || in[end] == 'E')) {
        std::size_t look = end + 1;
        if (look < size && (in[look] == '+' || in[look] == '-')) ++look;
        if (look < size && is_ascii_digit(in[look])) {
          while (look < size && is_ascii_digit(in[look])) ++look;
          end = look;
        }
      }
      if (beside_colon(at, end)) return std::nullopt;
      copy(at, end);
      at = end;
    } else if ((classes & kStartsIdentifier) != 0) {
      std::size_t end = at + 1;
      while (end < size && has_class(in[end], kContinuesIdentifier)) ++end;
      if (end < size && static_cast<unsigned char>(in[end]) >= 0x80) return std::nullopt;
      if (end < size && in[end] == '(') {
        copy(at, end);  // a function's name
        at = end;
        continue;
      }
      const std::string_view ident = text.substr(at, end - at);
      const auto cell = velm_base::scan_a1_cell(ident);
      if (cell && cell->end == ident.size()) {
        *put++ = '\x01';
        put = put_coord(put, cell->row, cell->row_absolute, row);
        put = put_coord(put, cell->col, cell->col_absolute, col);
        *put++ = '\x02';
      } else if (beside_colon(at, end)) {
        return std::nullopt;
      } else {
        copy(at, end);  // a name or a truth value, the same wherever it sits
      }
      at = end;
    } else if ((classes & kOperator) != 0) {
      *put++ = c;
      ++at;
    } else {
      return std::nullopt;
    }
  }
  return static_cast<std::size_t>(put - out);
}

}  // namespace

bool relative_formula_key(std::string_view text, std::uint32_t row, std::uint32_t col, std::string& key) {
  // Written in place into room for the longest key the text can give, then
  // cut to its length: one pass, no growth on the way.
  bool keyed = false;
  key.resize_and_overwrite(text.size() * kMostKeyBytesPerChar, [&](char* out, std::size_t) {
    const auto length = write_key(text, row, col, out);
    keyed = length.has_value();
    return length.value_or(0);
  });
  return keyed;
}

}  // namespace zuzi_dez::calc
