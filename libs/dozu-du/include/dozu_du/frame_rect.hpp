#pragma once
// The rectangle, point and hit-region records of a frame.

#include <cmath>
#include <cstdint>
#include <string>

#include "dozu_du/frame_ids.hpp"

namespace dozu_du {

// Left, top, right, bottom in pixels, y downwards.
struct Rect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;

  constexpr float width() const noexcept { return x1 - x0; }
  constexpr float height() const noexcept { return y1 - y0; }
  bool operator==(const Rect&) const = default;
};

// Whether every corner is a finite number: a rectangle that is not draws nothing.
inline bool finite_rect(const Rect& r) noexcept {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// All four finite, x0 < x1 and y0 < y1.
bool rect_is_valid(const Rect& rect) noexcept;

// "Rect({x0}, {y0}, {width}×{height})" in the default float formatting.
std::string rect_text(const Rect& rect);

// A point in window pixels; for text runs the start of the baseline.
struct WindowPx {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const WindowPx&) const = default;
};

struct HitRegion {
  Rect rect;
  WidgetId id = WidgetId::plain(WidgetKind::MenuTop);
  bool operator==(const HitRegion&) const = default;
};

}  // namespace dozu_du
