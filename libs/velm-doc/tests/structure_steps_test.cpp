// Steps offered to the structure edits, and content-control ids.

#include <gtest/gtest.h>

#include <velm_doc/checkbox.hpp>
#include <velm_doc/sdt_id.hpp>
#include <velm_doc/structure_steps.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;

// The run inside the control is the same for both states, so only the `w14:checked` value tells a
// checked box from an unchecked one. The control comes first in the paragraph, which is why the
// test finds it as the front item.
std::string box_para(bool checked, std::string_view text = "task") {
  return std::string("<w:p><w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"") + (checked ? "1" : "0") +
         "\"/><w14:checkedState w14:val=\"2612\"/><w14:uncheckedState w14:val=\"2610\"/></w14:checkbox>"
         "</w:sdtPr><w:sdtContent><w:r><w:t>\xE2\x98\x90</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t>" +
         std::string(text) + "</w:t></w:r></w:p>";
}

// Both ends sit at offset 0, yet the paragraph `last` still gets its flag: `last` = 2 gives three
// flags, for paragraphs 0, 1 and 2. The walk is drained until it returns an empty optional, and
// `value()` throws if the range does not resolve.
std::vector<bool> flags(const Doc& doc, std::size_t last, bool removing) {
  const auto range = resolve_range(doc, {0, 0}, {last, 0}).value();
  auto walk = checkbox_range_walk(doc, range, removing);
  std::vector<bool> out;
  while (const auto flag = checkbox_range_next(walk)) out.push_back(*flag);
  return out;
}

TEST(StructureSteps, CheckboxFlags) {
  Doc doc = load(box_para(true) + box_para(false) + "<w:p><w:r><w:t>plain</w:t></w:r></w:p>");
  ASSERT_EQ(para_count(doc), 3u);
  // Only the checked paragraph gives true, and only when removing; the unchecked and the plain one
  // give false in both modes.
  EXPECT_EQ(flags(doc, 2, true), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(flags(doc, 2, false), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(flags(doc, 0, true), (std::vector<bool>{true}));
  // With the key of its box in `prestruck_boxes`, the same paragraph that gave true just above
  // gives false.
  doc.prestruck_boxes.insert(checkbox_key(para_at(doc, 0)->items.front().second));
  EXPECT_EQ(flags(doc, 0, true), (std::vector<bool>{false}));
  velm_wml::SdtCheckbox made;
  made.identity = 7;
  // Identity 7 maps to the new node 7, which never equals the loaded node 7: the number alone does
  // not identify a node.
  EXPECT_EQ(checkbox_identity(velm_wml::WmlInline(made)), NodeRef::new_node(7));
  EXPECT_NE(NodeRef::new_node(7), NodeRef::src(7));
}

TEST(StructureSteps, DepthOrderAndCellRefs) {
  const Doc doc = load(
      "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/></w:tc>"
      "<w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>");
  const auto& body = *doc.wml.body;
  const auto& table =
      std::get<velm_wml::WmlTable>(static_cast<const velm_wml::WmlBlockBase&>(body.blocks[0].second));
  const auto& row = table.rows[0].second;
  const NodeId outer_cell = row.cells[0].second.node;
  const NodeId second_cell = row.cells[1].second.node;
  const auto& inner = std::get<velm_wml::WmlTable>(
      static_cast<const velm_wml::WmlBlockBase&>(row.cells[0].second.blocks[0].second));
  const NodeId inner_cell = inner.rows[0].second.cells[0].second.node;
  EXPECT_TRUE(deeper_first(doc, outer_cell, row.node));
  EXPECT_TRUE(deeper_first(doc, row.node, table.node));
  EXPECT_TRUE(deeper_first(doc, table.node, body.node));
  EXPECT_TRUE(deeper_first(doc, inner_cell, outer_cell));
  // Cells of one row are equally deep, so neither comes first. A strict ordering needs false both
  // ways here.
  EXPECT_FALSE(deeper_first(doc, outer_cell, second_cell));
  EXPECT_FALSE(deeper_first(doc, second_cell, outer_cell));
  const NodeId paragraph =
      std::get<velm_wml::WmlParagraph>(static_cast<const velm_wml::WmlBlockBase&>(body.blocks[1].second))
          .node;
  // The paragraph is a sibling of the table under the body, yet the table goes before it, and the
  // paragraph does not go before the body itself.
  EXPECT_TRUE(deeper_first(doc, table.node, paragraph));
  EXPECT_FALSE(deeper_first(doc, paragraph, body.node));

  // The result holds one list per requested row, here one list with the row's two cells.
  const auto cells = collect_cell_refs(doc, {NodeRef::src(row.node.value)});
  ASSERT_TRUE(cells.has_value());
  ASSERT_EQ(cells->size(), 1u);
  EXPECT_EQ((*cells)[0].size(), 2u);
  EXPECT_TRUE(collect_cell_refs(doc, {})->empty());
  // One unknown row fails the whole request, even though the first row alone would succeed; an
  // empty request above is no error.
  const auto missing = collect_cell_refs(doc, {NodeRef::src(row.node.value), NodeRef::new_node(99)});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, TableEditErrorKind::MalformedTable);
}

TEST(StructureSteps, ContentControlIdsDiffer) {
  std::set<std::uint32_t> seen;
  // Random ids may repeat by chance, so up to three repeats in 64 draws are let through.
  for (int i = 0; i < 64; ++i) seen.insert(random_sdt_id());
  EXPECT_GT(seen.size(), 60u);
}

}  // namespace
