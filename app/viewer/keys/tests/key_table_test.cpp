/*
 * Checks the key table against expectations restated here, and the text form of commands against
 * exact strings. One test lists hand-picked chords with readable labels. Another walks named keys
 * and printable characters through all sixteen modifier sets on both platforms, taking its
 * expectations from named_rows and char_rows by way of the expected_ functions. Those functions
 * hold the platform differences and answer nothing for a combination they do not list. A changed
 * shortcut therefore has to be changed in the rows or the expected_ functions, and also in the
 * hand-picked list where it appears there.
 */
#include "viewer/keys/key_table.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace viewer::keys;
using velm_wml::Justify;

// Each constant is a complete modifier set, since the fields not named stay false. The helpers
// below compare with ==, so kCtrl does not match Ctrl+Shift or Ctrl+Super.
constexpr Mods kNone{};
constexpr Mods kCtrl{.ctrl = true};
constexpr Mods kCtrlShift{.ctrl = true, .shift = true};
constexpr Mods kCtrlAlt{.ctrl = true, .alt = true};
constexpr Mods kShift{.shift = true};
constexpr Mods kAltShift{.alt = true, .shift = true};
constexpr Mods kSuper{.cmd = true};
constexpr Mods kSuperShift{.cmd = true, .shift = true};

struct Case {
  const char* what;
  // Picks the platform, so the same key and modifiers can appear twice with different results:
  // Super+Left gives nothing when true and a move to the line edge when false.
  bool primary_is_ctrl;
  LogicalKey key;
  Mods mods;
  // nullopt is a real expectation here: the chord must give no command.
  std::optional<Command> expected;
};

// Short wrappers that keep each row of the tables below readable on a line or two.
LogicalKey ch(const char* text) { return LogicalKey::character(text); }
LogicalKey named(NamedKey key) { return LogicalKey::key(key); }
Command plain(CommandKind kind) { return cmd::plain(kind); }
// The third argument is the command's `extend` value: in the rows below it is true when Shift is
// part of the chord.
Command move(MotionKind kind, Dir dir, bool extend) { return cmd::move({kind, dir}, extend); }

// Samples each kind of rule, near misses included: Ctrl+Shift+Z redoes but Ctrl+Y gives nothing,
// and Ctrl+Alt+2 sets a heading while Ctrl+Alt+7 is past the last level.
TEST(KeyTable, ChordsGiveTheirCommands) {
  // Shifted letters are given as capitals, the text such a key press produces, so these rows also
  // check that the table ignores letter case.
  const Case cases[] = {
      {"Ctrl+A", true, ch("a"), kCtrl, plain(CommandKind::SelectAll)},
      {"Ctrl+Shift+A with a capital", true, ch("A"), kCtrlShift, plain(CommandKind::SelectAll)},
      {"Ctrl+F", true, ch("f"), kCtrl, plain(CommandKind::FindOpen)},
      {"Ctrl+Shift+F", true, ch("F"), kCtrlShift, std::nullopt},
      {"Ctrl+Shift+Z", true, ch("Z"), kCtrlShift, plain(CommandKind::Redo)},
      {"Ctrl+Z", true, ch("z"), kCtrl, plain(CommandKind::Undo)},
      {"Ctrl+Y", true, ch("y"), kCtrl, std::nullopt},
      {"Ctrl+S", true, ch("s"), kCtrl, plain(CommandKind::Save)},
      {"Ctrl+Shift+S", true, ch("S"), kCtrlShift, std::nullopt},
      {"Ctrl+Shift+X", true, ch("X"), kCtrlShift, cmd::toggle_mark(MarkKind::Strike)},
      {"Ctrl+Shift+N", true, ch("N"), kCtrlShift, cmd::set_para_style(FontRole::body())},
      {"Ctrl+N", true, ch("n"), kCtrl, std::nullopt},
      {"Ctrl+minus", true, ch("-"), kCtrl, cmd::zoom_by(0.8695652f)},
      {"Ctrl+plus", true, ch("+"), kCtrl, cmd::zoom_by(1.15f)},
      {"Ctrl+comma", true, ch(","), kCtrl, cmd::toggle_mark(MarkKind::Subscript)},
      {"Ctrl+Shift+comma", true, ch(","), kCtrlShift, cmd::size_step(false)},
      {"Ctrl+Shift+>", true, ch(">"), kCtrlShift, cmd::size_step(true)},
      {"Ctrl+>", true, ch(">"), kCtrl, std::nullopt},
      {"Ctrl+Alt+0", true, ch("0"), kCtrlAlt, cmd::set_para_style(FontRole::body())},
      {"Ctrl+Alt+2", true, ch("2"), kCtrlAlt, cmd::set_para_style(FontRole::heading_level(2))},
      {"Ctrl+Alt+7", true, ch("7"), kCtrlAlt, std::nullopt},
      {"Ctrl+0", true, ch("0"), kCtrl, cmd::zoom_to(1.0f)},
      {"accented letter", true, ch("\xc3\xa1"), kCtrl, std::nullopt},
      {"plain letter types", true, ch("b"), kNone, std::nullopt},
      {"Super+B", true, ch("b"), kSuper, std::nullopt},
      {"Super with Ctrl", true, ch("b"), Mods{.cmd = true, .ctrl = true}, std::nullopt},
      {"Alt+B", true, ch("b"), Mods{.alt = true}, std::nullopt},
      {"Enter", true, named(NamedKey::Enter), kNone, plain(CommandKind::SplitPara)},
      {"Shift+Enter", true, named(NamedKey::Enter), kShift, plain(CommandKind::InsertLineBreak)},
      {"Ctrl+Enter", true, named(NamedKey::Enter), kCtrl, plain(CommandKind::InsertPageBreak)},
      {"Ctrl+Shift+Enter", true, named(NamedKey::Enter), kCtrlShift, std::nullopt},
      {"Tab", true, named(NamedKey::Tab), kNone, cmd::insert_fixed("\t")},
      {"Shift+Tab", true, named(NamedKey::Tab), kShift, plain(CommandKind::Outdent)},
      {"Ctrl+Tab", true, named(NamedKey::Tab), kCtrl, std::nullopt},
      {"Shift+Space", true, named(NamedKey::Space), kShift, cmd::insert_fixed(" ")},
      {"Shift+Left", true, named(NamedKey::ArrowLeft), kShift, move(MotionKind::Char, Dir::Prev, true)},
      {"Ctrl+Right", true, named(NamedKey::ArrowRight), kCtrl, move(MotionKind::Word, Dir::Next, false)},
      {"Ctrl+Up", true, named(NamedKey::ArrowUp), kCtrl, move(MotionKind::ParaEdge, Dir::Prev, false)},
      {"Ctrl+End", true, named(NamedKey::End), kCtrl, move(MotionKind::DocEdge, Dir::Next, false)},
      {"Ctrl+Shift+End", true, named(NamedKey::End), kCtrlShift, move(MotionKind::ParaEdge, Dir::Next, true)},
      {"Shift+Home", true, named(NamedKey::Home), kShift, move(MotionKind::LineEdge, Dir::Prev, true)},
      {"PageUp", true, named(NamedKey::PageUp), kNone, cmd::scroll_pages(-0.9f)},
      {"Shift+Delete", true, named(NamedKey::Delete), kShift, plain(CommandKind::DeleteForward)},
      {"Escape", true, named(NamedKey::Escape), kNone, plain(CommandKind::ClearSelection)},
      {"Alt+Shift+Up", true, named(NamedKey::ArrowUp), kAltShift, cmd::move_paragraph(ParaMoveDir::Up)},
      {"Alt+Shift+Left", true, named(NamedKey::ArrowLeft), kAltShift, std::nullopt},
      {"Alt+Left", true, named(NamedKey::ArrowLeft), Mods{.alt = true}, std::nullopt},
      {"Super+Left", true, named(NamedKey::ArrowLeft), kSuper, std::nullopt},
      {"other named key", true, named(NamedKey::Other), kNone, std::nullopt},
      // Super as the primary modifier.
      {"Super+S", false, ch("s"), kSuper, plain(CommandKind::Save)},
      {"Super+Shift+Z", false, ch("Z"), kSuperShift, plain(CommandKind::Redo)},
      {"Ctrl+S there", false, ch("s"), kCtrl, std::nullopt},
      {"Super+Left", false, named(NamedKey::ArrowLeft), kSuper, move(MotionKind::LineEdge, Dir::Prev, false)},
      {"Super+Shift+Down", false, named(NamedKey::ArrowDown), kSuperShift,
       move(MotionKind::DocEdge, Dir::Next, true)},
      {"Alt+Right", false, named(NamedKey::ArrowRight), Mods{.alt = true},
       move(MotionKind::Word, Dir::Next, false)},
      {"Ctrl+Shift+Down", false, named(NamedKey::ArrowDown), kCtrlShift,
       cmd::move_paragraph(ParaMoveDir::Down)},
      {"Alt+Shift+Up there", false, named(NamedKey::ArrowUp), kAltShift, std::nullopt},
      {"Super+Shift+Home", false, named(NamedKey::Home), kSuperShift,
       move(MotionKind::ParaEdge, Dir::Prev, true)},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ does not stop the loop, so one run reports all the failing chords, each with its
    // label.
    EXPECT_EQ(resolve_key_chord(c.primary_is_ctrl, c.key, c.mods), c.expected) << c.what;
  }
}

// The whole table: every named key and every character row under all
// sixteen modifier sets, on both platforms. Only the listed chords give a
// command; every other combination gives none.
struct NamedRow {
  NamedKey key;
  // The columns are exact modifier sets, with `primary` standing for Ctrl or Super by platform.
  // Chords with Alt, or with Ctrl and Super together, have no column; the expected_ functions
  // decide them.
  std::optional<Command> none, shift, primary, primary_shift;
};

// Holds what the two platforms share, with the arrow columns written for the Ctrl platform.
// expected_named_super overrides those arrows before it reads a row, so the Word and ParaEdge
// entries under `primary` do not apply there.
std::vector<NamedRow> named_rows() {
  const auto m = [](MotionKind kind, Dir dir, bool extend) { return move(kind, dir, extend); };
  // A page key scrolls by 0.9 of a page, negative for up, and gives the same command with Shift:
  // it does not extend a selection as the arrows do.
  const auto scroll_up = cmd::scroll_pages(-0.9f);
  const auto scroll_down = cmd::scroll_pages(0.9f);
  return {
      {NamedKey::Enter, plain(CommandKind::SplitPara), plain(CommandKind::InsertLineBreak),
       plain(CommandKind::InsertPageBreak), std::nullopt},
      {NamedKey::Tab, cmd::insert_fixed("\t"), plain(CommandKind::Outdent), std::nullopt, std::nullopt},
      {NamedKey::Space, cmd::insert_fixed(" "), cmd::insert_fixed(" "), std::nullopt, std::nullopt},
      {NamedKey::ArrowLeft, m(MotionKind::Char, Dir::Prev, false), m(MotionKind::Char, Dir::Prev, true),
       m(MotionKind::Word, Dir::Prev, false), m(MotionKind::Word, Dir::Prev, true)},
      {NamedKey::ArrowRight, m(MotionKind::Char, Dir::Next, false), m(MotionKind::Char, Dir::Next, true),
       m(MotionKind::Word, Dir::Next, false), m(MotionKind::Word, Dir::Next, true)},
      {NamedKey::ArrowUp, m(MotionKind::Line, Dir::Prev, false), m(MotionKind::Line, Dir::Prev, true),
       m(MotionKind::ParaEdge, Dir::Prev, false), m(MotionKind::ParaEdge, Dir::Prev, true)},
      {NamedKey::ArrowDown, m(MotionKind::Line, Dir::Next, false), m(MotionKind::Line, Dir::Next, true),
       m(MotionKind::ParaEdge, Dir::Next, false), m(MotionKind::ParaEdge, Dir::Next, true)},
      {NamedKey::Home, m(MotionKind::LineEdge, Dir::Prev, false), m(MotionKind::LineEdge, Dir::Prev, true),
       m(MotionKind::DocEdge, Dir::Prev, false), m(MotionKind::ParaEdge, Dir::Prev, true)},
      {NamedKey::End, m(MotionKind::LineEdge, Dir::Next, false), m(MotionKind::LineEdge, Dir::Next, true),
       m(MotionKind::DocEdge, Dir::Next, false), m(MotionKind::ParaEdge, Dir::Next, true)},
      {NamedKey::PageUp, scroll_up, scroll_up, std::nullopt, std::nullopt},
      {NamedKey::PageDown, scroll_down, scroll_down, std::nullopt, std::nullopt},
      {NamedKey::Backspace, plain(CommandKind::DeleteBack), plain(CommandKind::DeleteBack), std::nullopt,
       std::nullopt},
      {NamedKey::Delete, plain(CommandKind::DeleteForward), plain(CommandKind::DeleteForward), std::nullopt,
       std::nullopt},
      {NamedKey::Escape, plain(CommandKind::ClearSelection), plain(CommandKind::ClearSelection), std::nullopt,
       std::nullopt},
      {NamedKey::Other, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
}

struct CharRow {
  std::string text;
  // There is no column for a bare or a Shift-only key press: those must give no command, so that
  // the character can be typed.
  std::optional<Command> primary, primary_shift;
};

// Texts are lower case because expected_char folds its input before it compares. A character
// without a row, such as "d", must give nothing under any modifiers.
std::vector<CharRow> char_rows() {
  // For keys where Shift makes no difference. Rows in which the two columns differ, such as "z"
  // for undo and redo, are written out in full.
  const auto same = [](std::string text, Command command) {
    return CharRow{std::move(text), command, command};
  };
  // Some commands are listed under two texts so that they work whichever one the key press
  // reports: with Shift, both "," and "<" step the size down. The zoom factors are reciprocal, 1 /
  // 1.15 being about 0.8695652, so one step out undoes one step in.
  return {
      same("a", plain(CommandKind::SelectAll)),
      same("b", cmd::toggle_mark(MarkKind::Bold)),
      same("c", plain(CommandKind::Copy)),
      same("e", cmd::align(Justify::Center)),
      {"f", plain(CommandKind::FindOpen), std::nullopt},
      same("i", cmd::toggle_mark(MarkKind::Italic)),
      same("j", cmd::align(Justify::Both)),
      same("l", cmd::align(Justify::Start)),
      {"n", std::nullopt, cmd::set_para_style(FontRole::body())},
      same("o", plain(CommandKind::OpenFile)),
      same("q", plain(CommandKind::Quit)),
      same("r", cmd::align(Justify::End)),
      {"s", plain(CommandKind::Save), std::nullopt},
      same("u", cmd::toggle_mark(MarkKind::Underline)),
      same("v", plain(CommandKind::Paste)),
      same("w", plain(CommandKind::CloseDocument)),
      {"x", plain(CommandKind::Cut), cmd::toggle_mark(MarkKind::Strike)},
      {"z", plain(CommandKind::Undo), plain(CommandKind::Redo)},
      same("=", cmd::zoom_by(1.15f)),
      same("+", cmd::zoom_by(1.15f)),
      same("-", cmd::zoom_by(0.8695652f)),
      same("0", cmd::zoom_to(1.0f)),
      same("9", plain(CommandKind::ZoomAuto)),
      same("[", cmd::size_step(false)),
      same("]", cmd::size_step(true)),
      {",", cmd::toggle_mark(MarkKind::Subscript), cmd::size_step(false)},
      {".", cmd::toggle_mark(MarkKind::Superscript), cmd::size_step(true)},
      {"<", std::nullopt, cmd::size_step(false)},
      {">", std::nullopt, cmd::size_step(true)},
  };
}

// Builds all sixteen combinations by counting in binary, one bit for each modifier. For example,
// 10 is 2 + 8, which gives Ctrl+Shift.
std::vector<Mods> every_mods() {
  std::vector<Mods> all;
  for (int bits = 0; bits < 16; ++bits) {
    all.push_back(Mods{
        .cmd = (bits & 1) != 0, .ctrl = (bits & 2) != 0, .alt = (bits & 4) != 0, .shift = (bits & 8) != 0});
  }
  return all;
}

// Used only in failure messages. With no modifiers it returns an empty string, so the message then
// starts with the key itself.
std::string mods_text(const Mods& mods) {
  std::string out;
  if (mods.cmd) out += "Super+";
  if (mods.ctrl) out += "Ctrl+";
  if (mods.alt) out += "Alt+";
  if (mods.shift) out += "Shift+";
  return out;
}

// What the table gives for a named key on the Ctrl platform.
std::optional<Command> expected_named_ctrl(const NamedRow& row, const Mods& mods) {
  const bool up_down = row.key == NamedKey::ArrowUp || row.key == NamedKey::ArrowDown;
  // The one Alt chord for named keys on this platform. The rows have no Alt column, so without
  // this branch Alt+Shift+Up would be expected to give nothing.
  if (mods == kAltShift && up_down) {
    return cmd::move_paragraph(row.key == NamedKey::ArrowUp ? ParaMoveDir::Up : ParaMoveDir::Down);
  }
  if (mods == kNone) return row.none;
  if (mods == kShift) return row.shift;
  if (mods == kCtrl) return row.primary;
  if (mods == kCtrlShift) return row.primary_shift;
  // Reached by sets outside the four columns, such as Alt alone or anything with Super.
  return std::nullopt;
}

// The same on the platform whose primary modifier is Super.
std::optional<Command> expected_named_super(const NamedRow& row, const Mods& mods) {
  const bool up_down = row.key == NamedKey::ArrowUp || row.key == NamedKey::ArrowDown;
  const bool left_right = row.key == NamedKey::ArrowLeft || row.key == NamedKey::ArrowRight;
  // Used only in the arrow branches below, where Left and Up mean Prev. For other keys it holds
  // Next but is not read.
  const Dir dir = row.key == NamedKey::ArrowLeft || row.key == NamedKey::ArrowUp ? Dir::Prev : Dir::Next;
  // Paragraph moves sit on Ctrl+Shift here, not on Alt+Shift. The same chord on the Ctrl platform
  // extends the selection to a paragraph edge instead.
  if (mods == kCtrlShift && up_down) {
    return cmd::move_paragraph(row.key == NamedKey::ArrowUp ? ParaMoveDir::Up : ParaMoveDir::Down);
  }
  // Must come before the column lookups: ArrowLeft's `primary` entry is a word move, but
  // Super+Left goes to the line edge. Shift is passed on as `extend`, so Super+Shift+Down selects
  // to the end of the document.
  if ((mods == kSuper || mods == kSuperShift) && (left_right || up_down)) {
    return move(left_right ? MotionKind::LineEdge : MotionKind::DocEdge, dir, mods.shift);
  }
  // Word moves take Alt on this platform, as Super with an arrow is already used above. Up and
  // Down are left out, so Alt+Shift+Up falls through to no command.
  if ((mods == Mods{.alt = true} || mods == kAltShift) && left_right) {
    return move(MotionKind::Word, dir, mods.shift);
  }
  if (mods == kNone) return row.none;
  if (mods == kShift) return row.shift;
  // The arrows have already returned by now, so this serves the other keys: Super+Home reads the
  // same DocEdge entry as Ctrl+Home does on the other platform.
  if (mods == kSuper) return row.primary;
  if (mods == kSuperShift) return row.primary_shift;
  return std::nullopt;
}

// One function is enough for both platforms because character chords differ only in which modifier
// is primary. The named keys need two, since their arrow chords differ in kind.
std::optional<Command> expected_char(const std::vector<CharRow>& rows, std::string_view text,
                                     const Mods& mods, bool primary_is_ctrl) {
  const Mods primary = primary_is_ctrl ? kCtrl : kSuper;
  const Mods primary_shift = primary_is_ctrl ? kCtrlShift : kSuperShift;
  const Mods primary_alt = primary_is_ctrl ? kCtrlAlt : Mods{.cmd = true, .alt = true};
  // Digits 0 to 6 with the primary modifier and Alt choose a paragraph style. This has to be
  // settled before the row search, where "0" has a zoom row that knows nothing of Alt and would
  // give no command.
  if (mods == primary_alt && text.size() == 1 && text[0] >= '0' && text[0] <= '6') {
    // '0' means body text; the others become their numeric value, so '2' - '0' asks for heading
    // level 2.
    return text[0] == '0'
               ? cmd::set_para_style(FontRole::body())
               : cmd::set_para_style(FontRole::heading_level(static_cast<std::uint8_t>(text[0] - '0')));
  }
  std::string lower(text);
  // Folds ASCII letters only, leaving the bytes of accented letters as they are. Case does not
  // stand in for Shift: "Z" under Ctrl alone is still undo, and only the modifier set turns it
  // into redo.
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  for (const CharRow& row : rows) {
    // Compares the whole text, so "ab" does not match the row for "a".
    if (row.text != lower) continue;
    if (mods == primary) return row.primary;
    if (mods == primary_shift) return row.primary_shift;
    // Texts are unique among the rows, so once one has matched there is no need to search further.
    return std::nullopt;
  }
  return std::nullopt;
}

// Besides finding wrong commands, this finds unwanted ones: a chord added to the table but not to
// the rows here fails, because nothing was expected for it.
TEST(KeyTable, WholeTableUnderEveryModifierSetOnBothPlatforms) {
  const std::vector<Mods> all = every_mods();
  // Fifteen keys by sixteen modifier sets by two platforms make 480 lookups.
  for (const NamedRow& row : named_rows()) {
    for (const Mods& mods : all) {
      // The key appears in the message as its number in NamedKey, counting from Character as 0, so
      // "named key 1" is Enter.
      EXPECT_EQ(resolve_key_chord(true, named(row.key), mods), expected_named_ctrl(row, mods))
          << mods_text(mods) << " named key " << static_cast<int>(row.key);
      EXPECT_EQ(resolve_key_chord(false, named(row.key), mods), expected_named_super(row, mods))
          << "Super platform: " << mods_text(mods) << " named key " << static_cast<int>(row.key);
    }
  }
  const std::vector<CharRow> rows = char_rows();
  // Every printable ASCII character, upper-case letters included, and a few
  // texts of several bytes that must always fall through to typing.
  std::vector<std::string> texts;
  // Starts after the space, which the named rows cover as NamedKey::Space, and stops before the
  // DEL control character. That leaves 94 characters, many without a row, which must give nothing.
  for (char c = 0x21; c < 0x7F; ++c) texts.emplace_back(1, c);
  texts.emplace_back("\xc3\xa1");      // á
  texts.emplace_back("\xe1\xbb\x87");  // ệ
  // Begins with a letter that has a shortcut, so a lookup that read only the first byte would
  // wrongly select all.
  texts.emplace_back("ab");
  for (const std::string& text : texts) {
    for (const Mods& mods : all) {
      for (const bool primary_is_ctrl : {true, false}) {
        EXPECT_EQ(resolve_key_chord(primary_is_ctrl, ch(text.c_str()), mods),
                  expected_char(rows, text, mods, primary_is_ctrl))
            << (primary_is_ctrl ? "" : "Super platform: ") << mods_text(mods) << text;
      }
    }
  }
}

// A held key repeats its press: the table gives the same command each time
// (it keeps no state), so a repeated Backspace deletes once per repeat.
TEST(KeyTable, RepeatedPressesGiveTheSameCommand) {
  // The two lookups alternate, so anything that one of them left behind would show up in the
  // other's result on the next round.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(resolve_key_chord(true, named(NamedKey::Backspace), kNone), plain(CommandKind::DeleteBack));
    EXPECT_EQ(resolve_key_chord(true, ch("z"), kCtrl), plain(CommandKind::Undo));
  }
}

// Pins the exact text, spaces and braces included. The cases cover the points easiest to break: a
// whole number keeps its ".0", tabs, quotes and backslashes are escaped, and a missing colour
// prints as None.
TEST(CommandText, StructuralForms) {
  const struct {
    Command command;
    const char* text;
  } cases[] = {
      {plain(CommandKind::Save), "Save"},
      {cmd::zoom_by(1.15f), "ZoomBy(1.15)"},
      {cmd::zoom_by(0.8695652f), "ZoomBy(0.8695652)"},
      {cmd::zoom_to(1.0f), "ZoomTo(1.0)"},
      {cmd::scroll_pages(-0.9f), "ScrollPages(-0.9)"},
      {cmd::toggle_mark(MarkKind::Bold), "ToggleMark(Bold)"},
      {cmd::set_para_style(FontRole::heading_level(2)), "SetParaStyle(Heading(HeadingLevel(2)))"},
      {cmd::set_para_style(FontRole::body()), "SetParaStyle(Body)"},
      {cmd::insert_fixed("\t"), "InsertFixed(\"\\t\")"},
      {cmd::insert_fixed("a\"b\\"), "InsertFixed(\"a\\\"b\\\\\")"},
      {move(MotionKind::Char, Dir::Next, true), "Move { motion: Char(Next), extend: true }"},
      {cmd::set_color(ColorTarget::Highlight, std::nullopt), "SetColor { target: Highlight, hex: None }"},
      {cmd::set_color(ColorTarget::Text, std::string("FF0000")),
       "SetColor { target: Text, hex: Some(\"FF0000\") }"},
      {cmd::size_step(true), "SizeStep(true)"},
      {cmd::move_paragraph(ParaMoveDir::Down), "MoveParagraph(Down)"},
  };
  // command_text returns a std::string, so this compares characters and not pointers. No label is
  // added, as a failure prints both strings.
  for (const auto& c : cases) EXPECT_EQ(command_text(c.command), c.text);
}

}  // namespace
