// Writers of run, paragraph and section properties and of the shared groups.

#include "access.hpp"
#include "attr_fields.hpp"
#include "merge.hpp"

namespace velm_wml {

using detail::add_attr;

namespace {

std::string qualified(std::string_view prefix, std::string_view local) {
  return detail::attr_name(prefix, local);
}

// Paragraph children a writer may add, in schema order; a section is never
// added to paragraph properties.
constexpr PPrKind kPprInsertKinds[] = {PPrKind::PStyle,  PPrKind::NumPr, PPrKind::PBdr, PPrKind::Tabs,
                                       PPrKind::Spacing, PPrKind::Ind,   PPrKind::Jc,   PPrKind::RPr};
constexpr PPrKind kPprKinds[] = {PPrKind::PStyle, PPrKind::Jc,     PPrKind::Spacing,
                                 PPrKind::Ind,    PPrKind::SectPr, PPrKind::NumPr,
                                 PPrKind::Tabs,   PPrKind::PBdr,   PPrKind::RPr};
constexpr SectPrKind kSectprKinds[] = {SectPrKind::PgSz, SectPrKind::PgMar};

}  // namespace

// ---------------------------------------------------------------------------
// Shared groups

void write_border(std::string_view prefix, std::string_view name, const WmlBorder& border, std::string& out) {
  std::vector<NewAttr> attrs;
  detail::add_attrs(attrs, prefix, border, detail::kBorderAttrs);
  write_empty_element(prefix, name, attrs, out);
}

void write_border_side(std::string_view prefix, BorderSide side, const WmlBorderGroup& group,
                       std::string& out) {
  if (const auto& border = group.side(side)) write_border(prefix, border_side_name(side), *border, out);
}

void write_border_group(std::string_view prefix, std::string_view name, const WmlBorderGroup& group,
                        std::string& out) {
  detail::write_side_group<BorderSide>(
      prefix, name, group.order, kBorderSides, [&](BorderSide side) { return group.side(side).has_value(); },
      [&](BorderSide side) { write_border_side(prefix, side, group, out); }, out);
}

void write_width(std::string_view prefix, std::string_view name, const WmlWidth& width, std::string& out) {
  std::vector<NewAttr> attrs;
  detail::add_attrs(attrs, prefix, width, detail::kWidthAttrs);
  write_empty_element(prefix, name, attrs, out);
}

void write_margin_side(std::string_view prefix, MarginSide side, const WmlMargins& margins,
                       std::string& out) {
  if (const auto& width = margins.side(side)) write_width(prefix, margin_side_name(side), *width, out);
}

void write_margins(std::string_view prefix, std::string_view name, const WmlMargins& margins,
                   std::string& out) {
  detail::write_side_group<MarginSide>(
      prefix, name, margins.order, kMarginSides,
      [&](MarginSide side) { return margins.side(side).has_value(); },
      [&](MarginSide side) { write_margin_side(prefix, side, margins, out); }, out);
}

void write_shading(std::string_view prefix, const WmlShading& shading, std::string& out) {
  std::vector<NewAttr> attrs;
  detail::add_attrs(attrs, prefix, shading, detail::kShadingAttrs);
  write_empty_element(prefix, "shd", attrs, out);
}

void write_val_element(std::string_view prefix, std::string_view name, std::string_view value,
                       std::string& out) {
  std::vector<NewAttr> attrs;
  if (!value.empty()) attrs.push_back({qualified(prefix, "val"), std::string(value)});
  write_empty_element(prefix, name, attrs, out);
}

// ---------------------------------------------------------------------------
// Run properties

void write_on_off(std::string_view prefix, std::string_view name, bool value, std::string& out) {
  std::vector<NewAttr> attrs;
  if (!value) attrs.push_back({qualified(prefix, "val"), "0"});
  write_empty_element(prefix, name, attrs, out);
}

namespace {

bool rpr_kind_set(const WmlRPr& rpr, RPrKind kind) {
  switch (kind) {
    case RPrKind::RFonts:
      return rpr.rFonts.has_value();
    case RPrKind::B:
      return rpr.b.has_value();
    case RPrKind::I:
      return rpr.i.has_value();
    case RPrKind::Strike:
      return rpr.strike.has_value();
    case RPrKind::Color:
      return rpr.color.has_value();
    case RPrKind::Sz:
      return rpr.sz.has_value();
    case RPrKind::SzCs:
      return rpr.szCs.has_value();
    case RPrKind::U:
      return rpr.u.has_value();
    case RPrKind::VertAlign:
      return rpr.vertAlign.has_value();
    case RPrKind::Shd:
      return rpr.shd.has_value();
    case RPrKind::Highlight:
      return rpr.highlight.has_value();
  }
  return false;
}

}  // namespace

void write_rpr_child(const WmlRPr& rpr, std::string_view prefix, RPrKind kind, std::string& out) {
  auto val_child = [&](const std::optional<std::string>& value) {
    if (value) write_empty_element(prefix, rpr_kind_name(kind), {{qualified(prefix, "val"), *value}}, out);
  };
  switch (kind) {
    case RPrKind::RFonts:
      if (rpr.rFonts) {
        std::vector<NewAttr> attrs;
        detail::add_attrs(attrs, prefix, *rpr.rFonts, detail::kRFontsAttrs);
        write_empty_element(prefix, "rFonts", attrs, out);
      }
      break;
    case RPrKind::B:
      if (rpr.b) write_on_off(prefix, "b", *rpr.b, out);
      break;
    case RPrKind::I:
      if (rpr.i) write_on_off(prefix, "i", *rpr.i, out);
      break;
    case RPrKind::Strike:
      if (rpr.strike) write_on_off(prefix, "strike", *rpr.strike, out);
      break;
    case RPrKind::Color:
      val_child(rpr.color);
      break;
    case RPrKind::Sz:
      val_child(rpr.sz);
      break;
    case RPrKind::SzCs:
      val_child(rpr.szCs);
      break;
    case RPrKind::U:
      val_child(rpr.u);
      break;
    case RPrKind::VertAlign:
      val_child(rpr.vertAlign);
      break;
    case RPrKind::Shd:
      if (rpr.shd) {
        std::vector<NewAttr> attrs;
        detail::add_attrs(attrs, prefix, *rpr.shd, detail::kRunShadingAttrs);
        write_empty_element(prefix, "shd", attrs, out);
      }
      break;
    case RPrKind::Highlight:
      val_child(rpr.highlight);
      break;
  }
}

void write_rpr(const XmlTree& tree, const WmlRPr& rpr, std::string& out) {
  detail::write_property_record<RPrKind>(
      tree, rpr, "w:rPr", rpr_rank, rpr_kind_name, kRPrKinds, kRPrKinds,
      [&](RPrKind kind) { return rpr_kind_set(rpr, kind); },
      [&](RPrKind kind, std::string_view prefix, std::string& sink) {
        write_rpr_child(rpr, prefix, kind, sink);
      },
      out);
}

// ---------------------------------------------------------------------------
// Section properties

void write_sect_pr_child(const WmlSection& section, std::string_view prefix, SectPrKind kind,
                         std::string& out) {
  std::vector<NewAttr> attrs;
  if (kind == SectPrKind::PgSz && section.pg_sz) {
    const auto& size = *section.pg_sz;
    detail::add_attrs(attrs, prefix, size, detail::kPgSzAttrs);
    write_empty_element(prefix, "pgSz", attrs, out);
  } else if (kind == SectPrKind::PgMar && section.pg_mar) {
    const auto& margins = *section.pg_mar;
    detail::add_attrs(attrs, prefix, margins, detail::kPgMarAttrs);
    write_empty_element(prefix, "pgMar", attrs, out);
  }
}

void write_sect_pr(const XmlTree& tree, const WmlSection& section, std::string& out) {
  detail::write_property_record<SectPrKind>(
      tree, section, "w:sectPr", sectpr_rank, sectpr_kind_name, kSectprKinds, kSectprKinds,
      [&](SectPrKind kind) {
        return kind == SectPrKind::PgSz ? section.pg_sz.has_value() : section.pg_mar.has_value();
      },
      [&](SectPrKind kind, std::string_view prefix, std::string& sink) {
        write_sect_pr_child(section, prefix, kind, sink);
      },
      out);
}

// ---------------------------------------------------------------------------
// Paragraph properties

namespace {

bool ppr_kind_set(const WmlPPr& ppr, PPrKind kind) {
  switch (kind) {
    case PPrKind::PStyle:
      return ppr.pStyle.has_value();
    case PPrKind::Jc:
      return ppr.jc.has_value();
    case PPrKind::Spacing:
      return ppr.spacing.has_value();
    case PPrKind::Ind:
      return ppr.ind.has_value();
    case PPrKind::SectPr:
      return ppr.sectPr.has_value();
    case PPrKind::NumPr:
      return ppr.numPr.has_value();
    case PPrKind::Tabs:
      return ppr.tabs.has_value();
    case PPrKind::PBdr:
      return ppr.pBdr.has_value();
    case PPrKind::RPr:
      return ppr.rPr.has_value();
  }
  return false;
}

}  // namespace

void write_ppr_child(const WmlPPr& ppr, std::string_view prefix, const XmlTree& tree, PPrKind kind,
                     std::string& out) {
  std::vector<NewAttr> attrs;
  switch (kind) {
    case PPrKind::PStyle:
      if (ppr.pStyle) write_empty_element(prefix, "pStyle", {{qualified(prefix, "val"), *ppr.pStyle}}, out);
      break;
    case PPrKind::Jc:
      if (ppr.jc) write_empty_element(prefix, "jc", {{qualified(prefix, "val"), *ppr.jc}}, out);
      break;
    case PPrKind::Spacing:
      if (ppr.spacing) {
        const auto& s = *ppr.spacing;
        detail::add_attrs(attrs, prefix, s, detail::kSpacingAttrs);
        write_empty_element(prefix, "spacing", attrs, out);
      }
      break;
    case PPrKind::Ind:
      if (ppr.ind) {
        const auto& s = *ppr.ind;
        detail::add_attrs(attrs, prefix, s, detail::kIndAttrs);
        write_empty_element(prefix, "ind", attrs, out);
      }
      break;
    case PPrKind::SectPr:
      if (ppr.sectPr) write_sect_pr(tree, *ppr.sectPr, out);
      break;
    case PPrKind::NumPr:
      if (ppr.numPr) {
        const auto& num = *ppr.numPr;
        out += '<' + detail::element_name(prefix, "numPr") + '>';
        if (num.ilvl) write_empty_element(prefix, "ilvl", {{qualified(prefix, "val"), *num.ilvl}}, out);
        if (num.numId) write_empty_element(prefix, "numId", {{qualified(prefix, "val"), *num.numId}}, out);
        if (num.numberingChange) write_kept_node(tree, *num.numberingChange, out);
        if (num.ins) write_kept_node(tree, *num.ins, out);
        write_end_tag(detail::element_name(prefix, "numPr"), out);
      }
      break;
    case PPrKind::Tabs:
      if (ppr.tabs) {
        out += '<' + detail::element_name(prefix, "tabs") + '>';
        for (const auto& tab : *ppr.tabs) {
          std::vector<NewAttr> tab_attrs{{qualified(prefix, "val"), tab.val}};
          add_attr(tab_attrs, prefix, "leader", tab.leader);
          tab_attrs.push_back({qualified(prefix, "pos"), tab.pos});
          write_empty_element(prefix, "tab", tab_attrs, out);
        }
        write_end_tag(detail::element_name(prefix, "tabs"), out);
      }
      break;
    case PPrKind::PBdr:
      if (ppr.pBdr) {
        const auto& borders = *ppr.pBdr;
        detail::write_side_group<ParaBorderSide>(
            prefix, "pBdr", borders.order, kParaBorderSides,
            [&](ParaBorderSide side) { return borders.side(side).has_value(); },
            [&](ParaBorderSide side) {
              write_border(prefix, para_border_side_name(side), *borders.side(side), out);
            },
            out);
      }
      break;
    case PPrKind::RPr:
      if (ppr.rPr) write_rpr(tree, *ppr.rPr, out);
      break;
  }
}

void write_ppr(const XmlTree& tree, const WmlPPr& ppr, std::string& out) {
  detail::write_property_record<PPrKind>(
      tree, ppr, "w:pPr", ppr_rank, ppr_kind_name, kPprKinds, kPprInsertKinds,
      [&](PPrKind kind) { return ppr_kind_set(ppr, kind); },
      [&](PPrKind kind, std::string_view prefix, std::string& sink) {
        write_ppr_child(ppr, prefix, tree, kind, sink);
      },
      out);
}

}  // namespace velm_wml
