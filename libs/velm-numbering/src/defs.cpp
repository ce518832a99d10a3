/*
 * Turns the texts found on list levels into typed values: number formats, bounded identifiers,
 * level indexes and start numbers, and the indentation of a level element. One table ties each
 * named format to its attribute value and its variant name, so reading a value and printing a kind
 * draw on the same rows. The numeric rules always give a number: unreadable text takes a default
 * and too large a number is cut to a limit, so callers have no failure to handle.
 */
#include "velm_numbering/defs.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <velm_base/debug_text.hpp>
#include <velm_base/number.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_numbering {

namespace xt = velm_xmltree;

namespace {

struct FormatName {
  NumFmt::Kind kind;
  std::string_view value;  // the `w:numFmt` value
  std::string_view name;   // the variant name
};

constexpr FormatName kFormats[] = {
    {NumFmt::Kind::Decimal, "decimal", "Decimal"},
    {NumFmt::Kind::DecimalZero, "decimalZero", "DecimalZero"},
    {NumFmt::Kind::UpperRoman, "upperRoman", "UpperRoman"},
    {NumFmt::Kind::LowerRoman, "lowerRoman", "LowerRoman"},
    {NumFmt::Kind::UpperLetter, "upperLetter", "UpperLetter"},
    {NumFmt::Kind::LowerLetter, "lowerLetter", "LowerLetter"},
    {NumFmt::Kind::Ordinal, "ordinal", "Ordinal"},
    {NumFmt::Kind::CardinalText, "cardinalText", "CardinalText"},
    {NumFmt::Kind::OrdinalText, "ordinalText", "OrdinalText"},
    {NumFmt::Kind::Bullet, "bullet", "Bullet"},
    {NumFmt::Kind::None, "none", "None"},
};

// The limits span the whole finite float range, so neither a negative nor a very large finite
// measure falls outside them.
std::optional<float> finite_attr(const xt::XmlElement& element, std::string_view name) {
  return xt::attr_f32(element, name, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
}

}  // namespace

NumFmt num_fmt_from_value(std::string_view value) {
  for (const auto& entry : kFormats) {
    if (entry.value == value) return NumFmt{entry.kind, {}};
  }
  return NumFmt{NumFmt::Kind::Other, std::string(value)};
}

std::string_view kind_name(NumFmt::Kind kind) noexcept {
  for (const auto& entry : kFormats) {
    if (entry.kind == kind) return entry.name;
  }
  return "Other";
}

std::string debug_form(const NumFmt& format) {
  if (format.kind != NumFmt::Kind::Other) return std::string(kind_name(format.kind));
  return "Other(" + velm_base::debug_quoted(format.other) + ")";
}

std::uint64_t identifier_rule(std::string_view text) noexcept {
  const auto value = velm_base::parse_unsigned<std::uint32_t>(text).value_or(0);
  // 3000000000 fits the 32-bit parse but is cut to 2147483647, the key that all larger identifiers
  // of that width share.
  return std::min<std::uint64_t>(value, 2147483647u);
}

std::uint8_t level_rule(std::string_view text) noexcept {
  const auto value = velm_base::parse_unsigned<std::uint32_t>(text).value_or(0);
  // A text of "12" gives 8, so the result can index the nine level slots without a further check.
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 8));
}

std::uint32_t start_rule(std::string_view text) noexcept {
  const auto value = velm_base::parse_unsigned<std::uint32_t>(text).value_or(1);
  return std::min<std::uint32_t>(value, 1000000u);
}

std::optional<velm_style::PPrLayer> read_level_indent(const XmlTree& tree, NodeId lvl) {
  std::optional<velm_style::PPrLayer> result;
  for (const auto& child : tree.children_of(lvl)) {
    if (!child.is_element()) continue;
    const auto ppr = xt::element_view(tree, child.node);
    if (!ppr || xt::element_local_name(*ppr) != "pPr") continue;
    for (const auto& inner : tree.children_of(child.node)) {
      if (!inner.is_element()) continue;
      const auto ind = xt::element_view(tree, inner.node);
      if (!ind || xt::element_local_name(*ind) != "ind") continue;
      // The layer exists from the first `ind` on, even when none of its measures can be read, so
      // an empty layer and no layer are different results.
      if (!result) result.emplace();
      // `start` counts only when `left` is absent or unreadable. A later `ind` replaces just the
      // measures it gives itself.
      if (auto v = finite_attr(*ind, "left")) {
        result->ind_left = v;
      } else if (auto start = finite_attr(*ind, "start")) {
        result->ind_left = start;
      }
      if (auto v = finite_attr(*ind, "right")) {
        result->ind_right = v;
      } else if (auto end = finite_attr(*ind, "end")) {
        result->ind_right = end;
      }
      if (auto v = finite_attr(*ind, "firstLine")) result->ind_first_line = v;
      if (auto v = finite_attr(*ind, "hanging")) result->ind_hanging = v;
    }
  }
  return result;
}

}  // namespace velm_numbering
