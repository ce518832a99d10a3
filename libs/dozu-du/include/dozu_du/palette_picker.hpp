#pragma once
// The colour picker panel of the palette: ten standard swatches, a
// saturation/value square with a hue strip to its right, a hex field and the
// recently used colours. The host owns the picker's state (an `Hsv`, the hex
// field's edit value with the hex filter, the recent list), registers the hit
// regions from the returned layout and draws its own apply button.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/colour.hpp"
#include "dozu_du/frame.hpp"
#include "dozu_du/text_field.hpp"

namespace dozu_du {

// Hue in degrees; saturation and value from 0 to 1.
struct Hsv {
  float h = 0.0f;
  float s = 0.0f;
  float v = 0.0f;
  bool operator==(const Hsv&) const = default;
};

inline constexpr std::array<std::string_view, 10> kPickerStandardColors = {
    "1F2328", "D93025", "E8710A", "F9AB00", "188038", "12A4AF", "1A56C4", "8430CE", "D01884", "FFFFFF"};

// Recent colours kept.
inline constexpr std::size_t kPickerRecentCount = 8;

struct PickerView {
  const dedi_rareravu::LineEdit& hex;
  std::span<const std::string> recent;  // most recent first
  Hsv hsv;
  TextFieldCache* hex_cache = nullptr;
};

struct PickerLayout {
  std::vector<Rect> standard;
  std::vector<Rect> recent;
  Rect sv;
  Rect hue;
  Rect hex;
};

// Opaque colour of an HSV triple: hue wraps (360 is 0, -90 is 270; a hue
// that is not finite counts as 0), saturation and value are clamped.
Rgba hsv_to_rgb(const Hsv& hsv) noexcept;

// (saturation, value) under a point of the square: saturation grows to the
// right, value to the top; (0, 1) for an empty square.
std::pair<float, float> palette_point_to_sv(const Rect& square, float x, float y) noexcept;

// The hue under a point of the strip, which runs along x.
float palette_point_to_hue(const Rect& strip, float x) noexcept;

// The colour text trimmed and upper-cased in front, its older spellings
// dropped, at most eight kept. An empty text leaves the list as it is.
std::vector<std::string> recent_colors_push(std::span<const std::string> recent, std::string_view colour);

PickerLayout palette_paint(const PickerView& view, Frame& frame, const Rect& panel,
                           const TextFieldOptions& hex_options, const TextMeasure& measure);

}  // namespace dozu_du
