/*
 * Turns the font table part's bytes into a FontTable. Empty bytes or a missing root silently give
 * a default-constructed table; bytes that do not parse also log a diagnostic line.
 */
#include "velm_style/font_table.hpp"

#include <string>

#include <fmt/format.h>
#include <velm_base/diag.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_style {

FontTable read_font_table(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto tree = velm_xmltree::parse_xml(std::string(bytes));
  if (!tree) {
    velm_base::diag_line(
        fmt::format("font table part unreadable, ignored: {}", velm_xmltree::display(tree.error())));
    return {};
  }
  if (!tree->root) return {};
  return velm_wml::read_font_table_part(*tree, *tree->root);
}

}  // namespace velm_style
