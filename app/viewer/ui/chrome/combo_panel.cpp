/*
 * Paints the drop-down that is open in the viewer's chrome, as an overlay beside the control it
 * belongs to. Control starts in paint_combo_panel, which finds that control's rectangle among the
 * hit regions already in the frame, so the controls must be painted first. It then picks a colour
 * list, a table grid, a numbering or bullet library, or a plain list of rows. Each painter works
 * out its size, has open_panel place the popup and start the overlay, and pushes its drawing
 * together with its hit regions. Where a painter shows a highlight, it compares it with the same
 * index that its ComboItem regions carry, so both must count entries alike.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include <dozu_du/text_field.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/parts.hpp"
#include "viewer/ui/colour_rows.hpp"
#include "viewer/ui/list_actions.hpp"

namespace viewer::ui {

namespace {

using dozu_du::IconId;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using keys::Combo;
using parts::fits;
using parts::scale_of;

}  // namespace

// The id returned here must be the one the control pushed its hit region under, since the panel is
// placed by searching the frame for it. A new Combo value needs a case of its own.
std::optional<WidgetId> combo_anchor_id(const keys::ComboKind& kind) {
  switch (kind.combo) {
    case Combo::Font:
      return WidgetId::tool(ToolId::FontCombo);
    case Combo::Size:
      return WidgetId::tool(ToolId::SizeCombo);
    case Combo::TextColor:
      return WidgetId::tool(ToolId::TextColor);
    case Combo::Highlight:
      return WidgetId::tool(ToolId::Highlight);
    case Combo::ParaStyle:
      return WidgetId::tool(ToolId::ParaStyleCombo);
    case Combo::LineSpacing:
      return WidgetId::tool(ToolId::LineSpacingCombo);
    case Combo::Overflow:
      return WidgetId::tool(ToolId::Overflow);
    case Combo::Pref:
      return WidgetId::pref({dozu_du::PrefKind::Pick, kind.pref, 0});
    case Combo::ColorTheme:
      return WidgetId::pref({dozu_du::PrefKind::ColorTheme, {}, 0});
    case Combo::StatusLang:
      return WidgetId::status(dozu_du::StatusId::Language);
    case Combo::StatusZoom:
      return WidgetId::status(dozu_du::StatusId::Zoom);
    case Combo::NumberingLib:
      return WidgetId::tool(ToolId::NumberingArrow);
    case Combo::BulletLib:
      return WidgetId::tool(ToolId::BulletsArrow);
    case Combo::TableSize:
      return WidgetId::tool(ToolId::Table);
  }
  // Reached only for a value outside the cases above; the caller then falls back to the overflow
  // button.
  return std::nullopt;
}

namespace {

// Scans in the order the regions were pushed and takes the first match, so an id pushed twice
// resolves to its earlier rectangle. An id that was not painted in this frame gives nothing.
std::optional<Rect> region_of(const Frame& frame, const WidgetId& id) {
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id == id) return region.rect;
  }
  return std::nullopt;
}

// Decides whether a plain list starts with a search row, which also takes one row out of the space
// for entries. Preference lists get it only for the three font kinds.
bool has_search_row(const keys::ComboKind& kind) {
  if (kind.combo == Combo::Font) return true;
  if (kind.combo != Combo::Pref) return false;
  using dozu_du::DocDefaultsKind;
  return kind.pref.kind == DocDefaultsKind::Font || kind.pref.kind == DocDefaultsKind::HeadingFont ||
         kind.pref.kind == DocDefaultsKind::HeadingFontLevel;
}

// Places the popup and opens an overlay for it. A rectangle that is not finite or does not fit
// gives nothing before anything is pushed, so a caller that gets no panel can return and leave the
// frame as it was. The returned rectangle can be smaller than the w and h asked for, because
// place_popup cuts both to the bounds.
std::optional<Rect> open_panel(Frame& frame, const Rect& bounds, const Rect& anchor, float w, float h,
                               float s) {
  const Rect p = place_popup(bounds, anchor, w, h);
  if (!parts::finite(p) || !fits(p)) return std::nullopt;
  dozu_du::frame_begin_overlay(frame);
  dozu_du::frame_push_shadow(frame, p, 12.0f * s);
  return p;
}

// Turns the codes stored in the frame back into tool ids for combo_rows. The cast does no range
// check, so the codes have to be ToolId values to begin with.
std::vector<ToolId> hidden_slots(const Frame& frame) {
  std::vector<ToolId> out;
  for (const std::uint8_t code : frame.combo_codes) out.push_back(static_cast<ToolId>(code));
  return out;
}

// Lays out a scrolling list with an optional field row on top: search for fonts, a number field
// for sizes. Width comes from the labels, height from the number of rows that may be shown.
void paint_plain_list(Frame& frame, const Rect& anchor, const UiState& state, const keys::ComboKind& kind,
                      const TextMeasure& m) {
  const float s = scale_of(m);
  const float rh = 8.0f * s + parts::font_h(m, TextStyle::LabelLarge);
  const std::vector<ToolId> hidden = hidden_slots(frame);
  const std::vector<ComboRow> rows = combo_rows(state.combo, kind, hidden);
  const bool search = has_search_row(kind);
  const bool size = kind.combo == Combo::Size;
  const bool field = search || size;
  // An empty list paints nothing, but one with a field row still opens, so the field stays on
  // screen when no row is left.
  if (rows.empty() && !field) return;
  const Rect bounds = frame.notice_area;
  // The list may take 60 percent of the notice area's height less 8 units of padding, and at least
  // one row. With a scale of 1, a height of 600 and rows of 28, (360 - 8) / 28 gives 12 rows.
  std::size_t n =
      static_cast<std::size_t>(std::max(1.0f, std::floor((bounds.height() * 0.6f - 8.0f * s) / rh)));
  // The field row uses up one of those places, so 12 becomes 11. The lower limit keeps one entry
  // visible in a very low window.
  if (field) n = std::max<std::size_t>(n - 1, 1);
  const std::size_t shown = std::min(rows.size(), n);
  float widest = 0.0f;
  // All rows are measured, not just the visible ones, so the panel keeps its width while the list
  // scrolls.
  for (const ComboRow& row : rows)
    widest = std::max(widest, m.ui_text_width(row.label, TextStyle::LabelLarge));
  // The 44 units are 12 before the check mark, 20 for its cell and 12 after the text. The panel is
  // also never asked to be narrower than its anchor.
  float width = std::max({120.0f * s, 44.0f * s + widest, anchor.width()});
  // Room for the two step buttons of the size field, 20 units each.
  if (size) width += 40.0f * s;
  const float height = static_cast<float>(shown + (field ? 1 : 0)) * rh + 8.0f * s;
  const auto panel = open_panel(frame, bounds, anchor, width, height, s);
  if (!panel) return;
  Rect content{panel->x0, panel->y0 + 4.0f * s, panel->x1, panel->y1 - 4.0f * s};
  if (field) {
    const Rect row{content.x0, content.y0, content.x1, content.y0 + rh};
    if (size) {
      paint_size_field_row(frame, row, state, m);
    } else {
      paint_combo_search_row(frame, row, state, m);
    }
    content.y0 = row.y1;
  }
  // Limits a stored scroll that lies past the end, for instance after the rows became fewer: with
  // 40 rows and 11 shown, a scroll of 35 starts at row 29. The subtraction cannot wrap because
  // shown is at most rows.size().
  const std::size_t first = std::min(state.chrome.combo.scroll, rows.size() - shown);
  float y = content.y0;
  for (std::size_t i = first; i < first + shown; ++i) {
    const Rect r{content.x0, y, content.x1, y + rh};
    // The popup may have been cut lower than the height asked for, and rows that no longer fit are
    // dropped. The half pixel keeps the last row when only rounding pushes it over the edge.
    if (r.y1 > content.y1 + 0.5f) break;
    y = r.y1;
    if (state.chrome.combo.highlight == i)
      dozu_du::frame_push_fill(frame, r, ThemeToken::ElementHover, 4.0f * s);
    // The id carries the index in the whole row list, not the place on screen, so a click means
    // the same row at any scroll.
    dozu_du::frame_push_hit(frame, r,
                            WidgetId::indexed(WidgetKind::ComboItem, static_cast<std::uint32_t>(i)));
    const Rect check{r.x0 + 12.0f * s, r.y0, r.x0 + 32.0f * s, r.y1};
    if (rows[i].selected) {
      dozu_du::frame_push_icon(frame, dozu_du::centred_square(check, 0.65f), IconId::Check, ThemeToken::Text);
    }
    parts::text_at(frame, rows[i].label, ThemeToken::Text, TextStyle::LabelLarge,
                   {check.x1, r.y0, r.x1, r.y1}, check.x1, m);
  }
}

// Wants exactly six hex digits with no leading sign. The cast to unsigned char matters because
// isxdigit is undefined for negative char values.
bool valid_hex6(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

// Paints one text row at the top, a grid of swatches ten to a line, and a bottom row for a custom
// colour. Row 0 of combo_rows is the top row and the later rows are the swatches.
void paint_colour_list(Frame& frame, const Rect& anchor, const UiState& state, const keys::ComboKind& kind,
                       const TextMeasure& m) {
  const float s = scale_of(m);
  const float rh = 8.0f * s + parts::font_h(m, TextStyle::LabelLarge);
  const std::vector<ComboRow> rows = combo_rows(state.combo, kind, {});
  // Less the 12 units of inset on each side this leaves 236, which is exactly ten swatches of 20
  // with nine gaps of 4.
  const float width = 260.0f * s;
  const float height = 16.0f * s + 24.0f * s + 140.0f * s + 2.0f * rh;
  const auto panel = open_panel(frame, frame.notice_area, anchor, width, height, s);
  if (!panel) return;
  const Rect c{panel->x0 + 12.0f * s, panel->y0 + 4.0f * s, panel->x1 - 12.0f * s, panel->y1 - 4.0f * s};
  const i18n::Strings& strings = strings_of(state);
  const auto& hl = state.chrome.combo.highlight;
  const Rect top{c.x0, c.y0, c.x1, c.y0 + rh};
  if (hl == std::size_t{0}) dozu_du::frame_push_fill(frame, top, ThemeToken::ElementHover, 4.0f * s);
  dozu_du::frame_push_hit(frame, top, WidgetId::indexed(WidgetKind::ComboItem, 0));
  parts::text_at(frame, rows.empty() ? std::string_view() : std::string_view(rows[0].label), ThemeToken::Text,
                 TextStyle::LabelLarge, top, top.x0, m);
  const Rect bottom{c.x0, c.y1 - rh, c.x1, c.y1};
  // The bottom row has no index in the list, so the largest size_t value stands for it in the
  // highlight. An empty highlight matches neither this nor any other row.
  if (hl == static_cast<std::size_t>(-1))
    dozu_du::frame_push_fill(frame, bottom, ThemeToken::ElementHover, 4.0f * s);
  dozu_du::frame_push_hit(frame, bottom, WidgetId::plain(WidgetKind::ComboMoreColors));
  std::string typed = state.combo.typed;
  // Works on a copy, so the text the user typed keeps its case in the state while the label and
  // swatch show capitals.
  for (char& ch : typed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const bool valid = valid_hex6(typed);
  const std::string label = typed.empty() ? std::string(strings.color.more)
                                          : i18n::fill_template(strings.color.custom, {{"hex", typed}});
  // The swatch appears only once the code is complete. Until then the partial text is shown in the
  // label in the muted colour.
  if (valid) {
    dozu_du::frame_push_swatch(frame, {bottom.x1 - 20.0f * s, bottom.y0, bottom.x1, bottom.y1}, typed, false,
                               false, m);
  }
  // The label's area ends 20 units before the right edge, where the swatch goes, whether or not
  // one is painted.
  parts::text_at(frame, label, typed.empty() || valid ? ThemeToken::Text : ThemeToken::TextMuted,
                 TextStyle::LabelLarge, {bottom.x0, bottom.y0, bottom.x1 - 20.0f * s, bottom.y1}, bottom.x0,
                 m);
  const float gy = top.y1 + 4.0f * s;
  for (std::size_t row = 1; row < std::min<std::size_t>(rows.size(), kColourRowCount); ++row) {
    const std::size_t line = (row - 1) / 10;
    const std::size_t col = (row - 1) % 10;
    const float x = c.x0 + static_cast<float>(col) * 24.0f * s;
    const float y = gy + static_cast<float>(line) * 24.0f * s;
    const Rect r{x, y, x + 20.0f * s, y + 20.0f * s};
    // The colour comes from the index and the selected mark from rows[row], so combo_rows and
    // picker_row_hex must keep the same order.
    const auto hex = picker_row_hex(row);
    dozu_du::frame_push_swatch(frame, r, hex, rows[row].selected, hl == row, m);
    dozu_du::frame_push_hit(frame, r,
                            WidgetId::indexed(WidgetKind::ComboItem, static_cast<std::uint32_t>(row)));
  }
}

// Paints a grid of 8 rows by 10 columns under a line that names the chosen size. The highlight
// holds row * 10 + column, both from zero.
void paint_table_grid(Frame& frame, const Rect& anchor, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const float rh = 8.0f * s + parts::font_h(m, TextStyle::LabelLarge);
  // The width leaves 198 units inside, ten cells of 18 with gaps of 2. The height holds eight such
  // rows (158), the label, the gap of 4 below it and the 4 units of inset at top and bottom.
  const auto panel = open_panel(frame, frame.notice_area, anchor, 222.0f * s, 158.0f * s + rh + 12.0f * s, s);
  if (!panel) return;
  const Rect c{panel->x0 + 12.0f * s, panel->y0 + 4.0f * s, panel->x1 - 12.0f * s, panel->y1 - 4.0f * s};
  const i18n::Strings& strings = strings_of(state);
  const auto& hl = state.chrome.combo.highlight;
  const Rect label{c.x0, c.y0, c.x1, c.y0 + rh};
  // A highlight of 23 reads as 3 rows and 4 columns, since 23 / 10 + 1 is 3 and 23 % 10 + 1 is 4.
  // Without a highlight the hint is shown.
  const std::string text =
      hl ? i18n::fill_template(strings.cmd.table.size_label, {{"rows", std::to_string(*hl / 10 + 1)},
                                                              {"cols", std::to_string(*hl % 10 + 1)}})
         : std::string(strings.cmd.table.size_hint);
  parts::text_at(frame, text, ThemeToken::Text, TextStyle::LabelLarge, label, label.x0, m);
  const float gy = label.y1 + 4.0f * s;
  for (std::size_t row = 0; row < 8; ++row) {
    for (std::size_t col = 0; col < 10; ++col) {
      const float x = c.x0 + static_cast<float>(col) * 20.0f * s;
      const float y = gy + static_cast<float>(row) * 20.0f * s;
      const Rect r{x, y, x + 18.0f * s, y + 18.0f * s};
      // Fills the whole block from the top left cell to the highlighted one: for 23 that is rows 0
      // to 2 and columns 0 to 3.
      if (hl && col <= *hl % 10 && row <= *hl / 10) {
        dozu_du::frame_push_fill(frame, r, ThemeToken::Accent, 1.2f * s);
      } else {
        dozu_du::frame_push_fill(frame, {r.x0, r.y0, r.x1, r.y0 + s}, ThemeToken::Border, 0.0f);
        dozu_du::frame_push_fill(frame, {r.x0, r.y1 - s, r.x1, r.y1}, ThemeToken::Border, 0.0f);
        dozu_du::frame_push_fill(frame, {r.x0, r.y0, r.x0 + s, r.y1}, ThemeToken::Border, 0.0f);
        dozu_du::frame_push_fill(frame, {r.x1 - s, r.y0, r.x1, r.y1}, ThemeToken::Border, 0.0f);
      }
      dozu_du::frame_push_hit(
          frame, r, WidgetId::indexed(WidgetKind::ComboItem, static_cast<std::uint32_t>(row * 10 + col)));
    }
  }
}

// Shows an entry as three markers stacked in equal bands, or as the given label when the entry has
// no style. It reads markers 0 to 2, so an entry with a style must have them.
void paint_list_preview(Frame& frame, const Rect& tile, const NumberingLibraryEntry& entry,
                        std::string_view none_label, const TextMeasure& m) {
  const auto centred = [&](std::string_view text, const Rect& r) {
    const float w = m.ui_text_width(text, TextStyle::LabelSmall);
    // Text wider than its area is left out rather than painted over the tile's edge.
    if (w > r.width()) return;
    parts::text_at(frame, text, ThemeToken::Text, TextStyle::LabelSmall, r, r.x0 + (r.width() - w) * 0.5f, m);
  };
  if (!entry.style) {
    centred(none_label, tile);
    return;
  }
  const float band = tile.height() / 3.0f;
  for (std::size_t i = 0; i < 3; ++i) {
    centred(entry.markers[i], {tile.x0, tile.y0 + band * static_cast<float>(i), tile.x1,
                               tile.y0 + band * static_cast<float>(i + 1)});
  }
}

// The recently used tiles need the recent-list settings in the snapshot;
// the library grid and its headings are painted.
void paint_library(Frame& frame, const Rect& anchor, const UiState& state, bool bullets,
                   const TextMeasure& m) {
  const float s = scale_of(m);
  const std::span<const NumberingLibraryEntry> entries =
      bullets ? bullet_library() : numbering_library_choices();
  // Rounds up to whole lines of three, so 7 entries take 3 lines.
  const std::size_t lines = (entries.size() + 2) / 3;
  const float head = parts::font_h(m, TextStyle::LabelSmall) + 8.0f * s;
  // Tiles are 64 units high with 8 between lines, so 3 lines take 208. The test on lines keeps the
  // unsigned subtraction from wrapping when there are no entries.
  const float grid =
      static_cast<float>(lines) * 64.0f * s + static_cast<float>(lines > 0 ? lines - 1 : 0) * 8.0f * s;
  const auto panel =
      open_panel(frame, frame.notice_area, anchor, 224.0f * s, 2.0f * head + grid + 16.0f * s, s);
  if (!panel) return;
  const Rect c{panel->x0 + 8.0f * s, panel->y0 + 8.0f * s, panel->x1 - 8.0f * s, panel->y1 - 8.0f * s};
  const i18n::Strings& strings = strings_of(state);
  float y = c.y0;
  parts::text_at(frame, strings.menu.format_list_recent, ThemeToken::TextMuted, TextStyle::LabelSmall,
                 {c.x0, y, c.x1, y + head}, c.x0, m);
  y += head;
  parts::text_at(frame, strings.menu.format_list_library, ThemeToken::TextMuted, TextStyle::LabelSmall,
                 {c.x0, y, c.x1, y + head}, c.x0, m);
  y += head;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const float x = c.x0 + static_cast<float>(i % 3) * 72.0f * s;
    const float ty = y + static_cast<float>(i / 3) * 72.0f * s;
    const Rect tile{x, ty, x + 64.0f * s, ty + 64.0f * s};
    const bool current = !state.document_open && !entries[i].style;
    if (current) dozu_du::frame_push_fill(frame, tile, ThemeToken::ElementActive, 4.0f * s);
    dozu_du::frame_push_stroke(frame, tile, ThemeToken::Border, s, 4.0f * s);
    dozu_du::frame_push_hit(frame, tile,
                            WidgetId::indexed(WidgetKind::ComboItem, static_cast<std::uint32_t>(i)));
    paint_list_preview(frame, tile, entries[i], strings.menu.format_list_none, m);
  }
}

}  // namespace

// Puts the popup under the anchor with left edges aligned, or above it when it would pass the
// bottom, or with right edges aligned when it would pass the right side. With bounds 800 by 600,
// an anchor from (700, 560) to (780, 590) and a size of 200 by 300, the result runs from (580,
// 260) to (780, 560). If neither side has room, the popup stays in the bounds and may cover the
// anchor.
Rect place_popup(const Rect& b, const Rect& a, float w, float h) {
  w = std::min(w, b.width());
  h = std::min(h, b.height());
  float y = a.y1;
  if (a.y1 + h > b.y1) y = std::max(b.y0, a.y0 - h);
  float x = a.x0;
  if (a.x0 + w > b.x1) x = a.x1 - w;
  // std::clamp needs its upper limit not below its lower one, and the inner max ensures that even
  // if b.x1 - w rounds to just under b.x0.
  x = std::clamp(x, b.x0, std::max(b.x0, b.x1 - w));
  y = std::clamp(y, b.y0, std::max(b.y0, b.y1 - h));
  return {x, y, x + w, y + h};
}

void paint_combo_panel(Frame& frame, const UiState& state, const TextMeasure& m) {
  const auto& open = state.chrome.combo.open;
  if (!open) return;
  std::optional<Rect> anchor;
  if (const auto id = combo_anchor_id(*open)) anchor = region_of(frame, *id);
  // A control with no region in this frame has its list opened from the overflow button instead.
  // If that has no region either, nothing is painted.
  if (!anchor) anchor = region_of(frame, WidgetId::tool(ToolId::Overflow));
  if (!anchor) return;
  switch (open->combo) {
    case Combo::TextColor:
    case Combo::Highlight:
      paint_colour_list(frame, *anchor, state, *open, m);
      return;
    case Combo::TableSize:
      paint_table_grid(frame, *anchor, state, m);
      return;
    case Combo::NumberingLib:
    case Combo::BulletLib:
      paint_library(frame, *anchor, state, open->combo == Combo::BulletLib, m);
      return;
    default:
      paint_plain_list(frame, *anchor, state, *open, m);
      return;
  }
}

// Paints the search icon, the typed text or a placeholder, and a caret. The whole row is one hit
// region, so a click on the icon counts as well.
void paint_combo_search_row(Frame& frame, const Rect& row, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  dozu_du::frame_push_hit(frame, row, WidgetId::plain(WidgetKind::ComboSearch));
  const Rect cell{row.x0 + 12.0f * s, row.y0, row.x0 + 32.0f * s, row.y1};
  dozu_du::frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f), IconId::Search,
                           ThemeToken::TextMuted);
  // The max keeps the area from turning inside out when the row is narrower than its paddings.
  const Rect text_area{cell.x1, row.y0, std::max(cell.x1, row.x1 - 12.0f * s), row.y1};
  const i18n::Strings& strings = strings_of(state);
  float caret_x = cell.x1;
  if (!state.combo.typed.empty()) {
    dozu_du::paint_label_fitted(frame, {state.combo.typed, ThemeToken::Text, TextStyle::LabelLarge},
                                text_area, strings.ui.ellipsis, m);
    // The full text is measured even when the label was shortened to fit, so the caret is held to
    // the right edge of the area afterwards.
    caret_x = cell.x1 + m.ui_text_width(state.combo.typed, TextStyle::LabelLarge);
  } else {
    parts::text_at(frame, strings.ui.font_search, ThemeToken::TextMuted, TextStyle::LabelLarge, text_area,
                   cell.x1, m);
  }
  caret_x = std::min(caret_x, text_area.x1);
  const float f2 = parts::font_h(m, TextStyle::LabelLarge);
  const float cy = row.y0 + (row.height() - f2) * 0.5f;
  dozu_du::frame_push_fill(frame, {caret_x, cy, caret_x + s, cy + f2}, ThemeToken::Accent, 0.0f);
  dozu_du::frame_push_fill(frame, {row.x0, row.y1 - s, row.x1, row.y1}, ThemeToken::BorderSubtle, 0.0f);
}

// Laid out from the right: 12 units of padding, the up button, the down button, and the number
// field in what is left.
void paint_size_field_row(Frame& frame, const Rect& row, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const Rect inc{row.x1 - 32.0f * s, row.y0, row.x1 - 12.0f * s, row.y1};
  const Rect dec{inc.x0 - 20.0f * s, row.y0, inc.x0, row.y1};
  const Rect field{row.x0 + 12.0f * s, row.y0, std::max(row.x0 + 12.0f * s, dec.x0), row.y1};
  dozu_du::frame_push_hit(frame, field, WidgetId::plain(WidgetKind::ComboNumberField));
  const Rect cell{field.x0, row.y0, field.x0 + 20.0f * s, row.y1};
  dozu_du::frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f), IconId::TextSize,
                           ThemeToken::TextMuted);
  const i18n::Strings& strings = strings_of(state);
  // Static, so the reference below stays valid when there is no size group or it has no fields,
  // and an empty field with its placeholder is painted.
  static const dedi_rareravu::LineEdit kEmpty;
  const auto& group = state.chrome.size_box.group;
  const dedi_rareravu::LineEdit& edit = group && !group->fields.empty() ? group->fields[0] : kEmpty;
  // The same id as the hit region above, so focus set on that region shows in the painted field.
  const WidgetId field_id = WidgetId::plain(WidgetKind::ComboNumberField);
  dozu_du::text_field_paint(
      {edit, 1, TextStyle::BodyMedium, nullptr}, frame,
      {cell.x1 + 4.0f * s, row.y0, std::max(cell.x1 + 4.0f * s, field.x1), row.y1},
      {std::string(strings.ui.size_placeholder), state.chrome.focus == field_id, state.caret_shown}, m);
  for (const auto& [r, kind, icon, tip] :
       {std::tuple{dec, WidgetKind::ComboNumberDec, IconId::ChevronDown, &i18n::label::ui_size_step_down},
        std::tuple{inc, WidgetKind::ComboNumberInc, IconId::ChevronUp, &i18n::label::ui_size_step_up}}) {
    dozu_du::ControlSpec spec;
    spec.id = WidgetId::plain(kind);
    spec.content = icon;
    spec.tooltip = tip;
    spec.hovered = parts::hovered_is(state.hovered, spec.id);
    spec.centred = true;
    dozu_du::paint_control(frame, spec, r, m);
  }
  dozu_du::frame_push_fill(frame, {row.x0, row.y1 - s, row.x1, row.y1}, ThemeToken::BorderSubtle, 0.0f);
}

}  // namespace viewer::ui
