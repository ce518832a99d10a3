/*
 * Checks how paragraph content is cut into layout items, and how the items of an edited paragraph
 * are rebuilt from its earlier ones. Small builders turn strings into runs, collect_inline_items
 * cuts them, and the outcome is compared with hand-written tables or with a second way of getting
 * the same answer: a character-by-character cutter, or a collection made from scratch. Collecting
 * again may take the earlier items and their record, so the tests copy the old items first and
 * compare against that copy. The last group checks that same_inline_items, which looks at the
 * content, agrees with comparing two whole collections.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <type_traits>

#include "velm_base/utf8.hpp"

#include "velm_layout/inline_items.hpp"
#include "velm_layout/script_class.hpp"

namespace {

using namespace velm_layout;

// The class depends on the character and on the one after it; 0 as `next` stands for no follower.
// U+2764 alone is Other but becomes Emoji before U+FE0F, and the same selector turns even the Han
// character U+4E00 into Emoji.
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
  // The cast is needed for the message: C++20 deletes streaming a char32_t to a narrow stream, so
  // the code point is printed as a hex number.
  for (const Case& c : cases) {
    EXPECT_EQ(script_class_of(c.c, c.next), c.expected) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

// Builds one run with the given fonts and otherwise default formatting. Without a third argument
// no East-Asian family is set, so East-Asian pieces have no second font to switch to.
SourceRun run_of(std::vector<SourceRunItem> items, std::string family = "Calibri",
                 std::optional<std::string> east_asian = std::nullopt) {
  SourceRun run;
  run.props.family = std::move(family);
  run.props.east_asian_family = std::move(east_asian);
  run.items = std::move(items);
  return run;
}

// Collects without keeping a record, into empty outputs, so positions and check box ordinals start
// at zero. The constants 22 and 0x112233 are the same in collect_from, which lets results of the
// two helpers be compared; the check box test expects them back as 220.0f and 0x112233.
InlineOutputs collect(std::vector<SourceInline> content) {
  InlineOutputs out;
  collect_inline_items(content, out, 22, 0x112233);
  return out;
}

// Both lookups throw, at() for an index past the end and std::get for an item that is not text, so
// a wrong expectation fails the test instead of reading a wrong item. The reference points into
// `out`, which must outlive it.
const InlineText& text_at(const InlineOutputs& out, std::size_t i) {
  return std::get<InlineText>(out.items.at(i));
}

// A text item reduced to what the cutting decides: space or not, where it starts, its bytes and
// its class. Other formatting is left out, so a difference in font alone does not show up in
// comparisons of pieces.
struct Piece {
  std::uint8_t kind;
  std::uint32_t position;
  std::string text;
  ScriptClass script;
  bool operator==(const Piece&) const = default;
  // GoogleTest finds PrintTo by argument lookup and uses it when a comparison fails. The kind is
  // widened to int because a uint8_t would be streamed as a character.
  friend void PrintTo(const Piece& piece, std::ostream* out) {
    *out << "{kind " << int{piece.kind} << ", at " << piece.position << ", \"" << piece.text << "\", script "
         << static_cast<int>(piece.script) << "}";
  }
};

// Flattens the outputs for comparison. Tabs, breaks and other items that are not text are skipped,
// yet they still show as gaps between positions. The class is read through `props`, so text items
// must carry their formatting.
std::vector<Piece> pieces(const InlineOutputs& out) {
  std::vector<Piece> result;
  for (const InlineItem& item : out.items) {
    if (const auto* text = std::get_if<InlineText>(&item)) {
      result.push_back({inline_kind(item), text->position, text->text, text->props->script});
    }
  }
  return result;
}

// Collects the text as a single run with default fonts and compares its pieces. Kind 0 is text and
// kind 1 is a stretch of spaces; positions count characters, not bytes.
void expect_pieces(std::string_view text, const std::vector<Piece>& expected) {
  const InlineOutputs out = collect({run_of({SourceText{std::string(text)}})});
  EXPECT_EQ(pieces(out), expected) << text;
}

TEST(InlineItems, TextIsCutBySpacesAndScriptClasses) {
  constexpr auto O = ScriptClass::Other;
  expect_pieces("Hello world", {{0, 0, "Hello", O}, {1, 5, " ", O}, {0, 6, "world", O}});
  // Neighbouring spaces make one piece: two spaces start at 1, so "b" starts at 3.
  expect_pieces("a  b", {{0, 0, "a", O}, {1, 1, "  ", O}, {0, 3, "b", O}});
  // A no-break space does not end a word, so the three characters stay in one piece of kind 0.
  expect_pieces("x\u00A0y", {{0, 0, "x\u00A0y", O}});
  // Positions would show a byte count at once: the first word is five characters but seven bytes,
  // and the space after it is expected at 5.
  expect_pieces("Ti\u1EBFng Vi\u1EC7t", {{0, 0, "Ti\u1EBFng", O}, {1, 5, " ", O}, {0, 6, "Vi\u1EC7t", O}});
  // Han and kana are different classes, so they part without a space between them. The three Han
  // characters take nine bytes, and the kana piece starts at 3.
  expect_pieces("\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8",
                {{0, 0, "\u65E5\u672C\u8A9E", ScriptClass::Chinese},
                 {0, 3, "\u306E\u30C6\u30AD\u30B9\u30C8", ScriptClass::Japanese}});
  expect_pieces("\uD55C\uAD6D\uC5B4 ok",
                {{0, 0, "\uD55C\uAD6D\uC5B4", ScriptClass::Korean}, {1, 3, " ", O}, {0, 4, "ok", O}});
  // A keycap sequence is one emoji piece; the digit alone is not emoji.
  expect_pieces("1\uFE0F\u20E3", {{0, 0, "1\uFE0F\u20E3", ScriptClass::Emoji}});
  expect_pieces("12", {{0, 0, "12", O}});
  expect_pieces("\u2764", {{0, 0, "\u2764", O}});
  // The heart is classed by its follower, and the selector is Emoji by itself, so the two join.
  // They count as two characters, at 1 and 2, which puts "b" at 3.
  expect_pieces("a\u2764\uFE0Fb",
                {{0, 0, "a", O}, {0, 1, "\u2764\uFE0F", ScriptClass::Emoji}, {0, 3, "b", O}});
  // The emoji takes four bytes but one position, so the exclamation mark follows at 4.
  expect_pieces("hi \U0001F600!",
                {{0, 0, "hi", O}, {1, 2, " ", O}, {0, 3, "\U0001F600", ScriptClass::Emoji}, {0, 4, "!", O}});
  // Long plain words, and where they meet other characters: a variation
  // selector takes the letter before it, a Han character starts a piece,
  // characters count as characters.
  expect_pieces("abcdefghij abcdefghij",
                {{0, 0, "abcdefghij", O}, {1, 10, " ", O}, {0, 11, "abcdefghij", O}});
  // The selector at 3 makes "c" at 2 an emoji, so the plain word must give up its last letter:
  // "ab" ends at 2 and "d" starts at 4.
  expect_pieces("abc\uFE0Fd", {{0, 0, "ab", O}, {0, 2, "c\uFE0F", ScriptClass::Emoji}, {0, 4, "d", O}});
  // The three characters of the keycap sit at 4, 5 and 6 and share one class: "#" through its
  // follower, the other two by themselves. The space is then at 7.
  expect_pieces(
      "word#\uFE0F\u20E3 x",
      {{0, 0, "word", O}, {0, 4, "#\uFE0F\u20E3", ScriptClass::Emoji}, {1, 7, " ", O}, {0, 8, "x", O}});
  expect_pieces("kanji\u65E5\u672Cend",
                {{0, 0, "kanji", O}, {0, 5, "\u65E5\u672C", ScriptClass::Chinese}, {0, 7, "end", O}});
  // Accented Latin letters have class Other like ASCII ones, so a word is not cut where its bytes
  // stop being ASCII.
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
  // Bytes that do not decode count as one replacement character of length 1. The length is
  // therefore at least one in that case, so the loop below moves on past damaged input, and each
  // such byte takes a position of its own.
  const auto decoded = [text](std::size_t at) -> std::pair<char32_t, std::size_t> {
    if (auto scalar = velm_base::decode_utf8_at(text, at)) return {scalar->value, scalar->length};
    return {U'\uFFFD', 1};
  };
  std::vector<Piece> result;
  std::uint32_t position = 0;
  // Two counters run side by side: `at` moves by the byte length of a character, `position` by one
  // per character.
  for (std::size_t at = 0; at < text.size(); ++position) {
    const auto [c, length] = decoded(at);
    // The follower is looked up even when it is a space; at the end of the text it is 0, the same
    // convention as in the class table.
    const char32_t next = at + length < text.size() ? decoded(at + length).first : 0;
    const bool space = c == U' ';
    // A space is set to Other without asking for its class, so a selector after it cannot turn it
    // into an emoji. For "a", a space and U+FE0F the pieces start at 0, 1 and 2, the last being an
    // emoji piece made of the selector alone.
    const ScriptClass script = space ? ScriptClass::Other : script_class_of(c, next);
    const std::uint8_t kind = space ? 1 : 0;
    // A piece grows while both the kind and the class stay the same. In "ab" followed by U+FE0F,
    // "a" is Other while "b" and the selector are Emoji, which gives "a" at 0 and the other two
    // together at 1.
    if (result.empty() || result.back().kind != kind || result.back().script != script) {
      result.push_back({kind, position, "", script});
    }
    // The original bytes are kept, not the replacement character they were decoded to, so damaged
    // input comes through in the pieces unchanged.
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
  // The fixed seed makes the generator repeat the same sequence, so a failing round can be run
  // again.
  std::mt19937 random(41);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Between 0 and 23 fragments. None at all gives an empty text, for which the reference makes
    // no pieces.
    const std::size_t count = random() % 24;
    for (std::size_t k = 0; k < count; ++k) text += fragments[random() % std::size(fragments)];
    const std::vector<Piece> expected = pieces_char_by_char(text);
    const std::vector<Piece> got = pieces(collect({run_of({SourceText{text}})}));
    ASSERT_EQ(got, expected) << text;
  }
}

// The East-Asian family is a second font of the same run, picked piece by piece from the class.
// Han and kana take it but remain separate items, while the space and "abc" keep the main family.
TEST(InlineItems, EastAsianPiecesTakeTheEastAsianFamily) {
  const InlineOutputs out =
      collect({run_of({SourceText{"\u65E5\u672C\u8A9E\u306E abc"}}, "Calibri", std::string("MS Mincho"))});
  ASSERT_EQ(out.items.size(), 4u);
  EXPECT_EQ(text_at(out, 0).props->family, "MS Mincho");
  EXPECT_EQ(text_at(out, 0).props->script, ScriptClass::Chinese);
  EXPECT_EQ(text_at(out, 1).props->family, "MS Mincho");
  EXPECT_EQ(text_at(out, 1).props->script, ScriptClass::Japanese);
  EXPECT_EQ(text_at(out, 2).props->family, "Calibri");  // the space
  EXPECT_EQ(text_at(out, 3).props->family, "Calibri");
  // An East-Asian family equal to the family makes no variant.
  const InlineOutputs same = collect({run_of({SourceText{"\u65E5"}}, "SimSun", std::string("SimSun"))});
  EXPECT_EQ(text_at(same, 0).props->family, "SimSun");
}

// Every piece of a run and class is drawn with one formatting, shared
// rather than copied per piece, whichever way the paragraph is collected.
TEST(InlineItems, PiecesOfOneRunAndClassShareTheirFormatting) {
  // Two runs, the first split over two texts with a tab between them, so sharing has to hold
  // across the texts of a run and not just inside one.
  const std::vector<SourceInline> content = {
      run_of({SourceText{"one two \u65E5"}, SourceTab{}, SourceText{"three"}}, "Calibri",
             std::string("MS Mincho")),
      run_of({SourceText{"four"}}, "Cambria")};
  const InlineOutputs whole = collect(content);
  InlineOutputs recorded;
  ItemSources sources;
  // The record-keeping call with nothing to reuse, which must give the same items as the plain
  // call above.
  collect_inline_items(content, recorded, 22, 0x112233, sources, nullptr);
  for (const InlineOutputs* out : std::array<const InlineOutputs*, 2>{&whole, &recorded}) {
    // one, space, two, space, the Han character, tab, three, four
    ASSERT_EQ(out->items.size(), 8u);
    // Returns the address of the formatting, so the checks below ask for the very same object; an
    // equal copy would fail them.
    const auto look = [out](std::size_t i) { return text_at(*out, i).props.get(); };
    EXPECT_EQ(look(1), look(0));
    EXPECT_EQ(look(2), look(0));
    // Item 6 is "three", after the tab and from another text of the same run, and it still shares
    // the formatting of "one".
    EXPECT_EQ(look(6), look(0));
    // The Han character needs its own formatting, since both its class and its family differ from
    // those of the Latin pieces.
    EXPECT_NE(look(4), look(0));
    EXPECT_EQ(look(4)->family, "MS Mincho");
    EXPECT_EQ(look(4)->script, ScriptClass::Chinese);
    EXPECT_EQ(look(0)->family, "Calibri");
    EXPECT_EQ(look(0)->script, ScriptClass::Other);
    EXPECT_EQ(look(7)->family, "Cambria");
  }
  EXPECT_EQ(recorded.items, whole.items);
}

TEST(InlineItems, BreaksTabsAndPositionsContinueAcrossRunsAndHyperlinks) {
  // A container stands for a hyperlink. Its run is read in place: "link" starts at 8, right after
  // the tab at 7, and the container adds no item or position of its own.
  SourceContainer link{{SourceInline{run_of({SourceText{"link"}})}}};
  const InlineOutputs out = collect({
      run_of({SourceText{"ab"}, SourceBreak{"page"}, SourceText{"c"}, SourceBreak{""}, SourceBreak{"column"},
              SourceLineEnd{}, SourceTab{}}),
      SourceInline{link},
      run_of({SourceText{"z"}}),
  });
  // Trace of the positions: "ab" takes 0 and 1, the page break 2, "c" 3, the three line breaks 4
  // to 6, the tab 7, "link" 8 to 11 and "z" 12, so the next free position is 13.
  ASSERT_EQ(out.items.size(), 9u);
  EXPECT_EQ(text_at(out, 0).text, "ab");
  // Of the break types used here, "page" alone makes a page break; the empty type and "column"
  // both become line breaks, just like a line end.
  EXPECT_EQ(out.items[1], InlineItem(InlinePageBreak{2}));
  EXPECT_EQ(text_at(out, 2).position, 3u);
  EXPECT_EQ(out.items[3], InlineItem(InlineLineBreak{4}));
  EXPECT_EQ(out.items[4], InlineItem(InlineLineBreak{5}));
  EXPECT_EQ(out.items[5], InlineItem(InlineLineBreak{6}));
  EXPECT_EQ(out.items[6], InlineItem(InlineTab{7}));
  EXPECT_EQ(text_at(out, 7).text, "link");
  EXPECT_EQ(text_at(out, 7).position, 8u);
  EXPECT_EQ(text_at(out, 8).position, 12u);
  EXPECT_EQ(out.position, 13u);
  // The kind numbers are pinned as plain values: 2 for a tab, 3 for a line break, 4 for a page
  // break. Text and spaces are 0 and 1, and the check box test covers 5 to 7.
  EXPECT_EQ(inline_kind(out.items[1]), 4);
  EXPECT_EQ(inline_kind(out.items[3]), 3);
  EXPECT_EQ(inline_kind(out.items[6]), 2);
}

TEST(InlineItems, CheckBoxesDrawingsAndNotes) {
  // Sizes are given in EMU and 635 of them make one layout unit, so this inline picture is
  // expected as 100 by 50.
  SourceDrawing picture{true, 635 * 100, 635 * 50, 7};
  // Inline but without width, so it cannot become an image item and goes to the floats instead.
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
  // The seven items are two check boxes, "x", the image, two float markers and "y". The note
  // reference goes into its own list, and the four inputs without content (three empty optionals
  // and SourceOther) add nothing.
  ASSERT_EQ(out.items.size(), 7u);
  EXPECT_EQ(out.items[0], InlineItem(InlineCheckBox{0x112233, true, 220.0f, 0, 0}));
  // The last two members are the position and the ordinal. Check boxes are told apart by the
  // ordinal, 0 and then 1, because both sit at position 0.
  EXPECT_EQ(out.items[1], InlineItem(InlineCheckBox{0x112233, false, 220.0f, 0, 1}));
  EXPECT_EQ(text_at(out, 2).position, 0u);  // check boxes take no position
  // The image carries position 1, that of the text after it, and the picture's id 7.
  EXPECT_EQ(out.items[3], InlineItem(InlineImage{100.0f, 50.0f, 1, 7}));
  // A marker holds the index of its entry in `floats`, not a position, which is why the shift
  // check for edited paragraphs leaves markers out.
  EXPECT_EQ(out.items[4], InlineItem(InlineFloatMarker{0}));
  EXPECT_EQ(out.items[5], InlineItem(InlineFloatMarker{1}));
  EXPECT_EQ(text_at(out, 6).position, 1u);  // images and floats take no position
  ASSERT_EQ(out.floats.size(), 2u);
  EXPECT_EQ(out.floats[0].drawing.drawing_id, 8u);  // the zero-width inline picture floats
  EXPECT_EQ(out.floats[1].drawing.drawing_id, 9u);
  EXPECT_EQ(out.floats[1].position, 1u);
  ASSERT_EQ(out.note_refs.size(), 1u);
  // Note 3 is recorded at position 1, behind "x". The reference without a number leaves no entry.
  EXPECT_EQ(out.note_refs[0], (NoteReference{3, 1}));
  EXPECT_EQ(out.checkbox_ordinal, 2u);
  EXPECT_EQ(inline_kind(out.items[0]), 6);
  EXPECT_EQ(inline_kind(out.items[3]), 5);
  EXPECT_EQ(inline_kind(out.items[4]), 7);
}

// Collecting appends to what the caller hands in and continues its counters. From position 10 and
// ordinal 4, the check box gets 4 and 10 without using up a position, and "ab" then moves the
// position to 12.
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

// ---- An edited paragraph collected again from its earlier items ----------

// A run of a paragraph: its look (0 plain, 1 bold, 2 with an East-Asian
// family) and its content, where '\t' is a tab, '\n' a line break and '\f'
// a page break.
struct RunShape {
  int look = 0;
  std::string text;
};
using ParaShape = std::vector<RunShape>;

// Turns a shape into source content, one run per entry. The texts are views into the strings of
// `para`, so the shape has to stay alive and unchanged for as long as the content is used.
std::vector<SourceInline> content_of(const ParaShape& para) {
  std::vector<SourceInline> content;
  for (const RunShape& run_shape : para) {
    SourceRun run;
    run.props.family = "Calibri";
    run.props.bold = run_shape.look == 1;
    if (run_shape.look == 2) run.props.east_asian_family = "MS Mincho";
    const std::string_view text = run_shape.text;
    std::size_t from = 0;
    // The loop runs one step past the last byte, so the end of the text closes the final stretch
    // the same way a separator does.
    for (std::size_t at = 0; at <= text.size(); ++at) {
      if (at < text.size() && text[at] != '\t' && text[at] != '\n' && text[at] != '\f') continue;
      // Empty stretches make no text. "ab", tab, line break, "cd" gives two texts around the two
      // separators, and an empty string gives a run with no items. Tests that pass texts alone
      // rely on this when they match texts by number.
      if (at > from) run.items.emplace_back(SourceText{text.substr(from, at - from)});
      if (at < text.size()) {
        if (text[at] == '\t') run.items.emplace_back(SourceTab{});
        if (text[at] == '\n') run.items.emplace_back(SourceLineEnd{});
        if (text[at] == '\f') run.items.emplace_back(SourceBreak{"page"});
      }
      from = at + 1;
    }
    // The run is added even when it is empty, so the content has as many runs as the shape.
    content.emplace_back(std::move(run));
  }
  return content;
}

// What one collecting gives: the items, the record from which they can be collected again, and,
// when it started from earlier items, the edit that says which of them were kept.
struct Collected {
  InlineOutputs out;
  ItemSources sources;
  std::optional<ItemsEdit> edit;
};

// Collects with a record, from scratch when `earlier` is null. `earlier` is not const because its
// items and record may be taken over; a caller that still needs the old items must copy them
// before the call.
Collected collect_from(const std::vector<SourceInline>& content, Collected* earlier) {
  Collected got;
  ItemsReuse reuse;
  if (earlier != nullptr) {
    reuse.items = &earlier->out.items;
    reuse.sources = &earlier->sources;
  }
  collect_inline_items(content, got.out, 22, 0x112233, got.sources, &reuse);
  // The edit comes back through the reuse argument, so it has to be moved out before that local
  // goes away. It stays empty when nothing was taken over.
  got.edit = std::move(reuse.edit);
  return got;
}

// The items collected again from `earlier` (whose items were `was`) are
// the items, position and record a fresh collection gives, and the edit
// says truly which of them are the earlier ones.
void expect_collected_as_fresh(const std::vector<InlineItem>& was, const Collected& again,
                               const std::vector<SourceInline>& content) {
  // The reference is collected from the same content without any reuse, so it cannot repeat a
  // mistake made while taking items over.
  const Collected fresh = collect_from(content, nullptr);
  // A failed ASSERT leaves just this helper, not the calling test; loops that must stop at the
  // first failure ask HasFatalFailure themselves.
  ASSERT_EQ(again.out.items, fresh.out.items);
  EXPECT_EQ(again.out.position, fresh.out.position);
  EXPECT_EQ(again.sources, fresh.sources);
  EXPECT_TRUE(again.out.note_refs.empty());
  EXPECT_TRUE(again.out.floats.empty());
  // The record-keeping collection gives what the plain one does.
  const InlineOutputs plain = collect(content);
  EXPECT_EQ(fresh.out.items, plain.items);
  EXPECT_EQ(fresh.out.position, plain.position);
  // Without an edit there is no claim about earlier items to check, and the equality above is
  // enough.
  if (!again.edit) return;
  // The edit splits both lists in three: a head that is the same, a middle that was replaced, and
  // a tail that only moved. For "ab cdef gh" with an X typed after "cd", replacing the one word
  // gives head 2, both tails 3 and shift 1: "gh" moves from 8 to 9.
  const ItemsEdit& edit = *again.edit;
  const std::vector<InlineItem>& now = again.out.items;
  ASSERT_EQ(edit.old_size, was.size());
  // These bounds must hold before the loops below index with them and subtract them as unsigned
  // numbers, so a failure here has to stop the helper.
  ASSERT_LE(edit.head, edit.old_tail);
  ASSERT_LE(edit.old_tail, was.size());
  ASSERT_LE(edit.head, edit.new_tail);
  ASSERT_LE(edit.new_tail, now.size());
  // Both tails must have the same length, since they are compared item by item.
  ASSERT_EQ(was.size() - edit.old_tail, now.size() - edit.new_tail);
  for (std::size_t i = 0; i < edit.head; ++i) EXPECT_EQ(now[i], was[i]) << "head item " << i;
  // The items that dropped out are handed over in `replaced`, in their old order, so what was
  // there before the edit can still be read from it.
  ASSERT_EQ(edit.replaced.size(), edit.old_tail - edit.head);
  for (std::size_t i = edit.head; i < edit.old_tail; ++i) {
    EXPECT_EQ(edit.replaced[i - edit.head], was[i]) << "replaced item " << i;
  }
  for (std::size_t i = edit.old_tail; i < was.size(); ++i) {
    // Tail items are expected to differ in their position alone, so a copy of the old item is
    // moved by the shift and then compared whole.
    InlineItem moved = was[i];
    std::visit(
        [&](auto& x) {
          // Float markers have no position to move, and `if constexpr` keeps the assignment from
          // being compiled for them.
          if constexpr (!std::is_same_v<std::decay_t<decltype(x)>, InlineFloatMarker>) {
            // The sum is made in 64 signed bits because a deletion gives a negative shift, which
            // must not wrap around in the unsigned position.
            x.position = static_cast<std::uint32_t>(static_cast<std::int64_t>(x.position) + edit.shift);
          }
        },
        moved);
    EXPECT_EQ(now[i - edit.old_tail + edit.new_tail], moved) << "tail item " << i;
  }
}

// Each pair is collected in both directions, so every insertion is also tried as a deletion and
// every split as a join.
TEST(CollectAgain, EditedParagraphsGiveTheItemsOfAFreshCollection) {
  const std::string words = "The quick brown fox jumps over the lazy dog";
  struct Case {
    const char* name;
    ParaShape before;
    ParaShape after;
    bool takes_over;  // items on either side of the change come from the earlier ones
  };
  // In the case of the Han character after an emoji, "x", the space, the emoji, the Han character
  // and "y" are five items. The selector typed after the Han character makes it Emoji too, so it
  // joins the item before it and four remain: an edit can reach back over a piece boundary.
  const Case cases[] = {
      {"a letter typed in a word", {{0, words}}, {{0, "The quick brXown fox jumps over the lazy dog"}}, true},
      {"a letter typed at the start",
       {{0, words}},
       {{0, "aThe quick brown fox jumps over the lazy dog"}},
       true},
      {"a letter typed at the end", {{0, words}}, {{0, words + "s"}}, true},
      {"a space typed in a word", {{0, words}}, {{0, "The quick bro wn fox jumps over the lazy dog"}}, true},
      {"a space deleted between words",
       {{0, words}},
       {{0, "The quick brownfox jumps over the lazy dog"}},
       true},
      {"a stretch deleted across words", {{0, words}}, {{0, "The quiumps over the lazy dog"}}, true},
      {"a second space typed", {{0, words}}, {{0, "The quick brown  fox jumps over the lazy dog"}}, true},
      {"typed at a run's end", {{0, "abc def"}, {1, "ghi jkl"}}, {{0, "abc defX"}, {1, "ghi jkl"}}, true},
      {"typed at a run's start", {{0, "abc def"}, {1, "ghi jkl"}}, {{0, "abc def"}, {1, "Xghi jkl"}}, true},
      {"a run split by a new mark",
       {{0, words}},
       {{0, "The quick "}, {1, "brown"}, {0, " fox jumps over the lazy dog"}},
       true},
      {"runs merged",
       {{0, "The quick "}, {1, "brown"}, {0, " fox jumps"}},
       {{0, "The quick brown fox jumps"}},
       true},
      {"a run's formatting changed",
       {{0, "abc"}, {0, " def"}, {0, " ghi"}},
       {{0, "abc"}, {1, " def"}, {0, " ghi"}},
       true},
      {"typed before a tab", {{0, "ab cd\tef gh"}}, {{0, "ab cdX\tef gh"}}, true},
      {"typed after a tab", {{0, "ab cd\tef gh"}}, {{0, "ab cd\tXef gh"}}, true},
      {"a tab deleted", {{0, "ab cd\tef gh"}}, {{0, "ab cdef gh"}}, true},
      {"a line break became a letter", {{0, "ab cd\nef gh"}}, {{0, "ab cdxef gh"}}, true},
      {"a page break typed", {{0, "ab cd ef gh"}}, {{0, "ab cd\fef gh"}}, true},
      {"a break typed next to a tab", {{0, "ab\tcd ef"}}, {{0, "ab\t\ncd ef"}}, true},
      {"Han typed into a Latin word", {{0, "say kanjiend now"}}, {{0, "say kanji\u65E5end now"}}, true},
      {"a variation selector after a digit", {{0, "press 1 now"}}, {{0, "press 1\uFE0F now"}}, true},
      {"a variation selector classes a long word's last letter",
       {{0, "go abcdefghijklmnop q"}},
       {{0, "go abcdefghijklmnop\uFE0F q"}},
       true},
      // Each character is classed with the one after it: an edit a few
      // bytes past a piece's end can still join the piece to what follows.
      {"a variation selector joins a Han character to the emoji before it",
       {{0, "x \U0001F600\u65E5y"}},
       {{0, "x \U0001F600\u65E5\uFE0Fy"}},
       true},
      {"a variation selector completed after a four-byte character",
       {{0, "x \U0001F600\U00020000\xEF\xB8y"}},
       {{0, "x \U0001F600\U00020000\xEF\xB8\x8Fy"}},
       true},
      {"an emoji typed between letters", {{0, "ab cd ef"}}, {{0, "ab c\U0001F600d ef"}}, true},
      {"a combining mark on a letter", {{0, "cafe ok"}}, {{0, "cafe\u0301 ok"}}, true},
      {"a kana typed after Han", {{2, "ab \u65E5\u672C x"}}, {{2, "ab \u65E5\u672C\u306E x"}}, true},
      {"a cut byte sequence completed", {{0, "ab \xE6\x97 cd"}}, {{0, "ab \xE6\x97\xA5 cd"}}, true},
      {"typed into an empty run", {{0, ""}}, {{0, "a"}}, true},
      {"typed into an empty paragraph", {}, {{0, "a"}}, true},
      {"everything deleted", {{0, words}}, {{0, ""}}, true},
      {"the paragraph emptied of runs", {{0, words}}, {}, true},
      {"nothing changed", {{0, words}, {1, "x\ty"}}, {{0, words}, {1, "x\ty"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SourceInline> before = content_of(c.before);
    const std::vector<SourceInline> after = content_of(c.after);
    Collected earlier = collect_from(before, nullptr);
    // A plain record is what makes collecting again possible, so it is checked before the result
    // is judged.
    ASSERT_TRUE(earlier.sources.plain);
    // Copied now, because the next call may take the items out of `earlier`.
    const std::vector<InlineItem> was = earlier.out.items;
    const Collected again = collect_from(after, &earlier);
    // An edit being present means that the record was used, not that items survived: it is also
    // expected when everything is deleted.
    ASSERT_EQ(again.edit.has_value(), c.takes_over);
    expect_collected_as_fresh(was, again, after);
    // And back again, from the edited items.
    Collected edited = again;
    const Collected back = collect_from(before, &edited);
    expect_collected_as_fresh(again.out.items, back, before);
  }
}

// The texts of the content in the order collecting reads them.
std::vector<std::string_view> texts_of(const std::vector<SourceInline>& content) {
  // Visits top-level runs and does not look inside containers, which is enough for content_of
  // since it builds none. The views are the ones the content holds, so they last as long as its
  // shape.
  std::vector<std::string_view> texts;
  for (const SourceInline& item : content) {
    if (const auto* run = std::get_if<SourceRun>(&item)) {
      for (const SourceRunItem& run_item : run->items) {
        if (const auto* text = std::get_if<SourceText>(&run_item)) texts.push_back(text->text);
      }
    }
  }
  return texts;
}

// `earlier` collected again from the texts of `now` alone (its record
// taken); none when the record refuses them.
std::optional<Collected> texts_collected_again(Collected& earlier, const std::vector<SourceInline>& now) {
  // No formatting, tabs or breaks are passed in: those must come from the earlier record. This is
  // the route for a change that touches nothing but letters.
  Collected again;
  ItemsReuse reuse{&earlier.out.items, &earlier.sources, std::nullopt};
  if (!collect_texts_again(texts_of(now), again.out, again.sources, reuse)) return std::nullopt;
  again.edit = std::move(reuse.edit);
  return again;
}

// In each pair the looks, tabs, breaks and number of texts are the same before and after; only
// then can the texts alone describe the new paragraph.
TEST(CollectAgain, ChangedTextsAloneGiveTheItemsOfAFreshCollection) {
  struct Case {
    const char* name;
    ParaShape before;
    ParaShape after;
  };
  // Texts are matched by their order. With "up", "down" and "next" around two breaks, the new list
  // is "upper", "down" and "nexts", and the breaks between them are taken from the record.
  const Case cases[] = {
      {"a key in a word", {{0, "The quick brown fox"}}, {{0, "The quicks brown fox"}}},
      {"a key at the front", {{0, "quick brown fox"}}, {{0, "Aquick brown fox"}}},
      {"a space deleted", {{0, "The quick brown"}}, {{0, "Thequick brown"}}},
      {"a space typed", {{0, "abcdefgh ij"}}, {{0, "abcd efgh ij"}}},
      {"a key in the middle run",
       {{0, "one two "}, {1, "three\tfour"}, {0, " five"}},
       {{0, "one two "}, {1, "thr3ee\tfour"}, {0, " five"}}},
      {"a key beside a run edge", {{0, "one "}, {1, "two"}}, {{0, "one x"}, {1, "two"}}},
      {"east-asian text", {{2, "漢字 text"}}, {{2, "漢字かな text"}}},
      {"texts of several runs", {{0, "alpha beta"}, {1, "gamma"}}, {{0, "alphx beta"}, {1, "gamm delta"}}},
      {"texts around breaks", {{0, "up\ndown\fnext"}}, {{0, "upper\ndown\fnexts"}}},
      // More texts and tabs than a collection keeps off the heap, all of
      // them between the first change and the last.
      {"a change across many texts",
       {{0, "a\tb\tc\td\te"}, {1, "f\tg\th\ti"}, {0, "j\tk"}},
       {{0, "za\tb\tc\td\te"}, {1, "f\tg\th\ti"}, {0, "j\tkz"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SourceInline> before = content_of(c.before);
    const std::vector<SourceInline> after = content_of(c.after);
    Collected earlier = collect_from(before, nullptr);
    const std::vector<InlineItem> was = earlier.out.items;
    const std::optional<Collected> again = texts_collected_again(earlier, after);
    ASSERT_TRUE(again.has_value());
    expect_collected_as_fresh(was, *again, after);
  }
}

// A key typed into an ASCII word between spaces (or a text's ends) gives
// that word alone again; a key whose word could be cut otherwise (a
// neighbour that is not ASCII, a word ending in another class, a space
// typed or taken) is cut again around it. Either way the items are a fresh
// collection's.
TEST(CollectAgain, AKeyInAPlainWordChangesThatWordAlone) {
  struct Case {
    const char* name;
    ParaShape before;
    ParaShape after;
    bool word_alone;  // the edit replaces exactly the one word it fell in
  };
  // The false cases are those where the touched word might be cut in another way. Taking the X
  // from between the bytes C3 and A9, for example, leaves a valid accented letter where two
  // damaged bytes stood.
  const Case cases[] = {
      {"typed inside a word", {{0, "ab cdef gh"}}, {{0, "ab cdXef gh"}}, true},
      {"typed at a word's start", {{0, "ab cdef gh"}}, {{0, "ab Xcdef gh"}}, true},
      {"typed at a word's end", {{0, "ab cdef gh"}}, {{0, "ab cdefX gh"}}, true},
      {"typed at the text's start", {{0, "cdef gh"}}, {{0, "Xcdef gh"}}, true},
      {"typed at the text's end", {{0, "ab cdef"}}, {{0, "ab cdefX"}}, true},
      {"taken out of a word", {{0, "ab cdef gh"}}, {{0, "ab cef gh"}}, true},
      {"several letters replaced", {{0, "ab cdef gh"}}, {{0, "ab cXYZf gh"}}, true},
      {"typed beside a tab", {{0, "ab\tcdef gh"}}, {{0, "ab\tcdXef gh"}}, true},
      {"typed in the second run", {{0, "ab "}, {1, "cd ef"}}, {{0, "ab "}, {1, "cXd ef"}}, true},
      {"typed in a word that holds an accent", {{0, "ab caf\u00E9 gh"}}, {{0, "ab cXaf\u00E9 gh"}}, true},
      {"typed before an accent", {{0, "ab caf\u00E9 gh"}}, {{0, "ab cafX\u00E9 gh"}}, false},
      {"typed after an accent", {{0, "ab \u00E9cd gh"}}, {{0, "ab \u00E9Xcd gh"}}, false},
      {"an accent typed", {{0, "ab cdef gh"}}, {{0, "ab cd\u00E9ef gh"}}, false},
      {"typed between an accent's bytes", {{0, "ab caf\xC3\xA9 gh"}}, {{0, "ab caf\xC3X\xA9 gh"}}, false},
      {"typed after a stray byte",
       {{0,
         "ab c\x80"
         "d gh"}},
       {{0,
         "ab c\x80"
         "Xd gh"}},
       false},
      {"a letter taken between an accent's bytes", {{0, "ab \xC3X\xA9 gh"}}, {{0, "ab \xC3\xA9 gh"}}, false},
      {"typed before Han", {{0, "ab cd\u65E5 gh"}}, {{0, "ab cdX\u65E5 gh"}}, false},
      {"typed after Han", {{0, "ab \u65E5cd gh"}}, {{0, "ab \u65E5Xcd gh"}}, false},
      {"typed before a selector", {{0, "ab 1\uFE0F gh"}}, {{0, "ab 1X\uFE0F gh"}}, false},
      {"a digit typed before a selector", {{0, "ab cd\uFE0F gh"}}, {{0, "ab cd#\uFE0F gh"}}, false},
      {"a space typed", {{0, "ab cdef gh"}}, {{0, "ab cd ef gh"}}, false},
      {"a space taken", {{0, "ab cdef gh"}}, {{0, "abcdef gh"}}, false},
      {"a word taken whole", {{0, "ab cd gh"}}, {{0, "ab  gh"}}, false},
      {"typed into spaces", {{0, "ab   gh"}}, {{0, "ab X gh"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SourceInline> before = content_of(c.before);
    const std::vector<SourceInline> after = content_of(c.after);
    // Every case goes through both ways of collecting again. `earlier` is collected anew in each
    // pass because the previous pass may have used it up.
    for (const bool texts_alone : {false, true}) {
      SCOPED_TRACE(texts_alone ? "texts alone" : "whole content");
      Collected earlier = collect_from(before, nullptr);
      const std::vector<InlineItem> was = earlier.out.items;
      Collected again;
      if (texts_alone) {
        std::optional<Collected> collected = texts_collected_again(earlier, after);
        ASSERT_TRUE(collected.has_value());
        again = std::move(*collected);
      } else {
        again = collect_from(after, &earlier);
      }
      ASSERT_TRUE(again.edit.has_value());
      expect_collected_as_fresh(was, again, after);
      const ItemsEdit& edit = *again.edit;
      // True when exactly one old item gave way to exactly one new item and the new one is a word,
      // not spaces. The size checks come first, so `head` is a valid index when the item is looked
      // at.
      const bool one_word = edit.old_tail - edit.head == 1 && edit.new_tail - edit.head == 1 &&
                            std::holds_alternative<InlineText>(again.out.items[edit.head]) &&
                            !std::get<InlineText>(again.out.items[edit.head]).space;
      // Checked in one direction only. A case that is cut again around the word may also end up
      // replacing a single item, as with an accent typed inside a word, so false makes no demand.
      if (c.word_alone) {
        EXPECT_TRUE(one_word);
      }
    }
  }
}

// A word typed letter by letter to a great length, at its start and in its
// middle, and taken back, is at every key what collecting afresh gives.
TEST(CollectAgain, ALongWordTypedKeyByKeyStaysAFreshCollection) {
  ParaShape para = {{1, "The quick brown fox "}, {0, "jumps over the lazy dog."}};
  Collected earlier = collect_from(content_of(para), nullptr);
  // Collects the next state from the result of the previous key and then stores it as the new
  // starting point. An error in the record kept after one key would therefore show at a later one.
  // ASSERT returns from the lambda alone, so the loops check for a fatal failure before going on.
  const auto key = [&](ParaShape next) {
    const std::vector<SourceInline> now = content_of(next);
    const std::vector<InlineItem> was = earlier.out.items;
    std::optional<Collected> again = texts_collected_again(earlier, now);
    ASSERT_TRUE(again.has_value());
    expect_collected_as_fresh(was, *again, now);
    para = std::move(next);
    earlier = std::move(*again);
  };
  // The i-th letter goes in at index i, so the letters line up in front of "The" and form one word
  // of 303 letters after 300 keys.
  for (int i = 0; i < 300 && !HasFatalFailure(); ++i) {
    ParaShape next = para;
    next[0].text.insert(static_cast<std::size_t>(i), 1, static_cast<char>('a' + i % 10));
    key(std::move(next));
  }
  // Six from the end is just before the "y" of "lazy". The distance is taken from the end, so each
  // new letter lands behind the previous one, in the middle of the word.
  for (int i = 0; i < 50 && !HasFatalFailure(); ++i) {
    ParaShape next = para;
    next[1].text.insert(next[1].text.size() - 6, 1, static_cast<char>('k' + i % 10));
    key(std::move(next));
  }
  // Takes the 320 bytes back down to 20. The deletions fall inside the long word until 25 bytes
  // are left; then index 25 / 3 = 8 is the space after its last eight letters, and two words join.
  while (para[0].text.size() > 20 && !HasFatalFailure()) {
    ParaShape next = para;
    next[0].text.erase(next[0].text.size() / 3, 1);
    key(std::move(next));
  }
}

TEST(CollectAgain, TextsThatDoNotFitTheRecordAreRefusedAndChangeNothing) {
  // The content points into its shape's texts.
  const ParaShape shape = {{0, "one\ttwo"}, {1, "three"}};
  // The record of this content holds three texts: "one", "two" and "three". The lists below have
  // one too many and one too few.
  const std::vector<SourceInline> before = content_of(shape);
  const std::vector<std::string_view> one_more = {"one", "two", "three", "four"};
  const std::vector<std::string_view> one_fewer = {"one", "three"};
  for (const std::vector<std::string_view>* texts : {&one_more, &one_fewer}) {
    Collected earlier = collect_from(before, nullptr);
    // A second collection of the same content serves as the untouched copy, because a refusal that
    // had already changed `earlier` could not be noticed from `earlier` alone.
    const Collected kept = collect_from(before, nullptr);
    Collected again;
    ItemsReuse reuse{&earlier.out.items, &earlier.sources, std::nullopt};
    EXPECT_FALSE(collect_texts_again(*texts, again.out, again.sources, reuse));
    // After a refusal there is no edit, the earlier items and record are as before, and the
    // outputs are still empty, so a caller can fall back to collecting the whole content.
    EXPECT_FALSE(reuse.edit);
    EXPECT_EQ(earlier.out.items, kept.out.items);
    EXPECT_EQ(earlier.sources, kept.sources);
    EXPECT_TRUE(again.out.items.empty());
  }

  // A paragraph with a check box keeps no plain record to collect from.
  const ParaShape ticked = {{0, "tick"}};
  std::vector<SourceInline> boxed = content_of(ticked);
  boxed.emplace_back(SourceCheckBox{true});
  Collected earlier = collect_from(boxed, nullptr);
  ASSERT_FALSE(earlier.sources.plain);
  Collected again;
  ItemsReuse reuse{&earlier.out.items, &earlier.sources, std::nullopt};
  // The number of texts fits this time, so the refusal comes from the record not being plain.
  const std::vector<std::string_view> texts = {"tock"};
  EXPECT_FALSE(collect_texts_again(texts, again.out, again.sources, reuse));
}

// A mark on part of a run splits it: the pieces of the part whose text and
// formatting stay are taken over, and only the stretch the change reaches
// is cut again.
TEST(CollectAgain, RunsSplitOrJoinedCutAgainOnlyWhatChanged) {
  const std::string words = "Lorem ipsum dolor sit amet";
  struct Case {
    const char* name;
    ParaShape before;
    ParaShape after;
    std::size_t cut_again;  // new items between the kept ends
    std::size_t replaced;   // earlier items they take the place of
  };
  // The counts show how far a change reaches. Making the middle word bold replaces the word and
  // the spaces on both sides, three for three; a mark inside that word cuts it into "ip" and
  // "sum", so four items take the place of three. With a mark on the last word, five of the nine
  // items are cut again and four are kept at the front.
  const Case cases[] = {
      {"a mark on the first word", {{0, words}}, {{1, "Lorem"}, {0, " ipsum dolor sit amet"}}, 1, 1},
      {"a mark that changes nothing on the first word",
       {{0, words}},
       {{0, "Lorem"}, {0, " ipsum dolor sit amet"}},
       1,
       1},
      {"a mark on a middle word", {{0, words}}, {{0, "Lorem "}, {1, "ipsum"}, {0, " dolor sit amet"}}, 3, 3},
      {"a mark inside a word", {{0, words}}, {{0, "Lorem ip"}, {1, "sum"}, {0, " dolor sit amet"}}, 4, 3},
      {"a mark taken off the first word",
       {{1, "Lorem"}, {0, " ipsum dolor sit amet"}},
       {{0, "Lorem"}, {0, " ipsum dolor sit amet"}},
       1,
       1},
      {"two runs joined", {{0, "Lorem "}, {0, "ipsum dolor sit amet"}}, {{0, words}}, 2, 2},
      {"a mark on the last word", {{0, words}}, {{0, "Lorem ipsum dolor sit "}, {1, "amet"}}, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SourceInline> before = content_of(c.before);
    const std::vector<SourceInline> after = content_of(c.after);
    Collected earlier = collect_from(before, nullptr);
    const std::vector<InlineItem> was = earlier.out.items;
    const Collected again = collect_from(after, &earlier);
    ASSERT_TRUE(again.edit.has_value());
    expect_collected_as_fresh(was, again, after);
    // Equality with a fresh collection would also hold if the whole paragraph were cut again;
    // these two counts are what notices such a loss of reuse.
    EXPECT_EQ(again.edit->new_tail - again.edit->head, c.cut_again);
    EXPECT_EQ(again.edit->old_tail - again.edit->head, c.replaced);
  }
}

// Collecting again takes the earlier items and the storage of their
// record: a second collection from them starts afresh, whatever is left.
TEST(CollectAgain, ATakenRecordIsNeverCollectedFromAgain) {
  // The content points into its shapes.
  const ParaShape before_shape = {{0, "The quick brown fox"}};
  const ParaShape after_shape = {{0, "The quick brXown fox"}};
  const std::vector<SourceInline> before = content_of(before_shape);
  const std::vector<SourceInline> after = content_of(after_shape);
  Collected earlier = collect_from(before, nullptr);
  // This call uses up the record in `earlier`, although the variable itself is still there
  // afterwards.
  const Collected again = collect_from(after, &earlier);
  ASSERT_TRUE(again.edit.has_value());
  // The items are given back, as a caller that kept a copy would.
  earlier.out.items = collect_from(before, nullptr).out.items;
  // The items are back in place but the record is spent, so this collection must start from
  // scratch: no edit, and still the same items and record as before.
  const Collected twice = collect_from(after, &earlier);
  EXPECT_FALSE(twice.edit.has_value());
  EXPECT_EQ(twice.out.items, again.out.items);
  EXPECT_EQ(twice.sources, again.sources);
}

// A word typed into is cut again with the formatting its neighbours
// share, not a copy of its own.
TEST(CollectAgain, PiecesCutAgainShareTheLookOfTheirNeighbours) {
  // The content points into its shapes.
  const ParaShape before_shape = {{0, "The quick brown fox"}};
  const ParaShape after_shape = {{0, "The quick brXown fox"}};
  const std::vector<SourceInline> before = content_of(before_shape);
  const std::vector<SourceInline> after = content_of(after_shape);
  Collected earlier = collect_from(before, nullptr);
  const Collected again = collect_from(after, &earlier);
  ASSERT_TRUE(again.edit.has_value());
  // Four words and the three spaces between them; the word that was typed into is item 4.
  ASSERT_EQ(again.out.items.size(), 7u);
  // The address is compared, not the contents: the word cut again has to point to the formatting
  // object the kept pieces already use.
  const RunProps* look = text_at(again.out, 0).props.get();
  for (std::size_t i = 1; i < again.out.items.size(); ++i)
    EXPECT_EQ(text_at(again.out, i).props.get(), look) << i;
  EXPECT_EQ(text_at(again.out, 4).text, "brXown");
  EXPECT_EQ(again.out.items, collect_from(after, nullptr).out.items);
}

// Check boxes, pictures, notes and floats carry numbers or entries in lists beside the items, and
// a paragraph holding one of them gets no plain record. The contents are tried against an earlier
// plain paragraph that would otherwise be available for reuse.
TEST(CollectAgain, ParagraphsWithNumberedOutputsAreCollectedWhole) {
  SourceDrawing picture{true, 635 * 100, 635 * 50, 7};
  SourceDrawing anchored{false, 6350, 6350, 9};
  const std::vector<std::vector<SourceInline>> contents = {
      {SourceInline{SourceCheckBox{true}}, SourceInline{run_of({SourceText{"ab cd"}})}},
      {SourceInline{run_of({SourceText{"ab"}, SourceRunDrawing{picture}, SourceText{" cd"}})}},
      {SourceInline{run_of({SourceText{"ab"}, SourceFootnoteRef{3}, SourceText{" cd"}})}},
      {SourceInline{run_of({SourceText{"ab"}, SourceKeptElement{anchored}})}},
      {SourceInline{SourceKeptElement{anchored}}, SourceInline{run_of({SourceText{"ab"}})}},
  };
  for (std::size_t k = 0; k < contents.size(); ++k) {
    SCOPED_TRACE(k);
    Collected plain_before = collect_from(content_of({{0, "ab cd"}}), nullptr);
    const Collected got = collect_from(contents[k], &plain_before);
    EXPECT_FALSE(got.sources.plain);
    // No edit means that nothing was taken from the plain paragraph, so the outputs must equal
    // those of a collection without a record, side lists included.
    EXPECT_FALSE(got.edit.has_value());
    const InlineOutputs whole = collect(contents[k]);
    EXPECT_EQ(got.out.items, whole.items);
    ASSERT_EQ(got.out.floats.size(), whole.floats.size());
    for (std::size_t f = 0; f < whole.floats.size(); ++f) {
      EXPECT_EQ(got.out.floats[f].drawing.drawing_id, whole.floats[f].drawing.drawing_id);
      EXPECT_EQ(got.out.floats[f].position, whole.floats[f].position);
    }
    EXPECT_EQ(got.out.note_refs, whole.note_refs);
    EXPECT_EQ(got.out.position, whole.position);
    // The earlier items stay where they were.
    EXPECT_FALSE(plain_before.out.items.empty());
    // A paragraph collected whole gives nothing to collect again from.
    Collected from_whole = got;
    // The other direction: the new content is plain, but the record it is offered is not, so it is
    // collected from scratch.
    const Collected next = collect_from(content_of({{0, "ab cd"}}), &from_whole);
    EXPECT_FALSE(next.edit.has_value());
    EXPECT_EQ(next.out.items, collect(content_of({{0, "ab cd"}})).items);
  }
  // Hyperlinks and empty drawings make nothing of their own: still plain.
  const Collected linked = collect_from(
      {SourceInline{
           SourceContainer{{SourceInline{run_of({SourceText{"ab"}, SourceRunDrawing{std::nullopt}})}}}},
       SourceInline{SourceOther{}}},
      nullptr);
  EXPECT_TRUE(linked.sources.plain);
}

// Texts of fragments that start, end or join pieces in every way the
// cutting knows: spaces, tabs, breaks, marks, East-Asian letters, broken
// UTF-8 and long words.
std::string random_fragment(std::mt19937& random) {
  // Fragments can also complete one another: the bytes E6 97 followed by 80 decode as the Han
  // character U+65C0. Joining them at random therefore tests damaged and repaired characters too.
  static constexpr std::string_view kFragments[] = {
      "a",      "b",        "Q",      " ",      "  ",       "\t",           "\n",     "\f",
      "\uFE0F", "\u20E3",   "\u65E5", "\u306E", "\uAC00",   "\u00E9",       "\u0301", "\U0001F600",
      "\x80",   "\xE6\x97", "1",      "#",      "abcdefgh", "ijklmnopqrstu"};
  return std::string(kFragments[random() % std::size(kFragments)]);
}

// Fewer than `most` fragments.
std::string random_text(std::mt19937& random, std::size_t most) {
  std::string out;
  // The count is a remainder, so it runs from 0 to most - 1, and `most` must not be zero.
  for (std::size_t k = random() % most; k > 0; --k) out += random_fragment(random);
  return out;
}

// Applies 30 random edits in a row to each of 150 paragraphs, each step collecting from the result
// of the one before, and compares every step with a fresh collection.
TEST(CollectAgain, RandomEditChainsGiveTheItemsOfAFreshCollection) {
  std::mt19937 random(52);
  const auto fragment = [&] { return random_fragment(random); };
  const auto text = [&](std::size_t most) { return random_text(random, most); };
  std::size_t taken_over = 0;
  std::size_t cut_again = 0;
  for (int round = 0; round < 150; ++round) {
    ParaShape para;
    // Zero to three runs; zero gives a paragraph without runs, a starting point the edits have to
    // cope with as well.
    for (std::size_t r = random() % 4; r > 0; --r) para.push_back({static_cast<int>(random() % 3), text(12)});
    std::vector<SourceInline> content = content_of(para);
    Collected earlier = collect_from(content, nullptr);
    for (int step = 0; step < 30; ++step) {
      ParaShape next = para;
      const std::size_t op = random() % 6;
      // An empty paragraph can only gain a run. Taking this branch first also keeps the remainder
      // by next.size() below from dividing by zero.
      if (next.empty() || op == 0) {
        next.insert(next.begin() + static_cast<std::ptrdiff_t>(random() % (next.size() + 1)),
                    RunShape{static_cast<int>(random() % 3), text(6)});
      } else {
        const std::size_t r = random() % next.size();
        std::string& t = next[r].text;
        // A byte offset from 0 to the size, so an edit may fall between the bytes of one character
        // or at the very end.
        const std::size_t at = t.empty() ? 0 : random() % (t.size() + 1);
        if (op == 1 || op == 2) {
          t.insert(at, fragment());  // typed, perhaps inside a character
        } else if (op == 3) {
          // Removes up to six bytes, possibly none; erase stops at the end of the text if fewer
          // are left.
          t.erase(at, random() % 7);
        } else if (op == 4 && at < t.size()) {
          // A new mark on part of the run splits it.
          const std::size_t count = 1 + random() % (t.size() - at);
          // Both parts are copied before the text is shortened and the runs are inserted, because
          // the insertion can move the runs and leave `t` dangling. The middle gets the next look,
          // so it differs from the parts around it.
          RunShape middle{(next[r].look + 1) % 3, t.substr(at, count)};
          RunShape rest{next[r].look, t.substr(at + count)};
          t.erase(at);
          next.insert(next.begin() + static_cast<std::ptrdiff_t>(r + 1), {middle, rest});
        } else if (r + 1 < next.size()) {
          // The joined text takes the look of the first run, so the second part may change its
          // formatting along with its run.
          next[r].text += next[r + 1].text;  // runs merged
          next.erase(next.begin() + static_cast<std::ptrdiff_t>(r + 1));
        } else {
          // Reached when there is no run behind this one to join with, so the last run is removed,
          // which can leave the paragraph empty.
          next.erase(next.begin() + static_cast<std::ptrdiff_t>(r));
        }
      }
      const std::vector<SourceInline> now = content_of(next);
      const std::vector<InlineItem> was = earlier.out.items;
      Collected again = collect_from(now, &earlier);
      SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
      expect_collected_as_fresh(was, again, now);
      if (HasFatalFailure()) return;
      // The shapes hold text, tabs and breaks alone, so each record is plain and each step must be
      // able to use the one before it.
      ASSERT_TRUE(again.edit.has_value());
      // Counts the kept items at both ends; the next line counts those in between that were cut
      // again.
      taken_over += again.edit->head + (again.out.items.size() - again.edit->new_tail);
      cut_again += again.edit->new_tail - again.edit->head;
      para = std::move(next);
      content = now;
      earlier = std::move(again);
    }
  }
  // Most items are taken over, not cut again.
  EXPECT_GT(taken_over, 4 * cut_again);
}

// ---- Whether a paragraph's items changed -----------------------------------

// Whether the two shapes collect alike, told both ways: from their content
// and by collecting each whole.
struct SameAnswer {
  // Stays false when either content is not plain, so such content can never be reported as the
  // same.
  bool told = false;
  bool collected = false;
};

SameAnswer same_items(const ParaShape& before, const ParaShape& after) {
  const std::vector<SourceInline> content_before = content_of(before);
  const std::vector<SourceInline> content_after = content_of(after);
  const std::optional<PlainContent> plain_before = plain_content(content_before);
  const std::optional<PlainContent> plain_after = plain_content(content_after);
  SameAnswer answer;
  // The reference answer compares the complete outputs of two collections; the line after it gets
  // the answer from the plain content without collecting.
  answer.collected = collect(content_before) == collect(content_after);
  if (plain_before && plain_after) answer.told = same_inline_items(*plain_before, *plain_after);
  return answer;
}

TEST(SameInlineItems, RunsCutOrJoinedWhereThePiecesAlreadyEndChangeNothing) {
  const std::string words = "Lorem ipsum dolor sit amet";
  struct Case {
    const char* name;
    ParaShape before;
    ParaShape after;
    bool same;
  };
  // Pieces do not reach across runs, so a cut changes nothing only where a piece ends anyway. For
  // "Lorem", two spaces and "ipsum", the spaces are one piece at 5; a cut between them makes two
  // pieces, at 5 and 6. A cut before a selector also changes the class of the character in front
  // of it.
  const Case cases[] = {
      {"nothing changed", {{0, words}}, {{0, words}}, true},
      {"a run cut after a space", {{0, words}}, {{0, "Lorem "}, {0, "ipsum dolor sit amet"}}, true},
      {"a run cut before a space", {{0, words}}, {{0, "Lorem"}, {0, " ipsum dolor sit amet"}}, true},
      {"a run cut inside a word", {{0, words}}, {{0, "Lorem ip"}, {0, "sum dolor sit amet"}}, false},
      {"a run cut inside the spaces between words",
       {{0, "Lorem  ipsum"}},
       {{0, "Lorem "}, {0, " ipsum"}},
       false},
      {"runs joined between words", {{0, "Lorem "}, {0, "ipsum dolor"}}, {{0, "Lorem ipsum dolor"}}, true},
      {"runs joined inside a word", {{0, "Lor"}, {0, "em ipsum"}}, {{0, "Lorem ipsum"}}, false},
      {"cut in three, at word ends",
       {{0, words}},
       {{0, "Lorem "}, {0, "ipsum"}, {0, " dolor sit amet"}},
       true},
      {"cut at both ends of a short word",
       {{0, "a b c d e f g h i j"}},
       {{0, "a b "}, {0, "c"}, {0, " d e f g h i j"}},
       true},
      {"cuts at word ends far apart",
       {{0, "a b c d e f g h i j"}},
       {{0, "a b "}, {0, "c d e f g h i "}, {0, "j"}},
       true},
      {"cut inside a far word", {{0, words}}, {{0, "Lorem ipsum dolor sit a"}, {0, "met"}}, false},
      {"a run bold", {{0, words}}, {{1, "Lorem"}, {0, " ipsum dolor sit amet"}}, false},
      {"the same text typed", {{0, words}}, {{0, "Lorem ipsum dolor sat amet"}}, false},
      {"a word added", {{0, words}}, {{0, words + " x"}}, false},
      {"a cut beside a tab", {{0, "Lorem\tipsum"}}, {{0, "Lorem"}, {0, "\tipsum"}}, true},
      {"a line break for a page break", {{0, "Lorem\nipsum"}}, {{0, "Lorem\fipsum"}}, false},
      {"an empty run between", {{0, "Lorem"}, {0, ""}, {0, " ipsum"}}, {{0, "Lorem ipsum"}}, true},
      {"a character cut in two", {{0, "caf\xC3\xA9 au lait"}}, {{0, "caf\xC3"}, {0, "\xA9 au lait"}}, false},
      {"a cut before a variation selector",
       {{0, "x \u2764\uFE0F y"}},
       {{0, "x \u2764"}, {0, "\uFE0F y"}},
       false},
      {"a cut between East-Asian characters", {{0, "\u65E5\u672C"}}, {{0, "\u65E5"}, {0, "\u672C"}}, false},
      {"East-Asian text cut at a space",
       {{2, "\u65E5\u672C \u65E5\u672C"}},
       {{2, "\u65E5\u672C"}, {2, " \u65E5\u672C"}},
       true},
      {"a cut inside a long word far from any space",
       {{0, "abcdefghijklmnopqrstuvwxyz abc"}},
       {{0, "abcdefghijklm"}, {0, "nopqrstuvwxyz abc"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SameAnswer answer = same_items(c.before, c.after);
    // First checks the table itself against real collecting, so a wrong entry is told apart from a
    // wrong answer of same_inline_items in the line below.
    EXPECT_EQ(answer.collected, c.same) << "the case's own fact";
    EXPECT_EQ(answer.told, c.same);
  }
}

TEST(SameInlineItems, RandomCutsJoinsAndEditsAreToldAsCollectingTellsThem) {
  std::mt19937 random(57);
  const auto fragment = [&] { return random_fragment(random); };
  const auto text = [&](std::size_t most) { return random_text(random, most); };
  std::size_t told_same = 0;
  std::size_t told_different = 0;
  for (int round = 0; round < 3000; ++round) {
    ParaShape before;
    // One to three runs, and the changes below never remove the last one, so the remainder by
    // after.size() is well defined.
    for (std::size_t r = 1 + random() % 3; r > 0; --r) {
      before.push_back({static_cast<int>(random() % 3), text(14)});
    }
    ParaShape after = before;
    // Mostly cuts and joins that keep the formatting, the commands that
    // change nothing drawn; now and then an edit that changes something.
    for (std::size_t changes = 1 + random() % 3; changes > 0; --changes) {
      const std::size_t r = random() % after.size();
      std::string& t = after[r].text;
      const std::size_t op = random() % 10;
      // Six draws in ten cut a run at any byte, including its very start or end, which leaves an
      // empty run beside it. A run that is already empty falls through to the branches below.
      if (op < 6 && !t.empty()) {
        const std::size_t at = random() % (t.size() + 1);
        // The rest is copied out first, since inserting a run can move the others and make `t`
        // invalid; `t` is not used again after the insertion.
        RunShape rest{after[r].look, t.substr(at)};
        t.erase(at);
        after.insert(after.begin() + static_cast<std::ptrdiff_t>(r + 1), rest);
      } else if (op < 8 && r + 1 < after.size() && after[r].look == after[r + 1].look) {
        t += after[r + 1].text;
        after.erase(after.begin() + static_cast<std::ptrdiff_t>(r + 1));
      } else if (op == 8) {
        after[r].look = (after[r].look + 1) % 3;
      } else {
        // Also taken when a join was drawn but there was no next run with the same look, so each
        // pass makes some change to the shape.
        t.insert(t.empty() ? 0 : random() % (t.size() + 1), fragment());
      }
    }
    const SameAnswer answer = same_items(before, after);
    // Stops at the first difference: the quick answer must match collecting in both directions,
    // neither missing a change nor reporting one that is not there.
    ASSERT_EQ(answer.told, answer.collected) << "round " << round;
    ++(answer.told ? told_same : told_different);
  }
  // Both answers come up often, so both ways of being wrong were tried.
  EXPECT_GT(told_same, 300u);
  EXPECT_GT(told_different, 300u);
}

TEST(SameInlineItems, ContentWithNumberedOutputsIsNotPlain) {
  SourceDrawing picture;
  picture.is_inline = true;
  picture.width_emu = 6350;
  picture.height_emu = 6350;
  const std::vector<SourceInline> with_picture = {run_of({SourceText{"a"}, SourceRunDrawing{picture}})};
  const std::vector<SourceInline> with_note = {run_of({SourceText{"a"}, SourceFootnoteRef{2}})};
  const std::vector<SourceInline> with_box = {SourceInline{SourceCheckBox{true}}};
  // One example each of a picture, a note and a check box. For these plain_content gives nothing,
  // so a caller has to compare whole collections instead.
  EXPECT_FALSE(plain_content(with_picture));
  EXPECT_FALSE(plain_content(with_note));
  EXPECT_FALSE(plain_content(with_box));
  // A drawing the model could not read, or a reference without a note,
  // makes nothing: the content is still plain.
  const std::vector<SourceInline> unread = {
      run_of({SourceText{"a"}, SourceRunDrawing{std::nullopt}, SourceFootnoteRef{std::nullopt}})};
  const std::optional<PlainContent> plain = plain_content(unread);
  ASSERT_TRUE(plain);
  // The unread drawing and the reference without a number leave no trace: the text is "a" and it
  // is the single leaf.
  EXPECT_EQ(plain->texts, "a");
  EXPECT_EQ(plain->leaves.size(), 1u);
}

}  // namespace
