#pragma once
// The font table part as the model holds it: for each face the document
// names, the kind of face it is (the family class and pitch the writing
// program recorded), so that a face this machine lacks is stood in for by
// one of the same kind. Read once where the part enters the model.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <velm_wml/props.hpp>

namespace velm_wml {

// `w:family`: the general look of a face.
enum class FontFamilyClass : std::uint8_t { Auto, Roman, Swiss, Modern, Script, Decorative };

// `w:pitch`: whether every character has the same advance.
enum class FontPitch : std::uint8_t { Default, Fixed, Variable };

struct FontTableEntry {
  std::string name;
  FontFamilyClass family = FontFamilyClass::Auto;
  FontPitch pitch = FontPitch::Default;
  friend bool operator==(const FontTableEntry&, const FontTableEntry&) = default;
};

struct FontTable {
  // In part order; an unnamed `font` element is left out.
  std::vector<FontTableEntry> fonts;
  friend bool operator==(const FontTable&, const FontTable&) = default;
};

// The `font` children of `root`, the part's root element. Never fails: a
// class or pitch outside the enumeration reads as the default.
FontTable read_font_table_part(const XmlTree& tree, NodeId root);

// The font table part read once where the package is loaded. Never fails:
// empty bytes, bytes that do not parse and a part without a root element
// give an empty table; bytes that do not parse also give one line on the
// diagnostic channel.
FontTable read_font_table_text(std::string_view bytes);

}  // namespace velm_wml
