#pragma once
// The closed set of editor and application commands. A command is a kind with
// the payload that kind carries; build commands through the factories below,
// which leave every payload the kind does not use at its default, so plain
// equality is the command's equality.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <velm_wml/props.hpp>

namespace viewer::keys {

// In declaration order; the order is the number stored elsewhere.
enum class CommandKind : std::uint8_t {
  Quit,
  OpenFile,
  InstallThemeFile,
  InstallUpdate,
  Save,
  SaveAs,
  NewDocument,
  CloseDocument,
  FindOpen,
  ZoomBy,
  ZoomTo,
  ZoomAuto,
  ScrollPages,
  Undo,
  Redo,
  Copy,
  Cut,
  Paste,
  SelectAll,
  ClearSelection,
  DeleteBack,
  DeleteForward,
  SplitPara,
  InsertFixed,
  ToggleMark,
  Align,
  SetParaStyle,
  SetLineSpacing,
  IndentStep,
  Outdent,
  ToggleParaSpace,
  SizeStep,
  ApplyDocDefaults,
  SetColor,
  Move,
  InsertPageBreak,
  InsertLineBreak,
  InsertHorizontalRule,
  MoveParagraph,
};
inline constexpr std::size_t kCommandKindCount = 39;

enum class MarkKind : std::uint8_t { Bold, Italic, Underline, Strike, Superscript, Subscript };
// The line values 240, 276, 300, 360 and 480 (rule "auto").
enum class LineSpacing : std::uint8_t { Single, OnePointOneFive, OnePointTwoFive, OnePointFive, Double };
enum class ColorTarget : std::uint8_t { Text, Highlight };
enum class ParaSpaceSide : std::uint8_t { Before, After };
enum class ParaMoveDir : std::uint8_t { Up, Down };

enum class Dir : std::uint8_t { Prev, Next };
enum class MotionKind : std::uint8_t { Char, Word, LineEdge, ParaEdge, DocEdge, Line };
struct Motion {
  MotionKind kind = MotionKind::Char;
  Dir dir = Dir::Prev;
  bool operator==(const Motion&) const = default;
};

// The body text, or a heading of level 1 to 6.
struct FontRole {
  bool heading = false;
  std::uint8_t level = 0;  // heading only
  static constexpr FontRole body() noexcept { return {}; }
  static constexpr FontRole heading_level(std::uint8_t level) noexcept { return {true, level}; }
  bool operator==(const FontRole&) const = default;
};

struct Command {
  CommandKind kind = CommandKind::Quit;
  float amount = 0.0f;  // ZoomBy factor, ZoomTo zoom (1 = 100 %), ScrollPages multiple
  bool flag = false;    // IndentStep and SizeStep: up; Move: extend
  MarkKind mark = MarkKind::Bold;
  velm_wml::Justify align = velm_wml::Justify::Start;
  FontRole role;
  LineSpacing spacing = LineSpacing::Single;
  ParaSpaceSide space_side = ParaSpaceSide::Before;
  ColorTarget target = ColorTarget::Text;
  std::optional<std::string> hex;  // SetColor; none is automatic, no colour
  Motion motion;
  ParaMoveDir move_dir = ParaMoveDir::Up;
  std::string text;  // InsertFixed

  bool operator==(const Command&) const = default;
};

// The zoom steps of the keys and the View menu: 1.15 and 1/1.15, each the
// nearest 32-bit float (dividing 1.0f by 1.15f lands one step above 1/1.15).
inline constexpr float kZoomInFactor = 1.15f;
inline constexpr float kZoomOutFactor = 0.8695652f;

namespace cmd {
// Kinds without payload.
inline Command plain(CommandKind kind) { return Command{.kind = kind}; }
inline Command zoom_by(float factor) { return Command{.kind = CommandKind::ZoomBy, .amount = factor}; }
inline Command zoom_to(float zoom) { return Command{.kind = CommandKind::ZoomTo, .amount = zoom}; }
inline Command scroll_pages(float pages) {
  return Command{.kind = CommandKind::ScrollPages, .amount = pages};
}
inline Command insert_fixed(std::string_view text) {
  return Command{.kind = CommandKind::InsertFixed, .text = std::string(text)};
}
inline Command toggle_mark(MarkKind mark) { return Command{.kind = CommandKind::ToggleMark, .mark = mark}; }
inline Command align(velm_wml::Justify align) { return Command{.kind = CommandKind::Align, .align = align}; }
inline Command set_para_style(FontRole role) {
  return Command{.kind = CommandKind::SetParaStyle, .role = role};
}
inline Command set_line_spacing(LineSpacing spacing) {
  return Command{.kind = CommandKind::SetLineSpacing, .spacing = spacing};
}
inline Command indent_step(bool increase) {
  return Command{.kind = CommandKind::IndentStep, .flag = increase};
}
inline Command toggle_para_space(ParaSpaceSide side) {
  return Command{.kind = CommandKind::ToggleParaSpace, .space_side = side};
}
inline Command size_step(bool larger) { return Command{.kind = CommandKind::SizeStep, .flag = larger}; }
inline Command set_color(ColorTarget target, std::optional<std::string> hex) {
  return Command{.kind = CommandKind::SetColor, .target = target, .hex = std::move(hex)};
}
inline Command move(Motion motion, bool extend) {
  return Command{.kind = CommandKind::Move, .flag = extend, .motion = motion};
}
inline Command move_paragraph(ParaMoveDir dir) {
  return Command{.kind = CommandKind::MoveParagraph, .move_dir = dir};
}
}  // namespace cmd

std::string_view command_kind_name(CommandKind kind) noexcept;

// The command as log lines name it: the kind alone without payload, the
// payload in parentheses ("ZoomBy(1.15)", "ToggleMark(Bold)",
// "InsertFixed(\"\\t\")"), a record's fields in braces
// ("Move { motion: Char(Next), extend: true }").
std::string command_text(const Command& command);

}  // namespace viewer::keys
