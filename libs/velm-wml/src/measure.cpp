// Numeric attributes parsed once where they enter the model.

#include <cmath>

#include <fmt/format.h>

#include <velm_base/number.hpp>
#include <velm_wml/props.hpp>
#include <velm_xmltree/space.hpp>

namespace velm_wml {

WmlMeasure WmlMeasure::from_text(std::string text) {
  WmlMeasure measure;
  const auto number = velm_base::parse_f64(velm_xmltree::trim_xml_space(text));
  if (number && std::isfinite(*number)) measure.number_ = *number;
  measure.text_ = std::move(text);
  return measure;
}

WmlMeasure WmlMeasure::from_whole(std::int64_t value) {
  WmlMeasure measure;
  measure.text_ = fmt::format("{}", value);
  measure.number_ = static_cast<double>(value);
  return measure;
}

std::optional<std::int64_t> WmlMeasure::whole() const noexcept {
  if (!number_) return std::nullopt;
  return velm_base::round_to<std::int64_t>(*number_);
}

}  // namespace velm_wml
