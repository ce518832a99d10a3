/*
 * Draws the layers that float over the home screen: a recent row's menu, the delete confirmation
 * and the update panel. Each painter measures its texts, works out a rectangle, opens an overlay
 * and then appends fills, text and hit regions. The menu takes its place from a hit region already
 * in the frame, so the lists have to be painted before it. The two dialogs are centred in the
 * notice area over a scrim and share one routine for their buttons.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/home/home_paint.hpp"
#include "viewer/ui/chrome/home/home_view.hpp"
#include "viewer/ui/chrome/parts.hpp"

namespace viewer::ui {

namespace {

using dozu_du::Frame;
using dozu_du::IconId;
using dozu_du::Rect;
using dozu_du::TextMeasure;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using parts::finite;
using parts::fits;
using parts::font_h;
using parts::hovered_is;
using parts::scale_of;
using parts::text_at;
using TS = dozu_du::TextStyle;

// The update panel is at most 440 wide; its notes wrap inside its 20-wide
// margins.
float update_panel_width(const Rect& window, float s) { return std::min(440.0f * s, window.width()); }
// At least 1, so that wrapping gets a positive width even in a tiny window: 30 wide at scale 1
// would otherwise give 30 - 40 = -10.
float update_panel_text_width(const Rect& window, float s) {
  return std::max(update_panel_width(window, s) - 2.0f * 20.0f * s, 1.0f);
}

// The inset stops at half of each side, so the result can shrink to nothing but not turn inside
// out: 30 high inset by 20 moves both edges by 15 and leaves a height of zero.
Rect inset_limited(const Rect& r, float by) {
  const float dx = std::min(by, r.width() / 2.0f);
  const float dy = std::min(by, r.height() / 2.0f);
  return {r.x0 + dx, r.y0 + dy, r.x1 - dx, r.y1 - dy};
}

// Size is cut to the window before centring, so a 380 wide dialog in a 300 wide window starts at
// the window's left edge and is 300 wide.
Rect centred_in(const Rect& window, float w, float h) {
  w = std::min(w, window.width());
  h = std::min(h, window.height());
  const float x = window.x0 + (window.width() - w) / 2.0f;
  const float y = window.y0 + (window.height() - h) / 2.0f;
  return {x, y, x + w, y + h};
}

// Two buttons at the bottom right of `inner`: the first at the right edge.
void paint_button_pair(Frame& frame, const Rect& inner, const WidgetId& first_id,
                       std::string_view first_label, ThemeToken first_fill, ThemeToken first_text,
                       const std::optional<WidgetId>& second_id, std::string_view second_label,
                       const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  // A low `inner` gives lower buttons instead of ones that rise above its top edge.
  const float h = std::min(36.0f * s, inner.height());
  const float y0 = inner.y1 - h;
  // The label with 16 of padding on both sides: a label 50 wide gives a button of 82 at scale 1,
  // cut to the width of `inner`.
  const float first_w =
      std::min(16.0f * s + m.ui_text_width(first_label, TS::LabelLarge) + 16.0f * s, inner.width());
  const Rect first{inner.x1 - first_w, y0, inner.x1, inner.y1};
  const auto spec_for = [&](const WidgetId& id, std::string_view label) {
    dozu_du::ControlSpec control;
    control.id = id;
    control.radius = 8.0f * s;
    control.content = label;
    control.hovered = hovered_is(state.hovered, id);
    control.centred = true;
    control.style = TS::LabelLarge;
    control.tint = ThemeToken::ElementHover;
    return control;
  };
  // Worked out before anything is painted, because the kind of the first button decides which of
  // the two goes into the frame first.
  std::optional<std::pair<dozu_du::ControlSpec, Rect>> second;
  if (second_id) {
    // The gap of 8 shrinks to whatever is left of the first button. When that one fills `inner`,
    // the gap and the second button's width both come out as zero rather than negative.
    const float right = first.x0 - std::min(8.0f * s, std::max(first.x0 - inner.x0, 0.0f));
    const float w = std::min(16.0f * s + m.ui_text_width(second_label, TS::LabelLarge) + 16.0f * s,
                             std::max(right - inner.x0, 0.0f));
    second = {spec_for(*second_id, second_label), Rect{right - w, y0, right, inner.y1}};
  }
  dozu_du::ControlSpec primary = spec_for(first_id, first_label);
  primary.background = first_fill;
  primary.foreground = first_text;
  // The confirmation paints Cancel (the second) first; the panel its primary.
  if (first_id.kind() == WidgetKind::ConfirmOk) {
    if (second) paint_control(frame, second->first, second->second, m);
    paint_control(frame, primary, first, m);
  } else {
    paint_control(frame, primary, first, m);
    if (second) paint_control(frame, second->first, second->second, m);
  }
}

}  // namespace

// Paints five rows beside the button that opened the menu. The row's index in the recent list
// links the UI state, the list entry and the button's region.
void paint_recent_item_menu(Frame& frame, const UiState& state, const TextMeasure& m) {
  const auto row_index = state.chrome.recent_menu;
  // An index past the end of the list draws nothing; this also guards the read of `pinned` below.
  if (!row_index || *row_index >= state.home.recent.size()) return;
  const WidgetId anchor_id = WidgetId::indexed(WidgetKind::RecentMenuIcon, *row_index);
  // paint_list_rows adds this region only for rows in view, and keeps it for the row whose menu is
  // open even without hover. Once that row is scrolled out, no region matches and the menu is not
  // drawn.
  const auto anchor = std::find_if(frame.regions.begin(), frame.regions.end(),
                                   [&](const dozu_du::HitRegion& r) { return r.id == anchor_id; });
  if (anchor == frame.regions.end()) return;
  const float s = scale_of(m);
  const auto& h = strings_of(state).home;
  const bool pinned = state.home.recent[*row_index].pinned;
  struct Row {
    std::string_view label;
    IconId icon;
    ThemeToken colour;
  };
  // The position in this array becomes the index in the item's WidgetId, so a changed order
  // changes what each index means, including the test for row 1 below.
  const std::array<Row, 5> rows = {{{pinned ? h.recent_unpin : h.recent_pin, IconId::Pin, ThemeToken::Text},
                                    {h.recent_share, IconId::Share, ThemeToken::TextDisabled},
                                    {h.recent_open_folder, IconId::FolderOpen, ThemeToken::Text},
                                    {h.recent_remove, IconId::RemoveFromList, ThemeToken::Text},
                                    {h.recent_delete, IconId::Delete, ThemeToken::Error}}};
  float widest = 0.0f;
  for (const Row& row : rows) widest = std::max(widest, m.ui_text_width(row.label, TS::LabelLarge));
  // Margins of 12 on both sides, an icon cell of 28 and the widest label: at scale 1 a label of
  // 200 gives 252, while one of 150 gives 202 and the minimum of 220 holds.
  const float w = std::max(220.0f * s, 12.0f * s + 12.0f * s + 28.0f * s + widest);
  const float row_h = std::max(36.0f * s, font_h(m, TS::LabelLarge));
  // Space of 4 above and below the rows; the factor 5 has to match the size of `rows`. Rows of 36
  // give 188 at scale 1.
  const float menu_h = 8.0f * s + 5.0f * row_h;
  const Rect menu = place_popup(frame.notice_area, anchor->rect, w, menu_h);
  // Tested before the overlay is opened, so that an unusable rectangle leaves the frame unchanged.
  if (!finite(menu) || !fits(menu)) return;
  frame_begin_overlay(frame);
  frame_push_shadow(frame, menu, 12.0f * s);
  float y = menu.y0 + std::min(4.0f * s, menu.height());
  const float bottom = std::max(menu.y1 - 4.0f * s, y);
  for (std::size_t a = 0; a < rows.size(); ++a) {
    // In a menu that is too low the last rows lose height first: 100 high with rows of 36 at scale
    // 1 gives 36, 36, 20, 0 and 0.
    const float height = std::min(row_h, std::max(bottom - y, 0.0f));
    const Rect row{menu.x0, y, menu.x1, y + height};
    const WidgetId id = WidgetId::indexed(WidgetKind::RecentMenuItem, static_cast<std::uint32_t>(a));
    // Row 1 is the share entry in the disabled colour. It gets no hover fill, but its hit region
    // is pushed like the others.
    if (a != 1 && hovered_is(state.hovered, id))
      frame_push_fill(frame, row, ThemeToken::ElementHover, 4.0f * s);
    frame_push_hit(frame, row, id);
    const Rect content{row.x0 + 12.0f * s, row.y0, row.x1 - 12.0f * s, row.y1};
    if (fits(content)) {
      const Rect cell{content.x0, row.y0, content.x0 + std::min(28.0f * s, content.width()), row.y1};
      frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f), rows[a].icon, rows[a].colour);
      text_at(frame, rows[a].label, rows[a].colour, TS::LabelLarge, {cell.x1, row.y0, content.x1, row.y1},
              cell.x1, m);
    }
    y += height;
  }
}

void paint_confirm_dialog(Frame& frame, const UiState& state, const TextMeasure& m) {
  const auto& pending = state.chrome.confirmation;
  // Kind 0 counts as no confirmation, the same as an empty optional.
  if (!pending || pending->kind == 0) return;
  const Rect window = frame.notice_area;
  if (!finite(window) || !fits(window)) return;
  const i18n::Strings& strings = strings_of(state);
  const auto& h = strings.home;
  // Kind 1 is a recent file and 2 a recovered one; other values fall through to the theme text.
  const std::string& body_template = pending->kind == 1   ? h.confirm_delete_recent_body
                                     : pending->kind == 2 ? h.confirm_delete_recovered_body
                                                          : h.confirm_delete_theme_body;
  const std::string body = i18n::fill_template(body_template, {{"name", pending->name}});
  const float s = scale_of(m);
  const float f1 = font_h(m, TS::TitleSmall);
  const float f2 = font_h(m, TS::LabelLarge);
  frame_begin_overlay(frame);
  frame_push_fill(frame, window, ThemeToken::Scrim, 0.0f);
  // Room for two body lines is reserved even when one is enough, so the height does not depend on
  // the name. With f1 = 20 and f2 = 16 at scale 1 it is 160.
  const Rect dialog = centred_in(window, 380.0f * s,
                                 20.0f * s + f1 + 16.0f * s + 2.0f * f2 + 16.0f * s + 36.0f * s + 20.0f * s);
  frame_push_fill(frame, dialog, ThemeToken::DialogBackground, 12.0f * s);
  frame.panels.push_back(dialog);
  const Rect inner = inset_limited(dialog, 20.0f * s);
  const Rect title{inner.x0, inner.y0, inner.x1, inner.y0 + std::min(f1, inner.height())};
  text_at(frame, h.confirm_delete_title, ThemeToken::Text, TS::TitleSmall, title, title.x0, m);
  const float body_top = title.y1 + std::min(16.0f * s, std::max(inner.y1 - title.y1, 0.0f));
  const Rect box{inner.x0, body_top, inner.x1,
                 body_top + std::min(2.0f * f2, std::max(inner.y1 - body_top, 0.0f))};
  // The whole body is measured after the name is filled in, since its length decides whether the
  // text is split. The result has one or two entries, which the indexing below relies on.
  const std::vector<std::string> lines =
      confirm_body_lines(body, m.ui_text_width(body, TS::BodyMedium), inner.width());
  if (lines.size() == 1) {
    text_at(frame, lines[0], ThemeToken::TextMuted, TS::BodyMedium, box, box.x0, m);
  } else {
    const float line_h = std::min(f2, box.height());
    text_at(frame, lines[0], ThemeToken::TextMuted, TS::BodyMedium, {box.x0, box.y0, box.x1, box.y0 + line_h},
            box.x0, m);
    text_at(frame, lines[1], ThemeToken::TextMuted, TS::BodyMedium,
            {box.x0, box.y0 + line_h, box.x1, box.y0 + 2.0f * line_h}, box.x0, m);
  }
  // The ConfirmOk kind is also what makes the button pair paint Cancel first.
  paint_button_pair(frame, inner, WidgetId::plain(WidgetKind::ConfirmOk), h.recent_delete, ThemeToken::Error,
                    ThemeToken::ErrorForeground, WidgetId::plain(WidgetKind::ConfirmCancel),
                    strings.ui.cancel, state, m);
}

void paint_home_popups(Frame& frame, const UiState& state, const TextMeasure& m) {
  // An open document or workbook hides both pop-ups even if their state is still set. The
  // confirmation is painted after the menu and so lies above it.
  if (state.document_open || state.workbook_open) return;
  paint_recent_item_menu(frame, state, m);
  paint_confirm_dialog(frame, state, m);
}

// Walks back from the last note and adds up wrapped lines until the next note would pass ten.
// Notes of 3, 4, 5 and 4 lines add up to 4, then 9, then 13, so the result is index 2.
std::size_t whats_new_last_first(std::span<const std::string> notes, const Rect& window,
                                 const TextMeasure& m) {
  constexpr std::size_t kLines = 10;
  const float s = scale_of(m);
  const float width = update_panel_text_width(window, s);
  std::size_t first = notes.size();
  std::size_t lines = 0;
  while (first > 0) {
    // Measured with its bullet, as the panel shows it, because the bullet can push a word onto
    // another line.
    const std::string line = update_note_line(notes[first - 1]);
    const std::size_t taken =
        std::max<std::size_t>(1, wrap_ui_text(std::span(&line, 1), TS::BodyMedium, m, width).size());
    // The first test lets the last note in whatever its length; a note of twelve lines alone still
    // gives its own index.
    if (first < notes.size() && lines + taken > kLines) break;
    lines += taken;
    --first;
  }
  return first == notes.size() ? 0 : first;
}

void paint_update_panel(Frame& frame, const UiState& state, const TextMeasure& m) {
  if (!state.home.update_panel) return;
  const Rect window = frame.notice_area;
  if (!finite(window) || !fits(window)) return;
  const i18n::Strings& strings = strings_of(state);
  const UpdatePanelView& view = *state.home.update_panel;
  std::optional<std::size_t> last_first;
  // Only the list of notes needs this limit. It is found here because it depends on text
  // measurement, which the model does not have.
  if (view.kind == UpdatePanelView::Kind::WhatsNew) last_first = whats_new_last_first(view.notes, window, m);
  const UpdatePanelModel model = update_panel_model(view, strings, state.home.app_version, last_first);
  const float s = scale_of(m);
  const float f1 = font_h(m, TS::TitleSmall);
  const float f2 = font_h(m, TS::BodyMedium);
  frame_begin_overlay(frame);
  frame_push_fill(frame, window, ThemeToken::Scrim, 0.0f);
  const float w = update_panel_width(window, s);
  // The same width as in whats_new_last_first; with another one the line counts there would not
  // match what is shown.
  const std::vector<std::string> wrapped =
      wrap_ui_text(model.body, TS::BodyMedium, m, update_panel_text_width(window, s));
  // One line is kept free when there is no body, as while installing. Otherwise the model's
  // capacity cuts the wrapped lines, not the notes.
  const std::size_t k = wrapped.empty() ? 1 : std::min(wrapped.size(), model.capacity);
  const Rect panel = centred_in(
      window, w, 20.0f * s + f1 + 12.0f * s + static_cast<float>(k) * f2 + 12.0f * s + 36.0f * s + 20.0f * s);
  frame_push_fill(frame, panel, ThemeToken::DialogBackground, 12.0f * s);
  frame.panels.push_back(panel);
  const Rect inner = inset_limited(panel, 20.0f * s);
  const Rect title{inner.x0, inner.y0, inner.x1, inner.y0 + std::min(f1, inner.height())};
  text_at(frame, model.title, ThemeToken::Text, TS::TitleSmall, title, title.x0, m);
  // The button strip is kept free even for a panel without buttons, with the same height of 36
  // that paint_button_pair uses.
  const float buttons_top = inner.y1 - std::min(36.0f * s, inner.height());
  const float limit = buttons_top - std::min(12.0f * s, std::max(buttons_top - title.y1, 0.0f));
  float y = title.y1 + std::min(12.0f * s, std::max(inner.y1 - title.y1, 0.0f));
  for (std::size_t i = 0; i < wrapped.size() && i < k; ++i) {
    // A line that would reach into the gap above the buttons is left out whole, along with those
    // after it.
    if (y + f2 > limit) break;
    text_at(frame, wrapped[i], ThemeToken::TextMuted, TS::BodyMedium, {inner.x0, y, inner.x1, y + f2},
            inner.x0, m);
    y += f2;
  }
  // While installing the model has no primary label, so the panel ends here without buttons.
  if (!model.primary) return;
  std::optional<WidgetId> second;
  if (model.secondary) second = WidgetId::plain(WidgetKind::UpdateSecondary);
  paint_button_pair(frame, inner, WidgetId::plain(WidgetKind::UpdatePrimary), *model.primary,
                    ThemeToken::Accent, ThemeToken::AccentForeground, second,
                    model.secondary.value_or(std::string()), state, m);
}

}  // namespace viewer::ui
