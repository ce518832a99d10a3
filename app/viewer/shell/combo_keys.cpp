/*
 * Routes keyboard input to the drop-down that is open. combo_key takes key presses and combo_text
 * takes typed characters; both read the kind from app.chrome.ui.combo.open and refuse the input
 * when nothing is open. The table grid, the size box and the other lists take separate paths,
 * which share the highlight, scroll and type-ahead text in ComboState. Picks leave through
 * apply_combo_item, apply_typed_color or commit_size_field. A true result means the input was
 * consumed and a redraw requested.
 */
#include "viewer/shell/combo_keys.hpp"

#include <algorithm>

#include <dozu_du/combo.hpp>
#include <velm_base/utf8.hpp>

#include "viewer/shell/combo_apply.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/doc_session.hpp"
#include "viewer/ui/combo_rows.hpp"

namespace viewer::shell {

namespace {

using keys::Combo;

// A grid cell is one number, row * kGridCols + col, so the highlight runs from 0 to 79.
constexpr std::size_t kGridRows = 8;
constexpr std::size_t kGridCols = 10;

bool is_colour_list(const keys::ComboKind& kind) {
  return kind.combo == Combo::TextColor || kind.combo == Combo::Highlight;
}

// Counted afresh on each call because the context carries the typed text, which may have changed
// since the last key.
std::size_t row_count(const Chrome& chrome, const Prefs& prefs, const keys::ComboKind& kind) {
  return ui::combo_row_count(combo_context(chrome, prefs), kind, combo_hidden_slots(chrome));
}

// Copies highlight and scroll into the list state, lets combo_move_highlight step it, and writes
// both back so they stay in agreement. A step of 0 moves nothing by itself but still updates the
// scroll.
void move_highlight(AppState& app, const keys::ComboKind& kind, std::int32_t step) {
  ui::ComboState& combo = app.chrome.ui.combo;
  dozu_du::ComboListState list;
  list.highlight = combo.highlight;
  list.scroll = combo.scroll;
  list = dozu_du::combo_move_highlight(list, step, combo_page_rows(app.frame, kind),
                                       row_count(app.chrome, app.prefs, kind));
  combo.highlight = list.highlight ? std::optional<std::size_t>(*list.highlight) : std::nullopt;
  combo.scroll = static_cast<std::size_t>(list.scroll);
}

// The highlight to the first row the type-ahead text starts.
void jump_to_typed(AppState& app, const keys::ComboKind& kind) {
  const std::vector<ui::ComboRow> rows =
      ui::combo_rows(combo_context(app.chrome, app.prefs), kind, std::span<const keys::ToolbarSlot>());
  // Without a match the highlight and scroll stay where they were.
  if (const std::optional<std::size_t> row =
          ui::type_ahead_match(rows, app.chrome.ui.combo.type_ahead.typed)) {
    // Set before the call below, since move_highlight starts from the highlight stored in combo.
    app.chrome.ui.combo.highlight = *row;
    move_highlight(app, kind, 0);  // scrolled into view
  }
}

// Opens the same list again with the row count under the new typed text. Call it after type_ahead
// has been updated, because row_count reads that text through the context.
void refilter_fonts(Chrome& chrome, Prefs& prefs, const keys::ComboKind& kind) {
  ui::open_combo(chrome.ui.combo, kind, row_count(chrome, prefs, kind));
}

// Enter is consumed even with no cell highlighted; it then picks nothing and the grid stays open.
// Keys not listed here return false and pass on to the caller.
bool table_grid_key(AppState& app, Key key) {
  ui::ComboState& combo = app.chrome.ui.combo;
  switch (key) {
    case Key::Enter:
      if (combo.highlight) apply_combo_item(app, *combo.highlight);
      return true;
    case Key::Escape:
      close_combo_panel(app);
      return true;
    case Key::ArrowDown:
    case Key::ArrowUp:
    case Key::ArrowLeft:
    case Key::ArrowRight: {
      // The first arrow only makes the highlight appear, at cell 0, whichever direction was
      // pressed.
      if (!combo.highlight) {
        combo.highlight = 0;
        return true;
      }
      // Signed, so that moving up from row 0 gives -1 for the clamp to catch instead of wrapping
      // round. Example: cell 23 is row 2, column 3, and ArrowDown leads to row 3, cell 33.
      auto row = static_cast<std::int64_t>(*combo.highlight / kGridCols);
      auto col = static_cast<std::int64_t>(*combo.highlight % kGridCols);
      if (key == Key::ArrowDown) ++row;
      if (key == Key::ArrowUp) --row;
      if (key == Key::ArrowLeft && col > 0) --col;
      if (key == Key::ArrowRight) ++col;
      // The edges stop the highlight: ArrowRight in column 9 stays there and does not run on to
      // the next row.
      row = std::clamp<std::int64_t>(row, 0, kGridRows - 1);
      col = std::clamp<std::int64_t>(col, 0, kGridCols - 1);
      combo.highlight = static_cast<std::size_t>(row) * kGridCols + static_cast<std::size_t>(col);
      return true;
    }
    default:
      return false;
  }
}

// The size box's caret and deletion keys.
bool size_field_key(WindowFrame& frame, Chrome& chrome, Key key) {
  std::optional<ui::TextGroup>& group = chrome.ui.size_box.group;
  if (!group) return false;
  const bool shift = (frame.modifiers & kModShift) != 0;
  const bool alt = (frame.modifiers & kModAlt) != 0;
  // The edit is made on a copy of the focused field and written back at the end. The min keeps a
  // focus index past the last field on that last field.
  dedi_rareravu::LineEdit field = group->fields[std::min(group->focused, group->fields.size() - 1)];
  switch (key) {
    case Key::ArrowLeft:
      dedi_rareravu::textline_move_caret(
          field, alt ? dedi_rareravu::CaretMove::WordLeft : dedi_rareravu::CaretMove::Left, shift);
      break;
    case Key::ArrowRight:
      dedi_rareravu::textline_move_caret(
          field, alt ? dedi_rareravu::CaretMove::WordRight : dedi_rareravu::CaretMove::Right, shift);
      break;
    case Key::Home:
      dedi_rareravu::textline_move_caret(field, dedi_rareravu::CaretMove::Home, shift);
      break;
    case Key::End:
      dedi_rareravu::textline_move_caret(field, dedi_rareravu::CaretMove::End, shift);
      break;
    case Key::Backspace:
      dedi_rareravu::textline_delete_backward(field, alt);
      break;
    case Key::Delete:
      dedi_rareravu::textline_delete_forward(field, alt);
      break;
    // Leaves before the write-back, so a key the box doesn't know changes nothing and causes no
    // redraw.
    default:
      return false;
  }
  group = ui::size_field_with(std::move(*group), std::move(field));
  return true;
}

}  // namespace

bool combo_key(AppState& app, const KeyPressed& key, Instant now) {
  (void)now;
  if (!app.chrome.ui.combo.open) return false;
  // A copy, because the calls below can close the panel while the kind is still needed.
  const keys::ComboKind kind = *app.chrome.ui.combo.open;
  // A shortcut goes on to the commands.
  if ((app.frame.modifiers & kModCtrl) != 0) return false;
  bool taken = false;
  // The grid comes first because it also uses left and right; in the other lists those keys reach
  // the default case, where only the size box takes them.
  if (kind.combo == Combo::TableSize) {
    taken = table_grid_key(app, key.key);
  } else {
    switch (key.key) {
      case Key::ArrowDown:
        move_highlight(app, kind, 1);
        taken = true;
        break;
      case Key::ArrowUp:
        move_highlight(app, kind, -1);
        taken = true;
        break;
      case Key::PageDown:
      case Key::PageUp: {
        // The cap of 1U << 20 keeps the page within std::int32_t, so neither the cast nor the
        // negation for PageUp can overflow.
        const auto page =
            static_cast<std::int32_t>(std::min<std::size_t>(combo_page_rows(app.frame, kind), 1U << 20));
        move_highlight(app, kind, key.key == Key::PageDown ? page : -page);
        taken = true;
        break;
      }
      case Key::Enter:
        taken = true;
        // Enter commits the size box and not the highlighted row. The commit has to come before
        // the close, which resets the box's group.
        if (kind.combo == Combo::Size) {
          DocSizeTarget target(app);
          ui::commit_size_field(app.chrome.ui.size_box, &target);
          close_combo_panel(app);
        } else if (is_colour_list(kind) && !app.chrome.ui.combo.type_ahead.typed.empty()) {
          // Typed text wins over the highlighted colour. Text that gives no complete code closes
          // the list and applies nothing.
          const std::optional<std::string> hex = dozu_du::type_ahead_hex(app.chrome.ui.combo.type_ahead);
          if (hex) {
            apply_typed_color(app, kind.combo == Combo::Highlight, *hex);
          } else {
            close_combo_panel(app);
          }
        } else if (app.chrome.ui.combo.highlight) {
          apply_combo_item(app, *app.chrome.ui.combo.highlight);
        } else {
          close_combo_panel(app);
        }
        break;
      case Key::Escape:
        close_combo_panel(app);
        taken = true;
        break;
      case Key::Character:
        // Its text arrives as typed text.
        taken = (app.frame.modifiers & kModSuper) == 0;
        break;
      case Key::Backspace:
        if (kind.combo == Combo::Size) {
          taken = size_field_key(app.frame, app.chrome, key.key);
          break;
        }
        // Shortens the typed text first, since both the refilter and the jump read it. In a colour
        // list the text is a colour code, so there is no row to jump to.
        app.chrome.ui.combo.type_ahead = dozu_du::type_ahead_backspace(app.chrome.ui.combo.type_ahead);
        if (combo_is_font_list(kind)) {
          refilter_fonts(app.chrome, app.prefs, kind);
        } else if (!is_colour_list(kind)) {
          jump_to_typed(app, kind);
        }
        taken = true;
        break;
      default:
        // Left, Right, Home, End and Delete edit the size box, while the up, down and page keys
        // above still move the highlight in its list.
        if (kind.combo == Combo::Size) taken = size_field_key(app.frame, app.chrome, key.key);
        break;
    }
  }
  if (taken) request_redraw(app.frame);
  return taken;
}

bool combo_text(AppState& app, std::string_view text, Instant now) {
  if (!app.chrome.ui.combo.open || (app.frame.modifiers & (kModCtrl | kModSuper)) != 0) return false;
  const keys::ComboKind kind = *app.chrome.ui.combo.open;
  if (kind.combo == Combo::TableSize) return false;
  const std::optional<velm_base::DecodedScalar> first = velm_base::decode_utf8_at(text, 0);
  if (kind.combo == Combo::Size) {
    std::optional<ui::TextGroup>& group = app.chrome.ui.size_box.group;
    if (!group) return false;
    dedi_rareravu::LineEdit field = group->fields[std::min(group->focused, group->fields.size() - 1)];
    // The text replaces the selected characters; with an empty selection it goes in at the caret.
    // Unlike the type-ahead below, the size box takes text of more than one character.
    const dedi_rareravu::CharSpan span = field.selection();
    dedi_rareravu::textline_replace_range(field, span.start, span.end, text, ms_of(now));
    group = ui::size_field_with(std::move(*group), std::move(field));
    request_redraw(app.frame);
    return true;
  }
  // Type-ahead accepts exactly one printable character. "é" is one scalar of 2 bytes in a 2-byte
  // text and passes; "ab" decodes to length 1 in a 2-byte text and is refused, as are control
  // characters.
  if (!first || first->length != text.size() || first->value < 0x20 ||
      (first->value >= 0x7f && first->value <= 0x9f))
    return false;
  ui::ComboState& combo = app.chrome.ui.combo;
  if (combo_is_font_list(kind)) {
    // The new text must be stored before the refilter, which counts the rows that match it.
    combo.type_ahead = dozu_du::type_ahead_push(combo.type_ahead, first->value, ms_of(now));
    refilter_fonts(app.chrome, app.prefs, kind);
  } else {
    combo.type_ahead = dozu_du::type_ahead_key(combo.type_ahead, first->value, ms_of(now));
    if (!is_colour_list(kind)) jump_to_typed(app, kind);
  }
  request_redraw(app.frame);
  return true;
}

}  // namespace viewer::shell
