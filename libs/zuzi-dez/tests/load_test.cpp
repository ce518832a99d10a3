/*
 * Builds small xlsx packages in memory, loads them with load_workbook and checks the string pool,
 * sheets, cells, styles or the refusal that comes back. Tests that need only ordinary contents
 * fill a WorkbookParts and let workbook_zip wrap it; those that need odd entry names,
 * relationships or missing parts add the entries to a ZipBuilder themselves. Refusals are compared
 * through their display text, so a change of wording or of a default limit breaks tests here. Some
 * tests also write the loaded workbook back, edit it and load it again, which ties the loader to
 * what the save code produces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/zip_builder.hpp"
#include "zuzi_dez/display_text.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

using testing::WorkbookParts;
using testing::ZipBuilder;

// Holds the root's start tag only: the caller appends its relationships and then the closing tag.
constexpr std::string_view kRelsHead =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
// Leaves the root open as well, and binds the prefix `r`, which the `r:id` attributes of the
// sheets need to be well-formed.
constexpr std::string_view kWorkbookHead =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";

// Pastes id and target in without escaping, so a caller writes references itself: `a&amp;b.xml` in
// the argument is the target `a&b.xml` once the XML is read. An external relationship differs only
// by its TargetMode attribute.
std::string relationship(std::string_view id, std::string_view target, bool external = false) {
  return std::string(R"(<Relationship Id=")") + std::string(id) + R"(" Type="t" Target=")" +
         std::string(target) + (external ? R"(" TargetMode="External"/>)" : R"("/>)");
}

// Uses EXPECT rather than ASSERT because ASSERT returns from a void function only. After a failed
// load the caller therefore runs on with an empty Workbook, and has to check sizes or use `at`
// before it indexes.
Workbook load_ok(const velm_opc::Bytes& bytes) {
  auto workbook = load_workbook(bytes);
  EXPECT_TRUE(workbook.has_value()) << (workbook ? "" : display(workbook.error()));
  return workbook ? std::move(*workbook) : Workbook{};
}

// The entry name is matched byte for byte: a leading slash, another letter case or a longer name
// with the right beginning each leave the package without a workbook, although it is a readable
// zip.
TEST(LoadWorkbook, RequiresTheExactWorkbookEntry) {
  for (const char* name : {"/xl/workbook.xml", "XL/workbook.xml", "xl/workbook.xml.bak"}) {
    const auto bytes = ZipBuilder().add(name, "<workbook/>").add("xl/styles.xml", "<styleSheet/>").build();
    const auto loaded = load_workbook(bytes);
    ASSERT_FALSE(loaded.has_value()) << name;
    EXPECT_EQ(display(loaded.error()), "not a workbook: no xl/workbook.xml");
  }
  // Four bytes are too short for a zip, so the failure comes from the package layer and carries
  // its "opc: " prefix instead of the "not a workbook" text. Only the prefix is checked, as the
  // rest is that layer's wording.
  const auto not_zip = load_workbook(velm_opc::Bytes{'P', 'K', 1, 2});
  ASSERT_FALSE(not_zip.has_value());
  EXPECT_TRUE(display(not_zip.error()).starts_with("opc: "));
}

TEST(LoadWorkbook, SharedStringsWithDuplicatesAndRichText) {
  WorkbookParts parts;
  // Four items: two equal plain texts, a rich text whose runs "a" and "b" join to "ab" while the
  // phonetic `rPh` text is left out, and a rich text laid out over several lines.
  parts.shared_strings =
      "<si><t>a</t></si><si><t>a</t></si>"
      "<si><r><rPr><b/></rPr><t>a</t></r><r><t>b</t></r><rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh></si>"
      "<si>\n  <r><t>x</t></r>\n  <r><t>y</t></r>\n</si>";
  parts.sheets = {{"One", R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>2</v></c></row>)"}};
  const Workbook workbook = load_ok(testing::workbook_zip(parts).build());
  ASSERT_EQ(workbook.pool.texts.size(), 4u);
  EXPECT_EQ(workbook.pool.sst_count, 4u);
  EXPECT_EQ(workbook.pool.texts[0], "a");
  EXPECT_EQ(workbook.pool.texts[1], "a");
  // Equal texts keep separate places in the pool, since the cells of the file refer to them by
  // index; a lookup by text answers with the first, 0 and not 1.
  EXPECT_EQ(workbook.pool.find("a"), 0u);
  EXPECT_EQ(workbook.pool.texts[2], "ab");
  EXPECT_EQ(workbook.pool.texts[3], "xy");  // layout white space between runs is not text
  const auto& sheet = workbook.sheets.at(0);
  EXPECT_EQ(sheet.name, "One");
  EXPECT_EQ(resolve_stored_value(cell_at(sheet, 0, 0)->value, workbook.pool), CellValue::str("a"));
  // The cell keeps the index the file gave it. Moving it to the equal text at 0 would show the
  // same but no longer match the source.
  EXPECT_EQ(cell_at(sheet, 0, 0)->value, StoredValue::shared_string(1));
  EXPECT_EQ(resolve_stored_value(cell_at(sheet, 0, 1)->value, workbook.pool), CellValue::str("ab"));
  // Loading does not count as an edit: the generation starts at 0 and there is nothing to undo.
  EXPECT_EQ(workbook.generation, 0u);
  EXPECT_TRUE(workbook.undo.empty());
}

// Writers that pretty-print leave line breaks and indentation inside empty
// run properties; that is layout, not text of the string.
TEST(LoadWorkbook, WhiteSpaceInsideRunPropertiesIsNotText) {
  WorkbookParts parts;
  parts.shared_strings =
      "<si><r><rPr>\n       </rPr><t>Category</t></r></si>"
      "<si>\n  <r>\n    <rPr>\r\n\t</rPr>\n    <t xml:space=\"preserve\"> kept </t>\n  </r>\n</si>";
  parts.sheets = {{"One",
                   "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><r><rPr>\n   </rPr><t>Inline</t></r></is></c></row>"}};
  const Workbook workbook = load_ok(testing::workbook_zip(parts).build());
  // Two entries come from the shared strings; the third place is for the inline text of B1, which
  // goes into the pool behind them and so does not shift their indexes.
  ASSERT_GE(workbook.pool.texts.size(), 3u);
  EXPECT_EQ(workbook.pool.texts[0], "Category");
  EXPECT_EQ(workbook.pool.texts[1], " kept ");  // white space inside `t` is text
  const auto& sheet = workbook.sheets.at(0);
  EXPECT_EQ(resolve_stored_value(cell_at(sheet, 0, 0)->value, workbook.pool), CellValue::str("Category"));
  EXPECT_EQ(resolve_stored_value(cell_at(sheet, 0, 1)->value, workbook.pool), CellValue::str("Inline"));
}

// An empty text is a text like any other, wherever it stands in the pool
// (the first one once crashed the loader): it loads, shows as an empty cell,
// saves back unchanged and is found again when a cell is set to it.
TEST(LoadWorkbook, EmptySharedStringsLoadShowAndSaveBack) {
  // `items` is the XML put inside the shared string table and `texts` the pool it must give, in
  // order. An index into `texts` is also the column of the cell that refers to it.
  struct Case {
    const char* name;
    const char* items;
    std::vector<std::string_view> texts;
  };
  // The empty text is written in four ways: `<t/>`, `<t></t>`, an item without `t`, and a run with
  // an empty `t`. It stands first, in the middle, last and twice in a row, because an empty entry
  // that was skipped would shift the indexes behind it.
  const Case cases[] = {
      {"empty first", "<si><t/></si><si><t>b</t></si>", {"", "b"}},
      {"empty first, written open", "<si><t></t></si><si><t>b</t></si>", {"", "b"}},
      {"empty without t", "<si/><si><t>b</t></si>", {"", "b"}},
      {"empty in the middle", "<si><t>a</t></si><si><t/></si><si><t>b</t></si>", {"a", "", "b"}},
      {"empty last", "<si><t>a</t></si><si><t>b</t></si><si><t/></si>", {"a", "b", ""}},
      {"two empty first", "<si><t/></si><si><r><t></t></r></si><si><t>b</t></si>", {"", "", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkbookParts parts;
    parts.shared_strings = c.items;
    // One cell for each pool entry: for "a", "", "b" the row holds A1 with index 0, B1 with index
    // 1 and C1 with index 2.
    std::string row = R"(<row r="1">)";
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      row +=
          fmt::format(R"(<c r="{}" t="s"><v>{}</v></c>)", format_a1({0, static_cast<std::uint32_t>(i)}), i);
    }
    parts.sheets = {{"S", row + "</row>"}};
    const velm_opc::Bytes bytes = testing::workbook_zip(parts).build();
    Workbook workbook = load_ok(bytes);
    ASSERT_EQ(workbook.pool.texts.size(), c.texts.size());
    const auto& sheet = workbook.sheets.at(0);
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(workbook.pool.texts[i], c.texts[i]);
      const CellValue value =
          resolve_stored_value(cell_at(sheet, 0, static_cast<std::uint32_t>(i))->value, workbook.pool)
              .value();
      EXPECT_EQ(value, CellValue::str(std::string(c.texts[i])));
      // A text with nothing to show gives no display text at all, not an empty one, so `has_value`
      // must be false exactly for the empty entries.
      const auto shown = value_display_text(value, std::nullopt, U'.', U',');
      EXPECT_EQ(shown.has_value(), !c.texts[i].empty()) << i;
    }
    // This save has to come before the edit below: only an untouched workbook is expected to give
    // back the very bytes it was loaded from.
    const auto unedited = write_workbook(workbook);
    ASSERT_TRUE(unedited.has_value());
    EXPECT_EQ(*unedited, bytes);
    // A cell set to the empty text takes the file's empty item.
    ASSERT_TRUE(apply_cell_edit(workbook, 0, 1, 0, CellEdit::Text{""}));
    // The edit went to row 1, column 0, counted from zero, which is A2 and a row the file did not
    // have. Saving and loading again shows that the new row and its string index are written
    // correctly.
    const auto saved = write_workbook(workbook);
    ASSERT_TRUE(saved.has_value());
    const auto again = load_workbook(*saved);
    ASSERT_TRUE(again.has_value()) << display(again.error());
    // `compare_workbooks` gives nullopt when it finds no difference, so the edited workbook in
    // memory and the one read from its own saved bytes have to agree.
    EXPECT_EQ(compare_workbooks(workbook, *again), std::nullopt);
    EXPECT_EQ(resolve_stored_value(cell_at(again->sheets.at(0), 1, 0)->value, again->pool),
              CellValue::str(""));
  }
}

// Workbooks of the spreadsheet program's pre-release format name their
// shared strings `sstItem`; every other element of that namespace reads by
// its local name as the standard's do, and so do these.
TEST(LoadWorkbook, PreReleaseSharedStringItemsAreRead) {
  WorkbookParts parts;
  parts.main_namespace = "http://schemas.microsoft.com/office/excel/2006/2";
  // The three forms an item can take here: text directly inside `sstItem`, text inside a `t`, and
  // no text at all. The last still takes index 2, which D1 refers to.
  parts.shared_strings = "<sstItem>Alpha</sstItem><sstItem><t>Beta</t></sstItem><sstItem/>";
  parts.sheets = {{"S", R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                        R"(<c r="C1"><v>7</v></c><c r="D1" t="s"><v>2</v></c></row>)"}};
  const velm_opc::Bytes bytes = testing::workbook_zip(parts).build();
  const Workbook workbook = load_ok(bytes);
  ASSERT_EQ(workbook.pool.texts.size(), 3u);
  EXPECT_EQ(workbook.pool.sst_count, 3u);
  const auto& sheet = workbook.sheets.at(0);
  EXPECT_EQ(resolve_stored_value(cell_at(sheet, 0, 0)->value, workbook.pool), CellValue::str("Alpha"));
  EXPECT_EQ(resolve_stored_value(cell_at(sheet, 0, 1)->value, workbook.pool), CellValue::str("Beta"));
  EXPECT_EQ(resolve_stored_value(cell_at(sheet, 0, 2)->value, workbook.pool), CellValue::num(7));
  EXPECT_EQ(resolve_stored_value(cell_at(sheet, 0, 3)->value, workbook.pool), CellValue::str(""));
  // Saving without an edit keeps the old namespace and the `sstItem` names, as the package comes
  // back byte for byte.
  EXPECT_EQ(*write_workbook(workbook), bytes);
}

TEST(LoadWorkbook, LongSharedStringIsCut) {
  WorkbookParts parts;
  // The text is 1048575 letters plus one two-byte character, 1048577 bytes in all. The load does
  // not fail but shortens it, and the result is 1048575 bytes, not 1048576: the last character is
  // dropped whole, because half of it would leave invalid UTF-8 in the pool.
  parts.shared_strings = "<si><t>" + std::string(1048575, 'a') + "\xC3\xA9</t></si>";
  parts.sheets = {{"S", ""}};
  const Workbook workbook = load_ok(testing::workbook_zip(parts).build());
  EXPECT_EQ(workbook.pool.texts.at(0).size(), 1048575u);
}

// Nine sheet elements go in and five sheets come out, in workbook order. Dropped without an error
// are the one with no id, the one whose id has no relationship, the external one and the one whose
// part is not in the package.
TEST(LoadWorkbook, SheetsByRelationship) {
  // Neither the row nor the cell has an `r` attribute, so their positions have to follow from
  // their order.
  const std::string sheet_xml = testing::worksheet_xml(R"(<row><c><v>1</v></c></row>)");
  const auto bytes =
      ZipBuilder()
          .add(
              "xl/workbook.xml",
              std::string(kWorkbookHead) +
                  R"(<sheets><sheet r:id="rId1"/><sheet name="Hidden" state="hidden" r:id="rId2"/>)"
                  R"(<sheet name="NoId"/><sheet name="Unknown" r:id="rId9"/><sheet name="External" r:id="rId3"/>)"
                  R"(<sheet name="Missing" r:id="rId4"/><sheet name="" r:id="rId5"/><sheet name="Pct" r:id="rId6"/>)"
                  R"(<sheet name="Rel" r:id="rId7"/></sheets></workbook>)")
          .add("xl/_rels/workbook.xml.rels",
               std::string(kRelsHead) + relationship("rId1", "/xl/worksheets/sheet1.xml") +
                   relationship("rId2", "worksheets/sheet1.xml") +
                   relationship("rId3", "http://example.com/x.xml", true) +
                   relationship("rId4", "worksheets/nothing.xml") +
                   relationship("rId5", " ./worksheets//sheet2.xml ") +
                   relationship("rId6", "worksheets/sheet%203.xml") +
                   relationship("rId7", "../xl/worksheets/a&amp;b.xml") + "</Relationships>")
          .add("xl/worksheets/sheet1.xml", sheet_xml)
          .add("xl/worksheets/sheet2.xml", sheet_xml)
          .add("xl/worksheets/sheet 3.xml", sheet_xml)
          .add("xl/worksheets/a&b.xml", sheet_xml)
          .build();
  const Workbook workbook = load_ok(bytes);
  ASSERT_EQ(workbook.sheets.size(), 5u);
  // A sheet with no name attribute is called "Sheet", while an empty name, as in `sheets[2]`,
  // stays empty.
  EXPECT_EQ(workbook.sheets[0].name, "Sheet");
  EXPECT_EQ(workbook.sheets[0].part_name, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(workbook.sheets[1].name, "Hidden");
  // Two sheets may lead to the same part, here once by an absolute and once by a relative target;
  // both are kept.
  EXPECT_EQ(workbook.sheets[1].part_name, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(workbook.sheets[2].name, "");
  // The target was " ./worksheets//sheet2.xml ": the outer spaces, the dot segment and the doubled
  // slash all go before the part is looked up.
  EXPECT_EQ(workbook.sheets[2].part_name, "xl/worksheets/sheet2.xml");
  EXPECT_EQ(workbook.sheets[3].part_name, "xl/worksheets/sheet 3.xml");
  EXPECT_EQ(workbook.sheets[4].part_name, "xl/worksheets/a&b.xml");
  for (const auto& sheet : workbook.sheets) EXPECT_EQ(sheet.cells.size(), 1u);
}

// 4096 sheets is the largest number accepted, and one more is refused. Since the sheets all name
// one part, the limit has to count sheet elements, not parts.
TEST(LoadWorkbook, SheetsNamingOnePartShareOneParse) {
  std::string sheets;
  for (int i = 0; i < 4096; ++i) sheets += R"(<sheet name="S" r:id="rId1"/>)";
  const auto bytes =
      ZipBuilder()
          .add("xl/workbook.xml", std::string(kWorkbookHead) + "<sheets>" + sheets + "</sheets></workbook>")
          .add("xl/_rels/workbook.xml.rels",
               std::string(kRelsHead) + relationship("rId1", "worksheets/sheet1.xml") + "</Relationships>")
          .add("xl/worksheets/sheet1.xml", testing::worksheet_xml(R"(<row><c><v>1</v></c></row>)"))
          .build();
  const Workbook workbook = load_ok(bytes);
  ASSERT_EQ(workbook.sheets.size(), 4096u);
  EXPECT_EQ(workbook.sheets.front().tree, workbook.sheets.back().tree);  // one tree, shared

  // The same workbook with one sheet added. Its worksheet has no cells, so the cell budget cannot
  // be what refuses it.
  const auto too_many =
      ZipBuilder()
          .add("xl/workbook.xml", std::string(kWorkbookHead) + "<sheets>" + sheets +
                                      R"(<sheet name="S" r:id="rId1"/></sheets></workbook>)")
          .add("xl/_rels/workbook.xml.rels",
               std::string(kRelsHead) + relationship("rId1", "worksheets/sheet1.xml") + "</Relationships>")
          .add("xl/worksheets/sheet1.xml", testing::worksheet_xml(""))
          .build();
  const auto refused = load_workbook(too_many);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()), "too large: sheets limit=4096 saw=4097");
}

TEST(LoadWorkbook, CopiedSheetsCountAgainstTheWorkbookCellBudget) {
  // Five sheets naming one part of two cells hold ten cells in memory.
  std::string sheets;
  for (int i = 0; i < 5; ++i) sheets += R"(<sheet name="S" r:id="rId1"/>)";
  const auto bytes =
      ZipBuilder()
          .add("xl/workbook.xml", std::string(kWorkbookHead) + "<sheets>" + sheets + "</sheets></workbook>")
          .add("xl/_rels/workbook.xml.rels",
               std::string(kRelsHead) + relationship("rId1", "worksheets/sheet1.xml") + "</Relationships>")
          .add("xl/worksheets/sheet1.xml", testing::worksheet_xml("<row><c/><c/></row>"))
          .build();
  // Two cells times five sheets make 10, over a budget of 8, though the part itself holds only
  // two. A shared tree still counts once for each sheet, and a `<c/>` without a value counts as a
  // cell.
  LoadLimits limits;
  limits.cells_per_workbook = 8;
  const auto refused = load_workbook(bytes, limits);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()), "too large: cells in the workbook limit=8 saw=10");
  // The limit is inclusive: ten cells fit a budget of exactly ten.
  limits.cells_per_workbook = 10;
  EXPECT_TRUE(load_workbook(bytes, limits).has_value());
}

TEST(LoadWorkbook, InflatedBytesAndElementBudgets) {
  WorkbookParts parts;
  parts.sheets = {{"A", "<row><c/><c/></row>"}, {"B", "<row><c/><c/></row>"}};
  const auto bytes = testing::workbook_zip(parts).build();
  LoadLimits limits;
  // Only the beginning of the message is compared here and for the inflated bytes, as the number
  // after `saw=` depends on the markup the package builder puts around the sheets.
  limits.xml_elements_per_workbook = 12;
  const auto elements = load_workbook(bytes, limits);
  ASSERT_FALSE(elements.has_value());
  EXPECT_TRUE(display(elements.error()).starts_with("too large: xml elements in the workbook limit=12 saw="));
  // The limits go back to their defaults before each check, so that one budget alone can be the
  // cause of the refusal.
  limits = {};
  limits.inflated_bytes_per_workbook = 600;
  const auto inflated = load_workbook(bytes, limits);
  ASSERT_FALSE(inflated.has_value());
  EXPECT_TRUE(display(inflated.error()).starts_with("too large: workbook part bytes limit=600 saw="));
  limits = {};
  limits.xml_elements_per_part = 4;
  const auto part = load_workbook(bytes, limits);
  ASSERT_FALSE(part.has_value());
  EXPECT_EQ(display(part.error()), "too large: xml elements in one part limit=4 saw=5");
}

// A part's elements are counted by its "<" not followed by "/", "!" or "?",
// wherever in the text each falls: the tags are moved across every offset
// of a 32-byte block, and sit side by side, at the part's ends and inside
// comments.
TEST(LoadWorkbook, EveryStartTagCountsWhereverItFalls) {
  // One copy counts 13: nine ordinary tags up to the processing instruction's end, among them the
  // `<c/>` in the comment and the `<f/>` in the instruction, then the lone `<` before `<row/>`,
  // and `<row/>`, `<a>` and `<b/>`. The text is not well-formed, which does not matter because the
  // count refuses the part before it is parsed.
  const std::string tags =
      R"(<row r="1"><c r="A1"><v>1</v></c><c/><c r="B1" t="inlineStr"><is><t>x</t></is></c></row>)"
      "<!-- <c/> --><?pi <f/>?><<row/><a><b/></a></row >";
  LoadLimits limits;
  limits.xml_elements_per_part = 3;  // the workbook part's own elements
  for (std::size_t pad = 0; pad <= 40; ++pad) {
    SCOPED_TRACE(pad);
    // The two paddings always add up to 40, so the part keeps its length and only the first copy
    // moves. At pad 0 it touches the markup before it, at pad 40 it touches the second copy, and
    // the steps between cover all 32 offsets in a block.
    const std::string inner = std::string(pad, 'x') + tags + std::string(40 - pad, 'y') + tags;
    WorkbookParts parts;
    parts.sheets = {{"A", inner}};
    const std::string part = testing::worksheet_xml(inner);
    std::size_t expected = 0;
    for (std::size_t i = 0; i + 1 < part.size(); ++i) {
      if (part[i] == '<' && part[i + 1] != '/' && part[i + 1] != '!' && part[i + 1] != '?') ++expected;
    }
    const auto loaded = load_workbook(testing::workbook_zip(parts).build(), limits);
    ASSERT_FALSE(loaded.has_value());
    // The message gives the count of the whole part, not the limit plus one, so one tag missed or
    // counted twice anywhere shows up in the number.
    EXPECT_EQ(display(loaded.error()),
              fmt::format("too large: xml elements in one part limit=3 saw={}", expected));
  }
}

TEST(LoadWorkbook, ThemeAndStyles) {
  WorkbookParts parts;
  parts.sheets = {{"S", ""}};
  // The font names theme colour 4 instead of a fixed colour, so its colour can only be right if
  // the theme is known when the styles are resolved.
  parts.styles =
      R"(<styleSheet><fonts><font><color theme="4"/></font></fonts><cellXfs><xf numFmtId="14"/></cellXfs></styleSheet>)";
  auto zip = testing::workbook_zip(parts);
  const std::string theme_head =
      R"(<a:theme xmlns:a="urn:a"><a:themeElements><a:clrScheme name="x">)"
      R"(<a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>)"
      R"(<a:dk2><a:srgbClr val="000000"/></a:dk2><a:lt2><a:srgbClr val="FFFFFF"/></a:lt2>)";
  const std::string theme_tail =
      R"(<a:accent2><a:srgbClr val="000000"/></a:accent2><a:accent3><a:srgbClr val="000000"/></a:accent3>)"
      R"(<a:accent4><a:srgbClr val="000000"/></a:accent4><a:accent5><a:srgbClr val="000000"/></a:accent5>)"
      R"(<a:accent6><a:srgbClr val="000000"/></a:accent6><a:hlink><a:srgbClr val="000000"/></a:hlink>)"
      R"(<a:folHlink><a:srgbClr val="000000"/></a:folHlink></a:clrScheme></a:themeElements></a:theme>)";
  // Two themes that differ in accent1 only, with theme2 added first: the expected 111111 shows
  // that theme1.xml is used whatever the order of the entries.
  zip.add("xl/theme/theme2.xml",
          theme_head + R"(<a:accent1><a:srgbClr val="222222"/></a:accent1>)" + theme_tail);
  zip.add("xl/theme/theme1.xml",
          theme_head + R"(<a:accent1><a:srgbClr val="111111"/></a:accent1>)" + theme_tail);
  const Workbook workbook = load_ok(zip.build());
  EXPECT_EQ(workbook.theme_colors.slots[4], (Rgba{0x11, 0x11, 0x11}));
  EXPECT_EQ(workbook.styles.fonts.at(0).color, (Rgba{0x11, 0x11, 0x11}));
  // The styles define no number formats of their own, so the code for id 14 has to come from the
  // built-in ones.
  EXPECT_EQ(format_code_for_xf(workbook.styles, 0), "d/m/yy");

  // A theme that cannot be parsed does not fail the load, unlike broken shared strings or sheets.
  // The default colours take its place, and the font's theme colour 4 then resolves to 5B9BD5 from
  // them.
  auto broken_theme = testing::workbook_zip(parts);
  broken_theme.add("xl/theme/theme1.xml", "<a:theme");
  const Workbook fallback = load_ok(broken_theme.build());
  EXPECT_EQ(fallback.theme_colors, default_theme_colors());
  EXPECT_EQ(fallback.styles.fonts.at(0).color, (Rgba{0x5B, 0x9B, 0xD5}));
}

TEST(LoadWorkbook, ErrorsInStepOrder) {
  WorkbookParts parts;
  parts.sheets = {{"S", "<row><c></row>"}};
  parts.shared_strings = "<si><t>a</si>";
  // With both parts broken the shared strings are the ones reported, so they are read before the
  // sheets. Once they are mended, the sheet's own error comes through.
  const auto both_broken = load_workbook(testing::workbook_zip(parts).build());
  ASSERT_FALSE(both_broken.has_value());
  EXPECT_TRUE(display(both_broken.error()).starts_with("xml in xl/sharedStrings.xml: "));
  parts.shared_strings.clear();
  const auto sheet_broken = load_workbook(testing::workbook_zip(parts).build());
  ASSERT_FALSE(sheet_broken.has_value());
  EXPECT_TRUE(display(sheet_broken.error()).starts_with("xml in xl/worksheets/sheet1.xml: "));
}

TEST(LoadWorkbook, AWorkbookPartOneByteOverTheLimit) {
  std::string part = "<workbook>";
  // The start tag is already in `part`, and 11 is the length of the end tag still to come:
  // 67108865 - 10 - 11 = 67108844 spaces. The total is one byte over 64 MiB.
  part.append(67108865 - part.size() - 11, ' ');
  part += "</workbook>";
  ASSERT_EQ(part.size(), 67108865u);
  const auto refused = load_workbook(ZipBuilder().add("xl/workbook.xml", std::move(part)).build());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(display(refused.error()), "too large: xml part bytes limit=67108864 saw=67108865");
}

TEST(LoadWorkbook, WorkbookPartWithoutSheets) {
  // There is no relationships part either; a package holding nothing but the workbook part loads
  // as a workbook without sheets, and so does a part with only an XML declaration.
  const auto bytes = ZipBuilder().add("xl/workbook.xml", "<workbook/>").build();
  EXPECT_TRUE(load_ok(bytes).sheets.empty());
  const auto no_root = ZipBuilder().add("xl/workbook.xml", "<?xml version=\"1.0\"?>").build();
  EXPECT_TRUE(load_ok(no_root).sheets.empty());
}

TEST(ResolvePartTarget, Table) {
  // Relative targets start from `xl/`, those with a leading slash from the package root. A `..`
  // too many stops at the root, so "../../x.xml" gives "x.xml". Percent escapes become bytes,
  // three of them forming one character in the `%E1%BB%87` row, while a `%` without two hex digits
  // after it stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"/xl/worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
      {"../xl/worksheets/sheet3.xml", "xl/worksheets/sheet3.xml"},
      {"./worksheets//sheet4.xml", "xl/worksheets/sheet4.xml"},
      {"../../x.xml", "x.xml"},
      {"  worksheets/sheet5.xml\n", "xl/worksheets/sheet5.xml"},
      {"worksheets/sheet%201.xml", "xl/worksheets/sheet 1.xml"},
      {"worksheets/%E1%BB%87.xml", "xl/worksheets/\xE1\xBB\x87.xml"},
      {"worksheets/100%.xml", "xl/worksheets/100%.xml"},
      {"worksheets/a&b.xml", "xl/worksheets/a&b.xml"},
      // References were decoded once, by the package reader: what looks like
      // one now is part of the name.
      {"worksheets/a&amp;b.xml", "xl/worksheets/a&amp;b.xml"},
  };
  for (const auto& [target, part] : cases) EXPECT_EQ(resolve_part_target(target), part) << target;
}

TEST(ResolvePartTarget, ATargetIsDecodedOnce) {
  // The attribute "a&amp;amp;b" holds the text "a&amp;b", the part's name.
  const auto bytes =
      ZipBuilder()
          .add("xl/workbook.xml",
               R"(<workbook xmlns:r="urn:r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)")
          .add(
              "xl/_rels/workbook.xml.rels",
              R"(<Relationships><Relationship Id="rId1" Target="worksheets/a&amp;amp;b.xml"/></Relationships>)")
          .add("xl/worksheets/a&amp;b.xml",
               testing::worksheet_xml(R"(<row r="1"><c r="A1"><v>5</v></c></row>)"))
          .add("xl/worksheets/a&b.xml", testing::worksheet_xml(R"(<row r="1"><c r="A1"><v>6</v></c></row>)"))
          .build();
  // The package holds both candidate parts, with 5 in `a&amp;b.xml` and 6 in `a&b.xml`. Decoding
  // the target a second time would still find a part and load without an error, so the cell's
  // value and the part name tell the two apart.
  const Workbook workbook = load_ok(bytes);
  ASSERT_EQ(workbook.sheets.size(), 1u);
  EXPECT_EQ(workbook.sheets[0].part_name, "xl/worksheets/a&amp;b.xml");
  EXPECT_EQ(cell_at(workbook.sheets[0], 0, 0)->value, StoredValue::num(5));
}

}  // namespace
}  // namespace zuzi_dez
