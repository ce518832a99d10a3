/*
 * Turns one JSON text into a nlohmann tree and notes beside it the keys that an object held more
 * than once, which the tree alone cannot show. The parse function checks the raw bytes first, then
 * lets the SAX parser drive a builder that grows the tree in place through a stack of pointers to
 * the open containers. Later lookups find an object by its address in memory, so they need the
 * document that was parsed, or one moved from it, not a copy.
 */
#include "viewer/settings/strict_json.hpp"

#include <vector>

#include "velm_base/utf8.hpp"

namespace viewer::settings::detail {

using nlohmann::json;

bool JsonDocument::repeated(const json& object, std::string_view key) const {
  // get_ptr gives null for a value that is not an object, so a scalar or an array has no repeated
  // key.
  const auto* members = object.get_ptr<const json::object_t*>();
  if (members == nullptr) return false;
  const auto found = repeated_keys.find(members);
  return found != repeated_keys.end() && found->second.contains(key);
}

namespace {

// Builds the tree like nlohmann's own DOM builder, noting repeated keys and
// refusing excessive depth.
class Builder {
 public:
  explicit Builder(JsonDocument& document) : document_(document) {}

  bool null() { return add(json(nullptr)); }
  bool boolean(bool value) { return add(json(value)); }
  bool number_integer(json::number_integer_t value) { return add(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return add(json(value)); }
  bool number_float(json::number_float_t value, const std::string&) { return add(json(value)); }
  bool string(std::string& value) { return add(json(std::move(value))); }
  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    auto& members = stack_.back()->get_ref<json::object_t&>();
    // A repeated key keeps its slot: the later value replaces the earlier.
    const auto [slot, fresh] = members.try_emplace(name);
    if (!fresh) document_.repeated_keys[&members].insert(name);
    slot_ = &slot->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool add(json value) {
    (void)insert(std::move(value));
    return true;
  }

  json* insert(json value) {
    if (stack_.empty()) {
      document_.root = std::move(value);
      return &document_.root;
    }
    json* top = stack_.back();
    if (top->is_array()) {
      auto& elements = top->get_ref<json::array_t&>();
      // Growing the array may move its elements, but the stack then holds no pointer into them: an
      // element that was an open container is popped before its next sibling arrives.
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool open(json::value_t kind) {
    // 128 containers may be open at once; opening the 129th ends the parse.
    if (stack_.size() >= kMaxJsonDepth) return false;
    stack_.push_back(insert(json(kind)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  JsonDocument& document_;
  std::vector<json*> stack_;
  json* slot_ = nullptr;
};

}  // namespace

std::optional<JsonDocument> parse_strict_json(std::string_view text) {
  if (!velm_base::is_valid_utf8(text)) return std::nullopt;
  // The parser would skip a byte-order mark; the file format does not allow one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  JsonDocument document;
  Builder builder(document);
  try {
    if (!json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false)) {
      return std::nullopt;
    }
  } catch (...) {
    return std::nullopt;
  }
  return document;
}

}  // namespace viewer::settings::detail
