/*
 * Paints the home screen into the window's content rectangle: the sidebar when the window is wide
 * enough, and beside it the start page or the preferences page. The start page moves a cursor `y`
 * downwards and tests each piece against the bottom edge, so a low window loses the lower parts
 * first. Drafts and recent files divide the remaining height by a shared rule and go through the
 * same row painter. The painters read the UI state and write only to the frame, where the hit
 * regions of the row buttons later serve as anchors for the row menu.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/i18n/format.hpp"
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
using parts::fits;
using parts::font_h;
using parts::hovered_is;
using parts::scale_of;
using parts::text_at;
using TS = dozu_du::TextStyle;

// The slack absorbs rounding from adding up scaled heights, so that a piece which fits exactly is
// not dropped.
bool room_for(float height, float y, float bottom) { return height <= bottom - y + kSlack; }

// One sidebar entry.
void paint_nav_entry(Frame& frame, const Rect& rect, dozu_du::NavId nav, IconId icon, std::string_view label,
                     const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const WidgetId id = WidgetId::nav(nav);
  // Only Home and Prefs can be the selected entry; the others are actions or dialogs as far as
  // this highlight goes and just react to hover.
  const bool selected = state.home.prefs_page ? nav == dozu_du::NavId::Prefs : nav == dozu_du::NavId::Home;
  const bool hovered = hovered_is(state.hovered, id);
  if (selected || hovered) {
    frame_push_fill(frame, rect,
                    selected && hovered ? ThemeToken::ElementSelected
                    : selected          ? ThemeToken::ElementActive
                                        : ThemeToken::ElementHover,
                    8.0f * s);
  }
  frame_push_hit(frame, rect, id);
  // The icon cell is a square of the shorter side, and the text starts 8 after it. In an entry too
  // narrow for both, only the icon is painted.
  const float side = std::min(rect.width(), rect.height());
  const Rect cell{rect.x0, rect.y0, rect.x0 + side, rect.y0 + side};
  frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f), icon,
                  selected ? ThemeToken::ElementActiveForeground : ThemeToken::TextMuted);
  const Rect text{cell.x1 + 8.0f * s, rect.y0, rect.x1, rect.y1};
  if (fits(text)) {
    text_at(frame, label, selected ? ThemeToken::ElementActiveForeground : ThemeToken::Text, TS::LabelLarge,
            text, text.x0, m);
  }
}

void paint_sidebar(Frame& frame, const Rect& bar, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  frame_push_fill(frame, bar, ThemeToken::SurfaceBackground, 0.0f);
  const Rect inner{bar.x0 + 12.0f * s, bar.y0 + 24.0f * s, bar.x1 - 12.0f * s, bar.y1 - 24.0f * s};
  if (!fits(inner)) return;
  const i18n::Strings& strings = strings_of(state);
  // The wordmark: the name's first word in the accent colour.
  const float mark_h = font_h(m, TS::TitleSmall);
  const Rect mark{inner.x0, inner.y0, inner.x1, inner.y0 + mark_h};
  const std::string_view name = strings.app.app_name;
  const std::size_t space = name.find_first_of(" \t");
  // A name without a space, or with one only at its start or end, is painted in one colour. This
  // also keeps both parts of the split from being empty.
  if (space == std::string_view::npos || space == 0 || space + 1 >= name.size()) {
    text_at(frame, name, ThemeToken::Text, TS::TitleSmall, mark, mark.x0, m);
  } else {
    text_at(frame, name.substr(0, space), ThemeToken::Accent, TS::TitleSmall, mark, mark.x0, m);
    // The measured prefix includes the space, so the second word starts behind the gap and not
    // directly at the end of the first.
    const float x = mark.x0 + m.ui_text_width(name.substr(0, space + 1), TS::TitleSmall);
    text_at(frame, name.substr(space + 1), ThemeToken::Text, TS::TitleSmall, mark, x, m);
  }
  // The entries: account and feedback at the bottom, the others from the top.
  const float row = 20.0f * s + font_h(m, TS::LabelLarge);
  const float top = mark.y1 + 24.0f * s;
  float bottom = inner.y1;
  // Feedback and account appear only if a row is left for the entries at the top. With exactly
  // three rows the bar shows Home, Account and Feedback.
  if (bottom - top >= 3.0f * row) {
    const Rect feedback{inner.x0, bottom - row, inner.x1, bottom};
    paint_nav_entry(frame, feedback, dozu_du::NavId::Feedback, IconId::Feedback, strings.home.nav_feedback,
                    state, m);
    // Moving `bottom` up is what keeps the entries from the top clear of the ones already placed
    // below.
    bottom = feedback.y0;
    if (bottom - top >= row) {
      const Rect account{inner.x0, bottom - row, inner.x1, bottom};
      paint_nav_entry(frame, account, dozu_du::NavId::Account, IconId::Account, strings.home.nav_account,
                      state, m);
      bottom = account.y0;
    }
  }
  struct Entry {
    dozu_du::NavId nav;
    IconId icon;
    const std::string* label;
  };
  // The order is also the priority: the loop stops at the first entry that does not fit, so Home
  // is the last to go.
  const Entry entries[] = {{dozu_du::NavId::Home, IconId::Home, &strings.home.nav_home},
                           {dozu_du::NavId::New, IconId::FileNew, &strings.home.nav_new},
                           {dozu_du::NavId::Open, IconId::FolderOpen, &strings.home.nav_open},
                           {dozu_du::NavId::Prefs, IconId::Settings, &strings.home.nav_prefs}};
  float y = top;
  for (const Entry& entry : entries) {
    if (!room_for(row, y, bottom)) break;
    paint_nav_entry(frame, {inner.x0, y, inner.x1, y + row}, entry.nav, entry.icon, *entry.label, state, m);
    y += row;
  }
}

void paint_cell_text(Frame& frame, const Rect& rect, std::string_view text, bool right,
                     const TextMeasure& m) {
  if (text.empty()) return;
  const float s = scale_of(m);
  const Rect inset{rect.x0 + 12.0f * s, rect.y0, rect.x1 - 12.0f * s, rect.y1};
  if (!fits(inset)) return;
  // Right-aligned text is placed by its measured width, so it must be measured in the style it is
  // painted in.
  const float x = right ? inset.x1 - m.ui_text_width(text, TS::LabelSmall) : inset.x0;
  text_at(frame, text, ThemeToken::TextMuted, TS::LabelSmall, inset, x, m);
}

// The thumb shows which part of the list is in view. With 5 of 20 rows visible in a height of 200
// it is 50 high, and with `first` at 10 it starts 100 below the top.
void paint_list_scrollbar(Frame& frame, const Rect& list, std::size_t first, std::size_t visible,
                          std::size_t total, const TextMeasure& m) {
  // A list that fits completely has no thumb. The test also rules out a `total` of zero before the
  // divisions.
  if (visible == 0 || visible >= total) return;
  const float s = scale_of(m);
  if (3.0f * s >= list.width()) return;
  const float h = list.height();
  const float thumb_h =
      std::min(std::max(static_cast<float>(visible) * h / static_cast<float>(total), 12.0f * s), h);
  float top = list.y0 + static_cast<float>(first) * h / static_cast<float>(total);
  // The minimum height of 12 can push the thumb past the end: with 1 of 100 rows in 200 and
  // `first` at 99 it would start at 198, and is moved back to 188.
  top = std::min(top, list.y1 - thumb_h);
  frame_push_fill(frame, {list.x1 - 3.0f * s, top, list.x1, top + thumb_h}, ThemeToken::Border, 1.5f * s);
}

// The button at the right end of a row. It is passed as an optional, and rows without one use
// their full width.
struct RowButton {
  WidgetId id;
  IconId icon;
};

// Paints one file row, for drafts and recent files alike. The hover fill comes first so that icon
// and text lie on top of it.
void paint_recent_row(Frame& frame, const Rect& rect, const WidgetId& id, const HomeListRow& row,
                      const std::optional<RowButton>& button, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  Rect proper = rect;
  Rect button_rect;
  if (button) {
    const float side = std::min(rect.width(), rect.height());
    button_rect = {rect.x1 - side, rect.y0, rect.x1, rect.y1};
    // The row gives up a square at its right end, so that the regions of row and button do not
    // overlap and a hit belongs to just one of them.
    proper.x1 = button_rect.x0;
  }
  if (hovered_is(state.hovered, id)) frame_push_fill(frame, proper, ThemeToken::ElementHover, 8.0f * s);
  frame_push_hit(frame, proper, id);
  const float w = proper.width();
  // Name, time and size get 7/12, 3/12 and 2/12 of what the button leaves: a width of 720 is split
  // into 420, 180 and 120.
  const Rect name_col{proper.x0, proper.y0, proper.x0 + w * 7.0f / 12.0f, proper.y1};
  const Rect time_col{name_col.x1, proper.y0, name_col.x1 + w / 4.0f, proper.y1};
  const Rect size_col{time_col.x1, proper.y0, proper.x1, proper.y1};
  const Rect name_in{name_col.x0 + 12.0f * s, name_col.y0, name_col.x1 - 12.0f * s, name_col.y1};
  if (fits(name_in)) {
    const float side = std::min(name_in.width(), name_in.height());
    const Rect cell{name_in.x0, name_in.y0, name_in.x0 + side, name_in.y0 + side};
    frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f),
                    state.home.sheet ? IconId::GridView : IconId::Document,
                    row.muted ? ThemeToken::TextMuted : ThemeToken::Accent);
    if (row.pinned) {
      const float pin = 0.55f * side;
      // The pin badge sits on the icon cell's upper left corner and sticks out by 15 percent of
      // its size. A cell of 40 gives a pin of 22 that starts 3.3 outside the cell and ends 18.7
      // inside it.
      const Rect square{cell.x0 - 0.15f * pin, cell.y0 - 0.15f * pin, cell.x0 + 0.85f * pin,
                        cell.y0 + 0.85f * pin};
      frame_push_icon(frame, dozu_du::centred_square(square, 0.65f), IconId::Pin, ThemeToken::Accent);
    }
    const Rect text{cell.x1 + 8.0f * s, name_in.y0, name_in.x1, name_in.y1};
    if (fits(text)) {
      // Only the name is shortened to fit, as it takes the ellipsis text; the time and size are
      // passed on at full length.
      paint_label_fitted(frame,
                         {row.name, row.muted ? ThemeToken::TextMuted : ThemeToken::Text, TS::BodyMedium},
                         text, strings_of(state).ui.ellipsis, m);
    }
  }
  const Rect time_in{time_col.x0 + 12.0f * s, time_col.y0, time_col.x1 - 12.0f * s, time_col.y1};
  if (row.modified && fits(time_in))
    text_at(frame, *row.modified, ThemeToken::TextMuted, TS::LabelSmall, time_in, time_in.x0, m);
  paint_cell_text(frame, size_col, row.size, true, m);
  if (button) {
    if (hovered_is(state.hovered, button->id))
      frame_push_fill(frame, button_rect, ThemeToken::ElementHover, 8.0f * s);
    frame_push_hit(frame, button_rect, button->id);
    frame_push_icon(frame, dozu_du::centred_square(button_rect, 0.65f), button->icon, ThemeToken::TextMuted);
  }
}

// The rows of one list below `y`, with their dotted rules, and the thumb.
void paint_list_rows(Frame& frame, const Rect& rows, const Rect& full, std::span<const HomeListRow> list,
                     std::size_t first_wanted, WidgetKind row_kind, WidgetKind button_kind,
                     IconId button_icon, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const float row_h = 20.0f * s + font_h(m, TS::LabelLarge);
  // The row height here and the rule thickness s must match the steps of the loop below, or the
  // rows would run past the rectangle.
  const std::size_t visible = visible_list_rows(rows.height(), row_h, s);
  // Limits the wanted start so that the last page stays full: 20 rows with 8 visible start at 12
  // at most, so a wanted 15 becomes 12. A list shorter than the page starts at 0.
  const std::size_t first = std::min(first_wanted, list.size() > visible ? list.size() - visible : 0);
  float y = rows.y0;
  // The last condition keeps the row index used in the ids within 16 bits.
  for (std::size_t i = first; i < list.size() && i < first + visible && i <= 0xFFFF; ++i) {
    if (i > first) {
      // The rule spans `full`, which can be wider than the rows, and takes its own height s
      // between two rows.
      frame_push_pattern(frame, {full.x0, y, full.x1, y + s}, ThemeToken::BorderSubtle);
      y += s;
    }
    const Rect row{rows.x0, y, rows.x1, y + row_h};
    const WidgetId id = WidgetId::indexed(row_kind, static_cast<std::uint32_t>(i));
    const WidgetId button_id = WidgetId::indexed(button_kind, static_cast<std::uint32_t>(i));
    // Keeps the button while the menu is open and the pointer is elsewhere, because the menu looks
    // for the button's region in the frame. An empty optional does not compare equal to any index.
    const bool menu_open = row_kind == WidgetKind::Recent && state.chrome.recent_menu == i;
    std::optional<RowButton> button;
    // Hover on the button counts as well: its region is cut out of the row's, so without this test
    // the button would vanish as soon as the pointer reached it.
    if (hovered_is(state.hovered, id) || hovered_is(state.hovered, button_id) || menu_open)
      button = RowButton{button_id, button_icon};
    paint_recent_row(frame, row, id, list[i], button, state, m);
    y += row_h;
  }
  // The thumb uses the right edge of `full` but the height of the rows, and gets the limited
  // `first` so that it agrees with what was painted.
  paint_list_scrollbar(frame, {full.x0, rows.y0, full.x1, rows.y1}, first, visible, list.size(), m);
}

void paint_template_card(Frame& frame, const Rect& card, std::size_t index, std::string_view label,
                         bool blank, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const WidgetId id = WidgetId::indexed(WidgetKind::Template, static_cast<std::uint32_t>(index));
  // The region covers the whole card, so the label below the picture can be hit too.
  frame_push_hit(frame, card, id);
  // The picture is 1.4 times as high as wide: a card of 128 gets 179.2. The caller uses the same
  // factor for the card's height.
  const Rect thumb{card.x0, card.y0, card.x1, card.y0 + 1.4f * card.width()};
  frame_push_fill(frame, thumb, ThemeToken::ElevatedSurfaceBackground, 12.0f * s);
  frame_push_stroke(frame, thumb,
                    hovered_is(state.hovered, id) ? ThemeToken::BorderStrong : ThemeToken::BorderSubtle, s,
                    12.0f * s);
  const Rect inner{thumb.x0 + 12.0f * s, thumb.y0 + 12.0f * s, thumb.x1 - 12.0f * s, thumb.y1 - 12.0f * s};
  if (fits(inner)) {
    if (blank) {
      const float w = inner.width() * 0.7f;
      const float h = inner.height() * 0.7f;
      const Rect mid{inner.x0 + (inner.width() - w) / 2, inner.y0 + (inner.height() - h) / 2,
                     inner.x0 + (inner.width() + w) / 2, inner.y0 + (inner.height() + h) / 2};
      frame_push_icon(frame, dozu_du::centred_square(mid, 0.65f), IconId::Add, ThemeToken::Accent);
    } else if (state.home.sheet) {
      // A small sheet of 4 columns and 7 rows, with a filled header row and one marked cell at the
      // start of row 1.
      const float cw = inner.width() / 4.0f;
      const float ch = inner.height() / 7.0f;
      for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 4; ++c) {
          const Rect cell{inner.x0 + cw * c, inner.y0 + ch * r, inner.x0 + cw * (c + 1),
                          inner.y0 + ch * (r + 1)};
          if (r == 0) frame_push_fill(frame, cell, ThemeToken::ElementActive, 0.0f);
          if (r == 1 && c == 0) frame_push_fill(frame, cell, ThemeToken::ElementSelected, 0.0f);
          frame_push_stroke(frame, cell, ThemeToken::BorderSubtle, s, 0.0f);
        }
      }
    } else {
      // Widths of the bars that stand for lines of text, as shares of the inner width. Bars 0 and
      // 4 are drawn higher and darker, as headings.
      constexpr std::array<float, 7> kBars = {0.75f, 1.0f, 0.86f, 0.66f, 0.5f, 1.0f, 0.92f};
      float y = inner.y0;
      for (std::size_t i = 0; i < kBars.size(); ++i) {
        const bool heading = i == 0 || i == 4;
        const float h = (heading ? 9.0f : 6.0f) * s;
        // Bars that would cross the lower margin are left out, since the thumbnail shrinks with
        // the scale and the window.
        if (y + h > inner.y1 + kSlack) break;
        frame_push_fill(frame, {inner.x0, y, inner.x0 + inner.width() * kBars[i], y + h},
                        heading ? ThemeToken::Border : ThemeToken::BorderSubtle, 2.0f * s);
        y += h + 6.0f * s;
      }
    }
  }
  // The label is aligned to the card's lower edge; the 12 between it and the picture come from the
  // caller's card height.
  const Rect strip{card.x0, card.y1 - font_h(m, TS::BodyMedium), card.x1, card.y1};
  const std::string fitted =
      dozu_du::fit_text(label, TS::BodyMedium, strings_of(state).ui.ellipsis, card.width(), m);
  paint_label_centered(frame, {fitted, blank ? ThemeToken::Text : ThemeToken::TextMuted, TS::BodyMedium},
                       strip, m);
}

void paint_start_page(Frame& frame, const Rect& main, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const i18n::Strings& strings = strings_of(state);
  const auto& home = strings.home;
  Rect content{main.x0 + 24.0f * s, main.y0 + 24.0f * s, main.x1 - 24.0f * s, main.y1 - 24.0f * s};
  if (!fits(content)) return;
  // Beyond 1024 the content stops growing and is centred: at scale 1 a width of 1224 loses 100 on
  // both sides.
  if (content.width() > 1024.0f * s) {
    const float extra = (content.width() - 1024.0f * s) / 2.0f;
    content.x0 += extra;
    content.x1 -= extra;
  }
  const float f = font_h(m, TS::BodyMedium);
  float y = content.y0;
  // Title row with the search button.
  const float title_h = std::max(36.0f * s, font_h(m, TS::TitleLarge));
  // Without room for the title nothing below it could fit, so the page stays empty.
  if (!room_for(title_h, y, content.y1)) return;
  const Rect title_row{content.x0, y, content.x1, y + title_h};
  const Rect search_col{title_row.x1 - 36.0f * s, y, title_row.x1, title_row.y1};
  const float side = std::min(36.0f * s, title_h);
  const Rect search{search_col.x0 + (search_col.width() - side) / 2, y + (title_h - side) / 2,
                    search_col.x0 + (search_col.width() + side) / 2, y + (title_h + side) / 2};
  const WidgetId search_id = WidgetId::plain(WidgetKind::Search);
  // A radius of half the side turns the square into a circle; the hover fill uses the same one.
  frame_push_fill(frame, search, ThemeToken::ElevatedSurfaceBackground, side / 2);
  if (hovered_is(state.hovered, search_id))
    frame_push_fill(frame, search, ThemeToken::ElementHover, side / 2);
  frame_push_hit(frame, search, search_id);
  frame_push_icon(frame, dozu_du::centred_square(search, 0.65f), IconId::Search, ThemeToken::TextMuted);
  const std::string welcome =
      i18n::fill_template(home.welcome, {{"app", state.home.sheet ? home.app_sheet : home.app_document}});
  // The text's rectangle ends where the search column begins, so the two do not share space.
  text_at(frame, welcome, ThemeToken::Text, TS::TitleLarge, {title_row.x0, y, search_col.x0, title_row.y1},
          title_row.x0, m);
  y = title_row.y1 + 8.0f * s;
  if (room_for(f, y, content.y1)) {
    text_at(frame, state.home.sheet ? home.subtitle_sheet : home.subtitle_document, ThemeToken::TextMuted,
            TS::BodyMedium, {content.x0, y, content.x1, y + f}, content.x0, m);
  }
  // The cursor moves on even if the subtitle was left out; the next test then fails and ends the
  // page.
  y += f + 24.0f * s;
  const float section_h = font_h(m, TS::TitleSmall);
  if (!room_for(section_h, y, content.y1)) return;
  text_at(frame, home.new_section, ThemeToken::Text, TS::TitleSmall,
          {content.x0, y, content.x1, y + section_h}, content.x0, m);
  y += section_h + 8.0f * s;

  // Template cards.
  const float width = content.width();
  const float left = content.y1 - y;
  // The smaller of two widths: four cards with three gaps across, or cards that take 40 percent of
  // the height left. With 800 across, 450 left and f = 19 these are 182 and 106.4, so cards are
  // 106.4 wide. The result is held between 96 and 128.
  const float card_w =
      std::clamp(std::min((width - 3.0f * 24.0f * s) / 4.0f, (0.4f * left - 12.0f * s - f) / 1.4f), 96.0f * s,
                 128.0f * s);
  const float card_h = 1.4f * card_w + 12.0f * s + f;
  struct Tpl {
    const std::string* label;
    bool blank;
  };
  // The position in the list becomes the index in the card's id, so the order must agree with
  // whatever handles that id.
  const std::vector<Tpl> templates = state.home.sheet ? std::vector<Tpl>{{&home.tpl_sheet_blank, true},
                                                                         {&home.tpl_payroll, false},
                                                                         {&home.tpl_budget, false},
                                                                         {&home.tpl_gradebook, false},
                                                                         {&home.tpl_schedule, false}}
                                                      : std::vector<Tpl>{{&home.tpl_blank, true},
                                                                         {&home.tpl_resume, false},
                                                                         {&home.tpl_report, false},
                                                                         {&home.tpl_letter, false}};
  if (room_for(card_h, y, content.y1)) {
    float x = content.x0;
    for (std::size_t k = 0; k < templates.size() && k < 256; ++k) {
      // Cards that do not fit whole are dropped from the right. Five cards of 96 need 576 with
      // their gaps, so a width of 500 shows four.
      if (x + card_w > content.x1 + kSlack) break;
      paint_template_card(frame, {x, y, x + card_w, y + card_h}, k, *templates[k].label, templates[k].blank,
                          state, m);
      x += card_w + 24.0f * s;
    }
    // Cards that did not fit leave `y` alone, and the lists below get their height.
    y += card_h;
  }

  // Drafts and recent files share the rest.
  const SectionHeights share = share_home_height(std::max(content.y1 - y, 0.0f), state.home.drafts.size(),
                                                 state.home.recent.size(), s);
  const float row_h = 20.0f * s + f;
  if (!state.home.drafts.empty() && share.drafts > 0.0f) {
    const Rect area{content.x0, y, content.x1, y + share.drafts};
    frame_push_scroll_area(frame, dozu_du::ScrollId::HomeRecovered, area);
    float dy = area.y0 + 24.0f * s;
    // Each part of the drafts is painted only if the one above it fitted, from title to
    // description to rows.
    if (room_for(section_h, dy, area.y1)) {
      text_at(frame, home.recovered, ThemeToken::Text, TS::TitleSmall, {area.x0, dy, area.x1, dy + section_h},
              area.x0, m);
      dy += section_h + 8.0f * s;
      const float small = font_h(m, TS::LabelSmall);
      if (room_for(small, dy, area.y1)) {
        text_at(frame, state.home.sheet ? home.recovered_desc_sheet : home.recovered_desc,
                ThemeToken::TextMuted, TS::LabelSmall,
                {area.x0 + 12.0f * s, dy, area.x1 - 12.0f * s, dy + small}, area.x0 + 12.0f * s, m);
        dy += small;
        const Rect rows{area.x0, dy, area.x1, area.y1};
        if (fits(rows)) {
          paint_list_rows(frame, rows, rows, state.home.drafts, state.home.draft_first, WidgetKind::Recovered,
                          WidgetKind::RecoveredDelete, IconId::Delete, state, m);
        }
      }
    }
    // Continues at the end of the drafts' share, not after the last painted row, so the recent
    // files keep the height they were given.
    y = area.y1;
  }
  const Rect area{content.x0, y, content.x1, y + share.recent};
  if (!state.home.recent.empty()) frame_push_scroll_area(frame, dozu_du::ScrollId::HomeRecent, area);
  // The gaps of 24 above and 8 below the title are the ones share_home_height counts in; a change
  // here has to be made there too.
  float ry = area.y0 + 24.0f * s;
  if (!room_for(section_h, ry, area.y1)) return;
  text_at(frame, home.recent, ThemeToken::Text, TS::TitleSmall, {area.x0, ry, area.x1, ry + section_h},
          area.x0, m);
  ry += section_h + 8.0f * s;
  // The message takes the place of the column header, so an empty list needs just this one row.
  if (state.home.recent.empty()) {
    if (room_for(row_h, ry, area.y1)) {
      text_at(frame, home.no_recent, ThemeToken::TextMuted, TS::BodyMedium,
              {area.x0 + 12.0f * s, ry, area.x1 - 12.0f * s, ry + row_h}, area.x0 + 12.0f * s, m);
    }
    return;
  }
  // The columns stop at 760 so that name and size stay close together, while the dotted rules and
  // the thumb use the full area.
  const float table_w = std::min(760.0f * s, area.width());
  const Rect table{area.x0, ry, area.x0 + table_w, area.y1};
  if (!room_for(row_h, ry, area.y1)) return;
  // The same shares as in paint_recent_row, applied to the whole table width.
  const float name_w = table_w * 7.0f / 12.0f;
  const float time_w = table_w / 4.0f;
  paint_cell_text(frame, {table.x0, ry, table.x0 + name_w, ry + row_h}, home.col_name, false, m);
  paint_cell_text(frame, {table.x0 + name_w, ry, table.x0 + name_w + time_w, ry + row_h}, home.col_modified,
                  false, m);
  paint_cell_text(frame, {table.x0 + name_w + time_w, ry, table.x1, ry + row_h}, home.col_size, true, m);
  ry += row_h;
  if (!room_for(s, ry, area.y1)) return;
  frame_push_fill(frame, {table.x0, ry, table.x1, ry + s}, ThemeToken::BorderSubtle, 0.0f);
  ry += s;
  const Rect rows{table.x0, ry, table.x1, area.y1};
  if (fits(rows)) {
    // `full` starts at the same height as the rows but reaches to the right edge of the area,
    // which puts the thumb there and not at the table's edge.
    paint_list_rows(frame, rows, {area.x0, ry, area.x1, area.y1}, state.home.recent, state.home.recent_first,
                    WidgetKind::Recent, WidgetKind::RecentMenuIcon, IconId::MoreHorizontal, state, m);
  }
}

}  // namespace

void paint_home_screen(Frame& frame, Rect& area, const UiState& state, const TextMeasure& m) {
  const Rect whole = area;
  // The caller's rectangle is emptied before the check, so it comes back empty on the early return
  // as well; `whole` keeps the original for painting.
  area.x1 = area.x0;
  area.y1 = area.y0;
  if (!parts::finite(whole) || !fits(whole)) return;
  const float s = scale_of(m);
  frame_push_fill(frame, whole, ThemeToken::WindowBackground, 0.0f);
  Rect main = whole;
  // A width of zero means no sidebar, and the page then gets the whole rectangle.
  if (const float bar = home_sidebar_width(whole.width(), s); bar > 0.0f) {
    const Rect side{whole.x0, whole.y0, whole.x0 + bar, whole.y1};
    paint_sidebar(frame, side, state, m);
    main.x0 = side.x1;
  }
  if (state.home.prefs_page) {
    paint_preferences_page(frame, main, state, m);
  } else {
    paint_start_page(frame, main, state, m);
  }
}

}  // namespace viewer::ui
