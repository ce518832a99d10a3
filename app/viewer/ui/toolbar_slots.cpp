/*
 * Ties toolbar slots to the actions they trigger and to their tooltip texts. toolbar_slot_command
 * maps a slot to a word-processor command or a panel action, and toolbar_slot_label starts from
 * that same action, so label and behaviour share one source. Shortcuts in the labels are not
 * stored here: shortcut_label tries key chords against the key table until one resolves to the
 * command, so a changed binding shows up by itself. Spreadsheet slots are found by position, which
 * makes the order of the slot enumeration matter.
 */
#include "viewer/ui/toolbar_slots.hpp"

#include <array>
#include <string_view>

#include "viewer/i18n/format.hpp"
#include "viewer/i18n/labels.hpp"
#include "viewer/keys/key_table.hpp"
#include "viewer/ui/menu_tree.hpp"

namespace viewer::ui {

namespace {

using keys::Combo;
using keys::Command;
using keys::CommandKind;
using keys::MarkKind;
using keys::MenuAction;
using keys::NamedKey;
using keys::PanelKind;
using keys::SheetCommandKind;
namespace cmd = keys::cmd;
namespace panel = keys::panel;

// The numeric value of the first spreadsheet slot. Subtracting it from a slot gives the index into
// kSheetSlots and into the spreadsheet labels, so a slot added ahead of it means changing this
// number as well.
constexpr std::size_t kSheetFirst = 30;

// The spreadsheet slots in order; `Tool` marks a slot without a command of
// its own.
constexpr std::array<SheetCommandKind, 30> kSheetSlots = {
    SheetCommandKind::Undo,         SheetCommandKind::Redo,          SheetCommandKind::Print,
    SheetCommandKind::Tool,         SheetCommandKind::Tool,          SheetCommandKind::Tool,
    SheetCommandKind::Tool,         SheetCommandKind::Tool,          SheetCommandKind::Tool,
    SheetCommandKind::Tool,         SheetCommandKind::Tool,          SheetCommandKind::Tool,
    SheetCommandKind::Tool,         SheetCommandKind::Bold,          SheetCommandKind::Italic,
    SheetCommandKind::Strike,       SheetCommandKind::Tool,          SheetCommandKind::Tool,
    SheetCommandKind::Tool,         SheetCommandKind::Merge,         SheetCommandKind::Tool,
    SheetCommandKind::Tool,         SheetCommandKind::Wrap,          SheetCommandKind::Tool,
    SheetCommandKind::InsertLink,   SheetCommandKind::InsertComment, SheetCommandKind::InsertChart,
    SheetCommandKind::CreateFilter, SheetCommandKind::Tool,          SheetCommandKind::ToggleToolbar,
};

// The word-processor command whose chord a spreadsheet slot shows.
std::optional<Command> sheet_slot_chord_command(ToolbarSlot slot) {
  // Spreadsheet slots yield panel actions, which shortcut_label cannot look up, so these five
  // borrow the command that has the matching chord. The rest show their label alone.
  switch (slot) {
    case ToolbarSlot::SheetUndo:
      return cmd::plain(CommandKind::Undo);
    case ToolbarSlot::SheetRedo:
      return cmd::plain(CommandKind::Redo);
    case ToolbarSlot::SheetBold:
      return cmd::toggle_mark(MarkKind::Bold);
    case ToolbarSlot::SheetItalic:
      return cmd::toggle_mark(MarkKind::Italic);
    case ToolbarSlot::SheetStrike:
      return cmd::toggle_mark(MarkKind::Strike);
    default:
      return std::nullopt;
  }
}

std::string with_shortcut(std::string_view label, const Command& command, const i18n::Strings& strings,
                          bool use_words) {
  // A command without a chord keeps its plain label, so the tooltip never shows an empty pair of
  // brackets or a dangling separator.
  const auto keys = shortcut_label(command, use_words);
  if (!keys) return std::string(label);
  return i18n::fill_template(strings.ui.tooltip_with_shortcut, {{"name", label}, {"keys", *keys}});
}

std::optional<std::string_view> combo_label(Combo combo, const i18n::Strings& s) {
  switch (combo) {
    case Combo::Font:
      return s.ui.tooltip_font;
    case Combo::Size:
      return s.ui.tooltip_size;
    case Combo::TextColor:
      return s.ui.tooltip_text_color;
    case Combo::Highlight:
      return s.ui.tooltip_highlight;
    case Combo::ParaStyle:
      return s.para.style;
    case Combo::LineSpacing:
      return s.para.line_spacing;
    case Combo::Overflow:
      return s.para.more;
    case Combo::NumberingLib:
      return s.menu.format_list_numbering;
    case Combo::BulletLib:
      return s.menu.format_list_bullets;
    // TableSize ends up here too, which is why toolbar_slot_label sends it to the menu label
    // instead.
    default:
      return std::nullopt;
  }
}

// The modifiers of one candidate chord, used both to query the key table and to write the text.
// Here `super` is what keys::Mods calls `cmd`.
struct ChordModifiers {
  bool ctrl = false;
  bool super = false;
  bool alt = false;
  bool shift = false;
};

// Searched from the front, so when a command is bound to two of these keys under the same
// modifiers the earlier one is shown: "=" wins over "+". Letters are lower case, as they are
// passed to the key table.
constexpr std::array<std::string_view, 42> kCharacterKeys = {
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u",
    "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "=", "-", "+", "/", "[", "]"};

// One named key with its text for both styles: `words` follows names such as "Ctrl+", `symbol`
// follows modifier glyphs.
struct NamedKeyText {
  NamedKey key;
  std::string_view words;
  std::string_view symbol;
};
// Tried after the character keys. A command bound only to a key in neither table gets no shortcut
// text, so a newly bound key may need a row here.
constexpr std::array<NamedKeyText, 12> kNamedKeys = {{
    {NamedKey::Enter, "Enter", "\u21A9"},
    {NamedKey::Escape, "Esc", "\u238B"},
    {NamedKey::Tab, "Tab", "\u21E5"},
    {NamedKey::Space, "Space", "\u2423"},
    {NamedKey::Home, "Home", "\u2196"},
    {NamedKey::End, "End", "\u2198"},
    {NamedKey::PageUp, "PgUp", "\u21DE"},
    {NamedKey::PageDown, "PgDn", "\u21DF"},
    {NamedKey::Delete, "Del", "\u2326"},
    {NamedKey::Backspace, "Backspace", "\u232B"},
    {NamedKey::ArrowLeft, "Left", "\u2190"},
    {NamedKey::ArrowRight, "Right", "\u2192"},
}};

// Writes the modifiers in a fixed order with the key last. Ctrl and Shift with Z give
// "Ctrl+Shift+Z" in words; symbols are set side by side without a plus, in the order Control,
// Option, Shift, Command that macOS menus use.
std::string chord_text(const ChordModifiers& mods, std::string_view key, bool use_words) {
  std::string out;
  if (use_words) {
    const auto part = [&](bool held, std::string_view name) {
      if (!held) return;
      out += name;
      out += '+';
    };
    part(mods.ctrl, "Ctrl");
    part(mods.super, "Super");
    part(mods.alt, "Alt");
    part(mods.shift, "Shift");
  } else {
    if (mods.ctrl) out += "\u2303";
    if (mods.alt) out += "\u2325";
    if (mods.shift) out += "\u21E7";
    if (mods.super) out += "\u2318";
  }
  out += key;
  return out;
}

}  // namespace

MenuAction toolbar_slot_command(ToolbarSlot slot) {
  switch (slot) {
    case ToolbarSlot::Undo:
      return cmd::plain(CommandKind::Undo);
    case ToolbarSlot::Redo:
      return cmd::plain(CommandKind::Redo);
    case ToolbarSlot::ParaStyleCombo:
      return panel::open_combo(Combo::ParaStyle);
    case ToolbarSlot::FontCombo:
      return panel::open_combo(Combo::Font);
    case ToolbarSlot::SizeDown:
      // The flag is the direction: false steps down and true steps up, and indent_step below
      // follows the same rule.
      return cmd::size_step(false);
    case ToolbarSlot::SizeCombo:
      return panel::open_combo(Combo::Size);
    case ToolbarSlot::SizeUp:
      return cmd::size_step(true);
    case ToolbarSlot::Bold:
      return cmd::toggle_mark(MarkKind::Bold);
    case ToolbarSlot::Italic:
      return cmd::toggle_mark(MarkKind::Italic);
    case ToolbarSlot::Underline:
      return cmd::toggle_mark(MarkKind::Underline);
    case ToolbarSlot::Strike:
      return cmd::toggle_mark(MarkKind::Strike);
    case ToolbarSlot::Superscript:
      return cmd::toggle_mark(MarkKind::Superscript);
    case ToolbarSlot::Subscript:
      return cmd::toggle_mark(MarkKind::Subscript);
    case ToolbarSlot::TextColor:
      return panel::open_combo(Combo::TextColor);
    case ToolbarSlot::Highlight:
      return panel::open_combo(Combo::Highlight);
    case ToolbarSlot::AlignLeft:
      // Left and right are expressed as the logical Start and End, and Both is the
      // WordprocessingML value for justified text.
      return cmd::align(velm_wml::Justify::Start);
    case ToolbarSlot::AlignCenter:
      return cmd::align(velm_wml::Justify::Center);
    case ToolbarSlot::AlignRight:
      return cmd::align(velm_wml::Justify::End);
    case ToolbarSlot::AlignJustify:
      return cmd::align(velm_wml::Justify::Both);
    case ToolbarSlot::LineSpacingCombo:
      return panel::open_combo(Combo::LineSpacing);
    case ToolbarSlot::IndentDec:
      return cmd::indent_step(false);
    case ToolbarSlot::IndentInc:
      return cmd::indent_step(true);
    case ToolbarSlot::Numbering:
      return panel::plain(PanelKind::ToggleNumbering);
    case ToolbarSlot::NumberingArrow:
      return panel::open_combo(Combo::NumberingLib);
    case ToolbarSlot::Bullets:
      return panel::plain(PanelKind::ToggleBullets);
    case ToolbarSlot::BulletsArrow:
      return panel::open_combo(Combo::BulletLib);
    case ToolbarSlot::Checkbox:
      return panel::plain(PanelKind::ToggleCheckbox);
    case ToolbarSlot::Table:
      return panel::open_combo(Combo::TableSize);
    case ToolbarSlot::Multilevel:
      return panel::plain(PanelKind::MultilevelNotYet);
    case ToolbarSlot::Overflow:
      return panel::open_combo(Combo::Overflow);
    default:
      break;
  }
  // Only spreadsheet slots may get this far. Slot 30 gives index 0, Undo, and slot 43 gives index
  // 13, Bold. A slot numbered below 30 must have its own case above, since the unsigned
  // subtraction would wrap and index outside the array.
  const auto index = static_cast<std::size_t>(slot) - kSheetFirst;
  const SheetCommandKind kind = kSheetSlots[index];
  // All slots marked Tool share one kind, so the command carries the slot itself to tell them
  // apart.
  if (kind == SheetCommandKind::Tool) return panel::sheet(keys::SheetCommand::of_tool(slot));
  return panel::sheet(kind);
}

std::optional<std::string> toolbar_slot_label(ToolbarSlot slot, const i18n::Strings& strings,
                                              bool use_words) {
  const MenuAction action = toolbar_slot_command(slot);
  // Word-processor commands take their text from the menu entry for the same action, so toolbar
  // and menu use the same wording. Without such an entry there is no label, even if a chord
  // exists.
  if (const auto* command = std::get_if<Command>(&action)) {
    const auto label = menu_label_for_action(action);
    if (label == nullptr) return std::nullopt;
    return with_shortcut(label(strings), *command, strings, use_words);
  }
  const auto& panel_action = std::get<keys::PanelAction>(action);
  // Spreadsheet actions have their own list of labels, indexed like kSheetSlots; a chord is added
  // only for the slots that borrow one.
  if (panel_action.kind == PanelKind::Sheet) {
    const std::string& text =
        i18n::sheet_tool_label(strings.sheet, static_cast<std::size_t>(slot) - kSheetFirst);
    if (const auto chord = sheet_slot_chord_command(slot))
      return with_shortcut(text, *chord, strings, use_words);
    return text;
  }
  // Combos are named by combo_label and carry no shortcut. TableSize is let through to the menu
  // lookup below, along with the plain panel actions such as the list toggles.
  if (panel_action.kind == PanelKind::OpenCombo && panel_action.combo.combo != Combo::TableSize) {
    if (const auto label = combo_label(panel_action.combo.combo, strings)) return std::string(*label);
    return std::nullopt;
  }
  const auto label = menu_label_for_action(action);
  if (label == nullptr) return std::nullopt;
  return std::string(label(strings));
}

// Works backwards from a command to its chord by trying candidates, at most 7 modifier sets times
// 54 keys, or 378 lookups. The result is nullopt when none of them resolves to the command.
// `use_words` selects the modifier sets and the style of the text, and is also handed to the key
// table.
std::optional<std::string> shortcut_label(const Command& command, bool use_words) {
  // The order of the search; with symbols the last two sets use Alt as the
  // primary modifier, with words they repeat the first two.
  const std::array<ChordModifiers, 7> sets =
      use_words ? std::array<ChordModifiers, 7>{{{.ctrl = true},
                                                 {.ctrl = true, .shift = true},
                                                 {.ctrl = true, .alt = true},
                                                 {},
                                                 {.shift = true},
                                                 {.ctrl = true},
                                                 {.ctrl = true, .shift = true}}}
                : std::array<ChordModifiers, 7>{{{.super = true},
                                                 {.super = true, .shift = true},
                                                 {.super = true, .alt = true},
                                                 {},
                                                 {.shift = true},
                                                 {.alt = true},
                                                 {.alt = true, .shift = true}}};
  // The first match wins, and a modifier set is tried with all the keys before the next set
  // begins. A command bound to both Ctrl and Ctrl+Shift chords is therefore shown with Ctrl alone,
  // whichever keys are involved.
  for (const ChordModifiers& set : sets) {
    const keys::Mods mods{.cmd = set.super, .ctrl = set.ctrl, .alt = set.alt, .shift = set.shift};
    for (const std::string_view key : kCharacterKeys) {
      if (keys::resolve_key_chord(use_words, keys::LogicalKey::character(key), mods) == command) {
        // Capitals are for display only and are made after the match, because the lookup uses the
        // lower-case key. Digits and punctuation stay as they are.
        std::string upper(key);
        if (upper[0] >= 'a' && upper[0] <= 'z') upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        return chord_text(set, upper, use_words);
      }
    }
    for (const NamedKeyText& named : kNamedKeys) {
      if (keys::resolve_key_chord(use_words, keys::LogicalKey::key(named.key), mods) == command)
        return chord_text(set, use_words ? named.words : named.symbol, use_words);
    }
  }
  return std::nullopt;
}

}  // namespace viewer::ui
