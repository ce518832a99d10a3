/*
 * Checks how a paragraph's source content becomes a flat list of inline items: text cut into
 * pieces, breaks, tabs, check boxes, images and float markers. Small builders make the source
 * runs, one collecting call turns them into outputs, and the text pieces are compared by kind,
 * position, text and script class. The random test compares the same cutting with a slow model
 * that classes one character at a time. Positions count characters, not bytes, and run on across
 * runs, hyperlinks and repeated calls on the same outputs.
 */
#include <gtest/gtest.h>

#include <random>

#include "velm_base/utf8.hpp"

#include "viewer/layout/inline_items.hpp"
#include "viewer/layout/script_class.hpp"

namespace {

using namespace viewer::layout;

// A next of 0 stands for no following character. The rows pair characters on both sides of a class
// boundary, such as U+10FF and U+1100, and show that a following U+FE0F makes the character an
// emoji whatever its own class, even a digit or a Han character.
TEST(ScriptClassOf, Table) {
  struct Case {
    char32_t c;
    char32_t next;
    ScriptClass expected;
  };
  const Case cases[] = {
      {U'a', 0, ScriptClass::Other},
      {U'\u1EA1', 0, ScriptClass::Other},
      {U'\uAC00', 0, ScriptClass::Korean},
      {U'\u1100', 0, ScriptClass::Korean},
      {U'\u3131', 0, ScriptClass::Korean},
      {U'\uD7FF', 0, ScriptClass::Korean},
      {U'\u3042', 0, ScriptClass::Japanese},
      {U'\u30FF', 0, ScriptClass::Japanese},
      {U'\u31F0', 0, ScriptClass::Japanese},
      {U'\u4E00', 0, ScriptClass::Chinese},
      {U'\u3002', 0, ScriptClass::Chinese},
      {U'\uFF01', 0, ScriptClass::Chinese},
      {U'\U00020000', 0, ScriptClass::Chinese},
      {U'\U0001F600', 0, ScriptClass::Emoji},
      {U'\U0001F1FB', 0, ScriptClass::Emoji},
      {U'\u231A', 0, ScriptClass::Emoji},
      {U'\u2764', 0, ScriptClass::Other},
      {U'\u2764', U'\uFE0F', ScriptClass::Emoji},
      {U'1', U'\uFE0F', ScriptClass::Emoji},
      {U'\u200D', 0, ScriptClass::Emoji},
      {U'\u20E3', 0, ScriptClass::Emoji},
      {U'\u4E00', U'\uFE0F', ScriptClass::Emoji},
      {U'\U0001FB00', 0, ScriptClass::Other},
      {U'\u10FF', 0, ScriptClass::Other},
      {U'\u10FF', U'\uFE0F', ScriptClass::Emoji},
      {U'\uFE0F', 0, ScriptClass::Emoji},
      {U'\u11FF', 0, ScriptClass::Korean},
  };
  for (const Case& c : cases) {
    // The code point is printed in hex, since many of these characters are hard to tell apart in a
    // failure message.
    EXPECT_EQ(script_class_of(c.c, c.next), c.expected) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

SourceRun run_of(std::vector<SourceRunItem> items, std::string family = "Calibri",
                 std::optional<std::string> east_asian = std::nullopt) {
  SourceRun run;
  run.props.family = std::move(family);
  run.props.east_asian_family = std::move(east_asian);
  run.items = std::move(items);
  return run;
}

// The size 22 and colour 0x112233 are fixed here, and the check box test relies on both: it
// expects the same colour and a size of 220.
InlineOutputs collect(std::vector<SourceInline> content) {
  InlineOutputs out;
  collect_inline_items(content, out, 22, 0x112233);
  return out;
}

// Both at() and std::get throw on a missing item or one of another type, so a wrong list fails the
// test and is not read out of bounds.
const InlineText& text_at(const InlineOutputs& out, std::size_t i) {
  return std::get<InlineText>(out.items.at(i));
}

// Kind is 0 for a word and 1 for spaces; position is the index of the piece's first character in
// the paragraph.
struct Piece {
  std::uint8_t kind;
  std::uint32_t position;
  std::string text;
  ScriptClass script;
};

// Items that are not text are skipped, so a comparison of pieces says nothing about breaks, tabs
// or images.
std::vector<Piece> pieces(const InlineOutputs& out) {
  std::vector<Piece> result;
  for (const InlineItem& item : out.items) {
    if (const auto* text = std::get_if<InlineText>(&item)) {
      result.push_back({inline_kind(item), text->position, text->text, text->props.script});
    }
  }
  return result;
}

// The size is asserted first because the loop indexes both lists by the same number. A failed
// assertion leaves only this helper, so the caller's further texts are still checked.
void expect_pieces(std::string_view text, const std::vector<Piece>& expected) {
  const InlineOutputs out = collect({run_of({SourceText{std::string(text)}})});
  const std::vector<Piece> got = pieces(out);
  ASSERT_EQ(got.size(), expected.size()) << text;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, expected[i].kind) << text << " piece " << i;
    EXPECT_EQ(got[i].position, expected[i].position) << text << " piece " << i;
    EXPECT_EQ(got[i].text, expected[i].text) << text << " piece " << i;
    EXPECT_EQ(got[i].script, expected[i].script) << text << " piece " << i;
  }
}

TEST(InlineItems, TextIsCutBySpacesAndScriptClasses) {
  constexpr auto O = ScriptClass::Other;
  expect_pieces("Hello world", {{0, 0, "Hello", O}, {1, 5, " ", O}, {0, 6, "world", O}});
  expect_pieces("a  b", {{0, 0, "a", O}, {1, 1, "  ", O}, {0, 3, "b", O}});
  // Only U+0020 cuts a word; a no-break space stays inside it.
  expect_pieces("x\u00A0y", {{0, 0, "x\u00A0y", O}});
  // The first word is five characters but seven bytes in UTF-8, and the space after it still
  // stands at 5.
  expect_pieces("Ti\u1EBFng Vi\u1EC7t", {{0, 0, "Ti\u1EBFng", O}, {1, 5, " ", O}, {0, 6, "Vi\u1EC7t", O}});
  // The class follows each character, not the language: Han characters in a Japanese text are
  // classed Chinese, and the kana after them start a new piece.
  expect_pieces("\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8",
                {{0, 0, "\u65E5\u672C\u8A9E", ScriptClass::Chinese},
                 {0, 3, "\u306E\u30C6\u30AD\u30B9\u30C8", ScriptClass::Japanese}});
  expect_pieces("\uD55C\uAD6D\uC5B4 ok",
                {{0, 0, "\uD55C\uAD6D\uC5B4", ScriptClass::Korean}, {1, 3, " ", O}, {0, 4, "ok", O}});
  // A keycap sequence is one emoji piece; the digit alone is not emoji.
  expect_pieces("1\uFE0F\u20E3", {{0, 0, "1\uFE0F\u20E3", ScriptClass::Emoji}});
  expect_pieces("12", {{0, 0, "12", O}});
  expect_pieces("\u2764", {{0, 0, "\u2764", O}});
  // The heart becomes an emoji only through the selector after it. The two count as two
  // characters, so "b" stands at 3.
  expect_pieces("a\u2764\uFE0Fb",
                {{0, 0, "a", O}, {0, 1, "\u2764\uFE0F", ScriptClass::Emoji}, {0, 3, "b", O}});
  expect_pieces("hi \U0001F600!",
                {{0, 0, "hi", O}, {1, 2, " ", O}, {0, 3, "\U0001F600", ScriptClass::Emoji}, {0, 4, "!", O}});
  // Long plain words, and where they meet other characters: a variation
  // selector takes the letter before it, a Han character starts a piece,
  // characters count as characters.
  expect_pieces("abcdefghij abcdefghij",
                {{0, 0, "abcdefghij", O}, {1, 10, " ", O}, {0, 11, "abcdefghij", O}});
  expect_pieces("abc\uFE0Fd", {{0, 0, "ab", O}, {0, 2, "c\uFE0F", ScriptClass::Emoji}, {0, 4, "d", O}});
  expect_pieces(
      "word#\uFE0F\u20E3 x",
      {{0, 0, "word", O}, {0, 4, "#\uFE0F\u20E3", ScriptClass::Emoji}, {1, 7, " ", O}, {0, 8, "x", O}});
  expect_pieces("kanji\u65E5\u672Cend",
                {{0, 0, "kanji", O}, {0, 5, "\u65E5\u672C", ScriptClass::Chinese}, {0, 7, "end", O}});
  expect_pieces("\u00E9t\u00E9 caf\u00E9s ok", {{0, 0, "\u00E9t\u00E9", O},
                                                {1, 3, " ", O},
                                                {0, 4, "caf\u00E9s", O},
                                                {1, 9, " ", O},
                                                {0, 10, "ok", O}});
}

// Each character classed on its own, with the character after it, and a
// piece wherever the space flag or the class changes: what the cutting
// gives, however it gets there.
std::vector<Piece> pieces_char_by_char(std::string_view text) {
  // A damaged byte reads as U+FFFD with length 1, so the loop moves on by at least one byte and
  // each damaged byte takes one position.
  const auto decoded = [text](std::size_t at) -> std::pair<char32_t, std::size_t> {
    if (auto scalar = velm_base::decode_utf8_at(text, at)) return {scalar->value, scalar->length};
    return {U'\uFFFD', 1};
  };
  std::vector<Piece> result;
  std::uint32_t position = 0;
  for (std::size_t at = 0; at < text.size(); ++position) {
    const auto [c, length] = decoded(at);
    // The class of a character may depend on the one after it, so that one is decoded ahead; at
    // the end of the text it is 0.
    const char32_t next = at + length < text.size() ? decoded(at + length).first : 0;
    const bool space = c == U' ';
    // A space is never classed with what follows it. A selector after a space therefore leaves the
    // space as it is and starts an emoji piece of its own.
    const ScriptClass script = space ? ScriptClass::Other : script_class_of(c, next);
    const std::uint8_t kind = space ? 1 : 0;
    if (result.empty() || result.back().kind != kind || result.back().script != script) {
      result.push_back({kind, position, "", script});
    }
    // The source bytes are copied, not the decoded character, so damaged bytes must come through
    // the cutting unchanged.
    result.back().text += text.substr(at, length);
    at += length;
  }
  return result;
}

TEST(InlineItems, RandomTextsAreCutAsCharacterByCharacterClassingCutsThem) {
  // Long ASCII stretches (several words of eight bytes) broken by spaces,
  // variation selectors, other scripts and damaged bytes at every offset.
  const std::string_view fragments[] = {
      "a",      "b",      "Q",      "#",      "1",          " ",    "  ",       "\uFE0F",   "\u20E3",
      "\u65E5", "\u306E", "\uAC00", "\u00E9", "\U0001F600", "\x80", "\xE6\x97", "abcdefgh", "ijklmnopqrstu"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(41);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t count = random() % 24;
    // Fragments can join into new characters: "\xE6\x97" is a sequence cut short, but followed by
    // "\x80" it is the whole character U+65C0. A count of 0 gives an empty text, which must give
    // no pieces.
    for (std::size_t k = 0; k < count; ++k) text += fragments[random() % std::size(fragments)];
    const std::vector<Piece> expected = pieces_char_by_char(text);
    const std::vector<Piece> got = pieces(collect({run_of({SourceText{text}})}));
    ASSERT_EQ(got.size(), expected.size()) << text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].kind, expected[i].kind) << text << " piece " << i;
      ASSERT_EQ(got[i].position, expected[i].position) << text << " piece " << i;
      ASSERT_EQ(got[i].text, expected[i].text) << text << " piece " << i;
      ASSERT_EQ(got[i].script, expected[i].script) << text << " piece " << i;
    }
  }
}

// The family is chosen per piece after the cutting, so one run yields both: the Han and kana
// pieces take the East-Asian family, the space and "abc" keep the run's own.
TEST(InlineItems, EastAsianPiecesTakeTheEastAsianFamily) {
  const InlineOutputs out =
      collect({run_of({SourceText{"\u65E5\u672C\u8A9E\u306E abc"}}, "Calibri", std::string("MS Mincho"))});
  ASSERT_EQ(out.items.size(), 4u);
  EXPECT_EQ(text_at(out, 0).props.family, "MS Mincho");
  EXPECT_EQ(text_at(out, 0).props.script, ScriptClass::Chinese);
  EXPECT_EQ(text_at(out, 1).props.family, "MS Mincho");
  EXPECT_EQ(text_at(out, 1).props.script, ScriptClass::Japanese);
  EXPECT_EQ(text_at(out, 2).props.family, "Calibri");  // the space
  EXPECT_EQ(text_at(out, 3).props.family, "Calibri");
  // An East-Asian family equal to the family makes no variant.
  const InlineOutputs same = collect({run_of({SourceText{"\u65E5"}}, "SimSun", std::string("SimSun"))});
  EXPECT_EQ(text_at(same, 0).props.family, "SimSun");
}

// Each break, line end and tab takes one position, like a character: "ab" is 0 and 1, the page
// break 2, "c" 3, the other breaks and the line end 4 to 6, the tab 7, "link" 8 to 11 and "z" 12,
// which leaves the next free position at 13.
TEST(InlineItems, BreaksTabsAndPositionsContinueAcrossRunsAndHyperlinks) {
  SourceContainer link{{SourceInline{run_of({SourceText{"link"}})}}};
  const InlineOutputs out = collect({
      run_of({SourceText{"ab"}, SourceBreak{"page"}, SourceText{"c"}, SourceBreak{""}, SourceBreak{"column"},
              SourceLineEnd{}, SourceTab{}}),
      SourceInline{link},
      run_of({SourceText{"z"}}),
  });
  ASSERT_EQ(out.items.size(), 9u);
  EXPECT_EQ(text_at(out, 0).text, "ab");
  EXPECT_EQ(out.items[1], InlineItem(InlinePageBreak{2}));
  EXPECT_EQ(text_at(out, 2).position, 3u);
  // Only a break of type "page" becomes a page break; the untyped one, the column break and the
  // line end all become line breaks.
  EXPECT_EQ(out.items[3], InlineItem(InlineLineBreak{4}));
  EXPECT_EQ(out.items[4], InlineItem(InlineLineBreak{5}));
  EXPECT_EQ(out.items[5], InlineItem(InlineLineBreak{6}));
  EXPECT_EQ(out.items[6], InlineItem(InlineTab{7}));
  EXPECT_EQ(text_at(out, 7).text, "link");
  EXPECT_EQ(text_at(out, 7).position, 8u);
  EXPECT_EQ(text_at(out, 8).position, 12u);
  EXPECT_EQ(out.position, 13u);
  EXPECT_EQ(inline_kind(out.items[1]), 4);
  EXPECT_EQ(inline_kind(out.items[3]), 3);
  EXPECT_EQ(inline_kind(out.items[6]), 2);
}

TEST(InlineItems, CheckBoxesDrawingsAndNotes) {
  // Drawing sizes come out divided by 635, so this picture is expected as 100 by 50.
  SourceDrawing picture{true, 635 * 100, 635 * 50, 7};
  SourceDrawing zero_width{true, 0, 635, 8};
  SourceDrawing anchored{false, 6350, 6350, 9};
  const InlineOutputs out = collect({
      SourceInline{SourceCheckBox{true}},
      SourceInline{SourceCheckBox{false}},
      run_of({SourceText{"x"}, SourceRunDrawing{picture}, SourceRunDrawing{zero_width},
              SourceRunDrawing{std::nullopt}, SourceFootnoteRef{3}, SourceFootnoteRef{std::nullopt},
              SourceKeptElement{anchored}, SourceKeptElement{std::nullopt}, SourceText{"y"}}),
      SourceInline{SourceOther{}},
  });
  // Two check boxes, "x", the image, two float markers and "y" make seven. The empty drawing, the
  // empty kept element, both footnote references and the other inline add no item.
  ASSERT_EQ(out.items.size(), 7u);
  EXPECT_EQ(out.items[0], InlineItem(InlineCheckBox{0x112233, true, 220.0f, 0, 0}));
  EXPECT_EQ(out.items[1], InlineItem(InlineCheckBox{0x112233, false, 220.0f, 0, 1}));
  EXPECT_EQ(text_at(out, 2).position, 0u);  // check boxes take no position
  EXPECT_EQ(out.items[3], InlineItem(InlineImage{100.0f, 50.0f, 1, 7}));
  // The marker's number is an index into out.floats, so markers and floats must be added in the
  // same order.
  EXPECT_EQ(out.items[4], InlineItem(InlineFloatMarker{0}));
  EXPECT_EQ(out.items[5], InlineItem(InlineFloatMarker{1}));
  EXPECT_EQ(text_at(out, 6).position, 1u);  // images and floats take no position
  ASSERT_EQ(out.floats.size(), 2u);
  EXPECT_EQ(out.floats[0].drawing.drawing_id, 8u);  // the zero-width inline picture floats
  EXPECT_EQ(out.floats[1].drawing.drawing_id, 9u);
  EXPECT_EQ(out.floats[1].position, 1u);
  ASSERT_EQ(out.note_refs.size(), 1u);
  // The reference keeps its id 3 and the position reached so far, 1 after the "x"; the reference
  // without an id is not recorded.
  EXPECT_EQ(out.note_refs[0], (NoteReference{3, 1}));
  EXPECT_EQ(out.checkbox_ordinal, 2u);
  EXPECT_EQ(inline_kind(out.items[0]), 6);
  EXPECT_EQ(inline_kind(out.items[3]), 5);
  EXPECT_EQ(inline_kind(out.items[4]), 7);
}

// A caller can pass the same outputs on from call to call: numbering goes on from the values found
// there, so the check box gets ordinal 4 at position 10 and the two letters move the position to
// 12.
TEST(InlineItems, OutputsAccumulateAcrossCalls) {
  InlineOutputs out;
  out.position = 10;
  out.checkbox_ordinal = 4;
  collect_inline_items({SourceInline{SourceCheckBox{true}}, SourceInline{run_of({SourceText{"ab"}})}}, out,
                       20, 0);
  EXPECT_EQ(std::get<InlineCheckBox>(out.items[0]).ordinal, 4u);
  EXPECT_EQ(std::get<InlineCheckBox>(out.items[0]).position, 10u);
  EXPECT_EQ(out.position, 12u);
}

}  // namespace
