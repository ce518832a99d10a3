/*
 * Paints a bar along the bottom of the given area and shortens that area by the bar's height.
 * Items are placed from both ends towards the middle through one StatusRow, whose free rectangle
 * shrinks with each of them. The sidebar buttons come first, then the zoom group, then the text
 * segments; what no longer fits is left out, so the order of placing is also the order of
 * priority. The used flags in the row record whether an end already holds something and the next
 * item there needs a gap.
 */
#include <algorithm>
#include <cmath>

#include <dozu_du/widget_scroll.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/parts.hpp"

namespace viewer::ui {

namespace {

using dozu_du::IconId;
using dozu_du::StatusId;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using parts::fits;
using parts::scale_of;

// One text item of the bar; right chooses the end it is stacked from.
struct Segment {
  std::string text;
  bool right = false;
  StatusId id = StatusId::PageNumber;
  ThemeToken token = ThemeToken::TextMuted;
};

std::string num(std::uint64_t value) { return std::to_string(value); }

// Builds the texts in the order they are offered space, so the earlier ones win in a narrow bar.
// State that is absent adds no segment, while the language is always added, last and on the right.
std::vector<Segment> status_segments(const UiState& state, const i18n::Strings& strings) {
  std::vector<Segment> out;
  if (state.page) {
    out.push_back({i18n::fill_template(strings.ui.status_page,
                                       {{"n", num(state.page->page)}, {"total", num(state.page->total)}}),
                   false, StatusId::PageNumber, ThemeToken::TextMuted});
  }
  if (state.doc_name) {
    std::string text = state.doc_name->name;
    if (state.doc_name->unsaved) text = std::string(strings.app.unsaved_mark) + " " + text;
    out.push_back({std::move(text), false, StatusId::FileName, ThemeToken::TextMuted});
  }
  if (state.read_only)
    out.push_back({strings.ui.status_read_only, false, StatusId::ReadOnly, ThemeToken::Error});
  if (state.words) {
    // With a selection the text gives selected and total words and leaves out the paragraphs.
    // Without one, a missing paragraph count is shown as 0.
    const WordCounts& w = *state.words;
    std::string text =
        w.selected
            ? i18n::fill_template(strings.ui.status_word_count_selection,
                                  {{"selected", num(*w.selected)}, {"words", num(w.words)}})
            : i18n::fill_template(
                  strings.ui.status_word_count,
                  {{"words", i18n::count_text(strings.ui.status_words, state.lang, w.words, num(w.words))},
                   {"paragraphs",
                    i18n::count_text(strings.ui.status_paragraphs, state.lang, w.paragraphs.value_or(0),
                                     num(w.paragraphs.value_or(0)))}});
    out.push_back({std::move(text), false, StatusId::WordCount, ThemeToken::TextMuted});
  }
  if (state.table_pos) {
    const CaretTablePos& t = *state.table_pos;
    // Totals appear only when both are known; if either is missing, the text falls back to the
    // bare row and column.
    std::string text =
        t.rows && t.cols
            ? i18n::fill_template(
                  strings.cmd.table.status_pos,
                  {{"row", num(t.row)}, {"rows", num(*t.rows)}, {"col", num(t.col)}, {"cols", num(*t.cols)}})
            : i18n::fill_template(strings.cmd.table.status_pos_no_total,
                                  {{"row", num(t.row)}, {"col", num(t.col)}});
    out.push_back({std::move(text), false, StatusId::TablePos, ThemeToken::TextMuted});
  }
  // There are two names to choose from, so a language other than En is shown as Vietnamese.
  out.push_back({state.lang == i18n::Lang::En ? strings.prefs.english : strings.prefs.vietnamese, true,
                 StatusId::Language, ThemeToken::TextMuted});
  return out;
}

void sidebar_button(Frame& frame, const Rect& r, dozu_du::Side side, bool visible, const UiState& state,
                    float s) {
  const WidgetId id = WidgetId::sidebar_toggle(side);
  dozu_du::frame_push_state_fill(frame, r, visible, parts::hovered_is(state.hovered, id),
                                 ThemeToken::ElementHover, 4.0f * s);
  dozu_du::frame_push_hit(frame, r, id);
  dozu_du::frame_push_icon(frame, dozu_du::centred_square(r, 0.65f),
                           side == dozu_du::Side::Left ? IconId::SidebarLeft : IconId::SidebarRight,
                           visible ? ThemeToken::ElementActiveForeground : ThemeToken::TextMuted);
}

}  // namespace

// The area is both input and output: its bottom edge moves up to the top of the bar. If the bar
// would take the whole height, nothing is painted and the area stays as it was. At scale 1 with a
// font of 12 the bar is 20 high, so an area from 0 to 600 comes back ending at 580.
void paint_status_bar(Frame& frame, Rect& area, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const float thickness = 8.0f * s + parts::font_h(m, dozu_du::TextStyle::LabelSmall);
  if (!fits(area) || !(thickness < area.height())) return;
  const Rect band{area.x0, area.y1 - thickness, area.x1, area.y1};
  area.y1 = band.y0;
  dozu_du::frame_push_fill(frame, band, ThemeToken::StatusBarBackground, 0.0f);
  dozu_du::frame_push_fill(frame, {band.x0, band.y0, band.x1, band.y0 + std::min(1.0f, band.height())},
                           ThemeToken::BorderSubtle, 0.0f);
  // In a band narrower than both insets the free width turns negative, 10 - 10 - 10 = -10 for a
  // band of 10, and the width tests below then reject every item.
  const float inset = std::min(12.0f * s, band.width());
  StatusRow row{{band.x0 + inset, band.y0, band.x1 - inset, band.y1}, 12.0f * s, false, false};
  if (state.document_open && row.free.width() > 0.0f) {
    const float side = band.height();
    if (side <= row.free.width()) {
      const Rect left{row.free.x0, row.free.y0, row.free.x0 + std::min(row.free.width(), side), row.free.y1};
      sidebar_button(frame, left, dozu_du::Side::Left, state.left.visible, state, s);
      row.free.x0 = left.x1;
      row.left_used = true;
      // Tested against what the left button has left over, so a bar with room for only one square
      // keeps the left button.
      if (side <= row.free.width()) {
        const Rect right{row.free.x1 - side, row.free.y0, row.free.x1, row.free.y1};
        sidebar_button(frame, right, dozu_du::Side::Right, state.right.visible, state, s);
        row.free.x1 = right.x0;
        row.right_used = true;
      }
    }
  }
  const i18n::Strings& strings = strings_of(state);
  // Placed ahead of the segments so that long texts cannot push it out. The right-hand segment
  // then lands to the left of it.
  paint_zoom_control(frame, row, state.zoom_percent, state, strings.ui.status_zoom, m);
  for (const Segment& seg : status_segments(state, strings)) {
    const float width = m.ui_text_width(seg.text, dozu_du::TextStyle::LabelSmall) + 8.0f * s;
    if (!(width > 0.0f)) continue;
    const bool used = seg.right ? row.right_used : row.left_used;
    const float gap = used ? row.gap : 0.0f;
    // Skips this segment but goes on, as a shorter one may still fit. With 100 free and a gap of
    // 12, a width of 90 needs 102 and is dropped, while a following 60 needs 72 and is placed.
    if (gap + width > row.free.width()) continue;
    Rect r;
    // The gap is taken off the free space before the box is, which puts it between this segment
    // and its neighbour on the same end.
    if (seg.right) {
      row.free.x1 -= gap;
      r = {row.free.x1 - width, row.free.y0, row.free.x1, row.free.y1};
      row.free.x1 = r.x0;
      row.right_used = true;
    } else {
      row.free.x0 += gap;
      r = {row.free.x0, row.free.y0, row.free.x0 + width, row.free.y1};
      row.free.x0 = r.x1;
      row.left_used = true;
    }
    paint_status_text_button(frame, r, {seg.text, seg.token, dozu_du::TextStyle::LabelSmall}, seg.id, state,
                             m);
  }
}

// Places the zoom group at the right end as a whole or not at all; a zoom of 0 means there is
// nothing to show.
void paint_zoom_control(Frame& frame, StatusRow& row, std::uint32_t zoom, const UiState& state,
                        std::string_view zoom_template, const TextMeasure& m) {
  if (zoom == 0) return;
  const float s = scale_of(m);
  const std::string text = i18n::fill_template(zoom_template, {{"zoom", std::to_string(zoom)}});
  const float tw = text.empty() ? 0.0f : m.ui_text_width(text, dozu_du::TextStyle::LabelSmall);
  const float h = row.free.height();
  const float gap = row.right_used ? row.gap : 0.0f;
  // Adds up two square buttons, the slider, the gap after it, and the text with its padding. With
  // h 20, tw 30 and scale 1 this is 40 + 56 + 6 + 30 + 8 = 140. The rectangles below use the same
  // parts, which leaves the percent text 38, its 30 plus 8.
  const float need = 2.0f * h + 56.0f * s + 6.0f * s + tw + 8.0f * s;
  if (!(need > 0.0f) || need + gap > row.free.width()) return;
  row.right_used = true;
  const float right = row.free.x1 - gap;
  const float left = right - need;
  // Claims the space in the shared row, so that segments placed later end to the left of the
  // group.
  row.free.x1 = left;
  const float y0 = row.free.y0;
  const float y1 = row.free.y1;
  paint_icon_button(frame, {left, y0, left + h, y1}, dozu_du::StatusId::ZoomOut, IconId::ZoomOut, zoom > 50,
                    state, s);
  const Rect slider{left + h, y0, left + h + 56.0f * s, y1};
  const WidgetId slider_id = WidgetId::status(dozu_du::StatusId::ZoomSlider);
  // The slider's limits of 50 and 300 are the same as those that enable the two buttons; change
  // them together.
  dozu_du::paint_slider(frame, {50.0, 300.0, static_cast<double>(zoom), 5.0, true}, slider, slider_id, m);
  dozu_du::frame_push_hit(frame, slider, slider_id);
  const Rect percent{slider.x1 + 6.0f * s, y0, right - h, y1};
  paint_status_text_button(frame, percent, {text, ThemeToken::TextMuted, dozu_du::TextStyle::LabelSmall},
                           dozu_du::StatusId::Zoom, state, m);
  paint_icon_button(frame, {right - h, y0, right, y1}, dozu_du::StatusId::ZoomIn, IconId::ZoomIn, zoom < 300,
                    state, s);
}

// Being disabled affects only the hover fill and the icon's colour. The hit area is pushed either
// way, so whatever acts on the id has to keep the limit.
void paint_icon_button(Frame& frame, const Rect& rect, dozu_du::StatusId status, dozu_du::IconId icon,
                       bool enabled, const UiState& state, float s) {
  const WidgetId id = WidgetId::status(status);
  if (enabled && parts::hovered_is(state.hovered, id)) {
    dozu_du::frame_push_fill(frame, rect, ThemeToken::ElementHover, 4.0f * s);
  }
  dozu_du::frame_push_hit(frame, rect, id);
  dozu_du::frame_push_icon(frame, dozu_du::centred_square(rect, 0.65f), icon,
                           enabled ? ThemeToken::TextMuted : ThemeToken::TextDisabled);
}

// The text is inset by 4 on each side, which is the 8 that callers add to the measured width when
// they reserve the box.
void paint_status_text_button(Frame& frame, const Rect& rect, const dozu_du::TextLabel& label,
                              dozu_du::StatusId status, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const WidgetId id = WidgetId::status(status);
  if (parts::hovered_is(state.hovered, id))
    dozu_du::frame_push_fill(frame, rect, ThemeToken::ElementHover, 4.0f * s);
  dozu_du::frame_push_hit(frame, rect, id);
  // The max stops the right edge from falling left of the left one: a box 6 wide gives a text area
  // of zero width instead of -2.
  const Rect inner{rect.x0 + 4.0f * s, rect.y0, std::max(rect.x0 + 4.0f * s, rect.x1 - 4.0f * s), rect.y1};
  dozu_du::frame_push_text(frame, label, inner, inner.x0, m);
}

}  // namespace viewer::ui
