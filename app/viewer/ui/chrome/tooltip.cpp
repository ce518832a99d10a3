/*
 * Finds the text for the widget in state.tooltip_target, wraps it and draws it near that widget.
 * paint_tooltip drives the rest: a text registered in frame.tooltips comes first, and
 * element_tooltip_text is the fallback. It looks up both frame.tooltips and frame.regions, so the
 * widgets must have filled them before it runs. Wrapping, cutting and drawing use the same text
 * style, so the measured widths match what is painted.
 */
#include <algorithm>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/parts.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::ui {

namespace {

using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using dozu_du::WidgetKind;
using parts::fits;

// Splits at spaces and skips the empty pieces, so "a  b" gives "a" and "b". The views point into
// text, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? text.size() : space;
    if (end > at) words.push_back(text.substr(at, end - at));
    if (space == std::string_view::npos) break;
    at = space + 1;
  }
  return words;
}

// The find panel's buttons, several of them icons alone.
std::optional<std::string> find_tooltip(dozu_du::FindKind kind, const i18n::Strings& strings) {
  using dozu_du::FindKind;
  const auto& f = strings.find;
  switch (kind) {
    case FindKind::Expand:
      return std::string(f.tt_expand);
    case FindKind::ToggleCase:
      return std::string(f.tt_case);
    case FindKind::ToggleWord:
      return std::string(f.tt_word);
    case FindKind::ToggleMarks:
      return std::string(f.tt_marks);
    case FindKind::ToggleKeepCase:
      return std::string(f.tt_keep_case);
    case FindKind::ReplaceAll:
      return std::string(f.tt_replace_all);
    case FindKind::More:
      return std::string(f.tt_more);
    case FindKind::ReplaceHit:
      return std::string(f.tt_replace_hit);
    case FindKind::ExcludeHit:
      return std::string(f.tt_exclude_hit);
    case FindKind::Group:
      return std::string(f.tt_group);
    case FindKind::ScopeAll:
      return std::string(f.tt_scope_all);
    case FindKind::ScopeSelection:
      return std::string(f.tt_scope_selection);
    case FindKind::ScopeNoHf:
      return std::string(f.tt_scope_no_hf);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> element_tooltip_text(const dozu_du::WidgetId& id, const UiState& state,
                                                const i18n::Strings& strings) {
  switch (id.kind()) {
    case WidgetKind::Tool:
      return toolbar_slot_label(id.tool_id(), strings, true);
    case WidgetKind::ToastClose:
      return std::string(strings.ui.toast_close);
    case WidgetKind::Find:
      return find_tooltip(id.find_id().kind, strings);
    case WidgetKind::Pref:
      if (id.pref_id().kind == dozu_du::PrefKind::ThemeInstall)
        return std::string(strings.prefs.theme_install);
      return std::nullopt;
    default:
      (void)state;
      return std::nullopt;
  }
}

// Greedy wrap that gives at least one line per paragraph. A paragraph that fits, or has no space
// to break at, is kept as it is, so a returned line can be wider than max_width and the caller
// must cope.
std::vector<std::string> wrap_ui_text(std::span<const std::string> paragraphs, TextStyle style,
                                      const TextMeasure& m, float max_width) {
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    if (m.ui_text_width(paragraph, style) <= max_width || paragraph.find(' ') == std::string::npos) {
      lines.push_back(paragraph);
      continue;
    }
    const bool bullet = paragraph.size() > 3 && paragraph.starts_with("\u2022 ");
    // Continuation lines of a bulleted paragraph start two spaces in; other paragraphs get no
    // indent.
    const std::string indent = bullet ? "  " : "";
    std::string line;
    bool first = true;
    for (const std::string_view word : words_of(paragraph)) {
      // The first word is taken without measuring, since an empty line offers no earlier place to
      // break.
      if (line.empty() || line == indent) {
        line += word;
        continue;
      }
      std::string wider = line + " " + std::string(word);
      if (m.ui_text_width(wider, style) <= max_width) {
        line = std::move(wider);
      } else {
        lines.push_back(std::move(line));
        line = indent + std::string(word);
        first = false;
      }
    }
    (void)first;
    lines.push_back(std::move(line));
  }
  return lines;
}

void paint_tooltip(Frame& frame, const UiState& state, const TextMeasure& m) {
  if (!state.tooltip_target) return;
  const dozu_du::WidgetId& target = *state.tooltip_target;
  std::optional<std::string> text;
  // The first matching entry with an accessor wins; entries with a null accessor are passed over.
  // An empty text from an accessor still blocks the fallback, and then nothing is drawn.
  for (const auto& [id, accessor] : frame.tooltips) {
    if (id == target && accessor != nullptr) {
      text = std::string(accessor(state.lang == i18n::Lang::En ? 1 : 0));
      break;
    }
  }
  const i18n::Strings& strings = strings_of(state);
  if (!text) text = element_tooltip_text(target, state, strings);
  if (!text || text->empty()) return;
  const auto region = std::find_if(frame.regions.begin(), frame.regions.end(),
                                   [&](const dozu_du::HitRegion& r) { return r.id == target; });
  // Without a hit region in this frame there is no rectangle to place the tooltip against.
  if (region == frame.regions.end()) return;
  const Rect e = region->rect;
  const Rect v = frame.notice_area;
  const float s = parts::scale_of(m);
  const float line_h = parts::font_h(m, TextStyle::LabelSmall);
  const float max_w = std::min(320.0f * s, v.width());
  // The text width leaves 8 units of padding on each side: at scale 1 in a wide area, 320 - 16 =
  // 304. The floor of 1 keeps it positive in a very narrow area.
  const float t = std::max(max_w - 16.0f * s, 1.0f);
  std::vector<std::string> lines =
      wrap_ui_text(std::span<const std::string>(&*text, 1), TextStyle::LabelSmall, m, t);
  // Surplus lines are joined onto the third instead of being dropped, so that it overflows and the
  // loop below shortens it with the ellipsis.
  if (lines.size() > 3) {
    for (std::size_t i = 3; i < lines.size(); ++i) lines[2] += " " + lines[i];
    lines.resize(3);
  }
  float widest = 0.0f;
  for (std::string& line : lines) {
    // This also catches a single long word that wrap_ui_text could not break.
    if (m.ui_text_width(line, TextStyle::LabelSmall) > t) {
      line = dozu_du::fit_text(line, TextStyle::LabelSmall, strings.ui.ellipsis, t, m);
    }
    widest = std::max(widest, m.ui_text_width(line, TextStyle::LabelSmall));
  }
  const float w = std::min(max_w, 16.0f * s + widest);
  const float h = 8.0f * s + static_cast<float>(lines.size()) * line_h;
  if (w > v.width()) return;
  // Below the widget by preference, above it if the bottom edge is passed, and not at all if
  // neither fits. At scale 1, with a widget from 700 to 730, height 24 and an area ending at 740,
  // 736 + 24 is too low, so y becomes 700 - 6 - 24 = 670.
  float y = e.y1 + 6.0f * s;
  if (y + h > v.y1) {
    y = e.y0 - 6.0f * s - h;
    if (y < v.y0) return;
  }
  float x = (e.x0 + e.x1) * 0.5f - w * 0.5f;
  // Centred on the widget, then pushed inside the area: a width of 116 centred on 20 would start
  // at -38 and moves to the left edge.
  x = std::max(v.x0, std::min(x, v.x1 - w));
  const Rect box{x, y, x + w, y + h};
  if (!fits(box)) return;
  // Every early return lies above this, so an overlay is begun only when there is a tooltip to
  // draw.
  dozu_du::frame_begin_overlay(frame);
  dozu_du::frame_push_shadow(frame, box, 4.0f * s);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float top = box.y0 + 4.0f * s + static_cast<float>(i) * line_h;
    parts::text_at(frame, lines[i], ThemeToken::Text, TextStyle::LabelSmall,
                   {box.x0 + 8.0f * s, top, box.x1, top + line_h}, box.x0 + 8.0f * s, m);
  }
}

}  // namespace viewer::ui
