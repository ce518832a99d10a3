// Readers of paragraph, run and section properties and of the small shared
// groups (borders, shading, widths).

#include <velm_base/number.hpp>

#include <velm_wml/serialize.hpp>

#include "attr_fields.hpp"
#include "property_walk.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;
using detail::child_element;
using detail::children_of;
using detail::has_leftover;
using detail::required_text;
using detail::take_required_val;
using detail::take_w;
using detail::walk_property_children;

// ---------------------------------------------------------------------------
// Side accessors

std::optional<WmlBorder>& WmlBorderGroup::side(BorderSide side) {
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

WmlPgMar read_pg_mar(const xt::XmlElement& element) {
  return detail::read_attr_record(element, detail::kPgMarAttrs);
}

namespace {

std::optional<bool> on_off_value(EnteredElement& entered) {
  auto value = take_w(entered.rest, "val");
  if (has_leftover(entered.rest)) return std::nullopt;
  if (!value) return true;
  return parse_on_off(*value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Run properties

WmlRPr read_rpr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlRPr rpr;
  rpr.rest = std::move(rest);
  rpr.node = node;
  walk_property_children<RPrKind>(
      ctx, node, rpr, [&](NodeId, EnteredElement& entered) -> std::optional<RPrKind> {
        const std::string& local = entered.local;
        auto text_kind = [&](std::optional<std::string>& field, RPrKind kind) {
          return required_text(entered, field, kind);
        };
        auto toggle_kind = [&](std::optional<bool>& field, RPrKind kind) -> std::optional<RPrKind> {
          if (field) return std::nullopt;
          auto value = on_off_value(entered);
          if (!value) return std::nullopt;
          field = value;
          return kind;
        };
        if (local == "rFonts") {
          if (rpr.rFonts) return std::nullopt;
          auto fonts = detail::take_attr_record(entered.rest, detail::kRFontsAttrs);
          if (!fonts) return std::nullopt;
          rpr.rFonts = std::move(fonts);
          return RPrKind::RFonts;
        }
        if (local == "b") return toggle_kind(rpr.b, RPrKind::B);
        if (local == "i") return toggle_kind(rpr.i, RPrKind::I);
        if (local == "strike") return toggle_kind(rpr.strike, RPrKind::Strike);
        if (local == "color") return text_kind(rpr.color, RPrKind::Color);
        if (local == "sz") return text_kind(rpr.sz, RPrKind::Sz);
        if (local == "szCs") return text_kind(rpr.szCs, RPrKind::SzCs);
        if (local == "u") return text_kind(rpr.u, RPrKind::U);
        if (local == "vertAlign") return text_kind(rpr.vertAlign, RPrKind::VertAlign);
        if (local == "shd") {
          if (rpr.shd) return std::nullopt;
          auto shading = detail::take_attr_record(entered.rest, detail::kRunShadingAttrs);
          if (!shading) return std::nullopt;
          rpr.shd = std::move(shading);
          return RPrKind::Shd;
        }
        if (local == "highlight") return text_kind(rpr.highlight, RPrKind::Highlight);
        return std::nullopt;
      });
  return rpr;
}

namespace {

std::uint32_t size_from_text(std::string_view text) {
  const auto value = velm_base::parse_unsigned<std::uint32_t>(text).value_or(1);
  return std::clamp<std::uint32_t>(value, 1, 3276);
}

}  // namespace

RprFontSize rpr_font_and_size(const XmlTree& tree, const WmlRPr& rpr) {
  RprFontSize result;
  if (rpr.sz) {
    result.size_set = true;
    result.size = size_from_text(*rpr.sz);
  }
  if (rpr.rFonts && rpr.rFonts->ascii) result.font = rpr.rFonts->ascii;
  for (const auto& kept : rpr.kept) {
    if (!detail::is_node(tree, kept.node)) continue;
    auto view = xt::element_view(tree, kept.node);
    if (!view) continue;
    const auto local = xt::element_local_name(*view);
    if (local == "rFonts") {
      if (auto ascii = xt::attr_value(*view, "ascii")) result.font = std::move(ascii);
    } else if (local == "sz") {
      if (auto val = xt::attr_value(*view, "val")) {
        result.size_set = true;
        result.size = size_from_text(*val);
      }
    }
  }
  return result;
}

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

WmlSection read_sect_pr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlSection section;
  section.rest = std::move(rest);
  section.node = node;
  walk_property_children<SectPrKind>(
      ctx, node, section, [&](NodeId, EnteredElement& entered) -> std::optional<SectPrKind> {
        if (entered.local == "pgSz" && !section.pg_sz) {
          auto size = detail::take_attr_record(entered.rest, detail::kPgSzAttrs);
          if (!size) return std::nullopt;
          section.pg_sz = std::move(size);
          return SectPrKind::PgSz;
        }
        if (entered.local == "pgMar" && !section.pg_mar) {
          auto margins = detail::take_attr_record(entered.rest, detail::kPgMarAttrs);
          if (!margins) return std::nullopt;
          section.pg_mar = std::move(margins);
          return SectPrKind::PgMar;
        }
        return std::nullopt;
      });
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
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered || entered->namespace_uri != kNsW || !each(*child, position, *entered)) return false;
  }
  return true;
}

std::optional<WmlNumPr> read_num_pr(WmlReader& ctx, NodeId node) {
  WmlNumPr num_pr;
  int last_rank = -1;
  const bool ok = walk_group(ctx, node, [&](NodeId child, std::uint32_t, EnteredElement& entered) {
    int rank = -1;
    if (entered.local == "ilvl") rank = 0;
    if (entered.local == "numId") rank = 1;
    if (entered.local == "numberingChange") rank = 2;
    if (entered.local == "ins") rank = 3;
    if (rank < 0 || rank <= last_rank) return false;  // unknown, repeated or out of order
    last_rank = rank;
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
    auto val = take_w(entered.rest, "val");
    auto pos = take_w(entered.rest, "pos");
    auto leader = take_w(entered.rest, "leader");
    if (!val || !pos || has_leftover(entered.rest)) return false;
    tabs.push_back({position, std::move(*val), std::move(*pos), std::move(leader)});
    return true;
  });
  if (!ok) return std::nullopt;
  return tabs;
}

std::optional<WmlParaBorders> read_para_borders(WmlReader& ctx, NodeId node, const ResolvedElement& rest) {
  return detail::read_sides<WmlParaBorders, ParaBorderSide>(
      ctx, node, rest, kParaBorderSides, para_border_side_name, [](ResolvedElement& attrs) {
        auto border = take_border(attrs);
        if (border && !border->val) border.reset();  // a paragraph border names its line
        return border;
      });
}

}  // namespace

WmlPPr read_ppr(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlPPr ppr;
  ppr.rest = std::move(rest);
  ppr.node = node;
  walk_property_children<PPrKind>(
      ctx, node, ppr, [&](NodeId child, EnteredElement& entered) -> std::optional<PPrKind> {
        const std::string& local = entered.local;
        const bool bare = !has_leftover(entered.rest);
        if (local == "pStyle") return required_text(entered, ppr.pStyle, PPrKind::PStyle);
        if (local == "jc") return required_text(entered, ppr.jc, PPrKind::Jc);
        if (local == "spacing") {
          if (ppr.spacing) return std::nullopt;
          auto spacing = detail::take_attr_record(entered.rest, detail::kSpacingAttrs);
          if (!spacing) return std::nullopt;
          ppr.spacing = std::move(spacing);
          return PPrKind::Spacing;
        }
        if (local == "ind") {
          if (ppr.ind) return std::nullopt;
          auto ind = detail::take_attr_record(entered.rest, detail::kIndAttrs);
          if (!ind) return std::nullopt;
          ppr.ind = std::move(ind);
          return PPrKind::Ind;
        }
        if (local == "sectPr") {
          if (ppr.sectPr) return std::nullopt;
          ppr.sectPr = read_sect_pr(ctx, child, std::move(entered.rest));
          return PPrKind::SectPr;
        }
        if (local == "numPr") {
          if (ppr.numPr || !bare) return std::nullopt;
          ppr.numPr = read_num_pr(ctx, child);
          if (!ppr.numPr) return std::nullopt;
          return PPrKind::NumPr;
        }
        if (local == "tabs") {
          if (ppr.tabs || !bare) return std::nullopt;
          ppr.tabs = read_tabs(ctx, child);
          if (!ppr.tabs) return std::nullopt;
          return PPrKind::Tabs;
        }
        if (local == "pBdr") {
          if (ppr.pBdr) return std::nullopt;
          ppr.pBdr = read_para_borders(ctx, child, entered.rest);
          if (!ppr.pBdr) return std::nullopt;
          return PPrKind::PBdr;
        }
        if (local == "rPr") {
          if (ppr.rPr) return std::nullopt;
          ppr.rPr = read_rpr(ctx, child, std::move(entered.rest));
          return PPrKind::RPr;
        }
        return std::nullopt;
      });
  return ppr;
}

std::optional<WmlRPr> paragraph_mark_rpr(const WmlPPr& ppr, const XmlTree& tree) {
  if (ppr.rPr) return ppr.rPr;
  for (const auto& kept : ppr.kept) {
    auto local = detail::element_local(tree, kept.node);
    if (!local || *local != "rPr") continue;
    WmlRPr rpr;
    rpr.node = kept.node;
    std::uint32_t index = 0;
    for (const auto& child : children_of(tree, kept.node)) {
      if (const auto element = child_element(child)) rpr.kept.push_back({index++, *element});
    }
    return rpr;
  }
  return std::nullopt;
}

}  // namespace velm_wml
