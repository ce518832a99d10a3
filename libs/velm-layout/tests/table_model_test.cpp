// The table model: typed properties, kept property elements that override
// them, defaults, and the clamping of hostile numbers.

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <velm_style/style_sheet.hpp>

#include "support.hpp"
#include "velm_layout/table.hpp"

namespace velm_layout {
namespace {

using table_test::load_table;
using table_test::table_xml;

// Parses a table fragment and builds its model, the path each test here takes, directly or through
// the two helpers below. The loaded table is held in a local because build_table_model reads from
// it, and the caller receives only the finished model. With the default null styles, cell margins
// and borders come from the table's own properties alone. The body is just a view, but a temporary
// string passed in lives until the whole call expression ends, so it outlasts the parse.
TableModel model_of(std::string_view body, const velm_style::StyleSheet* styles = nullptr) {
  const auto loaded = load_table(body);
  return build_table_model(loaded->table(), styles);
}

// Puts the given XML in the table's property element and leaves the other two arguments of
// table_xml, the grid and the rows, empty. Passing an empty string therefore gives a table with no
// properties of its own.
TableModel model_with_props(std::string_view tbl_pr) { return model_of(table_xml(tbl_pr, "", "")); }

// Wraps the given cell properties in a table of one row and one cell and returns that cell's
// model. The cell also gets an empty paragraph, so its content stays the same from case to case
// and only the properties vary.
TableCellModel cell_with_props(std::string_view tc_pr) {
  const auto model = model_of(table_xml(
      "", "", std::string("<w:tr><w:tc><w:tcPr>") + std::string(tc_pr) + "</w:tcPr><w:p/></w:tc></w:tr>"));
  // EXPECT is used because a gtest ASSERT returns without a value, which does not compile in a
  // function that returns a cell. A wrong row count is recorded as a failure and the function goes
  // on.
  EXPECT_EQ(model.rows.size(), 1u);
  // Keeps the indexing below in bounds when the model has no row or no cell. The caller then
  // compares against a default cell, so its own expectations may fail as well.
  if (model.rows.empty() || model.rows[0].cells.empty()) return {};
  return model.rows[0].cells[0];
}

// Compares whole models with a default-constructed one instead of listing fields, so every field
// that takes part in the equality is covered. A missing property element and an empty one must
// give the same result.
TEST(TableModel, BareTableHasEveryDefault) {
  for (const char* body : {"<w:tbl/>", "<w:tbl><w:tblPr/></w:tbl>"}) {
    const auto model = model_of(body);
    EXPECT_EQ(model, TableModel{}) << body;
  }
}

// The kind and the raw number are checked apart because they fail apart: a width that is out of
// range or has no usable type turns the kind to Auto, yet the number read stays in the model. Code
// that uses the width must look at the kind first.
TEST(TableModel, PreferredTableWidth) {
  struct Case {
    const char* xml;
    TableWidthKind kind;
    float width;
  };
  // For example, 100001 as pct and 200001 or -5 as dxa all become Auto but keep their number,
  // while the unreadable "wide" leaves 0. A missing type also means Auto here, unlike tblInd and
  // tcW, where a missing type is read as dxa.
  const Case cases[] = {
      {R"(<w:tblW w:w="5000" w:type="pct"/>)", TableWidthKind::Pct, 5000},
      {R"(<w:tblW w:w="100001" w:type="pct"/>)", TableWidthKind::Auto, 100001},
      {R"(<w:tblW w:w="0" w:type="dxa"/>)", TableWidthKind::Auto, 0},
      {R"(<w:tblW w:w="9000" w:type="dxa"/>)", TableWidthKind::Dxa, 9000},
      {R"(<w:tblW w:w="200001" w:type="dxa"/>)", TableWidthKind::Auto, 200001},
      {R"(<w:tblW w:w="-5" w:type="dxa"/>)", TableWidthKind::Auto, -5},
      {R"(<w:tblW w:w="9000" w:type="auto"/>)", TableWidthKind::Auto, 9000},
      {R"(<w:tblW w:w="9000"/>)", TableWidthKind::Auto, 9000},
      {R"(<w:tblW w:w="wide" w:type="dxa"/>)", TableWidthKind::Auto, 0},
      // A second tblW is kept as XML and replaces the first.
      {R"(<w:tblW w:w="5000" w:type="pct"/><w:tblW w:w="3000" w:type="dxa"/>)", TableWidthKind::Dxa, 3000},
      // A kept one without type sets Auto and leaves the width as it was.
      {R"(<w:tblW w:w="5000" w:type="pct"/><w:tblW w:w="3000"/>)", TableWidthKind::Auto, 5000},
  };
  for (const auto& c : cases) {
    const auto model = model_with_props(c.xml);
    EXPECT_EQ(model.width_kind, c.kind) << c.xml;
    EXPECT_EQ(model.width, c.width) << c.xml;
  }
}

// These three properties share one table so that each case also shows the other two staying at
// their defaults: indent 0, Start and not fixed.
TEST(TableModel, IndentJustificationAndLayout) {
  struct Case {
    const char* xml;
    float indent;
    TableJc jc;
    bool fixed;
  };
  // Negative indents are valid, so -115 passes through unchanged. An indent typed pct is ignored,
  // which leaves 0 when it stands alone. A justification with no match, such as "both", falls back
  // to Start.
  const Case cases[] = {
      {R"(<w:tblInd w:w="720" w:type="dxa"/>)", 720, TableJc::Start, false},
      {R"(<w:tblInd w:w="-115"/>)", -115, TableJc::Start, false},
      {R"(<w:tblInd w:w="720" w:type="pct"/>)", 0, TableJc::Start, false},
      // A kept tblInd of another type leaves the typed value.
      {R"(<w:tblInd w:w="720" w:type="dxa"/><w:tblInd w:w="50" w:type="pct"/>)", 720, TableJc::Start, false},
      {R"(<w:tblInd w:w="720" w:type="dxa"/><w:tblInd w:w="50"/>)", 50, TableJc::Start, false},
      {R"(<w:jc w:val="center"/>)", 0, TableJc::Center, false},
      {R"(<w:jc w:val="right"/>)", 0, TableJc::End, false},
      {R"(<w:jc w:val="end"/>)", 0, TableJc::End, false},
      {R"(<w:jc w:val="both"/>)", 0, TableJc::Start, false},
      {R"(<w:jc w:val="right"/><w:jc w:val="center"/>)", 0, TableJc::Center, false},
      {R"(<w:tblLayout w:type="fixed"/>)", 0, TableJc::Start, true},
      {R"(<w:tblLayout w:type="autofit"/>)", 0, TableJc::Start, false},
      {R"(<w:tblLayout w:type="fixed"/><w:tblLayout w:type="autofit"/>)", 0, TableJc::Start, false},
      // Kept elements are matched by local name whatever their prefix.
      {R"(<x:tblLayout x:type="fixed"/>)", 0, TableJc::Start, true},
  };
  for (const auto& c : cases) {
    const auto model = model_with_props(c.xml);
    EXPECT_EQ(model.indent, c.indent) << c.xml;
    EXPECT_EQ(model.jc, c.jc) << c.xml;
    EXPECT_EQ(model.fixed, c.fixed) << c.xml;
  }
}

// Border sizes come in eighths of a point and are stored in twips, so a size is multiplied by 20 /
// 8 = 2.5: size 4 gives 10. A double line counts three times its size, so the same 4 gives 30. The
// values nil and none give 0 whatever size they carry. These products are exact in float, which is
// why plain equality works.
TEST(TableModel, TableBorderWidths) {
  struct Case {
    const char* xml;
    float left, right, inside_v, h;
  };
  // The model has a single horizontal thickness, the largest of top, bottom and insideH. With
  // sizes 8, 4 and 12 the candidates are 20, 10 and 30, so h is 30. A side with a size but no val
  // still counts, as the right side of size 8 shows with 20.
  const Case cases[] = {
      {R"(<w:left w:val="single" w:sz="4"/>)", 10, 0, 0, 0},
      {R"(<w:left w:val="double" w:sz="4"/>)", 30, 0, 0, 0},
      {R"(<w:left w:val="nil" w:sz="4"/><w:right w:val="none" w:sz="8"/>)", 0, 0, 0, 0},
      {R"(<w:right w:sz="8"/><w:insideV w:val="dotted" w:sz="2"/>)", 0, 20, 5, 0},
      {R"(<w:top w:val="single" w:sz="8"/><w:bottom w:val="single" w:sz="4"/><w:insideH w:val="single" w:sz="12"/>)",
       0, 0, 0, 30},
      {R"(<w:top w:val="single" w:sz="x"/>)", 0, 0, 0, 0},
      // A named line without a size is drawn at the default 4 eighths of a point.
      {R"(<w:left w:val="single"/><w:right w:val="double"/><w:insideV w:val="nil"/><w:top w:val="dotted"/>)",
       10, 30, 0, 10},
      // A start side is not typed: the whole group is read from the kept element.
      {R"(<w:start w:val="single" w:sz="4"/><w:end w:val="double" w:sz="4"/><w:insideH w:sz="16"/>)", 10, 30,
       0, 40},
  };
  for (const auto& c : cases) {
    const auto model = model_with_props(std::string("<w:tblBorders>") + c.xml + "</w:tblBorders>");
    EXPECT_EQ(model.border_left, c.left) << c.xml;
    EXPECT_EQ(model.border_right, c.right) << c.xml;
    EXPECT_EQ(model.border_inside_v, c.inside_v) << c.xml;
    EXPECT_EQ(model.border_h, c.h) << c.xml;
  }
}

// A second border group acts differently on the two directions. Its left side of size 8 replaces
// the first, giving 20 instead of 10. Its bottom of size 2 is only 5, below the 10 from the first
// group's top, so the horizontal thickness stays 10. Plain replacement would have given 5.
TEST(TableModel, KeptBordersRaiseHorizontalThicknessAndReplaceVerticals) {
  const auto model =
      model_with_props(R"(<w:tblBorders><w:left w:sz="4"/><w:top w:sz="4"/></w:tblBorders>)"
                       R"(<w:tblBorders><w:left w:sz="8"/><w:bottom w:sz="2"/></w:tblBorders>)");
  EXPECT_EQ(model.border_left, 20);
  EXPECT_EQ(model.border_h, 10);
}

TEST(TableModel, TableCellMargins) {
  // A margin without a type is taken as dxa, so left is 108. The pct right side and the infinite
  // bottom are left empty rather than set to 0, which matters because an empty left or right side
  // can still be filled from a style.
  const auto typed = model_with_props(
      R"(<w:tblCellMar><w:top w:w="50" w:type="dxa"/><w:left w:w="108"/><w:right w:w="5" w:type="pct"/>)"
      R"(<w:bottom w:w="inf"/></w:tblCellMar>)");
  EXPECT_EQ(typed.cell_margins, (CellMargins{.left = 108, .right = {}, .top = 50, .bottom = {}}));

  // start and end are read from the kept element; a later side wins.
  const auto kept = model_with_props(
      R"(<w:tblCellMar><w:start w:w="100"/><w:left w:w="120" w:type="dxa"/><w:end w:w="90"/>)"
      R"(<w:right w:w="7" w:type="nil"/></w:tblCellMar>)");
  EXPECT_EQ(kept.cell_margins, (CellMargins{.left = 120, .right = 90, .top = {}, .bottom = {}}));

  // A kept tblCellMar replaces all four sides at once.
  const auto replaced =
      model_with_props(R"(<w:tblCellMar><w:top w:w="50"/><w:left w:w="108"/></w:tblCellMar>)"
                       R"(<w:tblCellMar><w:right w:w="30"/></w:tblCellMar>)");
  EXPECT_EQ(replaced.cell_margins, (CellMargins{.left = {}, .right = 30, .top = {}, .bottom = {}}));
}

// Checks the order in which a left or right margin is found: the table itself, then its named
// style, then the styles that one is based on. Top and bottom are not taken from styles.
TEST(TableModel, StyleGivesMissingLeftAndRightMargins) {
  // Grid sets only right and top and inherits its left margin from Normal, so one lookup has to
  // combine two styles. Its top of 99 is there to show that it does not reach the table.
  const auto styles = velm_style::parse_styles(
      std::string("<w:styles xmlns:w=\"") + std::string(table_test::kNsW) + "\">" +
          R"(<w:style w:type="table" w:default="1" w:styleId="Normal"><w:tblPr><w:tblCellMar>)"
          R"(<w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
          R"(<w:style w:type="table" w:styleId="Grid"><w:basedOn w:val="Normal"/><w:tblPr><w:tblCellMar>)"
          R"(<w:right w:w="200" w:type="dxa"/><w:top w:w="99" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
          "</w:styles>",
      std::nullopt, std::nullopt);

  // Without a style sheet all four sides stay empty, the baseline that the styled cases below are
  // compared with.
  const auto unstyled = model_with_props("");
  EXPECT_EQ(unstyled.cell_margins, CellMargins{});

  // The table names no style, so the one marked as default applies and gives 108 on both sides.
  const auto by_default = model_of(table_xml("", "", ""), &styles);
  EXPECT_EQ(by_default.cell_margins, (CellMargins{.left = 108, .right = 108, .top = {}, .bottom = {}}));

  // Left comes from Normal through basedOn and right from Grid, so the chain is merged side by
  // side and not taken from a single style.
  const auto by_style = model_of(table_xml(R"(<w:tblStyle w:val="Grid"/>)", "", ""), &styles);
  EXPECT_EQ(by_style.cell_margins, (CellMargins{.left = 108, .right = 200, .top = {}, .bottom = {}}));

  // The table's own margin wins over the style; the style fills only what is missing.
  const auto own = model_of(
      table_xml(R"(<w:tblStyle w:val="Grid"/><w:tblCellMar><w:left w:w="0"/></w:tblCellMar>)", "", ""),
      &styles);
  EXPECT_EQ(own.cell_margins, (CellMargins{.left = 0, .right = 200, .top = {}, .bottom = {}}));
}

// Borders are resolved for each side before the thicknesses are worked out. The horizontal maximum
// must therefore be taken after own and style sides are combined, or a thick style side that the
// table overrides would still count.
TEST(TableModel, BorderSidesATableLeavesUnsetComeFromTheNearestStyleWithBorders) {
  // Grid gives left 10, right 0 from nil, and inside vertical 10. Its top, bottom and insideH are
  // 10, 30 and 20, so its horizontal thickness is 30. GridChild has no borders of its own and must
  // reach Grid. Plain has no borders and no basedOn, so its chain ends without any.
  const auto styles = velm_style::parse_styles(
      std::string("<w:styles xmlns:w=\"") + std::string(table_test::kNsW) + "\">" +
          R"(<w:style w:type="table" w:default="1" w:styleId="Normal"><w:tblPr><w:tblBorders>)"
          R"(<w:top w:val="single" w:sz="2"/></w:tblBorders></w:tblPr></w:style>)"
          R"(<w:style w:type="table" w:styleId="Grid"><w:basedOn w:val="Normal"/><w:tblPr><w:tblBorders>)"
          R"(<w:top w:val="single" w:sz="4"/><w:start w:val="single" w:sz="4"/><w:bottom w:val="double" w:sz="4"/>)"
          R"(<w:end w:val="nil"/><w:insideH w:val="single" w:sz="8"/><w:insideV w:val="single" w:sz="4"/>)"
          R"(</w:tblBorders></w:tblPr></w:style>)"
          R"(<w:style w:type="table" w:styleId="GridChild"><w:basedOn w:val="Grid"/></w:style>)"
          R"(<w:style w:type="table" w:styleId="Plain"><w:tblPr><w:tblCellMar><w:left w:w="9"/></w:tblCellMar>)"
          R"(</w:tblPr></w:style>)"
          "</w:styles>",
      std::nullopt, std::nullopt);
  // The style sheet is a pointer in each case so that null can stand for no sheet at all. The name
  // serves as the failure message, since the XML of some cases is long.
  struct Case {
    const char* name;
    std::string tbl_pr;
    const velm_style::StyleSheet* styles;
    float left, right, inside_v, h;
  };
  // In the last case the table sets end to 20, insideV to 0 and bottom to 5, and the style
  // supplies the rest. The horizontal candidates are then top 10, insideH 20 and bottom 5, which
  // gives 20. The style's double bottom of 30 is overridden and must not count. In the case where
  // all sides are nil, nil counts as set and blocks the style.
  const Case cases[] = {
      {"the style's own", R"(<w:tblStyle w:val="Grid"/>)", &styles, 10, 0, 10, 30},
      {"through basedOn", R"(<w:tblStyle w:val="GridChild"/>)", &styles, 10, 0, 10, 30},
      {"default style when none is named", "", &styles, 0, 0, 0, 5},
      {"a style chain without borders", R"(<w:tblStyle w:val="Plain"/>)", &styles, 0, 0, 0, 0},
      {"no style sheet", R"(<w:tblStyle w:val="Grid"/>)", nullptr, 0, 0, 0, 0},
      // The table's own sides win; the sides it leaves unset are the style's.
      {"own left",
       R"(<w:tblStyle w:val="Grid"/><w:tblBorders><w:left w:val="single" w:sz="16"/>)"
       R"(</w:tblBorders>)",
       &styles, 40, 0, 10, 30},
      {"own sides all nil",
       R"(<w:tblStyle w:val="Grid"/><w:tblBorders><w:top w:val="nil"/><w:left w:val="nil"/>)"
       R"(<w:bottom w:val="nil"/><w:right w:val="nil"/><w:insideH w:val="nil"/>)"
       R"(<w:insideV w:val="nil"/></w:tblBorders>)",
       &styles, 0, 0, 0, 0},
      {"own sides kept as XML",
       R"(<w:tblStyle w:val="Grid"/><w:tblBorders/><w:tblBorders>)"
       R"(<w:end w:val="single" w:sz="8"/><w:insideV w:val="none"/>)"
       R"(<w:bottom w:val="single" w:sz="2"/></w:tblBorders>)",
       &styles, 10, 20, 0, 20},
  };
  for (const Case& c : cases) {
    const auto model = model_of(table_xml(c.tbl_pr, "", ""), c.styles);
    EXPECT_EQ(model.border_left, c.left) << c.name;
    EXPECT_EQ(model.border_right, c.right) << c.name;
    EXPECT_EQ(model.border_inside_v, c.inside_v) << c.name;
    EXPECT_EQ(model.border_h, c.h) << c.name;
  }
}

// Columns are matched to cells by position, so order and count both matter. The element with
// another local name is skipped, while the gridCol with another prefix takes its place in order. A
// column with a missing or unreadable width stays as 0, because dropping it would shift the
// columns after it.
TEST(TableModel, GridKeepsDocumentOrderOfTypedAndKeptColumns) {
  const auto model = model_of(table_xml(
      "",
      R"(<w:gridCol w:w="100"/><w:gridCol w:w="200" w:extra="1"/><w:gridCol w:w="300"/><x:other w:w="9"/>)"
      R"(<x:gridCol x:w="400"/><w:gridCol/><w:gridCol w:w="abc"/>)",
      ""));
  EXPECT_EQ(model.grid, (std::vector<float>{100, 200, 300, 400, 0, 0}));
}

// A height without a rule means AtLeast, but a row without any trHeight is Auto with height 0. The
// rule is read even when the height is missing. A second trHeight replaces both values together:
// the 300 comes with AtLeast, and the earlier exact rule does not carry over.
TEST(TableModel, RowHeightAndRule) {
  struct Case {
    const char* tr_pr;
    float height;
    HeightRule rule;
  };
  const Case cases[] = {
      {"", 0, HeightRule::Auto},
      {R"(<w:trHeight w:val="400"/>)", 400, HeightRule::AtLeast},
      {R"(<w:trHeight w:val="400" w:hRule="exact"/>)", 400, HeightRule::Exact},
      {R"(<w:trHeight w:val="400" w:hRule="auto"/>)", 400, HeightRule::Auto},
      {R"(<w:trHeight w:val="400" w:hRule="atLeast"/>)", 400, HeightRule::AtLeast},
      {R"(<w:trHeight w:hRule="exact"/>)", 0, HeightRule::Exact},
      // A second trHeight is kept and replaces the first.
      {R"(<w:trHeight w:val="400" w:hRule="exact"/><w:trHeight w:val="300"/>)", 300, HeightRule::AtLeast},
  };
  for (const auto& c : cases) {
    const auto model = model_of(
        table_xml("", "", std::string("<w:tr><w:trPr>") + c.tr_pr + "</w:trPr><w:tc><w:p/></w:tc></w:tr>"));
    // Stops the test before rows[0] is read from an empty vector, which would be undefined
    // behaviour.
    ASSERT_EQ(model.rows.size(), 1u);
    EXPECT_EQ(model.rows[0].height, c.height) << c.tr_pr;
    EXPECT_EQ(model.rows[0].height_rule, c.rule) << c.tr_pr;
  }
}

// The span stays between 1 and 63. A readable number that is too large is cut down, so 100 becomes
// 63, but one too long to be read as an integer counts as unreadable and gives 1, just like "x",
// an empty value, 0 and -2. A leading plus sign is accepted.
TEST(TableModel, GridSpanReading) {
  struct Case {
    const char* val;
    std::uint32_t span;
  };
  const Case cases[] = {{"0", 1},  {"-2", 1},   {"x", 1},
                        {"+3", 3}, {"100", 63}, {"63", 63},
                        {"2", 2},  {"", 1},     {"99999999999999999999999", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(cell_with_props(std::string(R"(<w:gridSpan w:val=")") + c.val + R"("/>)").grid_span, c.span)
        << c.val;
  }
  // A kept gridSpan replaces the typed one.
  EXPECT_EQ(cell_with_props(R"(<w:gridSpan w:val="2"/><w:gridSpan w:val="5"/>)").grid_span, 5u);
}

// An absent vMerge and one without a value mean different things: None and Continue. An unknown
// value gives None, not Continue. With two elements the second decides in either order, so a later
// bare vMerge turns Restart into Continue.
TEST(TableModel, VerticalMerge) {
  EXPECT_EQ(cell_with_props("").vmerge, VMerge::None);
  EXPECT_EQ(cell_with_props("<w:vMerge/>").vmerge, VMerge::Continue);
  EXPECT_EQ(cell_with_props(R"(<w:vMerge w:val="continue"/>)").vmerge, VMerge::Continue);
  EXPECT_EQ(cell_with_props(R"(<w:vMerge w:val="restart"/>)").vmerge, VMerge::Restart);
  EXPECT_EQ(cell_with_props(R"(<w:vMerge w:val="other"/>)").vmerge, VMerge::None);
  EXPECT_EQ(cell_with_props(R"(<w:vMerge w:val="restart"/><w:vMerge/>)").vmerge, VMerge::Continue);
  EXPECT_EQ(cell_with_props(R"(<w:vMerge/><w:vMerge w:val="restart"/>)").vmerge, VMerge::Restart);
}

// The width is an optional, and only a positive, finite length sets it. A second tcW in pct is
// ignored and the earlier 2000 stays, but a second one of 0 is a length without a usable value and
// clears the width. Merging these two cases into one would break one of them.
TEST(TableModel, CellPreferredWidth) {
  struct Case {
    const char* xml;
    std::optional<float> width;
  };
  const Case cases[] = {
      {R"(<w:tcW w:w="2000" w:type="dxa"/>)", 2000.0f},
      {R"(<w:tcW w:w="2000"/>)", 2000.0f},
      {R"(<w:tcW w:w="2500" w:type="pct"/>)", std::nullopt},
      {R"(<w:tcW w:w="0" w:type="dxa"/>)", std::nullopt},
      {R"(<w:tcW w:w="-10" w:type="dxa"/>)", std::nullopt},
      {R"(<w:tcW w:w="inf" w:type="dxa"/>)", std::nullopt},
      {R"(<w:tcW w:w="2000" w:type="dxa"/><w:tcW w:w="50" w:type="pct"/>)", 2000.0f},
      {R"(<w:tcW w:w="2000" w:type="dxa"/><w:tcW w:w="1500"/>)", 1500.0f},
      {R"(<w:tcW w:w="2000" w:type="dxa"/><w:tcW w:w="0"/>)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_with_props(c.xml).pref_width, c.width) << c.xml;
}

// The left border is an optional because nil and unset differ: nil gives 0, an explicit absence of
// a line, while no border element gives an empty value. The start side fills the same field as
// left, and size 6 becomes 6 * 2.5 = 15.
TEST(TableModel, CellBordersAndMargins) {
  const auto nil_left = cell_with_props(R"(<w:tcBorders><w:left w:val="nil"/></w:tcBorders>)");
  EXPECT_EQ(nil_left.border_left, 0.0f);
  EXPECT_EQ(cell_with_props("").border_left, std::nullopt);
  EXPECT_EQ(cell_with_props(R"(<w:tcBorders><w:start w:val="single" w:sz="6"/></w:tcBorders>)").border_left,
            15.0f);

  // As with the table's margins, 0 is kept as a set value and the untouched sides stay empty. The
  // second cell shows that a negative margin is kept too: top is -20 and is not clamped to 0.
  const auto margins =
      cell_with_props(R"(<w:tcMar><w:left w:w="0" w:type="dxa"/><w:bottom w:w="40"/></w:tcMar>)");
  EXPECT_EQ(margins.margins, (CellMargins{.left = 0, .right = {}, .top = {}, .bottom = 40}));
  const auto kept = cell_with_props(R"(<w:tcMar><w:end w:w="70"/><w:top w:w="-20"/></w:tcMar>)");
  EXPECT_EQ(kept.margins, (CellMargins{.left = {}, .right = 70, .top = -20, .bottom = {}}));
}

// Alignment and fill are checked together so that each case also shows that one leaves the other
// at its default.
TEST(TableModel, CellVerticalAlignmentAndFill) {
  struct Case {
    const char* xml;
    CellVAlign valign;
    std::optional<velm_base::Rgba> shading;
  };
  // Only the fill attribute gives a colour, so a shd with just color stays empty, as does a fill
  // of auto. A fill needs exactly six hex digits in either case: 12345 is too short and GG0000 is
  // not hex. Of two shd elements the second wins.
  const Case cases[] = {
      {"", CellVAlign::Top, std::nullopt},
      {R"(<w:vAlign w:val="center"/>)", CellVAlign::Center, std::nullopt},
      {R"(<w:vAlign w:val="bottom"/>)", CellVAlign::Bottom, std::nullopt},
      {R"(<w:vAlign w:val="top"/>)", CellVAlign::Top, std::nullopt},
      {R"(<w:vAlign w:val="both"/>)", CellVAlign::Top, std::nullopt},
      {R"(<w:vAlign w:val="center"/><w:vAlign w:val="bottom"/>)", CellVAlign::Bottom, std::nullopt},
      {R"(<w:shd w:val="clear" w:color="auto" w:fill="606060"/>)", CellVAlign::Top,
       velm_base::Rgba{0x60, 0x60, 0x60}},
      {R"(<w:shd w:val="clear" w:fill="d9E2f3"/>)", CellVAlign::Top, velm_base::Rgba{0xD9, 0xE2, 0xF3}},
      {R"(<w:shd w:val="clear" w:color="auto" w:fill="auto"/>)", CellVAlign::Top, std::nullopt},
      {R"(<w:shd w:val="clear" w:color="FF0000"/>)", CellVAlign::Top, std::nullopt},
      {R"(<w:shd w:fill="12345"/>)", CellVAlign::Top, std::nullopt},
      {R"(<w:shd w:fill="GG0000"/>)", CellVAlign::Top, std::nullopt},
      {R"(<w:shd w:fill="FF0000"/><w:shd w:fill="00FF00"/>)", CellVAlign::Top, velm_base::Rgba{0, 0xFF, 0}},
  };
  for (const auto& c : cases) {
    const TableCellModel cell = cell_with_props(c.xml);
    EXPECT_EQ(cell.valign, c.valign) << c.xml;
    EXPECT_EQ(cell.shading, c.shading) << c.xml;
  }
}

// The row's horizontal thickness is the largest top or bottom border among its cells. Here the
// candidates are 10 from the first cell, 30 from the double bottom of the second and 20 from the
// third. The right border of size 40 would be 100, so a result of 30 also proves that vertical
// sides are left out.
TEST(TableModel, RowBorderThicknessFromEveryCell) {
  const auto model = model_of(table_xml(
      "", "",
      R"(<w:tr><w:tc><w:tcPr><w:tcBorders><w:top w:sz="4"/></w:tcBorders></w:tcPr><w:p/></w:tc>)"
      R"(<w:tc><w:tcPr><w:tcBorders><w:bottom w:val="double" w:sz="4"/><w:right w:sz="40"/></w:tcBorders></w:tcPr><w:p/></w:tc>)"
      R"(<w:tc><w:tcPr><w:tcBorders><w:start w:sz="2"/><w:top w:sz="8"/></w:tcBorders></w:tcPr><w:p/></w:tc></w:tr>)"
      R"(<w:tr><w:tc><w:p/></w:tc></w:tr>)"));
  ASSERT_EQ(model.rows.size(), 2u);
  EXPECT_EQ(model.rows[0].border_h, 30.0f);
  // A row whose cells have no borders gives 0, a plain number, unlike a cell's left border, which
  // is empty when unset.
  EXPECT_EQ(model.rows[1].border_h, 0.0f);
  ASSERT_EQ(model.rows[0].cells.size(), 3u);
  // The second cell has a border element but no left side in it, so its left border must still be
  // empty and not 0.
  EXPECT_EQ(model.rows[0].cells[1].border_left, std::nullopt);
  EXPECT_EQ(model.rows[0].cells[2].border_left, 5.0f);
}

// Two limits apply in turn. Text that does not give a finite float, such as 1e39, nan, -inf or
// 1e300, counts as unreadable and becomes 0. Text that does fit, such as 1e20, 1e30 or 3e38, is
// cut to kMaxTableLengthTwips. A huge but readable width therefore ends at the maximum, while an
// even larger one ends at 0.
TEST(TableModel, HostileNumbersStayFiniteAndBounded) {
  const auto model = model_of(table_xml(
      R"(<w:tblInd w:w="1e30"/><w:tblBorders><w:top w:sz="1e38"/><w:left w:sz="-1e38"/></w:tblBorders>)",
      R"(<w:gridCol w:w="1e39"/><w:gridCol w:w="nan"/><w:gridCol w:w="-inf"/><w:gridCol w:w="1e20"/>)",
      R"(<w:tr><w:trPr><w:trHeight w:val="1e300"/></w:trPr><w:tc><w:tcPr><w:tcW w:w="3e38"/></w:tcPr><w:p/></w:tc></w:tr>)"));
  EXPECT_EQ(model.grid, (std::vector<float>{0, 0, 0, kMaxTableLengthTwips}));
  EXPECT_EQ(model.indent, kMaxTableLengthTwips);
  // Only finiteness is checked for the borders, so their exact limit can change without breaking
  // this test. An infinite or NaN thickness would spread through any sum or maximum it enters.
  EXPECT_TRUE(std::isfinite(model.border_h));
  EXPECT_TRUE(std::isfinite(model.border_left));
  ASSERT_EQ(model.rows.size(), 1u);
  EXPECT_EQ(model.rows[0].height, 0.0f);
  EXPECT_EQ(model.rows[0].cells[0].pref_width, kMaxTableLengthTwips);
}

}  // namespace
}  // namespace velm_layout
