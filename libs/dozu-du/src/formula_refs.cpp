// Finding the cell references of a formula text, for colouring them: a
// lenient scan that skips string literals, numbers and function names and
// reads plain, absolute and sheet-qualified references and ranges.

#include <unicode/uchar.h>

#include "dozu_du/formula_field.hpp"
#include "velm_base/a1.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/utf8.hpp"

namespace dozu_du {
namespace {

using velm_base::is_ascii_letter;

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

bool is_numeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

// Characters that carry on a name or number once it has begun; '$' and '.' are included so that
// such a run is skipped as a whole.
bool continues_name(char32_t c) { return is_alphanumeric(c) || c == '$' || c == '.' || c == '_'; }

// One cell read from the text; end is the char index just past it.
struct Cell {
  std::uint32_t col = 0;  // zero-based
  std::uint32_t row = 0;
  std::size_t end = 0;
};

// Decodes the text into code points first, so the positions it reports count characters and not
// bytes. run() moves the result out, so a scanner serves for one call.
class Scanner {
 public:
  explicit Scanner(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const auto decoded = velm_base::decode_utf8_at(text, at);
      // An invalid byte becomes a single replacement character and moves the scan on by one byte,
      // so decoding always ends.
      chars_.push_back(decoded ? decoded->value : U'\uFFFD');
      at += decoded ? decoded->length : 1;
    }
  }

  std::vector<FormulaRef> run() {
    // Only text that begins with '=' is a formula; the scan then starts behind that sign.
    if (chars_.empty() || chars_[0] != '=') return {};
    bool in_string = false;
    std::size_t i = 1;
    while (i < chars_.size()) {
      const char32_t c = chars_[i];
      if (c == '"') {
        // A doubled quote inside a literal flips the flag twice, so the scan stays inside the
        // string.
        in_string = !in_string;
        ++i;
      } else if (in_string) {
        ++i;
      } else if (c == '\'') {
        const auto next = quoted_sheet(i);
        // An unclosed quoted name, or one that ends the text, stops the scan; references found
        // before it are still returned.
        if (!next) break;
        i = *next;
      } else if (is_numeric(c)) {
        // Takes the name characters behind a number along, so the A1 in "1A1" is not read as a
        // cell.
        ++i;
        while (i < chars_.size() && continues_name(chars_[i])) ++i;
      } else if (is_ascii_letter(c) || c == '$' || c == '_' || (c >= 0xAA && is_alphabetic(c))) {
        i = identifier(i);
      } else {
        ++i;
      }
    }
    return std::move(refs_);
  }

 private:
  // Reads past the end as NUL, so looking ahead needs no bounds check of its own.
  char32_t at(std::size_t i) const { return i < chars_.size() ? chars_[i] : U'\0'; }

  // Where scanning resumes after a quoted sheet name at `open`; none ends it.
  std::optional<std::size_t> quoted_sheet(std::size_t open) {
    std::size_t i = open + 1;
    while (true) {
      if (i >= chars_.size()) return std::nullopt;
      if (chars_[i] == '\'') {
        // Two apostrophes in a row stand for one inside the sheet name and do not close it.
        if (at(i + 1) == '\'') {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    const std::size_t close = i;
    if (close + 1 >= chars_.size()) return std::nullopt;
    if (chars_[close + 1] != '!') return close + 1;
    const std::size_t after_bang = close + 2;
    // Recorded from the opening quote so that the sheet name is coloured too: in "='My Sheet'!B2"
    // the cell is read at 12, but the reference covers 1 to 14.
    if (const auto end = reference(after_bang, open)) return *end;
    return after_bang;
  }

  // Finds the end of the name first, since a '!' there makes it a sheet name. Otherwise the name
  // itself is tried as a reference; if that fails, the whole name is skipped so that its tail is
  // not taken for a cell.
  std::size_t identifier(std::size_t start) {
    std::size_t i = start + 1;
    while (i < chars_.size() && continues_name(chars_[i])) ++i;
    if (at(i) == '!') {
      if (const auto end = reference(i + 1, start)) return *end;
      return i + 1;
    }
    if (const auto end = reference(start, start)) return *end;
    return i;
  }

  std::optional<Cell> cell(std::size_t i) const {
    const auto found = velm_base::scan_a1_cell(std::u32string_view(chars_.data(), chars_.size()), i);
    if (!found) return std::nullopt;
    return Cell{found->col, found->row, found->end};
  }

  // Reads a reference at `i`, recorded as starting at `start`; its end, or
  // none when there is no acceptable reference there.
  std::optional<std::size_t> reference(std::size_t i, std::size_t start) {
    const auto first = cell(i);
    if (!first) return std::nullopt;
    CellRange range{first->col, first->row, first->col, first->row};
    std::size_t end = first->end;
    if (at(end) == ':') {
      if (const auto second = cell(end + 1)) {
        // The corners may come in either order: "B3:A1" gives columns 0 to 1 and rows 0 to 2. If
        // no cell follows the colon, the reference ends at the first cell.
        range = {std::min(first->col, second->col), std::min(first->row, second->row),
                 std::max(first->col, second->col), std::max(first->row, second->row)};
        end = second->end;
      }
    }
    if (end < chars_.size()) {
      const char32_t next = chars_[end];
      // The character behind decides whether this was really a cell: in "LOG10(" the bracket marks
      // a function, even though LOG10 has the form of a cell.
      if (is_alphanumeric(next) || next == '$' || next == '(' || next == '.' || next == '_')
        return std::nullopt;
    }
    // Slots go by order of appearance and start again at 0 with the seventh reference. The same
    // cell named twice takes two slots.
    refs_.push_back({range, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end),
                     static_cast<std::uint8_t>(refs_.size() % 6)});
    return end;
  }

  std::vector<char32_t> chars_;
  std::vector<FormulaRef> refs_;
};

}  // namespace

std::vector<FormulaRef> formula_refs(std::string_view text) { return Scanner(text).run(); }

}  // namespace dozu_du
