// Numeric, colour and keyword attributes parsed once where they enter the
// model.

#include <cmath>

#include <fmt/format.h>

#include <velm_base/ascii.hpp>
#include <velm_base/colour.hpp>
#include <velm_base/number.hpp>
#include <velm_wml/props.hpp>
#include <velm_xmltree/space.hpp>

namespace velm_wml {

// The text is stored as written while the number comes from the trimmed view: " 12 " keeps its
// spaces, has the number 12 and is not bare.
WmlMeasure WmlMeasure::from_text(std::string text) {
  WmlMeasure measure;
  const std::string_view trimmed = velm_xmltree::trim_xml_space(text);
  const auto number = velm_base::parse_f64(trimmed);
  // Text that is no number, or an infinite or NaN one, leaves `number_` unset, and whole() then
  // yields nothing.
  if (number && std::isfinite(*number)) measure.number_ = *number;
  // The sizes must be compared before `text` is moved from; they are equal only when trimming
  // removed nothing.
  measure.bare_ = trimmed.size() == text.size();
  measure.text_ = std::move(text);
  return measure;
}

// The text holds the value exactly, while the double can round whole numbers whose magnitude
// exceeds 2^53.
WmlMeasure WmlMeasure::from_whole(std::int64_t value) {
  WmlMeasure measure;
  measure.text_ = fmt::format("{}", value);
  measure.number_ = static_cast<double>(value);
  return measure;
}

// Rounds a fractional number to a whole one, so 2.6 gives 3.
std::optional<std::int64_t> WmlMeasure::whole() const noexcept {
  if (!number_) return std::nullopt;
  return velm_base::round_to<std::int64_t>(*number_);
}

// "distribute" folds into Both, so the two cannot be told apart from the enum value alone.
std::optional<Justify> parse_justify(std::string_view text) noexcept {
  if (text == "left" || text == "start") return Justify::Start;
  if (text == "center") return Justify::Center;
  if (text == "right" || text == "end") return Justify::End;
  if (text == "both" || text == "distribute") return Justify::Both;
  return std::nullopt;
}

// Unlike parse_justify this gives a value for every text: anything but "center" and "right" reads
// as Start.
std::optional<Justify> parse_level_justify(std::string_view text) noexcept {
  if (text == "center") return Justify::Center;
  if (text == "right") return Justify::End;
  return Justify::Start;
}

std::optional<HfKind> parse_hf_kind(std::string_view text) noexcept {
  if (text == "default") return HfKind::Default;
  if (text == "first") return HfKind::First;
  if (text == "even") return HfKind::Even;
  return std::nullopt;
}

// Unknown text gives nullopt, which leaves the choice of a default to the caller.
std::optional<SectionStart> parse_section_start(std::string_view text) noexcept {
  if (text == "nextPage") return SectionStart::NextPage;
  if (text == "continuous") return SectionStart::Continuous;
  if (text == "evenPage") return SectionStart::EvenPage;
  if (text == "oddPage") return SectionStart::OddPage;
  if (text == "nextColumn") return SectionStart::NextColumn;
  return std::nullopt;
}

// Missing, unreadable and Both all become Start, so callers do not have to handle Both.
Justify placement_of(const std::optional<WmlJc>& jc) noexcept {
  const auto value = jc ? jc->value() : std::nullopt;
  return value && *value != Justify::Both ? *value : Justify::Start;
}

// There are two levels of absence: nullopt means the text is unknown, while a TabVal holding
// nullopt means "clear".
std::optional<TabVal> parse_tab_val(std::string_view text) noexcept {
  if (text == "left" || text == "start" || text == "num") return TabVal{TabKind::Left};
  if (text == "center") return TabVal{TabKind::Center};
  if (text == "right" || text == "end") return TabVal{TabKind::Right};
  if (text == "decimal") return TabVal{TabKind::Decimal};
  if (text == "bar") return TabVal{TabKind::Bar};
  if (text == "clear") return TabVal{std::nullopt};
  return std::nullopt;
}

// The enum value is the index, so the array must stay in the declaration order of TabKind.
// Synonyms are not restored: a tab read from "num" or "start" comes back as "left".
std::optional<std::string_view> tab_kind_text(TabKind kind) noexcept {
  static constexpr std::string_view kTexts[] = {"left", "center", "right", "decimal", "bar"};
  const auto index = static_cast<std::size_t>(kind);
  // A value cast from outside the enumeration gives nullopt instead of reading past the array.
  if (index >= std::size(kTexts)) return std::nullopt;
  return kTexts[index];
}

// The view is taken from the member `text_`, since the parameter has already been moved from.
// Surrounding space is ignored for both tests but stays in the stored text, and "AUTO" counts as
// "auto".
WmlColour::WmlColour(std::string text) : text_(std::move(text)) {
  const std::string_view value = velm_xmltree::trim_xml_space(text_);
  auto_ = velm_base::ascii_iequals(value, "auto");
  rgb_ = velm_base::parse_hex_rgb(value);
}

}  // namespace velm_wml
