/*
 * Decides which characters of an insert a field admits, and steps and formats numbers for display.
 * A filter variant picks the rule: numeric, hex colour, or no change at all. The context passed in
 * is the field's text with the replaced range already taken out, so a separator about to be
 * overwritten does not block a new one. Stepping parses the text, clamps the result to the
 * filter's bounds and writes it back through the formatter. No state is kept between calls.
 */
#include "dedi_rareravu/input_filter.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"

namespace dedi_rareravu {
namespace {

// Comma and point both count whatever `decimal_sep` is, because filter_numeric accepts either one
// as the separator key.
bool holds_separator(std::string_view text, char32_t decimal_sep) {
  if (text.find_first_of(",.") != std::string_view::npos) return true;
  if (decimal_sep == U',' || decimal_sep == U'.') return false;
  std::string sep;
  velm_base::append_utf8(sep, decimal_sep);
  return text.find(sep) != std::string_view::npos;
}

std::string filter_numeric(const NumericFilter& filter, std::string_view context, std::string_view insert) {
  std::string out;
  // One separator is allowed across context and insert together, and none when `decimals` is 0.
  // With ',' as separator and an empty context, "1.2.3" becomes "1,23".
  bool separator_allowed = filter.decimals > 0 && !holds_separator(context, filter.decimal_sep);
  for (const char c : insert) {
    if (c >= '0' && c <= '9') {
      out.push_back(c);
    } else if (c == ',' || c == '.') {
      if (separator_allowed) {
        velm_base::append_utf8(out, filter.decimal_sep);
        separator_allowed = false;
      }
    } else if (c == '-') {
      // Where the insert lands is not known here, so a minus passes only when no other text
      // remains and nothing was admitted before it.
      if (filter.min < 0.0 && context.empty() && out.empty()) out.push_back('-');
    }
    // Everything else, other scripts' digits included, stays out; bytes of
    // multi-byte characters never equal an ASCII byte, so they drop here too.
  }
  return out;
}

// Letters are stored in upper case and '#' passes only as the very first char: "#ff0g" into an
// empty context gives "#FF0". Length is not checked here.
std::string filter_hex(std::string_view context, std::string_view insert) {
  std::string out;
  for (const char c : insert) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      out.push_back(c);
    } else if (c >= 'a' && c <= 'f') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if (c == '#' && context.empty() && out.empty()) {
      out.push_back('#');
    }
  }
  return out;
}

}  // namespace

std::string textline_filter_input(const InputFilter& filter, std::string_view context,
                                  std::string_view insert) {
  if (const auto* numeric = std::get_if<NumericFilter>(&filter))
    return filter_numeric(*numeric, context, insert);
  if (std::holds_alternative<HexColorFilter>(filter)) return filter_hex(context, insert);
  return std::string(insert);
}

std::string textline_format_number(double value, std::uint8_t decimals, char32_t decimal_sep) {
  // 309 integer digits, 255 fraction digits, sign and point fit.
  std::array<char, 600> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  std::string text(buffer.data(), result.ptr);
  // Zeros are trimmed only behind a point, so 100 with no decimals keeps its zeros, while 2.50
  // becomes "2.5" and 3.00 becomes "3".
  if (decimals > 0 && text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A small negative can round to zero: -0.001 at two decimals prints "-0.00" and is trimmed to
  // "-0".
  if (text == "-0") text = "0";
  if (decimal_sep == U'.') return text;
  std::string sep;
  velm_base::append_utf8(sep, decimal_sep);
  std::string out;
  out.reserve(text.size() + sep.size());
  for (const char c : text) {
    if (c == '.') {
      out.append(sep);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string textline_step_number(const NumericFilter& filter, std::string_view text, std::int32_t steps) {
  if (std::isnan(filter.min) || std::isnan(filter.max) || filter.min > filter.max) return std::string(text);
  std::string number(velm_base::trim_unicode_white_space(text));
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  // Text that holds no number steps from the minimum: with min 0 and step 5, one step up gives 5.
  double base = filter.min;
  // Only finite numbers count; "inf" and "nan" texts read as no number.
  if (const auto parsed = velm_base::parse_f64(number); parsed && std::isfinite(*parsed)) base = *parsed;
  double value = static_cast<double>(steps) * filter.step + base;
  if (std::isnan(value)) return std::string(text);
  if (value < filter.min) value = filter.min;
  if (value > filter.max) value = filter.max;
  // This check follows the clamp, so an overflow to infinity still lands on a finite bound; only
  // an unbounded side leaves the text as it was.
  if (!std::isfinite(value)) return std::string(text);
  return textline_format_number(value, filter.decimals, filter.decimal_sep);
}

}  // namespace dedi_rareravu
