// Tag writing, the canonical merge and the rank tables.

#include <algorithm>

#include <velm_base/utf8.hpp>

#include "access.hpp"
#include "merge.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;

namespace detail {

namespace {

// Replaces what XML cannot carry (bytes that are not UTF-8, control
// characters) by U+FFFD.
std::string sanitized(std::string_view text) {
  std::string clean;
  std::size_t offset = 0;
  while (offset < text.size()) {
    auto scalar = velm_base::decode_utf8_at(text, offset);
    if (scalar && xt::is_xml_char(scalar->value)) {
      clean.append(text.substr(offset, scalar->length));
      offset += scalar->length;
    } else {
      velm_base::append_utf8(clean, U'\uFFFD');
      offset += scalar ? scalar->length : 1;
    }
  }
  return clean;
}

}  // namespace

void append_attr_value(std::string_view text, std::string& out) {
  if (xt::escape_attr(text, out)) return;
  (void)xt::escape_attr(sanitized(text), out);
}

void append_text_content(std::string_view text, std::string& out) {
  if (xt::escape_text(text, out)) return;
  (void)xt::escape_text(sanitized(text), out);
}

std::string attr_name(std::string_view prefix, std::string_view local) {
  std::string name(prefix.empty() ? std::string_view("w") : prefix);
  name += ':';
  name += local;
  return name;
}

std::string element_name(std::string_view prefix, std::string_view local) {
  if (prefix.empty()) return std::string(local);
  std::string name(prefix);
  name += ':';
  name += local;
  return name;
}

namespace {

std::vector<xt::NsDecl> root_decls(const XmlTree& tree) {
  if (!tree.root) return {};
  auto view = xt::element_view(tree, *tree.root);
  if (!view) return {};
  return xt::collect_ns_decls(*view);
}

}  // namespace

std::optional<std::string> root_prefix_for(const XmlTree& tree, std::string_view uri) {
  for (auto& decl : root_decls(tree)) {
    if (!decl.prefix.empty() && decl.uri == uri) return std::move(decl.prefix);
  }
  return std::nullopt;
}

bool root_binds(const XmlTree& tree, std::string_view prefix, std::string_view uri) {
  bool bound = false;
  for (const auto& decl : root_decls(tree)) {
    if (decl.prefix == prefix) bound = decl.uri == uri;  // the last declaration counts
  }
  return bound;
}

std::string repaired_utf8(std::string_view bytes) {
  if (velm_base::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    if (auto scalar = velm_base::decode_utf8_at(bytes, offset)) {
      out.append(bytes.substr(offset, scalar->length));
      offset += scalar->length;
    } else {
      velm_base::append_utf8(out, U'\uFFFD');
      ++offset;
    }
  }
  return out;
}

void canonical_merge(const XmlTree& tree, NodeId node, const ResolvedElement& rest,
                     std::span<const OrderEntry> order, std::span<const KeptChild> kept, bool any_typed,
                     const MergeSpec& spec, std::string& out) {
  if (!any_typed && kept.empty()) {
    write_start_tag(tree, node, spec.fallback_name, rest, true, out);
    return;
  }
  const std::string name = write_start_tag(tree, node, spec.fallback_name, rest, false, out);
  const std::string prefix = prefix_of(name);
  const auto colon = name.find(':');
  const std::string_view own_prefix =
      colon == std::string::npos ? std::string_view() : std::string_view(name).substr(0, colon);

  struct Slot {
    std::uint32_t position;
    bool typed;
    std::uint8_t kind;
    NodeId node;
    std::optional<std::uint32_t> rank;
    std::string local;                        // kept only
    bool same_prefix = false;                 // kept only: written with the record's own prefix
    std::optional<std::uint8_t> replaced_by;  // kept only: a typed kind written in its place
  };
  std::vector<Slot> slots;
  slots.reserve(order.size() + kept.size());
  for (const auto& entry : order) {
    slots.push_back(
        {entry.position, true, entry.kind, NodeId{}, spec.rank(spec.kind_name(entry.kind)), {}, false, {}});
  }
  for (const auto& child : kept) {
    Slot slot{child.position, false, 0, child.node, std::nullopt, {}, false, {}};
    if (is_node(tree, child.node)) {
      if (auto view = xt::element_view(tree, child.node)) {
        const std::string_view qualified = view->name;
        slot.local = std::string(local_of(qualified));
        slot.rank = spec.rank(slot.local);
        const auto child_colon = qualified.find(':');
        const std::string_view child_prefix =
            child_colon == std::string_view::npos ? std::string_view() : qualified.substr(0, child_colon);
        slot.same_prefix = child_prefix == own_prefix && child_colon == qualified.rfind(':');
      }
    }
    slots.push_back(std::move(slot));
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Slot& a, const Slot& b) { return a.position < b.position; });

  struct Pending {
    std::size_t index;
    std::optional<std::uint32_t> rank;
    std::uint8_t kind;
  };
  std::vector<Pending> pending;
  for (const std::uint8_t kind : spec.insert_kinds) {
    const bool has_slot =
        std::any_of(order.begin(), order.end(), [&](const OrderEntry& e) { return e.kind == kind; });
    if (has_slot) continue;
    // A value set where the source kept an element of the same name (for an
    // attribute the model does not type) replaces that element rather than
    // standing beside it as a second one.
    if (spec.is_set(kind)) {
      const std::string_view kind_local = spec.kind_name(kind);
      auto replaced = std::find_if(slots.begin(), slots.end(), [&](const Slot& slot) {
        return !slot.typed && slot.same_prefix && !slot.replaced_by && slot.local == kind_local;
      });
      if (replaced != slots.end()) {
        replaced->replaced_by = kind;
        continue;
      }
    }
    const auto rank = spec.rank(spec.kind_name(kind));
    std::size_t index = slots.size();
    if (rank) {
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].rank && *slots[i].rank > *rank) {
          index = i;
          break;
        }
      }
    }
    pending.push_back({index, rank, kind});
  }
  std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
    if (a.index != b.index) return a.index < b.index;
    if (a.rank.has_value() != b.rank.has_value()) return a.rank.has_value();
    return a.rank.value_or(0) < b.rank.value_or(0);
  });

  std::size_t next = 0;
  for (std::size_t i = 0; i <= slots.size(); ++i) {
    while (next < pending.size() && pending[next].index == i)
      spec.write_child(pending[next++].kind, prefix, out);
    if (i == slots.size()) break;
    const Slot& slot = slots[i];
    if (slot.typed) {
      spec.write_child(slot.kind, prefix, out);
    } else if (slot.replaced_by) {
      spec.write_child(*slot.replaced_by, prefix, out);
    } else {
      write_kept_node(tree, slot.node, out);
    }
  }
  write_end_tag(name, out);
}

void write_side_group(std::string_view prefix, std::string_view name, std::span<const OrderEntry> order,
                      std::uint8_t side_count, const std::function<bool(std::uint8_t)>& side_set,
                      const std::function<void(std::uint8_t)>& write_side, std::string& out) {
  bool any = false;
  for (std::uint8_t side = 0; side < side_count; ++side) any = any || side_set(side);
  if (!any) {
    write_empty_element(prefix, name, {}, out);
    return;
  }
  out += '<' + element_name(prefix, name) + '>';
  // Sides added later go before the first recorded side of a greater code,
  // which is their schema place when the recorded sides are in schema order.
  std::vector<bool> recorded(side_count, false);
  for (const auto& entry : order) {
    if (entry.kind < side_count) recorded[entry.kind] = true;
  }
  std::vector<std::pair<std::size_t, std::uint8_t>> added;  // (insertion index, side)
  for (std::uint8_t side = 0; side < side_count; ++side) {
    if (recorded[side]) continue;
    std::size_t index = order.size();
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i].kind > side) {
        index = i;
        break;
      }
    }
    added.emplace_back(index, side);
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t next = 0;
  for (std::size_t i = 0; i <= order.size(); ++i) {
    while (next < added.size() && added[next].first == i) {
      if (side_set(added[next].second)) write_side(added[next].second);
      ++next;
    }
    if (i == order.size()) break;
    if (order[i].kind < side_count && side_set(order[i].kind)) write_side(order[i].kind);
  }
  write_end_tag(element_name(prefix, name), out);
}

}  // namespace detail

std::string tag_name_or(const XmlTree& tree, NodeId node, std::string_view fallback) {
  if (detail::is_node(tree, node)) {
    if (auto view = xt::element_view(tree, node)) return std::move(view->name);
  }
  return std::string(fallback);
}

std::string prefix_of(std::string_view tag_name) {
  const auto colon = tag_name.find(':');
  if (colon == std::string_view::npos) return {};
  return std::string(tag_name.substr(0, colon));
}

namespace {

void write_attr(std::string_view name, std::string_view value, std::string& out) {
  out += ' ';
  out += name;
  out += "=\"";
  detail::append_attr_value(value, out);
  out += '"';
}

}  // namespace

std::string write_start_tag(const XmlTree& tree, NodeId node, std::string_view fallback,
                            const ResolvedElement& rest, bool empty, std::string& out,
                            const std::vector<NewAttr>& new_attrs) {
  std::string name = tag_name_or(tree, node, fallback);
  out += '<';
  out += name;
  bool declares_w = false;
  for (const auto& decl : rest.decls) {
    write_attr(decl.prefix.empty() ? std::string("xmlns") : "xmlns:" + decl.prefix, decl.uri, out);
    declares_w = declares_w || decl.prefix == "w";
  }
  // An unprefixed element gets new attributes under "w"; declare it here
  // when the document does not bind it to the main namespace.
  if (name.find(':') == std::string::npos && !declares_w && !detail::root_binds(tree, "w", kNsW)) {
    write_attr("xmlns:w", kNsW, out);
  }
  for (const auto& attr : new_attrs) write_attr(attr.name, attr.value, out);
  for (const auto& attr : rest.attrs) {
    write_attr(attr.prefix.empty() ? attr.local : attr.prefix + ":" + attr.local, attr.value, out);
  }
  out += empty ? "/>" : ">";
  return name;
}

void write_end_tag(std::string_view name, std::string& out) {
  out += "</";
  out += name;
  out += '>';
}

void write_kept_node(const XmlTree& tree, NodeId node, std::string& out) {
  if (!detail::is_node(tree, node)) velm_base::fatal("kept child outside its tree");
  xt::write_node(tree, xt::XmlChild::element(node), out);
}

void write_empty_element(std::string_view prefix, std::string_view local, const std::vector<NewAttr>& attrs,
                         std::string& out) {
  out += '<';
  out += detail::element_name(prefix, local);
  for (const auto& attr : attrs) write_attr(attr.name, attr.value, out);
  out += "/>";
}

// ---------------------------------------------------------------------------
// Rank tables

namespace {

template <std::size_t N>
std::optional<std::uint32_t> rank_in(const std::string_view (&names)[N], std::string_view local) {
  for (std::uint32_t i = 0; i < N; ++i) {
    if (names[i] == local) return i;
  }
  return std::nullopt;
}

constexpr std::string_view kPprOrder[] = {"pStyle",
                                          "keepNext",
                                          "keepLines",
                                          "pageBreakBefore",
                                          "framePr",
                                          "widowControl",
                                          "numPr",
                                          "suppressLineNumbers",
                                          "pBdr",
                                          "shd",
                                          "tabs",
                                          "suppressAutoHyphens",
                                          "kinsoku",
                                          "wordWrap",
                                          "overflowPunct",
                                          "topLinePunct",
                                          "autoSpaceDE",
                                          "autoSpaceDN",
                                          "bidi",
                                          "adjustRightInd",
                                          "snapToGrid",
                                          "spacing",
                                          "ind",
                                          "contextualSpacing",
                                          "mirrorIndents",
                                          "suppressOverlap",
                                          "jc",
                                          "textDirection",
                                          "textAlignment",
                                          "textboxTightWrap",
                                          "outlineLvl",
                                          "divId",
                                          "cnfStyle",
                                          "rPr",
                                          "sectPr",
                                          "pPrChange"};

constexpr std::string_view kRprOrder[] = {"rStyle",
                                          "rFonts",
                                          "b",
                                          "bCs",
                                          "i",
                                          "iCs",
                                          "caps",
                                          "smallCaps",
                                          "strike",
                                          "dstrike",
                                          "outline",
                                          "shadow",
                                          "emboss",
                                          "imprint",
                                          "noProof",
                                          "snapToGrid",
                                          "vanish",
                                          "webHidden",
                                          "color",
                                          "spacing",
                                          "w",
                                          "kern",
                                          "position",
                                          "sz",
                                          "szCs",
                                          "highlight",
                                          "u",
                                          "effect",
                                          "bdr",
                                          "shd",
                                          "fitText",
                                          "vertAlign",
                                          "rtl",
                                          "cs",
                                          "em",
                                          "lang",
                                          "eastAsianLayout",
                                          "specVanish",
                                          "oMath"};

constexpr std::string_view kSectprOrder[] = {
    "footnotePr",    "endnotePr", "type",      "pgSz",     "pgMar",           "paperSrc",    "pgBorders",
    "lnNumType",     "pgNumType", "cols",      "formProt", "vAlign",          "noEndnote",   "titlePg",
    "textDirection", "bidi",      "rtlGutter", "docGrid",  "printerSettings", "sectPrChange"};

constexpr std::string_view kTblprOrder[] = {
    "tblStyle",  "tblpPr",     "tblOverlap",     "bidiVisual", "tblStyleRowBandSize", "tblStyleColBandSize",
    "tblW",      "jc",         "tblCellSpacing", "tblInd",     "tblBorders",          "shd",
    "tblLayout", "tblCellMar", "tblLook",        "tblCaption", "tblDescription",      "tblPrChange"};

constexpr std::string_view kTrprOrder[] = {
    "cnfStyle",  "divId",          "gridBefore", "gridAfter", "wBefore", "wAfter", "cantSplit", "trHeight",
    "tblHeader", "tblCellSpacing", "jc",         "hidden",    "ins",     "del",    "trPrChange"};

constexpr std::string_view kTcprOrder[] = {"cnfStyle",  "tcW",       "gridSpan",  "hMerge",  "vMerge",
                                           "tcBorders", "shd",       "noWrap",    "tcMar",   "textDirection",
                                           "tcFitText", "vAlign",    "hideMark",  "headers", "cellIns",
                                           "cellDel",   "cellMerge", "tcPrChange"};

template <std::size_t N>
std::string_view name_of(const std::string_view (&names)[N], std::uint8_t kind) {
  return kind < N ? names[kind] : std::string_view();
}

constexpr std::string_view kPprKinds[] = {"pStyle", "jc",   "spacing", "ind", "sectPr",
                                          "numPr",  "tabs", "pBdr",    "rPr"};
constexpr std::string_view kRprKinds[] = {"rFonts", "b", "i",         "strike", "color",    "sz",
                                          "szCs",   "u", "vertAlign", "shd",    "highlight"};
constexpr std::string_view kSectprKinds[] = {"pgSz", "pgMar"};
constexpr std::string_view kTblprKinds[] = {"tblStyle", "tblpPr",         "tblOverlap", "tblW",
                                            "jc",       "tblCellSpacing", "tblInd",     "tblBorders",
                                            "shd",      "tblLayout",      "tblCellMar", "tblLook"};
constexpr std::string_view kTrprKinds[] = {"trHeight", "cantSplit",  "tblHeader",
                                           "jc",       "gridBefore", "gridAfter",
                                           "wBefore",  "wAfter",     "tblCellSpacing"};
constexpr std::string_view kTcprKinds[] = {"tcW",    "gridSpan", "vMerge",        "tcBorders", "shd",
                                           "noWrap", "tcMar",    "textDirection", "vAlign",    "hideMark"};

}  // namespace

std::optional<std::uint32_t> ppr_rank(std::string_view local) { return rank_in(kPprOrder, local); }
std::optional<std::uint32_t> rpr_rank(std::string_view local) { return rank_in(kRprOrder, local); }
std::optional<std::uint32_t> sectpr_rank(std::string_view local) { return rank_in(kSectprOrder, local); }
std::optional<std::uint32_t> tblpr_rank(std::string_view local) { return rank_in(kTblprOrder, local); }
std::optional<std::uint32_t> trpr_rank(std::string_view local) { return rank_in(kTrprOrder, local); }
std::optional<std::uint32_t> tcpr_rank(std::string_view local) { return rank_in(kTcprOrder, local); }

std::string_view ppr_kind_name(std::uint8_t kind) { return name_of(kPprKinds, kind); }
std::string_view rpr_kind_name(std::uint8_t kind) { return name_of(kRprKinds, kind); }
std::string_view sectpr_kind_name(std::uint8_t kind) { return name_of(kSectprKinds, kind); }
std::string_view tblpr_kind_name(std::uint8_t kind) { return name_of(kTblprKinds, kind); }
std::string_view trpr_kind_name(std::uint8_t kind) { return name_of(kTrprKinds, kind); }
std::string_view tcpr_kind_name(std::uint8_t kind) { return name_of(kTcprKinds, kind); }

}  // namespace velm_wml
