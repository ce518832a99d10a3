#pragma once
// Direct paragraph formatting: the stored value of one paragraph, the
// undoable edit of alignment, style, spacing, indents and borders over a
// range, and the horizontal-rule and heading-id recognisers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <velm_base/heap_optional.hpp>
#include <velm_doc/doc.hpp>
#include <velm_doc/hr_insert.hpp>
#include <velm_doc/view.hpp>
#include <velm_wml/props.hpp>

namespace velm_doc {

// One paragraph's direct formatting, attribute texts as stored; the line
// rule with the meaning the model read.
struct ParaProps {
  std::optional<std::string> style_id, line, before, after, left, first_line, num_id, ilvl, right, hanging;
  std::optional<velm_wml::WmlLineRule> line_rule;
  // None for no `jc`, a word the model does not know, or paragraphs that
  // differ.
  std::optional<velm_wml::Justify> align;
  friend bool operator==(const ParaProps&, const ParaProps&) = default;
};

struct BorderKeep {};
struct BorderRemove {};
struct BorderSet {
  velm_wml::WmlBorder border;
};
using BorderEdit = std::variant<BorderKeep, BorderRemove, BorderSet>;

struct LineSpacing {
  enum class Rule : std::uint8_t { Auto, Exact, AtLeast };
  Rule rule = Rule::Auto;
  float multiple = 1.0f;   // Auto
  std::int32_t twips = 0;  // Exact, AtLeast
  static LineSpacing automatic(float m) { return {Rule::Auto, m, 0}; }
  static LineSpacing exact(std::int32_t t) { return {Rule::Exact, 0, t}; }
  static LineSpacing at_least(std::int32_t t) { return {Rule::AtLeast, 0, t}; }
};

struct StyleEdit {
  enum class Kind : std::uint8_t { Clear, Heading };
  Kind kind = Kind::Clear;
  std::uint8_t level = 0;
};

// A requested change; absent fields change nothing.
struct ParaPropsEdit {
  std::optional<std::array<BorderEdit, 6>> borders;  // top, left, bottom, right, between, bar
  std::optional<std::int32_t> before, after, left, first_line, right, hanging;
  std::optional<LineSpacing> line_spacing;
  std::optional<StyleEdit> style_edit;
  std::optional<velm_wml::Justify> align;
};

// What one kept pPr child gives before it is absorbed.
struct KeptPprValues {
  std::optional<velm_wml::WmlSpacing> spacing;
  std::optional<velm_wml::WmlInd> ind;
  std::array<std::optional<velm_wml::WmlBorder>, 6> borders;
};
using KeptPprMap = std::unordered_map<NodeId, KeptPprValues>;

ParaProps para_props_of(const velm_wml::WmlParagraph& paragraph);
std::optional<ParaProps> para_props_at(const Doc& doc, std::size_t para);

// `has_body_size` and `body_size` go to the writer of a new heading style.
bool apply_para_props(Doc& doc, TextPos a, TextPos b, const ParaPropsEdit& edit, std::uint32_t has_body_size,
                      std::uint32_t body_size);
void build_ppr(velm_base::HeapOptional<velm_wml::WmlPPr>& ppr, const ParaPropsEdit& edit,
               const std::optional<std::string>& style_id, const KeptPprMap& kept);
KeptPprMap touched_ppr_children(const Doc& doc, const ResolvedRange& range, const ParaPropsEdit& edit);
bool para_would_change(const ParaPropsEdit& edit, const std::optional<std::string>& style_id,
                       const velm_wml::WmlParagraph& paragraph);
void collect_kept_ppr_children(const velm_xmltree::XmlTree& tree,
                               const std::vector<velm_wml::WmlParagraph>& paras, std::size_t first,
                               std::size_t last, const std::vector<std::string_view>& names,
                               std::unordered_set<NodeId>& out);

// Horizontal rules: kinds 0-5; none for a kind out of range.
std::optional<velm_wml::WmlBorder> hr_border_preset(std::uint8_t kind);
std::optional<std::uint8_t> heading_level_of_id(std::string_view id);

// Twips clamped to the range every formatting edit writes.
std::int32_t clamp_twips(std::int64_t value);
// The `line` of an automatic multiple: m x 240, halves away from zero,
// clamped to 0..31680; a value that is not finite gives 0.
std::int32_t auto_line_value(float multiple);

}  // namespace velm_doc
