/*
 * Tests the numbering oracle from its text helpers up to a single job. The marker tests work on
 * layouts built in memory: laid makes line boxes, marker makes the list markers, and check_markers
 * judges them against golden runs written out in the test. The trace sink gets a stream that fails
 * and then parallel writers on a temporary file, while the job gets a check that throws. Many
 * report lines are compared as exact strings, so rewording a message breaks tests here.
 */
#include "viewer/oracles/num_oracle/num_check.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <velm_test_support/files.hpp>

#include "viewer/oracles/num_oracle/num_run.hpp"
#include "viewer/oracles/num_oracle/trace_sink.hpp"

namespace viewer::oracles {
namespace {

// In the Wingdings and Webdings rows the result is the code point less 0xF000, so 0xF0B7 gives
// U+00B7, while Symbol turns the same code into the bullet U+2022. The nullopt rows cover a Symbol
// code without a mapping, a code just below 0xF020, a font without a symbol name and a character
// outside the private-use range.
TEST(SymbolFontChar, PrivateUseByFont) {
  struct Case {
    const char* font;
    char32_t c;
    std::optional<char32_t> shown;
  };
  const Case cases[] = {
      {"Symbol", 0xF0B7, U'\u2022'},
      {"SYMBOL MT", 0xF041, U'A'},
      {"Symbol", 0xF0A0, std::nullopt},
      {"Wingdings", 0xF0B7, U'\u00B7'},
      {"Webdings 2", 0xF020, U' '},
      {"Marlett", 0xF01F, std::nullopt},
      {"Liberation Serif", 0xF0B7, std::nullopt},
      {"Symbol", U'\u2022', std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(symbol_font_char(c.font, c.c), c.shown)
        << c.font << " " << std::hex << static_cast<std::uint32_t>(c.c);
}

// The letter A and the combining acute U+0301 must join into U+00C1, and the no-break and
// ideographic spaces must go along with the ASCII ones. Text of white space alone leaves an empty
// key.
TEST(CompareKey, ComposedWithoutWhiteSpace) {
  EXPECT_EQ(compare_key("A\u0301 b\tc\u00A0d\u3000"), "\u00C1bcd");
  EXPECT_EQ(compare_key(" \n"), "");
}

// Having the keys is not enough, their types count too: page 1.0 is no integer and x "360" is no
// number, so both lines are dropped, as is a text of blanks alone. The line ending in a carriage
// return still parses, and its negative page and outer blanks are kept.
TEST(ParseGoldenRuns, OnlyLinesWithAllFourKeys) {
  const auto runs = parse_golden_runs(
      "{\"page\":1,\"x\":360,\"y\":100.5,\"text\":\"1.\"}\n"
      "{\"page\":1.0,\"x\":360,\"y\":100,\"text\":\"a\"}\n"
      "{\"page\":-1,\"x\":1,\"y\":2,\"text\":\" x \"}\r\n"
      "{\"page\":1,\"x\":360,\"y\":100,\"text\":\" \\u00a0\"}\n"
      "{\"page\":1,\"x\":\"360\",\"y\":100,\"text\":\"b\"}\n"
      "{\"page\":1,\"y\":100,\"text\":\"c\"}\n"
      "[]\n");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].y, 100.5f);
  EXPECT_EQ(runs[1].page, -1);
  EXPECT_EQ(runs[1].text, " x ");
}

// Gives each text its own line box, the first at 1440 and each next one 360 lower. The page keeps
// its default, which the trace block writes as 1.
velm_layout::DocLayout laid(std::vector<std::pair<std::uint64_t, std::string>> lines,
                            std::vector<velm_layout::ListMarkerBox> markers) {
  velm_layout::DocLayout layout;
  float top = 1440;
  for (auto& [para, text] : lines) {
    velm_layout::LineBox line;
    line.para_key = para;
    line.top = top;
    line.add_run(velm_layout::RunBox{}, text);
    layout.lines.push_back(line);
    top += 360;
  }
  layout.list_markers = std::move(markers);
  return layout;
}

// The default top equals that of the first line from laid, so a test with one line need not pass
// it. The default font has no symbol mapping.
velm_layout::ListMarkerBox marker(std::uint64_t para, std::string text, float x0, float top = 1440,
                                  std::string font = "Liberation Serif") {
  velm_layout::ListMarkerBox m;
  m.para_key = para;
  m.text = std::move(text);
  m.font = std::move(font);
  m.x0 = x0;
  m.top = top;
  return m;
}

TEST(CheckMarkers, MarkerTokenLeftOfTheMatchedText) {
  // Short first line "Item": matched through the rest of the line (rule 2);
  // the golden marker is the run at 360.
  const auto layout = laid({{1, "Item"}}, {marker(1, "1.\t", 352)});
  // The offset is golden minus engine, 360 - 352 = 8. The marker's trailing tab does not spoil the
  // text match with "1.".
  const auto report = check_markers("d.docx", layout, {{1, 360, 1440, "1."}, {1, 720, 1440, "Item"}});
  EXPECT_EQ(report.items, 1u);
  EXPECT_EQ(report.text_ok, 1u);
  EXPECT_EQ(report.x_ok_all, 1u);  // |dx| = 8 is within
  EXPECT_EQ(report.dx_samples, std::vector<float>{8.0f});
  ASSERT_EQ(report.ok_lines.size(), 1u);
  EXPECT_EQ(report.ok_lines[0], "OK d.docx p1 text=\"1.\\t\" x0=352 y=1440");
  EXPECT_TRUE(report.miss_files.empty());
  // 8.01 twips off is an x miss.
  const auto off = check_markers("d.docx", laid({{1, "Item"}}, {marker(1, "1.", 351.99f)}),
                                 {{1, 360, 1440, "1."}, {1, 720, 1440, "Item"}});
  // The text still matches here, so only x misses, and the file is listed although its text share
  // is 1/1.
  EXPECT_EQ(off.x_ok_all, 0u);
  ASSERT_EQ(off.miss_lines.size(), 1u);
  EXPECT_TRUE(off.miss_lines[0].starts_with(
      "XMISS d.docx p1 text=\"1.\" font=Liberation Serif x0=352 y=1440 dx=Some(8.01"))
      << off.miss_lines[0];
  EXPECT_EQ(off.miss_files, std::vector<std::string>{"d.docx text=1/1 x=0/1"});
}

TEST(CheckMarkers, GluedMarkerAndLongFirstLine) {
  // One golden run "1.Item text here" with nothing to its left.
  const auto layout = laid({{4, "Item text here"}}, {marker(4, "1.", 700)});
  // With the marker inside the run, the run's own left edge stands in for the token: 720 - 700 =
  // 20, too far for x although the text is right.
  const auto report = check_markers("d", layout, {{1, 720, 1440, "1.Item text here"}});
  EXPECT_EQ(report.text_ok, 1u);
  EXPECT_EQ(report.dx_samples, std::vector<float>{20.0f});
  EXPECT_EQ(report.x_ok_all, 0u);
}

TEST(CheckMarkers, NoGoldenLineAndEmptyMarker) {
  const auto layout =
      laid({{1, "First line of the item"}, {2, "x"}}, {marker(1, "a)", 360), marker(2, " \t", 360)});
  // The second marker is white space only, yet it still counts as an item and as a miss.
  const auto report = check_markers("d", layout, {});
  EXPECT_EQ(report.items, 2u);
  EXPECT_EQ(report.no_golden_line_by_text, 2u);
  ASSERT_EQ(report.miss_lines.size(), 2u);
  EXPECT_EQ(report.miss_lines[0],
            "MISS d p1 text=\"a)\" font=Liberation Serif x0=360 y=1440 line_found=false text_ok=false "
            "x_ok_all=false golden_page=None first_line=\"Firstlineoftheitem\"");
  EXPECT_EQ(report.miss_files, std::vector<std::string>{"d text=0/2 x=0/2"});
}

TEST(CheckMarkers, SymbolBulletsAndGoldenLineGrouping) {
  // Runs at y 100, 118 and 125: the first two form one line, the third
  // another (25 from the line's first run, though 7 from the second).
  const auto layout =
      laid({{1, "alpha beta gamma"}, {2, "delta epsilon"}, {3, "zeta eta theta"}},
           {marker(1, "\uF0B7", 360, 100, "Symbol"), marker(2, "\uF0B7", 360, 500, "Wingdings"),
            marker(3, "\uF0B7", 360, 900, "Arial")});
  const auto report = check_markers("d", layout,
                                    {{1, 360, 100, "\u2022"},
                                     {1, 720, 118, "alpha beta gamma"},
                                     {1, 720, 125, "tail"},
                                     {1, 360, 500, "\u00B7"},
                                     {1, 720, 500, "delta epsilon"},
                                     {1, 360, 900, "\uF0B7"},
                                     {1, 720, 900, "zeta eta theta"}});
  EXPECT_EQ(report.fallback, 2u);  // a font without a symbol name maps nothing
  // The first two markers match through their mapped characters, the third because its golden run
  // holds the same unmapped private-use character.
  EXPECT_EQ(report.text_ok, 3u);
  EXPECT_EQ(report.x_ok_all, 3u);
  ASSERT_EQ(report.y_samples.size(), 3u);
  EXPECT_EQ(report.y_samples[0], std::make_pair(true, 0.0f));
}

TEST(NumTraceBlock, LinesThenMarkersWithSortedKeys) {
  auto layout = laid({{3, "a\"b"}}, {marker(3, "1.", 360)});
  // JSON has no NaN, so the height is expected as null rather than as text that would not parse.
  layout.lines[0].height = std::numeric_limits<float>::quiet_NaN();
  const std::string block = num_trace_block("docx/x.docx", layout);
  const auto lines = velm_test_support::lines_of(block);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(
      lines[0],
      "{\"baseline\":1440.0,\"cp0\":0,\"cp1\":0,\"file\":\"docx/x.docx\",\"height\":null,\"kind\":\"line\","
      "\"page\":1,\"para\":3,\"text\":\"a\\\"b\",\"x0\":0.0,\"y\":1440.0}");
  EXPECT_EQ(nlohmann::json::parse(lines[1]).at("kind"), "marker");
}

// A sink whose write fails part way marks itself broken; later writers are
// told so and add nothing after the half line.
TEST(TraceSink, BrokenAfterAFailedWriteAndWholeBlocksOtherwise) {
  // On Linux this device opens normally but refuses written data for lack of space, which gives a
  // real write failure.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
  {
    TraceSink sink(full);
    // So short a block may fit in the stdio buffer, so the failure may surface only when the sink
    // flushes.
    EXPECT_EQ(sink.write_block("{\"kind\":\"line\"}\n"), TraceSink::Outcome::Failed);
    EXPECT_EQ(sink.write_block("{\"kind\":\"line\"}\n"), TraceSink::Outcome::Broken);
  }
  // The sink does not own a stream handed to it, so the test closes it, after the sink has gone
  // out of scope.
  std::fclose(full);
  EXPECT_EQ(TraceSink().write_block("x\n"), TraceSink::Outcome::NoFile);

  const auto path = velm_test_support::temp_path("num-trace-sink.jsonl");
  {
    TraceSink sink(path);
    ASSERT_TRUE(sink.has_file());
    // Declared after the sink, so the threads are joined before the sink is destroyed. The sink
    // then closes the file, and the read below sees complete contents.
    std::vector<std::jthread> writers;
    for (int w = 0; w < 8; ++w) {
      writers.emplace_back([&sink, w] {
        for (int i = 0; i < 50; ++i) {
          std::string block;
          // The three lines of a block are identical, so a block torn apart by another writer
          // shows up as unequal neighbours.
          for (int k = 0; k < 3; ++k)
            block += "{\"w\":" + std::to_string(w) + ",\"i\":" + std::to_string(i) + "}\n";
          EXPECT_EQ(sink.write_block(block), TraceSink::Outcome::Written);
        }
      });
    }
  }
  const auto lines = velm_test_support::lines_of(velm_test_support::read_file(path));
  ASSERT_EQ(lines.size(), 8u * 50u * 3u);
  // Blocks may land in any order, so the loop checks only that each group of three lines is equal.
  for (std::size_t i = 0; i < lines.size(); i += 3) {
    EXPECT_EQ(lines[i], lines[i + 1]);
    EXPECT_EQ(lines[i], lines[i + 2]);
  }
  std::filesystem::remove(path);
}

TEST(NumOracleJob, FaultIsOneItemFailingBoth) {
  const auto throwing = [](const NumJobCtx&, const CorpusEntry&) -> std::optional<NumFileReport> {
    throw std::runtime_error("vỡ");
  };
  // The entry path must pass the containment test, otherwise the report would carry the refusal
  // line instead of the exception text. The root is not read, since the check throws at once.
  const auto report =
      num_oracle_job(NumJobCtx{"/nowhere", nullptr}, CorpusEntry{"docx/y.docx", "00", {}}, throwing);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->miss_files, std::vector<std::string>{"PANIC docx/y.docx: vỡ"});
  EXPECT_EQ(report->files, 1u);
  EXPECT_EQ(report->items, 1u);
  EXPECT_EQ(report->text_ok, 0u);
}

// For ten values, 0.1 picks index 1, 0.5 picks index 5 and 0.99 picks index 9. The middle pair is
// not averaged.
TEST(SortedPercentile, FloorOfNTimesQ) {
  const std::vector<float> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(sorted_percentile(values, 0.1), 2.0f);
  EXPECT_EQ(sorted_percentile(values, 0.5), 6.0f);
  EXPECT_EQ(sorted_percentile(values, 0.99), 10.0f);
  EXPECT_EQ(sorted_percentile({}, 0.5), 0.0f);
}

}  // namespace
}  // namespace viewer::oracles
