// A pass stopped after some pages and resumed in steps gives exactly the
// layout of one pass, and the pages it shows on the way are exactly the
// whole layout's pages: bodies that cross pages with bordered groups,
// tables, keep-with-next chains, section breaks and floats, then every
// corpus document a page at a time.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corpus_fixture.hpp"
#include "page_fixture.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

using layout_test::paragraph;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The number in each text makes neighbouring paragraphs differ, so a line that is lost, doubled or
// out of order after a stop shows in the comparison. Counting starts at 0 again with each call.
std::string numbered_paragraphs(int count, std::string_view ppr = "") {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out +=
        paragraph("Line " + std::to_string(i) + " of a body long enough to fill several pages of text", ppr);
  }
  return out;
}

// Both cells of a row carry the row's number, so no two rows read alike. With 120 rows the table
// crosses pages, and a pass has to stop and resume inside it.
std::string table_rows(int rows) {
  std::string out =
      "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders><w:top w:val=\"single\" "
      "w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" "
      "w:sz=\"4\"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/><w:gridCol "
      "w:w=\"4000\"/></w:tblGrid>";
  for (int r = 0; r < rows; ++r) {
    out += "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
           paragraph("cell " + std::to_string(r)) +
           "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
           paragraph("second " + std::to_string(r)) + "</w:tc></w:tr>";
  }
  return out + "</w:tbl>";
}

// Given to every paragraph of a run, these equal borders form one group, which must stay open over
// a page end and over a stop.
const std::string kBorders =
    "<w:pBdr><w:top w:val=\"single\" w:sz=\"8\" w:space=\"4\"/><w:left w:val=\"single\" w:sz=\"8\" "
    "w:space=\"4\"/><w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"4\"/><w:right w:val=\"single\" "
    "w:sz=\"8\" "
    "w:space=\"4\"/></w:pBdr>";

// Section properties inside a paragraph end the section there, so they give the page size of the
// content before them. What follows the last break is laid out with the body's own page size.
const std::string kSectionBreak =
    "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"8419\"/><w:pgMar w:top=\"720\" w:right=\"720\" "
    "w:bottom=\"720\" w:left=\"720\" w:header=\"360\" w:footer=\"360\"/></w:sectPr></w:pPr></w:p>";

// The drawing is 1800000 EMU, or 5 cm, on each side and hangs on its own paragraph. Text of the
// paragraphs after it wraps around it, so a resumed pass must still know of a float placed
// earlier.
const std::string kFloat =
    "<w:p><w:r><w:drawing><wp:anchor behindDoc=\"0\" allowOverlap=\"1\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><wp:simplePos "
    "x=\"0\" "
    "y=\"0\"/><wp:positionH "
    "relativeFrom=\"margin\"><wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV "
    "relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx=\"1800000\" "
    "cy=\"1800000\"/><wp:wrapSquare wrapText=\"bothSides\"/></wp:anchor></w:drawing><w:t>float "
    "here</w:t></w:r></w:p>";

// Flows the body in steps of `step` settled pages and checks what a window
// would show after each against `full`, then the end result field by field.
void expect_resumed_equals_full(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                const std::vector<LayoutBlock>& blocks, const LayoutParts& parts,
                                const FootnotesPart& footnotes, const DocLayout& full, std::uint64_t step,
                                const std::string& where) {
  // The pass holds all progress between the steps; the context, tree and blocks are handed in
  // again with each one.
  PaginationPass pass = begin_pagination(ctx, blocks, nullptr, parts, footnotes);
  DocLayout preview;
  std::uint64_t stops = 0;
  // The call returns true once the body is used up. The target counts pages from the start: with 4
  // pages shown and a step of 2 it asks for 6. Counting from the preview keeps a step from falling
  // short when an earlier one settled more pages than asked.
  while (!paginate_more(pass, ctx, tree, blocks, preview.pages.size() + step)) {
    const std::size_t shown_before = preview.pages.size();
    extend_preview(pass, preview);
    ++stops;
    // Each stop has to show at least `step` new pages, which also keeps this loop from running
    // forever. A failed ASSERT leaves this function only, so the caller goes on with its next step
    // or document.
    ASSERT_GE(preview.pages.size(), shown_before + step) << where;
    ASSERT_LE(preview.pages.size(), full.pages.size()) << where;
    // Starts from page 0 each time, so that a page already shown is caught if a later step changes
    // it.
    for (std::size_t p = 0; p < preview.pages.size(); ++p) {
      ASSERT_EQ(preview.pages[p], full.pages[p]) << where << " page " << p << " after stop " << stops;
    }
    ASSERT_LE(preview.lines.size(), full.lines.size()) << where;
    for (std::size_t i = 0; i < preview.lines.size(); ++i)
      ASSERT_EQ(preview.lines[i], full.lines[i]) << where;
    // The loop above shows that the preview's lines are the first ones of the whole layout; this
    // one shows that none is missing. It relies on lines being in page order, since it ends at the
    // first line of a page not yet shown.
    for (std::size_t i = 0; i < full.lines.size() && full.lines[i].page < preview.pages.size(); ++i) {
      ASSERT_LT(i, preview.lines.size()) << where << ": a line of a shown page is missing";
    }
    for (std::size_t i = 0; i < preview.list_markers.size(); ++i) {
      ASSERT_EQ(preview.list_markers[i], full.list_markers[i]) << where;
    }
    for (std::size_t i = 0; i < preview.cell_boxes.size(); ++i) {
      ASSERT_EQ(preview.cell_boxes[i], full.cell_boxes[i]) << where;
    }
    // Sections and page size have to be complete at the first stop, although most of the body may
    // still be ahead.
    EXPECT_EQ(preview.sections, full.sections) << where;
    EXPECT_EQ(preview.page_width, full.page_width) << where;
    EXPECT_EQ(preview.page_height, full.page_height) << where;
  }
  const DocLayout resumed = finish_pagination(pass);
  // The fields are compared one by one first so that a failure names the field. The comparison of
  // the whole layout then takes in those not listed.
  EXPECT_EQ(resumed.pages, full.pages) << where;
  EXPECT_EQ(resumed.lines, full.lines) << where;
  EXPECT_EQ(resumed.blocks, full.blocks) << where;
  EXPECT_EQ(resumed.section_first_pages, full.section_first_pages) << where;
  EXPECT_EQ(resumed.cell_boxes, full.cell_boxes) << where;
  EXPECT_EQ(resumed.list_markers, full.list_markers) << where;
  EXPECT_TRUE(resumed == full) << where;
  // A pass that ran to its end in the first call would skip every check in the loop and still
  // match. A body of more than step + 1 pages must therefore stop at least once; a shorter one may
  // finish at once.
  if (full.pages.size() > step + 1) {
    EXPECT_GT(stops, 0u) << where << ": the pass never stopped";
  }
}

struct BodyCase {
  const char* name;
  std::string body;
};

TEST(ResumedPagination, StepsGiveTheWholeLayoutAndShowOnlyItsPages) {
  const std::vector<BodyCase> cases = {
      {"plain", numbered_paragraphs(160)},
      {"bordered group across pages",
       numbered_paragraphs(20) + numbered_paragraphs(90, kBorders) + numbered_paragraphs(30)},
      {"keep with next chain",
       numbered_paragraphs(40) + numbered_paragraphs(60, "<w:keepNext/>") + numbered_paragraphs(40)},
      {"table across pages", numbered_paragraphs(10) + table_rows(120) + numbered_paragraphs(10)},
      {"sections", numbered_paragraphs(50) + kSectionBreak + numbered_paragraphs(50) + kSectionBreak +
                       numbered_paragraphs(30)},
      {"page breaks", repeat(paragraph("before") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>", 12)},
      {"floats", repeat(numbered_paragraphs(25) + kFloat, 6)},
      {"one page", numbered_paragraphs(3)},
      {"empty", ""},
  };
  for (const BodyCase& c : cases) {
    auto loaded = layout_test::load_body(c.body);
    const std::vector<LayoutBlock> blocks = blocks_from_body(loaded->doc);
    LayoutContext ctx = layout_test::context();
    const DocLayout full = paginate_blocks(ctx, loaded->tree, blocks, nullptr, {}, std::nullopt);
    for (const std::uint64_t step : {1u, 2u, 5u}) {
      // Each run gets its own context, so nothing the full run or an earlier step left in one can
      // hide a difference.
      LayoutContext again = layout_test::context();
      expect_resumed_equals_full(again, loaded->tree, blocks, {}, std::nullopt, full, step,
                                 std::string(c.name) + " step " + std::to_string(step));
    }
  }
}

// Number of parts the corpus is split into, each a test of its own that can run beside the others.
constexpr std::size_t kResumedShards = 8;

class ResumedPaginationCorpus : public testing::TestWithParam<std::size_t> {};

TEST_P(ResumedPaginationCorpus, PageByPageEqualsOnePass) {
  const auto files = layout_test::corpus_documents();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  // Each shard takes every eighth file from its own number on: shard 3 reads 3, 11, 19 and so
  // forth. No file is read twice or left out.
  for (std::size_t index = GetParam(); index < files.size(); index += kResumedShards) {
    auto package = layout_test::load_package(files[index]);
    if (!package) continue;
    const std::vector<LayoutBlock> blocks = blocks_from_body(package->doc);
    LayoutContext ctx = prepare_layout_context(package->context_parts(), layout_test::system_fonts());
    // Media are set apart from the prepared context, and the same has to be done for the second
    // one below, or the two runs would not start from equal input.
    ctx.media = package->parts.media;
    const DocLayout full =
        paginate_blocks(ctx, package->tree, blocks, nullptr, package->parts, package->footnotes_part());
    // A document of one page has no page end at which the pass could stop and resume.
    if (full.pages.size() < 2) continue;
    LayoutContext again = prepare_layout_context(package->context_parts(), layout_test::system_fonts());
    again.media = package->parts.media;
    expect_resumed_equals_full(again, package->tree, blocks, package->parts, package->footnotes_part(), full,
                               1, files[index].filename().string());
  }
}

// The end of the range is not included, so the shards are 0 to 7. It has to use the same count as
// the loop's stride, or files would be missed or read twice.
INSTANTIATE_TEST_SUITE_P(Shards, ResumedPaginationCorpus, testing::Range<std::size_t>(0, kResumedShards));

}  // namespace
}  // namespace velm_layout
