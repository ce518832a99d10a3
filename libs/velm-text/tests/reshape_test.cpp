#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "velm_text/reshape.hpp"
#include "velm_text/shape.hpp"

namespace {

using velm_text_test::installed_face;

// The glyphs, joins and kept stretch two ways of reshaping one edit agree on.
void expect_same_reshaping(const velm_text::ReusableShaping& got, const velm_text::ReusableShaping& want,
                           const std::string& label) {
  EXPECT_EQ(got.run.glyphs, want.run.glyphs) << label;
  EXPECT_EQ(got.run.total_advance, want.run.total_advance) << label;
  EXPECT_EQ(got.join_unsafe, want.join_unsafe) << label;
  EXPECT_EQ(got.text, want.text) << label;
  EXPECT_EQ(got.kept_glyphs, want.kept_glyphs) << label;
  EXPECT_EQ(got.kept_head, want.kept_head) << label;
}

// What the edited shaping must equal: the new text shaped whole.
void expect_shaped_whole(const velm_text::ShapingFace& face, const velm_text::ReusableShaping& reshaped,
                         std::string_view text, const std::string& label) {
  const velm_text::ShapedRun whole = velm_text::shape_run(face, text, 24, {velm_text::kKernOn});
  EXPECT_EQ(reshaped.run.glyphs, whole.glyphs) << label;
  EXPECT_EQ(reshaped.run.total_advance, whole.total_advance) << label;
  EXPECT_EQ(reshaped.run.width, whole.width) << label;
  EXPECT_EQ(reshaped.run.exact_width, whole.exact_width) << label;
  const velm_text::ReusableShaping fresh = velm_text::shape_reusable(face, text, 24, {velm_text::kKernOn});
  EXPECT_EQ(reshaped.join_unsafe, fresh.join_unsafe) << label;
  EXPECT_EQ(reshaped.text, fresh.text) << label;
  // Where the script is decided is kept as shaping afresh finds it, so a
  // later edit knows whether it can move it.
  EXPECT_EQ(reshaped.script, fresh.script) << label;
  EXPECT_EQ(reshaped.script_decided_by, fresh.script_decided_by) << label;
}

const char* const kFamilies[] = {"DejaVu Sans", "Liberation Serif", "Carlito", "DejaVu Serif"};

struct EditCase {
  const char* name;
  std::string before;
  std::string after;
};

// Long runs of letters around each edit, so glyphs are kept on both sides.
const std::string kLead = "Wavelengthsofthequarterlyreportonkerning";
const std::string kTrail = "AVATARTomorrowYesterdayWaterfallsofTypography";

std::vector<EditCase> edit_cases() {
  return {
      {"a letter typed in the middle", kLead + kTrail, kLead + "x" + kTrail},
      {"a letter deleted in the middle", kLead + "x" + kTrail, kLead + kTrail},
      {"a letter typed at the end", kLead + kTrail, kLead + kTrail + "y"},
      {"a letter typed at the start", kLead + kTrail, "T" + kLead + kTrail},
      {"a kerning pair made across the edit", kLead + "Ax" + kTrail, kLead + "AV" + kTrail},
      {"a kerning pair made by typing between", kLead + "A" + kTrail, kLead + "AV" + kTrail},
      {"a kerning pair broken by typing between", kLead + "AV" + kTrail, kLead + "AxV" + kTrail},
      {"a kerning pair made by deleting between", kLead + "AxV" + kTrail, kLead + "AV" + kTrail},
      {"a kerning pair at the end", kLead + kTrail + "A", kLead + kTrail + "AV"},
      {"a kerning pair after the start", "A" + kLead + kTrail, "AV" + kLead + kTrail},
      {"To made from Tx", kLead + "Tx" + kTrail, kLead + "To" + kTrail},
      {"ffi completed at the end", kLead + kTrail + "ff", kLead + kTrail + "ffi"},
      {"ffi completed in the middle", kLead + "ff" + kTrail, kLead + "ffi" + kTrail},
      {"ffi broken", kLead + "ffi" + kTrail, kLead + "ffxi" + kTrail},
      {"fi made by deleting between", kLead + "fxi" + kTrail, kLead + "fi" + kTrail},
      {"fl and ffl", kLead + "fl" + kTrail, kLead + "ffl" + kTrail},
      {"a combining mark added", kLead + "e" + kTrail, kLead + "e\u0301" + kTrail},
      {"a combining mark removed", kLead + "e\u0301" + kTrail, kLead + "e" + kTrail},
      {"a second mark stacked", kLead + "e\u0323" + kTrail, kLead + "e\u0323\u0302" + kTrail},
      {"a mark added at the end", kLead + kTrail, kLead + kTrail + "\u0308"},
      {"a mark after a ligature", kLead + "fi" + kTrail, kLead + "fi\u0301" + kTrail},
      {"a soft hyphen typed", kLead + kTrail, kLead + "\u00AD" + kTrail},
      {"a letter replaced by a longer one", kLead + "e" + kTrail, kLead + "\u1EC7" + kTrail},
      {"a stretch replaced", kLead + "abcdefgh" + kTrail, kLead + "AVAVWAWA" + kTrail},
      {"a repeated letter typed again", kLead + "ooooooooooooo" + kTrail, kLead + "oooooooooooooo" + kTrail},
      {"everything before the end replaced", kLead + kTrail, "Q" + kTrail.substr(kTrail.size() - 1)},
      {"a half character completed", kLead + "\xE2\x82" + kTrail, kLead + "\xE2\x82\xAC" + kTrail},
      {"a half character left", kLead + "\xE2\x82\xAC" + kTrail, kLead + "\xE2\x82" + kTrail},
      {"digits before a first letter", "0123456789012345678901234567890123456789",
       "0123456789012345678901234567890123456789x"},
      {"a letter typed into digits", "0123456789012345678901234567890123456789",
       "01234567890123456789a01234567890123456789"},
      {"a Hebrew letter typed into digits", "0123456789012345678901234567890123456789",
       "01234567890123456789\u05E901234567890123456789"},
      {"Greek before Latin", "\u03B1\u03B2\u03B3" + kLead + kTrail, kLead + kTrail},
      {"Latin typed before Greek", "\u03B1\u03B2\u03B3" + kLead + kTrail,
       "x\u03B1\u03B2\u03B3" + kLead + kTrail},
      {"a Hebrew word after Latin", kLead + kTrail, kLead + "\u05E9\u05DC\u05D5\u05DD" + kTrail},
      // What the edit puts first may belong to the character before it.
      {"a mark typed between two letters", kLead + "on" + kTrail, kLead + "o\u0308n" + kTrail},
      {"a mark typed after a ligature", kLead + "fin" + kTrail, kLead + "fi\u0327n" + kTrail},
      {"a mark left first by a deletion", kLead + "oxx\u0308n" + kTrail, kLead + "o\u0308n" + kTrail},
      {"a joiner typed between two emoji", kLead + "\U0001F468\U0001F469" + kTrail,
       kLead + "\U0001F468\u200D\U0001F469" + kTrail},
      {"a variation selector typed", kLead + "\u2764n" + kTrail, kLead + "\u2764\uFE0Fn" + kTrail},
      {"a skin tone typed", kLead + "\U0001F44Bn" + kTrail, kLead + "\U0001F44B\U0001F3FDn" + kTrail},
      // The typed letter kerns with the one before it, which kerned with nothing.
      {"a letter typed that kerns with the one before", kLead + "A" + kTrail, kLead + "AV" + kTrail},
      {"a letter typed after T that kerns", "xxT" + kTrail, "xxTo" + kTrail},
      {"a letter typed after W that kerns", kLead + "W." + kTrail, kLead + "Wa." + kTrail},
      // Whole characters of two and three bytes just before the edit.
      {"a letter typed after an accented one", kLead + "\u00E9" + kTrail, kLead + "\u00E9x" + kTrail},
      {"a letter typed after a euro sign", kLead + "\u20AC" + kTrail, kLead + "\u20ACx" + kTrail},
      {"a Greek letter typed into Greek", kLead + "\u03B1\u03B2\u03B3\u03B4" + kTrail,
       kLead + "\u03B1\u03B2\u03BE\u03B3\u03B4" + kTrail},
      {"a Cyrillic letter typed into Cyrillic", "\u0434\u043E\u043C\u0434\u043E\u043C" + kLead,
       "\u0434\u043E\u043C\u0436\u0434\u043E\u043C" + kLead},
      {"a Latin letter typed into Devanagari",
       "\u0928\u092E\u0938\u094D\u0924\u0947\u0928\u092E\u0938\u094D\u0924\u0947",
       "\u0928\u092E\u0938\u094Dx\u0924\u0947\u0928\u092E\u0938\u094D\u0924\u0947"},
      {"a virama typed into Devanagari", "\u0928\u092E\u0938\u0924\u0947\u0928\u092E\u0938\u0924\u0947",
       "\u0928\u092E\u0938\u094D\u0924\u0947\u0928\u092E\u0938\u0924\u0947"},
      // A lead byte the edit ends with takes the bytes after it.
      {"a lead byte typed before its continuations", kLead + "\x82\xAC" + kTrail,
       kLead + "\xE2\x82\xAC" + kTrail},
      {"a lead byte typed before a stray continuation", kLead + "\xA9n" + kTrail,
       kLead + "\xC2\xA9n" + kTrail},
  };
}

TEST(SharedEnds, FindTheEditBetweenTwoTexts) {
  struct Case {
    std::string before;
    std::string after;
    std::size_t start;
    std::size_t end;
  };
  const std::string long_text = "abcdefghijklmnopqrstuvwxyz0123456789";  // several eight-byte steps
  const Case cases[] = {
      {"", "", 0, 0},
      {"same", "same", 4, 0},
      {"", "abc", 0, 0},
      {long_text, long_text + "!", 36, 0},
      {long_text, "!" + long_text, 0, 36},
      {long_text, long_text.substr(0, 17) + "!" + long_text.substr(17), 17, 19},
      {long_text, long_text.substr(0, 8) + long_text.substr(9), 8, 27},
      {long_text, long_text.substr(0, 9) + "XY" + long_text.substr(10), 9, 26},
      // The start takes what the texts share first; the end only the rest.
      {"aaaaaaaaaaaa", "aaaaaaaaaaaaa", 12, 0},
      {"abcabcabcabcabc", "abcabcabc", 9, 0},
  };
  for (const Case& c : cases) {
    const velm_text::SharedEnds shared = velm_text::shared_ends(c.before, c.after);
    EXPECT_EQ(shared.start, c.start) << c.before << " -> " << c.after;
    EXPECT_EQ(shared.end, c.end) << c.before << " -> " << c.after;
  }
}

// Every edit of a text long enough for the wide steps, at every place: what
// is found equals walking the bytes one by one, wherever the first and last
// differing bytes fall within a step.
TEST(SharedEnds, EqualTheBytesWalkedOneByOne) {
  auto walked = [](std::string_view before, std::string_view after) {
    velm_text::SharedEnds shared;
    const std::size_t shorter = std::min(before.size(), after.size());
    while (shared.start < shorter && before[shared.start] == after[shared.start]) ++shared.start;
    while (shared.end < shorter - shared.start &&
           before[before.size() - 1 - shared.end] == after[after.size() - 1 - shared.end])
      ++shared.end;
    return shared;
  };
  std::string text;
  for (int i = 0; i < 150; ++i) text.push_back(static_cast<char>('A' + i % 26));
  for (std::size_t at = 0; at <= text.size(); ++at) {
    for (std::size_t removed = 0; removed <= 3 && at + removed <= text.size(); ++removed) {
      for (const std::string inserted : {"", "#", "\xC3\xA9", "0123456789abcdefghi"}) {
        const std::string after = text.substr(0, at) + inserted + text.substr(at + removed);
        const velm_text::SharedEnds found = velm_text::shared_ends(text, after);
        const velm_text::SharedEnds expected = walked(text, after);
        EXPECT_EQ(found.start, expected.start) << at << " " << removed << " " << after;
        EXPECT_EQ(found.end, expected.end) << at << " " << removed << " " << after;
      }
    }
  }
}

// The glyphs said to be kept before the edit are the earlier first glyphs,
// clusters included.
void expect_head_kept(const std::vector<velm_text::ShapedGlyph>& earlier,
                      const velm_text::ReusableShaping& reshaped, const std::string& label) {
  ASSERT_LE(reshaped.kept_head, reshaped.kept_glyphs) << label;
  ASSERT_LE(reshaped.kept_head, std::min(earlier.size(), reshaped.run.glyphs.size())) << label;
  EXPECT_TRUE(std::equal(earlier.begin(), earlier.begin() + static_cast<std::ptrdiff_t>(reshaped.kept_head),
                         reshaped.run.glyphs.begin()))
      << label;
}

// Calls `check(face, edit, label)` for every edit case in every installed
// test font; false when none of the fonts is installed.
template <class Check>
bool for_each_face_and_edit(Check check) {
  bool any_face = false;
  for (const char* family : kFamilies) {
    auto face = installed_face(family);
    if (!face) continue;
    any_face = true;
    for (const EditCase& edit : edit_cases()) check(*face, edit, std::string(family) + ": " + edit.name);
  }
  return any_face;
}

TEST(ReshapeEdited, EqualsShapingTheWholeEditedText) {
  const bool any_face = for_each_face_and_edit(
      [](const velm_text::ShapingFace& face, const EditCase& edit, const std::string& label) {
        velm_text::ReusableShaping earlier =
            velm_text::shape_reusable(face, edit.before, 24, {velm_text::kKernOn});
        const std::vector<velm_text::ShapedGlyph> earlier_glyphs = earlier.run.glyphs;
        const velm_text::ReusableShaping reshaped =
            velm_text::reshape_edited(face, std::move(earlier), edit.after);
        expect_shaped_whole(face, reshaped, edit.after, label);
        expect_head_kept(earlier_glyphs, reshaped, label);
      });
  if (!any_face) GTEST_SKIP() << "none of the fonts is installed";
}

// Handed the edit a caller already found (as `keep_shaping` does, on the
// texts as shaped), reshaping gives what finding it itself gives, whether
// it hands back a new shaping or changes the kept one in place.
TEST(ReshapeEdited, AGivenEditReshapesAsAFoundOne) {
  const bool any_face = for_each_face_and_edit(
      [](const velm_text::ShapingFace& face, const EditCase& edit, const std::string& label) {
        const velm_text::ReusableShaping earlier =
            velm_text::shape_reusable(face, edit.before, 24, {velm_text::kKernOn});
        const auto replaced = velm_text::replace_soft_hyphens(edit.after);
        const velm_text::SharedEnds ends = velm_text::shared_ends(earlier.text, velm_text::text_of(replaced));
        const velm_text::ReusableShaping found = velm_text::reshape_edited(face, earlier, edit.after);
        const velm_text::ReusableShaping given = velm_text::reshape_edited(face, earlier, edit.after, ends);
        expect_same_reshaping(given, found, label);
        expect_shaped_whole(face, given, edit.after, label);
        // In place, on the text as shaped, as `keep_shaping` hands it.
        velm_text::ReusableShaping in_place = earlier;
        velm_text::reshape_shown_text(face, in_place, velm_text::text_of(replaced), ends);
        expect_same_reshaping(in_place, found, label);
        EXPECT_EQ(in_place.shaped_bytes, found.shaped_bytes) << label;
        expect_shaped_whole(face, in_place, edit.after, label);
      });
  if (!any_face) GTEST_SKIP() << "none of the fonts is installed";
}

// Random edits of texts made of letters that kern, form ligatures and take
// marks, each shaped from the one before: any join the shaper's flags do
// not allow shows as a difference from shaping the whole text.
TEST(ReshapeEdited, ChainsOfRandomEditsEqualShapingTheWholeText) {
  const std::vector<std::string> pieces = {"f",  "f",  "i", "l",      "A",      "V",      "T",      "o", "y",
                                           "W",  "a",  ".", "e",      "\u0301", "\u0323", "\u0302", "r", "n",
                                           "ff", "fi", "L", "\u00AD", "1",      "\u1EC7", "P",      ","};
  bool any_face = false;
  for (const char* family : kFamilies) {
    auto face = installed_face(family);
    if (!face) continue;
    any_face = true;
    std::mt19937 random(20261216);
    auto piece = [&] { return pieces[random() % pieces.size()]; };
    for (int chain = 0; chain < 12; ++chain) {
      std::string text = "Start";
      for (int i = 0; i < 60; ++i) text += piece();
      velm_text::ReusableShaping shaping = velm_text::shape_reusable(*face, text, 24, {velm_text::kKernOn});
      for (int step = 0; step < 40; ++step) {
        // Cut only between pieces' bytes that begin a character.
        auto boundary = [&] {
          std::size_t at = random() % (text.size() + 1);
          while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
          return at;
        };
        std::size_t from = boundary();
        std::size_t to = boundary();
        if (from > to) std::swap(from, to);
        if (to - from > 6) to = from;
        std::string typed;
        for (std::uint32_t n = random() % 4; n > 0; --n) typed += piece();
        text.replace(from, to - from, typed);
        const std::vector<velm_text::ShapedGlyph> earlier_glyphs = shaping.run.glyphs;
        shaping = velm_text::reshape_edited(*face, std::move(shaping), text);
        const std::string label = std::string(family) + " chain " + std::to_string(chain) + " step " +
                                  std::to_string(step) + ": " + text;
        expect_shaped_whole(*face, shaping, text, label);
        expect_head_kept(earlier_glyphs, shaping, label);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
  if (!any_face) GTEST_SKIP() << "none of the fonts is installed";
}

// Typing a word of a thousand letters one key at a time, then taking half
// of them back: every key's shaping equals the whole word's, and shapes
// again only a few glyphs around the caret.
TEST(ReshapeEdited, TypingIntoALongWordShapesLittleAgain) {
  bool any_face = false;
  for (const char* family : kFamilies) {
    auto face = installed_face(family);
    if (!face) continue;
    any_face = true;
    const std::string rest = "Lorem";
    std::string typed;
    velm_text::ReusableShaping shaping = velm_text::shape_reusable(*face, rest, 24, {velm_text::kKernOn});
    std::size_t shaped_again = 0;
    std::size_t keys = 0;
    auto key = [&] {
      shaping = velm_text::reshape_edited(*face, std::move(shaping), typed + rest);
      shaped_again += shaping.run.glyphs.size() - shaping.kept_glyphs;
      ++keys;
      if (keys % 97 == 0)
        expect_shaped_whole(*face, shaping, typed + rest,
                            std::string(family) + " key " + std::to_string(keys));
    };
    for (int i = 0; i < 1000; ++i) {
      typed.push_back(static_cast<char>('a' + i % 10));
      key();
    }
    for (int i = 0; i < 500; ++i) {
      typed.pop_back();
      key();
    }
    expect_shaped_whole(*face, shaping, typed + rest, std::string(family) + " after the keys");
    EXPECT_LT(shaped_again, 40 * keys) << family;
  }
  if (!any_face) GTEST_SKIP() << "none of the fonts is installed";
}

// Words typed one key at a time into the middle of a long word, at every
// place the word allows, in faces that kern and form fi, ffi and ffl
// ligatures: each key's shaping, built from the key before's, equals the
// edited text shaped afresh. The words are of the kinds that draw on what
// a kept join must be sure of: ligatures completed and broken by the next
// key, combining marks that join the letter before, and Vietnamese written
// with precomposed letters and with stacked marks.
TEST(ReshapeEdited, WordsTypedKeyByKeyEqualShapingAfresh) {
  struct TypedWord {
    const char* name;
    std::string word;  // typed one character at a time
  };
  const TypedWord words[] = {
      {"office", "office"},
      {"ffi and ffl ligatures", "affluentofficialbaffled"},
      {"combining marks", "ca\u0301fe\u0301nai\u0308ve"},
      {"Vietnamese, precomposed", "Ti\u1EBFngVi\u1EC7tc\u00F3d\u1EA5u"},
      {"Vietnamese, with stacked marks", "Tie\u0302\u0301ngVie\u0323\u0302t"},
      {"kerning pairs", "AVATARWaTo"},
  };
  // The long word typed into: letters that kern and ligate around the caret.
  const std::string before = "Wavelengthsofficiallyaffixed";
  const std::string after = "flawlessTypographyAVoffer";
  bool any_face = false;
  bool any_ligature = false;
  for (const char* family : kFamilies) {
    auto face = installed_face(family);
    if (!face) continue;
    any_face = true;
    // Else the ligature words show nothing of ligatures in this face.
    const velm_text::ShapedRun office = velm_text::shape_run(*face, "office", 24, {velm_text::kKernOn});
    any_ligature |= office.glyphs.size() < 6;
    for (const TypedWord& typed : words) {
      // Byte offsets where each typed character ends.
      std::vector<std::size_t> ends;
      for (std::size_t at = 1; at <= typed.word.size(); ++at) {
        if (at == typed.word.size() || (static_cast<unsigned char>(typed.word[at]) & 0xC0) != 0x80)
          ends.push_back(at);
      }
      for (const std::size_t caret : {std::size_t{0}, std::size_t{5}, before.size()}) {
        const std::string head = before.substr(0, caret);
        const std::string tail = before.substr(caret) + after;
        velm_text::ReusableShaping shaping =
            velm_text::shape_reusable(*face, head + tail, 24, {velm_text::kKernOn});
        for (const std::size_t end : ends) {
          const std::string text = head + typed.word.substr(0, end) + tail;
          const std::vector<velm_text::ShapedGlyph> earlier_glyphs = shaping.run.glyphs;
          shaping = velm_text::reshape_edited(*face, std::move(shaping), text);
          const std::string label = std::string(family) + ", " + typed.name + " at " + std::to_string(caret) +
                                    ", " + std::to_string(end) + " bytes typed";
          expect_shaped_whole(*face, shaping, text, label);
          expect_head_kept(earlier_glyphs, shaping, label);
        }
        // And taken back one key at a time.
        for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
          const std::size_t kept = std::next(end) == ends.rend() ? 0 : *std::next(end);
          const std::string text = head + typed.word.substr(0, kept) + tail;
          shaping = velm_text::reshape_edited(*face, std::move(shaping), text);
          expect_shaped_whole(
              *face, shaping, text,
              std::string(family) + ", " + typed.name + " taken back to " + std::to_string(kept));
        }
        if (testing::Test::HasFailure()) return;
      }
    }
  }
  if (!any_face) GTEST_SKIP() << "none of the fonts is installed";
  EXPECT_TRUE(any_ligature) << "no installed face forms the ffi ligature";
}

// In a face that neither kerns nor joins letters every join is sound: a
// key typed into a long word hands the shaper the typed letter and the few
// glyphs after it that show the join after it sound, and keeps every glyph
// before it.
TEST(ReshapeEdited, ATypedLetterIsShapedWithoutTheLettersBeforeIt) {
  auto face = installed_face("Liberation Mono");
  if (!face) GTEST_SKIP() << "Liberation Mono is not installed";
  const std::string rest = "Loremipsumdolorsitamet";
  std::string typed(70, 'x');
  velm_text::ReusableShaping shaping =
      velm_text::shape_reusable(*face, typed + rest, 24, {velm_text::kKernOn});
  for (int i = 0; i < 40; ++i) {
    typed.push_back(static_cast<char>('a' + i % 10));
    shaping = velm_text::reshape_edited(*face, std::move(shaping), typed + rest);
    const std::string label = "key " + std::to_string(i);
    // The letter and four glyphs past the join after it.
    EXPECT_EQ(shaping.shaped_bytes, 5u) << label;
    EXPECT_EQ(shaping.kept_head, typed.size() - 1) << label;
    expect_shaped_whole(*face, shaping, typed + rest, label);
  }
}

}  // namespace
