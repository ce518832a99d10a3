#pragma once
// A JSON parse that keeps what a plain tree forgets: which object keys were
// repeated. The settings readers refuse a repeated known key.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace viewer::settings::detail {

// Deeper nesting than this makes the text invalid.
inline constexpr std::size_t kMaxJsonDepth = 128;

struct JsonDocument {
  nlohmann::json root;
  std::map<const nlohmann::json::object_t*, std::set<std::string, std::less<>>> repeated_keys;

  // True when `key` occurred more than once in the object `value`.
  bool repeated(const nlohmann::json& object, std::string_view key) const;
};

// One JSON value with nothing but space, tab, line feed and carriage return
// around it; no byte-order mark, valid UTF-8. None for any violation.
std::optional<JsonDocument> parse_strict_json(std::string_view text);

}  // namespace viewer::settings::detail
