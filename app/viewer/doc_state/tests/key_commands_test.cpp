// Key commands on the open document: list autoformat, the typed horizontal
// rule, the font-size ladder, Tab and Shift+Tab in tables and lists,
// Backspace and Enter at a list's start, spacing toggles, and the outcomes
// without an editable document.

#include "viewer/doc_state/key_commands.hpp"

#include <gtest/gtest.h>

#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/serialize.hpp>

#include "fixture.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::open_body;
using doc_state_test::para;
using doc_state_test::table;
using doc_state_test::text_of;
using keys::CommandKind;
using keys::LogicalKey;
using keys::Mods;
using keys::NamedKey;

// Drives an open document through its command and key entry points and checks the returned
// outcome, the document text or XML, the caret and the selection. Most tests build a small body,
// place the caret by hand and go through run, key or type, which lay the document out again after
// an edit, so the next step works on a current layout. The outcome tests at the end also call the
// key handler directly, with no document or with one that cannot be edited. Paragraph indexes
// count from 0 and include the paragraphs inside table cells.
constexpr Mods kNone{};
constexpr Mods kCtrl{.ctrl = true};

const EditOutcome kEdited = EditOutcome::of(OutcomeCode::Edited);
const EditOutcome kUnchanged = EditOutcome::of(OutcomeCode::Unchanged);
// Also the outcome when only the selection or the pending typing format changes: the document
// itself is untouched, so run and key do no relayout for it.
const EditOutcome kCaretMoved = EditOutcome::of(OutcomeCode::CaretMoved);

// Runs a command the way the shell does: an edit is laid out again.
EditOutcome run(DocState& state, const keys::Command& command, bool autoformat = true) {
  // The setting is handed over as a callback, not a value. The lambda copies the flag, so it does
  // not depend on the parameter's lifetime.
  KeyOptions options;
  options.autoformat_lists = [autoformat] { return autoformat; };
  const EditOutcome outcome = run_key_command(&state, command, options);
  if (outcome == kEdited) relayout(state);
  return outcome;
}

// Sends a named key with no text through the key table, so the modifiers decide which command it
// becomes. Unlike run, it passes no options, so a test that needs the list setting has to use run
// or type.
EditOutcome key(DocState& state, NamedKey named, Mods mods = kNone) {
  const EditOutcome outcome = handle_doc_key(&state, LogicalKey::key(named), std::nullopt, mods);
  if (outcome == kEdited) relayout(state);
  return outcome;
}

// Types text key by key: spaces through the key table, the rest as text.
void type(DocState& state, std::string_view text, bool autoformat = true) {
  // Steps by whole UTF-8 characters, taking the length from the lead byte: the bullet E2 80 A2
  // starts with E2, which is at least E0 and below F0, so three bytes go in as one piece. Cutting
  // it up would send invalid text.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    const std::string_view piece = text.substr(i, length);
    // List autoformat hangs on the space command, so a space sent as plain text would not exercise
    // it.
    if (piece == " ") {
      run(state, keys::cmd::insert_fixed(" "), autoformat);
    } else if (type_into_document(&state, piece) == kEdited) {
      relayout(state);
    }
    i += length;
  }
}

// The whole numbering part as XML, or an empty string when the document has none, so a search in
// the result simply finds nothing.
std::string numbering_text(const DocState& state) {
  return state.doc->numbering ? state.doc->numbering->serialize() : std::string();
}

// A document whose second paragraph is empty, with the caret in it.
std::unique_ptr<DocState> with_empty_second_paragraph() {
  // The neighbours "before" and "after" let a test notice when a command touches or removes the
  // wrong paragraph. A failed open passes through as null for the caller's ASSERT_TRUE.
  auto state = open_body(para("before") + para("") + para("after"));
  if (state) state->caret = TextPos{1, 0};
  return state;
}

TEST(ListAutoformat, TypedPrefixAndSpaceStartAList) {
  struct Case {
    const char* typed;
    bool list;
    const char* format;  // w:numFmt of the new list
    const char* level_text;
  };
  // The accepted forms depend on the mark and the case: "b) " starts a lowercase letter list, but
  // "A) " and "i) " stay text. With a dot, "i. " and "iv. " count as Roman numerals while "b. "
  // counts as a letter. Two letters that form no numeral, as in "ab. ", and multi-level numbers
  // such as "1.1. " are left alone.
  const Case cases[] = {
      {"1. ", true, "decimal", "%1."},     {"12. ", true, "decimal", "%1."},
      {"3) ", true, "decimal", "%1)"},     {"- ", true, "bullet", nullptr},
      {"* ", true, "bullet", nullptr},     {"\xe2\x80\xa2 ", true, "bullet", nullptr},
      {"IV. ", true, "upperRoman", "%1."}, {"B. ", true, "upperLetter", "%1."},
      {"b) ", true, "lowerLetter", "%1)"}, {"b. ", true, "lowerLetter", "%1."},
      {"iv. ", true, "lowerRoman", "%1."}, {"i. ", true, "lowerRoman", "%1."},
      {"1.1. ", false, nullptr, nullptr},  {"i) ", false, nullptr, nullptr},
      {"I) ", false, nullptr, nullptr},    {"A) ", false, nullptr, nullptr},
      {"ab. ", false, nullptr, nullptr},   {"1 ", false, nullptr, nullptr},
      {"-- ", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    auto state = with_empty_second_paragraph();
    ASSERT_TRUE(state);
    type(*state, c.typed);
    // Paragraph 1 is the one typed into; list_info_at is empty for a paragraph outside a list.
    const bool is_list = velm_doc::list_info_at(*state->doc, 1).has_value();
    EXPECT_EQ(is_list, c.list) << c.typed;
    if (!c.list) {
      EXPECT_EQ(text_of(*state, 1), c.typed) << "the text stays as typed";
      continue;
    }
    EXPECT_EQ(text_of(*state, 1), "") << c.typed << ": the prefix goes";
    EXPECT_EQ(state->caret, (TextPos{1, 0})) << c.typed;
    const std::string numbering = numbering_text(*state);
    // The search covers the whole numbering part, so it proves that a level with this format
    // exists, not that paragraph 1 uses it.
    EXPECT_NE(numbering.find(fmt::format(R"(<w:numFmt w:val="{}"/>)", c.format)), std::string::npos)
        << c.typed << "\n"
        << numbering;
    // Bullet cases carry no level text and check the format alone. For the numbered ones "%1"
    // stands for the level's own number, so "%1)" shows as "3)".
    if (c.level_text != nullptr) {
      EXPECT_NE(numbering.find(fmt::format(R"(<w:lvlText w:val="{}"/>)", c.level_text)), std::string::npos)
          << c.typed;
    }
    // One undo brings the typed prefix back as text.
    EXPECT_EQ(run(*state, keys::cmd::plain(CommandKind::Undo)), kEdited);
    EXPECT_FALSE(velm_doc::list_info_at(*state->doc, 1).has_value()) << c.typed;
    // The conversion is an undo step of its own: for "1. " the single undo gives back all three
    // characters, including the space that set it off.
    EXPECT_EQ(text_of(*state, 1), c.typed);
  }
}

// The list a command made reaches layout as the edited part read once where
// the edit was taken in; the next relayout takes nothing again.
TEST(ListAutoformat, TheNewListReachesLayoutFromTheEditedPartReadOnce) {
  auto state = with_empty_second_paragraph();
  ASSERT_TRUE(state);
  type(*state, "1. ");
  const std::optional<velm_doc::ListInfo> list = velm_doc::list_info_at(*state->doc, 1);
  ASSERT_TRUE(list);
  ASSERT_TRUE(state->numbering);
  ASSERT_TRUE(state->doc->numbering);
  // The revision recorded in the layout context equals the part's edit count, which marks the edit
  // as already taken in.
  EXPECT_EQ(state->ctx.numbering_synced_rev, state->doc->numbering->edit_count);
  ASSERT_TRUE(state->numbering->defs.contains(list->num_id));
  ASSERT_TRUE(state->ctx.numbering_defs.contains(list->num_id));
  // Index 0 is the outermost list level, the one a freshly typed prefix creates.
  const auto& level = state->ctx.numbering_defs.at(list->num_id)[0];
  ASSERT_TRUE(level);
  EXPECT_EQ(level->num_fmt.kind, velm_numbering::NumFmt::Kind::Decimal);
  EXPECT_EQ(level->lvl_text, "%1.");
  EXPECT_FALSE(state->layout.list_markers.empty());

  // A relayout without a numbering edit keeps the views it has.
  const velm_numbering::NumberingViews* const taken = &*state->numbering;
  type(*state, "x");
  EXPECT_EQ(&*state->numbering, taken);
  EXPECT_TRUE(state->ctx.numbering_defs.contains(list->num_id));
}

TEST(ListAutoformat, OnlyAtTheParagraphEndWithTheSettingOn) {
  auto state = with_empty_second_paragraph();
  ASSERT_TRUE(state);
  // The same keys that make a list in the first test, with only the setting changed.
  type(*state, "1. ", false);
  EXPECT_FALSE(velm_doc::list_info_at(*state->doc, 1).has_value()) << "the setting is off";
  EXPECT_EQ(text_of(*state, 1), "1. ");

  state = open_body(para("before") + para("1.x") + para("after"));
  ASSERT_TRUE(state);
  // Offset 2 lies between the dot and the "x". The text before the caret is a valid prefix, so
  // only the "x" after it prevents the list.
  state->caret = TextPos{1, 2};
  type(*state, " ");
  EXPECT_FALSE(velm_doc::list_info_at(*state->doc, 1).has_value()) << "the caret is not at the end";
  EXPECT_EQ(text_of(*state, 1), "1. x");
}

TEST(HorizontalRule, ThreeRuleCharactersAndEnterMakeARule) {
  struct Case {
    const char* typed;
    bool rule;
  };
  // A rule needs three or more of one and the same character and nothing else: "--" is too short,
  // "-=-" mixes two characters, and "--- " and "a---" hold something besides the pattern.
  const Case cases[] = {
      {"---", true}, {"--", false}, {"=====", true}, {"___", true},   {"***", true},
      {"~~~", true}, {"###", true}, {"-=-", false},  {"--- ", false}, {"a---", false},
  };
  for (const Case& c : cases) {
    auto state = with_empty_second_paragraph();
    ASSERT_TRUE(state);
    // List autoformat is off, so the space in "--- " can do nothing but add to the text.
    type(*state, c.typed, false);
    const std::size_t before = velm_doc::para_count(*state->doc);
    EXPECT_EQ(key(*state, NamedKey::Enter), kEdited) << c.typed;
    const std::string xml = velm_doc::doc_to_xml(*state->doc);
    // Compares two truth values, so a border that appears without being wanted fails just like a
    // missing one.
    EXPECT_EQ(xml.find("<w:pBdr>") != std::string::npos, c.rule) << c.typed << "\n" << xml;
    if (c.rule) {
      EXPECT_EQ(xml.find(c.typed), std::string::npos) << c.typed << ": the pattern text goes";
      // A plain Enter would turn three paragraphs into four. With the rule there are at most
      // three, because the paragraph that held the pattern does not remain as an extra one.
      EXPECT_LT(velm_doc::para_count(*state->doc), before + 1) << c.typed;
      // The caret is in the paragraph the Enter made, right after the rule.
      EXPECT_EQ(state->caret.offset, 0u);
      EXPECT_EQ(text_of(*state, state->caret.para), "") << c.typed;
      EXPECT_EQ(text_of(*state, state->caret.para + 1), "after") << c.typed;
    } else {
      // Without a rule Enter is an ordinary split: four paragraphs, the typed text still in
      // paragraph 1 and the caret at the start of the new paragraph 2.
      EXPECT_EQ(velm_doc::para_count(*state->doc), before + 1) << c.typed;
      EXPECT_EQ(text_of(*state, 1), c.typed);
      EXPECT_EQ(state->caret, (TextPos{2, 0}));
    }
  }
}

TEST(SizeLadder, StepsOverTheLadder) {
  struct Case {
    // Sizes are in half points, so 22 means 11 pt. An empty want means there is no further step in
    // that direction.
    std::uint32_t half_points;
    bool grow;
    std::optional<std::uint32_t> want;
  };
  // A size between two steps goes to the nearest one in the asked direction: 25 grows to 26 and 17
  // shrinks to 16. Sizes outside the ladder come back to its ends, 1 up to 16 and 145 down to 144,
  // but never move further away: 200 cannot grow and 10 cannot shrink.
  const Case cases[] = {
      {22, true, 24},
      {25, true, 26},
      {32, true, 36},
      {56, true, 72},
      {96, true, 144},
      {143, true, 144},
      {144, true, std::nullopt},
      {200, true, std::nullopt},
      {1, true, 16},
      {24, false, 22},
      {17, false, 16},
      {16, false, std::nullopt},
      {10, false, std::nullopt},
      {145, false, 144},
      {72, false, 56},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(size_ladder_step(c.half_points, c.grow), c.want) << c.half_points << (c.grow ? " up" : " down");
  }
}

TEST(SizeLadder, SizeStepOnTheDocument) {
  // One paragraph with a single run at a direct size; w:sz is in half points too, so the ladder
  // values appear unchanged in the XML.
  const auto sized = [](int half_points) {
    return fmt::format(R"(<w:p><w:r><w:rPr><w:sz w:val="{}"/></w:rPr><w:t>abc</w:t></w:r></w:p>)",
                       half_points);
  };
  struct Case {
    int size;
    bool grow;
    EditOutcome want;
    const char* expect_sz;
  };
  const Case cases[] = {
      {22, true, kEdited, R"(<w:sz w:val="24"/>)"},     {25, true, kEdited, R"(<w:sz w:val="26"/>)"},
      {22, false, kEdited, R"(<w:sz w:val="20"/>)"},    {144, true, kUnchanged, R"(<w:sz w:val="144"/>)"},
      {16, false, kUnchanged, R"(<w:sz w:val="16"/>)"},
  };
  for (const Case& c : cases) {
    auto state = open_body(sized(c.size));
    ASSERT_TRUE(state);
    // The step formats text only over a range; with a collapsed caret it would change the pending
    // format, as the last part of this test shows.
    run(*state, keys::cmd::plain(CommandKind::SelectAll));
    EXPECT_EQ(run(*state, keys::cmd::size_step(c.grow)), c.want) << c.size;
    EXPECT_NE(velm_doc::doc_to_xml(*state->doc).find(c.expect_sz), std::string::npos) << c.size;
  }
  // At a collapsed caret the step goes to the typing format.
  auto state = open_body(sized(22));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 3};
  // No text changes, hence CaretMoved and not Edited. The first step starts from the 22 of the run
  // at the caret and gives 24, the second from the pending 24 and gives 26.
  EXPECT_EQ(run(*state, keys::cmd::size_step(true)), kCaretMoved);
  ASSERT_TRUE(state->pending_marks.has_value());
  EXPECT_EQ(state->pending_marks->size, 24u);
  EXPECT_EQ(run(*state, keys::cmd::size_step(true)), kCaretMoved) << "the pending size steps on";
  EXPECT_EQ(state->pending_marks->size, 26u);
}

TEST(TableKeys, TabInTheLastCellAddsARowAndShiftTabStopsAtTheFirst) {
  // Paragraphs: 0 "before", 1 a, 2 b, 3 c, 4 d, 5 "after".
  auto state = open_body(para("before") + table({{"a", "b"}, {"c", "d"}}) + para("after"));
  ASSERT_TRUE(state);
  // The end of "d", the last cell.
  state->caret = TextPos{4, 1};
  EXPECT_EQ(key(*state, NamedKey::Tab), kEdited);
  EXPECT_EQ(velm_doc::para_count(*state->doc), 8u) << "a row of two empty cells";
  EXPECT_EQ(state->caret, (TextPos{5, 0})) << "the caret starts the new row";
  // The two new cells are paragraphs 5 and 6, which moves "after" from 5 to 7.
  EXPECT_EQ(text_of(*state, 7), "after");
  state->caret = TextPos{1, 0};
  EXPECT_EQ(key(*state, NamedKey::Tab, Mods{.shift = true}), kUnchanged) << "nothing before the first cell";
  // Ctrl+Tab types a tab even in a table.
  EXPECT_EQ(key(*state, NamedKey::Tab, kCtrl), kEdited);
  // The refused Shift+Tab left the caret at the start of the first cell, so the tab lands before
  // the "a".
  EXPECT_EQ(text_of(*state, 1), "\ta");
}

TEST(TableKeys, ShiftUpAndDownGrowACellBlockByARow) {
  // Three rows of two cells; the block starts at the middle row's first cell.
  auto state = open_body(para("before") + table({{"a", "b"}, {"c", "d"}, {"e", "f"}}) + para("after"));
  ASSERT_TRUE(state);
  ASSERT_FALSE(state->layout.cell_boxes.empty());
  // The key that ties a block to its table comes from the layout, so the document must be laid out
  // before a block can be built.
  const std::uint64_t table_key = state->layout.cell_boxes.front().table_key;
  // The numbers are first row, last row, first column, last column. The block goes from rows 1-1
  // down to 1-2, stops at the table's end, then up to 0-2 and stops again. Moving up extends the
  // first row and does not take the last one back.
  state->selection = CellBlock{table_key, 1, 1, 0, 0};
  const keys::Command down = keys::cmd::move({keys::MotionKind::Line, keys::Dir::Next}, true);
  const keys::Command up = keys::cmd::move({keys::MotionKind::Line, keys::Dir::Prev}, true);
  EXPECT_EQ(run(*state, down), kCaretMoved);
  EXPECT_EQ(state->selection, (Selection{CellBlock{table_key, 1, 2, 0, 0}}));
  EXPECT_EQ(run(*state, down), kUnchanged) << "the last row";
  EXPECT_EQ(run(*state, up), kCaretMoved);
  EXPECT_EQ(state->selection, (Selection{CellBlock{table_key, 0, 2, 0, 0}}));
  EXPECT_EQ(run(*state, up), kUnchanged) << "the first row";
  // Any other motion ends the block and moves the caret.
  EXPECT_EQ(run(*state, keys::cmd::move({keys::MotionKind::Char, keys::Dir::Next}, false)), kCaretMoved);
  // A plain text selection replaces the block, so later commands no longer act on cells.
  EXPECT_TRUE(std::holds_alternative<TextSelection>(state->selection));
}

TEST(ListKeys, TabShiftTabBackspaceAndEnterAtAListStart) {
  auto state = with_empty_second_paragraph();
  ASSERT_TRUE(state);
  // The prefix is consumed, so the item is empty when "item" is typed and its text starts at
  // offset 0.
  type(*state, "- ");
  ASSERT_TRUE(velm_doc::list_info_at(*state->doc, 1).has_value());
  type(*state, "item");
  // Tab at the start of a list item goes one level deeper; Shift+Tab back.
  state->caret = TextPos{1, 0};
  EXPECT_EQ(key(*state, NamedKey::Tab), kEdited);
  // Levels count from 0, so one Tab on a new item gives level 1.
  EXPECT_EQ(velm_doc::list_info_at(*state->doc, 1)->level, 1u);
  EXPECT_EQ(text_of(*state, 1), "item") << "no tab typed";
  EXPECT_EQ(key(*state, NamedKey::Tab, Mods{.shift = true}), kEdited);
  EXPECT_EQ(velm_doc::list_info_at(*state->doc, 1)->level, 0u);
  // Backspace at the start leaves the list and keeps the text; later
  // presses take the indent away, then join with the paragraph before.
  EXPECT_EQ(key(*state, NamedKey::Backspace), kEdited);
  EXPECT_FALSE(velm_doc::list_info_at(*state->doc, 1).has_value());
  EXPECT_EQ(text_of(*state, 1), "item");
  // How many presses the indent takes is left open; the limit of 10 ends the loop if the
  // paragraphs never join.
  int presses = 0;
  while (velm_doc::para_count(*state->doc) == 3 && presses < 10) {
    EXPECT_EQ(key(*state, NamedKey::Backspace), kEdited);
    ++presses;
  }
  EXPECT_EQ(text_of(*state, 0), "beforeitem");
  // The caret sits at the seam: "before" has six characters, so offset 6 is just ahead of "item".
  EXPECT_EQ(state->caret, (TextPos{0, 6}));
}

TEST(ListKeys, EnterOnAnEmptyItemLeavesTheListOrGoesUpALevel) {
  auto state = with_empty_second_paragraph();
  ASSERT_TRUE(state);
  type(*state, "- ");
  ASSERT_TRUE(velm_doc::list_info_at(*state->doc, 1).has_value());
  // In an empty item the caret is at its start, so an inserted tab deepens the list instead of
  // typing a character. Two of them lead from level 0 to level 2.
  run(*state, keys::cmd::insert_fixed("\t"));
  run(*state, keys::cmd::insert_fixed("\t"));
  ASSERT_EQ(velm_doc::list_info_at(*state->doc, 1)->level, 2u);
  EXPECT_EQ(key(*state, NamedKey::Enter), kEdited);
  EXPECT_EQ(velm_doc::list_info_at(*state->doc, 1)->level, 1u);
  EXPECT_EQ(velm_doc::para_count(*state->doc), 3u) << "no paragraph added";
  // Each Enter on the empty item climbs one level: 2 to 1 above, 1 to 0 here, and the next one, at
  // level 0, leaves the list.
  key(*state, NamedKey::Enter);
  EXPECT_EQ(key(*state, NamedKey::Enter), kEdited);
  EXPECT_FALSE(velm_doc::list_info_at(*state->doc, 1).has_value());
}

TEST(DeleteKeys, EdgesAndScalarValues) {
  // The text is "a", a thumbs-up sign and a skin-tone modifier: three Unicode scalar values in
  // nine UTF-8 bytes.
  auto state = open_body(para("a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd") + para("b"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 0};
  EXPECT_EQ(key(*state, NamedKey::Backspace), kUnchanged) << "nothing before the first paragraph";
  // Offsets count scalar values, not bytes, so 3 is the end of this paragraph, and Backspace
  // removes one scalar value even where two are drawn as a single emoji.
  state->caret = TextPos{0, 3};
  EXPECT_EQ(key(*state, NamedKey::Backspace), kEdited);
  EXPECT_EQ(text_of(*state, 0), "a\xf0\x9f\x91\x8d") << "only the skin-tone modifier goes";
  EXPECT_EQ(key(*state, NamedKey::Delete), kEdited);
  // The expected literal is split because a hex escape takes in all hex digits that follow:
  // written in one piece, the "b" would become part of the \x8d escape.
  EXPECT_EQ(text_of(*state, 0),
            "a\xf0\x9f\x91\x8d"
            "b")
      << "Delete at the end joins the next paragraph";
  // Shift+Tab right after a typed tab deletes it.
  state->caret = TextPos{0, 1};
  // The tab goes in at offset 1 and the caret moves behind it. Shift+Tab looks at the character
  // before the caret, so it must directly follow the typed tab.
  run(*state, keys::cmd::insert_fixed("\t"));
  EXPECT_EQ(text_of(*state, 0),
            "a\t\xf0\x9f\x91\x8d"
            "b");
  EXPECT_EQ(key(*state, NamedKey::Tab, Mods{.shift = true}), kEdited);
  EXPECT_EQ(text_of(*state, 0),
            "a\xf0\x9f\x91\x8d"
            "b");
}

TEST(ParagraphKeys, SpacingToggleAndIndentSteps) {
  const auto spaced = [](int before) {
    return fmt::format(R"(<w:p><w:pPr><w:spacing w:before="{}"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)",
                       before);
  };
  // A mixed selection: one paragraph has no space before, the other 240 twips. The toggle switches
  // the space on, and 120 twips, or 6 pt, replaces the 240 as well.
  auto state = open_body(spaced(0) + spaced(240));
  ASSERT_TRUE(state);
  run(*state, keys::cmd::plain(CommandKind::SelectAll));
  EXPECT_EQ(run(*state, keys::cmd::toggle_para_space(keys::ParaSpaceSide::Before)), kEdited);
  std::string xml = velm_doc::doc_to_xml(*state->doc);
  EXPECT_EQ(xml.find(R"(w:before="240")"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(w:before="120")"), std::string::npos) << xml;

  // Here both paragraphs have space before, so the same command takes it away.
  state = open_body(spaced(240) + spaced(240));
  ASSERT_TRUE(state);
  run(*state, keys::cmd::plain(CommandKind::SelectAll));
  EXPECT_EQ(run(*state, keys::cmd::toggle_para_space(keys::ParaSpaceSide::Before)), kEdited);
  xml = velm_doc::doc_to_xml(*state->doc);
  EXPECT_EQ(xml.find(R"(w:before="240")"), std::string::npos) << xml;

  state = open_body(para("x"));
  ASSERT_TRUE(state);
  EXPECT_EQ(run(*state, keys::cmd::indent_step(true)), kEdited);
  // One step is 720 twips, half an inch. The step back returns to zero, and a further one has
  // nothing to remove.
  EXPECT_NE(velm_doc::doc_to_xml(*state->doc).find(R"(w:left="720")"), std::string::npos);
  EXPECT_EQ(run(*state, keys::cmd::indent_step(false)), kEdited);
  EXPECT_EQ(run(*state, keys::cmd::indent_step(false)), kUnchanged) << "no indent below zero";
}

// Alt+Shift+Up/Down swap the caret's paragraph with its neighbour; the caret
// goes along at the same offset and a selection is dropped; a refused move
// (the first paragraph up, the last down) leaves document and caret alone.
TEST(ParagraphKeys, AltShiftArrowsMoveTheCaretsParagraph) {
  constexpr Mods kAltShift{.alt = true, .shift = true};
  auto state = open_body(para("one") + para("two") + para("three"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 2};
  // The anchor at 0 and the caret at 2 select "on", so the accepted move below has a selection to
  // drop.
  state->selection = TextSelection{TextPos{0, 0}};
  EXPECT_EQ(key(*state, NamedKey::ArrowUp, kAltShift), kUnchanged);
  EXPECT_EQ(state->caret, (TextPos{0, 2}));
  EXPECT_EQ(key(*state, NamedKey::ArrowDown, kAltShift), kEdited);
  EXPECT_EQ(text_of(*state, 0), "two");
  EXPECT_EQ(text_of(*state, 1), "one");
  EXPECT_EQ(state->caret, (TextPos{1, 2}));
  EXPECT_EQ(state->selection, Selection{TextSelection{}});
  EXPECT_EQ(key(*state, NamedKey::ArrowDown, kAltShift), kEdited);
  EXPECT_EQ(text_of(*state, 2), "one");
  EXPECT_EQ(state->caret, (TextPos{2, 2}));
  EXPECT_EQ(key(*state, NamedKey::ArrowDown, kAltShift), kUnchanged);
  EXPECT_EQ(key(*state, NamedKey::ArrowUp, kAltShift), kEdited);
  EXPECT_EQ(text_of(*state, 1), "one");
  EXPECT_EQ(state->caret, (TextPos{1, 2}));
}

TEST(ParaDialog, CommonValuesOfTheSelectedParagraphs) {
  const auto with_ppr = [](std::string_view ppr) { return para("x", fmt::format("<w:pPr>{}</w:pPr>", ppr)); };
  struct Case {
    const char* what;
    std::string body;
    // The values stand in the order line, space before, space after, first-line indent and line
    // rule.
    ParaDialogValues want;
  };
  // Where paragraphs differ, the default is reported and not one of the values: 120 and 240 before
  // give 0, and 360 beside an unset line gives 240 with no rule. The line value depends on its
  // rule: 240 exact is 12 pt in twips, while 276 auto is in 240ths of a line, so 276 / 240 = 1.15.
  // A hanging indent of 1134 twips comes out as -1134.
  const Case cases[] = {
      {"different space before",
       with_ppr(R"(<w:spacing w:before="120" w:after="60"/>)") +
           with_ppr(R"(<w:spacing w:before="240" w:after="60"/>)"),
       {240, 0, 60, 0, std::nullopt}},
      {"exact 12 pt", with_ppr(R"(<w:spacing w:line="240" w:lineRule="exact"/>)"), {240, 0, 0, 0, "exact"}},
      {"1.15 lines", with_ppr(R"(<w:spacing w:line="276" w:lineRule="auto"/>)"), {276, 0, 0, 0, "auto"}},
      {"2 cm hanging",
       with_ppr(R"(<w:ind w:left="1134" w:hanging="1134"/>)"),
       {240, 0, 0, -1134, std::nullopt}},
      {"rule on one of two",
       with_ppr(R"(<w:spacing w:line="360" w:lineRule="auto"/>)") + with_ppr(""),
       {240, 0, 0, 0, std::nullopt}},
  };
  for (const Case& c : cases) {
    auto state = open_body(c.body);
    ASSERT_TRUE(state) << c.what;
    run(*state, keys::cmd::plain(CommandKind::SelectAll));
    const std::optional<ParaDialogValues> values = para_dialog_values(*state);
    ASSERT_TRUE(values.has_value()) << c.what;
    // The fields are compared one by one, so a failure names the value that is off.
    EXPECT_EQ(values->line, c.want.line) << c.what;
    EXPECT_EQ(values->before, c.want.before) << c.what;
    EXPECT_EQ(values->after, c.want.after) << c.what;
    EXPECT_EQ(values->indent, c.want.indent) << c.what;
    EXPECT_EQ(values->line_rule, c.want.line_rule) << c.what;
  }
}

TEST(KeyOutcomes, WithoutAnEditableDocument) {
  struct Case {
    const char* what;
    LogicalKey key;
    Mods mods;
    EditOutcome want;
  };
  // Without a document only outcomes for the surrounding window remain, such as scrolling, zoom,
  // save and quit. The float is the amount: 0.9 pages down, -0.9 up, or a zoom factor of 1.15.
  // Keys that would edit, format or search give Unchanged.
  const Case cases[] = {
      {"PageDown", LogicalKey::key(NamedKey::PageDown), kNone, {OutcomeCode::ScrollPages, false, 0.9f}},
      {"PageUp", LogicalKey::key(NamedKey::PageUp), kNone, {OutcomeCode::ScrollPages, false, -0.9f}},
      {"Ctrl+End", LogicalKey::key(NamedKey::End), kCtrl, EditOutcome::of(OutcomeCode::ScrollToBottom)},
      {"Ctrl+Home", LogicalKey::key(NamedKey::Home), kCtrl, EditOutcome::of(OutcomeCode::ScrollToTop)},
      {"Down", LogicalKey::key(NamedKey::ArrowDown), kNone, {OutcomeCode::ScrollPages, false, 0.9f}},
      {"Right", LogicalKey::key(NamedKey::ArrowRight), kNone, kUnchanged},
      {"Ctrl+F", LogicalKey::character("f"), kCtrl, kUnchanged},
      {"Ctrl+Q", LogicalKey::character("q"), kCtrl, EditOutcome::of(OutcomeCode::Quit)},
      {"Ctrl+S", LogicalKey::character("s"), kCtrl, EditOutcome::of(OutcomeCode::Save)},
      {"Ctrl+=", LogicalKey::character("="), kCtrl, {OutcomeCode::ZoomBy, false, 1.15f}},
      {"Ctrl+B", LogicalKey::character("b"), kCtrl, kUnchanged},
      {"Ctrl+Tab", LogicalKey::key(NamedKey::Tab), kCtrl, kUnchanged},
      {"a letter", LogicalKey::character("a"), kNone, kUnchanged},
  };
  for (const Case& c : cases) {
    // The text "a" goes along with every key, so the cases also show that it is not typed
    // anywhere.
    EXPECT_EQ(handle_doc_key(nullptr, c.key, "a", c.mods), c.want) << c.what;
  }
  // A read-only document answers the same way.
  auto state = open_body(para("x"));
  ASSERT_TRUE(state);
  // Dropping the document model makes the state read-only while its layout stays.
  state->doc.reset();
  EXPECT_EQ(handle_doc_key(state.get(), LogicalKey::key(NamedKey::End), std::nullopt, kCtrl),
            EditOutcome::of(OutcomeCode::ScrollToBottom));
  // Find is where the two differ: with no state at all Ctrl+F gave Unchanged, while a read-only
  // document still opens the search.
  EXPECT_EQ(handle_doc_key(state.get(), LogicalKey::character("f"), std::nullopt, kCtrl),
            EditOutcome::of(OutcomeCode::FindOpen));
  EXPECT_EQ(handle_doc_key(state.get(), LogicalKey::character("a"), "a", kNone), kUnchanged);
}

TEST(KeyOutcomes, TypedTextAndRefusals) {
  auto state = open_body(para("ab"));
  ASSERT_TRUE(state);
  state->caret = TextPos{0, 1};
  EXPECT_EQ(handle_doc_key(state.get(), LogicalKey::character("x"), "x", Mods{.shift = true}), kEdited);
  EXPECT_EQ(handle_doc_key(state.get(), LogicalKey::character("y"), "y", Mods{.alt = true}), kEdited)
      << "Alt may type (AltGr)";
  // The same text that Alt let through is not typed when Ctrl is held.
  EXPECT_EQ(handle_doc_key(state.get(), LogicalKey::character("y"), "y", kCtrl), kUnchanged);
  EXPECT_EQ(text_of(*state, 0), "axyb");
  EXPECT_EQ(type_into_document(state.get(), "\xe2\x80\x8b"), (EditOutcome{OutcomeCode::Refused, true, 0}))
      << "a lone zero-width space";
  EXPECT_EQ(text_of(*state, 0), "axyb");
  // Bold at a collapsed caret waits for typing; on a range it formats.
  EXPECT_EQ(run(*state, keys::cmd::toggle_mark(keys::MarkKind::Bold)), kCaretMoved);
  const keys::Command select_left = keys::cmd::move({keys::MotionKind::Char, keys::Dir::Prev}, true);
  // After "x" and "y" the caret is at offset 3, so two steps to the left select exactly "xy".
  EXPECT_EQ(run(*state, select_left), kCaretMoved);
  EXPECT_EQ(run(*state, select_left), kCaretMoved);
  EXPECT_FALSE(state->pending_marks.has_value()) << "moving drops the typing format";
  EXPECT_EQ(run(*state, keys::cmd::toggle_mark(keys::MarkKind::Bold)), kEdited);
  const std::string xml = velm_doc::doc_to_xml(*state->doc);
  // Bold splits the text: "xy" becomes a run of its own between "a" and "b".
  EXPECT_NE(xml.find(R"(<w:rPr><w:b/></w:rPr><w:t xml:space="preserve">xy</w:t>)"), std::string::npos) << xml;
  // Cut reports Copy with its flag set and leaves the selection in place, as the ClearSelection
  // after it still finds one to clear; the second ClearSelection finds none.
  EXPECT_EQ(run(*state, keys::cmd::plain(CommandKind::Cut)), (EditOutcome{OutcomeCode::Copy, true, 0}));
  EXPECT_EQ(run(*state, keys::cmd::plain(CommandKind::ClearSelection)), kCaretMoved);
  EXPECT_EQ(run(*state, keys::cmd::plain(CommandKind::ClearSelection)), kUnchanged);
}

}  // namespace
}  // namespace viewer::doc_state
