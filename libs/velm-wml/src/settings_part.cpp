// The settings part read into its typed record.

#include <velm_wml/settings_part.hpp>

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <velm_base/diag.hpp>
#include <velm_base/number.hpp>
#include <velm_wml/props_by_name.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_wml {

namespace {

namespace xt = velm_xmltree;

// A tab interval must be a finite length above zero once it is a float.
bool is_usable_tab_interval(const WmlMeasure& measure) noexcept {
  const auto number = measure.bare_number();
  if (!number) return false;
  // The test runs on the float, not on the parsed number: a positive value too small for a float
  // becomes 0.0f and is refused.
  const auto value = static_cast<float>(*number);
  return std::isfinite(value) && value > 0.0f;
}

std::optional<std::uint32_t> compatibility_mode_below(const XmlTree& tree, NodeId root) {
  // Depth first in document order without recursion: a stack of pending
  // element ids, children pushed in reverse.
  std::vector<NodeId> pending{root};
  while (!pending.empty()) {
    const NodeId id = pending.back();
    pending.pop_back();
    const auto view = xt::element_view(tree, id);
    // The match goes by local name and the name attribute, at whatever depth the element stands
    // and whatever its prefix.
    if (view && xt::element_local_name(*view) == "compatSetting" &&
        xt::attr_value(*view, "name") == std::optional<std::string>("compatibilityMode")) {
      if (const auto val = xt::attr_value(*view, "val")) {
        // A missing or unparsable val does not end the search. If the first match has val "x" and
        // a later one "15", the result is 15.
        if (const auto mode = velm_base::parse_unsigned<std::uint32_t>(*val)) return mode;
      }
      continue;  // a matching element is not searched inside
    }
    const auto children = tree.children_of(id);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (it->is_element()) pending.push_back(it->node);
    }
  }
  return std::nullopt;
}

}  // namespace

WmlSettings read_settings_part(const XmlTree& tree, NodeId root) {
  WmlSettings settings;
  bool lang_seen = false;
  for_each_child_element(tree, root, [&](NodeId, const xt::XmlElement& child, std::string_view local) {
    if (local == "themeFontLang" && !lang_seen) {
      settings.theme_font_lang = xt::attr_value(child, "val");
      // The first themeFontLang settles the matter even without a val, which is why a flag is
      // needed and not a test of the value.
      lang_seen = true;
    } else if (local == "defaultTabStop" && !settings.default_tab_stop) {
      auto val = xt::attr_value(child, "val");
      if (!val) return;
      auto measure = WmlMeasure::from_text(std::move(*val));
      // An unusable interval leaves the field empty, so a later defaultTabStop still gets its
      // chance; the first usable one wins.
      if (is_usable_tab_interval(measure)) settings.default_tab_stop = std::move(measure);
    }
  });
  // Needs its own walk, because the loop above sees just the direct children of the root.
  settings.compatibility_mode = compatibility_mode_below(tree, root);
  return settings;
}

// Empty input gives nullopt silently, while a parse error or a missing root is also reported. The
// tree ends with this call, so the returned record must not borrow from it.
std::optional<WmlSettings> read_settings_text(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto tree = xt::parse_xml(std::string(bytes));
  if (!tree) {
    velm_base::diag_line(
        fmt::format("settings part unreadable, defaults used: {}", xt::display(tree.error())));
    return std::nullopt;
  }
  if (!tree->root) {
    velm_base::diag_line("settings part has no root element, defaults used");
    return std::nullopt;
  }
  return read_settings_part(*tree, *tree->root);
}

}  // namespace velm_wml
