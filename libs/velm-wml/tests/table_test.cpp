// Tables: reading grids, rows, cells and their property records, nesting to
// the limit, and writing the property records by canonical merge.

#include "support.hpp"

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;
using wml_test::document;
using wml_test::load;

using wml_test::first_table;

// Repeats and strangers are spread through the table, row and cell so that the first child of a
// kind fills the typed field and a later one lands in the `kept` list of its own parent. The grid
// stands after the row here and is still read, so the reader does not depend on schema order.
TEST(WmlTableRead, StructureAndFirstOccurrences) {
  auto loaded = load(document(
      "<w:tbl>\n<w:tblPr><w:tblStyle w:val=\"T\"/></w:tblPr><w:tblPr/>\n"
      "<w:tr><w:tblPrEx/><w:tblPrEx/><w:trPr/><w:trPr/><w:tc><w:tcPr/><w:tcPr/><w:p/><w:sectPr/></w:tc>"
      "<w:tc><w:tcPr><w:cnfStyle w:val=\"1\"/><w:hideMark/></w:tcPr></w:tc></w:tr>\n"
      "<w:tblGrid><w:gridCol w:w=\"10\"/><w:gridCol/><w:gridCol w:w=\"5\" w:x=\"1\"/></w:tblGrid><w:tblGrid/>"
      "<w:sdt><w:sdtContent><w:tr/></w:sdtContent></w:sdt><x:tr xmlns:x=\"urn:x\"/></w:tbl>"));
  const auto& table = first_table(loaded);
  ASSERT_TRUE(table.tbl_pr);
  EXPECT_EQ(table.tbl_pr->tblStyle, "T");
  ASSERT_TRUE(table.grid);
  // Three `gridCol` elements give two typed columns. The third carries `w:x`, which the typed
  // column has no field for, so the whole element goes to `kept` instead of losing that attribute.
  ASSERT_EQ(table.grid->cols.size(), 2u);
  EXPECT_EQ(table.grid->cols[0].w, "10");
  // A column without `w:w` is still a typed column; its width is absent, not empty text.
  EXPECT_FALSE(table.grid->cols[1].w);
  EXPECT_EQ(table.grid->kept.size(), 1u);
  ASSERT_EQ(table.rows.size(), 1u);
  // The position is the child's index in the table element: 0 is the first line break, 1 and 2 the
  // two `tblPr`, 3 the next line break, 4 the row.
  EXPECT_EQ(table.rows[0].first, 4u);  // whitespace counts
  EXPECT_EQ(table.kept.size(), 4u);    // second tblPr, second tblGrid, sdt, x:tr
  const auto& row = table.rows[0].second;
  EXPECT_TRUE(row.tbl_pr_ex);
  EXPECT_TRUE(row.tr_pr);
  // The repeated `tblPrEx` and the repeated `trPr`.
  EXPECT_EQ(row.kept.size(), 2u);
  ASSERT_EQ(row.cells.size(), 2u);
  const auto& cell = row.cells[0].second;
  EXPECT_EQ(cell.blocks.size(), 1u);
  EXPECT_EQ(cell.kept.size(), 2u);  // the second tcPr and the section properties
  const auto& second = row.cells[1].second;
  ASSERT_TRUE(second.tc_pr);
  // An element without `w:val` that is typed as a flag reads as present with empty text, which
  // differs from an absent field. `cnfStyle` has no field and accounts for the one kept child.
  EXPECT_EQ(second.tc_pr->hideMark, "");
  EXPECT_EQ(second.tc_pr->kept.size(), 1u);
  EXPECT_TRUE(second.blocks.empty());
}

// The name includes the prefix, as in `w:tbl`. The view is dereferenced unchecked, so the node
// must be an element.
std::string detail_name(const xt::XmlTree& tree, NodeId node) { return xt::element_view(tree, node)->name; }

// Builds one table per level, the next one nested in the cell after a paragraph. The two loops
// must run the same number of times, or the tags would not balance. Tables thus sit at position 1
// of their cell.
std::string nested_tables(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<w:tbl><w:tr><w:tc><w:p/>";
  for (int i = 0; i < depth; ++i) text += "</w:tc></w:tr></w:tbl>";
  return text;
}

// Walks down the typed tables and counts them. With 32 levels the count ends because no table is
// left; with 33 it also ends at 32, because the innermost table is kept as a raw node in the cell
// of the 32nd. Content beyond the limit is therefore held for the writer, not dropped.
TEST(WmlTableRead, NestingToTheLimitAndOneDeeperKept) {
  for (const int depth : {32, 33}) {
    auto loaded = load(document(nested_tables(depth)));
    // The pointer refers into the model held by `loaded`, which must outlive the walk.
    const WmlTable* table = &first_table(loaded);
    // Starts at one because the outermost table is already typed.
    int typed = 1;
    while (true) {
      const auto& cell = table->rows.at(0).second.cells.at(0).second;
      const WmlTable* inner = nullptr;
      for (const auto& [position, block] : cell.blocks) {
        // A cell built here holds at most one table, so taking the last match is enough to find
        // the inner one.
        if (const auto* t = std::get_if<WmlTable>(&block)) inner = t;
      }
      if (!inner) {
        if (depth == 33) {
          ASSERT_EQ(cell.kept.size(), 1u);
          EXPECT_EQ(detail_name(loaded.tree, cell.kept[0].node), "w:tbl");
        }
        break;
      }
      table = inner;
      ++typed;
    }
    EXPECT_EQ(typed, 32) << depth;
  }
}

// Shows when a property child is refused as a whole: a needed attribute is missing, an attribute
// or side has no typed field, or the kind was already filled. Refusal leaves the field absent and
// puts the child in `kept`.
TEST(WmlTableRead, PropertyRecords) {
  auto loaded = load(document(
      "<w:tbl><w:tblPr><w:jc/><w:jc w:val=\"center\"/><w:jc w:val=\"left\"/><w:tblLayout w:val=\"fixed\"/>"
      "<w:tblpPr w:topFromText=\"1\"/><w:tblBorders/><w:tblCellMar><w:left w:w=\"1\" "
      "w:x=\"2\"/></w:tblCellMar>"
      "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
      "<w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:cantSplit/></w:trPr>"
      "<w:tc><w:tcPr><w:gridSpan w:val=\"2\" w:x=\"1\"/><w:vMerge/><w:tcBorders><w:start/></w:tcBorders>"
      "<w:tcMar><w:top w:w=\"5\" w:type=\"dxa\"/></w:tcMar></w:tcPr><w:p/></w:tc>"
      "<w:tc><w:tcPr><w:vMerge "
      "w:val=\"continue\"/><w:tcBorders><w:top/><w:top/></w:tcBorders></w:tcPr><w:p/></w:tc>"
      "</w:tr></w:tbl>"));
  const auto& table = first_table(loaded);
  const auto& pr = *table.tbl_pr;
  // The first `jc` has no `val` and is refused without using up the field, so the second one fills
  // it. The third comes too late and is kept.
  EXPECT_EQ(pr.jc, "center");
  // The element says `w:val`, while the layout is read from `w:type`, so it does not fill the
  // field.
  EXPECT_FALSE(pr.tblLayout);
  EXPECT_FALSE(pr.tblpPr);
  // An empty `tblBorders` is accepted: the record is present with its sides absent. Compare
  // `tblCellMar` below, where one unknown attribute on the left margin refuses the whole
  // container.
  ASSERT_TRUE(pr.tblBorders);
  EXPECT_FALSE(pr.tblBorders->top);
  EXPECT_FALSE(pr.tblCellMar);
  EXPECT_EQ(pr.tblLook->firstRow, "1");
  EXPECT_EQ(pr.tblW->type, "auto");
  // The five are the `jc` without a value, the repeated `jc`, `tblLayout`, `tblpPr` and
  // `tblCellMar`.
  EXPECT_EQ(pr.kept.size(), 5u);
  const auto& row = table.rows[0].second;
  EXPECT_EQ(row.tr_pr->trHeight->val, "400");
  EXPECT_EQ(row.tr_pr->trHeight->hRule, "exact");
  EXPECT_EQ(row.tr_pr->cantSplit, "");
  const auto& first = *row.cells[0].second.tc_pr;
  EXPECT_FALSE(first.gridSpan);
  EXPECT_EQ(first.vMerge, "");
  // `start` is not a typed side name, so the border set is refused as a unit. In the second cell a
  // repeated `top` has the same effect.
  EXPECT_FALSE(first.tcBorders);
  EXPECT_EQ(first.tcMar->top->w, "5");
  const auto& second = *row.cells[1].second.tc_pr;
  EXPECT_EQ(second.vMerge, "continue");
  EXPECT_FALSE(second.tcBorders);
  // The `gridSpan` of 2 was refused for its extra attribute, and `grid_span` does not look for it
  // among the kept children, so the cell counts one column.
  EXPECT_EQ(grid_span(first), 1u);
}

// Children the typed reader refuses stay for the writer to copy, and what
// their readers need of them is read once beside them: by local name, in
// document order, `start` and `end` as the left and right sides.
TEST(WmlTableRead, KeptPropertyChildrenReadOnce) {
  const std::string source =
      "<w:tbl><w:tblPr><w:tblW w:w=\" 5000 \" w:type=\"pct\"/><w:tblW w:w=\"300\"/>"
      "<w:jc w:val=\"center\" x:a=\"1\" xmlns:x=\"urn:x\"/><w:tblLayout/><w:tblStyle/>"
      "<w:tblBorders><w:start w:val=\"single\" w:sz=\"4\"/><w:insideH w:sz=\"8\"/></w:tblBorders>"
      "<w:tblCellMar><w:end w:w=\"90\"/><w:top w:w=\"7\" w:type=\"nil\"/></w:tblCellMar></w:tblPr>"
      "<w:tblGrid><w:gridCol w:w=\"10\"/><w:gridCol w:w=\"20\" w:x=\"1\"/><w:gridCol w:w=\"30\"/></w:tblGrid>"
      "<w:tr><w:trPr><w:trHeight w:val=\"400\"/><w:trHeight w:val=\"500\" w:hRule=\"exact\"/></w:trPr>"
      "<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/><w:gridSpan w:val=\"3\"/><w:vMerge/><w:vMerge "
      "w:val=\"restart\"/>"
      "<w:shd w:fill=\"FF0000\" w:y=\"1\"/><w:tcBorders><w:start w:sz=\"2\"/><w:bottom "
      "w:sz=\"6\"/></w:tcBorders>"
      "</w:tcPr><w:p/></w:tc></w:tr></w:tbl>";
  auto loaded = load(document(source));
  const auto& table = first_table(loaded);
  ASSERT_TRUE(table.tbl_pr);
  const auto& pr = *table.tbl_pr;
  ASSERT_TRUE(pr.tblW);
  // The text keeps its surrounding spaces for writing back, while `number()` reads past them to
  // 5000.
  EXPECT_EQ(pr.tblW->w, " 5000 ");
  EXPECT_EQ(pr.tblW->w->number(), 5000.0);

  using Kept = WmlKeptProperty<TblPrKind>;
  // Six children are refused: the repeated `tblW`, the `jc` with a foreign attribute, `tblLayout`
  // and `tblStyle` without their values, the borders holding `start`, and the margins holding
  // `end`. Their values follow in document order, so the indexes below depend on the source text.
  ASSERT_EQ(pr.kept_values.size(), 6u);
  const Kept& width = pr.kept_values[0];
  EXPECT_EQ(width.kind, TblPrKind::TblW);
  ASSERT_TRUE(width.width);
  EXPECT_EQ(width.width->w->number(), 300.0);
  EXPECT_FALSE(width.width->type);
  EXPECT_EQ(pr.kept_values[1].kind, TblPrKind::Jc);
  // The foreign `x:a` bars the typed field but does not hide the value: `val` is still read for
  // those who need it.
  EXPECT_EQ(pr.kept_values[1].val, "center");
  EXPECT_EQ(pr.kept_values[2].kind, TblPrKind::TblLayout);
  // A kept child with nothing to read still gets an entry; its value is absent.
  EXPECT_FALSE(pr.kept_values[2].val);
  EXPECT_EQ(pr.kept_values[3].kind, TblPrKind::TblStyle);
  const Kept& borders = pr.kept_values[4];
  EXPECT_EQ(borders.kind, TblPrKind::TblBorders);
  ASSERT_EQ(borders.borders.size(), 2u);
  // Sides are listed in document order under their physical names, so `start` becomes `Left`. The
  // margins below turn `end` into `Right` the same way, and it stays ahead of `Top` because it was
  // written first.
  EXPECT_EQ(borders.borders[0].first, BorderSide::Left);
  EXPECT_EQ(borders.borders[0].second.sz->number(), 4.0);
  EXPECT_EQ(borders.borders[1].first, BorderSide::InsideH);
  const Kept& margins = pr.kept_values[5];
  ASSERT_EQ(margins.margins.size(), 2u);
  EXPECT_EQ(margins.margins[0].first, MarginSide::Right);
  EXPECT_EQ(margins.margins[1].first, MarginSide::Top);
  EXPECT_EQ(margins.margins[1].second.type, "nil");

  ASSERT_TRUE(table.grid);
  ASSERT_EQ(table.grid->kept_cols.size(), 1u);
  // The shared position ties the value that was read to the raw node the writer copies. The typed
  // columns are 10 and 30, and this entry supplies the 20 between them.
  EXPECT_EQ(table.grid->kept_cols[0].position, table.grid->kept[0].position);
  EXPECT_EQ(table.grid->kept_cols[0].w->number(), 20.0);

  const auto& row = table.rows.at(0).second;
  ASSERT_TRUE(row.tr_pr);
  ASSERT_EQ(row.tr_pr->kept_heights.size(), 1u);
  // The first `trHeight`, 400, fills the typed field, so the repeat with 500 is the one listed
  // here.
  EXPECT_EQ(row.tr_pr->kept_heights[0].val->number(), 500.0);
  EXPECT_EQ(row.tr_pr->kept_heights[0].hRule, "exact");

  const auto& cell = row.cells.at(0).second;
  ASSERT_TRUE(cell.tc_pr);
  const auto& kept = cell.tc_pr->kept_values;
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].kind, TcPrKind::GridSpan);
  EXPECT_EQ(kept[0].val, "3");
  EXPECT_EQ(kept[1].kind, TcPrKind::VMerge);
  EXPECT_EQ(kept[1].val, "restart");
  EXPECT_EQ(kept[2].kind, TcPrKind::Shd);
  // `shading` and its `fill` are both optional, and the next line dereferences both.
  ASSERT_TRUE(kept[2].shading && kept[2].shading->fill);
  EXPECT_EQ(kept[2].shading->fill->rgb(), (Rgba{0xFF, 0x00, 0x00}));
  EXPECT_EQ(kept[3].kind, TcPrKind::TcBorders);
  ASSERT_EQ(kept[3].borders.size(), 2u);
  EXPECT_EQ(kept[3].borders[0].first, BorderSide::Left);

  // Unedited, the table writes back as it was read.
  std::string out;
  write_table(loaded.tree, table, out);
  EXPECT_EQ(out, source);
}

// `grid_span` turns the text into a usable column count. Text that is no positive number,
// including one too large to hold, counts as 1, and a valid number is capped at 63, so "64" gives
// 63.
TEST(WmlTableRead, GridSpanCount) {
  struct Case {
    // Absent and empty text are separate cases: no `gridSpan` at all against one without a usable
    // value.
    std::optional<std::string> value;
    std::uint64_t span;
  };
  const Case cases[] = {{std::nullopt, 1}, {"", 1},   {"+", 1},   {"0", 1},
                        {"3", 3},          {"+4", 4}, {"64", 63}, {"99999999999999999999999", 1},
                        {"2x", 1}};
  for (const auto& c : cases) {
    WmlTcPr pr;
    pr.gridSpan = c.value;
    EXPECT_EQ(grid_span(pr), c.span) << c.value.value_or("(none)");
  }
  // A cell with no property record spans one column too.
  EXPECT_EQ(grid_span(std::nullopt), 1u);
}

// The writer needs the record together with the tree it was read from, so the two travel as one.
// `pr` is a copy, and edits to it leave the loaded model as it was.
struct TblPrFixture {
  wml_test::Loaded loaded;
  WmlTblPr pr;
};

// Wraps the properties in a table so that the normal reader handles them. If the table has no
// typed `tblPr`, the record stays default-made.
TblPrFixture tbl_pr_of(std::string_view xml) {
  TblPrFixture f{load(document("<w:tbl>" + std::string(xml) + "</w:tbl>")), {}};
  const auto& table = first_table(f.loaded);
  if (table.tbl_pr) f.pr = *table.tbl_pr;
  return f;
}

// Edits a record that was read and checks where the writer puts the new children. Those already
// there keep their relative order, and an added one goes to its schema place among them.
TEST(WmlTableWrite, CanonicalInsertion) {
  struct Case {
    std::string source;
    std::function<void(WmlTblPr&)> edit;
    std::string expected;
  };
  const Case cases[] = {
      {"<w:tblPr><w:tblStyle w:val=\"T\"/><w:jc w:val=\"center\"/><w:tblLook w:val=\"1\"/></w:tblPr>",
       [](WmlTblPr& p) {
         // Two fields land at different places: the width between style and `jc`, the indent
         // between `jc` and `tblLook`.
         p.tblW = WmlWidth{"5000", "pct"};
         p.tblInd = WmlWidth{"0", "dxa"};
       },
       "<w:tblPr><w:tblStyle w:val=\"T\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:jc w:val=\"center\"/>"
       "<w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblLook w:val=\"1\"/></w:tblPr>"},
      {"<w:tblPr><w:tblLook w:val=\"1\"/><w:tblStyle w:val=\"T\"/></w:tblPr>",
       [](WmlTblPr& p) {
         // The source has `tblLook` ahead of `tblStyle`, against the schema. The writer leaves
         // that order alone and puts the width before `tblLook`, the first child that must follow
         // it, even though `tblStyle` then comes after the width.
         p.tblW = WmlWidth{"1", {}};
       },
       "<w:tblPr><w:tblW w:w=\"1\"/><w:tblLook w:val=\"1\"/><w:tblStyle w:val=\"T\"/></w:tblPr>"},
      {"<w:tblPr><w:tblStyle w:val=\"T\"/><x:q xmlns:x=\"urn:x\"/><w:tblLook w:val=\"1\"/></w:tblPr>",
       [](WmlTblPr& p) { p.jc = "left"; },
       "<w:tblPr><w:tblStyle w:val=\"T\"/><x:q xmlns:x=\"urn:x\"/><w:jc w:val=\"left\"/><w:tblLook "
       "w:val=\"1\"/>"
       "</w:tblPr>"},
      {"<w:tblPr><x:jc xmlns:x=\"urn:x\"/></w:tblPr>",
       [](WmlTblPr& p) {
         // The foreign `x:jc` does not fill the `jc` field and is copied through. The new style
         // goes before it and the shading after it. Shading with no attributes set still writes an
         // empty `w:shd`.
         p.tblStyle = "S";
         p.shd = WmlShading{};
       },
       "<w:tblPr><w:tblStyle w:val=\"S\"/><x:jc xmlns:x=\"urn:x\"/><w:shd/></w:tblPr>"},
      {"<x:tblPr xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
       [](WmlTblPr& p) { p.jc = "a&\"<'"; },
       "<x:tblPr xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
       "<x:jc x:val=\"a&amp;&quot;&lt;'\"/></x:tblPr>"},
      {"<w:tblPr><w:tblStyle w:val=\"T\"/><w:tblBorders><w:bottom "
       "w:val=\"single\"/></w:tblBorders></w:tblPr>",
       [](WmlTblPr& p) {
         // Clearing a field removes its element. Inside the existing borders the new sides go
         // round `bottom` in schema order, `top` before and `insideH` after, whatever the order of
         // assignment.
         p.tblStyle.reset();
         p.tblBorders->insideH = WmlBorder{.val = "none"};
         p.tblBorders->top = WmlBorder{.val = "single", .sz = WmlMeasure::from_whole(4)};
       },
       "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\"/>"
       "<w:insideH w:val=\"none\"/></w:tblBorders></w:tblPr>"},
  };
  for (const auto& c : cases) {
    auto f = tbl_pr_of(c.source);
    c.edit(f.pr);
    std::string out;
    write_tbl_pr(f.loaded.tree, f.pr, out);
    EXPECT_EQ(out, c.expected) << c.source;
  }
}

TEST(WmlTableWrite, NewRecordsAndRowAndCellOrders) {
  // These records have no source element, so the tree is a bare stand-by and the output falls back
  // to the `w` prefix.
  const auto tree = wml_test::parse("<x/>");
  WmlTrPr row;
  // With the value left absent, only the rule is written. `cantSplit`, though assigned later,
  // comes out first, since order follows the schema.
  row.trHeight = WmlTrHeight{{}, "atLeast"};
  row.cantSplit = "";
  std::string out;
  write_tr_pr(tree, row, out);
  EXPECT_EQ(out, "<w:trPr><w:cantSplit/><w:trHeight w:hRule=\"atLeast\"/></w:trPr>");
  // A height written anew puts its rule before its value.
  row = WmlTrPr{};
  row.trHeight = WmlTrHeight{"400", "exact"};
  out.clear();
  write_tr_pr(tree, row, out);
  EXPECT_EQ(out, "<w:trPr><w:trHeight w:hRule=\"exact\" w:val=\"400\"/></w:trPr>");

  WmlTcPr cell;
  cell.tcW = WmlWidth{"100", "dxa"};
  out.clear();
  write_tc_pr(tree, cell, out);
  EXPECT_EQ(out, "<w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\"/></w:tcPr>");
  // A record with no fields set still writes its element, in the short empty form.
  cell = WmlTcPr{};
  out.clear();
  write_tc_pr(tree, cell, out);
  EXPECT_EQ(out, "<w:tcPr/>");

  WmlTblGrid grid;
  out.clear();
  write_tbl_grid(tree, grid, out);
  EXPECT_EQ(out, "<w:tblGrid/>");
}

// The second column is kept for its extra attribute, so the typed list holds the first and third.
// Writing must interleave the two lists by position: the edit to `cols[0]` shows up and the kept
// column stays in the middle.
TEST(WmlTableWrite, GridKeepsUntypedColumnsInPlace) {
  auto loaded =
      load(document("<w:tbl><w:tblGrid><w:gridCol w:w=\"1\"/><w:gridCol w:w=\"2\" "
                    "w14:x=\"1\"/><w:gridCol/></w:tblGrid></w:tbl>"));
  auto grid = *first_table(loaded).grid;
  grid.cols[0].w = "7";
  std::string out;
  write_tbl_grid(loaded.tree, grid, out);
  EXPECT_EQ(out,
            "<w:tblGrid><w:gridCol w:w=\"7\"/><w:gridCol w:w=\"2\" w14:x=\"1\"/><w:gridCol/></w:tblGrid>");
}

// Tables, rows and cells are written with separate start and end tags even when empty, unlike the
// property records and the grid, which use the short form.
TEST(WmlTableWrite, TableRowAndCellShapes) {
  auto loaded = load(document("<w:tbl><w:tr><w:tc/></w:tr></w:tbl><w:tbl/>"));
  std::string out;
  write_table(loaded.tree, first_table(loaded), out);
  EXPECT_EQ(out, "<w:tbl><w:tr><w:tc></w:tc></w:tr></w:tbl>");
  out.clear();
  // The second table goes through `write_block`, which takes the block variant and must reach the
  // same table writer output.
  write_block(loaded.tree, wml_test::blocks(loaded).at(1).second, out);
  EXPECT_EQ(out, "<w:tbl></w:tbl>");
}

// Every child a table, row or cell property record types is read into its
// field and, when the writer has to place it anew, written back at its place
// in the schema in the form it was read.
TEST(WmlTableWrite, EveryTypedChildRoundTripsThroughItsField) {
  // Source and expected output are the same string, so the children and their attributes must
  // already be in the writer's order. In `trHeight` below, that means `hRule` before `val`.
  const std::string tbl_pr =
      "<w:tblPr><w:tblStyle w:val=\"T\"/><w:tblpPr w:leftFromText=\"180\" w:vertAnchor=\"text\"/>"
      "<w:tblOverlap w:val=\"never\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:jc w:val=\"center\"/>"
      "<w:tblCellSpacing w:w=\"15\" w:type=\"dxa\"/><w:tblInd w:w=\"0\" w:type=\"dxa\"/>"
      "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tblBorders>"
      "<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/><w:tblLayout w:type=\"fixed\"/>"
      "<w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar>"
      "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\"/></w:tblPr>";
  const std::string tr_pr =
      "<w:trPr><w:gridBefore w:val=\"1\"/><w:gridAfter w:val=\"2\"/><w:wBefore w:w=\"10\" w:type=\"dxa\"/>"
      "<w:wAfter w:w=\"20\" w:type=\"dxa\"/><w:cantSplit/><w:trHeight w:hRule=\"exact\" w:val=\"400\"/>"
      "<w:tblHeader w:val=\"1\"/><w:tblCellSpacing w:w=\"15\" w:type=\"dxa\"/><w:jc "
      "w:val=\"center\"/></w:trPr>";
  const std::string tc_pr =
      "<w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>"
      "<w:tcBorders><w:top w:val=\"nil\"/></w:tcBorders><w:shd w:val=\"clear\" w:fill=\"auto\"/><w:noWrap/>"
      "<w:tcMar><w:top w:w=\"0\" w:type=\"dxa\"/></w:tcMar><w:textDirection w:val=\"btLr\"/>"
      "<w:vAlign w:val=\"center\"/><w:hideMark/></w:tcPr>";
  const auto loaded = load(
      document("<w:tbl>" + tbl_pr + "<w:tr>" + tr_pr + "<w:tc>" + tc_pr + "<w:p/></w:tc></w:tr></w:tbl>"));
  // A modifiable copy, since `loaded` is const and the records are handed on below as non-const
  // references.
  WmlTable table = first_table(loaded);
  ASSERT_TRUE(table.tbl_pr && table.rows.size() == 1);
  WmlRow& row = table.rows[0].second;
  ASSERT_TRUE(row.tr_pr && row.cells.size() == 1 && row.cells[0].second.tc_pr);
  WmlTcPr& cell = *row.cells[0].second.tc_pr;

  // The sizes are listed ahead of the `rewritten` call on the same record; braced initialisers run
  // left to right, so they describe the record as it was read. The last number is the count of
  // children in the source string: 12, 9 and 10.
  const wml_test::FieldRoundTrip cases[] = {
      {"tblPr", table.tbl_pr->order.size(), table.tbl_pr->kept.size(),
       wml_test::rewritten(loaded.tree, *table.tbl_pr, write_tbl_pr), tbl_pr, 12},
      {"trPr", row.tr_pr->order.size(), row.tr_pr->kept.size(),
       wml_test::rewritten(loaded.tree, *row.tr_pr, write_tr_pr), tr_pr, 9},
      {"tcPr", cell.order.size(), cell.kept.size(), wml_test::rewritten(loaded.tree, cell, write_tc_pr),
       tc_pr, 10},
  };
  wml_test::expect_field_round_trips(cases);
}

}  // namespace
