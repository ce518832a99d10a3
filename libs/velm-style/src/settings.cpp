#include "velm_style/settings.hpp"

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <velm_base/diag.hpp>
#include <velm_base/number.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_style {

namespace xt = velm_xmltree;

namespace {

// The parsed part with a root element, or none (with one diagnostic line for
// bytes that are present but unusable).
std::optional<xt::XmlTree> parse_settings(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  auto tree = xt::parse_xml(std::string(bytes));
  if (!tree) {
    velm_base::diag_line(fmt::format("settings part unreadable, defaults used: {}", display(tree.error())));
    return std::nullopt;
  }
  if (!tree->root) {
    velm_base::diag_line("settings part has no root element, defaults used");
    return std::nullopt;
  }
  return std::move(*tree);
}

std::optional<std::string> theme_font_lang_of(const xt::XmlTree& tree) {
  for (const auto& child : tree.children_of(*tree.root)) {
    if (!child.is_element()) continue;
    const auto view = xt::element_view(tree, child.node);
    if (view && xt::element_local_name(*view) == "themeFontLang") return xt::attr_value(*view, "val");
  }
  return std::nullopt;
}

float default_tab_stop_of(const xt::XmlTree& tree) {
  for (const auto& child : tree.children_of(*tree.root)) {
    if (!child.is_element()) continue;
    const auto view = xt::element_view(tree, child.node);
    if (!view || xt::element_local_name(*view) != "defaultTabStop") continue;
    const auto val = xt::attr_value(*view, "val");
    if (!val) continue;
    const auto value = velm_base::parse_f32(*val);
    if (value && std::isfinite(*value) && *value > 0.0f) return *value;
  }
  return kDefaultTabStopTwips;
}

std::optional<std::uint32_t> compatibility_mode_of(const xt::XmlTree& tree) {
  // Depth first in document order without recursion: a stack of pending
  // element ids, children pushed in reverse.
  std::vector<xt::NodeId> pending{*tree.root};
  while (!pending.empty()) {
    const xt::NodeId id = pending.back();
    pending.pop_back();
    const auto view = xt::element_view(tree, id);
    if (view && xt::element_local_name(*view) == "compatSetting" &&
        xt::attr_value(*view, "name") == std::optional<std::string>("compatibilityMode")) {
      if (const auto val = xt::attr_value(*view, "val")) {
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

std::optional<std::string> read_theme_font_lang(std::string_view bytes) {
  const auto tree = parse_settings(bytes);
  return tree ? theme_font_lang_of(*tree) : std::nullopt;
}

float read_default_tab_stop(std::string_view bytes) {
  const auto tree = parse_settings(bytes);
  return tree ? default_tab_stop_of(*tree) : kDefaultTabStopTwips;
}

std::optional<std::uint32_t> read_compatibility_mode(std::string_view bytes) {
  const auto tree = parse_settings(bytes);
  return tree ? compatibility_mode_of(*tree) : std::nullopt;
}

SettingsValues read_settings_values(std::string_view bytes) {
  SettingsValues values;
  const auto tree = parse_settings(bytes);
  if (!tree) return values;
  values.theme_font_lang = theme_font_lang_of(*tree);
  values.default_tab_stop = default_tab_stop_of(*tree);
  values.compatibility_mode = compatibility_mode_of(*tree);
  return values;
}

}  // namespace velm_style
