/*
 * Exercises the format check from its parts up to a full run: region choice, the changed byte
 * window, the paragraph check, report folding, the verdict guards, then corpus files on disk.
 * Small documents are generated as XML; some are parsed in memory, others are packed into docx
 * files with an index for the tests that go through paths. Expected Vietnamese lines are compared
 * as text, so rewording a message in the oracle means changing it here too.
 */
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <velm_doc/doc.hpp>
#include <velm_opc/raw.hpp>
#include <velm_opc/save.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_test_support/files.hpp>

#include "viewer/doc_state/blank_template.hpp"
#include "viewer/oracles/fmt_oracle/fmt_check.hpp"
#include "viewer/oracles/fmt_oracle/fmt_file.hpp"
#include "viewer/oracles/fmt_oracle/fmt_run.hpp"

namespace viewer::oracles {
namespace {

constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A main part holding one paragraph per text.
std::string document_xml(const std::vector<std::string>& texts) {
  std::string body;
  for (const std::string& text : texts) {
    // Empty text becomes a paragraph without a run, which gives the zero-length case. Other text
    // goes in unescaped, so it must not hold characters special to XML, such as an ampersand;
    // xml:space keeps its outer blanks.
    body += text.empty() ? "<w:p/>" : "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"" +
         std::string(kW) + "\"><w:body>" + body +
         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
         "w:bottom=\"1134\" w:left=\"1701\" w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>"
         "</w:body></w:document>";
}

velm_doc::Doc doc_of(const std::vector<std::string>& texts) {
  auto doc = velm_doc::doc_from_xml(document_xml(texts));
  EXPECT_TRUE(doc.has_value());
  return std::move(*doc);
}

// The blank document's package with another main part, as a corpus file.
std::filesystem::path corpus_with(std::string_view name,
                                  const std::vector<std::vector<std::string>>& documents,
                                  const std::string& styles = "") {
  const std::filesystem::path root = velm_test_support::temp_path(name);
  std::filesystem::create_directories(root / "corpus" / "docx");
  // The blank template supplies the rest of the package; only the main part, and the styles part
  // when styles is given, is replaced.
  const auto blank = doc_state::blank_template();
  auto archive = velm_opc::open_zip(velm_opc::Bytes(blank.begin(), blank.end()));
  EXPECT_TRUE(archive.has_value());
  std::string index;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string xml = document_xml(documents[i]);
    std::vector<velm_opc::PartEdit> edits{{"word/document.xml", velm_opc::as_bytes(xml)}};
    if (!styles.empty()) edits.push_back({"word/styles.xml", velm_opc::as_bytes(styles)});
    auto bytes = velm_opc::save_package(*archive, edits, {});
    EXPECT_TRUE(bytes.has_value());
    const std::string file = fmt::format("d{}.docx", i);
    velm_test_support::write_file(
        root / "corpus" / "docx" / file,
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // One JSON object per line, with the path relative to the corpus directory, which is also how
    // the tests name the files.
    index += "{\"path\":\"docx/" + file + "\"}\n";
  }
  velm_test_support::write_file(root / "corpus" / "index.jsonl", index);
  return root;
}

TEST(FmtOracle, ScenariosFollowTheParagraphLengths) {
  struct Case {
    std::vector<std::string> texts;
    std::vector<std::string> expected;  // "name a.b-c.d"
  };
  // Two one-character paragraphs yield nothing. Two characters are enough for hai-doan but not for
  // the single-paragraph regions; four are. hai-doan runs from one character into its first
  // paragraph to one character before the end of its second: cdef has four, hence 0.1-1.3. The
  // last case ends in an empty paragraph and dau-toi-cuoi still reaches it, at 3.0.
  const Case cases[] = {
      {{"a", "b"}, {}},
      {{"abcd"}, {"trong-mot-doan 0.1-0.3", "tron-doan 0.0-0.4", "caret-rong 0.1-0.1"}},
      {{"a", "bc", "de"}, {"hai-doan 1.1-2.1", "dau-toi-cuoi 0.0-2.2"}},
      {{"ab", "cdef", "gh", ""},
       {"trong-mot-doan 1.1-1.3", "tron-doan 1.0-1.4", "caret-rong 1.1-1.1", "hai-doan 0.1-1.3",
        "dau-toi-cuoi 0.0-3.0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const FmtScenario& s : fmt_scenarios(doc_of(c.texts))) {
      got.push_back(std::string(s.name) + " " + std::to_string(s.start_para) + "." +
                    std::to_string(s.start_offset) + "-" + std::to_string(s.end_para) + "." +
                    std::to_string(s.end_offset));
    }
    EXPECT_EQ(got, c.expected) << testing::PrintToString(c.texts);
  }
}

TEST(FmtOracle, ChangedWindowIsBetweenCommonPrefixAndSuffix) {
  struct Case {
    std::string_view before, after;
    std::size_t start, end;
  };
  // Offsets count in the before text. From aaa to aaaa the common prefix takes all three
  // characters and leaves none for the suffix, so the window is empty at 3. In the tagged pair the
  // prefix is 4 long and the suffix covers the last 4 of 8, giving 4 to 4: a pure insertion is an
  // empty window.
  const Case cases[] = {
      {"abcdef", "abXdef", 2, 3}, {"abcdef", "abcdef", 6, 6}, {"aaa", "aaaa", 3, 3},
      {"abc", "xbc", 0, 1},       {"abc", "", 0, 3},          {"<p>x</p>", "<p>xy</p>", 4, 4},
  };
  for (const Case& c : cases) {
    const ByteWindow w = changed_window(c.before, c.after);
    EXPECT_EQ(w.start, c.start) << c.before << " / " << c.after;
    EXPECT_EQ(w.end, c.end) << c.before << " / " << c.after;
  }
}

TEST(FmtOracle, EveryRegionPassesAndTheShrunkEditIsCaught) {
  const std::vector<std::string> texts{"Mở đầu và kết", "Đoạn hai có chữ", "Cuối"};
  const velm_style::StyleSheet sheet = velm_style::parse_styles("", std::nullopt, std::nullopt);
  FmtFileReport clean;
  FmtFileReport mutant;
  for (const FmtScenario& s : fmt_scenarios(doc_of(texts))) {
    // The document is parsed again for each check, because a check edits the one it gets and the
    // region's offsets refer to unedited text.
    velm_doc::Doc a = doc_of(texts);
    fmt_oracle_check_para(a, sheet, s, "x.docx", false, clean);
    velm_doc::Doc b = doc_of(texts);
    fmt_oracle_check_para(b, sheet, s, "x.docx", true, mutant);
  }
  EXPECT_EQ(clean.failure_count, 0u) << testing::PrintToString(clean.failures);
  // The caret region, an empty selection, is the one refusal among five. Only the whole-paragraph
  // region reaches the mark check, once; its ten fields are nine marks with size counted twice, as
  // sz and szCs.
  EXPECT_EQ(clean.applied, 4u);
  EXPECT_EQ(clean.refusals, (std::map<std::string, std::uint64_t>{{"caret-rong", 1}}));
  EXPECT_EQ(clean.mark_compared, 1u);
  EXPECT_EQ(clean.mark_fields_matched, 10u);
  EXPECT_EQ(clean.mutant_mark_compared, 0u);

  EXPECT_GT(mutant.failure_count, 0u);
  EXPECT_EQ(mutant.mutant_mark_compared, 1u);
  EXPECT_EQ(mutant.mark_compared, 0u);
  // At least one failure must be of this kind, whatever else is reported. rfind with position 0 is
  // a prefix test, so each line has to open with the path.
  bool inside = false;
  for (const std::string& line : mutant.failures) {
    inside = inside || line.find("TRONG vùng mà cascade không mang dấu") != std::string::npos;
    EXPECT_EQ(line.rfind("x.docx [", 0), 0u) << line;
  }
  EXPECT_TRUE(inside) << testing::PrintToString(mutant.failures);
}

TEST(FmtOracle, FoldingKeepsFortyLinesAndCountsEveryFailure) {
  FmtFileReport a;
  FmtFileReport b;
  // Thirty lines from each side fill the 40 places with a0 to a29 and b0 to b9, hence b0 at index
  // 30, while the count still reaches 60.
  for (int i = 0; i < 30; ++i) {
    fmt_oracle_fail(a, fmt::format("a{}", i));
    fmt_oracle_fail(b, fmt::format("b{}", i));
  }
  a.refusals["caret-rong"] = 2;
  b.refusals["caret-rong"] = 3;
  b.refusals["hai-doan"] = 1;
  a.regions = b.regions = 5;
  // One comparison of each kind keeps the guards quiet; otherwise a fifth line would follow and
  // the failure would not come from failure_count.
  a.ppr_compared = 1;
  a.mark_compared = 1;
  FmtFileReport total;
  fold_fmt_report(total, a);
  fold_fmt_report(total, b);
  ASSERT_EQ(total.failures.size(), 40u);
  EXPECT_EQ(total.failures[30], "b0");
  EXPECT_EQ(total.failure_count, 60u);
  const FmtVerdict verdict = fmt_verdict(total, false);
  EXPECT_TRUE(verdict.failed);
  ASSERT_EQ(verdict.lines.size(), 4u);
  EXPECT_NE(verdict.lines[0].find("· FAIL 60 (mẫu 40/40)"), std::string::npos) << verdict.lines[0];
  EXPECT_EQ(verdict.lines[1], "FMT-ORACLE: từ chối theo ca — caret-rong 5 · hai-doan 1");
}

TEST(FmtOracle, GuardsOfTheRun) {
  const auto last = [](const FmtVerdict& v) { return v.lines.back(); };
  FmtFileReport empty;
  FmtVerdict v = fmt_verdict(empty, false);
  EXPECT_TRUE(v.failed);
  EXPECT_EQ(v.lines[1], "FMT-ORACLE: từ chối theo ca — ");
  // Regions are zero here as well, yet the pPr guard is the one shown because it is tested first.
  EXPECT_EQ(last(v), "FMT-ORACLE: nhánh pPr đối chiếu được 0 đoạn — thước hỏng");
  FmtFileReport t;
  t.ppr_compared = 3;
  t.regions = 2;
  EXPECT_EQ(last(fmt_verdict(t, false)),
            "FMT-ORACLE: nhánh pPr/rPr dấu đoạn đối chiếu được 0 đoạn — thước hỏng");
  EXPECT_EQ(last(fmt_verdict(t, true)),
            "FMT-ORACLE: nhánh pPr/rPr dấu đoạn (mutant) đối chiếu được 0 đoạn — thước hỏng");
  t.mutant_mark_compared = 1;  // the mutant run passes its guards on this count alone
  v = fmt_verdict(t, true);
  EXPECT_FALSE(v.failed);
  EXPECT_EQ(v.lines.size(), 4u);
  // With the mutant run's comparison counters filled, the regions guard can be reached.
  t.regions = 0;
  EXPECT_EQ(last(fmt_verdict(t, true)),
            "FMT-ORACLE: 0 vùng đo được — thước hỏng (root sai? --only gõ nhầm?)");
}

TEST(FmtOracle, FilesOfACorpusAndTheirFaults) {
  // d0 has text for five regions; d1 has no paragraph at all and is the skipped file of the full
  // run below.
  const auto root =
      corpus_with("fmt-oracle-corpus", {{"Tiêu đề và mở đầu", "Đoạn hai có chữ", "Cuối bài"}, {}});
  const FmtFileReport file = fmt_oracle_check_file(root, "docx/d0.docx", false);
  EXPECT_EQ(file.files, 1u);
  EXPECT_EQ(file.regions, 5u);
  EXPECT_EQ(file.failure_count, 0u) << testing::PrintToString(file.failures);
  EXPECT_GT(file.ppr_compared, 0u);
  EXPECT_EQ(file.headings_generated, file.ppr_applied);  // the blank defines no heading style
  // No file (and, in the run below, no visible paragraph): skipped, without a line.
  const FmtFileReport missing = fmt_oracle_check_file(root, "docx/none.docx", false);
  EXPECT_EQ(missing.skipped, 1u);
  EXPECT_TRUE(missing.failures.empty());
  // A path out of the corpus is refused by the job.
  const FmtFileReport out = fmt_oracle_job(root, CorpusEntry{"../x.docx", {}, {}}, false);
  ASSERT_EQ(out.failures.size(), 1u);
  EXPECT_EQ(out.failures[0], "../x.docx: đường dẫn ra ngoài thư mục corpus — từ chối");

  testing::internal::CaptureStdout();
  EXPECT_FALSE(run_fmt_oracle(root, {}, 2, false));
  const std::string ok = testing::internal::GetCapturedStdout();
  EXPECT_NE(ok.find("FMT-ORACLE: files 1 (skip 1) · vùng 5"), std::string::npos) << ok;
  testing::internal::CaptureStdout();
  // The stub's other report is empty, so this run would fail on the pPr guard in either case. What
  // proves that the panic line got through is its place at the start of the output, since failure
  // lines are printed before the summary.
  EXPECT_TRUE(run_fmt_oracle(root, {}, 2, false, [](const CorpusEntry& entry) {
    return entry.path == "docx/d1.docx" ? fmt_report_panicked("PANIC docx/d1.docx: hỏng") : FmtFileReport{};
  }));
  const std::string bad = testing::internal::GetCapturedStdout();
  EXPECT_EQ(bad.rfind("PANIC docx/d1.docx: hỏng\n", 0), 0u) << bad;
}

// A document naming its level-2 heading style in its own language: the
// paragraph check expects that style, not a new "Heading2".
TEST(FmtOracle, TheDocumentsOwnHeadingStyleIsExpected) {
  // The style is called heading 2 but its id is Titre2, so looking for the id Heading2 would find
  // nothing.
  const std::string styles =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"" +
      std::string(kW) +
      "\"><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Titre2\"><w:name w:val=\"heading 2\"/>"
      "<w:basedOn w:val=\"Normal\"/></w:style></w:styles>";
  const auto root =
      corpus_with("fmt-oracle-titre", {{"Premier paragraphe", "Deuxième", "Fin du texte"}}, styles);
  const FmtFileReport file = fmt_oracle_check_file(root, "docx/d0.docx", false);
  EXPECT_EQ(file.failure_count, 0u) << testing::PrintToString(file.failures);
  EXPECT_GT(file.ppr_compared, 0u);
  // Nothing is generated because the document already has the style; with the blank's own styles,
  // headings_generated equals ppr_applied instead.
  EXPECT_EQ(file.headings_generated, 0u);
  EXPECT_EQ(fmt_expected_para_props(std::nullopt, "Titre2").style_id, "Titre2");
}

}  // namespace
}  // namespace viewer::oracles
