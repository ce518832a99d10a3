/*
 * Paints the side panels into a frame and registers hit areas under widget ids along the way.
 * paint_sidebar lays out the background, the splitter strip and the tabs, then hands the remaining
 * rectangle to the right panel, a placeholder or paint_find_panel. The find panel moves one
 * running y downwards past each row that fits, and paint_results gets the height left over.
 * Nothing is stored here between calls: hover, focus, scroll position and query are read from
 * UiState and FindPanelState. Callers narrow a rectangle first and test it with fits before they
 * paint into it.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <dozu_du/text_field.hpp>
#include <dozu_du/widget_scroll.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/parts.hpp"

namespace viewer::ui {

namespace {

// The thinnest part of a result row still painted and hit at the list's
// edge, in pixels.
constexpr float kMinRowSlice = 10.0f;

using dozu_du::FindKind;
using dozu_du::IconId;
using dozu_du::InteractionState;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using parts::fits;

// The index tells apart widgets of one kind: result rows pass the hit's id, group headers their
// position in the list. Widgets that exist once leave it at 0.
WidgetId find_id(FindKind kind, std::uint32_t index = 0) { return WidgetId::find({kind, index}); }

bool hovered(const UiState& state, const WidgetId& id) { return parts::hovered_is(state.hovered, id); }

// Shows the on value it is given and flips nothing itself, so the look follows the panel state
// passed in for this frame.
void toggle(Frame& frame, const Rect& rect, const WidgetId& id, std::string_view label, bool on,
            const UiState& state, const TextMeasure& m) {
  dozu_du::ControlSpec control;
  control.id = id;
  control.radius = 4.0f * parts::scale_of(m);
  control.content = label;
  control.centred = true;
  control.hovered = hovered(state, id);
  control.state = on ? dozu_du::ControlState::On : dozu_du::ControlState::Plain;
  control.style = TextStyle::LabelSmall;
  dozu_du::paint_control(frame, control, rect, m);
}

void icon_button(Frame& frame, const Rect& rect, const WidgetId& id, IconId icon, const UiState& state,
                 const TextMeasure& m) {
  dozu_du::ControlSpec control;
  control.id = id;
  control.content = icon;
  control.centred = true;
  control.hovered = hovered(state, id);
  dozu_du::paint_control(frame, control, rect, m);
}

// The field's frame; returns the text rectangle and the trailing area.
std::pair<Rect, Rect> field_frame(Frame& frame, const Rect& rect, const WidgetId& id, float trailing,
                                  float s) {
  dozu_du::frame_push_fill(frame, rect, ThemeToken::ElevatedSurfaceBackground, 8.0f * s);
  dozu_du::frame_push_stroke(frame, rect, ThemeToken::Border, s, 8.0f * s);
  dozu_du::frame_push_focus_ring_for(frame, rect, id);
  Rect inner{rect.x0 + 8.0f * s, rect.y0, rect.x1 - 8.0f * s, rect.y1};
  Rect trail{inner.x1, rect.y0, inner.x1, rect.y1};
  // The trailing area is cut from the right of the padded field and never gets wider than it; the
  // gap before it shrinks to whatever is left. At scale 1, a field 200 wide has 184 inside its
  // padding, so a trailing 66 leaves 184 - 66 - 6 = 112 for the text.
  if (trailing > 0.0f && fits(inner)) {
    const float t = std::min(trailing, inner.width());
    trail.x0 = inner.x1 - t;
    inner.x1 = trail.x0 - std::min(6.0f * s, std::max(0.0f, trail.x0 - inner.x0));
  }
  // Only the text part answers to the field's id. The trailing area is returned without a hit of
  // its own, as the callers put toggles there.
  if (fits(inner)) dozu_du::frame_push_hit(frame, inner, id);
  return {inner, trail};
}

// Measures the height a field needs before field_frame paints it. The wrap width repeats that
// function's sums, 8 of padding on each side, the trailing area and the 6 gap, so a change to one
// has to be made in both or the text wraps at another width than was measured.
float field_height(const dedi_rareravu::LineEdit& edit, float width, float trailing, const TextMeasure& m) {
  const float s = parts::scale_of(m);
  const float w = std::max(1.0f, width - 16.0f * s - trailing - 6.0f * s);
  const dozu_du::TextFieldLayout layout = dozu_du::text_field_layout(edit.text, TextStyle::BodyMedium, m, w);
  // An empty text still counts as one line, and a long one stops growing at
  // kFindFieldVisibleLines, which must be at least 1 for the clamp to be valid. At scale 1 with a
  // line height of 20, one line gives max(28, 28) = 28 and two lines give 48.
  const auto lines =
      static_cast<float>(std::clamp<std::size_t>(layout.lines.size(), 1, kFindFieldVisibleLines));
  return std::max(28.0f * s, 8.0f * s + layout.line_height * lines);
}

void coming_soon(Frame& frame, const Rect& rect, const i18n::Strings& strings, const TextMeasure& m) {
  dozu_du::paint_label_centered(
      frame, {strings.sidebar.coming_soon, ThemeToken::TextMuted, TextStyle::LabelSmall}, rect, m);
}

// Takes the rectangle by value, since it narrows it by the side padding before anything is placed.
void paint_right(Frame& frame, Rect rect, const i18n::Strings& strings, const TextMeasure& m) {
  const float s = parts::scale_of(m);
  rect.x0 += 12.0f * s;
  rect.x1 -= 12.0f * s;
  if (!fits(rect)) return;
  const float row = 16.0f * s + parts::font_h(m, TextStyle::LabelLarge);
  // The title needs more height than its own row, so that something is left for the rule and the
  // text below. Written as a negated comparison, the test also turns away a NaN height.
  if (!(rect.height() > row)) return;
  parts::text_at(frame, strings.sidebar.right_title, ThemeToken::Text, TextStyle::LabelLarge,
                 {rect.x0, rect.y0, rect.x1, rect.y0 + row}, rect.x0, m);
  const float rule = std::min(s, rect.height() - row);
  dozu_du::frame_push_fill(frame, {rect.x0, rect.y0 + row, rect.x1, rect.y0 + row + rule},
                           ThemeToken::BorderSubtle, 0.0f);
  coming_soon(frame, {rect.x0, rect.y0 + row + rule, rect.x1, rect.y1}, strings, m);
}

// The first case that applies wins: the outcome of a replace, then a capped count, then a plain
// count. The text for no results needs a search term, so a panel with an empty query shows nothing
// here.
std::string summary_text(const FindPanelState& p, const i18n::Strings& strings, i18n::Lang lang) {
  const auto n = [](std::uint64_t v) { return std::to_string(v); };
  if (p.replaced) {
    return i18n::fill_template(strings.find.replaced,
                               {{"n", n(p.replaced->replaced)}, {"total", n(p.replaced->total)}});
  }
  if (p.capped)
    return i18n::fill_template(strings.find.summary_capped, {{"n", n(*p.capped)}, {"total", n(p.total)}});
  if (p.total > 0) {
    // The page figure is the number of result groups, and 0 while there is no group list.
    const std::uint64_t pages = p.groups ? p.groups->size() : 0;
    return i18n::fill_template(
        strings.find.summary, {{"results", i18n::count_text(strings.find.results, lang, p.total, n(p.total))},
                               {"pages", i18n::count_text(strings.find.pages, lang, pages, n(pages))}});
  }
  if (!p.query.needle.empty()) return strings.find.none;
  return {};
}

// Lays out one hit as text before, match and text after on a single line. The right end is given
// away first, to the two buttons of the active hit or to the read-only label, and the three texts
// share what remains.
void paint_result_row(Frame& frame, const Rect& row, const FindResultRow& hit, const FindPanelState& p,
                      const UiState& state, const TextMeasure& m) {
  const float s = parts::scale_of(m);
  const i18n::Strings& strings = strings_of(state);
  const bool active = p.active_hit == hit.id;
  Rect text{row.x0 + 10.0f * s, row.y0, row.x1 - 10.0f * s, row.y1};
  Rect hit_rect = row;
  if (active) {
    dozu_du::frame_push_fill(frame, row, ThemeToken::ElementActive, 0.0f);
    const float b = 22.0f * s;
    const Rect buttons{std::max(row.x0, row.x1 - 44.0f * s), row.y0, row.x1, row.y1};
    icon_button(frame, {buttons.x0, row.y0, buttons.x0 + b, row.y1}, find_id(FindKind::ReplaceHit, hit.id),
                IconId::Redo, state, m);
    icon_button(frame, {buttons.x0 + b, row.y0, buttons.x0 + 2.0f * b, row.y1},
                find_id(FindKind::ExcludeHit, hit.id), IconId::Close, state, m);
    // The row's own hit area stops where the buttons begin, so a click on a button cannot also
    // fall on the row.
    hit_rect.x1 = buttons.x0;
    text.x1 = std::min(text.x1, buttons.x0);
  }
  // A read-only hit gets no hit area for the row; the label painted below tells the reader why.
  if (!hit.read_only && fits(hit_rect))
    dozu_du::frame_push_hit(frame, hit_rect, find_id(FindKind::Hit, hit.id));
  if (hit.read_only && fits(text)) {
    const float a = text.width();
    const float natural = m.ui_text_width(strings.find.readonly_hf, TextStyle::LabelSmall);
    // The lower bound is itself limited to a - 20 * s, because std::clamp needs its low value not
    // to exceed the high one. At scale 1 a natural width of 50 becomes 70 when a is 200; when a is
    // 60 both bounds are 40 and the label gets 40; when a is 10 they are -10 and the outer max
    // makes it 0.
    const float width =
        std::max(0.0f, std::clamp(natural, std::min(70.0f * s, a - 20.0f * s), a - 20.0f * s));
    const Rect label{text.x1 - width, row.y0, text.x1, row.y1};
    dozu_du::paint_label_fitted(
        frame, {strings.find.readonly_hf, ThemeToken::TextMuted, TextStyle::LabelSmall}, label, "…", m);
    text.x1 = label.x0;
  }
  if (!fits(text)) return;
  // The match is fitted first so that context can never crowd it out; the text before gets the
  // rest and the text after comes last. In 200 of width, a match of 80 and a leading text of 90
  // leave 30 for the end. Once nothing is left, fit_with_ellipsis returns an empty string.
  const std::string match = fit_with_ellipsis(hit.match_text, text.width(), m);
  const float match_w = match.empty() ? 0.0f : m.ui_text_width(match, TextStyle::BodyMedium);
  const std::string before = fit_with_ellipsis(hit.before, text.width() - match_w, m);
  const float before_w = before.empty() ? 0.0f : m.ui_text_width(before, TextStyle::BodyMedium);
  const std::string after = fit_with_ellipsis(hit.after, text.width() - match_w - before_w, m);
  float x = text.x0;
  parts::text_at(frame, before, ThemeToken::TextMuted, TextStyle::BodyMedium, text, x, m);
  x += before_w;
  if (!match.empty()) {
    const float f3 = parts::font_h(m, TextStyle::BodyMedium);
    // The highlight is as high as the font and centred in the row, so a row 30 high with a font of
    // 18 starts it 6 down.
    const float top = row.y0 + (row.height() - f3) * 0.5f;
    dozu_du::frame_push_fill(frame, {x, top, x + match_w, top + f3}, ThemeToken::ElementSelected, 2.0f * s);
    parts::text_at(frame, match, ThemeToken::Text, TextStyle::BodyMedium, text, x, m);
  }
  x += match_w;
  parts::text_at(frame, after, ThemeToken::TextMuted, TextStyle::BodyMedium, text, x, m);
}

// Paints just the rows in view of one flat list, in which each group header is a row and the hits
// of an expanded group follow it. Two loops number the rows, one to count and one to paint, and
// they must agree. An expanded group with 3 hits followed by a collapsed one takes rows 0 to 3 and
// row 4, which makes 5.
void paint_results(Frame& frame, const Rect& list_rect, const FindPanelState& p, const UiState& state,
                   const TextMeasure& m) {
  const float s = parts::scale_of(m);
  std::uint64_t count = 0;
  std::optional<std::uint64_t> active_row;
  for (const FindResultGroup& g : *p.groups) {
    ++count;
    if (!g.expanded) continue;
    for (const FindResultRow& r : g.rows) {
      // Taken before the increment, so it is the row's zero-based index. A hit inside a collapsed
      // group is never reached, and active_row then stays empty.
      if (p.active_hit == r.id) active_row = count;
      ++count;
    }
  }
  if (count == 0 || !fits(list_rect)) return;
  float rh = 8.0f * s + parts::font_h(m, TextStyle::LabelLarge);
  // A zero, infinite or NaN height would spoil each row position worked out from it, so one pixel
  // stands in.
  if (!std::isnormal(rh) || rh < 0.0f) rh = 1.0f;
  dozu_du::frame_push_scroll_area(frame, dozu_du::ScrollId::FindResults, list_rect);
  Rect rows = list_rect;
  Rect track{};
  const bool bar = list_rect.width() > 30.0f * s;
  // The bar takes its 10 from the rows, so row contents and hit areas end where the track starts.
  // A narrow list keeps its full width for the rows.
  if (bar) {
    track = {list_rect.x1 - 10.0f * s, list_rect.y0, list_rect.x1, list_rect.y1};
    rows.x1 = track.x0;
  }
  dozu_du::ListScroll scroll{0, 0.0f, rh};
  // A stored scroll position wins over the active hit, so scrolling away from that hit is not
  // undone by the next paint. The position is clamped because the list may have become shorter
  // since it was set. With neither, the list starts at its top.
  if (p.scroll) {
    dozu_du::list_clamp_scroll(scroll, count, *p.scroll, list_rect.height());
  } else if (active_row) {
    dozu_du::list_scroll_to_row(scroll, *active_row, count, list_rect.height());
  }
  const float content = rh * static_cast<float>(count);
  frame.content_heights.emplace_back(dozu_du::ScrollId::FindResults, content);
  const auto [from, to] = dozu_du::list_visible_range(scroll, count, list_rect.height());
  // The y of row 0, which lies above the list once it is scrolled. With the list at 100, rows of
  // 20, first 3 and offset 5, it is 100 - 60 - 5 = 35, and row 3 runs from 95 to 115.
  const float top = list_rect.y0 - static_cast<float>(scroll.first) * rh - scroll.offset;
  const i18n::Strings& strings = strings_of(state);
  std::uint64_t index = 0;
  // A row ends exactly where the next begins, so neighbours never overlap
  // by a rounding; a sliver cut by the list's edge too thin to hit is left
  // out.
  const auto row_rect = [&](std::uint64_t i) {
    const float y = top + static_cast<float>(i) * rh;
    const float next = top + static_cast<float>(i + 1) * rh;
    const Rect r{rows.x0, std::max(y, list_rect.y0), rows.x1, std::min(next, list_rect.y1)};
    // In that example row 3 is cut to 100..115 and kept, as 15 is at least 10; with an offset of
    // 12 only 8 would remain and it is dropped. Taking the smaller of rh and the limit lets lists
    // with rows under 10 high show them too. The callers recognise a dropped row by fits failing
    // on the empty rectangle.
    return r.height() >= std::min(rh, kMinRowSlice) ? r : Rect{};
  };
  // Rows out of view are still walked, as index has to move past them to stay in step with the
  // count made above.
  for (std::size_t gi = 0; gi < p.groups->size(); ++gi) {
    const FindResultGroup& g = (*p.groups)[gi];
    if (index >= from && index < to) {
      const Rect row = row_rect(index);
      if (fits(row)) {
        const Rect box{row.x0, row.y0, row.x0 + 18.0f * s, row.y1};
        dozu_du::frame_push_icon(frame, dozu_du::centred_square(box, 0.65f),
                                 g.expanded ? IconId::ChevronDown : IconId::ChevronRight,
                                 ThemeToken::TextMuted);
        // The id carries the group's position in the list rather than its page number, so it holds
        // only for this order of groups.
        const WidgetId id = find_id(FindKind::Group, static_cast<std::uint32_t>(gi));
        dozu_du::frame_push_state_fill(frame, row, false, hovered(state, id), ThemeToken::ElementHover, 0.0f);
        dozu_du::frame_push_hit(frame, row, id);
        const std::string label =
            i18n::fill_template(strings.find.group_page, {{"n", std::to_string(g.page)}});
        parts::text_at(frame, label, ThemeToken::Text, TextStyle::LabelLarge,
                       {box.x1, row.y0, row.x1 - 30.0f * s, row.y1}, box.x1, m);
        // Limited to the row's height, so that the badge stays inside a row cut by the list's
        // edge.
        const float bh = std::min(row.height(), parts::font_h(m, TextStyle::LabelSmall) + 4.0f * s);
        const Rect badge{row.x1 - 26.0f * s, row.y0 + (row.height() - bh) * 0.5f, row.x1,
                         row.y0 + (row.height() + bh) * 0.5f};
        dozu_du::frame_push_fill(frame, badge, ThemeToken::ElementSelected, badge.height() * 0.5f);
        dozu_du::paint_label_centered(
            frame, {std::to_string(g.rows.size()), ThemeToken::Text, TextStyle::LabelSmall}, badge, m);
      }
    }
    ++index;
    if (!g.expanded) continue;
    for (const FindResultRow& hit : g.rows) {
      if (index >= from && index < to) {
        const Rect row = row_rect(index);
        if (fits(row)) paint_result_row(frame, row, hit, p, state, m);
      }
      ++index;
    }
  }
  if (bar) {
    const dozu_du::ScrollbarSizes sizes{10.0f * s, 10.0f * s, 18.0f * s};
    // The scroll position again in pixels, to compare with the content height: first 3, rows of 20
    // and offset 5 make 65.
    const float offset = static_cast<float>(scroll.first) * rh + scroll.offset;
    // Without a thumb nothing is pushed for the bar, although the rows have already given up its
    // width.
    if (const std::optional<Rect> thumb =
            dozu_du::scroll_thumb_span(track, sizes, content, list_rect.height(), offset)) {
      dozu_du::frame_push_fill(frame, *thumb, ThemeToken::Border, thumb->width() * 0.5f);
      dozu_du::frame_push_scroll_viewport(frame, dozu_du::ScrollId::FindResults,
                                          dozu_du::ScrollAxis::Vertical, *thumb);
    }
  }
}

// Stacks the panel's rows from the top, with y as the next free position. A row that does not fit
// is skipped without moving y, so a lower one further down may still use the space: with 40 left,
// a find field 48 high is left out but the 22 high row of the more button is painted.
void paint_find_panel(Frame& frame, const Rect& area, const FindPanelState& p, const UiState& state,
                      const TextMeasure& m) {
  const float s = parts::scale_of(m);
  const i18n::Strings& strings = strings_of(state);
  const float w = area.width();
  float y = area.y0;
  const auto room = [&](float h) { return y + h <= area.y1; };

  // The find row.
  const float trailing = 66.0f * s;
  // The width must match the field rectangle below, which starts 24 in from the left and runs to
  // the right edge.
  float h = field_height(p.find_edit, w - 24.0f * s, trailing, m);
  if (room(h)) {
    // Buttons keep to 28 beside a field that has grown to several lines, and so stay level with
    // its first line.
    const float bh = std::min(28.0f * s, h);
    icon_button(frame, {area.x0, y, area.x0 + 18.0f * s, y + bh}, find_id(FindKind::Expand),
                p.expanded ? IconId::ChevronDown : IconId::ChevronRight, state, m);
    const Rect field{area.x0 + 24.0f * s, y, area.x1, y + h};
    const WidgetId id = find_id(FindKind::FindField);
    const auto [text, trail] = field_frame(frame, field, id, trailing, s);
    if (fits(text)) {
      dozu_du::text_field_paint(
          {p.find_edit, kFindFieldVisibleLines, TextStyle::BodyMedium, nullptr}, frame, text,
          {strings.find.placeholder, p.focus == FindKind::FindField, p.caret_visible}, m);
    }
    // Divides the area actually granted, which in a narrow field is less than the 66 asked for, so
    // the three toggles shrink together.
    const float tw = trail.width() / 3.0f;
    const std::pair<FindKind, std::pair<const std::string*, bool>> toggles[] = {
        {FindKind::ToggleCase, {&strings.find.toggle_case, p.query.match_case}},
        {FindKind::ToggleWord, {&strings.find.toggle_word, p.query.whole_word}},
        {FindKind::ToggleMarks, {&strings.find.toggle_marks, p.query.ignore_marks}}};
    for (std::size_t i = 0; i < 3; ++i) {
      const float x = trail.x0 + tw * static_cast<float>(i);
      toggle(frame, {x, y, x + tw, y + bh}, find_id(toggles[i].first), *toggles[i].second.first,
             toggles[i].second.second, state, m);
    }
    y += h + 8.0f * s;
  }

  // The replace row.
  if (p.expanded) {
    const float b = 16.0f * s + m.ui_text_width(strings.find.replace_all_label, TextStyle::LabelLarge);
    // The 18 and 12 add up to the 30 the field loses besides the button: 24 of indent on the left
    // and a gap of 6 before the button.
    h = field_height(p.replace_edit, w - 18.0f * s - 12.0f * s - b, 22.0f * s, m);
    if (room(h)) {
      const float bh = std::min(28.0f * s, h);
      const Rect field{area.x0 + 24.0f * s, y, area.x1 - b - 6.0f * s, y + h};
      const WidgetId id = find_id(FindKind::ReplaceField);
      // In a narrow panel the field goes first; the button after it is painted regardless.
      if (fits(field)) {
        const auto [text, trail] = field_frame(frame, field, id, 22.0f * s, s);
        if (fits(text)) {
          dozu_du::text_field_paint(
              {p.replace_edit, kFindFieldVisibleLines, TextStyle::BodyMedium, nullptr}, frame, text,
              {strings.find.replace_placeholder, p.focus == FindKind::ReplaceField, p.caret_visible}, m);
        }
        toggle(frame, {trail.x0, y, trail.x1, y + bh}, find_id(FindKind::ToggleKeepCase),
               strings.find.toggle_keep_case, p.keep_case, state, m);
      }
      dozu_du::ControlSpec all;
      all.id = find_id(FindKind::ReplaceAll);
      all.radius = 8.0f * s;
      all.content = std::string_view(strings.find.replace_all_label);
      all.centred = true;
      all.hovered = hovered(state, all.id);
      dozu_du::paint_control(frame, all, {area.x1 - b, y, area.x1, y + bh}, m);
      y += h + 8.0f * s;
    }
  }

  // The more row and the advanced box.
  if (room(22.0f * s)) {
    icon_button(frame, {area.x1 - 22.0f * s, y, area.x1, y + 22.0f * s}, find_id(FindKind::More),
                p.advanced ? IconId::ChevronDown : IconId::MoreHorizontal, state, m);
    // Moves on by 4 more than the height tested, so y can end up just below the area. The checks
    // further down cope with a negative rest.
    y += 26.0f * s;
  }
  if (p.advanced) {
    const float r = 4.0f * s + parts::font_h(m, TextStyle::LabelLarge);
    // Four rows of r hold the title and the three scopes, and the small line closes the box. With
    // fonts of 16 and 12 at scale 1, r is 20 and the box is 80 + 12 + 16 = 108 high.
    const float box_h = 4.0f * r + parts::font_h(m, TextStyle::LabelSmall) + 16.0f * s;
    if (box_h < area.y1 - y) {
      const Rect box{area.x0, y, area.x1, y + box_h};
      dozu_du::frame_push_stroke(frame, box, ThemeToken::BorderSubtle, s, 8.0f * s);
      const Rect in{box.x0 + 8.0f * s, box.y0 + 4.0f * s, box.x1 - 8.0f * s, box.y1};
      float ry = in.y0;
      parts::text_at(frame, strings.find.advanced_title, ThemeToken::Text, TextStyle::LabelLarge,
                     {in.x0, ry, in.x1, ry + r}, in.x0, m);
      ry += r;
      const std::pair<FindKind, const std::string*> scopes[] = {
          {FindKind::ScopeAll, &strings.find.scope_all},
          {FindKind::ScopeSelection, &strings.find.scope_selection},
          {FindKind::ScopeNoHf, &strings.find.scope_no_hf}};
      // The loop index is compared with the numeric value of p.scope, so the order of the array
      // has to follow the values of that enum.
      for (std::uint8_t i = 0; i < 3; ++i) {
        toggle(frame, {in.x0, ry, in.x1, ry + r}, find_id(scopes[i].first), *scopes[i].second,
               static_cast<std::uint8_t>(p.scope) == i, state, m);
        ry += r;
      }
      dozu_du::paint_label_fitted(frame,
                                  {strings.find.regex_soon, ThemeToken::TextMuted, TextStyle::LabelSmall},
                                  {in.x0, ry, in.x1, in.y1 - 4.0f * s}, "…", m);
      y += box_h + 8.0f * s;
    }
  }

  // The summary and the results.
  const float sh = 4.0f * s + parts::font_h(m, TextStyle::LabelLarge);
  if (room(sh)) {
    parts::text_at(frame, summary_text(p, strings, state.lang), ThemeToken::TextMuted, TextStyle::LabelLarge,
                   {area.x0, y, area.x1, y + sh}, area.x0, m);
    y += sh + 8.0f * s;
  }
  if (y < area.y1) paint_results(frame, {area.x0, y, area.x1, area.y1}, p, state, m);
}

}  // namespace

// Returns the text whole if it fits, shortened if it does not, and empty if not even the ellipsis
// has room. Widths are measured in BodyMedium, so a caller that paints in another style would get
// a wrong fit. The negated test also sends a NaN width to the empty result.
std::string fit_with_ellipsis(std::string_view text, float width, const TextMeasure& m) {
  if (text.empty() || !(width > 0.0f)) return {};
  if (m.ui_text_width(text, TextStyle::BodyMedium) <= width) return std::string(text);
  if (width < m.ui_text_width("…", TextStyle::BodyMedium)) return {};
  return dozu_du::fit_text(text, TextStyle::BodyMedium, "…", width, m);
}

void paint_sidebar(Frame& frame, const Rect& rect, dozu_du::Side side, const UiState& state,
                   const TextMeasure& m) {
  if (!fits(rect)) return;
  const float s = parts::scale_of(m);
  const i18n::Strings& strings = strings_of(state);
  dozu_du::frame_push_fill(frame, rect, ThemeToken::PanelBackground, 0.0f);
  // The splitter strip lies inside the panel, on the right of the left one and on the left of the
  // right one, and is never wider than the panel itself.
  const float strip_w = std::min(6.0f * s, rect.width());
  const bool left = side == dozu_du::Side::Left;
  const Rect strip = left ? Rect{rect.x1 - strip_w, rect.y0, rect.x1, rect.y1}
                          : Rect{rect.x0, rect.y0, rect.x0 + strip_w, rect.y1};
  const WidgetId splitter = WidgetId::splitter(side);
  // The drag counts as well as the hover, which keeps the strip lit when the pointer runs ahead of
  // it.
  const bool active = hovered(state, splitter) || state.splitter_drag == side;
  const float line = std::min(s, strip_w);
  const Rect edge = left ? Rect{strip.x1 - line, strip.y0, strip.x1, strip.y1}
                         : Rect{strip.x0, strip.y0, strip.x0 + line, strip.y1};
  if (active) dozu_du::frame_push_tinted_fill(frame, strip, ThemeToken::Text, InteractionState::Hover, 0.0f);
  dozu_du::frame_push_fill(frame, edge, active ? ThemeToken::Border : ThemeToken::BorderSubtle, 0.0f);
  dozu_du::frame_push_hit(frame, strip, splitter);
  // The content ends where the strip begins, so the two hit areas do not compete.
  Rect inner = left ? Rect{rect.x0, rect.y0, strip.x0, rect.y1} : Rect{strip.x1, rect.y0, rect.x1, rect.y1};
  if (!left) {
    paint_right(frame, inner, strings, m);
    return;
  }
  // The tab strip.
  const float tab_h = std::min(34.0f * s, inner.height());
  const std::pair<dozu_du::SidebarTabId, const std::string*> tabs[] = {
      {dozu_du::SidebarTabId::Outline, &strings.sidebar.tab_outline},
      {dozu_du::SidebarTabId::Pages, &strings.sidebar.tab_pages},
      {dozu_du::SidebarTabId::Find, &strings.find.tab}};
  // Values above 1 all select the find tab, so an unexpected number still gives a valid index into
  // the tabs.
  const std::uint8_t active_tab = state.left_tab <= 1 ? state.left_tab : 2;
  const float tw = inner.width() / 3.0f;
  for (std::uint8_t i = 0; i < 3; ++i) {
    const Rect tab{inner.x0 + tw * i, inner.y0, inner.x0 + tw * (i + 1), inner.y0 + tab_h};
    const WidgetId id = WidgetId::sidebar_tab(tabs[i].first);
    dozu_du::frame_push_state_fill(frame, tab, i == active_tab, hovered(state, id), ThemeToken::ElementHover,
                                   4.0f * s);
    dozu_du::frame_push_hit(frame, tab, id);
    dozu_du::paint_label_centered(frame, {*tabs[i].second, ThemeToken::Text, TextStyle::LabelLarge}, tab, m);
  }
  // The side padding is applied after the tabs, which therefore span the full width while the
  // content below is inset.
  inner.y0 += tab_h;
  inner.x0 += 12.0f * s;
  inner.x1 -= 12.0f * s;
  if (!fits(inner)) return;
  if (active_tab != 2) {
    coming_soon(frame, inner, strings, m);
    return;
  }
  // Mixing the stored state with a default one makes this argument a temporary that lasts until
  // the call returns, so paint_find_panel must not leave references to it behind.
  paint_find_panel(frame, inner, state.find_panel ? *state.find_panel : FindPanelState{}, state, m);
}

}  // namespace viewer::ui
