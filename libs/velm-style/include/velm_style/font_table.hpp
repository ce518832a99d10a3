#pragma once
// The document's font table from the part's bytes: the model's record of
// the kind of each face the document names. Never fails: a missing or
// unreadable part gives an empty table (and one diagnostic line when the
// bytes do not read as XML).

#include <string_view>

#include <velm_wml/font_table_part.hpp>

namespace velm_style {

using velm_wml::FontFamilyClass;
using velm_wml::FontPitch;
using velm_wml::FontTable;
using velm_wml::FontTableEntry;

FontTable read_font_table(std::string_view bytes);

}  // namespace velm_style
