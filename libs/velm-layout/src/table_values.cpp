// Number, border and margin readings of the table model.

#include "table_values.hpp"

#include <algorithm>
#include <cmath>

#include <velm_base/colour.hpp>

namespace velm_layout::detail {

// Turns optional values of the document model into the plain numbers and enums the table layout
// works with. Lengths pass through finite_length, which rejects what is missing or not finite and
// clamps the rest; margin_side puts a width type check in front of it, and both margin readers are
// built on that. The enum readers compare against known words and fall back to a default, so a
// missing or unreadable property needs no separate branch in the caller.
std::optional<float> finite_length(const std::optional<velm_wml::WmlMeasure>& measure) {
  const auto number = measure ? measure->number() : std::nullopt;
  if (!number) return std::nullopt;
  // A number beyond a float's range counts as unreadable, as it always has.
  const auto value = static_cast<float>(*number);
  // This has to come before the clamp, which would turn an infinity into the limit and let a NaN
  // through.
  if (!std::isfinite(value)) return std::nullopt;
  return std::clamp(value, -kMaxTableLengthTwips, kMaxTableLengthTwips);
}

float length_or_zero(const std::optional<velm_wml::WmlMeasure>& measure) {
  return finite_length(measure).value_or(0.0f);
}

bool is_dxa_or_untyped(const std::optional<velm_wml::WmlWidthType>& type) {
  return !type || type->value() == velm_wml::WidthType::Dxa;
}

std::uint32_t grid_span_of(const std::optional<velm_wml::WmlGridSpan>& span) {
  const auto value = span ? span->value() : std::nullopt;
  // The minimum is taken in 64 bits, before narrowing; a span of 4294967297 cast first would wrap
  // to 1.
  return value ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, kMaxGridSpan)) : 1;
}

float border_width_from_model(const velm_wml::WmlBorder& border) {
  const auto number = border.sz ? border.sz->number() : std::nullopt;
  // The clamp applies to the eighths, before the conversion, so the result can reach 2.5 times the
  // limit. A size of 4 gives 10 twips.
  const float single =
      number ? std::clamp(static_cast<float>(*number), -kMaxTableLengthTwips, kMaxTableLengthTwips) * 2.5f
             : 0.0f;
  if (!border.val) return single;
  // Tested before the missing size below, so that a "nil" border without a size gives 0 and not
  // the default width.
  if (*border.val == "nil" || *border.val == "none") return 0.0f;
  // A line that is named but given no size is drawn at the default size.
  if (!border.sz) return *border.val == "double" ? kDefaultBorderWidth * 3.0f : kDefaultBorderWidth;
  if (*border.val == "double") return single * 3.0f;
  return single;
}

namespace {

std::optional<float> margin_side(const std::optional<velm_wml::WmlWidth>& width) {
  // A width in another unit counts as absent, not as 0, so the caller can still fall back to
  // another margin.
  if (!width || !is_dxa_or_untyped(width->type)) return std::nullopt;
  return finite_length(width->w);
}

}  // namespace

CellMargins cell_margins_from_model(const velm_wml::WmlMargins& margins) {
  return CellMargins{.left = margin_side(margins.left),
                     .right = margin_side(margins.right),
                     .top = margin_side(margins.top),
                     .bottom = margin_side(margins.bottom)};
}

CellMargins cell_margins_from_kept(
    const std::vector<std::pair<velm_wml::MarginSide, velm_wml::WmlWidth>>& sides) {
  CellMargins margins;
  for (const auto& [side, width] : sides) {
    std::optional<float>* slot = nullptr;
    switch (side) {
      case velm_wml::MarginSide::Left:
        slot = &margins.left;
        break;
      case velm_wml::MarginSide::Right:
        slot = &margins.right;
        break;
      case velm_wml::MarginSide::Top:
        slot = &margins.top;
        break;
      case velm_wml::MarginSide::Bottom:
        slot = &margins.bottom;
        break;
    }
    // A repeated side without a usable width leaves the earlier one standing: left 100 followed by
    // a left of another type stays 100.
    if (const auto value = margin_side(width)) *slot = value;
  }
  return margins;
}

HeightRule height_rule_of(const std::optional<velm_wml::WmlRowHeightRule>& h_rule) {
  const auto value = h_rule ? h_rule->value() : std::nullopt;
  // An empty optional equals no enumerator, so a missing rule falls through both tests to AtLeast.
  if (value == velm_wml::RowHeightRule::Auto) return HeightRule::Auto;
  if (value == velm_wml::RowHeightRule::Exact) return HeightRule::Exact;
  return HeightRule::AtLeast;
}

VMerge vmerge_of(const std::optional<velm_wml::WmlCellMerge>& merge) {
  const auto value = merge ? merge->value() : std::nullopt;
  if (value == velm_wml::CellMerge::Continue) return VMerge::Continue;
  if (value == velm_wml::CellMerge::Restart) return VMerge::Restart;
  return VMerge::None;
}

CellVAlign valign_of(const std::optional<velm_wml::WmlCellAlign>& align) {
  const auto value = align ? align->value() : std::nullopt;
  if (value == velm_wml::CellAlign::Center) return CellVAlign::Center;
  if (value == velm_wml::CellAlign::Bottom) return CellVAlign::Bottom;
  return CellVAlign::Top;
}

std::optional<velm_base::Rgba> shading_of(const std::optional<velm_wml::WmlColour>& fill) {
  return fill ? fill->rgb() : std::nullopt;
}

}  // namespace velm_layout::detail
