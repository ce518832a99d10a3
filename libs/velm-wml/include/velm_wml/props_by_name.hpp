#pragma once
// Paragraph and run property elements read by the local names of their
// children, attributes the model does not type ignored: the `pPr` and `rPr`
// elements of the styles part, which the model keeps as a tree, and the
// children a body paragraph's or run's record keeps as written (a repeated child, or one carrying
// what its record has no field for). Each child gives one typed value, in
// document order, so a reader applies a later child over an earlier one as
// it applies the typed record.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <velm_wml/props.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_wml {

// Calls `each(NodeId, const XmlElement&, std::string_view local)` for every
// element child of `parent` in document order; text and markup are skipped,
// and so is a child whose start tag does not read.
template <class Each>
void for_each_child_element(const XmlTree& tree, NodeId parent, Each&& each) {
  for (const auto& child : tree.children_of(parent)) {
    if (!child.is_element()) continue;
    const auto view = velm_xmltree::element_view(tree, child.node);
    if (!view) continue;
    each(child.node, *view, velm_xmltree::element_local_name(*view));
  }
}

// The on/off children a paragraph style layer reads.
enum class PprSwitch : std::uint8_t { WidowControl, PageBreakBefore, ContextualSpacing };
struct PprSwitchValue {
  PprSwitch which = PprSwitch::WidowControl;
  bool on = true;  // no `val` is on; "0", "off" and "false" are off; any other is on
  bool operator==(const PprSwitchValue&) const = default;
};

// `numPr`: the last `ilvl` and `numId` whose value reads as a signed number.
struct PprNumbering {
  std::optional<std::int64_t> ilvl, num_id;
  bool operator==(const PprNumbering&) const = default;
};

// `framePr`: its `dropCap` as written.
struct PprFrame {
  std::optional<std::string> drop_cap;
  bool operator==(const PprFrame&) const = default;
};

// `pStyle` with a `val`.
struct PprStyleRef {
  std::string id;
  bool operator==(const PprStyleRef&) const = default;
};

// `ind` with `start` and `end`, the spellings that name no side, beside the
// attributes of the record.
struct PprInd {
  WmlInd ind;
  std::optional<WmlMeasure> start, end;
};

// `tabs`: the `tab` children that have both `val` and `pos`.
struct PprTabs {
  std::vector<WmlTabStop> stops;
};

// `jc` with a `val`, `ind`, `spacing`, `pBdr` (each side that names its
// line, a later side of the same name winning).
using PprChildValue = std::variant<WmlJc, PprInd, WmlSpacing, PprTabs, PprNumbering, WmlParaBorders,
                                   PprSwitchValue, PprFrame, PprStyleRef>;

// None for a child none of these names, or one without its required value.
std::optional<PprChildValue> read_ppr_child(const XmlTree& tree, NodeId child);
// Every element child of `ppr` that gives a value, in document order.
std::vector<PprChildValue> read_ppr_children(const XmlTree& tree, NodeId ppr);

// The on/off children of run properties.
enum class RprSwitch : std::uint8_t { Bold, Italic, Strike };
struct RprSwitchValue {
  RprSwitch which = RprSwitch::Bold;
  bool on = true;  // as for paragraph switches
  bool operator==(const RprSwitchValue&) const = default;
};

// Run children whose `val` is kept as written: `u` ("single" when it has
// none), `sz`, `highlight` and `vertAlign` (only with a `val`), and `rStyle`
// (none when it has no `val`).
enum class RprWord : std::uint8_t { Underline, Size, Highlight, VertAlign, Style };
struct RprWordValue {
  RprWord which = RprWord::Underline;
  std::optional<std::string> val;
  bool operator==(const RprWordValue&) const = default;
};

// `w` (percent) and `spacing` (twips) with a `val`.
enum class RprLength : std::uint8_t { Scale, Spacing };
struct RprLengthValue {
  RprLength which = RprLength::Scale;
  WmlMeasure val;
  bool operator==(const RprLengthValue&) const = default;
};

// `color`'s `val` and `shd`'s `fill`, where present.
enum class RprPaint : std::uint8_t { Color, ShadingFill };
struct RprPaintValue {
  RprPaint which = RprPaint::Color;
  WmlColour val;
  bool operator==(const RprPaintValue&) const = default;
};

// `rFonts`: family names and theme font names, each where present.
struct RprFonts {
  std::optional<std::string> ascii, h_ansi, east_asia, cs;
  std::optional<std::string> ascii_theme, h_ansi_theme, east_asia_theme, cs_theme;
  bool operator==(const RprFonts&) const = default;
};

using RprChildValue = std::variant<RprSwitchValue, RprWordValue, RprLengthValue, RprPaintValue, RprFonts>;

// None for a child none of these names, or one without its required value.
std::optional<RprChildValue> read_rpr_child(const XmlTree& tree, NodeId child);
// Every element child of `rpr` that gives a value, in document order.
std::vector<RprChildValue> read_rpr_children(const XmlTree& tree, NodeId rpr);

}  // namespace velm_wml
