// Readers of paragraph, run and section properties and of the small shared
// groups (borders, shading, widths).

#include <velm_base/number.hpp>

#include <velm_wml/kept_values.hpp>
#include <velm_wml/serialize.hpp>

#include "child_fields.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;
using detail::child_element;
using detail::children_of;
using detail::has_leftover;
using detail::take_required_val;
using detail::take_w;

// ---------------------------------------------------------------------------
// Side accessors

std::optional<WmlBorder>& WmlBorderGroup::side(BorderSide side) {
  // Tr2bl leaves the switch by break, so the function ends in a return on every path. A side added
  // to the enum without a case here would land on tr2bl too.
  switch (side) {
    case BorderSide::Top:
      return top;
    case BorderSide::Left:
      return left;
    case BorderSide::Bottom:
      return bottom;
    case BorderSide::Right:
      return right;
    case BorderSide::InsideH:
      return insideH;
    case BorderSide::InsideV:
      return insideV;
    case BorderSide::Tl2br:
      return tl2br;
    case BorderSide::Tr2bl:
      break;
  }
  return tr2bl;
}
const std::optional<WmlBorder>& WmlBorderGroup::side(BorderSide side) const {
  // The cast reuses the switch above. That overload picks a member and writes nothing, and the
  // reference becomes const again on return.
  return const_cast<WmlBorderGroup*>(this)->side(side);
}

std::optional<WmlWidth>& WmlMargins::side(MarginSide side) {
  switch (side) {
    case MarginSide::Top:
      return top;
    case MarginSide::Left:
      return left;
    case MarginSide::Bottom:
      return bottom;
    case MarginSide::Right:
      break;
  }
  return right;
}
const std::optional<WmlWidth>& WmlMargins::side(MarginSide side) const {
  return const_cast<WmlMargins*>(this)->side(side);
}

// ---------------------------------------------------------------------------
// Shared groups

std::optional<WmlBorder> take_border(ResolvedElement& rest) {
  // read_border below runs over the same table, so an attribute added to kBorderAttrs reaches
  // both. This reader works on resolved attributes and may give no border, while read_border
  // returns a record in every case.
  return detail::take_attr_record(rest, detail::kBorderAttrs);
}

std::optional<WmlWidth> take_width(ResolvedElement& rest) {
  return detail::take_attr_record(rest, detail::kWidthAttrs);
}

std::optional<WmlShading> take_shading(ResolvedElement& rest) {
  return detail::take_attr_record(rest, detail::kShadingAttrs);
}

WmlBorder read_border(const xt::XmlElement& element) {
  return detail::read_attr_record(element, detail::kBorderAttrs);
}

// Takes the element as parsed, without resolved namespaces, and cannot refuse it. The section
// field table uses the same kPgMarAttrs, so both ways of reading margins cover the same
// attributes.
WmlPgMar read_pg_mar(const xt::XmlElement& element) {
  return detail::read_attr_record(element, detail::kPgMarAttrs);
}

WmlSpacing read_spacing(const xt::XmlElement& element) {
  return detail::read_attr_record(element, detail::kSpacingAttrs);
}

WmlInd read_ind(const xt::XmlElement& element) {
  return detail::read_attr_record(element, detail::kIndAttrs);
}

// ---------------------------------------------------------------------------
// Run properties

namespace detail {

// Ties each typed child to its member, its kind and its local name. The table has static storage,
// so the span stays valid after the call. A child without a row here ends up in the record's kept
// list.
std::span<const ChildField<WmlRPr, RPrKind>> rpr_fields() {
  static constexpr ChildField<WmlRPr, RPrKind> kFields[] = {
      attrs_field<&WmlRPr::rFonts, kRFontsAttrs>(RPrKind::RFonts, "rFonts"),
      toggle_field<&WmlRPr::b>(RPrKind::B, "b"),
      toggle_field<&WmlRPr::i>(RPrKind::I, "i"),
      toggle_field<&WmlRPr::strike>(RPrKind::Strike, "strike"),
      text_field<&WmlRPr::color>(RPrKind::Color, "color"),
      text_field<&WmlRPr::sz>(RPrKind::Sz, "sz"),
      text_field<&WmlRPr::szCs>(RPrKind::SzCs, "szCs"),
      text_field<&WmlRPr::u>(RPrKind::U, "u"),
      text_field<&WmlRPr::vertAlign>(RPrKind::VertAlign, "vertAlign"),
      attrs_field<&WmlRPr::shd, kRunShadingAttrs>(RPrKind::Shd, "shd"),
      text_field<&WmlRPr::highlight>(RPrKind::Highlight, "highlight"),
  };
  return kFields;
}

}  // namespace detail

WmlRPr read_rpr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlRPr rpr = detail::read_record(ctx, node, std::move(rest), detail::rpr_fields());
  // kept_values is derived from the kept children, so it can be filled in only after read_record
  // has sorted the typed children from the others.
  rpr.kept_values = read_kept_rpr_values(*ctx.tree, rpr.kept);
  return rpr;
}

// Looks a highlight name up by exact spelling, case included: "darkYellow" gives 80 80 00, while
// "darkyellow" gives nothing. A name outside the table, such as "none", also gives nothing, so the
// caller cannot tell the two cases apart.
std::optional<Rgba> highlight_rgb(std::string_view name) {
  struct Entry {
    std::string_view name;
    Rgba rgb;
  };
  static constexpr Entry kPalette[] = {
      {"black", {0x00, 0x00, 0x00}},     {"blue", {0x00, 0x00, 0xFF}},
      {"cyan", {0x00, 0xFF, 0xFF}},      {"green", {0x00, 0xFF, 0x00}},
      {"magenta", {0xFF, 0x00, 0xFF}},   {"red", {0xFF, 0x00, 0x00}},
      {"yellow", {0xFF, 0xFF, 0x00}},    {"white", {0xFF, 0xFF, 0xFF}},
      {"darkBlue", {0x00, 0x00, 0x80}},  {"darkCyan", {0x00, 0x80, 0x80}},
      {"darkGreen", {0x00, 0x80, 0x00}}, {"darkMagenta", {0x80, 0x00, 0x80}},
      {"darkRed", {0x80, 0x00, 0x00}},   {"darkYellow", {0x80, 0x80, 0x00}},
      {"darkGray", {0x80, 0x80, 0x80}},  {"lightGray", {0xC0, 0xC0, 0xC0}},
  };
  for (const auto& entry : kPalette) {
    if (entry.name == name) return entry.rgb;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Section properties

namespace detail {

// Types the page size and the page margins alone. Header and footer references and the section
// type have no row, and read_kept_section_values relies on finding them among the kept children.
std::span<const ChildField<WmlSection, SectPrKind>> sect_pr_fields() {
  static constexpr ChildField<WmlSection, SectPrKind> kFields[] = {
      attrs_field<&WmlSection::pg_sz, kPgSzAttrs>(SectPrKind::PgSz, "pgSz"),
      attrs_field<&WmlSection::pg_mar, kPgMarAttrs>(SectPrKind::PgMar, "pgMar"),
  };
  return kFields;
}

}  // namespace detail

namespace {

// The references and the start of a section, from the children the record
// keeps, named by local name as every reader of them has named them.
void read_kept_section_values(const XmlTree& tree, WmlSection& section) {
  // Values are copied out while the children stay in the kept list, so the list still holds each
  // of them at its own position.
  for (const KeptChild& kept : section.kept) {
    const auto element = xt::element_view(tree, kept.node);
    if (!element) continue;
    const std::string_view local = xt::element_local_name(*element);
    if (local == "headerReference" || local == "footerReference") {
      // A reference is added even when its type or id is missing: without a type the field stays
      // at its default, and without an id it stays empty. The list therefore has one entry for
      // each reference element that could be viewed.
      WmlHfReference reference;
      if (auto type = xt::attr_value(*element, "type")) reference.type = WmlHfKind(std::move(*type));
      reference.id = xt::attr_value(*element, "id");
      (local == "headerReference" ? section.header_refs : section.footer_refs)
          .push_back(std::move(reference));
    } else if (local == "type") {
      auto val = xt::attr_value(*element, "val");
      // The last type element decides. One without val clears what an earlier one set, so
      // "continuous" followed by a bare type leaves start empty.
      section.start = val ? std::optional(WmlSectionStart(std::move(*val))) : std::nullopt;
    }
  }
}

}  // namespace

// The typed children are read first, because the second step looks through the kept list that
// read_record fills.
WmlSection read_sect_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlSection section = detail::read_record(ctx, node, std::move(rest), detail::sect_pr_fields());
  read_kept_section_values(*ctx.tree, section);
  return section;
}

// ---------------------------------------------------------------------------
// Paragraph properties

namespace {

// Walks the element children of an entered group element, calling `each`
// with (child, position, entered child); false as soon as `each` refuses or a
// child cannot be entered or is outside the main namespace.
template <class Each>
bool walk_group(WmlReader& ctx, NodeId node, Each&& each) {
  const auto children = children_of(*ctx.tree, node);
  // Positions count all children, not just elements. With white space before the first element,
  // that element has position 1, not 0.
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    // One bad child refuses the group as a whole. The caller drops what it gathered so far, so no
    // half-read group is passed on as if it were complete.
    if (!entered || entered->namespace_uri != kNsW || !each(*child, position, *entered)) return false;
  }
  return true;
}

// Accepts the four known children in one fixed order, each at most once and each optional.
// Anything else makes the result empty instead of a partly filled record.
std::optional<WmlNumPr> read_num_pr(WmlReader& ctx, NodeId node) {
  WmlNumPr num_pr;
  int last_rank = -1;
  const bool ok = walk_group(ctx, node, [&](NodeId child, std::uint32_t, EnteredElement& entered) {
    int rank = -1;
    if (entered.local == "ilvl") rank = 0;
    if (entered.local == "numId") rank = 1;
    if (entered.local == "numberingChange") rank = 2;
    if (entered.local == "ins") rank = 3;
    // Ranks must rise strictly, starting from -1. ilvl followed by ins gives 0 then 3 and passes;
    // numId followed by ilvl gives 1 then 0 and is refused, and a second ilvl fails because 0 is
    // not above 0.
    if (rank < 0 || rank <= last_rank) return false;  // unknown, repeated or out of order
    last_rank = rank;
    // The level and the number are read as text and may carry no attribute besides val. The other
    // two are held as node ids, and their attributes and content are not looked at.
    if (rank == 0 || rank == 1) {
      auto value = take_required_val(entered);
      if (!value) return false;
      (rank == 0 ? num_pr.ilvl : num_pr.numId) = std::move(value);
    } else {
      (rank == 2 ? num_pr.numberingChange : num_pr.ins) = child;
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return num_pr;
}

std::optional<std::vector<WmlTabStop>> read_tabs(WmlReader& ctx, NodeId node) {
  std::vector<WmlTabStop> tabs;
  const bool ok = walk_group(ctx, node, [&](NodeId, std::uint32_t position, EnteredElement& entered) {
    if (entered.local != "tab") return false;
    // All three attributes are taken before the leftover test, so that the test sees just what
    // this reader does not know. leader may be missing, but val and pos may not.
    auto val = take_w(entered.rest, "val");
    auto pos = take_w(entered.rest, "pos");
    auto leader = take_w(entered.rest, "leader");
    if (!val || !pos || has_leftover(entered.rest)) return false;
    tabs.push_back({position, std::move(*val), WmlMeasure::from_text(std::move(*pos)), std::move(leader)});
    return true;
  });
  if (!ok) return std::nullopt;
  // A tabs element without children gives an empty list, which differs from the empty optional of
  // a refused group.
  return tabs;
}

std::optional<WmlParaBorders> read_para_borders(WmlReader& ctx, NodeId node, const ResolvedElement& rest) {
  return detail::read_sides<WmlParaBorders, ParaBorderSide>(
      ctx, node, rest, kParaBorderSides, para_border_side_name, [](ResolvedElement& attrs) {
        auto border = take_border(attrs);
        // Clearing the border makes read_sides refuse the whole group, not this side alone. A top
        // edge without val thus turns down a well-formed bottom edge beside it as well.
        if (border && !border->val) border.reset();  // a paragraph border names its line
        return border;
      });
}

}  // namespace

namespace {

using detail::ChildRead;
using detail::ChildWrite;

// The attributes are moved out of the entered child, so nothing may read child.entered.rest after
// this call. read_sect_pr has no way to refuse, so the result holds a value every time.
std::optional<WmlSection> read_sect_pr_child(ChildRead& child) {
  return read_sect_pr(child.ctx, child.node, std::move(child.entered.rest));
}
void write_sect_pr_child(const WmlSection& section, std::string_view, const ChildWrite& to) {
  write_sect_pr(to.tree, section, to.out);
}

std::optional<WmlNumPr> read_num_pr_child(ChildRead& child) {
  // read_num_pr is not handed the group's own attributes, so they are checked here. An attribute
  // left on the numPr element refuses the child.
  if (has_leftover(child.entered.rest)) return std::nullopt;
  return read_num_pr(child.ctx, child.node);
}

std::optional<std::vector<WmlTabStop>> read_tabs_child(ChildRead& child) {
  if (has_leftover(child.entered.rest)) return std::nullopt;
  return read_tabs(child.ctx, child.node);
}

std::optional<WmlParaBorders> read_para_borders_child(ChildRead& child) {
  // No leftover test is needed at this point, because read_sides makes it on the attributes passed
  // along.
  return read_para_borders(child.ctx, child.node, child.entered.rest);
}

std::optional<WmlRPr> read_rpr_child(ChildRead& child) {
  return read_rpr(child.ctx, child.node, std::move(child.entered.rest));
}
void write_rpr_child(const WmlRPr& rpr, std::string_view, const ChildWrite& to) {
  write_rpr(to.tree, rpr, to.out);
}

}  // namespace

namespace detail {

// Same scheme as the run table, with reader and writer pairs for the children that have structure
// of their own. framePr has no row on purpose of the code below: read_ppr looks for it in the kept
// list and would not find it there once it was typed.
std::span<const ChildField<WmlPPr, PPrKind>> ppr_fields() {
  static constexpr ChildField<WmlPPr, PPrKind> kFields[] = {
      text_field<&WmlPPr::pStyle>(PPrKind::PStyle, "pStyle"),
      text_field<&WmlPPr::jc>(PPrKind::Jc, "jc"),
      attrs_field<&WmlPPr::spacing, kSpacingAttrs>(PPrKind::Spacing, "spacing"),
      attrs_field<&WmlPPr::ind, kIndAttrs>(PPrKind::Ind, "ind"),
      // A section ends where the source put it; the editor never adds one
      // to a paragraph's properties.
      never_inserted(
          group_field<&WmlPPr::sectPr, read_sect_pr_child, write_sect_pr_child>(PPrKind::SectPr, "sectPr")),
      group_field<&WmlPPr::numPr, read_num_pr_child, write_num_pr_child>(PPrKind::NumPr, "numPr"),
      group_field<&WmlPPr::tabs, read_tabs_child, write_tabs_child>(PPrKind::Tabs, "tabs"),
      group_field<&WmlPPr::pBdr, read_para_borders_child, write_para_borders_child>(PPrKind::PBdr, "pBdr"),
      group_field<&WmlPPr::rPr, read_rpr_child, write_rpr_child>(PPrKind::RPr, "rPr"),
  };
  return kFields;
}

}  // namespace detail

WmlPPr read_ppr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlPPr ppr = detail::read_record(ctx, node, std::move(rest), detail::ppr_fields());
  for (const KeptChild& kept : ppr.kept) {
    const auto view = xt::element_view(*ctx.tree, kept.node);
    // The match is on the local name alone, whatever the prefix. If several framePr elements are
    // kept, the last one sets the field.
    if (view && xt::element_local_name(*view) == "framePr") {
      // The element also stays in the kept list. The record holds its drop cap value and its node
      // id beside that entry.
      ppr.framePr = WmlFramePr{xt::attr_value(*view, "dropCap"), kept.node};
    }
  }
  ppr.kept_values = read_kept_ppr_values(*ctx.tree, ppr.kept);
  return ppr;
}

}  // namespace velm_wml
