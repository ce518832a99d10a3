#pragma once
// The document's font table as the model read it where the package was
// loaded (`velm_wml::read_font_table_text`): the kind of each face the
// document names, by the names layout uses.

#include <velm_wml/font_table_part.hpp>

namespace velm_style {

using velm_wml::FontFamilyClass;
using velm_wml::FontPitch;
using velm_wml::FontTable;
using velm_wml::FontTableEntry;

}  // namespace velm_style
