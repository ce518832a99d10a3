#include "velm_base/utf8.hpp"
#include "velm_base/utf8_boundary.hpp"
#include "velm_base/utf8_map.hpp"

#include <gtest/gtest.h>

namespace velm_base {
namespace {

TEST(Utf8, RejectsIllFormedSequences) {
  struct Case {
    std::string_view bytes;
    std::optional<std::size_t> first_bad;
  };
  const Case cases[] = {
      {"plain", std::nullopt},
      {"Vi\xe1\xbb\x87t", std::nullopt},   // "Việt"
      {"\xf0\x9f\x98\x80", std::nullopt},  // U+1F600
      {"a\xc0\x80", 1},                    // overlong NUL
      {"ab\xed\xa0\x80", 2},               // surrogate
      {"\xf4\x90\x80\x80", 0},             // past U+10FFFF
      {"x\xe1\x80", 1},                    // truncated
      {"\x80", 0},                         // lone continuation
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.bytes), c.first_bad);
    EXPECT_EQ(is_valid_utf8(c.bytes), !c.first_bad.has_value());
  }
}

// The same sequences at every offset around eight-byte words, with ASCII
// before and after: a fault is found where it is, whether it starts a word,
// ends one or a sequence runs across a word's end.
TEST(Utf8, FaultsAreFoundAtEveryOffsetInLongText) {
  struct Case {
    std::string_view sequence;
    bool valid;
  };
  const Case cases[] = {
      {"\xe1\xbb\x87", true},      // "ệ"
      {"\xf0\x9f\x98\x80", true},  // U+1F600
      {"\x80", false},             // lone continuation
      {"\xc0\x80", false},         // overlong NUL
      {"\xed\xa0\x80", false},     // surrogate
      {"\xe1\x80", false},         // truncated, then ASCII
      {"\xff", false},
  };
  for (const auto& c : cases) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{9}, std::size_t{16}}) {
        const std::string text = std::string(before, 'a') + std::string(c.sequence) + std::string(after, 'z');
        const std::optional<std::size_t> expected =
            c.valid ? std::nullopt : std::optional<std::size_t>(before);
        EXPECT_EQ(first_invalid_utf8(text), expected) << before << " " << after;
        // A fault after a valid sequence, in the same word or the next, is found too.
        const std::string twice = text + std::string(before % 8 + 1, 'b') + "\x80";
        EXPECT_EQ(first_invalid_utf8(twice), expected.value_or(text.size() + before % 8 + 1))
            << before << " " << after;
      }
    }
  }
  // A truncated sequence at the very end of a long text.
  EXPECT_EQ(first_invalid_utf8(std::string(15, 'a') + "\xe1\xbb"), 15u);
}

TEST(Utf8, EncodeDecodeRoundTrip) {
  for (const char32_t c : {U'a', U'\u00e9', U'\u1ec7', U'\U0001F600', U'\uFFFD'}) {
    std::string s;
    append_utf8(s, c);
    const auto decoded = decode_utf8_at(s, 0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value, c);
    EXPECT_EQ(decoded->length, s.size());
  }
  std::string s;
  append_utf8(s, 0xD800);
  EXPECT_EQ(s, "\xef\xbf\xbd");
  EXPECT_EQ(count_scalars("Vi\xe1\xbb\x87t"), 4u);
}

// Scalars counted over texts long enough to be stepped eight bytes at a
// time, with multibyte and stray continuation bytes at and across the
// edges of those steps, against a count byte by byte.
TEST(Utf8, CountScalarsCountsEveryByteThatIsNotAContinuation) {
  const std::string_view texts[] = {
      "",
      "abcdefg",
      "abcdefgh",
      "abcdefghijklmnopqrstuvwxyz0123456789",
      "abcdefg\xC3\xA9hijklmnop",
      "\xF0\x9F\x98\x80"
      "abcdefghijklmnop\xE2\x82\xAC",
      "abcdefgh\x80\x80ijklmnopqrstuvw\xC3",
      "\xE1\xBB\x87\xE1\xBB\x87\xE1\xBB\x87\xE1\xBB\x87\xE1\xBB\x87\xE1\xBB\x87",
      // Past 32 bytes, with characters of several bytes in the first 32 and
      // after them, and plain stretches between.
      "The quick brown fox jumps over the lazy dog \xC3\xA9 and the editor keeps every byte "
      "\xE2\x82\xAC it did not touch, \xF0\x9F\x98\x80 nor the words after it all.",
  };
  for (const std::string_view text : texts) {
    for (std::size_t from = 0; from <= text.size(); ++from) {
      std::size_t tail = 0;
      for (const char c : text.substr(from)) tail += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
      EXPECT_EQ(count_scalars(text.substr(from)), tail) << "from byte " << from;
    }
  }
}

// Cutting text at a byte offset: the cut goes back to where the character
// holding that byte starts.
TEST(Utf8, SequenceStartStepsBackOverContinuationBytes) {
  const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  struct Case {
    std::size_t at;
    std::size_t start;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{5, 3}, Case{6, 6},
                       Case{8, 6}, Case{9, 6}, Case{10, 10}, Case{11, 11}, Case{99, 99}}) {
    EXPECT_EQ(utf8_sequence_start(text, c.at), c.start) << c.at;
  }
  // Stray continuation bytes at the front stop at 0, never before.
  EXPECT_EQ(utf8_sequence_start("\x80\x80x", 1), 0u);
  EXPECT_TRUE(is_utf8_continuation('\x80'));
  EXPECT_TRUE(is_utf8_continuation('\xBF'));
  EXPECT_FALSE(is_utf8_continuation('\xC0'));
  EXPECT_FALSE(is_utf8_continuation('a'));
}

TEST(Utf8, MapScalarsReplacesDropsAndKeepsStrayBytes) {
  // Doubles 'a' into 'b', drops spaces, turns U+00E9 into U+20AC; every
  // other scalar and every stray byte stays as it stands.
  const auto map = [](char32_t c) -> std::optional<char32_t> {
    if (c == U' ') return std::nullopt;
    if (c == U'a') return U'b';
    if (c == U'\u00E9') return U'\u20AC';
    return c;
  };
  struct Case {
    std::string_view text;
    std::string_view mapped;
  };
  for (const Case c : {Case{"", ""}, Case{"a a", "bb"}, Case{"x\xC3\xA9y", "x\xE2\x82\xACy"},
                       Case{"\xFF"
                            "a\x80",
                            "\xFF"
                            "b\x80"},
                       Case{"\xF0\x9F\x98\x80 z", "\xF0\x9F\x98\x80z"}, Case{"\xC3", "\xC3"}}) {
    EXPECT_EQ(map_scalars(c.text, map), c.mapped) << c.text;
  }
}

}  // namespace
}  // namespace velm_base
