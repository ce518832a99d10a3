// The font table part read into its typed record.

#include <velm_wml/font_table_part.hpp>

#include <optional>
#include <string>

#include <fmt/format.h>
#include <velm_base/diag.hpp>

#include <velm_wml/props_by_name.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_wml {

namespace {

namespace xt = velm_xmltree;

// Values outside the enumeration read as the default, as a missing element
// does: the class only guides the choice of a stand-in face.
FontFamilyClass family_class_of(std::string_view text) {
  // Matching is exact and case-sensitive, so "Roman" falls through to Auto just as an unknown word
  // does.
  if (text == "roman") return FontFamilyClass::Roman;
  if (text == "swiss") return FontFamilyClass::Swiss;
  if (text == "modern") return FontFamilyClass::Modern;
  if (text == "script") return FontFamilyClass::Script;
  if (text == "decorative") return FontFamilyClass::Decorative;
  return FontFamilyClass::Auto;
}

// The same rule as for the family class: text that is neither "fixed" nor "variable" gives
// Default, so a bad value cannot reject the font.
FontPitch pitch_of(std::string_view text) {
  if (text == "fixed") return FontPitch::Fixed;
  if (text == "variable") return FontPitch::Variable;
  return FontPitch::Default;
}

// Yields nothing for a font whose name is missing or empty, which makes the caller drop that
// entry. A family or pitch that is not given keeps the initial value of FontTableEntry.
std::optional<FontTableEntry> font_entry_of(const XmlTree& tree, NodeId node, const xt::XmlElement& font) {
  auto name = xt::attr_value(font, "name");
  if (!name || name->empty()) return std::nullopt;
  FontTableEntry entry;
  entry.name = std::move(*name);
  // A child without a val is passed over, and a repeated family or pitch overwrites the earlier
  // one, so the last value wins.
  for_each_child_element(tree, node, [&](NodeId, const xt::XmlElement& child, std::string_view local) {
    const auto val = xt::attr_value(child, "val");
    if (!val) return;
    if (local == "family") {
      entry.family = family_class_of(*val);
    } else if (local == "pitch") {
      entry.pitch = pitch_of(*val);
    }
  });
  return entry;
}

}  // namespace

// Entries keep document order, and two fonts with the same name both stay in the table.
FontTable read_font_table_part(const XmlTree& tree, NodeId root) {
  FontTable table;
  for_each_child_element(tree, root, [&](NodeId node, const xt::XmlElement& font, std::string_view local) {
    if (local != "font") return;
    if (auto entry = font_entry_of(tree, node, font)) table.fonts.push_back(std::move(*entry));
  });
  return table;
}

// Failure is not reported to the caller: empty input, unparsable XML and a tree without a root
// each give an empty table. Only the parse failure leaves a diagnostic line.
FontTable read_font_table_text(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto tree = xt::parse_xml(std::string(bytes));
  if (!tree) {
    velm_base::diag_line(fmt::format("font table part unreadable, ignored: {}", xt::display(tree.error())));
    return {};
  }
  if (!tree->root) return {};
  return read_font_table_part(*tree, *tree->root);
}

}  // namespace velm_wml
