#include "viewer/oracles/o5_oracle/o5_check.hpp"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/oracles/o5_oracle/o5_run.hpp"

namespace viewer::oracles {
namespace {

TEST(CollectReferenceTexts, ParagraphsInEndTagOrder) {
  struct Case {
    const char* xml;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"<w:body><w:p><w:r><w:t>a</w:t></w:r><w:r><w:t xml:space=\"preserve\"> b</w:t></w:r></w:p></w:body>",
       {"a b"}},
      // An empty paragraph element is not listed.
      {"<w:body><w:p/><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body>", {"x"}},
      // A paragraph holding a text box is replaced by the box's paragraphs.
      {"<w:p><w:r><w:t>out</w:t></w:r><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent>"
       "<w:r><w:t>after</w:t></w:r></w:p>",
       {"in"}},
      // A tab run is a TAB; the tab-stop list is not.
      {"<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>a</w:t></w:r>"
       "<w:r><w:tab/></w:r><w:r><w:t>b</w:t></w:r></w:p>",
       {"a\tb"}},
      // References: the five entities, numeric ones, unknown names add nothing.
      {"<w:p><w:r><w:t>&lt;&amp;&#65;&#x42;&unknown;&quot;</w:t></w:r></w:p>", {"<&AB\""}},
      // DrawingML paragraphs are collected by their local names too.
      {"<w:p><a:p><a:r><a:t>shape</a:t></a:r></a:p></w:p><w:p><w:r><w:t>z</w:t></w:r></w:p>", {"shape", "z"}},
      // Text outside t elements is not collected; a reader error keeps what came before.
      {"<w:p><w:r>loose<w:t>kept</w:t></w:r></w:p><w:p><w:r><w:t>half", {"kept"}},
  };
  for (const Case& c : cases) EXPECT_EQ(collect_reference_texts(c.xml), c.texts) << c.xml;
}

TEST(ParseGoldenLines, KeysTypesAndOrder) {
  const GoldenLines golden = parse_golden_lines(
      "{\"para_idx\":3,\"line_idx\":2,\"page\":1,\"y_x\":1800}\r\n"
      "{\"para_idx\":3,\"line_idx\":1,\"page\":1,\"y_x\":1440}\n"
      "{\"para_idx\":3,\"line_idx\":1,\"page\":1}\n"
      "not json\n"
      "\n"
      "[1,2]\n"
      "{\"para_idx\":1.0,\"line_idx\":0,\"page\":-2,\"y_x\":1.5}\n"
      "{\"para_idx\":5,\"page\":\"2\"}");
  ASSERT_EQ(golden.size(), 3u);
  const auto& three = golden.at(3);
  ASSERT_EQ(three.size(), 3u);
  // Sorted by line, page, y; an absent y sorts first.
  EXPECT_EQ(three[0].line_idx, 1u);
  EXPECT_EQ(three[0].y_x, kNoGoldenY);
  EXPECT_EQ(three[1].y_x, 1440);
  EXPECT_EQ(three[2].line_idx, 2u);
  // Not an object, a float index, a string page: the defaults.
  const auto& zero = golden.at(0);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[0].page, -2);
  EXPECT_EQ(zero[0].y_x, kNoGoldenY);
  EXPECT_EQ(zero[1].page, 0);
  ASSERT_EQ(golden.at(5).size(), 1u);
  EXPECT_EQ(golden.at(5)[0].page, 0);
}

EngineParagraph engine(std::string text, std::vector<EngineLine> lines) {
  return {std::move(text), std::move(lines)};
}

TEST(GradeO5, PairingGradingAndBoundaries) {
  const std::vector<std::string> reference{"ab", "c\td", "e", "f", "g"};
  GoldenLines golden;
  golden[0] = {{0, 1, 1440}};
  golden[1] = {{0, 1, 1800}, {1, 1, 2160}};
  golden[2] = {{0, 1, 2520}, {1, 1, 2880}, {2, 1, 3240}};  // one line more than ours
  golden[3] = {{0, 1, 3600}, {1, 2, 1440}};
  golden[4] = {{0, 2, 1800}};
  const std::vector<EngineParagraph> paragraphs{
      engine("a b", {{1, 1440}}),
      engine("c d", {{1, 1830}, {1, 2215.5f}}),  // boundary +30; gap 385.5 vs 360: miss (25.5)
      engine("   ", {{1, 2400}}),                // never paired
      engine("e", {{1, 2520}, {1, 2880}}),       // not graded: 2 lines against 3
      engine("f", {{1, 3600}, {1, 3985}}),       // page miss on line 1 (ours 1, golden 2)
      engine("g", {{2, 1800}}),
  };
  const O5FileReport report = grade_o5("docx/a.docx", reference, paragraphs, golden, 9);
  EXPECT_EQ(report.page_total, 6u);
  EXPECT_EQ(report.page_hits, 5u);
  EXPECT_EQ(report.gap_total, 1u);  // paragraph f's lines lie on different golden pages
  EXPECT_EQ(report.gap_hits, 0u);
  ASSERT_EQ(report.boundary_deltas.size(), 1u);
  EXPECT_FLOAT_EQ(report.boundary_deltas[0], 30.0f);
  EXPECT_EQ(report.line, "docx/a.docx: page 5/6 (83%) · gap 0/1 (0%) · phủ 6/9");
}

TEST(GradeO5, GapToleranceAndRounding) {
  const std::vector<std::string> reference{"x", "y", "z"};
  GoldenLines golden;
  golden[0] = {{0, 1, 0}, {1, 1, 100}};
  golden[1] = {{0, 1, 1000}, {1, 1, 1100}};
  golden[2] = {{0, 3, 0}};
  const std::vector<EngineParagraph> paragraphs{
      engine("x", {{1, 0}, {1, 125}}), engine("y", {{1, 1000}, {1, 1125.5f}}), engine("z", {{1, 0}})};
  const O5FileReport report = grade_o5("f", reference, paragraphs, golden, 5);
  EXPECT_EQ(report.gap_hits, 1u);  // exactly 25 is a hit, 25.5 a miss
  EXPECT_EQ(report.gap_total, 2u);
  EXPECT_EQ(report.line, "f: page 4/5 (80%) · gap 1/2 (50%) · phủ 5/5");
  const O5FileReport thirds =
      grade_o5("g", {"a", "b", "c"}, {engine("a", {{1, 0}}), engine("b", {{2, 0}}), engine("c", {{1, 0}})},
               GoldenLines{{0, {{0, 1, 0}}}, {1, {{0, 1, 0}}}, {2, {{0, 2, 0}}}}, 3);
  EXPECT_EQ(thirds.line, "g: page 1/3 (33%) · gap 0/0 (0%) · phủ 3/3");
}

TEST(GradeO5, WindowOfFortyAndDuplicateTexts) {
  std::vector<std::string> reference(45, "unpaired");
  reference.push_back("late");
  reference.insert(reference.begin(), {"dup", "dup"});
  GoldenLines golden;
  golden[0] = {{0, 1, 0}};
  golden[1] = {{0, 1, 360}};
  golden[47] = {{0, 1, 720}};
  // The text that occurs twice pairs with the earlier reference, then the later one.
  const O5FileReport report =
      grade_o5("f", reference,
               {engine("dup", {{1, 0}}), engine("dup", {{1, 360}}), engine("late", {{1, 720}})}, golden, 3);
  EXPECT_EQ(report.page_total, 2u);  // "late" lies beyond the window of 40
  EXPECT_EQ(report.boundary_deltas, std::vector<float>{0.0f});
}

TEST(BoundaryPercentiles, IndexesOfTheSortedList) {
  std::vector<float> one{7.5f};
  const BoundaryPercentiles p1 = boundary_percentiles(one);
  EXPECT_EQ(p1.p10, 7.5f);
  EXPECT_EQ(p1.p50, 7.5f);
  EXPECT_EQ(p1.p90, 7.5f);
  std::vector<float> ten{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  const BoundaryPercentiles p10 = boundary_percentiles(ten);
  EXPECT_EQ(p10.p10, 1.0f);
  EXPECT_EQ(p10.p50, 5.0f);
  EXPECT_EQ(p10.p90, 9.0f);
  std::vector<float> none;
  EXPECT_EQ(boundary_percentiles(none).p50, 0.0f);
}

TEST(O5OracleJob, FaultIsOneGradedLineWithoutHit) {
  const auto throwing = [](const std::filesystem::path&, const CorpusEntry&) -> std::optional<O5FileReport> {
    throw std::runtime_error("hỏng");
  };
  const auto report = o5_oracle_job("/nowhere", CorpusEntry{"docx/x.docx", "00", {}}, throwing);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->line, "PANIC docx/x.docx: hỏng");
  EXPECT_EQ(report->page_total, 1u);
  EXPECT_EQ(report->page_hits, 0u);
  const auto refused = o5_oracle_job("/nowhere", CorpusEntry{"../x.docx", "00", {}}, throwing);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->line, "../x.docx: đường dẫn ra ngoài thư mục corpus — từ chối");
}

TEST(O5OracleRun, EntryWithoutHashOrFileGivesNoReport) {
  EXPECT_FALSE(o5_oracle_run("/nowhere", CorpusEntry{"docx/x.docx", std::nullopt, {}}));
  EXPECT_FALSE(o5_oracle_run("/nowhere", CorpusEntry{"docx/x.docx", "00", {}}));
}

// The debug exit flushes its line and ends the process with 3 at once, even
// while another thread is busy.
TEST(O5FirstMissDeathTest, ExitsWithThreeWhileWorkersRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> stop{false};
        std::jthread busy([&] {
          while (!stop.load()) std::this_thread::yield();
        });
        first_miss_exit("FIRSTMISS docx/a.docx para1 dòng0: ours trang 1 y=0 · golden trang 2 y=0\n");
      },
      ::testing::ExitedWithCode(3), "FIRSTMISS docx/a.docx para1 dòng0");
}

}  // namespace
}  // namespace viewer::oracles
