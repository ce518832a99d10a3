/*
 * Turns formula text into a flat list of tokens, and renders tokens as debug text that error
 * messages can quote. tokenize_into hands the decoded characters to a Lexer, whose run loop picks
 * a branch by the character under the shared cursor pos_. A helper that reads a token starts with
 * pos_ on its first character and, on success, leaves it just past the last, so the loop can go on
 * from there. The first error ends the run, and tokens read before it stay in the caller's vector,
 * which is therefore complete only when no error is returned.
 */
#include "zuzi_dez/calc/lexer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "velm_base/ascii.hpp"
#include "velm_base/number.hpp"
#include "velm_base/utf8.hpp"

namespace zuzi_dez::calc {

namespace {

using velm_base::is_ascii_digit;
using velm_base::is_ascii_letter;

// Indexed by the numeric value of TokenKind in token_debug_text, so the order here must match the
// enum's; a kind added in the middle of one must go in the same place in the other.
constexpr std::array<std::string_view, 26> kKindNames = {
    "Num",   "Str",  "Err",  "Ident", "Sheet", "LParen", "RParen", "LBrace", "RBrace",
    "Comma", "Semi", "Plus", "Minus", "Star",  "Slash",  "Caret",  "Amp",    "Percent",
    "Eq",    "Ne",   "Lt",   "Gt",    "Le",    "Ge",     "Colon",  "Space"};

// Decides by Unicode general category. The plain space is the one space separator that counts as
// printable; a no-break space (U+00A0) is escaped, so it can be told apart in a message.
bool is_non_printable(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_SURROGATE ||
         type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED || type == U_LINE_SEPARATOR ||
         type == U_PARAGRAPH_SEPARATOR || (type == U_SPACE_SEPARATOR && c != U' ');
}

bool is_combining_mark(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

void append_escaped_code(std::string& out, char32_t c) {
  out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
}

// The character-literal form in "ký tự lạ {}".
std::string char_literal(char32_t c) {
  std::string out = "'";
  if (c == 0) {
    out += "\\0";
  } else if (c == U'\'') {
    out += "\\'";
  } else if (c == U'\\') {
    out += "\\\\";
  } else if (c == U'\n') {
    out += "\\n";
  } else if (c == U'\t') {
    out += "\\t";
  } else if (c == U'\r') {
    // A combining mark is escaped here because it would otherwise attach to the opening quote.
    // quoted_debug_text leaves such marks as they are.
    out += "\\r";
  } else if (is_non_printable(c) || is_combining_mark(c)) {
    append_escaped_code(out, c);
  } else {
    velm_base::append_utf8(out, c);
  }
  out += "'";
  return out;
}

// Digits and the point are missing here but allowed by continues_identifier, so "A1.x" is one
// identifier while "1A" gives a number and then an identifier.
bool starts_identifier(char32_t c) {
  if (c == U'$' || c == U'\\' || c == U'_' || is_ascii_letter(c)) return true;
  return c >= 0x80 && is_unicode_alphabetic(c);
}

bool continues_identifier(char32_t c) {
  if (c == U'$' || c == U'.' || c == U'\\' || c == U'_' || is_ascii_letter(c) || is_ascii_digit(c))
    return true;
  return c >= 0x80 && (is_unicode_alphabetic(c) || is_unicode_numeric(c));
}

// Keeps at most 15 significant digits of the mantissa: later digits before the
// point become "0", later digits after it are dropped.
std::string reduce_to_15_digits(std::u32string_view mantissa) {
  std::string out;
  out.reserve(mantissa.size());
  int significant = 0;
  bool after_point = false;
  for (const char32_t c : mantissa) {
    if (c == U'.') {
      after_point = true;
      out.push_back('.');
      continue;
    }
    // Leading zeros don't count as significant, so in "0.00012" just the 1 and the 2 use up the
    // allowance.
    const bool counts = significant > 0 || c != U'0';
    if (counts && significant >= 15) {
      // The zero keeps the magnitude: "1234567890123456.7" becomes "1234567890123450.", with the
      // sixteenth digit zeroed and the one after the point dropped.
      if (!after_point) out.push_back('0');
      continue;
    }
    if (counts) ++significant;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

class Lexer {
 public:
  Lexer(std::u32string chars, std::vector<Token>& tokens) : chars_(std::move(chars)), tokens_(tokens) {}

  std::expected<void, LexError> run() {
    std::vector<Token>& tokens = tokens_;
    // The vector belongs to the caller and may hold an earlier formula's tokens; clearing it keeps
    // the capacity for reuse.
    tokens.clear();
    while (pos_ < chars_.size()) {
      const char32_t c = chars_[pos_];
      // A run of white space becomes a single Space token instead of vanishing, because the parser
      // may read a space between two operands as the intersection operator.
      if (is_unicode_white_space(c)) {
        while (pos_ < chars_.size() && is_unicode_white_space(chars_[pos_])) ++pos_;
        tokens.push_back(Token::simple(TokenKind::Space));
      } else if (c == U'"') {
        auto text = lex_quoted(U'"', "chuỗi không có dấu nháy đóng");
        if (!text) return std::unexpected(text.error());
        tokens.push_back(Token{TokenKind::Str, 0.0, std::move(*text), {}});
      } else if (c == U'#') {
        auto token = lex_error_literal();
        if (!token) return std::unexpected(token.error());
        tokens.push_back(std::move(*token));
      } else if (c == U'\'') {
        auto token = lex_quoted_sheet();
        if (!token) return std::unexpected(token.error());
        // A point begins a number only when a digit follows. Any other point at the start of a
        // token matches none of the later branches and ends as an unknown character.
        tokens.push_back(std::move(*token));
      } else if (c == U'.' && pos_ + 1 < chars_.size() && is_ascii_digit(chars_[pos_ + 1])) {
        tokens.push_back(lex_number());
      } else if (c == U'[') {
        // Everything up to the first "!" is swallowed without being examined, so "[Book]Sheet1!A1"
        // gives one unresolvable Sheet token followed by the identifier A1.
        std::size_t bang = pos_;
        while (bang < chars_.size() && chars_[bang] != U'!') ++bang;
        if (bang == chars_.size()) return fail("tham chiếu workbook ngoài không có `!`", pos_);
        pos_ = bang + 1;
        tokens.push_back(Token{TokenKind::Sheet, 0.0, {}, SheetRef::unresolvable()});
      } else if (is_ascii_digit(c)) {
        tokens.push_back(lex_number());
      } else if (starts_identifier(c)) {
        tokens.push_back(lex_identifier());
      } else if (const auto kind = single_char_kind(c)) {
        ++pos_;
        tokens.push_back(Token::simple(*kind));
      } else if (c == U'<') {
        ++pos_;
        // The two-character operators are tried first and need their characters to touch: "<=" is
        // Le, but "< =" is Lt, Space, Eq.
        if (pos_ < chars_.size() && chars_[pos_] == U'=') {
          ++pos_;
          tokens.push_back(Token::simple(TokenKind::Le));
        } else if (pos_ < chars_.size() && chars_[pos_] == U'>') {
          ++pos_;
          tokens.push_back(Token::simple(TokenKind::Ne));
        } else {
          tokens.push_back(Token::simple(TokenKind::Lt));
        }
      } else if (c == U'>') {
        ++pos_;
        if (pos_ < chars_.size() && chars_[pos_] == U'=') {
          ++pos_;
          tokens.push_back(Token::simple(TokenKind::Ge));
        } else {
          tokens.push_back(Token::simple(TokenKind::Gt));
        }
      } else {
        return fail(fmt::format("ký tự lạ {}", char_literal(c)), pos_);
      }
    }
    return {};
  }

 private:
  // The position is an index into chars_, so it counts decoded characters rather than bytes of the
  // input.
  static std::unexpected<LexError> fail(std::string message, std::size_t position) {
    return std::unexpected(LexError{std::move(message), static_cast<std::uint32_t>(position)});
  }

  static std::optional<TokenKind> single_char_kind(char32_t c) {
    switch (c) {
      case U'%':
        return TokenKind::Percent;
      case U'&':
        return TokenKind::Amp;
      case U'(':
        return TokenKind::LParen;
      case U')':
        return TokenKind::RParen;
      case U'*':
        return TokenKind::Star;
      case U'+':
        return TokenKind::Plus;
      case U',':
        return TokenKind::Comma;
      case U'-':
        return TokenKind::Minus;
      case U'/':
        return TokenKind::Slash;
      case U':':
        return TokenKind::Colon;
      case U';':
        return TokenKind::Semi;
      case U'=':
        return TokenKind::Eq;
      case U'^':
        return TokenKind::Caret;
      case U'{':
        return TokenKind::LBrace;
      case U'}':
        return TokenKind::RBrace;
      default:
        return std::nullopt;
    }
  }

  // Expects pos_ on the opening quote and returns the text without its outer quotes. A doubled
  // quote stands for one literal quote, so "a""b" yields a"b, and a quote followed by anything
  // else closes the text. If the input ends first, the error points at the opening quote, not at
  // the end.
  std::expected<std::string, LexError> lex_quoted(char32_t quote, std::string_view unterminated) {
    const std::size_t open = pos_;
    ++pos_;
    std::u32string text;
    while (pos_ < chars_.size()) {
      const char32_t c = chars_[pos_];
      if (c == quote) {
        if (pos_ + 1 < chars_.size() && chars_[pos_ + 1] == quote) {
          text.push_back(quote);
          pos_ += 2;
          continue;
        }
        ++pos_;
        return to_utf8(text);
      }
      text.push_back(c);
      ++pos_;
    }
    return fail(std::string(unterminated), open);
  }

  std::expected<Token, LexError> lex_error_literal() {
    for (const FormulaError error : kFormulaErrorLiterals) {
      const std::string_view literal = error_text(error);  // ASCII
      // Skips literals longer than the remaining input, which keeps the index in the loop below
      // within chars_.
      if (chars_.size() - pos_ < literal.size()) continue;
      bool match = true;
      for (std::size_t i = 0; i < literal.size() && match; ++i) {
        char32_t c = chars_[pos_ + i];
        // Only the input is folded to upper case, so a table entry must be spelled in capitals to
        // match. The token stores the table's spelling, whatever case was typed.
        if (c >= U'a' && c <= U'z') c -= 32;
        match = c == static_cast<char32_t>(literal[i]);
      }
      if (match) {
        pos_ += literal.size();
        return Token{TokenKind::Err, 0.0, std::string(literal), {}};
      }
    }
    return fail("mã lỗi không có trong bảng", pos_);
  }

  std::expected<Token, LexError> lex_quoted_sheet() {
    auto name = lex_quoted(U'\'', "tên sheet không có nháy đơn đóng");
    if (!name) return std::unexpected(name.error());
    // The "!" must touch the closing quote; a space between them is an error at the position just
    // after the quote.
    if (pos_ >= chars_.size() || chars_[pos_] != U'!') {
      return fail("tên sheet trong nháy đơn phải theo sau bằng `!`", pos_);
    }
    ++pos_;
    // A leading bracket inside the quotes marks another workbook, as in '[Book]My Sheet'!A1, and
    // gets the same unresolvable reference as the unquoted form in run.
    if (!name->empty() && name->front() == '[')
      return Token{TokenKind::Sheet, 0.0, {}, SheetRef::unresolvable()};
    return Token{TokenKind::Sheet, 0.0, {}, SheetRef::named(std::move(*name))};
  }

  Token lex_number() {
    const std::size_t start = pos_;
    while (pos_ < chars_.size() && is_ascii_digit(chars_[pos_])) ++pos_;
    if (pos_ < chars_.size() && chars_[pos_] == U'.') {
      ++pos_;
      while (pos_ < chars_.size() && is_ascii_digit(chars_[pos_])) ++pos_;
    }
    const std::size_t mantissa_end = pos_;
    // Looks ahead before taking the exponent, since an "e" without digits isn't part of the
    // number: "2e5" is one number, while "2e+" stays 2, the identifier e and Plus.
    if (pos_ < chars_.size() && (chars_[pos_] == U'e' || chars_[pos_] == U'E')) {
      std::size_t look = pos_ + 1;
      if (look < chars_.size() && (chars_[look] == U'+' || chars_[look] == U'-')) ++look;
      if (look < chars_.size() && is_ascii_digit(chars_[look])) {
        while (look < chars_.size() && is_ascii_digit(chars_[look])) ++look;
        pos_ = look;
      }
    }
    // The digit limit applies to the mantissa alone; the exponent is appended unchanged.
    std::string text = reduce_to_15_digits(std::u32string_view(chars_).substr(start, mantissa_end - start));
    for (std::size_t i = mantissa_end; i < pos_; ++i) text.push_back(static_cast<char>(chars_[i]));
    // The scanned text always fits the float grammar ("5." and ".5" included).
    const double value = velm_base::parse_f64(text).value_or(0.0);
    return Token{TokenKind::Num, value, {}, {}};
  }

  Token lex_identifier() {
    const std::size_t start = pos_;
    while (pos_ < chars_.size() && continues_identifier(chars_[pos_])) ++pos_;
    std::string ident = to_utf8(std::u32string_view(chars_).substr(start, pos_ - start));
    if (pos_ < chars_.size() && chars_[pos_] == U'!') {
      ++pos_;
      return Token{TokenKind::Sheet, 0.0, {}, SheetRef::named(std::move(ident))};
    }
    // Tells a span of sheets from a range of cells by scanning ahead for "!". "Jan:Mar!A1" gives
    // one unresolvable Sheet token and then A1. For "A1:B2" no "!" turns up, so pos_ stays on the
    // colon and the identifier A1 is returned alone.
    if (pos_ + 1 < chars_.size() && chars_[pos_] == U':' && starts_identifier(chars_[pos_ + 1])) {
      std::size_t look = pos_ + 1;
      while (look < chars_.size() && continues_identifier(chars_[look])) ++look;
      if (look < chars_.size() && chars_[look] == U'!') {
        pos_ = look + 1;
        return Token{TokenKind::Sheet, 0.0, {}, SheetRef::unresolvable()};
      }
    }
    return Token{TokenKind::Ident, 0.0, std::move(ident), {}};
  }

  std::u32string chars_;
  std::vector<Token>& tokens_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<std::vector<Token>, LexError> tokenize(std::string_view formula) {
  std::vector<Token> tokens;
  if (auto error = tokenize_into(formula, tokens)) return std::unexpected(std::move(*error));
  return tokens;
}

// Returns the error, or nullopt on success, the reverse of the std::expected that run gives back.
std::optional<LexError> tokenize_into(std::string_view formula, std::vector<Token>& tokens) {
  auto done = Lexer(to_scalars(formula), tokens).run();
  if (!done) return std::move(done.error());
  return std::nullopt;
}

std::string quoted_debug_text(std::string_view text) {
  std::string out = "\"";
  for (const char32_t c : to_scalars(text)) {
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (is_non_printable(c)) {
          append_escaped_code(out, c);
        } else {
          velm_base::append_utf8(out, c);
        }
    }
  }
  out += "\"";
  return out;
}

std::string number_debug_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const double magnitude = std::fabs(value);
  std::array<char, 64> buffer{};
  // Zero and magnitudes from 1e-4 up to but not including 1e16 are written in fixed form, with
  // ".0" added to whole values: 5 gives "5.0". The bounds also keep the fixed text well within the
  // buffer, which a value such as 1e300 would overrun.
  if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  std::string text(buffer.data(), result.ptr);
  // to_chars writes "2.5e-07" and "1e+16"; the debug form has neither "+" nor
  // leading zeros in the exponent.
  const auto e = text.find('e');
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  bool negative = false;
  // Rebuilds the exponent without padding: "2.5e-07" splits into "2.5" and "-07" and comes out as
  // "2.5e-7", while "1e+16" becomes "1e16".
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    negative = exponent[0] == '-';
    exponent.erase(0, 1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "e" + (negative ? "-" : "") + exponent;
}

std::string token_debug_text(const Token& token) {
  const std::string_view name = kKindNames[static_cast<std::size_t>(token.kind)];
  switch (token.kind) {
    case TokenKind::Num:
      return fmt::format("{}({})", name, number_debug_text(token.number));
    case TokenKind::Str:
    case TokenKind::Ident:
      return fmt::format("{}({})", name, quoted_debug_text(token.text));
    case TokenKind::Err:
      return fmt::format("Err(CellError({}))", quoted_debug_text(token.text));
    case TokenKind::Sheet:
      switch (token.sheet.kind) {
        case SheetRefKind::Current:
          return "Sheet(Current)";
        case SheetRefKind::Unresolvable:
          return "Sheet(Unresolvable)";
        case SheetRefKind::Named:
          return fmt::format("Sheet(Named({}))", quoted_debug_text(token.sheet.name));
      }
      return "Sheet(Current)";
    default:
      return std::string(name);
  }
}

std::string optional_token_debug_text(const Token* token) {
  if (token == nullptr) return "None";
  return fmt::format("Some({})", token_debug_text(*token));
}

// Compares only the payload that the kind uses. Numbers compare as doubles, so a NaN token differs
// even from itself, and sheet names matter only when both references are Named.
bool token_eq(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokenKind::Num:
      return a.number == b.number;
    case TokenKind::Str:
    case TokenKind::Err:
    case TokenKind::Ident:
      return a.text == b.text;
    case TokenKind::Sheet:
      return a.sheet.kind == b.sheet.kind &&
             (a.sheet.kind != SheetRefKind::Named || a.sheet.name == b.sheet.name);
    default:
      return true;
  }
}

Token clone_token(const Token& token) { return Token{token.kind, token.number, token.text, token.sheet}; }

}  // namespace zuzi_dez::calc
