/*
 * Checks how a counter value becomes label text, from single number formats up to whole level
 * texts with placeholders and bullets. Table-driven cases compare exact strings, with small
 * builders supplying definitions and counters. The warning for unsupported formats is given once
 * per process, so the tests that trigger it run in forked children and hand back their standard
 * error. Those children begin with a copy of this process's memory, so tests run in the parent
 * must not trigger the warning first.
 */
#include "velm_numbering/format.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <velm_base/fd_pipe.hpp>

namespace velm_numbering {
namespace {

NumFmt fmt_of(NumFmt::Kind kind) { return NumFmt{kind, {}}; }

TEST(FormatNumber, EveryFormat) {
  using K = NumFmt::Kind;
  struct Case {
    NumFmt format;
    std::uint32_t value;
    const char* expected;
  };
  // Letters repeat instead of carrying: 53 is two full rounds of 26 plus 1, hence "aaa". Ordinal
  // endings look at the last two digits before the last one, so 111 and 1013 take "th" but 101
  // takes "st". Bullet and Other are left out because they would use up the process's one warning.
  const Case cases[] = {
      {fmt_of(K::Decimal), 0, "0"},
      {fmt_of(K::Decimal), 1234567, "1234567"},
      {fmt_of(K::Decimal), 4294967295u, "4294967295"},
      {fmt_of(K::DecimalZero), 0, "00"},
      {fmt_of(K::DecimalZero), 5, "05"},
      {fmt_of(K::DecimalZero), 10, "10"},
      {fmt_of(K::DecimalZero), 123, "123"},
      {fmt_of(K::UpperRoman), 0, "0"},
      {fmt_of(K::UpperRoman), 1, "I"},
      {fmt_of(K::UpperRoman), 4, "IV"},
      {fmt_of(K::UpperRoman), 1994, "MCMXCIV"},
      {fmt_of(K::UpperRoman), 3999, "MMMCMXCIX"},
      {fmt_of(K::UpperRoman), 4000, "MMMM"},
      {fmt_of(K::LowerRoman), 0, "0"},
      {fmt_of(K::LowerRoman), 1994, "mcmxciv"},
      {fmt_of(K::LowerRoman), 49, "xlix"},
      {fmt_of(K::UpperLetter), 0, "0"},
      {fmt_of(K::UpperLetter), 1, "A"},
      {fmt_of(K::UpperLetter), 26, "Z"},
      {fmt_of(K::UpperLetter), 27, "AA"},
      {fmt_of(K::LowerLetter), 28, "bb"},
      {fmt_of(K::LowerLetter), 52, "zz"},
      {fmt_of(K::LowerLetter), 53, "aaa"},
      {fmt_of(K::Ordinal), 0, "0th"},
      {fmt_of(K::Ordinal), 1, "1st"},
      {fmt_of(K::Ordinal), 2, "2nd"},
      {fmt_of(K::Ordinal), 3, "3rd"},
      {fmt_of(K::Ordinal), 4, "4th"},
      {fmt_of(K::Ordinal), 11, "11th"},
      {fmt_of(K::Ordinal), 12, "12th"},
      {fmt_of(K::Ordinal), 13, "13th"},
      {fmt_of(K::Ordinal), 22, "22nd"},
      {fmt_of(K::Ordinal), 101, "101st"},
      {fmt_of(K::Ordinal), 111, "111th"},
      {fmt_of(K::Ordinal), 1013, "1013th"},
      {fmt_of(K::CardinalText), 0, "Zero"},
      {fmt_of(K::CardinalText), 4, "Four"},
      {fmt_of(K::CardinalText), 19, "Nineteen"},
      {fmt_of(K::CardinalText), 21, "Twenty-One"},
      {fmt_of(K::CardinalText), 40, "Forty"},
      {fmt_of(K::CardinalText), 110, "One Hundred Ten"},
      {fmt_of(K::CardinalText), 300, "Three Hundred"},
      {fmt_of(K::CardinalText), 1001, "One Thousand One"},
      {fmt_of(K::CardinalText), 2000000005, "Two Billion Five"},
      {fmt_of(K::CardinalText), 4294967295u,
       "Four Billion Two Hundred Ninety-Four Million Nine Hundred Sixty-Seven Thousand Two Hundred "
       "Ninety-Five"},
      {fmt_of(K::OrdinalText), 0, "Zeroth"},
      {fmt_of(K::OrdinalText), 1, "First"},
      {fmt_of(K::OrdinalText), 2, "Second"},
      {fmt_of(K::OrdinalText), 3, "Third"},
      {fmt_of(K::OrdinalText), 4, "Fourth"},
      {fmt_of(K::OrdinalText), 5, "Fifth"},
      {fmt_of(K::OrdinalText), 8, "Eighth"},
      {fmt_of(K::OrdinalText), 9, "Ninth"},
      {fmt_of(K::OrdinalText), 12, "Twelfth"},
      {fmt_of(K::OrdinalText), 20, "Twentieth"},
      {fmt_of(K::OrdinalText), 21, "Twenty-First"},
      {fmt_of(K::OrdinalText), 90, "Ninetieth"},
      {fmt_of(K::OrdinalText), 100, "One Hundredth"},
      {fmt_of(K::OrdinalText), 112, "One Hundred Twelfth"},
      {fmt_of(K::OrdinalText), 1000, "One Thousandth"},
      {fmt_of(K::OrdinalText), 1000000, "One Millionth"},
      {fmt_of(K::OrdinalText), 3000000000u, "Three Billionth"},
      {fmt_of(K::OrdinalText), 1000043, "One Million Forty-Third"},
      {fmt_of(K::None), 0, ""},
      {fmt_of(K::None), 7, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_number(c.format, c.value), c.expected) << debug_form(c.format) << " " << c.value;
  }
}

TEST(FormatNumber, WordHelpers) {
  EXPECT_EQ(ordinal_word("Seventy"), "Seventieth");
  EXPECT_EQ(ordinal_word("Eleven"), "Eleventh");
  EXPECT_EQ(ordinal_word("Billion"), "Billionth");
  // Only the last word turns ordinal; the part before the hyphen stays as it is.
  EXPECT_EQ(ordinal_phrase("Thirty-Two"), "Thirty-Second");
  EXPECT_EQ(ordinal_phrase("Six"), "Sixth");
  EXPECT_EQ(words_under_hundred(99), "Ninety-Nine");
  EXPECT_EQ(words_under_thousand(999), "Nine Hundred Ninety-Nine");
  EXPECT_EQ(roman_numeral(12000), std::string(12, 'M'));
  // 79 is three full rounds of 26 plus 1, so the first letter appears four times.
  EXPECT_EQ(repeat_letter(26 * 3 + 1, true), "AAAA");
}

TEST(FormatNumber, DebugFormOfFormats) {
  EXPECT_EQ(debug_form(fmt_of(NumFmt::Kind::UpperRoman)), "UpperRoman");
  EXPECT_EQ(debug_form(num_fmt_from_value("decimalEnclosedCircle")), "Other(\"decimalEnclosedCircle\")");
  EXPECT_EQ(debug_form(num_fmt_from_value("")), "Other(\"\")");
  // Quotes, backslashes and newlines get a backslash escape, and other control characters appear
  // as a hexadecimal code, so the form stays on one line.
  EXPECT_EQ(debug_form(num_fmt_from_value("a\"b\\c\nd\x01")), "Other(\"a\\\"b\\\\c\\nd\\u{1}\")");
}

// Fields not set here keep their defaults, which the expected alignment and suffix in the tests
// below depend on.
NumLevel level(NumFmt::Kind kind, std::string text) {
  NumLevel l;
  l.num_fmt = fmt_of(kind);
  l.lvl_text = std::move(text);
  return l;
}

// The list has id 1 and defines levels 0 and 1 only; the remaining levels stay absent.
NumberingDefs two_level_list(NumFmt::Kind first, NumFmt::Kind second, std::string text1 = "%1.%2.") {
  NumLevels levels;
  levels[0] = level(first, "%1.");
  levels[1] = level(second, std::move(text1));
  NumberingDefs defs;
  defs.emplace(1, levels);
  return defs;
}

// Levels not given are 0, which a placeholder treats as not counted.
CounterValues counters(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
  CounterValues values{};
  values[0] = a;
  values[1] = b;
  values[2] = c;
  return values;
}

TEST(RenderLevelText, PlaceholdersTakeTheFormatOfTheirLevel) {
  using K = NumFmt::Kind;
  struct Case {
    NumberingDefs defs;
    std::uint8_t ilvl;
    CounterValues values;
    const char* expected;
  };
  auto legal = two_level_list(K::UpperRoman, K::LowerLetter);
  // With this flag the placeholders are written in decimal, so 3 and 2 give "3.2." where the plain
  // list gives "III.b.".
  legal[1][1]->is_lgl = true;
  auto deeper = two_level_list(K::Decimal, K::Decimal);
  // Level 0 points at the deeper level 1, which empties the label although that counter is 1.
  deeper[1][0]->lvl_text = "%2.";
  auto words = two_level_list(K::CardinalText, K::Decimal);
  words[1][0]->lvl_text = "Chapter %1";
  auto ordinal_words = two_level_list(K::OrdinalText, K::Decimal);
  ordinal_words[1][0]->lvl_text = "Chapter %1";
  auto percent = two_level_list(K::Decimal, K::Decimal);
  // A percent sign with no digits after it is plain text.
  percent[1][0]->lvl_text = "100%";
  auto doubled = two_level_list(K::Decimal, K::Decimal);
  // The doubled sign stands for one literal percent, so the 1 that follows is not a placeholder.
  doubled[1][0]->lvl_text = "%%1";
  auto zero = two_level_list(K::Decimal, K::Decimal);
  // Placeholders count from 1, so 0 names no level and the whole text is dropped, full stop
  // included.
  zero[1][0]->lvl_text = "%0.";
  auto long_number = two_level_list(K::Decimal, K::Decimal);
  // All digits are read as one number, and the leading zeros leave 1.
  long_number[1][0]->lvl_text = "%0000000001)";
  auto overflow = two_level_list(K::Decimal, K::Decimal);
  // A number too large for any level empties the text instead of wrapping round to a valid one.
  overflow[1][0]->lvl_text = "%99999999999";
  auto missing_level = two_level_list(K::Decimal, K::UpperLetter);
  missing_level[1][0].reset();  // level 0 absent: its placeholder writes decimal
  auto utf8 = two_level_list(K::Decimal, K::Decimal);
  utf8[1][0]->lvl_text = "Điều %1 —";

  // A single placeholder whose counter is 0 empties the whole label: with "%1.%2." the counters 2
  // and 0 give nothing, not "2.".
  const Case cases[] = {
      {two_level_list(K::Decimal, K::Decimal), 1, counters(3, 2), "3.2."},
      {two_level_list(K::UpperRoman, K::LowerLetter), 1, counters(3, 2), "III.b."},
      {legal, 1, counters(3, 2), "3.2."},
      {two_level_list(K::Decimal, K::Decimal, "%1.%2"), 1, counters(0, 1), ""},
      {deeper, 0, counters(1, 1), ""},
      {words, 0, counters(4), "Chapter Four"},
      {ordinal_words, 0, counters(4), "Chapter Fourth"},
      {percent, 0, counters(1), "100%"},
      {doubled, 0, counters(1), "%1"},
      {zero, 0, counters(1), ""},
      {long_number, 0, counters(7), "7)"},
      {overflow, 0, counters(7), ""},
      {missing_level, 1, counters(2, 3), "2.C."},
      {utf8, 0, counters(9), "Điều 9 —"},
      {two_level_list(K::Decimal, K::Decimal, "%1.%2."), 1, counters(2, 0), ""},
  };
  for (const auto& c : cases) {
    const auto text = render_level_text(c.defs, 1, c.ilvl, c.values);
    // An empty label is still a value; no value at all would mean the level is not defined.
    ASSERT_TRUE(text) << c.expected;
    EXPECT_EQ(text->text, c.expected);
    EXPECT_FALSE(text->is_bullet);
  }
}

TEST(RenderLevelText, BulletsNoneAndMissingLevels) {
  NumLevels levels;
  levels[0] = level(NumFmt::Kind::Bullet, "\xEF\x82\xB7");  // U+F0B7
  levels[0]->jc = LevelJc::Center;
  levels[0]->suff = LevelSuffix::Space;
  // The placeholder has a counter of 1 to show that the format None, not a missing count, is what
  // empties the label.
  levels[1] = level(NumFmt::Kind::None, "%2.");
  levels[1]->suff = LevelSuffix::Nothing;
  NumberingDefs defs;
  defs.emplace(7, levels);

  const auto bullet = render_level_text(defs, 7, 0, counters(1));
  ASSERT_TRUE(bullet);
  // The bullet comes back exactly as stored; swapping it for a standard character is a separate
  // step, made by map_symbol_bullets.
  EXPECT_EQ(*bullet, (LevelText{"\xEF\x82\xB7", true, LevelJc::Center, LevelSuffix::Space}));
  EXPECT_EQ(map_symbol_bullets(bullet->text), "\xE2\x80\xA2");

  const auto none = render_level_text(defs, 7, 1, counters(1, 1));
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, (LevelText{"", false, LevelJc::Start, LevelSuffix::Nothing}));

  // No value is returned for empty definitions, an unknown list, an undefined level or a level
  // beyond the table.
  EXPECT_FALSE(render_level_text(NumberingDefs{}, 7, 0, counters(1)));
  EXPECT_FALSE(render_level_text(defs, 8, 0, counters(1)));
  EXPECT_FALSE(render_level_text(defs, 7, 2, counters(1)));
  EXPECT_FALSE(render_level_text(defs, 7, 9, counters(1)));
}

TEST(MapSymbolBullets, FivePrivateUseBullets) {
  // The spaces between the bullets show that each is replaced in place and the rest of the text is
  // kept.
  EXPECT_EQ(map_symbol_bullets("\xEF\x81\xB6 \xEF\x82\xA7 \xEF\x82\xB7 \xEF\x83\x98 \xEF\x83\xBC"),
            "\xE2\x97\x86 \xE2\x96\xAA \xE2\x80\xA2 \xE2\x96\xB6 \xE2\x9C\x93");
  EXPECT_EQ(map_symbol_bullets("o \xEF\x82\xB8 ·"), "o \xEF\x82\xB8 ·");  // U+F0B8 is not one of them
  EXPECT_EQ(map_symbol_bullets("\xFF\xEF\x82\xB7"), "\xFF\xE2\x80\xA2");  // stray bytes pass through
}

// Runs `body` in a child process with standard error sent to a pipe and
// returns what the child wrote there. The fallback warning is once per
// process, so a fresh process is the only way to watch it happen.
std::string stderr_of_child(void (*body)()) {
  auto ends = velm_base::open_pipe();
  // This text matches none of the expected warnings, so the calling test fails.
  if (!ends) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    ends->read_end.reset();
    // From here on descriptor 2 is the pipe; the original write end is closed next, leaving the
    // child a single copy.
    dup2(ends->write_end.get(), STDERR_FILENO);
    ends->write_end.reset();
    body();
    // Leaves without running exit handlers or static destructors, which belong to the test program
    // in the parent.
    _exit(0);
  }
  // The parent's own write end has to go first, or read would wait forever for an end of file.
  ends->write_end.reset();
  std::string out;
  char buffer[512];
  ssize_t got = 0;
  // The pipe is drained before waiting for the child; in the other order a child that filled the
  // pipe would block and neither side would finish.
  while ((got = read(ends->read_end.get(), buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<std::size_t>(got));
  ends->read_end.reset();
  int status = 0;
  waitpid(pid, &status, 0);
  // The bodies report a wrong result through exit codes 3 and 4, which fail here.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

TEST(FormatNumber, FallbackWarnsOncePerProcessAcrossEightThreads) {
  const std::string err = stderr_of_child([] {
    constexpr int kThreads = 8;
    // Releases all eight threads together, so that their first calls compete for the single
    // warning.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&start, t] {
        start.arrive_and_wait();
        // Even threads use an unknown format and odd ones Bullet, so the limit is shown to hold
        // across formats, not for each one.
        const NumFmt format =
            t % 2 == 0 ? num_fmt_from_value("decimalEnclosedCircle") : NumFmt{NumFmt::Kind::Bullet};
        for (int i = 0; i < 50; ++i) {
          // A failed expectation recorded in the child would be lost to the parent, so the exit
          // code carries it.
          if (format_number(format, 42) != "42") _exit(3);
        }
      });
    }
    for (auto& thread : threads) thread.join();
  });
  const std::string expected_other =
      "velm-numbering: format_number fallback decimal cho numFmt Other(\"decimalEnclosedCircle\") (nợ đo "
      "được — xem "
      "NumFmt::Other doc-comment)\n";
  const std::string expected_bullet =
      "velm-numbering: format_number fallback decimal cho numFmt Bullet (nợ đo được — xem NumFmt::Other "
      "doc-comment)\n";
  // Which thread wins is open, so either line is accepted, but the output must be exactly one of
  // them with nothing before or after.
  EXPECT_TRUE(err == expected_other || err == expected_bullet) << err;
}

TEST(FormatNumber, FallbackRendersDecimalWithoutAnotherLine) {
  const std::string err = stderr_of_child([] {
    NumLevels levels;
    levels[0] = level(NumFmt::Kind::Other, "%1)");
    // The builder leaves the name empty, so it is set here for the format to be reported by name.
    levels[0]->num_fmt.other = "decimalEnclosedCircle";
    NumberingDefs defs;
    defs.emplace(1, levels);
    for (std::uint32_t n = 1; n <= 3; ++n) {
      const auto text = render_level_text(defs, 1, 0, counters(n));
      if (!text || text->text != std::to_string(n) + ")") _exit(4);
    }
  });
  // Three labels, "1)" to "3)", go through the fallback, yet only one line is written.
  EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
}

}  // namespace
}  // namespace velm_numbering
