// Tag writing, the helpers of the canonical merge, the rank tables and the
// element names of the typed children.

#include <algorithm>

#include <velm_base/utf8.hpp>

#include "access.hpp"
#include "child_fields.hpp"
#include "merge.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;

namespace detail {

// append_new_attr and write_attr both send their values through here, so callers must pass plain
// text; text that is already escaped would be escaped twice.
void append_attr_value(std::string_view text, std::string& out) { xt::escape_attr_replacing(text, out); }

void append_text_content(std::string_view text, std::string& out) { xt::escape_text_replacing(text, out); }

// An empty prefix becomes "w" here, unlike in element_name, because in XML an unprefixed attribute
// does not take the default namespace. Prefix "" with local "val" gives "w:val", and "x" gives
// "x:val".
std::string attr_name(std::string_view prefix, std::string_view local) {
  std::string name(prefix.empty() ? std::string_view("w") : prefix);
  name += ':';
  name += local;
  return name;
}

// An empty prefix leaves the name bare, so the element falls under the default namespace in scope:
// "" with "gridCol" gives "gridCol", while "w" gives "w:gridCol".
std::string element_name(std::string_view prefix, std::string_view local) {
  if (prefix.empty()) return std::string(local);
  std::string name(prefix);
  name += ':';
  name += local;
  return name;
}

// Leaves the tag open after its name. The caller adds attributes, for example with
// append_new_attr, and must then close the tag itself. The name follows the rule of element_name
// but goes straight into the output without a temporary string.
void open_empty_element(std::string_view prefix, std::string_view local, std::string& out) {
  out += '<';
  if (!prefix.empty()) {
    out += prefix;
    out += ':';
  }
  out += local;
}

// Follows the naming rule of attr_name and writes into a tag that is still open, so it has to run
// before the closing bracket. Prefix "", local "val" and value "a&b" append a space and then
// w:val="a&amp;b".
void append_new_attr(std::string_view prefix, std::string_view local, std::string_view value,
                     std::string& out) {
  out += ' ';
  out += prefix.empty() ? std::string_view("w") : prefix;
  out += ':';
  out += local;
  out += "=\"";
  append_attr_value(value, out);
  out += '"';
}

namespace {

// Without a root, or when the root's tag cannot be viewed, the list is empty, and both lookups
// below then answer that nothing is bound. The list is collected anew on each call.
std::vector<xt::NsDecl> root_decls(const XmlTree& tree) {
  if (!tree.root) return {};
  auto view = xt::element_view(tree, *tree.root);
  if (!view) return {};
  return xt::collect_ns_decls(*view);
}

}  // namespace

// Returns the first non-empty prefix that the root declares for the uri. A default namespace
// declaration is passed over because it has no prefix to return, and declarations below the root
// are not consulted.
std::optional<std::string> root_prefix_for(const XmlTree& tree, std::string_view uri) {
  for (auto& decl : root_decls(tree)) {
    // The list is a temporary that belongs to this loop, so the prefix can be moved out of it.
    if (!decl.prefix.empty() && decl.uri == uri) return std::move(decl.prefix);
  }
  return std::nullopt;
}

// Also false when the root does not declare the prefix at all. A declaration on an element between
// the root and the place of writing is not seen, so a false answer does not prove the prefix
// unbound there.
bool root_binds(const XmlTree& tree, std::string_view prefix, std::string_view uri) {
  bool bound = false;
  for (const auto& decl : root_decls(tree)) {
    if (decl.prefix == prefix) bound = decl.uri == uri;  // the last declaration counts
  }
  return bound;
}

// Valid input is copied as it is. Otherwise each byte at which no scalar decodes is replaced by
// one U+FFFD: the bytes 61 FF 62 become "a", U+FFFD, "b".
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
      // Stepping one byte, not a whole presumed sequence, lets a valid character that starts right
      // after the bad byte survive.
      ++offset;
    }
  }
  return out;
}

}  // namespace detail

// Prefers the name in the source tree, prefix included, so a rewritten element keeps the spelling
// it had. The fallback serves a record whose node is not in this tree or whose tag does not read.
// The is_node test comes first so that a foreign id is not looked up.
std::string tag_name_or(const XmlTree& tree, NodeId node, std::string_view fallback) {
  if (detail::is_node(tree, node)) {
    if (auto name = xt::element_tag_name(tree, node)) return std::string(*name);
  }
  return std::string(fallback);
}

// "w:tbl" gives "w" and "tbl" gives an empty string. Callers pass that empty result on:
// element_name then writes a bare name, and attr_name falls back to "w".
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

// Writes namespace declarations, then the new attributes, then the attributes carried in `rest`.
// Returns the name actually used, which the caller needs for write_end_tag when `empty` is false.
// The caller must see to it that new_attrs and rest.attrs share no name, since XML forbids a
// repeated attribute.
std::string write_start_tag(const XmlTree& tree, NodeId node, std::string_view fallback,
                            const ResolvedElement& rest, bool empty, std::string& out,
                            const std::vector<NewAttr>& new_attrs) {
  std::string name = tag_name_or(tree, node, fallback);
  out += '<';
  out += name;
  bool declares_w = false;
  for (const auto& decl : rest.decls) {
    // A declaration with an empty prefix is the default namespace and is written as plain "xmlns";
    // prefix "x" becomes "xmlns:x".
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
    // An attribute without a prefix stays without one here. Supplying "w", as attr_name does for
    // new attributes, would move a source attribute into another namespace.
    write_attr(attr.prefix.empty() ? attr.local : attr.prefix + ":" + attr.local, attr.value, out);
  }
  out += empty ? "/>" : ">";
  return name;
}

// Pass the name that write_start_tag returned, not its fallback; the two tags would not match
// where the source uses another prefix.
void write_end_tag(std::string_view name, std::string& out) {
  out += "</";
  out += name;
  out += '>';
}

void write_kept_node(const XmlTree& tree, NodeId node, std::string& out) {
  // A kept id has meaning just in the tree it was read from. Serializing a record against a
  // different tree is a programming error, and it stops here instead of dropping content or
  // writing some other element.
  if (!detail::is_node(tree, node)) velm_base::fatal("kept child outside its tree");
  xt::write_node(tree, xt::XmlChild::element(node), out);
}

// Adds no namespace declarations, so the prefix of the element and those of its attributes must
// already be bound by an enclosing element. Attribute names are taken complete, as attr_name
// builds them.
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

// The rank is the index in the array: "tblpPr" in kTblprOrder gives 1. The first entry has rank 0,
// so callers must test the optional and not the number. An unlisted name gives nullopt.
template <std::size_t N>
std::optional<std::uint32_t> rank_in(const std::string_view (&names)[N], std::string_view local) {
  for (std::uint32_t i = 0; i < N; ++i) {
    if (names[i] == local) return i;
  }
  return std::nullopt;
}

// The sequence itself is the data: inserting or moving an entry changes the rank of the entries
// after it. The names are local names in the order in which the WordprocessingML schema wants the
// children of a paragraph's properties.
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

// Some names also stand in kPprOrder at another place: "spacing" ranks 19 here and 21 there, so a
// record must be paired with its own rank function. The entry "w" is a local element name like its
// neighbours, not the namespace prefix.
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

// headerReference and footerReference are not listed, so sectpr_rank answers nullopt for them.
constexpr std::string_view kSectprOrder[] = {
    "footnotePr",    "endnotePr", "type",      "pgSz",     "pgMar",           "paperSrc",    "pgBorders",
    "lnNumType",     "pgNumType", "cols",      "formProt", "vAlign",          "noEndnote",   "titlePg",
    "textDirection", "bidi",      "rtlGutter", "docGrid",  "printerSettings", "sectPrChange"};

// Holds more names than tbl_pr_fields does: "bidiVisual" has rank 3 but no typed field, so an
// untyped child can be ranked against the typed ones too.
constexpr std::string_view kTblprOrder[] = {
    "tblStyle",  "tblpPr",     "tblOverlap",     "bidiVisual", "tblStyleRowBandSize", "tblStyleColBandSize",
    "tblW",      "jc",         "tblCellSpacing", "tblInd",     "tblBorders",          "shd",
    "tblLayout", "tblCellMar", "tblLook",        "tblCaption", "tblDescription",      "tblPrChange"};

// The revision marks "ins", "del" and "trPrChange" take the last ranks, 12 to 14. The order
// differs from that of tr_pr_fields, which starts with trHeight, ranked 7 here.
constexpr std::string_view kTrprOrder[] = {
    "cnfStyle",  "divId",          "gridBefore", "gridAfter", "wBefore", "wAfter", "cantSplit", "trHeight",
    "tblHeader", "tblCellSpacing", "jc",         "hidden",    "ins",     "del",    "trPrChange"};

// The entries of tc_pr_fields follow this same relative order, with gaps where a name has no typed
// field, such as "hMerge" at 3.
constexpr std::string_view kTcprOrder[] = {"cnfStyle",  "tcW",       "gridSpan",  "hMerge",  "vMerge",
                                           "tcBorders", "shd",       "noWrap",    "tcMar",   "textDirection",
                                           "tcFitText", "vAlign",    "hideMark",  "headers", "cellIns",
                                           "cellDel",   "cellMerge", "tcPrChange"};

}  // namespace

// These functions expect a bare local name. "jc" is found, while "w:jc" compares unequal to every
// entry and gives nullopt.
std::optional<std::uint32_t> ppr_rank(std::string_view local) { return rank_in(kPprOrder, local); }
std::optional<std::uint32_t> rpr_rank(std::string_view local) { return rank_in(kRprOrder, local); }
std::optional<std::uint32_t> sectpr_rank(std::string_view local) { return rank_in(kSectprOrder, local); }
std::optional<std::uint32_t> tblpr_rank(std::string_view local) { return rank_in(kTblprOrder, local); }
std::optional<std::uint32_t> trpr_rank(std::string_view local) { return rank_in(kTrprOrder, local); }
std::optional<std::uint32_t> tcpr_rank(std::string_view local) { return rank_in(kTcprOrder, local); }

// The kind names come from the field tables that also drive the property writers, so an element
// name is not spelled a second time here. TblPrKind::Jc, for instance, is looked up in
// tbl_pr_fields, where its entry says "jc".
std::string_view ppr_kind_name(PPrKind kind) { return detail::field_name(detail::ppr_fields(), kind); }

std::string_view rpr_kind_name(RPrKind kind) { return detail::field_name(detail::rpr_fields(), kind); }

std::string_view sectpr_kind_name(SectPrKind kind) {
  return detail::field_name(detail::sect_pr_fields(), kind);
}

std::string_view tblpr_kind_name(TblPrKind kind) { return detail::field_name(detail::tbl_pr_fields(), kind); }

std::string_view trpr_kind_name(TrPrKind kind) { return detail::field_name(detail::tr_pr_fields(), kind); }

std::string_view tcpr_kind_name(TcPrKind kind) { return detail::field_name(detail::tc_pr_fields(), kind); }

// Serves reading as well: the side readers in table.cpp compare these names with the local names
// of children. "start" and "end" are not produced here; read_sides maps them to the left and right
// sides itself.
std::string_view border_side_name(BorderSide side) {
  switch (side) {
    case BorderSide::Top:
      return "top";
    case BorderSide::Left:
      return "left";
    case BorderSide::Bottom:
      return "bottom";
    case BorderSide::Right:
      return "right";
    case BorderSide::InsideH:
      return "insideH";
    case BorderSide::InsideV:
      return "insideV";
    case BorderSide::Tl2br:
      return "tl2br";
    case BorderSide::Tr2bl:
      return "tr2bl";
  }
  // Reached just for a value outside the cases above. With no default case, a compiler can warn
  // when an enumerator is added without a name.
  return {};
}

// As with borders, the names are used to match children on reading, so a changed string changes
// which elements are recognised.
std::string_view margin_side_name(MarginSide side) {
  switch (side) {
    case MarginSide::Top:
      return "top";
    case MarginSide::Left:
      return "left";
    case MarginSide::Bottom:
      return "bottom";
    case MarginSide::Right:
      return "right";
  }
  return {};
}

// Paragraph borders have "between" and "bar" where table borders have the inside and diagonal
// sides, so the two enums need separate name functions.
std::string_view para_border_side_name(ParaBorderSide side) {
  switch (side) {
    case ParaBorderSide::Top:
      return "top";
    case ParaBorderSide::Left:
      return "left";
    case ParaBorderSide::Bottom:
      return "bottom";
    case ParaBorderSide::Right:
      return "right";
    case ParaBorderSide::Between:
      return "between";
    case ParaBorderSide::Bar:
      return "bar";
  }
  return {};
}

}  // namespace velm_wml
