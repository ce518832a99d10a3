// Writers of run, paragraph and section properties and of the shared groups.

#include "access.hpp"
#include "merge.hpp"

namespace velm_wml {

namespace {

std::string qualified(std::string_view prefix, std::string_view local) {
  return detail::attr_name(prefix, local);
}

// Appends (prefix:name, value) when the value is set.
void add_attr(std::vector<NewAttr>& attrs, std::string_view prefix, std::string_view name,
              const std::optional<std::string>& value) {
  if (value) attrs.push_back({qualified(prefix, name), *value});
}

constexpr std::uint8_t kAllRprKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr std::uint8_t kPprInsertKinds[] = {0, 5, 7, 6,
                                            2, 3, 1, 8};  // pStyle numPr pBdr tabs spacing ind jc rPr
constexpr std::uint8_t kSectprInsertKinds[] = {0, 1};

}  // namespace

// ---------------------------------------------------------------------------
// Shared groups

void write_border(std::string_view prefix, std::string_view name, const WmlBorder& border, std::string& out) {
  std::vector<NewAttr> attrs;
  add_attr(attrs, prefix, "val", border.val);
  add_attr(attrs, prefix, "sz", border.sz);
  add_attr(attrs, prefix, "space", border.space);
  add_attr(attrs, prefix, "color", border.color);
  add_attr(attrs, prefix, "themeColor", border.themeColor);
  add_attr(attrs, prefix, "themeTint", border.themeTint);
  add_attr(attrs, prefix, "themeShade", border.themeShade);
  add_attr(attrs, prefix, "shadow", border.shadow);
  add_attr(attrs, prefix, "frame", border.frame);
  write_empty_element(prefix, name, attrs, out);
}

namespace {

constexpr std::string_view kGroupSides[] = {"top",     "left",    "bottom", "right",
                                            "insideH", "insideV", "tl2br",  "tr2bl"};
constexpr std::string_view kMarginSides[] = {"top", "left", "bottom", "right"};
constexpr std::string_view kParaSides[] = {"top", "left", "bottom", "right", "between", "bar"};

}  // namespace

void write_border_side(std::string_view prefix, std::uint8_t side, const WmlBorderGroup& group,
                       std::string& out) {
  if (side >= 8) return;
  if (const auto& border = group.side(side)) write_border(prefix, kGroupSides[side], *border, out);
}

void write_border_group(std::string_view prefix, std::string_view name, const WmlBorderGroup& group,
                        std::string& out) {
  detail::write_side_group(
      prefix, name, group.order, 8, [&](std::uint8_t side) { return group.side(side).has_value(); },
      [&](std::uint8_t side) { write_border_side(prefix, side, group, out); }, out);
}

void write_width(std::string_view prefix, std::string_view name, const WmlWidth& width, std::string& out) {
  std::vector<NewAttr> attrs;
  add_attr(attrs, prefix, "w", width.w);
  add_attr(attrs, prefix, "type", width.type);
  write_empty_element(prefix, name, attrs, out);
}

void write_margin_side(std::string_view prefix, std::uint8_t side, const WmlMargins& margins,
                       std::string& out) {
  if (side >= 4) return;
  if (const auto& width = margins.side(side)) write_width(prefix, kMarginSides[side], *width, out);
}

void write_margins(std::string_view prefix, std::string_view name, const WmlMargins& margins,
                   std::string& out) {
  detail::write_side_group(
      prefix, name, margins.order, 4, [&](std::uint8_t side) { return margins.side(side).has_value(); },
      [&](std::uint8_t side) { write_margin_side(prefix, side, margins, out); }, out);
}

void write_shading(std::string_view prefix, const WmlShading& shading, std::string& out) {
  std::vector<NewAttr> attrs;
  add_attr(attrs, prefix, "val", shading.val);
  add_attr(attrs, prefix, "color", shading.color);
  add_attr(attrs, prefix, "fill", shading.fill);
  add_attr(attrs, prefix, "themeFill", shading.themeFill);
  add_attr(attrs, prefix, "themeFillTint", shading.themeFillTint);
  add_attr(attrs, prefix, "themeFillShade", shading.themeFillShade);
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

bool rpr_kind_set(const WmlRPr& rpr, std::uint8_t kind) {
  switch (kind) {
    case 0:
      return rpr.rFonts.has_value();
    case 1:
      return rpr.b.has_value();
    case 2:
      return rpr.i.has_value();
    case 3:
      return rpr.strike.has_value();
    case 4:
      return rpr.color.has_value();
    case 5:
      return rpr.sz.has_value();
    case 6:
      return rpr.szCs.has_value();
    case 7:
      return rpr.u.has_value();
    case 8:
      return rpr.vertAlign.has_value();
    case 9:
      return rpr.shd.has_value();
    case 10:
      return rpr.highlight.has_value();
    default:
      return false;
  }
}

bool rpr_any_set(const WmlRPr& rpr) {
  for (const auto kind : kAllRprKinds) {
    if (rpr_kind_set(rpr, kind)) return true;
  }
  return false;
}

}  // namespace

void write_rpr_child(const WmlRPr& rpr, std::string_view prefix, std::uint8_t kind, std::string& out) {
  auto val_child = [&](const std::optional<std::string>& value) {
    if (value) write_empty_element(prefix, rpr_kind_name(kind), {{qualified(prefix, "val"), *value}}, out);
  };
  switch (kind) {
    case 0:
      if (rpr.rFonts) {
        std::vector<NewAttr> attrs;
        add_attr(attrs, prefix, "ascii", rpr.rFonts->ascii);
        add_attr(attrs, prefix, "eastAsia", rpr.rFonts->eastAsia);
        add_attr(attrs, prefix, "hAnsi", rpr.rFonts->hAnsi);
        add_attr(attrs, prefix, "cs", rpr.rFonts->cs);
        add_attr(attrs, prefix, "hint", rpr.rFonts->hint);
        write_empty_element(prefix, "rFonts", attrs, out);
      }
      break;
    case 1:
      if (rpr.b) write_on_off(prefix, "b", *rpr.b, out);
      break;
    case 2:
      if (rpr.i) write_on_off(prefix, "i", *rpr.i, out);
      break;
    case 3:
      if (rpr.strike) write_on_off(prefix, "strike", *rpr.strike, out);
      break;
    case 4:
      val_child(rpr.color);
      break;
    case 5:
      val_child(rpr.sz);
      break;
    case 6:
      val_child(rpr.szCs);
      break;
    case 7:
      val_child(rpr.u);
      break;
    case 8:
      val_child(rpr.vertAlign);
      break;
    case 9:
      if (rpr.shd) {
        std::vector<NewAttr> attrs;
        add_attr(attrs, prefix, "val", rpr.shd->val);
        add_attr(attrs, prefix, "color", rpr.shd->color);
        add_attr(attrs, prefix, "fill", rpr.shd->fill);
        write_empty_element(prefix, "shd", attrs, out);
      }
      break;
    case 10:
      val_child(rpr.highlight);
      break;
    default:
      break;
  }
}

void write_rpr(const XmlTree& tree, const WmlRPr& rpr, std::string& out) {
  detail::MergeSpec spec{"w:rPr",
                         rpr_rank,
                         rpr_kind_name,
                         kAllRprKinds,
                         [&](std::uint8_t kind) { return rpr_kind_set(rpr, kind); },
                         [&](std::uint8_t kind, std::string_view prefix, std::string& sink) {
                           write_rpr_child(rpr, prefix, kind, sink);
                         }};
  detail::canonical_merge(tree, rpr.node, rpr.rest, rpr.order, rpr.kept, rpr_any_set(rpr), spec, out);
}

// ---------------------------------------------------------------------------
// Section properties

void write_sect_pr_child(const WmlSection& section, std::string_view prefix, std::uint8_t kind,
                         std::string& out) {
  std::vector<NewAttr> attrs;
  if (kind == 0 && section.pg_sz) {
    const auto& size = *section.pg_sz;
    add_attr(attrs, prefix, "w", size.w);
    add_attr(attrs, prefix, "h", size.h);
    add_attr(attrs, prefix, "orient", size.orient);
    add_attr(attrs, prefix, "code", size.code);
    write_empty_element(prefix, "pgSz", attrs, out);
  } else if (kind == 1 && section.pg_mar) {
    const auto& margins = *section.pg_mar;
    add_attr(attrs, prefix, "top", margins.top);
    add_attr(attrs, prefix, "right", margins.right);
    add_attr(attrs, prefix, "bottom", margins.bottom);
    add_attr(attrs, prefix, "left", margins.left);
    add_attr(attrs, prefix, "header", margins.header);
    add_attr(attrs, prefix, "footer", margins.footer);
    add_attr(attrs, prefix, "gutter", margins.gutter);
    write_empty_element(prefix, "pgMar", attrs, out);
  }
}

void write_sect_pr(const XmlTree& tree, const WmlSection& section, std::string& out) {
  auto is_set = [&](std::uint8_t kind) {
    return kind == 0 ? section.pg_sz.has_value() : section.pg_mar.has_value();
  };
  detail::MergeSpec spec{"w:sectPr",
                         sectpr_rank,
                         sectpr_kind_name,
                         kSectprInsertKinds,
                         is_set,
                         [&](std::uint8_t kind, std::string_view prefix, std::string& sink) {
                           write_sect_pr_child(section, prefix, kind, sink);
                         }};
  detail::canonical_merge(tree, section.node, section.rest, section.order, section.kept,
                          section.pg_sz.has_value() || section.pg_mar.has_value(), spec, out);
}

// ---------------------------------------------------------------------------
// Paragraph properties

namespace {

bool ppr_kind_set(const WmlPPr& ppr, std::uint8_t kind) {
  switch (kind) {
    case 0:
      return ppr.pStyle.has_value();
    case 1:
      return ppr.jc.has_value();
    case 2:
      return ppr.spacing.has_value();
    case 3:
      return ppr.ind.has_value();
    case 4:
      return ppr.sectPr.has_value();
    case 5:
      return ppr.numPr.has_value();
    case 6:
      return ppr.tabs.has_value();
    case 7:
      return ppr.pBdr.has_value();
    case 8:
      return ppr.rPr.has_value();
    default:
      return false;
  }
}

}  // namespace

void write_ppr_child(const WmlPPr& ppr, std::string_view prefix, const XmlTree& tree, std::uint8_t kind,
                     std::string& out) {
  std::vector<NewAttr> attrs;
  switch (kind) {
    case 0:
      if (ppr.pStyle) write_empty_element(prefix, "pStyle", {{qualified(prefix, "val"), *ppr.pStyle}}, out);
      break;
    case 1:
      if (ppr.jc) write_empty_element(prefix, "jc", {{qualified(prefix, "val"), *ppr.jc}}, out);
      break;
    case 2:
      if (ppr.spacing) {
        const auto& s = *ppr.spacing;
        add_attr(attrs, prefix, "beforeLines", s.beforeLines);
        add_attr(attrs, prefix, "before", s.before);
        add_attr(attrs, prefix, "beforeAutospacing", s.beforeAutospacing);
        add_attr(attrs, prefix, "afterLines", s.afterLines);
        add_attr(attrs, prefix, "after", s.after);
        add_attr(attrs, prefix, "afterAutospacing", s.afterAutospacing);
        add_attr(attrs, prefix, "line", s.line);
        add_attr(attrs, prefix, "lineRule", s.lineRule);
        write_empty_element(prefix, "spacing", attrs, out);
      }
      break;
    case 3:
      if (ppr.ind) {
        const auto& s = *ppr.ind;
        add_attr(attrs, prefix, "leftChars", s.leftChars);
        add_attr(attrs, prefix, "left", s.left);
        add_attr(attrs, prefix, "rightChars", s.rightChars);
        add_attr(attrs, prefix, "right", s.right);
        add_attr(attrs, prefix, "firstLineChars", s.firstLineChars);
        add_attr(attrs, prefix, "hangingChars", s.hangingChars);
        add_attr(attrs, prefix, "firstLine", s.firstLine);
        add_attr(attrs, prefix, "hanging", s.hanging);
        write_empty_element(prefix, "ind", attrs, out);
      }
      break;
    case 4:
      if (ppr.sectPr) write_sect_pr(tree, *ppr.sectPr, out);
      break;
    case 5:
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
    case 6:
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
    case 7:
      if (ppr.pBdr) {
        const auto& borders = *ppr.pBdr;
        detail::write_side_group(
            prefix, "pBdr", borders.order, 6,
            [&](std::uint8_t side) { return borders.side(side).has_value(); },
            [&](std::uint8_t side) { write_border(prefix, kParaSides[side], *borders.side(side), out); },
            out);
      }
      break;
    case 8:
      if (ppr.rPr) write_rpr(tree, *ppr.rPr, out);
      break;
    default:
      break;
  }
}

void write_ppr(const XmlTree& tree, const WmlPPr& ppr, std::string& out) {
  bool any = false;
  for (std::uint8_t kind = 0; kind < 9; ++kind) any = any || ppr_kind_set(ppr, kind);
  detail::MergeSpec spec{"w:pPr",
                         ppr_rank,
                         ppr_kind_name,
                         kPprInsertKinds,
                         [&](std::uint8_t kind) { return ppr_kind_set(ppr, kind); },
                         [&](std::uint8_t kind, std::string_view prefix, std::string& sink) {
                           write_ppr_child(ppr, prefix, tree, kind, sink);
                         }};
  detail::canonical_merge(tree, ppr.node, ppr.rest, ppr.order, ppr.kept, any, spec, out);
}

}  // namespace velm_wml
