/*
 * Turns a key chord into the command bound to it, or into nothing when no binding exists.
 * resolve_key_chord picks the platform's primary modifier, refuses unsupported modifier mixes,
 * then hands named keys to named_chord and single characters to character_chord. The two helpers
 * rely on that filtering: the first does not get the primary modifier together with Alt, the
 * second runs only with the primary modifier held. No state is kept, so the result depends on the
 * arguments alone.
 */
#include "viewer/keys/key_table.hpp"

#include <array>

namespace viewer::keys {

namespace {

using velm_wml::Justify;

// Callers mostly pass Shift as extend, so one binding covers both moving and selecting.
Command moving(MotionKind kind, Dir dir, bool extend) { return cmd::move({kind, dir}, extend); }

// Named keys with no modifier or Shift alone, and with the primary modifier
// with or without Shift.
std::optional<Command> named_chord(bool primary_is_ctrl, NamedKey key, bool primary, bool alt, bool shift) {
  // Has to come before the general refusal of Alt further down, which would otherwise swallow
  // these two chords.
  if (alt && shift && !primary && primary_is_ctrl) {
    if (key == NamedKey::ArrowUp) return cmd::move_paragraph(ParaMoveDir::Up);
    if (key == NamedKey::ArrowDown) return cmd::move_paragraph(ParaMoveDir::Down);
    return std::nullopt;
  }
  if (!primary_is_ctrl) {
    // The other platform: Ctrl+Shift arrows move paragraphs, Alt arrows move by words,
    // the primary modifier with arrows goes to line and document edges.
    if (alt && !primary) {
      if (key == NamedKey::ArrowLeft) return moving(MotionKind::Word, Dir::Prev, shift);
      if (key == NamedKey::ArrowRight) return moving(MotionKind::Word, Dir::Next, shift);
      // Alt with any other named key ends here, so Alt+Enter does not split a paragraph.
      return std::nullopt;
    }
    if (primary) {
      switch (key) {
        case NamedKey::ArrowLeft:
          return moving(MotionKind::LineEdge, Dir::Prev, shift);
        case NamedKey::ArrowRight:
          return moving(MotionKind::LineEdge, Dir::Next, shift);
        case NamedKey::ArrowUp:
          return moving(MotionKind::DocEdge, Dir::Prev, shift);
        case NamedKey::ArrowDown:
          return moving(MotionKind::DocEdge, Dir::Next, shift);
        default:
          // Enter, Home and End have no binding of their own here and go on to the last switch,
          // shared by both platforms.
          break;
      }
    }
  }
  // Only the Ctrl platform can still have Alt set here; the other branch has returned by now.
  if (alt) return std::nullopt;
  if (!primary) {
    switch (key) {
      case NamedKey::Enter:
        return shift ? cmd::plain(CommandKind::InsertLineBreak) : cmd::plain(CommandKind::SplitPara);
      case NamedKey::Tab:
        return shift ? cmd::plain(CommandKind::Outdent) : cmd::insert_fixed("\t");
      case NamedKey::Space:
        // Shift is ignored, so a space typed with Shift still held is a space.
        return cmd::insert_fixed(" ");
      case NamedKey::ArrowLeft:
        return moving(MotionKind::Char, Dir::Prev, shift);
      case NamedKey::ArrowRight:
        return moving(MotionKind::Char, Dir::Next, shift);
      case NamedKey::ArrowUp:
        return moving(MotionKind::Line, Dir::Prev, shift);
      case NamedKey::ArrowDown:
        return moving(MotionKind::Line, Dir::Next, shift);
      case NamedKey::Home:
        return moving(MotionKind::LineEdge, Dir::Prev, shift);
      case NamedKey::End:
        return moving(MotionKind::LineEdge, Dir::Next, shift);
      case NamedKey::PageUp:
        // The page keys scroll by 0.9, negative for up. They do not move the caret, and Shift does
        // not extend a selection.
        return cmd::scroll_pages(-0.9f);
      case NamedKey::PageDown:
        return cmd::scroll_pages(0.9f);
      case NamedKey::Backspace:
        return cmd::plain(CommandKind::DeleteBack);
      case NamedKey::Delete:
        return cmd::plain(CommandKind::DeleteForward);
      case NamedKey::Escape:
        return cmd::plain(CommandKind::ClearSelection);
      default:
        return std::nullopt;
    }
  }
  switch (key) {
    case NamedKey::Enter:
      // The explicit optional gives both arms a common type; nullopt and a bare Command have none.
      return shift ? std::nullopt : std::optional(cmd::plain(CommandKind::InsertPageBreak));
    // The four arrow cases serve the Ctrl platform only, as the other one has already returned its
    // line and document edges.
    case NamedKey::ArrowLeft:
      return moving(MotionKind::Word, Dir::Prev, shift);
    case NamedKey::ArrowRight:
      return moving(MotionKind::Word, Dir::Next, shift);
    case NamedKey::ArrowUp:
      return moving(MotionKind::ParaEdge, Dir::Prev, shift);
    case NamedKey::ArrowDown:
      return moving(MotionKind::ParaEdge, Dir::Next, shift);
    // With Shift these extend to the paragraph edge, not the document edge.
    case NamedKey::Home:
      // Ctrl+Shift+Home therefore yields the same command as Ctrl+Shift+ArrowUp.
      return shift ? moving(MotionKind::ParaEdge, Dir::Prev, true)
                   : moving(MotionKind::DocEdge, Dir::Prev, false);
    case NamedKey::End:
      return shift ? moving(MotionKind::ParaEdge, Dir::Next, true)
                   : moving(MotionKind::DocEdge, Dir::Next, false);
    default:
      return std::nullopt;
  }
}

// Expects a letter already in lower case. Shift changes the result only where a case reads it, so
// adding it to 'b' still toggles bold.
std::optional<Command> character_chord(char key, bool alt, bool shift) {
  if (alt) {
    if (shift) return std::nullopt;
    if (key == '0') return cmd::set_para_style(FontRole::body());
    // The digit becomes the level: '3' - '0' is 3, heading 3. 7, 8 and 9 fall through to nothing.
    if (key >= '1' && key <= '6')
      return cmd::set_para_style(FontRole::heading_level(static_cast<std::uint8_t>(key - '0')));
    return std::nullopt;
  }
  switch (key) {
    case 'a':
      return cmd::plain(CommandKind::SelectAll);
    case 'b':
      return cmd::toggle_mark(MarkKind::Bold);
    case 'c':
      return cmd::plain(CommandKind::Copy);
    case 'e':
      return cmd::align(Justify::Center);
    case 'f':
      return shift ? std::nullopt : std::optional(cmd::plain(CommandKind::FindOpen));
    case 'i':
      return cmd::toggle_mark(MarkKind::Italic);
    case 'j':
      return cmd::align(Justify::Both);
    case 'l':
      return cmd::align(Justify::Start);
    case 'n':
      // The reverse of 'f' and 's': this one is bound only with Shift.
      return shift ? std::optional(cmd::set_para_style(FontRole::body())) : std::nullopt;
    case 'o':
      return cmd::plain(CommandKind::OpenFile);
    case 'q':
      return cmd::plain(CommandKind::Quit);
    case 'r':
      return cmd::align(Justify::End);
    case 's':
      return shift ? std::nullopt : std::optional(cmd::plain(CommandKind::Save));
    case 'u':
      return cmd::toggle_mark(MarkKind::Underline);
    case 'v':
      return cmd::plain(CommandKind::Paste);
    case 'w':
      return cmd::plain(CommandKind::CloseDocument);
    case 'x':
      return shift ? cmd::toggle_mark(MarkKind::Strike) : cmd::plain(CommandKind::Cut);
    case 'z':
      return shift ? cmd::plain(CommandKind::Redo) : cmd::plain(CommandKind::Undo);
    case '=':
    case '+':
      // Has to stay equal to kZoomInFactor, because commands compare their amount exactly.
      return cmd::zoom_by(1.15f);
    case '-':
      return cmd::zoom_by(kZoomOutFactor);
    case '0':
      return cmd::zoom_to(1.0f);
    case '9':
      return cmd::plain(CommandKind::ZoomAuto);
    case '[':
      return cmd::size_step(false);
    case ']':
      return cmd::size_step(true);
    // With Shift held, some layouts report the base character and others the shifted one. Both ','
    // and '<' then give the smaller size step, and '.' and '>' the larger one.
    case ',':
      return shift ? cmd::size_step(false) : cmd::toggle_mark(MarkKind::Subscript);
    case '.':
      return shift ? cmd::size_step(true) : cmd::toggle_mark(MarkKind::Superscript);
    case '<':
      return shift ? std::optional(cmd::size_step(false)) : std::nullopt;
    case '>':
      return shift ? std::optional(cmd::size_step(true)) : std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Command> resolve_key_chord(bool primary_is_ctrl, const LogicalKey& key, const Mods& mods) {
  // On the Ctrl platform any chord holding Super gives nothing; on the other
  // Ctrl is a plain extra modifier except for moving paragraphs.
  if (primary_is_ctrl && mods.cmd) return std::nullopt;
  // From here on the primary modifier stands for Ctrl on one platform and for cmd on the other.
  const bool primary = primary_is_ctrl ? mods.ctrl : mods.cmd;
  if (key.named != NamedKey::Character) {
    if (!primary_is_ctrl && mods.ctrl) {
      if (!mods.cmd && !mods.alt && mods.shift && key.named == NamedKey::ArrowUp)
        return cmd::move_paragraph(ParaMoveDir::Up);
      if (!mods.cmd && !mods.alt && mods.shift && key.named == NamedKey::ArrowDown)
        return cmd::move_paragraph(ParaMoveDir::Down);
      return std::nullopt;
    }
    // Without this, cmd+Alt+ArrowLeft would move to the line edge, since that branch of
    // named_chord does not look at Alt.
    if (primary && mods.alt) return std::nullopt;
    return named_chord(primary_is_ctrl, key.named, primary, mods.alt, mods.shift);
  }
  // Ordinary typing has no primary modifier and gives nothing here; so does an empty text or one
  // longer than a single char.
  if (key.text.size() != 1 || !primary) return std::nullopt;
  if (!primary_is_ctrl && mods.ctrl) return std::nullopt;
  char c = key.text[0];
  // Shift is taken from the modifiers, not from the letter's case: "Z" with Shift is redo, while
  // "Z" from Caps Lock alone is undo.
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return character_chord(c, mods.alt, mods.shift);
}

}  // namespace viewer::keys
