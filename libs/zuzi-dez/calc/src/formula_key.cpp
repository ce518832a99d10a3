// The position-free key of a fill-down formula's text.

#include <cstring>

#include "velm_base/a1.hpp"
#include "velm_base/ascii.hpp"
#include "zuzi_dez/calc/formula_arena.hpp"

namespace zuzi_dez::calc {
namespace {

using velm_base::is_ascii_digit;
using velm_base::is_ascii_letter;

// As the lexer reads ASCII: what starts and continues an identifier.
bool starts_identifier(char c) { return c == '$' || c == '\\' || c == '_' || is_ascii_letter(c); }
bool continues_identifier(char c) { return starts_identifier(c) || c == '.' || is_ascii_digit(c); }

// The characters the lexer takes one at a time (braces, semicolons and
// the sheet mark are left out: arrays and sheets are not keyed).
bool is_operator_char(char c) {
  switch (c) {
    case '%':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ':':
    case '=':
    case '^':
    case '<':
    case '>':
    case ' ':
      return true;
    default:
      return false;
  }
}

// One coordinate: absolute ones by their index, relative ones by their
// distance from the formula's own cell (modulo 2^32, one to one over the
// grid), told apart by a mark of their own. The key is never read back, so
// the four bytes go in as they are: the frame around a cell reference has a
// fixed length, which keeps keys unambiguous without writing digits.
void append_coord(std::string& key, std::uint32_t index, bool absolute, std::uint32_t own) {
  const std::uint32_t value = absolute ? index : index - own;
  char bytes[1 + sizeof value];
  bytes[0] = absolute ? 'a' : 'r';
  std::memcpy(bytes + 1, &value, sizeof value);
  key.append(bytes, sizeof bytes);
}

}  // namespace

bool relative_formula_key(std::string_view text, std::uint32_t row, std::uint32_t col, std::string& key) {
  key.clear();
  const std::size_t size = text.size();
  // A number or a name right beside a colon may be a whole row or column
  // ("1:3", "A:C"), which would move with the cell unnoticed.
  const auto beside_colon = [&](std::size_t start, std::size_t end) {
    return (start > 0 && text[start - 1] == ':') || (end < size && text[end] == ':');
  };
  std::size_t at = 0;
  while (at < size) {
    const char c = text[at];
    if (c == '"') {
      // A text literal, its doubled quotes included, as written.
      std::size_t end = at + 1;
      while (true) {
        if (end >= size) return false;
        if (text[end] == '"') {
          if (end + 1 < size && text[end + 1] == '"') {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      key.append(text.substr(at, end + 1 - at));
      at = end + 1;
    } else if (is_ascii_digit(c) || (c == '.' && at + 1 < size && is_ascii_digit(text[at + 1]))) {
      // A number, read as far as the lexer reads one.
      std::size_t end = at;
      while (end < size && is_ascii_digit(text[end])) ++end;
      if (end < size && text[end] == '.') {
        ++end;
        while (end < size && is_ascii_digit(text[end])) ++end;
      }
      if (end < size && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t look = end + 1;
        if (look < size && (text[look] == '+' || text[look] == '-')) ++look;
        if (look < size && is_ascii_digit(text[look])) {
          while (look < size && is_ascii_digit(text[look])) ++look;
          end = look;
        }
      }
      if (beside_colon(at, end)) return false;
      key.append(text.substr(at, end - at));
      at = end;
    } else if (starts_identifier(c)) {
      std::size_t end = at;
      while (end < size && continues_identifier(text[end])) ++end;
      const std::string_view ident = text.substr(at, end - at);
      if (end < size && static_cast<unsigned char>(text[end]) >= 0x80) return false;
      const auto cell = velm_base::scan_a1_cell(ident);
      if (end < size && text[end] == '(') {
        key.append(ident);  // a function's name
      } else if (cell && cell->end == ident.size()) {
        key.push_back('\x01');
        append_coord(key, cell->row, cell->row_absolute, row);
        append_coord(key, cell->col, cell->col_absolute, col);
        key.push_back('\x02');
      } else if (beside_colon(at, end)) {
        return false;
      } else {
        key.append(ident);  // a name or a truth value, the same wherever it sits
      }
      at = end;
    } else if (is_operator_char(c)) {
      key.push_back(c);
      ++at;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace zuzi_dez::calc
