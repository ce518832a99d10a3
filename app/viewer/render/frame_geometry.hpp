#pragma once
// The shapes the frame painters share: whole-pixel snapping, rounded
// rectangles filled and stroked inside their bounds, and the dots of a
// dotted strip. The GPU scene builds the same shapes from these.

#include <cstdint>
#include <optional>
#include <vector>

#include "dozu_du/frame.hpp"
#include "dozu_du/frame_rect.hpp"
#include "dozu_du/frame_style.hpp"
#include "dozu_du/theme.hpp"
#include "dozu_du/vector_path.hpp"

struct _cairo;

namespace viewer::render {

// A solid colour, straight alpha, each channel 0..1.
using Paint = velm_base::RgbaF;

Paint paint_of(dozu_du::Rgba colour) noexcept;

// Each finite coordinate rounded to the nearest whole pixel, halves away
// from zero; others left as they are (and then fail validity).
dozu_du::Rect snap_rect(const dozu_du::Rect& rect) noexcept;

// A quarter circle per corner, each one cubic; none when the path cannot be
// bounded (non-finite coordinates).
std::optional<dozu_du::VectorPath> rounded_rect_path(const dozu_du::Rect& rect, float radius);

// A rounded rectangle as the painters draw it: corners already snapped and
// clamped, the radius already limited.
struct RoundedRect {
  dozu_du::Rect r;
  float radius = 0.0f;
};

// The filled shape: snapped, at most half the shorter side round; none for
// a degenerate rectangle.
std::optional<RoundedRect> fill_shape(const dozu_du::Rect& rect, float radius) noexcept;
// The stroke's centre line (see `stroke_rounded_rect`); none when nothing
// would be drawn.
std::optional<RoundedRect> stroke_centre_line(const dozu_du::Rect& rect, float width, float radius) noexcept;

// A selected swatch's mark: the toolkit's marker with a NaN size taken as
// 1, drawn with corners of half the swatch's radius (4 × scale).
struct SwatchMark {
  dozu_du::Rect r;
  dozu_du::ThemeToken token = dozu_du::ThemeToken::Text;
  float radius = 0.0f;
};
inline constexpr float kSwatchCorner = 4.0f;
SwatchMark swatch_mark(const dozu_du::cmd::Swatch& swatch, float scale);

// The opacity of a state layer over a colour of this alpha (8, 10, 10 or 16
// percent by state).
float state_layer_alpha(std::uint8_t alpha, dozu_du::InteractionState state) noexcept;

void fill_rounded_rect(_cairo* cr, const dozu_du::Rect& rect, const Paint& paint, float radius);
// The stroke stays inside the rectangle: its centre line is the rectangle
// inset by half the width, with the radius reduced to match.
void stroke_rounded_rect(_cairo* cr, const dozu_du::Rect& rect, const Paint& paint, float width,
                         float radius);

// The dots of a dotted strip; nothing for an invalid rectangle or one whose
// dots would be too many to be anything but a degenerate strip.
std::vector<dozu_du::Rect> pattern_cells(const dozu_du::Rect& rect);

// Fills the path with the non-zero rule in the paint under cairo's current
// transform.
void fill_path(_cairo* cr, const dozu_du::VectorPath& path, const Paint& paint);

}  // namespace viewer::render
