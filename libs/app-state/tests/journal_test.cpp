/*
 * Pins down the journal's text format and its behaviour on disk. The JournalLine tests compare
 * journal_line and compact_json with literal strings, covering key order, payload shapes, escapes
 * and number forms, with a fixed time so that the output is exact. The StateTest cases go through
 * log_event and read events.jsonl back, checking appends, parallel writers and failures.
 */
#include "app_state/journal.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "app_state/state_dir.hpp"
#include "test_support.hpp"

namespace app_state_test {
namespace {

using app_state::journal_line;
using nlohmann::json;

// The journal's own "ev" and "ts" are sorted in among the payload's keys, not placed first or
// last.
TEST(JournalLine, KeysAreSortedWithTheJournalsOwn) {
  EXPECT_EQ(journal_line("app_start", json{{"version", "0.1.7"}, {"app", "velm-document"}}, 1700000000),
            "{\"app\":\"velm-document\",\"ev\":\"app_start\",\"ts\":1700000000,\"version\":\"0.1.7\"}\n");
}

TEST(JournalLine, PayloadShapes) {
  struct Case {
    json payload;
    const char* line;
  };
  // An object's members are merged into the line itself, while any other payload goes under
  // "data". The journal's "ts" and "ev" win over payload keys of the same name. The large number
  // is 2^64 - 1, which would lose digits if it passed through a double.
  const Case cases[] = {
      {json::object(), "{\"ev\":\"e\",\"ts\":5}\n"},
      {json("just text"), "{\"data\":\"just text\",\"ev\":\"e\",\"ts\":5}\n"},
      {json::array({1, 2}), "{\"data\":[1,2],\"ev\":\"e\",\"ts\":5}\n"},
      {json(nullptr), "{\"data\":null,\"ev\":\"e\",\"ts\":5}\n"},
      {json{{"ts", 99}, {"ev", "other"}}, "{\"ev\":\"e\",\"ts\":5}\n"},
      {json{{"b", json{{"z", 1}, {"a", true}}}, {"a", false}},
       "{\"a\":false,\"b\":{\"a\":true,\"z\":1},\"ev\":\"e\",\"ts\":5}\n"},
      {json{{"n", -42}, {"big", 18446744073709551615ull}},
       "{\"big\":18446744073709551615,\"ev\":\"e\",\"n\":-42,\"ts\":5}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(journal_line("e", c.payload, 5), c.line) << c.payload.dump();
}

// The order depends on comparing bytes as unsigned: as a signed char, 0xC3 is negative and "é"
// would come first.
TEST(JournalLine, KeysSortByUtf8Bytes) {
  // "Z" (0x5A) < "a" (0x61) < "é" (0xC3 0xA9).
  EXPECT_EQ(journal_line("e", json{{"\xC3\xA9", 1}, {"a", 2}, {"Z", 3}}, 0),
            "{\"Z\":3,\"a\":2,\"ev\":\"e\",\"ts\":0,\"\xC3\xA9\":1}\n");
}

TEST(JournalLine, StringEscapes) {
  const std::string text = std::string("q\" b\\ t\t n\n r\r f\f b\b u\x01 del\x7F / ") + "lỗi ghi";
  EXPECT_EQ(journal_line("e", json{{"err", text}}, 1),
            "{\"err\":\"q\\\" b\\\\ t\\t n\\n r\\r f\\f b\\b u\\u0001 del\x7F / lỗi "
            "ghi\",\"ev\":\"e\",\"ts\":1}\n");
  // Bytes that are not UTF-8 are repaired, never a reason to drop the line.
  EXPECT_EQ(journal_line("e",
                         json{{"p", std::string("a\xFF"
                                                "b")}},
                         1),
            "{\"ev\":\"e\",\"p\":\"a\xEF\xBF\xBD"
            "b\",\"ts\":1}\n");
}

TEST(JournalLine, FloatingPointForms) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values keep ".0" so that they still read as floating point. The cases fix where
  // exponents begin: 1e15 is written out but 1e16 is not, and 0.00001 is but 0.000001 is not. JSON
  // has no NaN or infinity, so both become null.
  const Case cases[] = {
      {2.0, "2.0"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.25e17, "1.25e17"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app_state::compact_json(json(c.value)), c.text) << c.value;
  }
  EXPECT_EQ(
      journal_line(
          "gpu_bump_grow",
          json{{"from_mb", 2.0}, {"to_mb", 4.5}, {"failed", false}, {"which", json::array({"a", "b"})}}, 7),
      "{\"ev\":\"gpu_bump_grow\",\"failed\":false,\"from_mb\":2.0,\"to_mb\":4.5,\"ts\":7,"
      "\"which\":[\"a\",\"b\"]}\n");
}

TEST_F(StateTest, EventsAreAppendedOneLineEachWithMode0600) {
  app_state::log_event("app_start", json{{"version", "0.1.7"}, {"app", "velm-document"}});
  app_state::log_event("close_document", json::object());
  const fs::path journal = state() / "events.jsonl";
  EXPECT_EQ(mode_of(journal), 0600u);
  const auto lines = lines_of(read_file(journal));
  ASSERT_EQ(lines.size(), 2u);
  const auto first = json::parse(lines[0]);
  const auto ts = first.at("ts").get<std::uint64_t>();
  // The clock may move on between the write and this check, hence the tolerance of two seconds.
  EXPECT_NEAR(static_cast<double>(ts), static_cast<double>(app_state::unix_now_secs()), 2.0);
  // journal_line ends with a line break that the split line lacks; substr cuts it off.
  EXPECT_EQ(lines[0], journal_line("app_start", json{{"version", "0.1.7"}, {"app", "velm-document"}}, ts)
                          .substr(0, lines[0].size()));
  // rfind from position 0 can match only at the start, making this a prefix test that leaves the
  // unknown time open.
  EXPECT_EQ(lines[1].rfind("{\"ev\":\"close_document\",\"ts\":", 0), 0u);
  EXPECT_EQ(read_file(journal).back(), '\n');
}

TEST_F(StateTest, ConcurrentEventsKeepWholeLines) {
  ASSERT_TRUE(app_state::state_dir());
  const std::string detail(300, 'd');
  std::vector<std::thread> writers;
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop changes it; detail can be a reference because the
    // threads are joined before it goes away.
    writers.emplace_back([t, &detail] {
      for (int i = 0; i < 100; ++i)
        app_state::log_event("tick", json{{"thread", t}, {"i", i}, {"detail", detail}});
    });
  }
  for (auto& writer : writers) writer.join();
  const auto lines = lines_of(read_file(state() / "events.jsonl"));
  // Six threads with 100 events each. Mixed writes would change this count or break the parsing
  // below.
  ASSERT_EQ(lines.size(), 600u);
  for (const auto& line : lines) {
    const auto event = json::parse(line);
    EXPECT_EQ(event.at("detail"), detail);
  }
}

TEST_F(StateTest, JournalFailuresAreSilent) {
  ::unsetenv("HOME");
  app_state::log_event("app_start", json::object());  // no state directory: dropped

  ::setenv("HOME", root_.c_str(), 1);
  ASSERT_TRUE(app_state::state_dir());
  // A directory under the journal's name makes opening it for writing fail; it must still be there
  // afterwards.
  fs::create_directory(state() / "events.jsonl");  // cannot be opened as a file
  app_state::log_event("app_start", json::object());
  EXPECT_TRUE(fs::is_directory(state() / "events.jsonl"));
}

}  // namespace
}  // namespace app_state_test
