/*
 * Shares layout scale, rectangle tests, text pushing and hover comparison between painters; the
 * functions are stateless, and text_at alone writes, into the frame it is handed.
 */
#pragma once
// Small helpers the chrome painters share.

#include <algorithm>
#include <cmath>

#include <dozu_du/frame.hpp>
#include <dozu_du/widget.hpp>

namespace viewer::ui::parts {

using dozu_du::Rect;
using dozu_du::TextStyle;

inline float scale_of(const dozu_du::TextMeasure& m) { return m.scale_px(1.0f); }
// The drawn height of a text style.
inline float font_h(const dozu_du::TextMeasure& m, TextStyle style) { return m.ui_font_px(style); }

inline bool fits(const Rect& r) { return dozu_du::rect_is_valid(r); }
inline bool finite(const Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}
// Edges that merely touch do not overlap: with a.x1 and b.x0 both 10, b.x0 < a.x1 fails. An
// invalid rectangle overlaps nothing.
inline bool overlaps(const Rect& a, const Rect& b) {
  return fits(a) && fits(b) && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

inline void text_at(dozu_du::Frame& frame, std::string_view text, dozu_du::ThemeToken token, TextStyle style,
                    const Rect& rect, float x, const dozu_du::TextMeasure& m) {
  dozu_du::frame_push_text(frame, dozu_du::TextLabel{text, token, style}, rect, x, m);
}

// With nothing hovered the answer is false, so callers need no check of their own.
inline bool hovered_is(const std::optional<dozu_du::WidgetId>& hovered, const dozu_du::WidgetId& id) {
  return hovered && *hovered == id;
}

}  // namespace viewer::ui::parts
