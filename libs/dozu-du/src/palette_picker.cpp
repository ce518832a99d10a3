/*
 * Lays out and paints a colour picker and turns pointer positions back into colour values.
 * palette_paint stacks its parts down the panel, from a row of standard swatches through a
 * saturation and value square beside a hue strip and a hex field to a row of recent colours, and
 * returns their rectangles. A caller can pass the square and the strip from that layout to the two
 * point functions, which reverse the mapping used for the markers. No picker state is kept between
 * calls: the colour comes in with the view, and recent_colors_push returns a new list.
 */
#include "dozu_du/palette_picker.hpp"

#include <algorithm>
#include <cmath>

#include "dozu_du/palette.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"

namespace dozu_du {
namespace {

// Clamped to [0, 1]; a value that is not a number counts as 0.
float unit(float value) noexcept { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

// The hue reduced into [0, 360) by truncated division; not finite: 0.
double reduced_hue(float hue) noexcept {
  if (!std::isfinite(hue)) return 0.0;
  double h = std::fmod(static_cast<double>(hue), 360.0);
  // fmod keeps the sign of its first operand, so -30 is still -30 here and becomes 330.
  if (h < 0.0) h += 360.0;
  // A tiny negative hue plus 360 can round to exactly 360, which lies outside the range.
  return h >= 360.0 ? 0.0 : h;
}

// The clamp comes before the cast because converting an out-of-range double to an 8-bit integer is
// undefined. A value of 0.5 gives 127.5, which rounds to 128.
std::uint8_t channel(double value) noexcept {
  return static_cast<std::uint8_t>(std::clamp(velm_base::round_half_away(value * 255.0), 0.0, 255.0));
}

bool has_area(const Rect& rect) noexcept { return rect.width() > 0.0f && rect.height() > 0.0f; }

// Ignoring a leading "#" and ASCII case.
bool same_colour_text(std::string_view swatch, std::string_view current) noexcept {
  // Just the swatch side loses its "#", so current has to arrive without one; palette_paint strips
  // it beforehand.
  if (!swatch.empty() && swatch.front() == '#') swatch.remove_prefix(1);
  return swatch.size() == current.size() && velm_base::ascii_iequals(swatch, current);
}

// A row of swatches from (x0, top): placed while they fit the panel's width.
template <typename Texts>
std::vector<Rect> swatch_row(Frame& frame, const Texts& texts, const Rect& panel, float top, float size,
                             float gap, float height, std::string_view current, const TextMeasure& measure) {
  std::vector<Rect> rects;
  std::size_t k = 0;
  for (const auto& text : texts) {
    const float x = panel.x0 + static_cast<float>(k) * (size + gap);
    // Negated so that a NaN position also ends the row. With a panel 100 wide, size 20 and gap 6,
    // swatches start at 0, 26, 52 and 78; the next would end at 124 and is left out.
    if (!(x + size <= panel.x1 + 0.5f)) break;
    const Rect rect{x, top, x + size, top + height};
    if (has_area(rect)) {
      frame_push_swatch(frame, rect, std::string_view(text), same_colour_text(text, current), false, measure);
    }
    // Recorded even when nothing was drawn, so that entry k of the result belongs to text k.
    rects.push_back(rect);
    ++k;
  }
  return rects;
}

// Colour samples without outlines, as the square's cells and the strip's
// slices are drawn.
void plain_sample(Frame& frame, const Rect& rect, Rgba colour) {
  static const NullMeasure no_outline;
  const std::string text = hex_color_text(colour);
  frame_push_swatch(frame, rect, std::string_view(text), false, false, no_outline);
}

}  // namespace

// Splits the hue circle into six sectors of 60 degrees: c is the spread between the strongest and
// weakest channel, x the channel that rises or falls within the sector, and m the floor added to
// all three. Hue 90 at full saturation and value gives h = 1.5, x = 0.5 and sector 1, hence (128,
// 255, 0).
Rgba hsv_to_rgb(const Hsv& hsv) noexcept {
  const double h = reduced_hue(hsv.h) / 60.0;
  const double s = unit(hsv.s);
  const double v = unit(hsv.v);
  const double c = v * s;
  double f = std::fmod(h, 2.0);
  if (f < 0.0) f += 2.0;
  const double x = c * (1.0 - std::fabs(f - 1.0));
  const double m = v - c;
  const int sector = std::min(static_cast<int>(std::floor(h)), 5);
  double r = 0.0, g = 0.0, b = 0.0;
  switch (sector) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return Rgba{channel(r + m), channel(g + m), channel(b + m), 255};
}

std::pair<float, float> palette_point_to_sv(const Rect& square, float x, float y) noexcept {
  const float width = square.width();
  const float height = square.height();
  // Without area there is nothing to divide by; the answer is that of the top left corner,
  // saturation 0 and value 1.
  if (!(width > 0.0f) || !(height > 0.0f)) return {0.0f, 1.0f};
  return {unit((x - square.x0) / width), 1.0f - unit((y - square.y0) / height)};
}

// The right edge gives 360, not 0; hsv_to_rgb and the strip's marker reduce that to 0, which is
// the same red.
float palette_point_to_hue(const Rect& strip, float x) noexcept {
  const float width = strip.width();
  if (!(width > 0.0f)) return 0.0f;
  return unit((x - strip.x0) / width) * 360.0f;
}

std::vector<std::string> recent_colors_push(std::span<const std::string> recent, std::string_view colour) {
  const std::string pushed = velm_base::ascii_uppered(velm_base::trim_unicode_white_space(colour));
  // A blank colour adds nothing, but the list is still cut to the limit.
  if (pushed.empty())
    return {recent.begin(),
            recent.begin() + static_cast<std::ptrdiff_t>(std::min(recent.size(), kPickerRecentCount))};
  std::vector<std::string> out = {pushed};
  for (const std::string& entry : recent) {
    if (out.size() >= kPickerRecentCount) break;
    // An older copy of the pushed colour is dropped whatever its case, so the colour moves to the
    // front instead of appearing twice.
    if (velm_base::ascii_uppered(entry) != pushed) out.push_back(entry);
  }
  return out;
}

PickerLayout palette_paint(const PickerView& view, Frame& frame, const Rect& panel,
                           const TextFieldOptions& hex_options, const TextMeasure& measure) {
  const float size = std::max(measure.scale_px(20.0f), 0.0f);
  const float gap = std::max(measure.scale_px(6.0f), 0.0f);
  std::string current = hex_color_text(hsv_to_rgb(view.hsv));
  current.erase(0, 1);
  // Each part takes what it needs of the height left below the previous one.
  auto room_below = [&panel](float top) { return std::max(panel.y1 - top, 0.0f); };
  // Adds the step without passing the panel's bottom: with y1 = 100 and step 6, a part ending at
  // 97 puts the next at 100, where room_below gives 0.
  auto next_top = [&panel](float bottom, float step) {
    return std::min(bottom + step, std::max(panel.y1, bottom));
  };

  PickerLayout out;
  const float row_height = std::max(std::min(size, panel.height()), 0.0f);
  out.standard =
      swatch_row(frame, kPickerStandardColors, panel, panel.y0, size, gap, row_height, current, measure);

  const float square_top = next_top(panel.y0 + row_height, gap);
  const float square_height = std::min(measure.scale_px(132.0f), room_below(square_top));
  out.hue = Rect{panel.x1 - measure.scale_px(16.0f), square_top, panel.x1, square_top + square_height};
  // The square gets the width left of the strip; on a narrow panel it shrinks to zero width and is
  // not drawn.
  out.sv = Rect{panel.x0, square_top, std::max(out.hue.x0 - gap, panel.x0), square_top + square_height};

  const float cell_w = out.sv.width() / 12.0f;
  const float cell_h = out.sv.height() / 12.0f;
  if (has_area(out.sv)) {
    for (int row = 0; row < 12; ++row) {
      for (int column = 0; column < 12; ++column) {
        const Rect cell{out.sv.x0 + static_cast<float>(column) * cell_w,
                        out.sv.y0 + static_cast<float>(row) * cell_h,
                        out.sv.x0 + static_cast<float>(column + 1) * cell_w,
                        out.sv.y0 + static_cast<float>(row + 1) * cell_h};
        // Dividing by 11 lets the outer cells reach the limits: column 11 has saturation 1 and row
        // 11 has value 0.
        plain_sample(frame, cell,
                     hsv_to_rgb({view.hsv.h, static_cast<float>(column) / 11.0f,
                                 1.0f - static_cast<float>(row) / 11.0f}));
      }
    }
    const float cx = out.sv.x0 + unit(view.hsv.s) * out.sv.width();
    const float cy = out.sv.y0 + (1.0f - unit(view.hsv.v)) * out.sv.height();
    const float marker = std::clamp(2.0f * std::min(cell_w, cell_h), 4.0f, 8.0f);
    frame_push_stroke(frame, {cx - marker / 2.0f, cy - marker / 2.0f, cx + marker / 2.0f, cy + marker / 2.0f},
                      ThemeToken::AccentForeground, 1.5f, marker / 2.0f);
  }
  if (has_area(out.hue)) {
    const float slice = out.hue.width() / 24.0f;
    for (int k = 0; k < 24; ++k) {
      const Rect rect{out.hue.x0 + static_cast<float>(k) * slice, out.hue.y0,
                      out.hue.x0 + static_cast<float>(k + 1) * slice, out.hue.y1};
      // 24 slices of 15 degrees cover the circle; slice 8 shows hue 120, pure green.
      plain_sample(frame, rect, hsv_to_rgb({static_cast<float>(k) * 15.0f, 1.0f, 1.0f}));
    }
    const float x = out.hue.x0 + out.hue.width() * static_cast<float>(reduced_hue(view.hsv.h) / 360.0);
    frame_push_fill(frame, {x - 1.5f, out.hue.y0 - 2.0f, x + 1.5f, out.hue.y1 + 2.0f},
                    ThemeToken::AccentForeground, 1.5f);
  }

  const float hex_top = next_top(out.sv.y1, gap);
  out.hex = Rect{panel.x0, hex_top, panel.x0 + std::min(measure.scale_px(96.0f), panel.width()),
                 hex_top + std::min(measure.scale_px(20.0f), room_below(hex_top))};
  if (has_area(out.hex)) {
    text_field_paint({view.hex, 1, TextStyle::BodyMedium, view.hex_cache}, frame, out.hex, hex_options,
                     measure);
  }

  const float recent_top = next_top(out.hex.y1, gap);
  const float recent_height = std::min(size, room_below(recent_top));
  out.recent = swatch_row(frame, view.recent, panel, recent_top, size, gap, recent_height, current, measure);
  return out;
}

}  // namespace dozu_du
