// Character marks and the formatting summary.

#include <gtest/gtest.h>

#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;

// Both arguments go into the XML as they are, so the caller must pass property markup and text
// that need no escaping.
std::string run(std::string_view rpr, std::string_view text) {
  return "<w:r><w:rPr>" + std::string(rpr) + "</w:rPr><w:t>" + std::string(text) + "</w:t></w:r>";
}

// The fields left at their defaults ask for no change; a RunMarks with nothing set is refused by
// set_range_marks further down.
RunMarks bold_on() {
  RunMarks marks;
  marks.bold = Toggle::On;
  return marks;
}

// Facts straight from the direct properties, enough for the summary rules.
RunFacts direct_facts(const std::optional<std::string>&, const velm_wml::WmlRun& run) {
  // The style id is ignored, so formatting inherited from a style doesn't show in these facts. A
  // property that is absent counts as off, and a run without properties gives the default facts.
  RunFacts facts;
  if (!run.rpr) return facts;
  facts.bold = run.rpr->b.value_or(false);
  facts.strike = run.rpr->strike.value_or(false);
  if (run.rpr->sz) facts.sz_half_pt = static_cast<std::uint32_t>(std::stoul(*run.rpr->sz));
  if (run.rpr->color) facts.color = run.rpr->color->text();
  if (run.rpr->shd && run.rpr->shd->fill) facts.shd_fill = run.rpr->shd->fill->text();
  return facts;
}

// The index must name an existing paragraph, since the pointer is dereferenced at once.
const velm_wml::WmlParagraph& para(const Doc& doc, std::size_t index) { return *para_at(doc, index); }

TEST(Marks, RangeEdgesDecideWhatIsFormatted) {
  Doc doc = load("<w:p><w:r><w:t>abcd</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>efgh</w:t></w:r></w:p>");
  // The range is passed end first on purpose: the command has to put the two positions in order.
  // It covers "cd", the whole empty paragraph and "ef".
  ASSERT_TRUE(set_range_marks(doc, {2, 2}, {0, 2}, bold_on()));
  const auto summary = marks_in_range(doc, {0, 0}, {2, 4}, direct_facts);
  // "ab" and "gh" lie outside the formatted range and stay plain, so the summary over the whole
  // document is mixed.
  EXPECT_EQ(summary.bold, MarkState::Mixed);
  EXPECT_EQ(summary.paras, 3u);
  // The first paragraph is cut in the middle: its mark stays alone.
  EXPECT_FALSE(para(doc, 0).ppr && para(doc, 0).ppr->rPr);
  // The empty paragraph lies wholly inside the range, and its paragraph mark is the one place that
  // can hold the formatting.
  ASSERT_TRUE(para(doc, 1).ppr && para(doc, 1).ppr->rPr);
  EXPECT_EQ(para(doc, 1).ppr->rPr->b, true);
  EXPECT_FALSE(para(doc, 2).ppr && para(doc, 2).ppr->rPr);
  // These ranges end exactly where runs were split. A run that merely touches a range edge must
  // not count, or "ab" would turn the first answer into Mixed.
  EXPECT_EQ(marks_in_range(doc, {0, 2}, {0, 4}, direct_facts).bold, MarkState::All);
  EXPECT_EQ(marks_in_range(doc, {0, 0}, {0, 2}, direct_facts).bold, MarkState::None);
  EXPECT_EQ(marks_in_range(doc, {2, 0}, {2, 2}, direct_facts).bold, MarkState::All);
  // The paragraph has no run element, yet a caret in it still reports one set of facts to show.
  EXPECT_EQ(marks_in_range(doc, {1, 0}, {1, 0}, direct_facts).runs, 1u);
}

TEST(Marks, WholeParagraphFormatsItsMarkAndEmptyRanges) {
  Doc doc = load("<w:p><w:r><w:t>abcd</w:t></w:r></w:p><w:p/>");
  // Offsets 0 to 4 take in the whole text, and that is what brings the paragraph mark into the
  // range as well.
  ASSERT_TRUE(set_range_marks(doc, {0, 0}, {0, 4}, bold_on()));
  EXPECT_EQ(para(doc, 0).ppr->rPr->b, true);
  // A collapsed range inside text has nothing to format, and marks with nothing set ask for
  // nothing, so both calls are refused.
  EXPECT_FALSE(set_range_marks(doc, {0, 1}, {0, 1}, bold_on()));
  EXPECT_FALSE(set_range_marks(doc, {0, 0}, {0, 3}, RunMarks{}));
  const std::size_t steps = doc.undo.size();
  // In an empty paragraph the same kind of collapsed range is accepted: it formats the paragraph
  // mark and makes one undo step.
  ASSERT_TRUE(set_range_marks(doc, {1, 0}, {1, 0}, bold_on()));
  EXPECT_EQ(doc.undo.size(), steps + 1);
  EXPECT_EQ(para(doc, 1).ppr->rPr->b, true);
  ASSERT_TRUE(doc_undo(doc));
  // The paragraph had no properties before, so undo must remove the whole properties element, not
  // just the bold inside it.
  EXPECT_FALSE(para(doc, 1).ppr);
}

TEST(Marks, WrittenValues) {
  Doc doc = load("<w:p>" + run("<w:u w:val=\"double\"/>", "ab") + "<w:r><w:t>cd</w:t></w:r></w:p>");
  RunMarks marks;
  // Font sizes are counted in half points, so 24 is 12 pt. The size is written a second time as
  // w:szCs for complex scripts.
  marks.size = 24;
  marks.fill = "FFFF00";
  marks.underline = Toggle::On;
  ASSERT_TRUE(set_range_marks(doc, {0, 0}, {0, 4}, marks));
  const std::string body = doc_test::saved_body(doc);
  // Turning underline on replaces the existing double line with a single one instead of keeping
  // the old kind.
  EXPECT_NE(body.find("<w:u w:val=\"single\"/>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/>"), std::string::npos)
      << body;
  RunMarks off;
  off.underline = Toggle::Off;
  ASSERT_TRUE(set_range_marks(doc, {0, 0}, {0, 4}, off));
  // Underline off is written as an explicit "none". Removing the element would let an underline
  // from a style show through.
  EXPECT_NE(doc_test::saved_body(doc).find("<w:u w:val=\"none\"/>"), std::string::npos);
}

TEST(Marks, StrikeOffRemovesOrWritesFalse) {
  RunMarks remove;
  remove.strike = Toggle::Off;
  remove.strike_off_removes = true;
  Doc doc = load("<w:p><w:r><w:t>ab</w:t></w:r><w:r><w:t>cd</w:t></w:r></w:p>");
  ASSERT_TRUE(set_range_marks(doc, {0, 0}, {0, 2}, remove));
  // The run had no properties, and the removing form must not leave an empty properties element
  // behind. The range stops at offset 2 of 4, so the paragraph mark isn't touched either.
  EXPECT_EQ(doc_test::saved_body(doc).find("<w:rPr>"), std::string::npos);
  RunMarks off = remove;
  off.strike_off_removes = false;
  ASSERT_TRUE(set_range_marks(doc, {0, 0}, {0, 2}, off));
  // The other form writes an explicit false, which also overrides a strike that a style would
  // supply.
  EXPECT_NE(doc_test::saved_body(doc).find("<w:strike w:val=\"0\"/>"), std::string::npos);
}

TEST(Marks, FontKeepsEastAsiaAndColourReplacesKeptChild) {
  // Second rFonts and color children stay untyped in the model.
  Doc doc = load("<w:p>" +
                 run("<w:rFonts w:ascii=\"A\"/><w:rFonts w:eastAsia=\"SimSun\"/><w:color w:val=\"111111\"/>"
                     "<w:color w:val=\"FF0000\" w:themeColor=\"accent1\"/>",
                     "ab") +
                 "</w:p>");
  RunMarks marks;
  marks.font = "Verdana";
  marks.color = "00FF00";
  ASSERT_TRUE(set_range_marks(doc, {0, 0}, {0, 2}, marks));
  const std::string saved = doc_test::saved_body(doc);
  // The range covers the whole paragraph, so the marks are also written into new paragraph
  // properties. Counting from their closing tag on leaves one rFonts and one color to find, those
  // of the run.
  const std::string body = saved.substr(saved.find("</w:pPr>"));  // the run, after the paragraph mark
  // The two rFonts children are merged: the new font takes the place of "A", while the East Asian
  // font is kept from the second child. Of the two colours neither old value may stay beside the
  // new one.
  EXPECT_EQ(doc_test::count_of(body, "<w:rFonts"), 1u) << body;
  EXPECT_EQ(doc_test::count_of(body, "<w:color"), 1u) << body;
  EXPECT_NE(body.find("w:eastAsia=\"SimSun\""), std::string::npos) << body;
  EXPECT_NE(body.find("w:ascii=\"Verdana\""), std::string::npos) << body;
}

TEST(Marks, TextsXmlCannotCarryAreRefused) {
  Doc doc = load("<w:p><w:r><w:t>abcd</w:t></w:r></w:p>");
  RunMarks marks;
  // XML 1.0 has no way to write this control character, not even as a character reference, so the
  // font name can't be saved.
  marks.font = std::string("Bad\x01Font");
  EXPECT_FALSE(set_range_marks(doc, {0, 0}, {0, 4}, marks));
  EXPECT_FALSE(insert_text_marked(doc, {0, 0}, "x", marks));
  // The font is cleared so that the next refusal can come from the colour alone. Its bytes FF FE
  // are not valid UTF-8.
  marks.font.reset();
  marks.color = "\xFF\xFE";
  EXPECT_FALSE(set_range_marks(doc, {0, 0}, {0, 4}, marks));
  // A refusal must happen before anything is changed: no undo step and no new generation.
  EXPECT_TRUE(doc.undo.empty());
  EXPECT_EQ(doc.generation, 0u);
}

TEST(Marks, TypedTextWithMarksGetsARunOfItsOwn) {
  Doc doc = load("<w:p><w:r><w:t>abcd</w:t></w:r></w:p>");
  // Empty text and an offset past the four characters are both refused before the paragraph is
  // split.
  EXPECT_FALSE(insert_text_marked(doc, {0, 2}, "", bold_on()));
  EXPECT_FALSE(insert_text_marked(doc, {0, 9}, "x", bold_on()));
  ASSERT_TRUE(insert_text_marked(doc, {0, 2}, "X\tY", bold_on()));
  EXPECT_EQ(doc_test::texts(doc), (std::vector<std::string>{"abX\tYcd"}));
  // The insertion cuts "abcd" at offset 2, giving the runs "ab", "X\tY" and "cd". The tab counts
  // as one character, so the middle span is three long.
  const auto spans = collect_run_spans(para(doc, 0).items);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[1].end - spans[1].start, 3u);
  EXPECT_EQ(spans[1].run->rpr->b, true);
  // Marks with nothing set are fine here, unlike in set_range_marks, because the inserted text is
  // itself a change.
  ASSERT_TRUE(insert_text_marked(doc, {0, 0}, "z", RunMarks{}));
  EXPECT_EQ(doc_test::texts(doc), (std::vector<std::string>{"zabX\tYcd"}));
}

TEST(Marks, SummaryMergeTable) {
  struct Case {
    const char* name;
    std::vector<RunFacts> runs;
    MarkState bold;
    // The size has a value just when the runs agree on one, while min_size holds the smallest size
    // seen.
    std::optional<std::uint32_t> size, min_size;
    FillSummary::Kind fill;
  };
  RunFacts bold;
  bold.bold = true;
  RunFacts plain;
  RunFacts big;
  big.sz_half_pt = 24;
  RunFacts small;
  small.sz_half_pt = 20;
  RunFacts filled;
  filled.shd_fill = "FF0000";
  // Sizes 24 and 20 leave the common size empty and give a minimum of 20; 24 twice fills both with
  // 24. With no runs at all the bold state is NoRuns but the fill is Mixed, so a reader of the
  // fill should look at the run count first.
  const Case cases[] = {
      {"bold and plain", {bold, plain}, MarkState::Mixed, {}, {}, FillSummary::Kind::None},
      {"two bold", {bold, bold}, MarkState::All, {}, {}, FillSummary::Kind::None},
      {"none", {}, MarkState::NoRuns, {}, {}, FillSummary::Kind::Mixed},
      {"sizes", {big, small}, MarkState::None, {}, 20, FillSummary::Kind::None},
      {"same size", {big, big}, MarkState::None, 24, 24, FillSummary::Kind::None},
      {"fill and none", {filled, plain}, MarkState::None, {}, {}, FillSummary::Kind::Mixed},
      {"same fill", {filled, filled}, MarkState::None, {}, {}, FillSummary::Kind::Value},
  };
  for (const Case& c : cases) {
    MarksSummary summary;
    // Runs are folded in one at a time, so the summary has to be right after each call and not
    // just at the end.
    for (const RunFacts& facts : c.runs) summary_add_run(summary, facts);
    EXPECT_EQ(summary.bold, c.bold) << c.name;
    EXPECT_EQ(summary.size, c.size) << c.name;
    EXPECT_EQ(summary.min_size, c.min_size) << c.name;
    EXPECT_EQ(summary.fill.kind, c.fill) << c.name;
    EXPECT_EQ(summary.runs, c.runs.size()) << c.name;
  }
}

TEST(Marks, UndoRestoresTheBytes) {
  Doc doc = load("<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>abcdef</w:t></w:r></w:p>");
  const std::string original = doc_to_xml(doc);
  // Offsets 1 to 4 split the run into "a", "bcd" and "ef". Undo must put the single run back, or
  // the saved text would differ even with the bold gone.
  ASSERT_TRUE(set_range_marks(doc, {0, 1}, {0, 4}, bold_on()));
  EXPECT_NE(doc_to_xml(doc), original);
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc_to_xml(doc), original);
}

TEST(Marks, VisitorsAndSourceSpans) {
  const std::string body = "<w:p><w:pPr><w:pStyle w:val=\"S\"/></w:pPr><w:r><w:t>ab</w:t></w:r></w:p>";
  Doc doc = load(body);
  std::vector<std::uint32_t> counts;
  // The visitor gets the paragraph's style id, the run and the length of its text, 2 for "ab".
  visit_para_runs(doc, 0,
                  [&](const std::optional<std::string>& style, const velm_wml::WmlRun&, std::uint32_t n) {
                    EXPECT_EQ(style, "S");
                    counts.push_back(n);
                  });
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{2}));
  const auto span = para_source_span(doc, 0).value();
  // The offsets count from the start of the whole source document, not of the body. Cutting from
  // the start tag to the end of the element gives the paragraph exactly as it was written.
  EXPECT_EQ(doc.xml.source.substr(span.start_tag_begin, span.element_end - span.start_tag_begin), body);
  EXPECT_FALSE(para_source_span(doc, 1));
}

}  // namespace
