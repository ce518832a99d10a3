// Paragraph flow on pages: spacing collapse, widow and orphan control, page
// breaks before, lines taller than a page, and border groups, on small
// bodies whose line geometry follows from their XML (exact line heights,
// default page with 13958 twips of body).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "page_fixture.hpp"
#include "para_flow.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

// Height in twips of each line made with exact(), and so the same number as its w:line. The body's
// 13958 twips hold 13 such lines, with 958 left over.
constexpr float kLine = 1000;

// Paragraph properties with fixed spacing in twips. The text in `more` goes behind the spacing
// element, so it can hold further properties but no attributes of the spacing.
std::string exact(int before, int after, std::string_view more = "") {
  return "<w:spacing w:before=\"" + std::to_string(before) + "\" w:after=\"" + std::to_string(after) +
         "\" w:line=\"1000\" w:lineRule=\"exact\"/>" + std::string(more);
}

// A paragraph of `n` lines (line breaks between them).
std::string lines_paragraph(int n, std::string_view ppr) {
  // One run holds all the lines, with a break before each but the first: n = 3 gives L0, break,
  // L1, break, L2. The texts are short, so the line count comes from the breaks and not from
  // wrapping.
  std::string runs = "<w:r>";
  for (int i = 0; i < n; ++i)
    runs += (i ? "<w:br/>" : "") + std::string("<w:t>L") + std::to_string(i) + "</w:t>";
  return "<w:p><w:pPr>" + std::string(ppr) + "</w:pPr>" + runs + "</w:r></w:p>";
}

// The loaded document and the context end with this call. The tests read the layout afterwards, so
// they may look only at what DocLayout itself holds.
DocLayout lay_out_body(std::string_view body) {
  auto loaded = layout_test::load_body(body);
  LayoutContext ctx = layout_test::context();
  return layout_parsed_body(loaded->doc, loaded->tree, ctx, {}, std::nullopt);
}

// The pointers lead into layout.lines, so the layout must be a named object that outlives them. In
// these bodies a paragraph's key is its index from 0.
std::vector<const LineBox*> lines_of(const DocLayout& layout, std::uint64_t key) {
  std::vector<const LineBox*> out;
  for (const LineBox& line : layout.lines) {
    if (line.para_key == key) out.push_back(&line);
  }
  return out;
}

TEST(ParaFlowGap, CollapseTable) {
  struct Case {
    const char* name;
    PrevParaSpacing previous;
    std::optional<std::string> style;
    ParagraphSpacingIn own;
    bool at_top;
    float gap;
  };
  // This paragraph ends with 240 of space after, and `contextual` below differs from it in one
  // flag only. Rows that use them with the same own spacing therefore show what that flag does.
  const PrevParaSpacing plain{std::string("Body"), 240, false, true, false, false};
  PrevParaSpacing contextual = plain;
  contextual.contextual = true;
  const PrevParaSpacing auto_numbered{std::string("Body"), 280, false, true, true, true};
  const Case cases[] = {
      {"larger of the two", plain, "Body", {120, false, false, false}, false, 240},
      {"before larger", plain, "Body", {400, false, false, false}, false, 400},
      {"contextual on second only", plain, "Body", {120, false, true, false}, false, 240},
      {"contextual on first only", contextual, "Body", {120, false, false, false}, false, 0},
      {"contextual on both", contextual, "Body", {120, false, true, false}, false, 0},
      {"contextual, other style", contextual, "Other", {120, false, true, false}, false, 240},
      {"autospacing numbered pair", auto_numbered, "Body", {0, true, false, true}, false, 0},
      {"autospacing before", PrevParaSpacing{}, std::nullopt, {0, true, false, false}, false, 280},
      {"autospacing at a page top", PrevParaSpacing{}, std::nullopt, {0, true, false, false}, true, 0},
      {"first paragraph", PrevParaSpacing{}, std::nullopt, {120, false, true, false}, false, 120},
  };
  // The gap is the larger space, not the sum: 240 after and 120 before give 240. A contextual
  // previous paragraph of the same style brings it to 0 even though the second still has its 120,
  // while the flag on the second alone leaves 240. Automatic space counts as 280, or as 0 at a
  // page top.
  for (const Case& c : cases) EXPECT_EQ(paragraph_gap(c.previous, c.style, c.own, c.at_top), c.gap) << c.name;
}

TEST(ParaFlowGap, LinesToPlaceWithAndWithoutWidowControl) {
  struct Case {
    std::size_t fitting, left;
    bool widow;
    std::size_t count;
    bool page_first;
  };
  const Case cases[] = {
      {3, 3, true, 3, false}, {2, 3, true, 1, true}, {2, 3, false, 2, false}, {4, 5, true, 3, false},
      {1, 5, true, 1, true},  {0, 1, true, 0, true}, {0, 4, false, 0, true},  {9, 4, true, 4, false},
  };
  for (const Case& c : cases) {
    // Reset for each row, so that a true from the row before cannot pass for this row's answer.
    bool page_first = false;
    EXPECT_EQ(lines_to_place(c.fitting, c.left, c.widow, page_first), c.count) << c.fitting << "/" << c.left;
    EXPECT_EQ(page_first, c.page_first) << c.fitting << "/" << c.left;
  }
}

TEST(ParaFlow, SpacingCollapsesBetweenParagraphsOnThePage) {
  struct Case {
    const char* first;
    const char* second;
    float distance;
  };
  const Case cases[] = {
      {"", "", 240},
      {"", "<w:contextualSpacing/>", 240},
      {"<w:contextualSpacing/>", "", 0},
      {"<w:contextualSpacing/>", "<w:contextualSpacing/>", 0},
  };
  for (const Case& c : cases) {
    const DocLayout layout = lay_out_body(lines_paragraph(1, exact(0, 240, c.first)) +
                                          lines_paragraph(1, exact(120, 0, c.second)));
    ASSERT_EQ(layout.lines.size(), 2u);
    // Tops are one line height plus the gap apart: 1000 + 240 = 1240 without contextual spacing on
    // the first paragraph, and 1000 with it. The pairs match the 240 and 120 rows of the gap
    // table, here read from XML.
    EXPECT_EQ(layout.lines[1].top - layout.lines[0].top, kLine + c.distance) << c.first << "|" << c.second;
  }
}

TEST(ParaFlow, SpaceBeforeAtAPageTopOnlyWhenTheFlowAsksForIt) {
  const float top = lay_out_body(lines_paragraph(1, exact(0, 0))).lines.at(0).top;
  // The document's first paragraph keeps its explicit space before, never the automatic one.
  EXPECT_EQ(lay_out_body(lines_paragraph(1, exact(600, 0))).lines.at(0).top, top + 600);
  const std::string autospacing =
      "<w:spacing w:beforeAutospacing=\"1\" w:after=\"0\" w:line=\"1000\" w:lineRule=\"exact\"/>";
  EXPECT_EQ(lay_out_body(lines_paragraph(1, autospacing)).lines.at(0).top, top);
  // A paragraph that a full page pushes on starts at the next page's top without it.
  std::string body;
  // Thirteen lines take 13000 of the 13958 twips. The 958 left are too few for another line, so
  // the paragraph with key 13 has to start page 1.
  for (int i = 0; i < 13; ++i) body += lines_paragraph(1, exact(0, 0));
  const DocLayout layout = lay_out_body(body + lines_paragraph(1, exact(600, 0)));
  const auto lines = lines_of(layout, 13);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->page, 1u);
  EXPECT_EQ(lines[0]->top, top);
}

TEST(ParaFlow, WidowAndOrphanControl) {
  struct Case {
    int filler;  // one-line paragraphs before
    int lines;
    bool widow;
    std::size_t stay;  // lines of the paragraph left on the first page
  };
  // 13 lines of 1000 fit a page.
  const Case cases[] = {
      {11, 3, true, 0}, {11, 3, false, 2}, {9, 5, true, 3},
      {9, 5, false, 4}, {12, 2, true, 0},  {0, 3, true, 3},
  };
  // Eleven fillers leave room for 2 lines. A controlled paragraph of 3 can leave neither 2 nor 1
  // there, so it moves whole; without control 2 stay. Nine fillers leave room for 4 of 5 lines,
  // and control keeps 3 so that 2 go on together.
  for (const Case& c : cases) {
    std::string body;
    for (int i = 0; i < c.filler; ++i) body += lines_paragraph(1, exact(0, 0));
    // Widow control is on when the properties do not mention it, so only the uncontrolled rows
    // need an element.
    body += lines_paragraph(c.lines, exact(0, 0, c.widow ? "" : "<w:widowControl w:val=\"0\"/>"));
    const DocLayout layout = lay_out_body(body);
    // The fillers take the keys from 0 to filler - 1, which makes the filler count the key of the
    // paragraph under test.
    const auto lines = lines_of(layout, static_cast<std::uint64_t>(c.filler));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines)) << c.filler << " " << c.lines;
    std::size_t stay = 0;
    for (const LineBox* line : lines) stay += line->page == 0 ? 1 : 0;
    EXPECT_EQ(stay, c.stay) << c.filler << " " << c.lines << " " << c.widow;
    // Starts at `stay` because the lines come in order: those kept on page 0 are first, and the
    // rest must all be on the very next page.
    for (std::size_t i = stay; i < lines.size(); ++i) EXPECT_EQ(lines[i]->page, 1u);
  }
}

TEST(ParaFlow, PageBreakBeforeAtThePageTopAddsNoPage) {
  const DocLayout top = lay_out_body(lines_paragraph(1, exact(0, 0, "<w:pageBreakBefore/>")));
  EXPECT_EQ(top.pages.size(), 1u);
  const DocLayout below =
      lay_out_body(lines_paragraph(1, exact(0, 0)) + lines_paragraph(1, exact(0, 0, "<w:pageBreakBefore/>")));
  ASSERT_EQ(below.lines.size(), 2u);
  EXPECT_EQ(below.lines[1].page, 1u);
  // Both lines are first on their page, so equal tops mean that the break left no space above the
  // second one.
  EXPECT_EQ(below.lines[1].top, below.lines[0].top);
}

// Runs of one-line texts; "|" between two texts is a page break in a run of its own.
std::string broken_paragraph(std::string_view texts, std::string_view ppr = exact(0, 0)) {
  std::string runs;
  std::string text;
  // Writes the text gathered so far as one run. Nothing is written for empty text, so "|" alone
  // gives a paragraph that holds just the break, and "A|" has no empty run behind its break.
  const auto flush = [&] {
    if (!text.empty()) runs += "<w:r><w:t>" + text + "</w:t></w:r>";
    text.clear();
  };
  for (const char c : texts) {
    if (c == '|') {
      flush();
      runs += "<w:r><w:br w:type=\"page\"/></w:r>";
    } else {
      text += c;
    }
  }
  // The text after the last bar has no bar to flush it; without this call "A|B" would lose its B.
  flush();
  return "<w:p><w:pPr>" + std::string(ppr) + "</w:pPr>" + runs + "</w:p>";
}

TEST(ParaFlowPageBreaks, TextAfterAPageBreakStartsTheNextPageAtItsTop) {
  struct Case {
    const char* name;
    std::string body;
    std::size_t pages;
  };
  const Case cases[] = {
      {"break between two runs", broken_paragraph("A|B"), 2},
      {"break ends a paragraph", broken_paragraph("A|") + broken_paragraph("B"), 2},
      {"break alone in a paragraph", broken_paragraph("A") + broken_paragraph("|") + broken_paragraph("B"),
       2},
      {"two breaks", broken_paragraph("A|X|B"), 3},
      {"break in a widow-controlled paragraph", lines_paragraph(2, exact(0, 0)) + broken_paragraph("A|B"), 2},
      {"break without widow control", broken_paragraph("A|B", exact(0, 0, "<w:widowControl w:val=\"0\"/>")),
       2},
  };
  // The top of a page's first line, taken from a body without breaks. A break that left an empty
  // line above B would put B lower than this.
  const float top = lay_out_body(broken_paragraph("A")).lines.at(0).top;
  for (const Case& c : cases) {
    const DocLayout layout = lay_out_body(c.body);
    EXPECT_EQ(layout.pages.size(), c.pages) << c.name;
    const LineBox* a = nullptr;
    const LineBox* b = nullptr;
    // A and B are found by their text, since their index differs from case to case. The lines of
    // lines_paragraph read L0 and L1 and cannot be mistaken for them.
    for (const LineBox& line : layout.lines) {
      for (const RunBox& run : line.runs) {
        if (line.text_of(run) == "A") a = &line;
        if (line.text_of(run) == "B") b = &line;
      }
    }
    ASSERT_TRUE(a != nullptr && b != nullptr) << c.name;
    EXPECT_EQ(a->page, 0u) << c.name;
    // B comes last in each body, so its page is the last one: page 2 for "A|X|B", counted from 0.
    EXPECT_EQ(b->page, c.pages - 1) << c.name;
    EXPECT_EQ(b->top, top) << c.name;
  }
}

TEST(ParaFlowPageBreaks, PageBreakBeforeMovesAParagraphBelowTextToTheNextPage) {
  const DocLayout layout =
      lay_out_body(broken_paragraph("A") + broken_paragraph("B", exact(0, 0, "<w:pageBreakBefore/>")) +
                   broken_paragraph("C"));
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.pages.size(), 2u);
  EXPECT_EQ(layout.lines[1].page, 1u);
  EXPECT_EQ(layout.lines[1].top, layout.lines[0].top);
  EXPECT_EQ(layout.lines[2].page, 1u);
  // The break belongs to B alone, so C follows directly below it on the same page.
  EXPECT_EQ(layout.lines[2].top, layout.lines[1].top + kLine);
}

TEST(ParaFlow, LineTallerThanThePageIsPlacedAndTheFlowGoesOn) {
  // 30000 twips are more than the 13958 of any page here. The line moves to page 1 because page 0
  // already has text, and must then be placed although it does not fit; moving it on again would
  // never end. It leaves no room, so the third line goes to page 2.
  const std::string tall = "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"30000\" w:lineRule=\"exact\"/>";
  const DocLayout layout = lay_out_body(lines_paragraph(1, exact(0, 0)) + lines_paragraph(1, tall) +
                                        lines_paragraph(1, exact(0, 0)));
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[1].page, 1u);
  EXPECT_EQ(layout.lines[2].page, 2u);
}

std::string bordered(std::string_view borders, std::string_view more = "") {
  return exact(0, 0, "<w:pBdr>" + std::string(borders) + "</w:pBdr>" + std::string(more));
}

// Border sizes are eighths of a point and spaces are whole points, with 20 twips to a point. Size
// 4 is 10 twips; a double edge takes three times that, 30, and a space of 1 adds 20 to make 50. A
// single edge of size 8 with space 2 gives 20 + 40 = 60. A left edge does not move the text down.
TEST(ParaFlowBorders, TopEdgeMovesTheTextDownByItsThicknessAndSpace) {
  const float plain = lay_out_body(lines_paragraph(1, exact(0, 0))).lines.at(0).top;
  struct Case {
    const char* edge;
    float shift;
  };
  const Case cases[] = {
      {"<w:top w:val=\"double\" w:sz=\"4\" w:space=\"0\"/>", 30},
      {"<w:top w:val=\"double\" w:sz=\"4\" w:space=\"1\"/>", 50},
      {"<w:top w:val=\"single\" w:sz=\"8\" w:space=\"2\"/>", 60},
      {"<w:left w:val=\"single\" w:sz=\"8\" w:space=\"2\"/>", 0},
  };
  for (const Case& c : cases) {
    const DocLayout layout = lay_out_body(lines_paragraph(1, bordered(c.edge)));
    EXPECT_EQ(layout.lines.at(0).top - plain, c.shift) << c.edge;
  }
}

TEST(ParaFlowBorders, GroupJoinsEqualBordersAndDrawsBetweenEdges) {
  const std::string box =
      "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\"/><w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\"/><w:right w:val=\"single\" w:sz=\"4\" "
      "w:space=\"0\"/>";
  const std::string between = "<w:between w:val=\"single\" w:sz=\"4\" w:space=\"1\"/>";
  // Same borders: one top edge (10 twips), the rest follow line after line.
  const DocLayout joined =
      lay_out_body(lines_paragraph(1, bordered(box)) + lines_paragraph(1, bordered(box)) +
                   lines_paragraph(1, bordered(box)));
  ASSERT_EQ(joined.lines.size(), 3u);
  // Edges between members of a group take no height. If each paragraph kept its own bottom and top
  // edge, the distance would be 1020.
  EXPECT_EQ(joined.lines[1].top - joined.lines[0].top, kLine);
  EXPECT_EQ(joined.lines[2].top - joined.lines[1].top, kLine);
  // Between edges: space 20 above and below a 10-twip rule.
  const DocLayout with_between =
      lay_out_body(lines_paragraph(1, bordered(box + between)) + lines_paragraph(1, bordered(box + between)) +
                   lines_paragraph(1, bordered(box)));
  ASSERT_EQ(with_between.lines.size(), 3u);
  EXPECT_EQ(with_between.lines[1].top - with_between.lines[0].top, kLine + 50);
  // The third has no between edge: none above it.
  EXPECT_EQ(with_between.lines[2].top - with_between.lines[1].top, kLine);
  // A paragraph without a between edge after one without: none either.
  const DocLayout first_without =
      lay_out_body(lines_paragraph(1, bordered(box)) + lines_paragraph(1, bordered(box + between)));
  EXPECT_EQ(first_without.lines.at(1).top - first_without.lines.at(0).top, kLine);
  // Different indents: the group closes (bottom edge, 10) and a new one opens (top edge, 10).
  const DocLayout split = lay_out_body(lines_paragraph(1, bordered(box)) +
                                       lines_paragraph(1, bordered(box, "<w:ind w:left=\"720\"/>")));
  // The borders are equal here, so the indent alone parts the two paragraphs.
  EXPECT_EQ(split.lines.at(1).top - split.lines.at(0).top, kLine + 20);
}

}  // namespace
}  // namespace velm_layout
