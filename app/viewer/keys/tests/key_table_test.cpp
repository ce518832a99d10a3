#include "viewer/keys/key_table.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace viewer::keys;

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
  bool primary_is_ctrl;
  LogicalKey key;
  Mods mods;
  std::optional<Command> expected;
};

LogicalKey ch(const char* text) { return LogicalKey::character(text); }
LogicalKey named(NamedKey key) { return LogicalKey::key(key); }
Command plain(CommandKind kind) { return cmd::plain(kind); }
Command move(MotionKind kind, Dir dir, bool extend) { return cmd::move({kind, dir}, extend); }

TEST(KeyTable, ChordsGiveTheirCommands) {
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
      {"Ctrl+minus", true, ch("-"), kCtrl, cmd::zoom_by(1.0f / 1.15f)},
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
    EXPECT_EQ(resolve_key_chord(c.primary_is_ctrl, c.key, c.mods), c.expected) << c.what;
  }
}

}  // namespace
