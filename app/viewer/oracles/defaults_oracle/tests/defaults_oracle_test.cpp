/*
 * Tests the section lookup, the per-document check, the new-document cases and the verdict on
 * small documents built in memory. `document` wraps a body in a minimal main part, and
 * `loaded_with` puts that text into the blank template's package and loads it, so the check sees a
 * real package without needing the corpus. The verdict test needs no document: it fills a report
 * by hand and raises one counter at a time.
 */
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_opc/raw.hpp>
#include <velm_opc/save.hpp>

#include "viewer/doc_state/blank_template.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/defaults_oracle/defaults_check.hpp"
#include "viewer/oracles/defaults_oracle/defaults_run.hpp"

namespace viewer::oracles {
namespace {

// Must end in "<w:body>": a test below cuts exactly those eight characters off to get a document
// without a body.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
// A4 portrait, so it differs from the landscape page the oracle applies and an unchanged section
// cannot pass as a new one. The spelling matters as well, because spans are compared with this
// text byte for byte.
constexpr std::string_view kSect =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\" w:code=\"9\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
    "w:bottom=\"1134\" w:left=\"1701\" w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>";

std::string document(std::string_view body) {
  return std::string(kHead) + std::string(body) + "</w:body></w:document>";
}

// The blank package with another main part (and without its styles part
// when asked), loaded as for display.
doc_state::LoadedDocx loaded_with(const std::string& xml, bool with_styles = true) {
  // The main part is swapped through a package save and a fresh load. Styles are dropped from the
  // loaded view afterwards, so the package bytes themselves still come from the full template.
  const auto blank = doc_state::blank_template();
  auto archive = velm_opc::open_zip(velm_opc::Bytes(blank.begin(), blank.end()));
  EXPECT_TRUE(archive.has_value());
  const velm_opc::PartEdit edit{"word/document.xml", velm_opc::as_bytes(xml)};
  auto bytes = velm_opc::save_package(*archive, std::span(&edit, 1), {});
  EXPECT_TRUE(bytes.has_value());
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  EXPECT_TRUE(loaded.has_value());
  if (!with_styles) loaded->styles.reset();
  return std::move(*loaded);
}

// One sectPr sits in a paragraph's properties and one at the end of the body; the lookup must find
// both, in document order.
TEST(DefaultsOracle, SectionSpansOfAMainPart) {
  const std::string two =
      document("<w:p><w:pPr>" + std::string(kSect) + "</w:pPr></w:p><w:p/>" + std::string(kSect));
  const auto spans = all_sect_spans(two);
  ASSERT_TRUE(spans.has_value());
  ASSERT_EQ(spans->size(), 2u);
  // Cutting the text at the span must give the whole element back, which pins start as its first
  // byte and end as one past its last.
  for (const SectSpan& s : *spans) {
    EXPECT_EQ(two.substr(s.start, s.end - s.start), kSect);
    EXPECT_EQ(text_of(s.pg_sz.w), "11906");
    EXPECT_EQ(text_of(s.pg_mar.left), "1701");
  }
  EXPECT_LT((*spans)[0].start, (*spans)[1].start);
  const auto body = body_sect_span(two);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->start, (*spans)[1].start);
  // A body without a sectPr gives an empty list, while text that is cut short or has no body gives
  // none; callers can tell the two apart.
  EXPECT_TRUE(all_sect_spans(document("<w:p/>"))->empty());
  EXPECT_FALSE(body_sect_span(document("<w:p/>")).has_value());
  EXPECT_FALSE(all_sect_spans("<w:document").has_value());
  EXPECT_FALSE(all_sect_spans(std::string(kHead.substr(0, kHead.size() - 8)) + "</w:document>").has_value());
}

TEST(DefaultsOracle, DocumentsOfOneAndOfSeveralSections) {
  struct Case {
    std::string body;
    bool with_styles;
    std::vector<std::string> failures;
    std::uint32_t files, skip_styles, applied, multi, matched;
  };
  // The numbers in each row are files, skip_styles, applied, multi and matched. In the second row
  // two sections give multi 1 and matched 2. The last row has no styles, so it is skipped before
  // it counts as a file.
  const Case cases[] = {
      {"<w:p><w:r><w:t>Một</w:t></w:r></w:p>" + std::string(kSect), true, {}, 1, 0, 1, 0, 1},
      {"<w:p><w:pPr>" + std::string(kSect) + "</w:pPr><w:r><w:t>Một</w:t></w:r></w:p><w:p/>" +
           std::string(kSect),
       true,
       {},
       1,
       0,
       1,
       1,
       2},
      // No section properties: the page cannot be applied.
      {"<w:p/>", true, {"x.docx: apply_doc_defaults TỪ CHỐI (file có sectPr lẫn styles.xml)"}, 1, 0, 0, 0, 0},
      {"<w:p/>" + std::string(kSect), false, {}, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DefaultsReport report;
    defaults_oracle_check_file(loaded_with(document(c.body), c.with_styles), "x.docx", report);
    EXPECT_EQ(report.failures, c.failures) << c.body;
    EXPECT_EQ(report.files, c.files) << c.body;
    EXPECT_EQ(report.skip_styles, c.skip_styles) << c.body;
    EXPECT_EQ(report.applied, c.applied) << c.body;
    EXPECT_EQ(report.multi_section_files, c.multi) << c.body;
    EXPECT_EQ(report.sections_matched, c.matched) << c.body;
    // Six created headings means one for each level from 1 to 6.
    if (c.applied == 1) {
      EXPECT_EQ(report.headings_created, 6u) << c.body;  // the blank defines no heading
    }
  }
}

TEST(DefaultsOracle, TheNewDocumentCasesPassOnTheBlankTemplate) {
  EXPECT_EQ(new_doc_case(doc_state::blank_template()), std::vector<std::string>{});
  EXPECT_EQ(new_doc_custom_case(doc_state::blank_template()), std::vector<std::string>{});
  // Starts with the letters of a zip signature but holds no archive. The case must stop at its
  // first failure, hence exactly one line.
  const std::uint8_t junk[] = {'P', 'K', 0, 0};
  const auto lines = new_doc_case(junk);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("new-doc: ", 0), 0u);
  EXPECT_EQ(optional_line_debug(240.0f), "Some(240.0)");
  EXPECT_EQ(optional_line_debug(276.5f), "Some(276.5)");
  EXPECT_EQ(optional_line_debug(std::nullopt), "None");
}

// The same report is carried through the steps, so each change lifts one guard: first nothing
// applied, then no multi-section file, then a pass, and last a single failure line that fails the
// run again.
TEST(DefaultsOracle, GuardsOfTheRun) {
  DefaultsReport t;
  DefaultsVerdict v = defaults_verdict(t);
  EXPECT_TRUE(v.failed);
  EXPECT_EQ(v.lines.back(), "DEFAULTS-ORACLE: 0 file áp được — thước hỏng");
  t.files = 2;
  t.applied = 2;
  v = defaults_verdict(t);
  EXPECT_TRUE(v.failed);
  EXPECT_EQ(v.lines.back(),
            "DEFAULTS-ORACLE: 0 file nhiều section — thước hỏng (đã đo 40/371 bằng grep, xem "
            "docs/map/FEATURES.md)");
  t.multi_section_files = 1;
  t.sections_matched = 3;
  v = defaults_verdict(t);
  EXPECT_FALSE(v.failed);
  EXPECT_EQ(v.lines[1],
            "DEFAULTS-ORACLE section (F-B 24/08): 1 file có >1 section · 3 sectPr đối chiếu đúng khổ MỚI "
            "(body + LỒNG)");
  t.failures.push_back("new-doc: x");
  v = defaults_verdict(t);
  EXPECT_TRUE(v.failed);
  EXPECT_NE(v.lines[0].find("· new-doc 1 · FAIL 1"), std::string::npos) << v.lines[0];
}

}  // namespace
}  // namespace viewer::oracles
