#pragma once
// Pieces the cell commands share: replacement cells and the cells that
// cover a grid column.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc::detail {

// The paragraph properties of the first paragraph of a cell's first slot.
std::optional<velm_wml::WmlPPr> first_para_props(const Doc& doc, NodeRef cell);
// The same for each of `cells`, in order, found in one walk over the slots.
std::vector<std::optional<velm_wml::WmlPPr>> first_para_props_of(const Doc& doc,
                                                                 std::span<const ChildRef> cells);
// A cell holding the paragraphs (one empty paragraph when there are none).
velm_wml::WmlCell cell_with_blocks(std::optional<velm_wml::WmlTcPr> tc_pr,
                                   std::vector<velm_wml::WmlParagraph> paras);
velm_wml::WmlParagraph empty_paragraph(std::optional<velm_wml::WmlPPr> ppr);

struct CoveringCell {
  NodeRef ref;
  std::size_t index = 0;  // in the row
  std::uint64_t span = 1;
  std::optional<velm_wml::WmlTcPr> tc_pr;
};
std::optional<CoveringCell> cell_covering_column(const std::vector<ChildRef>& cells, std::uint64_t column);

// The grid columns a row leaves empty before its first cell (`gridBefore`)
// and after its last (`gridAfter`): 0 when missing or unreadable, at most 63.
std::uint64_t grid_before(const std::optional<velm_wml::WmlTrPr>& tr_pr);
std::uint64_t grid_after(const std::optional<velm_wml::WmlTrPr>& tr_pr);

}  // namespace velm_doc::detail
