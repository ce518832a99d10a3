#pragma once
// The sections of the editing document: numbered paragraph sections first,
// then the body's closing section; their page margins read, changed as one
// undoable edit, and rewritten with a page setup for the document defaults.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_wml/page_defaults.hpp>

namespace velm_doc {

// Top and bottom may be negative: text then runs under the header or
// footer instead of pushing the body down.
struct PageMargins {
  std::int32_t top = 0;
  std::uint32_t right = 0;
  std::int32_t bottom = 0;
  std::uint32_t left = 0;
  friend bool operator==(const PageMargins&, const PageMargins&) = default;
};

// Page size, orientation, paper code and margins for the document defaults.
struct PageSetup {
  std::optional<std::uint32_t> paper_code;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PageMargins margins;
  bool landscape = false;
};

struct ParaSection {
  std::size_t slot = 0;
  std::size_t para = 0;
  velm_wml::WmlSection section;
};

std::vector<ParaSection> collect_sect_props(const std::vector<Slot>& slots);
std::optional<velm_wml::WmlSection> final_section(const Doc& doc);
std::size_t section_count(const Doc& doc);
// The margins a page is laid out with where no w:pgMar gives them.
constexpr PageMargins default_page_margins() {
  return {velm_wml::kDefaultPageMargin, velm_wml::kDefaultPageMargin, velm_wml::kDefaultPageMargin,
          velm_wml::kDefaultPageMargin};
}
// Section `index`'s margins as its page is laid out: a section without
// w:pgMar, and the one page style of a body without any section
// properties (index 0), read the default margins; all zero for an index
// past the sections.
PageMargins section_margins_at(const Doc& doc, std::size_t index);
// A section's margins; the default margins when it has no w:pgMar.
PageMargins section_margins(const velm_xmltree::XmlTree& tree, const velm_wml::WmlSection& section);
std::optional<velm_wml::WmlPgMar> read_pgmar_child(const velm_xmltree::XmlTree& tree,
                                                   const std::vector<velm_wml::KeptChild>& kept);
bool set_sect_margins(Doc& doc, std::size_t index, const PageMargins& margins);
velm_wml::WmlSection with_page_margins(const velm_xmltree::XmlTree& tree, const velm_wml::WmlSection& section,
                                       const PageMargins& margins);
velm_wml::WmlSection with_page_setup(const velm_xmltree::XmlTree& tree, const velm_wml::WmlSection& section,
                                     const PageSetup& setup);
// Gives a paragraph new typed section properties. A paragraph written from
// the file keeps its bytes and takes the section through the replacement
// text the caller sets for the sectPr element; otherwise (no such element, or
// the paragraph rewritten or folded by a rebuild) the slot becomes dirty so
// that the paragraph is written anew.
void set_para_sect_pr(Doc& doc, std::size_t slot, std::size_t para, const velm_wml::WmlSection& section);
std::string sect_pr_text(const velm_xmltree::XmlTree& tree, const velm_wml::WmlSection& section);

}  // namespace velm_doc
