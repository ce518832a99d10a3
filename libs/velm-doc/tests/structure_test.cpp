// The structure overlay: child lists with removed and new nodes, the model
// searches, slots rebuilt from the overlay, the saved body and the view.

#include <unordered_map>

#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>
#include <velm_doc/view.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::count_of;
using doc_test::load;
using doc_test::new_para;
using doc_test::saved_body;
using doc_test::texts;

// The text goes into the XML unescaped, so it must not hold markup characters such as `<` or `&`.
std::string cell(std::string_view text) {
  return "<w:tc><w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p></w:tc>";
}

// Two rows of two cells, the second cell of the first row holding a nested
// one-cell table.
const std::string kNested =
    "<w:p><w:r><w:t>top</w:t></w:r></w:p><w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol "
    "w:w=\"+3000\"/>"
    "</w:tblGrid><w:tr>" +
    cell("a") + "<w:tc><w:tbl><w:tr>" + cell("inner") + "</w:tr></w:tbl><w:p/></w:tc></w:tr><w:tr>" +
    cell("c") + cell("d") + "</w:tr></w:tbl><w:p><w:r><w:t>end</w:t></w:r></w:p><w:sectPr/>";

// Writes straight into the overlay, with no history step and no slot rebuild, so a test has to
// call rebuild_slots before it reads texts or builds a view. `next_uid` is the last uid handed
// out, hence the increment first. The position in `new_nodes` is the creation order that decides
// between nodes sharing an anchor.
Uid add_node(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor, NewNodeBody body) {
  const Uid uid = ++doc.next_uid;
  doc.new_nodes.push_back({uid, parent, anchor, std::make_shared<const NewNodeBody>(std::move(body))});
  return uid;
}

// A new one-cell table holding `text`, placed in `parent` before `anchor`.
Uid add_table(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor, std::string_view text) {
  // Built from the outside in, because each level names its parent by the uid just made. Row and
  // cell have no anchor, so they go to the end of their parent. The cell's paragraph is no overlay
  // node of its own: it lives in the cell body, with a uid from the same counter.
  const Uid table = add_node(doc, parent, anchor, NewTable{});
  const Uid row = add_node(doc, NodeRef::new_node(table), std::nullopt, NewRow{});
  NewCell body;
  body.paras.emplace_back(++doc.next_uid, new_para(text));
  add_node(doc, NodeRef::new_node(row), std::nullopt, std::move(body));
  return table;
}

// Reads the loaded model, which the overlay leaves as it is, so block 1 stays the outer table of
// `kNested` even after the table is marked removed.
NodeId table_node(const Doc& doc) {
  return std::get<velm_wml::WmlTable>(doc.wml.body->blocks[1].second).node;
}

TEST(Structure, ModelSearchesAndLevels) {
  auto doc = load(kNested);
  const auto& outer = std::get<velm_wml::WmlTable>(doc.wml.body->blocks[1].second);
  const auto& first_row = outer.rows[0].second;
  const auto& nested_cell = first_row.cells[1].second;
  const auto& inner = std::get<velm_wml::WmlTable>(nested_cell.blocks[0].second);
  const auto& inner_row = inner.rows[0].second;
  const auto& inner_cell = inner_row.cells[0].second;
  // Levels count from the body's children: outer table 1, its row 2, its cell 3, the nested table
  // 4, its row 5, its cell 6.
  EXPECT_EQ(node_level(doc, outer.node.value), 1u);
  EXPECT_EQ(node_level(doc, first_row.node.value), 2u);
  EXPECT_EQ(node_level(doc, inner.node.value), 4u);
  EXPECT_EQ(node_level(doc, inner_cell.node.value), 6u);
  EXPECT_EQ(find_cell_parent(doc, inner_cell.node.value), NodeRef::src(inner_row.node));
  EXPECT_EQ(find_row_parent(doc, inner_row.node.value), NodeRef::src(inner.node));
  EXPECT_EQ(parent_of_row(doc, NodeRef::src(first_row.node)), NodeRef::src(outer.node));
  EXPECT_FALSE(node_level(doc, 999999));
  EXPECT_TRUE(table_contains(outer, inner_cell.node.value));
  EXPECT_EQ(has_removed_ancestor(doc, inner_cell.node.value), RemovedAncestor::None);
  // Only the row goes into `removed`; nothing below it is marked. The nested table and its cell
  // count as removed because the search finds the row above them.
  doc.removed.insert(first_row.node.value);
  EXPECT_EQ(has_removed_ancestor(doc, inner_cell.node.value), RemovedAncestor::Removed);
  EXPECT_TRUE(uid_is_removed(doc, inner.node.value));
  // An id that is nowhere in the document gives NotFound, apart from None, which means the node
  // was found and nothing above it is removed.
  EXPECT_EQ(has_removed_ancestor(doc, 999999), RemovedAncestor::NotFound);
}

TEST(Structure, SlotsOfNestedTablesCarryTheirCellPaths) {
  auto doc = load(kNested);
  // Slots follow document order, so the nested cell's text comes before the empty paragraph that
  // closes the cell around it.
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"top", "a", "inner", "", "c", "d", "end"}));
  EXPECT_FALSE(cell_of_para(doc, 0));
  const auto inner = cell_of_para(doc, 2);
  ASSERT_TRUE(inner);
  // The path runs from the outermost table inwards: first row 0, column 1 of the outer table, then
  // row 0 of the nested one.
  ASSERT_EQ(inner->size(), 2u);
  EXPECT_EQ((*inner)[0].table, NodeRef::src(table_node(doc)));
  EXPECT_EQ((*inner)[0].row, 0u);
  EXPECT_EQ((*inner)[0].col, 1u);
  EXPECT_EQ((*inner)[1].row, 0u);
  EXPECT_TRUE(para_is_top_level(doc, 6));
  EXPECT_FALSE(para_is_top_level(doc, 1));
  // The second width is written "+3000" in the source; the plus sign is accepted and the value
  // read as 3000.
  EXPECT_EQ(grid_widths(doc, NodeRef::src(table_node(doc))), (std::vector<std::uint32_t>{2000, 3000}));
  // The last argument is the column count each row is checked against. Both rows have two cells,
  // so 3 is refused and 2 accepted.
  EXPECT_EQ(uniform_table(doc, NodeRef::src(table_node(doc)), 3).error().kind,
            TableEditErrorKind::MalformedTable);
  EXPECT_TRUE(uniform_table(doc, NodeRef::src(table_node(doc)), 2));
  // The table has a grid but no properties element; a patch gives it both.
  EXPECT_FALSE(table_grid_and_props(doc, NodeRef::src(table_node(doc))));
  velm_wml::WmlTblGrid patched;
  patched.cols.push_back({0, std::string("40000")});
  patched.cols.push_back({1, std::string("-5")});
  patched.cols.push_back({2, std::string("")});
  doc.table_patches[table_node(doc).value] = TableOverride{patched, velm_wml::WmlTblPr{}};
  EXPECT_TRUE(table_grid_and_props(doc, NodeRef::src(table_node(doc))));
  // The patch wins over the loaded 2000 and 3000. Widths are brought into range and not refused:
  // 40000 is cut to 31680, while "-5" and the empty text both become 0.
  EXPECT_EQ(grid_widths(doc, NodeRef::src(table_node(doc))), (std::vector<std::uint32_t>{31680, 0, 0}));
}

TEST(Structure, RemovedRowLeavesListsSlotsViewAndSave) {
  auto doc = load(kNested);
  const auto& outer = std::get<velm_wml::WmlTable>(doc.wml.body->blocks[1].second);
  const NodeId second_row = outer.rows[1].second.node;
  // Typed before the row is removed, so the checks below also show that rebuilding the slots keeps
  // edited text in the cells that stay.
  ASSERT_TRUE(insert_text(doc, 1, 1, "!"));
  doc.removed.insert(second_row.value);
  // Marking the row is not enough: the slots still hold its cells until they are rebuilt.
  rebuild_slots(doc);
  EXPECT_EQ(table_rows_at(doc, NodeRef::src(outer.node))->size(), 1u);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"top", "a!", "inner", "", "end"}));
  const DocView view = build_view(doc);
  ASSERT_EQ(view.items.size(), 4u);
  // A loaded table touched by the overlay is handed out as an owned copy without the removed row;
  // untouched ones appear as TableRef. The paragraph after it is number 4, since "top", "a!",
  // "inner" and the empty one take 0 to 3.
  EXPECT_EQ(view.items[1].kind, ViewItemKind::TableOwned);
  EXPECT_EQ(view.items[1].table->rows.size(), 1u);
  EXPECT_EQ(view.items[2].para, 4u);
  // The empty replacement stands for the row's bytes in the saved body, while the edit in the
  // other row must still be written.
  doc.replacements[second_row] = "";
  const std::string saved = saved_body(doc);
  EXPECT_EQ(count_of(saved, ">c<"), 0u);
  EXPECT_EQ(count_of(saved, "a!"), 1u);
}

TEST(Structure, NewRowsComeBeforeTheirAnchorsInCreationOrder) {
  auto doc = load(kNested);
  const auto& outer = std::get<velm_wml::WmlTable>(doc.wml.body->blocks[1].second);
  const NodeRef table = NodeRef::src(outer.node);
  const NodeRef second = NodeRef::src(outer.rows[1].second.node);
  // r1 and r2 share an anchor and keep their creation order in front of it. r3 has no anchor and
  // r4 names a node that is not in the table, so both go to the end, again in creation order.
  const Uid r1 = add_node(doc, table, second, NewRow{});
  const Uid r2 = add_node(doc, table, second, NewRow{});
  const Uid r3 = add_node(doc, table, std::nullopt, NewRow{});
  const Uid r4 = add_node(doc, table, NodeRef::src(NodeId{424242}), NewRow{});
  const auto rows = table_rows_at(doc, table);
  ASSERT_TRUE(rows);
  std::vector<NodeRef> refs;
  for (const auto& row : *rows) refs.push_back(row.ref);
  EXPECT_EQ(refs, (std::vector<NodeRef>{NodeRef::src(outer.rows[0].second.node), NodeRef::new_node(r1),
                                        NodeRef::new_node(r2), second, NodeRef::new_node(r3),
                                        NodeRef::new_node(r4)}));
  EXPECT_EQ(parent_of_row(doc, NodeRef::new_node(r1)), table);
}

TEST(Structure, NewTableAtTheEndIsSavedBeforeTheSectionProperties) {
  auto doc = load(kNested);
  // The loaded body has four blocks: "top" 0, the table 1, "end" 2 and the section 3. Anchoring on
  // the section puts new nodes after "end" but still before the section properties.
  const NodeId sect = std::get<velm_wml::WmlSection>(doc.wml.body->blocks[3].second).node;
  const Uid table = add_table(doc, NodeRef::src(doc.body_node), NodeRef::src(sect), "new cell");
  const Uid block =
      add_node(doc, NodeRef::src(doc.body_node), NodeRef::src(sect), NewBlock{new_para("after")});
  rebuild_slots(doc);
  EXPECT_EQ(texts(doc).back(), "after");
  const auto spans = slot_spans(doc);
  // Six spans: the four loaded blocks and the two new nodes. `elem` is the loaded index of the
  // anchor, so both new nodes carry 3, and `order` tells them apart, 0 for the table and 1 for the
  // paragraph.
  ASSERT_EQ(spans.size(), 6u);
  EXPECT_EQ(spans[3].node, NodeRef::new_node(table));
  EXPECT_EQ(spans[3].elem, 3u);
  EXPECT_EQ(spans[3].order, 0u);
  EXPECT_EQ(spans[4].node, NodeRef::new_node(block));
  EXPECT_EQ(spans[4].order, 1u);
  const std::string saved = doc_to_xml(doc);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(saved), std::nullopt);
  // The positions in the saved text must show the same order: "end", the new table, "after", then
  // the section properties.
  const auto table_at = saved.find("new cell");
  EXPECT_LT(saved.find(">end<"), table_at);
  EXPECT_LT(table_at, saved.find(">after<"));
  EXPECT_LT(saved.find(">after<"), saved.find("<w:sectPr"));
  auto again = doc_from_xml(saved);
  ASSERT_TRUE(again);
  EXPECT_EQ(texts(*again), texts(doc));
  // Layout blocks: top, the loaded table, end, the new table, after.
  ASSERT_TRUE(insert_text(doc, 7, 0, "x"));
  // Paragraph 7 is the new table's cell, as the loaded content takes 0 to 6. Typing in it touches
  // block 3 and leaves it one block.
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({3, 1, 1}));
  ASSERT_TRUE(split_para(doc, 8, 1));
  // Splitting "after" turns block 4 into two. The earlier change to block 3 is not reported again,
  // so taking the range also clears it.
  EXPECT_EQ(take_dirty(doc), std::optional<DirtyRange>({4, 1, 2}));
  const DocView view = build_view(doc);
  EXPECT_EQ(view.items[3].kind, ViewItemKind::TableOwned);
  // The new table starts at paragraph 7, and the two halves of "after" follow as 8 and 9, each an
  // item of its own.
  EXPECT_EQ(view.items[3].para, 7u);
  EXPECT_EQ(view.items[4].para, 8u);
  EXPECT_EQ(view.items[5].para, 9u);
}

// A new table's rows and a new row's cells are new nodes: the view of a new
// table passes the check, and a loaded row or cell handed to it stops the
// program with the message that names the broken rule.
TEST(Structure, NewTablesHoldOnlyNewRowsAndCells) {
  auto doc = load(kNested);
  const NodeId sect = std::get<velm_wml::WmlSection>(doc.wml.body->blocks[3].second).node;
  add_table(doc, NodeRef::src(doc.body_node), NodeRef::src(sect), "new cell");
  rebuild_slots(doc);
  const DocView view = build_view(doc);
  ASSERT_EQ(view.items[3].kind, ViewItemKind::TableOwned);
  ASSERT_EQ(view.items[3].table->rows.size(), 1u);
  EXPECT_EQ(view.items[3].table->rows[0].second.cells.size(), 1u);
  // The checks take nothing but the reference, so any number will do; what counts is whether it is
  // new or loaded. With a new one they must simply return.
  require_new_row_of_new_table(NodeRef::new_node(7));
  require_new_cell_of_new_row(NodeRef::new_node(7));
  // EXPECT_DEATH runs the call in a child process and matches its error output against this text,
  // so the wording is part of the expectation and has to change together with the message in the
  // program.
  EXPECT_DEATH(require_new_row_of_new_table(NodeRef::src(7)),
               "entered unreachable code: hàng của một bảng New luôn là NodeRef::New");
  EXPECT_DEATH(require_new_cell_of_new_row(NodeRef::src(7)),
               "entered unreachable code: ô của một hàng New luôn là NodeRef::New");
}

// New body blocks stand just before their anchors, after those already
// there, in the order they were made; one whose anchor is not listed (a
// removed table) or that has none goes to the end.
TEST(Structure, NewBodyBlocksStandBeforeTheirAnchorsInTheOrderTheyWereMade) {
  auto doc = load(kNested);
  const NodeRef body = NodeRef::src(doc.body_node);
  const NodeRef end = NodeRef::src(std::get<velm_wml::WmlParagraph>(doc.wml.body->blocks[2].second).node);
  // b is anchored on a, itself a new node, so b ends up in front of a although it was made later.
  // e shares the anchor "end" with a and was made after it, so it stands between a and "end".
  const Uid a = add_node(doc, body, end, NewBlock{new_para("a")});
  const Uid b = add_node(doc, body, NodeRef::new_node(a), NewBlock{new_para("b")});
  const Uid c = add_node(doc, body, NodeRef::src(table_node(doc)), NewBlock{new_para("c")});
  const Uid d = add_node(doc, body, std::nullopt, NewBlock{new_para("d")});
  const Uid e = add_table(doc, body, end, "e");
  // Removed only after c was anchored on it: c loses its place and moves to the end, ahead of d,
  // which never had an anchor.
  doc.removed.insert(table_node(doc).value);

  struct Expected {
    NodeRef node;
    std::size_t elem;
    std::uint8_t order;
  };
  const NodeRef top = NodeRef::src(std::get<velm_wml::WmlParagraph>(doc.wml.body->blocks[0].second).node);
  const NodeRef sect = NodeRef::src(std::get<velm_wml::WmlSection>(doc.wml.body->blocks[3].second).node);
  // `elem` counts loaded blocks and keeps the removed table's index, so "end" stays 2 and no span
  // has 1. Nodes sent to the end get 4, one past the last loaded index. New nodes number their
  // `order` from 0 per `elem`; loaded blocks carry `kBodyElementKind` there instead.
  const Expected expected[] = {
      {top, 0, kBodyElementKind},   {NodeRef::new_node(b), 2, 0}, {NodeRef::new_node(a), 2, 1},
      {NodeRef::new_node(e), 2, 2}, {end, 2, kBodyElementKind},   {sect, 3, kBodyElementKind},
      {NodeRef::new_node(c), 4, 0}, {NodeRef::new_node(d), 4, 1},
  };
  // The slots were not rebuilt after the overlay changed, so these spans have to come from the
  // overlay itself.
  const auto spans = slot_spans(doc);
  ASSERT_EQ(spans.size(), std::size(expected));
  std::vector<BodySpan> new_ones;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].node, expected[i].node) << i;
    EXPECT_EQ(spans[i].elem, expected[i].elem) << i;
    EXPECT_EQ(spans[i].order, expected[i].order) << i;
    if (spans[i].node.is_new()) new_ones.push_back(spans[i]);
  }
  // Asking for the new nodes alone must give the same spans in the same order as filtering the
  // full list, `kind` included, which the table above does not cover.
  const auto alone = new_body_spans(doc);
  ASSERT_EQ(alone.size(), new_ones.size());
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(alone[i].node, new_ones[i].node) << i;
    EXPECT_EQ(alone[i].elem, new_ones[i].elem) << i;
    EXPECT_EQ(alone[i].order, new_ones[i].order) << i;
    EXPECT_EQ(alone[i].kind, new_ones[i].kind) << i;
  }
}

// Without a structure overlay the view numbers a loaded table's cell
// paragraphs from the run of slots built for it; that must give what the
// walk over the table's rows and cells gives, also once cell paragraphs
// were split and joined.
TEST(Structure, UntouchedTablesAreNumberedAsTheTableWalkNumbersThem) {
  // The two tables in one body with one section at its end.
  auto doc = load(kNested.substr(0, kNested.size() - std::string_view("<w:sectPr/>").size()) + kNested);
  ASSERT_TRUE(split_para(doc, 1, 1));  // "a" of the first table becomes two paragraphs
  ASSERT_TRUE(split_para(doc, 0, 1));  // a body paragraph before the tables
  // Paragraph 3 is the empty second half of the split "a", moved from 2 to 3 by the split of
  // "top".
  ASSERT_TRUE(insert_text(doc, 3, 0, "inner "));
  // The first half of the document now fills 0 to 8, so 11 is the second table's "inner".
  // Splitting it at offset 0 leaves an empty paragraph in front of it, in the same cell.
  ASSERT_TRUE(split_para(doc, 11, 0));
  // The edits so far changed text and paragraph counts only. With any overlay entry the view could
  // hand out owned tables, and the loop below would have nothing to compare.
  ASSERT_TRUE(doc.removed.empty() && doc.new_nodes.empty());
  const DocView view = build_view(doc);
  const auto& body = doc.wml.body->blocks;
  std::size_t tables = 0;
  for (const ViewItem& item : view.items) {
    if (item.kind != ViewItemKind::TableRef) continue;
    ++tables;
    // A TableRef item points at the loaded table itself, so comparing addresses finds its body
    // index even though both tables have the same content.
    std::size_t elem = 0;
    while (elem < body.size() && std::get_if<velm_wml::WmlTable>(&body[elem].second) != item.table) ++elem;
    ASSERT_LT(elem, body.size());
    // The walk needs a starting slot and a starting paragraph number. The number comes from the
    // view item; the slot is found by skipping ahead to the first one whose outermost path entry
    // names this body element.
    ViewCursor cursor{0, item.para};
    while (doc.slots[cursor.slot].cell_path.empty() ||
           doc.slots[cursor.slot].cell_path.front().elem != elem) {
      ++cursor.slot;
    }
    std::unordered_map<std::uint32_t, CellParas> walked;
    number_table_paras(doc, *item.table, cursor, walked);
    // Five cells for each table: four in the outer one and one in the nested one.
    ASSERT_EQ(walked.size(), 5u);
    for (const auto& [key, entry] : walked) {
      const auto found = view.cells.find(key);
      ASSERT_NE(found, view.cells.end());
      EXPECT_EQ(found->second.first, entry.first);
      EXPECT_EQ(found->second.paras, entry.paras);
      EXPECT_EQ(found->second.count, entry.count);
    }
  }
  EXPECT_EQ(tables, 2u);
  // Twice five cells, so the view holds no entry beyond those the walk found.
  EXPECT_EQ(view.cells.size(), 10u);
}

TEST(Structure, NewTableInASourceCellRewritesOnlyItsContainers) {
  auto doc = load(kNested);
  const auto& outer = std::get<velm_wml::WmlTable>(doc.wml.body->blocks[1].second);
  const auto& target = outer.rows[1].second.cells[0].second;
  // The anchor is the paragraph "c" inside the cell, so the new table becomes that cell's first
  // block and the paragraph still closes the cell.
  const auto& anchor = std::get<velm_wml::WmlParagraph>(target.blocks[0].second);
  add_table(doc, NodeRef::src(target.node), NodeRef::src(anchor.node), "nested new");
  rebuild_slots(doc);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"top", "a", "inner", "", "nested new", "c", "d", "end"}));
  const std::string saved = doc_to_xml(doc);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(saved), std::nullopt);
  // The new text has to land between "inner" in the first row and "c" in the second.
  EXPECT_LT(saved.find("nested new"), saved.find(">c<"));
  EXPECT_GT(saved.find("nested new"), saved.find("inner"));
  const DocView view = build_view(doc);
  EXPECT_EQ(view.items[1].kind, ViewItemKind::TableOwned);
  // "end" moves from 6 to 7 because of the one new cell paragraph. An edit inside a cell is enough
  // to make the whole top-level table an owned one.
  EXPECT_EQ(view.items[2].para, 7u);
  std::size_t cell_paras = 0;
  for (const auto& [key, entry] : view.cells) cell_paras += entry.count;
  // Each cell counts only its own paragraphs: the cell around the nested table adds its empty one,
  // not "inner". That gives a, inner, the empty one, nested new, c and d.
  EXPECT_EQ(cell_paras, 6u);
}

TEST(Structure, CheckBoxTextDeclaresTheWord2010PrefixOnTheRoot) {
  auto loaded = doc_from_xml(
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
      "<w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>");
  ASSERT_TRUE(loaded);
  Doc& doc = *loaded;
  velm_wml::WmlParagraph para;
  velm_wml::SdtCheckbox box;
  box.identity = 7;
  para.items.emplace_back(0, velm_wml::WmlInline(box));
  // The paragraph is pushed into the slot directly, past the edit functions, so the slot has to be
  // marked dirty by hand for the save to write it anew.
  doc.slots[0].paras.push_back(std::move(para));
  doc.dirty_slots.insert(0);
  const std::string saved = doc_to_xml(doc);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(saved), std::nullopt) << saved;
  const std::string root = saved.substr(0, saved.find('>'));
  // The prefix must be bound and also listed as ignorable, so that a reader that does not know the
  // extension skips its markup instead of rejecting the document.
  EXPECT_NE(root.find("xmlns:w14="), std::string::npos) << root;
  EXPECT_NE(root.find("Ignorable=\"w14\""), std::string::npos) << root;
}

// Paragraph ids whose prefix only the table declares: editing a paragraph
// inside it changes that paragraph's bytes and nothing else, the root
// included; a paragraph outside the table that uses the prefix unbound still
// gets the root declaration.
TEST(Structure, APrefixDeclaredOnTheTableIsReusedAndTheRootLeftAlone) {
  const std::string root_tag =
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
  const std::string cell_para = "<w:p w14:paraId=\"1A2B3C4D\"><w:r><w:t>inside</w:t></w:r></w:p>";
  // This prefix of the file ends just inside the cell and includes the root tag, so one added root
  // declaration would break the starts_with check below.
  const std::string before =
      root_tag +
      "<w:body><w:p><w:r><w:t>top</w:t></w:r></w:p>"
      "<w:tbl xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:tr><w:tc>";
  const std::string after =
      "</w:tc></w:tr></w:tbl><w:p><w:r><w:t>end</w:t></w:r></w:p><w:sectPr/></w:body></w:document>";
  auto loaded = doc_from_xml(before + cell_para + after);
  ASSERT_TRUE(loaded);
  Doc& doc = *loaded;
  ASSERT_EQ(texts(doc), (std::vector<std::string>{"top", "inside", "end"}));
  ASSERT_TRUE(insert_text(doc, 1, 0, "X"));
  const std::string saved = doc_to_xml(doc);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(saved), std::nullopt) << saved;
  ASSERT_TRUE(saved.starts_with(before)) << saved;
  ASSERT_TRUE(saved.ends_with(after)) << saved;
  // Cutting by length gives the edited paragraph alone only because the two checks above proved
  // that the text around it is unchanged.
  const std::string edited = saved.substr(before.size(), saved.size() - before.size() - after.size());
  EXPECT_NE(edited.find("w14:paraId=\"1A2B3C4D\""), std::string::npos) << edited;
  EXPECT_NE(edited.find(">Xinside<"), std::string::npos) << edited;

  // The same paragraph with no declaration around it: the loader accepts the unbound prefix, and
  // the save has to bind it on the root for the result to be well formed.
  auto unbound = doc_from_xml(root_tag + "<w:body>" + cell_para + "<w:sectPr/></w:body></w:document>");
  ASSERT_TRUE(unbound);
  ASSERT_TRUE(insert_text(*unbound, 0, 0, "X"));
  const std::string declared = doc_to_xml(*unbound);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(declared), std::nullopt) << declared;
  EXPECT_NE(declared.substr(0, declared.find('>')).find("xmlns:w14="), std::string::npos) << declared;
}

TEST(Structure, UndoOfATableRemovalBringsItsCellsBack) {
  auto doc = load(kNested);
  ASSERT_TRUE(insert_text(doc, 1, 0, "edited "));
  rebuild_slots(doc);
  const Uid table = table_node(doc).value;
  Step step;
  SrcRemoved change;
  // The step is put together by hand. The paragraphs of every cell slot, nested ones included, are
  // copied before the removal drops them; undo needs these copies to bring back "edited a", which
  // the loaded model does not hold.
  for (const Slot& slot : doc.slots) {
    if (!slot.cell_path.empty()) change.parked.push_back({slot.id, slot.paras});
  }
  // `elem` is the table's index among the body blocks and must match the index given to
  // apply_block_removal below.
  change.elem = 1;
  change.uid = table;
  step.struct_changes.push_back(change);
  // The paragraphs are gone at once, leaving "top" and "end", even before the slots are rebuilt.
  apply_block_removal(doc, 1, table, true);
  EXPECT_EQ(para_count(doc), 2u);
  rebuild_slots(doc);
  push_step(doc, std::move(step));
  EXPECT_EQ(count_of(saved_body(doc), "<w:tbl"), 0u);
  ASSERT_TRUE(doc_undo(doc));
  // A whole table came back, so undo asks for a full relayout.
  EXPECT_TRUE(doc.needs_full_relayout);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"top", "edited a", "inner", "", "c", "d", "end"}));
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"top", "end"}));
}

TEST(Structure, NoBodyMeansNoSlotsAndNoAnswers) {
  auto loaded =
      doc_from_xml("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>");
  // A root without a body is a valid load, not an error: the queries below answer with an empty
  // result, also for paragraph 0, which does not exist.
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->slots.empty());
  EXPECT_TRUE(slot_spans(*loaded).empty());
  EXPECT_FALSE(body_uid_list(*loaded));
  EXPECT_FALSE(locate_para(*loaded, 0));
  EXPECT_TRUE(para_texts_range(*loaded, 0, 4).empty());
  EXPECT_FALSE(cell_ref_of_para(*loaded, 0));
  EXPECT_TRUE(build_view(*loaded).items.empty());
}

TEST(Structure, LoadErrorsGiveNoDocument) {
  // Broken XML and well-formed XML with a foreign root both give an error and no document; for the
  // second the error kind says which rule failed.
  EXPECT_FALSE(doc_from_xml("not xml at all <"));
  const auto wrong_root = doc_from_xml("<root/>");
  ASSERT_FALSE(wrong_root);
  EXPECT_EQ(wrong_root.error().kind, velm_wml::WmlErrorKind::NotWmlDocument);
}

// Each end of a range is measured against its own paragraph's text ("top"
// is paragraph 0; "end", split after its first letter, paragraphs 6 and 7),
// whichever order the ends come in.
TEST(Structure, RangeEndsStayWithinTheirParagraphs) {
  auto doc = load(kNested);
  ASSERT_TRUE(split_para(doc, 6, 1));
  struct Case {
    TextPos a, b;
    bool resolves;
  };
  // An offset equal to the text length is still inside. After the split, paragraph 6 is "e" and 7
  // is "nd", so {6, 1} to {7, 2} resolves, while {6, 2} fails even though 2 would fit the other
  // paragraph.
  const Case cases[] = {
      {{0, 3}, {0, 3}, true},  {{0, 0}, {0, 3}, true},  {{0, 3}, {0, 0}, true},  {{0, 4}, {0, 1}, false},
      {{0, 1}, {0, 4}, false}, {{0, 4}, {0, 4}, false}, {{6, 1}, {7, 2}, true},  {{7, 2}, {6, 1}, true},
      {{6, 2}, {7, 1}, false}, {{7, 1}, {6, 2}, false}, {{6, 0}, {7, 3}, false}, {{7, 3}, {6, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_range(doc, c.a, c.b).has_value(), c.resolves)
        << c.a.para << ":" << c.a.offset << " .. " << c.b.para << ":" << c.b.offset;
  }
}

TEST(Structure, RangesAcrossContainersAreRefused) {
  auto doc = load(kNested);
  EXPECT_TRUE(resolve_range(doc, {0, 0}, {0, 3}));
  // Ends given backwards are put in order, so both calls give the same range.
  EXPECT_EQ(resolve_range(doc, {0, 3}, {0, 0}), resolve_range(doc, {0, 0}, {0, 3}));
  EXPECT_FALSE(resolve_range(doc, {0, 0}, {0, 4}));
  // Body text and a cell do not share a container, and neither do the neighbouring cells "c" and
  // "d" (paragraphs 4 and 5), so neither pair makes a range.
  EXPECT_FALSE(resolve_range(doc, {0, 0}, {1, 1}));
  EXPECT_FALSE(resolve_range(doc, {4, 0}, {5, 1}));
  ASSERT_TRUE(split_para(doc, 6, 1));
  const auto range = resolve_range(doc, {6, 0}, {7, 2});
  ASSERT_TRUE(range);
  // One length per paragraph covered: all of "e" is 1 and all of "nd" is 2.
  EXPECT_EQ(range_para_spans(doc, range), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(velm_wml::WmlJc("start").value(), velm_wml::Justify::Start);
  EXPECT_EQ(velm_wml::WmlJc("end").value(), velm_wml::Justify::End);
  // Several spellings can share one value, as "distribute" reads as Both. Matching is exact, so
  // "Center" with a capital gives no value, and neither does "justify".
  EXPECT_EQ(velm_wml::WmlJc("distribute").value(), velm_wml::Justify::Both);
  EXPECT_EQ(velm_wml::WmlJc("Center").value(), std::nullopt);
  EXPECT_EQ(velm_wml::WmlJc("justify").value(), std::nullopt);
}

}  // namespace
