// Pagination over small bodies: empty bodies, section switches of every
// kind, header space, footnote heights, page geometry without room, and
// checkpoints.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "block_flow.hpp"
#include "page_fixture.hpp"
#include "velm_layout/cursor_page.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

using layout_test::paragraph;
using layout_test::part;

// A paragraph one exact line of `height` twips tall.
std::string tall_paragraph(std::string_view text, int height, std::string_view more_ppr = "") {
  // The exact line rule takes the font out of the height, and zero space before and after lets
  // such paragraphs stack at exactly `height` each, so the tests can work out page breaks by hand.
  // `more_ppr` goes inside the same paragraph properties, after the spacing.
  return paragraph(text, "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" + std::to_string(height) +
                             "\" w:lineRule=\"exact\"/>" + std::string(more_ppr));
}

DocLayout lay_out(std::string_view body, const LayoutParts& parts = {},
                  const FootnotesPart& footnotes = std::nullopt) {
  // The parsed body and the context end with this call and only the layout is returned. Tests that
  // look at the context afterwards, or lay out twice with it, call layout_parsed_body themselves.
  auto loaded = layout_test::load_body(body);
  LayoutContext ctx = layout_test::context();
  return layout_parsed_body(loaded->doc, loaded->tree, ctx, parts, footnotes);
}

// Gathers every page that holds a line of the paragraph. A paragraph split over a break gives two
// pages and an unknown key gives an empty set, so comparing with a set of one page also proves
// that the paragraph is there and whole.
std::set<std::uint64_t> pages_of_paragraph(const DocLayout& layout, std::uint64_t key) {
  std::set<std::uint64_t> pages;
  for (const LineBox& line : layout.lines) {
    if (line.para_key == key) pages.insert(line.page);
  }
  return pages;
}

// With no section properties in the body, one section is still made from the defaults, an A4 page
// of 11906 by 16838 twips. No block ends it, so its last block is the kNoLastBlock marker and not
// an index.
TEST(Pagination, EmptyBodyGivesOnePageAndOneDefaultSection) {
  const DocLayout layout = lay_out("");
  EXPECT_EQ(layout.pages.size(), 1u);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_TRUE(layout.blocks.empty());
  ASSERT_EQ(layout.sections.size(), 1u);
  EXPECT_EQ(layout.sections[0].last_block, kNoLastBlock);
  EXPECT_EQ(layout.sections[0].page_w, 11906);
  EXPECT_EQ(layout.section_first_pages, std::vector<std::uint64_t>{0});
  EXPECT_EQ(layout.page_width, 11906);
  EXPECT_EQ(layout.page_height, 16838);
  EXPECT_FALSE(layout.has_checkboxes);
}

// The body's closing section properties count as a block of their own: they take a checkpoint and
// are the section's last block, index 0, though they give no line.
TEST(Pagination, SectionPropertiesAloneGiveOneCheckpointAndNoLines) {
  const DocLayout layout = lay_out("<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>");
  EXPECT_EQ(layout.pages.size(), 1u);
  EXPECT_EQ(layout.blocks.size(), 1u);
  EXPECT_TRUE(layout.lines.empty());
  ASSERT_EQ(layout.sections.size(), 1u);
  EXPECT_EQ(layout.sections[0].last_block, 0u);
  EXPECT_EQ(layout.page_width, 12240);
}

// The page is a zero-based index, so 1 means that the second section starts on the second page and
// 0 that it goes on where the first one ended.
struct SwitchCase {
  const char* name;
  std::string first_section;  // sectPr children of the first section
  std::uint64_t second_section_page;
};

// One tall paragraph, then the paragraph that ends the first section, then
// the second section's paragraph.
TEST(Pagination, SectionSwitches) {
  const SwitchCase cases[] = {
      {"next page (no type)", "", 1},
      {"next page", "<w:type w:val=\"nextPage\"/>", 1},
      {"odd page", "<w:type w:val=\"oddPage\"/>", 1},
      {"even page", "<w:type w:val=\"evenPage\"/>", 1},
      {"continuous", "<w:type w:val=\"continuous\"/>", 0},
  };
  for (const auto& c : cases) {
    // The type under test stands on the first section. The second section's own type follows from
    // the expected page: continuous for page 0, nextPage for page 1.
    const std::string body = tall_paragraph("A", 2000) +
                             paragraph("end", "<w:sectPr>" + c.first_section + "</w:sectPr>") +
                             paragraph("B") + "<w:sectPr><w:type w:val=\"" +
                             (c.second_section_page == 0 ? "continuous" : "nextPage") + "\"/></w:sectPr>";
    const DocLayout layout = lay_out(body);
    ASSERT_EQ(layout.sections.size(), 2u) << c.name;
    // The four blocks are the paragraphs A, end and B and the closing section properties. B is
    // therefore paragraph key 2 in the check below.
    EXPECT_EQ(layout.blocks.size(), 4u) << c.name;
    EXPECT_EQ(layout.section_first_pages, (std::vector<std::uint64_t>{0, c.second_section_page})) << c.name;
    EXPECT_EQ(pages_of_paragraph(layout, 2), std::set<std::uint64_t>{c.second_section_page}) << c.name;
    EXPECT_EQ(layout.pages.size(), c.second_section_page + 1) << c.name;
  }
}

// The first section's geometry, then a continuous section whose smaller
// page ends above the current y: a new page begins.
TEST(Pagination, ContinuousSectionWithAShorterPageMovesOnWhenTheTextIsPastItsBottom) {
  // A alone takes y from 1440 to at least 10440, while the second section's body ends at 6000 -
  // 1440 = 4560. Continuing on the same page is impossible, so B goes to page 1 although its
  // section is continuous.
  const std::string body = tall_paragraph("A", 9000) + paragraph("end", "<w:sectPr/>") + paragraph("B") +
                           "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"11906\" w:h=\"6000\"/>"
                           "</w:sectPr>";
  const DocLayout layout = lay_out(body);
  EXPECT_EQ(layout.section_first_pages, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(pages_of_paragraph(layout, 2), std::set<std::uint64_t>{1});
  EXPECT_EQ(layout.page_height, 16838);  // the first section's
}

// Drives switch_section directly on a hand-built claim, since the state between two switches can't
// be seen from a whole layout. The body runs from 1440 to 16838 - 1440 = 15398.
TEST(Pagination, NextPageSectionOnAnEmptyPageMakesNoBlankPage) {
  auto loaded = layout_test::load_body(paragraph("x"));
  LayoutContext ctx = layout_test::context();
  HfClaim claim;
  claim.sections = {SectionLayout{0}, SectionLayout{kNoLastBlock}};
  claim.hf_content.resize(2);
  claim.body_top = 1440;
  claim.body_bottom = 15398;
  PageCursor cursor = start_cursor(claim);
  switch_section(cursor, ctx, claim, 1, 1);
  EXPECT_EQ(cursor.pages.size(), 1u);
  EXPECT_EQ(cursor.geometry.page, 0u);
  // The second section still records its first page, the same page 0 as the first section.
  EXPECT_EQ(cursor.section_first_pages, (std::vector<std::uint64_t>{0, 0}));
  // Moving y off the top is enough to make the page count as used, with no line or mark on it, so
  // the same switch now opens a page.
  cursor.geometry.y += 100;
  switch_section(cursor, ctx, claim, 1, 1);
  EXPECT_EQ(cursor.geometry.page, 1u);
}

// A header starts at its distance from the paper's edge and the body may not begin before it ends:
// 720 + 3000 = 3720, which is below the 1440 margin. The footer works the same way from the foot:
// 16838 - 720 - 2000 = 14118, above the margin's 15398.
TEST(Pagination, HeaderTallerThanTheTopMarginPushesTheBodyDown) {
  LayoutParts parts;
  parts.headers.push_back(HeaderFooterPart{
      "header1.xml", {"rIdH"}, layout_test::read_hf(part("hdr", tall_paragraph("Head", 3000)))});
  parts.footers.push_back(HeaderFooterPart{
      "footer1.xml", {"rIdF"}, layout_test::read_hf(part("ftr", tall_paragraph("Foot", 2000)))});
  const std::string body = paragraph("A") +
                           "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                           "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>"
                           "<w:pgMar w:top=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:right=\"1440\" "
                           "w:header=\"720\" w:footer=\"720\"/></w:sectPr>";
  const DocLayout layout = lay_out(body, parts);
  ASSERT_FALSE(layout.blocks.empty());
  // The first checkpoint holds the geometry before any block is laid, so y still equals the top.
  EXPECT_EQ(layout.blocks[0].geometry.top, 3720.0f);
  EXPECT_EQ(layout.blocks[0].geometry.y, 3720.0f);
  EXPECT_EQ(layout.blocks[0].geometry.bottom, 16838.0f - 720 - 2000);
  ASSERT_EQ(layout.sections.size(), 1u);
  EXPECT_EQ(layout.sections[0].header_rel, "rIdH");

  // A root that is not a header in the WordprocessingML namespace counts as none.
  LayoutParts foreign;
  foreign.headers.push_back(HeaderFooterPart{
      "header1.xml",
      {"rIdH"},
      layout_test::read_hf("<w:hdr xmlns:w=\"urn:other\">" + tall_paragraph("Head", 3000) + "</w:hdr>")});
  // With no header counted, the body falls back to the top margin of 1440.
  EXPECT_EQ(lay_out(body, foreign).blocks[0].geometry.top, 1440.0f);
}

// Calls claim_header_footer_space alone to see what each section ends up with. The second section
// names only an even header, so its default header comes from the section before.
TEST(Pagination, SectionWithOnlyAnEvenHeaderKeepsThePreviousDefaultHeader) {
  LayoutParts parts;
  parts.headers.push_back(HeaderFooterPart{
      "header1.xml", {"rIdH"}, layout_test::read_hf(part("hdr", tall_paragraph("Head", 3000)))});
  auto loaded = layout_test::load_body(
      paragraph("A", "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>") +
      paragraph("B") + "<w:sectPr><w:headerReference w:type=\"even\" r:id=\"rIdX\"/></w:sectPr>");
  LayoutContext ctx = layout_test::context();
  const HfClaim claim =
      claim_header_footer_space(ctx, blocks_from_body(loaded->doc), nullptr, parts, std::nullopt, true);
  ASSERT_EQ(claim.hf_content.size(), 2u);
  EXPECT_NE(claim.hf_content[1].header, nullptr);
  // Both sections point at the same header content. The section's own reading is left as the
  // document has it, so header_rel stays empty and the inheritance shows only in hf_content.
  EXPECT_EQ(claim.hf_content[1].header, claim.hf_content[0].header);
  EXPECT_FALSE(claim.sections[1].header_rel.has_value());
}

// Each value takes a different way out: width 100 is raised to the floor of 144, height 40000 is
// dropped for the default 16838, top -50 becomes 0, " 900 " is read despite its blanks, and "abc"
// leaves the default 1440.
TEST(Pagination, SectionValuesOutOfRangeAreIgnoredOrFloored) {
  auto loaded = layout_test::load_body(
      "<w:sectPr><w:pgSz w:w=\"100\" w:h=\"40000\"/><w:pgMar w:top=\"-50\" w:left=\" 900 \" "
      "w:right=\"abc\"/><w:type w:val=\"continuous\"/></w:sectPr>");
  const auto& section = std::get<velm_wml::WmlSection>(loaded->doc.body->blocks.at(0).second);
  const SectionLayout s = read_section(section);
  EXPECT_EQ(s.page_w, 144);
  EXPECT_EQ(s.page_h, 16838);
  EXPECT_EQ(s.margin_top, 0);
  EXPECT_EQ(s.margin_left, 900);
  EXPECT_EQ(s.margin_right, 1440);
  EXPECT_TRUE(s.continuous);
}

// One separator and two ordinary notes. Note 1 has an exact line of 500 twips, so its height is
// known beforehand; note 2 spells out the type "normal" and must be measured like a note without a
// type.
const char* const kFootnotes =
    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
    "<w:footnote w:id=\"1\"><w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"500\" "
    "w:lineRule=\"exact\"/></w:pPr><w:r><w:t>Note</w:t></w:r></w:p></w:footnote>"
    "<w:footnote w:id=\"2\" w:type=\"normal\"><w:p><w:r><w:t>Two</w:t></w:r></w:p></w:footnote>";

TEST(Pagination, FootnoteHeightsAreMeasuredAndClearedByAFullLayout) {
  auto loaded = layout_test::load_body(paragraph("A"));
  LayoutContext ctx = layout_test::context();
  const std::string notes = part("footnotes", kFootnotes);
  layout_parsed_body(loaded->doc, loaded->tree, ctx, {}, layout_test::read_footnotes(notes));
  // Only the ordinary notes get an entry by id. The separator, id -1, is kept out of the map and
  // measured into footnote_sep instead.
  ASSERT_EQ(ctx.footnote_heights.size(), 2u);
  EXPECT_EQ(ctx.footnote_heights.at(1), 500.0f);
  EXPECT_GT(ctx.footnote_heights.at(2), 0.0f);
  EXPECT_FALSE(ctx.footnote_heights.contains(-1));
  EXPECT_GT(ctx.footnote_sep, 0.0f);

  // Text that merely contains the root's prefixed name is not a footnotes part.
  layout_parsed_body(loaded->doc, loaded->tree, ctx, {},
                     layout_test::read_footnotes("<x:root xmlns:x=\"urn:x\"><!-- <w:footnotes --></x:root>"));
  EXPECT_TRUE(ctx.footnote_heights.empty());

  // Fills the heights again first, so that the empty map after the next call shows that a layout
  // without footnotes clears them.
  layout_parsed_body(loaded->doc, loaded->tree, ctx, {}, layout_test::read_footnotes(notes));
  layout_parsed_body(loaded->doc, loaded->tree, ctx, {}, std::nullopt);
  EXPECT_TRUE(ctx.footnote_heights.empty());
  EXPECT_EQ(ctx.footnote_sep, 0.0f);
}

// Paper too small for any line, or margins that cross: every page still
// takes at least one line, and the layout ends.
TEST(Pagination, PagesWithoutRoomStillTakeALineEach) {
  // The first paper is 144 twips high under default margins of 1440 each. In the second the
  // margins add up to 18000 on a height of 16838 and to 14000 on a width of 11906. Both leave the
  // body's bottom above its top.
  const char* const sections[] = {
      "<w:sectPr><w:pgSz w:w=\"144\" w:h=\"144\"/></w:sectPr>",
      "<w:sectPr><w:pgMar w:top=\"9000\" w:bottom=\"9000\" w:left=\"7000\" w:right=\"7000\"/></w:sectPr>",
  };
  for (const char* section : sections) {
    const DocLayout layout =
        lay_out(paragraph("one two") + paragraph("three") + paragraph("four five six") + section);
    ASSERT_GE(layout.lines.size(), 3u) << section;
    std::set<std::uint64_t> used;
    for (const LineBox& line : layout.lines) {
      ASSERT_LT(line.page, layout.pages.size()) << section;
      used.insert(line.page);
    }
    // The first check rules out blank pages and the second then leaves exactly one line to each
    // page. Without the forced line a break could repeat forever, as no new page has more room.
    EXPECT_EQ(used.size(), layout.pages.size()) << section;
    EXPECT_EQ(layout.pages.size(), layout.lines.size()) << section;
  }
}

TEST(Pagination, LongBodyBreaksIntoPagesWithACheckpointPerBlock) {
  std::string body;
  for (int i = 0; i < 40; ++i) body += tall_paragraph("Line " + std::to_string(i), 1000);
  const DocLayout layout = lay_out(body);
  EXPECT_EQ(layout.blocks.size(), 40u);
  // 13958 twips of body per page: 13 lines of 1000 each.
  EXPECT_EQ(layout.pages.size(), 4u);
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    EXPECT_EQ(layout.lines[i].para_key, i);
    EXPECT_EQ(layout.lines[i].page, i / 13);
    EXPECT_EQ(layout.blocks[i].para_no, i);
    // A checkpoint is taken before its block is laid, so block i has i lines before it.
    EXPECT_EQ(layout.blocks[i].n_lines, i);
  }
}

// Rebuilds a cursor from a finished layout by moving its pages and lines out; the checkpoints stay
// in `layout` and can still be read. Restoring must cut the later pages and also strip the marks
// from page 0, which is why that page is compared with a fresh LayoutPage.
TEST(Pagination, RestoringTheFirstCheckpointLeavesOneEmptyPage) {
  std::string body;
  for (int i = 0; i < 20; ++i) body += tall_paragraph("Line", 1000);
  DocLayout layout = lay_out(body);
  ASSERT_GT(layout.pages.size(), 1u);
  PageCursor cursor;
  cursor.pages = std::move(layout.pages);
  cursor.lines = std::move(layout.lines);
  cursor.section_first_pages = layout.section_first_pages;
  restore_checkpoint(cursor, layout.blocks[0]);
  ASSERT_EQ(cursor.pages.size(), 1u);
  EXPECT_EQ(cursor.pages[0], LayoutPage{});
  EXPECT_TRUE(cursor.lines.empty());
  EXPECT_EQ(cursor.section_first_pages, std::vector<std::uint64_t>{0});
  EXPECT_EQ(cursor.geometry.y, 1440.0f);
  // The restored cursor is again at the start of an empty page, waiting for its first mandatory
  // line.
  EXPECT_TRUE(cursor.pending_mandatory);
}

// Only the paragraph with no content passes. A single preserved space or a tab counts as content,
// though neither prints anything. None of the four carries section properties, so the answer comes
// from the content alone.
TEST(Pagination, EmptySectionMarkIsRecognised) {
  auto loaded = layout_test::load_body(
      "<w:p/><w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>"
      "<w:p><w:r><w:tab/></w:r></w:p>" +
      paragraph("x"));
  const auto paragraphs = blocks_from_body(loaded->doc);
  ASSERT_EQ(paragraphs.size(), 4u);
  EXPECT_TRUE(is_empty_section_mark(*paragraphs[0].paragraph));
  EXPECT_FALSE(is_empty_section_mark(*paragraphs[1].paragraph));
  EXPECT_FALSE(is_empty_section_mark(*paragraphs[2].paragraph));
  EXPECT_FALSE(is_empty_section_mark(*paragraphs[3].paragraph));
}

TEST(Pagination, AnyCheckBoxRunMarksTheLayout) {
  const std::string box =
      R"(<w:p><w:sdt><w:sdtPr><w14:checkbox xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml">)"
      R"(<w14:checked w14:val="1"/><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/>)"
      R"(</w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:t>X</w:t></w:r></w:sdtContent></w:sdt></w:p>)";
  EXPECT_FALSE(lay_out(paragraph("plain")).has_checkboxes);
  // The box stands in the second block, after plain text, so the flag must come from looking past
  // the first paragraph.
  EXPECT_TRUE(lay_out(paragraph("plain") + box).has_checkboxes);
}

// Converting a float outside the integer's range is undefined in C++, so the ends are pinned here:
// NaN gives 0 and huge values stop at the limits. Fractions are cut toward zero, so -3.7 gives -3
// and not -4.
TEST(Pagination, PageLengthsConvertBySaturatingTruncation) {
  EXPECT_EQ(page_length_i32(std::nanf("")), 0);
  EXPECT_EQ(page_length_i32(1e12f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(page_length_i32(-1e12f), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(page_length_i32(100.9f), 100);
  EXPECT_EQ(page_length_i32(-3.7f), -3);
}

TEST(Pagination, TableRowOfEightyLinesLosesNoTextAcrossPages) {
  // One row, one cell, eighty paragraphs of one line each: more than an A4
  // page holds, so the row goes on to the next page instead of being cut off
  // at the bottom margin.
  std::string cell;
  std::size_t characters = 0;
  for (int i = 1; i <= 80; ++i) {
    const std::string text = "Line" + std::to_string(i);
    // Adds up to 9 x 5 + 71 x 6 = 471 characters. The texts hold no spaces and the final
    // comparison counts one glyph for each character, so a text that forms ligatures would break
    // it.
    characters += text.size();
    cell += paragraph(text, R"(<w:spacing w:before="0" w:after="0"/>)");
  }
  const std::string body =
      R"(<w:tbl><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4"/>)"
      R"(<w:bottom w:val="single" w:sz="4"/></w:tblBorders></w:tblPr>)"
      R"(<w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc>)" +
      cell + "</w:tc></w:tr></w:tbl>" +
      R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
      R"(<w:pgMar w:top="1440" w:bottom="1440" w:left="1440" w:right="1440"/></w:sectPr>)";
  const DocLayout layout = lay_out(body);
  ASSERT_EQ(layout.pages.size(), 2u);
  std::size_t glyphs = 0;
  for (const LayoutPage& page : layout.pages) {
    ASSERT_FALSE(page.glyphs.empty());
    for (const PositionedGlyph& glyph : page.glyphs) {
      ++glyphs;
      EXPECT_GT(glyph.y, 1440);
      EXPECT_LE(glyph.y, 16838 - 1440);
    }
    // The row's border closes at the bottom of the first piece and opens
    // again at the top of the second.
    std::size_t horizontal = 0;
    // Picks out horizontal borders by shape: nearly as wide as the 4000-twip column and thin, as
    // size 4 is half a point or 10 twips. The table sets only top and bottom borders, so each page
    // shows two.
    for (const FillRect& rect : page.rects) horizontal += rect.w > 3000 && rect.h < 100 ? 1 : 0;
    EXPECT_EQ(horizontal, 2u);
  }
  EXPECT_EQ(glyphs, characters);
}

}  // namespace
}  // namespace velm_layout
