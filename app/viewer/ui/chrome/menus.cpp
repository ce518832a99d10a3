/*
 * Lays out and paints the overlay surfaces of the window into a Frame: the drop-down menu panels,
 * the context menu and the stacked notices. The painters read UiState without changing it, take
 * sizes from TextMeasure, and push both drawing commands and the hit regions that carry widget
 * ids. Menu panels are walked level by level along the open path, each level handing its open
 * row's rectangle to the next as anchor. The context menu builds its row list first, then measures
 * and paints it. Notices avoid the rectangles already in frame.panels, so whatever they must not
 * cover has to be registered there before paint_toasts runs.
 */
#include <algorithm>
#include <cmath>

#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/parts.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::ui {

namespace {

using dozu_du::IconId;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using keys::PanelKind;
using parts::fits;
using parts::scale_of;

// The result points into the row's own action, so it is valid only while that row lives. It is
// null both for a row without an action and for one holding another kind of action.
const keys::PanelAction* panel_of(const std::optional<keys::MenuAction>& action) {
  return action ? std::get_if<keys::PanelAction>(&*action) : nullptr;
}

// Decides whether a row makes its panel reserve the tick column, whatever its current state, so
// labels do not shift when a setting is toggled. OpenCombo and SetRenderer are left out here
// although ticked() can return true for them: their tick shows only if something else in the panel
// opens the column.
bool tickable(const MenuRow& row) {
  const keys::PanelAction* p = panel_of(row.action);
  if (p == nullptr) return false;
  switch (p->kind) {
    case PanelKind::SetAppearance:
    case PanelKind::SetLang:
    case PanelKind::ToggleSidebar:
    case PanelKind::ToggleRuler:
    case PanelKind::SetUnit:
    case PanelKind::ToggleCanvasTexture:
    case PanelKind::ToggleDarkPaper:
      return true;
    default:
      return false;
  }
}

bool combo_matches(const keys::ComboKind& open, const keys::ComboKind& action) {
  // A preference picker matches on its pick, heading level included.
  return open == action;
}

bool ticked(const MenuRow& row, const UiState& state) {
  const keys::PanelAction* p = panel_of(row.action);
  if (p == nullptr) return false;
  switch (p->kind) {
    case PanelKind::SetAppearance:
      return p->appearance == state.appearance;
    case PanelKind::SetLang:
      // The two sides are different enum types, so each is reduced to "is it English" and those
      // answers are compared. Values other than En all count as the same choice.
      return (p->lang == dozu_du::UiLang::En) == (state.lang == i18n::Lang::En);
    case PanelKind::ToggleSidebar:
      return p->side == dozu_du::Side::Left ? state.left.visible : state.right.visible;
    case PanelKind::ToggleRuler:
      return state.ruler_visible;
    case PanelKind::SetUnit:
      return p->unit == state.ruler_unit;
    case PanelKind::OpenCombo:
      return state.chrome.combo.open && combo_matches(*state.chrome.combo.open, p->combo);
    case PanelKind::ToggleCanvasTexture:
      return state.canvas_texture;
    case PanelKind::ToggleDarkPaper:
      return state.dark_paper;
    case PanelKind::SetRenderer:
      return p->renderer == state.renderer;
    default:
      return false;
  }
}

// Only rows holding a keys::Command can have a shortcut; panel actions and submenus give nullopt
// and add nothing to the shortcut column's width.
std::optional<std::string> row_shortcut(const MenuRow& row) {
  if (!row.action) return std::nullopt;
  const keys::Command* c = std::get_if<keys::Command>(&*row.action);
  if (c == nullptr) return std::nullopt;
  return shortcut_label(*c, true);
}

// A painted row and where it landed, kept so the next level can find the row its submenu opens
// from.
struct Drawn {
  MenuPath path;
  Rect rect;
};

}  // namespace

// Paints one panel per level of the open path. Every level is measured in a first pass over its
// rows, then placed, then painted. Any level that cannot be resolved, placed or anchored ends the
// walk, leaving the shallower panels already pushed.
void paint_menu_panels(Frame& frame, const Rect& window,
                       std::span<const std::pair<std::uint8_t, Rect>> anchors, const UiState& state,
                       const TextMeasure& m, std::span<const MenuRow> menus) {
  const auto& open = state.chrome.menu.open;
  if (!open || open->depth == 0) return;
  // Anchors are looked up by the menu index stored in the pair, not by position in the span. A
  // menu without an anchor paints nothing, and the overlay is begun only after this check.
  const auto anchor_it =
      std::find_if(anchors.begin(), anchors.end(), [&](const auto& a) { return a.first == open->idx[0]; });
  if (anchor_it == anchors.end()) return;
  dozu_du::frame_begin_overlay(frame);
  const float s = scale_of(m);
  const float f = parts::font_h(m, TextStyle::LabelLarge);
  const i18n::Strings& strings = strings_of(state);
  const auto& highlight = state.chrome.menu.highlight;
  Rect anchor = anchor_it->second;
  const std::uint8_t depth = std::min<std::uint8_t>(open->depth, 4);
  for (std::uint8_t k = 1; k <= depth; ++k) {
    // The panel at level k is named by the first k indices of the open path: with open path 2, 5
    // the first panel lists the rows of menu 2 and the second those of its row 5.
    MenuPath level{k, {}};
    for (std::uint8_t i = 0; i < k; ++i) level.idx[i] = open->idx[i];
    const MenuRow* parent = menu_item_at_path(menus, level);
    if (parent == nullptr || parent->kind != MenuRowKind::Submenu) return;
    const std::vector<MenuRow>& rows = parent->rows;

    bool all_icons = true;
    bool any_tick = false;
    bool any_sub = false;
    float label_w = 0.0f;
    float key_w = 0.0f;
    for (const MenuRow& row : rows) {
      if (row.kind == MenuRowKind::Separator) continue;
      all_icons = all_icons && row.icon.has_value();
      any_tick = any_tick || tickable(row);
      any_sub = any_sub || row.kind == MenuRowKind::Submenu;
      if (row.label != nullptr)
        label_w = std::max(label_w, m.ui_text_width(row.label(strings), TextStyle::LabelLarge));
      if (const auto key = row_shortcut(row))
        key_w = std::max(key_w, m.ui_text_width(*key, TextStyle::LabelSmall));
    }
    // The column exists if every non-separator row has an icon or at least one row is tickable. A
    // few stray icons alone do not open it, and those icons are then not drawn. The emptiness test
    // is needed because all_icons stays true when there are no rows.
    const float icon_col = (all_icons || any_tick) && !rows.empty() ? f : 0.0f;
    const float icon_gap = icon_col > 0.0f ? 8.0f * s : 0.0f;
    const float key_gap = key_w > 0.0f ? 24.0f * s : 0.0f;
    const float arrow = any_sub ? f : 0.0f;
    const float row_h = f + 8.0f * s;
    const float sep_h = 9.0f * s;
    float height = 8.0f * s;
    for (const MenuRow& row : rows) height += row.kind == MenuRowKind::Separator ? sep_h : row_h;
    // With s = 1, f = 16, an icon column, labels up to 100, shortcuts up to 40 and no submenu,
    // this gives 12 + 16 + 8 + 100 + 24 + 40 + 0 + 12 = 212, which beats the minimum of 180.
    float width =
        std::max(180.0f * s, 12.0f * s + icon_col + icon_gap + label_w + key_gap + key_w + arrow + 12.0f * s);
    width = std::min(width, window.width());
    height = std::min(height, window.height());

    // The first panel drops below its menu title; deeper ones open to the right of the parent row,
    // level with its top.
    float x = k == 1 ? anchor.x0 : anchor.x1;
    float y = k == 1 ? anchor.y1 : anchor.y0;
    // The outer max keeps the upper limit from falling below window.x0, since std::clamp requires
    // its bounds in order.
    const float x_max = std::max(window.x0, window.x1 - width);
    if (x + width > window.x1 && k == 1) {
      x = anchor.x1 - width;
    } else if (x + width > window.x1) {
      // In a window too narrow for the submenu on either side, a panel
      // clamped over its parent could hide every parent row from the
      // pointer: keep the side that leaves more of the parent row bare.
      const float right = std::clamp(x, window.x0, x_max);
      const float left = std::clamp(anchor.x0 - width, window.x0, x_max);
      // Returns the width of the parent row left uncovered by a panel placed at the given x. For a
      // window 0 to 300, a parent row 100 to 250 and width 180, the right side clamps to 120 and
      // leaves 20 bare, the left clamps to 0 and leaves 70, so left is taken. A tie also goes
      // left.
      const auto bare = [&](float at) {
        const float covered = std::min(anchor.x1, at + width) - std::max(anchor.x0, at);
        return anchor.width() - std::max(0.0f, covered);
      };
      x = bare(right) > bare(left) ? right : left;
    }
    x = std::clamp(x, window.x0, x_max);
    y = std::clamp(y, window.y0, std::max(window.y0, window.y1 - height));
    const Rect panel{x, y, x + width, y + height};
    if (!parts::finite(panel) || !fits(panel)) return;
    dozu_du::frame_push_shadow(frame, panel, 12.0f * s);

    std::vector<Drawn> drawn;
    float top = panel.y0 + 4.0f * s;
    const float bottom = panel.y1 - 4.0f * s;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MenuRow& row = rows[i];
      const float h = row.kind == MenuRowKind::Separator ? sep_h : row_h;
      // When the height was cut to the window, rows that do not fit whole are dropped along with
      // their hit regions. The half unit absorbs float rounding from summing row heights, which
      // could otherwise lose the last row of a full-size panel.
      if (top + h > bottom + 0.5f) break;
      const Rect r{panel.x0, top, panel.x1, top + h};
      top += h;
      if (row.kind == MenuRowKind::Separator) {
        const Rect line{r.x0, r.y0 + 4.0f * s, r.x1, std::min(r.y1, r.y0 + 5.0f * s)};
        dozu_du::frame_push_fill(frame, line, ThemeToken::BorderSubtle, 0.0f);
        continue;
      }
      // A row's path is one index longer than its panel's and each index is stored in eight bits.
      // Rows beyond those limits are skipped after top has advanced, so they leave their space
      // blank.
      if (i > 255 || k >= 4) continue;
      MenuPath path = level;
      path.depth = static_cast<std::uint8_t>(k + 1);
      path.idx[k] = static_cast<std::uint8_t>(i);
      if (menu_item_at_path(menus, path) == nullptr) continue;
      // Submenu rows count as enabled without an action; any other row needs one that
      // command_enabled accepts for the current facts.
      const bool enabled =
          row.kind == MenuRowKind::Submenu || (row.action && command_enabled(*row.action, state.facts));
      const WidgetId id = WidgetId::menu_item(path);
      const bool keyboard = highlight && *highlight == path;
      const bool any_keyboard = highlight.has_value();
      // While a keyboard highlight exists the pointer's hover is ignored, so the two never light
      // different rows at once.
      if (enabled && (keyboard || (!any_keyboard && parts::hovered_is(state.hovered, id)))) {
        dozu_du::frame_push_fill(frame, r, ThemeToken::ElementHover, 8.0f * s);
      }
      // Disabled rows get a hit region too, unlike in the context menu, where only enabled rows
      // do.
      dozu_du::frame_push_hit(frame, r, id);
      if (icon_col > 0.0f) {
        const Rect cell{r.x0 + 12.0f * s, r.y0, r.x0 + 12.0f * s + icon_col, r.y1};
        // The tick takes the place of the row's own icon, as both share one cell.
        if (ticked(row, state)) {
          dozu_du::frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f), IconId::Check,
                                   ThemeToken::Accent);
        } else if (row.icon) {
          dozu_du::frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f), *row.icon,
                                   enabled ? ThemeToken::TextMuted : ThemeToken::TextDisabled);
        }
      }
      const float lx = r.x0 + 12.0f * s + icon_col + icon_gap;
      if (row.label != nullptr) {
        parts::text_at(frame, row.label(strings), enabled ? ThemeToken::Text : ThemeToken::TextDisabled,
                       TextStyle::LabelLarge, {lx, r.y0, lx + label_w, r.y1}, lx, m);
      }
      if (arrow > 0.0f && row.kind == MenuRowKind::Submenu) {
        const Rect cell{r.x1 - 12.0f * s - arrow, r.y0, r.x1 - 12.0f * s, r.y1};
        dozu_du::frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f), IconId::ChevronRight,
                                 enabled ? ThemeToken::TextMuted : ThemeToken::TextDisabled);
      }
      if (const auto key = row_shortcut(row)) {
        // The arrow width is taken off on every row once any row has a submenu, so shortcuts end
        // at the same x throughout the panel.
        const float end = r.x1 - 12.0f * s - arrow;
        const float kx = end - m.ui_text_width(*key, TextStyle::LabelSmall);
        parts::text_at(frame, *key, enabled ? ThemeToken::TextMuted : ThemeToken::TextDisabled,
                       TextStyle::LabelSmall, {kx, r.y0, end, r.y1}, kx, m);
      }
      drawn.push_back({path, r});
    }
    if (k >= depth) return;
    MenuPath next = level;
    next.depth = static_cast<std::uint8_t>(k + 1);
    next.idx[k] = open->idx[k];
    const auto found =
        std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.path == next; });
    // The open row may have been dropped for lack of room; without its rectangle the deeper panel
    // has nothing to attach to.
    if (found == drawn.end()) return;
    anchor = found->rect;
  }
}

// Builds the rows afresh from the state, choosing the text field list or the document list.
// Positions in the result include separators: in the text field list Undo is 0, Redo 1, the
// separator 2 and Cut 3. The highlight and the hit ids in paint_context_menu use these same
// positions, so reordering rows changes what they refer to.
std::vector<ContextMenuRow> context_menu_items(const UiState& state) {
  if (!state.context_menu.text_field) return document_context_rows(state);
  std::vector<ContextMenuRow> rows;
  const auto item = [&](keys::CommandKind kind) {
    const keys::MenuAction action = keys::cmd::plain(kind);
    rows.push_back({ContextRowKind::Item, command_enabled(action, state.facts), action});
  };
  const auto sep = [&] { rows.push_back({ContextRowKind::Separator, false, std::nullopt}); };
  item(keys::CommandKind::Undo);
  item(keys::CommandKind::Redo);
  sep();
  item(keys::CommandKind::Cut);
  item(keys::CommandKind::Copy);
  item(keys::CommandKind::Paste);
  sep();
  item(keys::CommandKind::SelectAll);
  return rows;
}

std::vector<ContextMenuRow> document_context_rows(const UiState& state) {
  std::vector<ContextMenuRow> rows;
  const auto add = [&](keys::MenuAction action) {
    // Read before the push, because the action is moved from there.
    const bool enabled = command_enabled(action, state.facts);
    rows.push_back({ContextRowKind::Item, enabled, std::move(action)});
  };
  const auto sep = [&] { rows.push_back({ContextRowKind::Separator, false, std::nullopt}); };
  add(keys::cmd::plain(keys::CommandKind::Cut));
  add(keys::cmd::plain(keys::CommandKind::Copy));
  add(keys::cmd::plain(keys::CommandKind::Paste));
  sep();
  // With the caret in a table the menu offers commands on that table; elsewhere it offers only the
  // table size picker.
  if (state.facts.caret_in_table) {
    namespace tc = velm_doc::table_cmds;
    const auto table_cmd = [&](velm_doc::TableCmd c) {
      add(keys::panel::table(keys::TableAction::command(std::move(c))));
    };
    table_cmd(tc::InsertRow{velm_doc::RowSide::Above});
    table_cmd(tc::InsertRow{velm_doc::RowSide::Below});
    table_cmd(tc::InsertCol{velm_doc::ColSide::Left});
    table_cmd(tc::InsertCol{velm_doc::ColSide::Right});
    sep();
    table_cmd(tc::DeleteRow{});
    table_cmd(tc::DeleteCol{});
    table_cmd(tc::DeleteTable{});
    sep();
    add(keys::panel::table(keys::TableAction::merge_cells()));
    add(keys::panel::table(keys::TableAction::split_cell()));
  } else {
    add(keys::panel::open_combo(keys::Combo::TableSize));
  }
  return rows;
}

// Measures all rows first, lets place_popup position the box within its bounds, then paints. The
// heights summed here must match those used in the paint loop: with s = 1 and f2 = 16 the text
// field list needs 8 + 6 * 28 + 2 * 9 = 194.
void paint_context_menu(Frame& frame, const UiState& state, const TextMeasure& m) {
  if (!state.context_menu.open) return;
  const std::vector<ContextMenuRow> rows = context_menu_items(state);
  if (rows.empty()) return;
  const float s = scale_of(m);
  const float f2 = parts::font_h(m, TextStyle::LabelLarge);
  const i18n::Strings& strings = strings_of(state);
  std::vector<std::string_view> labels;
  float widest = 0.0f;
  float height = 8.0f * s;
  for (const ContextMenuRow& row : rows) {
    std::string_view label;
    if (row.kind == ContextRowKind::Item) {
      const i18n::LabelFn fn = row.action ? menu_label_for_action(*row.action) : nullptr;
      label = fn != nullptr ? fn(strings) : std::string_view("?");
      height += 12.0f * s + f2;
    } else {
      height += 9.0f * s;
    }
    // Separators push an empty label so that labels[i] stays in step with rows[i].
    labels.push_back(label);
    widest = std::max(widest, m.ui_text_width(label, TextStyle::LabelLarge));
  }
  const float width = std::max(160.0f * s, 24.0f * s + widest);
  const Rect bounds = state.context_menu.text_field ? frame.notice_area : frame.content_area;
  // A rectangle of zero size at the requested point, so the popup is placed against a point rather
  // than a widget.
  const Rect at{state.context_menu.x, state.context_menu.y, state.context_menu.x, state.context_menu.y};
  const Rect menu = place_popup(bounds, at, width, height);
  if (!parts::finite(menu) || !fits(menu)) return;
  dozu_du::frame_begin_overlay(frame);
  dozu_du::frame_push_shadow(frame, menu, 12.0f * s);
  const float in = std::min(4.0f * s, menu.height() * 0.5f);
  float y = menu.y0 + in;
  const float bottom = menu.y1 - in;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool item = rows[i].kind == ContextRowKind::Item;
    // If the placed box is shorter than the rows need, later rows shrink to the space left, down
    // to zero height, instead of running past the bottom inset.
    const float h = std::min(item ? 12.0f * s + f2 : 9.0f * s, std::max(0.0f, bottom - y));
    const Rect r{menu.x0, y, menu.x1, y + h};
    y += h;
    if (!item) {
      const float mid = r.y0 + r.height() * 0.5f;
      dozu_du::frame_push_fill(
          frame,
          {menu.x0 + 12.0f * s, mid, menu.x0 + 12.0f * s + std::max(0.0f, menu.width() - 24.0f * s), mid + s},
          ThemeToken::BorderSubtle, 0.0f);
      continue;
    }
    const bool enabled = rows[i].enabled;
    if (enabled && state.context_menu.highlight == i) {
      dozu_du::frame_push_fill(frame, r, ThemeToken::ElementHover, 4.0f * s);
    }
    if (enabled && i <= 255) {
      dozu_du::frame_push_hit(frame, r,
                              WidgetId::indexed(WidgetKind::ContextMenuItem, static_cast<std::uint32_t>(i)));
    }
    parts::text_at(
        frame, labels[i], enabled ? ThemeToken::Text : ThemeToken::TextMuted, TextStyle::LabelLarge,
        {r.x0 + 12.0f * s, r.y0, std::max(r.x0 + 12.0f * s, r.x1 - 12.0f * s), r.y1}, r.x0 + 12.0f * s, m);
  }
}

namespace {

// At most this many lines in one notice; the last shown one ends in the
// ellipsis when more would follow.
constexpr std::size_t kMaxToastLines = 6;

// Splits the text at each "\n", wraps the pieces to the width and caps the result. Empty text
// still yields one empty paragraph, and a trailing "\n" adds another.
std::vector<std::string> toast_lines(std::string_view text, float width, std::string_view ellipsis,
                                     const TextMeasure& m) {
  std::vector<std::string> paragraphs;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    paragraphs.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<std::string> lines = wrap_ui_text(paragraphs, TextStyle::LabelLarge, m, width);
  const bool cut = lines.size() > kMaxToastLines;
  if (cut) lines.resize(kMaxToastLines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only the last kept line gets the ellipsis, and only when lines were cut. Adding it can make
    // the line too wide, so fit_text runs after it.
    std::string line = cut && i + 1 == lines.size() ? lines[i] + std::string(ellipsis) : lines[i];
    lines[i] = dozu_du::fit_text(line, TextStyle::LabelLarge, ellipsis, width, m);
  }
  return lines;
}

}  // namespace

// Stacks notices downwards from the top right of the content area, falling back to the notice area
// if the former is unusable. Earlier notices in the list get the space first.
void paint_toasts(Frame& frame, const UiState& state, const TextMeasure& m) {
  const std::vector<Notice>& notices = state.chrome.notices;
  if (notices.empty()) return;
  Rect area = frame.content_area;
  if (!parts::finite(area) || !fits(area)) area = frame.notice_area;
  if (!parts::finite(area) || !fits(area)) return;
  dozu_du::frame_begin_overlay(frame);
  // A copy taken before the loop, since each notice adds itself to frame.panels below. Notices
  // therefore dodge only surfaces that were there before, and are kept apart from each other by y.
  const std::vector<Rect> surfaces = frame.panels;
  const float s = scale_of(m);
  const float f2 = parts::font_h(m, TextStyle::LabelLarge);
  const i18n::Strings& strings = strings_of(state);
  float y = area.y0 + 12.0f * s;
  const float max_w = std::max(0.0f, std::min(480.0f * s, 0.6f * area.width()));
  // The 64 is 16 of left padding, 8 before the close button, 24 for the button and 16 on the
  // right. With s = 1 and an area 600 wide, max_w is 360 and the text wraps at 296.
  const float text_w = std::max(0.0f, max_w - 64.0f * s);
  const std::size_t count = std::min<std::size_t>(notices.size(), 256);
  for (std::size_t i = 0; i < count; ++i) {
    const Notice& notice = notices[i];
    // A notice is one box: its lines ("\n") wrap at the box's width.
    const std::vector<std::string> lines = toast_lines(notice.text, text_w, strings.ui.ellipsis, m);
    float widest = 0.0f;
    for (const std::string& line : lines)
      widest = std::max(widest, m.ui_text_width(line, TextStyle::LabelLarge));
    const float w = std::max(64.0f * s, std::min(max_w, 64.0f * s + widest));
    const float h = 20.0f * s + f2 * static_cast<float>(lines.size());
    Rect t{area.x1 - 12.0f * s - w, y, area.x1 - 12.0f * s, y + h};
    // Moves the box below each surface it overlaps and tests again, as the new place may hit
    // another. The bound on the number of moves guarantees that the loop ends.
    for (std::size_t moves = 0; moves <= surfaces.size(); ++moves) {
      const auto hit = std::find_if(surfaces.begin(), surfaces.end(),
                                    [&](const Rect& r) { return parts::overlaps(r, t); });
      if (hit == surfaces.end()) break;
      t.y0 = hit->y1 + 8.0f * s;
      t.y1 = t.y0 + h;
    }
    // A notice that does not fit ends the whole stack, not just its own turn; the ones after it
    // are not tried.
    if (!parts::finite(t) || !fits(t) || t.x0 < area.x0 || t.y0 < area.y0 || t.x1 > area.x1 || t.y1 > area.y1)
      return;
    const ThemeToken surface = notice.error ? ThemeToken::Error : ThemeToken::ToastBackground;
    const ThemeToken ink = notice.error ? ThemeToken::ErrorForeground : ThemeToken::ToastForeground;
    dozu_du::frame_push_command(frame, dozu_du::cmd::Shadow{t, 4.0f * s});
    dozu_du::frame_push_fill(frame, t, surface, 4.0f * s);
    dozu_du::frame_push_stroke(frame, t, ThemeToken::Border, s, 4.0f * s);
    frame.panels.push_back(t);
    const auto index = static_cast<std::uint32_t>(i);
    dozu_du::frame_push_hit(frame, t, WidgetId::indexed(WidgetKind::Toast, index));
    const float close_x1 = std::max(t.x0, t.x1 - 16.0f * s);
    // The button is as tall as a one-line notice, so in a taller one it stays level with the first
    // line instead of centring on the box.
    const Rect close{std::max(t.x0, close_x1 - 24.0f * s), t.y0, close_x1,
                     std::min(t.y1, t.y0 + 20.0f * s + f2)};
    const float text_x0 = std::min(t.x0 + 16.0f * s, close.x0);
    const float text_x1 = std::max(text_x0, close.x0 - 8.0f * s);
    for (std::size_t line = 0; line < lines.size(); ++line) {
      const float line_y0 = t.y0 + 10.0f * s + f2 * static_cast<float>(line);
      const Rect text_box{text_x0, line_y0, text_x1, line_y0 + f2};
      parts::text_at(frame, lines[line], ink, TextStyle::LabelLarge, text_box, text_box.x0, m);
    }
    dozu_du::ControlSpec spec;
    spec.id = WidgetId::indexed(WidgetKind::ToastClose, index);
    spec.content = dozu_du::IconId::Close;
    spec.tooltip = i18n::label::ui_toast_close;
    spec.hovered = parts::hovered_is(state.hovered, spec.id);
    spec.centred = true;
    spec.tint = ThemeToken::ElementHover;
    spec.foreground = ink;
    dozu_du::paint_control(frame, spec, close, m);
    // Continues from where the box ended up, including any move past a surface.
    y = t.y1 + 8.0f * s;
  }
}

}  // namespace viewer::ui
