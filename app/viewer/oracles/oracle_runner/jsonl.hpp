#pragma once
// The JSON Lines files of the golden data and probe sets, and the text keys
// the oracles compare texts by.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace viewer::oracles {

// The whole file as text; none when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& file);

// The values of the lines of `text`, split at line feeds (a final line
// without one counts, one carriage return before it is dropped); lines that
// are not one complete JSON value are passed over.
std::vector<nlohmann::json> parse_json_lines(std::string_view text);

// `parse_json_lines` of a file; nothing when it cannot be read as UTF-8.
std::vector<nlohmann::json> read_jsonl(const std::filesystem::path& file);

// `text` without any character of Unicode's White_Space property; bytes
// that are not UTF-8 stay as they are.
std::string without_white_space(std::string_view text);

// `text` in Unicode canonical composition (NFC); invalid UTF-8 as it came.
std::string nfc_text(std::string_view text);

// The scalar values of `text`, each byte that is not UTF-8 as U+FFFD.
std::vector<char32_t> utf8_scalars(std::string_view text);

// At most `count` scalars from `from` on, as UTF-8.
std::string utf8_slice(const std::vector<char32_t>& scalars, std::size_t from, std::size_t count);

// The number under `key` of a JSON object, integer or fraction; NaN when
// `object` is no object or the value is absent or of another type.
float json_float(const nlohmann::json& object, const char* key);

// A float as the debug lines and failure items write it: the shortest text
// that reads back, a whole number with ".0".
std::string float_debug_text(float value);

// The smaller or larger of two values where a NaN yields to the other.
float min_ignoring_nan(float a, float b);
float max_ignoring_nan(float a, float b);

}  // namespace viewer::oracles
