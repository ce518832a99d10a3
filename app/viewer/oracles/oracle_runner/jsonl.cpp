/*
 * Reads UTF-8 and JSON Lines files and supplies the text and float helpers used to compare and
 * print values. Bad input yields a fallback instead of an error: an unreadable file gives nothing,
 * a broken JSON line is dropped, and malformed UTF-8 is kept or replaced.
 */
#include "viewer/oracles/oracle_runner/jsonl.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <velm_base/number.hpp>
#include <velm_base/text_repair.hpp>
#include <velm_base/utf8.hpp>
#include <velm_base/utf8_map.hpp>

namespace viewer::oracles {

std::optional<std::string> read_utf8_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !velm_base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

// Callers must test the result with isnan, since NaN compares unequal even to itself.
float json_float(const nlohmann::json& object, const char* key) {
  constexpr float kAbsent = std::numeric_limits<float>::quiet_NaN();
  if (!object.is_object()) return kAbsent;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return kAbsent;
  return found->get<float>();
}

// Dropped lines leave no gap, so a value's index is not its line number: "1\n\n2" gives two
// values.
std::vector<nlohmann::json> parse_json_lines(std::string_view text) {
  std::vector<nlohmann::json> values;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    nlohmann::json value = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!value.is_discarded()) values.push_back(std::move(value));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return values;
}

std::vector<nlohmann::json> read_jsonl(const std::filesystem::path& file) {
  const auto text = read_utf8_file(file);
  if (!text) return {};
  return parse_json_lines(*text);
}

std::string without_white_space(std::string_view text) {
  return velm_base::map_scalars(text, [](char32_t c) -> std::optional<char32_t> {
    if (velm_base::is_unicode_white_space(c)) return std::nullopt;
    return c;
  });
}

std::string nfc_text(std::string_view text) {
  // Checked first because ICU would put U+FFFD in place of malformed bytes and so change the text.
  // Each later failure returns the input as well.
  if (!velm_base::is_valid_utf8(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return std::string(text);
  const icu::UnicodeString composed = nfc->normalize(
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  composed.toUTF8String(out);
  return out;
}

std::vector<char32_t> utf8_scalars(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto scalar = velm_base::decode_utf8_at(text, at);
    out.push_back(scalar ? scalar->value : U'\uFFFD');
    // A byte that does not decode moves the position by one, so the loop always advances and
    // decoding resumes at the next byte.
    at += scalar ? scalar->length : 1;
  }
  return out;
}

std::string utf8_slice(const std::vector<char32_t>& scalars, std::size_t from, std::size_t count) {
  std::string out;
  // Comparing `i - from` avoids the sum `from + count`, which could wrap for a huge count. A start
  // past the end gives an empty text.
  for (std::size_t i = from; i < scalars.size() && i - from < count; ++i)
    velm_base::append_utf8(out, scalars[i]);
  return out;
}

std::string float_debug_text(float value) {
  std::string text = velm_base::format_shortest(value);
  // "2" becomes "2.0", while "0.5" or a text with an exponent stays; infinities and NaN get no
  // suffix.
  if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

// std::min alone would depend on the order: with NaN first it returns NaN, with NaN second the
// number. Here NaN comes out only when both are NaN.
float min_ignoring_nan(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b)); }
float max_ignoring_nan(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }

}  // namespace viewer::oracles
