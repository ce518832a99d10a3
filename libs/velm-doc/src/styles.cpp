// The styles part table: reading, queries and writing back.

#include <velm_doc/styles.hpp>

#include <variant>

#include <fmt/format.h>

#include <velm_base/ascii.hpp>
#include <velm_base/fatal.hpp>
#include <velm_base/number.hpp>
#include <velm_base/text_repair.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_doc {

namespace {

using velm_xmltree::XmlElement;

// An absent or out-of-range id is a caller's mistake and ends in fatal; nullopt is left for a node
// that has no element view.
std::optional<XmlElement> view_of(const DocStyles& styles, NodeId node) {
  if (node.is_none() || node.value >= styles.tree.nodes.size())
    velm_base::fatal(fmt::format("node {} outside the styles tree", node.value));
  return velm_xmltree::element_view(styles.tree, node);
}

// The element children of a node, with their views.
template <class Fn>
void for_each_child_element(const DocStyles& styles, NodeId node, Fn&& fn) {
  // The callback returns true to go on and false to stop the walk. Text and other non-element
  // children never reach it.
  for (const auto& child : styles.tree.children_of(node)) {
    if (!child.is_element()) continue;
    const auto view = velm_xmltree::element_view(styles.tree, child.node);
    if (view && !fn(child.node, *view)) return;
  }
}

// The prefix of the root's qualified name, read from its start tag text.
std::string root_prefix(const velm_xmltree::XmlTree& tree, NodeId root) {
  std::string_view tag = tree.tag_text(tree.node(root).start);
  if (!tag.empty() && tag.front() == '<') tag.remove_prefix(1);
  const auto end = tag.find_first_of("\t\n\f\r />");
  // Cutting the name off before looking for a colon keeps colons in attributes such as xmlns:w out
  // of the search. "<w:styles xmlns:w=...>" gives the name "w:styles" and the prefix "w";
  // "<styles>" gives an empty prefix.
  const std::string_view name = tag.substr(0, end);
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon));
}

void append_escaped(std::string_view text, std::string& out) {
  velm_xmltree::escape_attr_replacing(text, out);
}

// A small writer of new styles-part markup with the table's prefix.
class MarkupWriter {
 public:
  // The writer does not check nesting, so the caller must pair each open with a close of the same
  // name. Attribute values are escaped, but element names, attribute names and raw text go out as
  // given.
  explicit MarkupWriter(std::string_view prefix) : prefix_(prefix) {}
  using Attrs = std::initializer_list<std::pair<std::string_view, std::string_view>>;
  void open(std::string_view name, Attrs attrs = {}) { tag(name, attrs, false); }
  void empty(std::string_view name, Attrs attrs = {}) { tag(name, attrs, true); }
  void val(std::string_view name, std::string_view value) { empty(name, {{"val", value}}); }
  void close(std::string_view name) {
    out_ += "</";
    out_ += qualified_name(prefix_, name);
    out_ += '>';
  }
  // The text must already be markup that uses the same prefix, such as the result of heading_rpr.
  void raw(std::string_view text) { out_ += text; }
  std::string take() { return std::move(out_); }

 private:
  void tag(std::string_view name, Attrs attrs, bool is_empty) {
    out_ += '<';
    out_ += qualified_name(prefix_, name);
    for (const auto& [attr, value] : attrs) {
      out_ += ' ';
      // Attributes carry the prefix as well: with prefix "w", val("sz", "32") writes <w:sz
      // w:val="32"/>.
      out_ += qualified_name(prefix_, attr);
      out_ += "=\"";
      append_escaped(value, out_);
      out_ += "\"";
    }
    out_ += is_empty ? "/>" : ">";
  }
  std::string prefix_;
  std::string out_;
};

// Built-in look of one heading level. The size is in half-points, so 32 means 16 pt; without a
// size, none is written unless the caller's defaults supply one.
struct HeadingRow {
  std::string_view color;
  std::string_view shade;
  std::optional<std::int32_t> size;
  std::string_view before;
  bool italic;
};

HeadingRow heading_row(std::uint8_t level) {
  switch (level) {
    case 1:
      return {"2F5496", "BF", 32, "240", false};
    case 2:
      return {"2F5496", "BF", 26, "40", false};
    case 3:
      return {"1F3763", "7F", 24, "40", false};
    case 4:
      return {"2F5496", "BF", std::nullopt, "40", true};
    case 5:
      return {"2F5496", "BF", std::nullopt, "40", false};
    // Takes level 6, and also any level outside 1 to 6, so the function has a row for every input.
    default:
      return {"1F3763", "7F", std::nullopt, "40", false};
  }
}

// Builds the run properties that a heading's paragraph style and its linked character style share.
// Font, color and size from the caller's defaults each replace the built-in value separately. The
// children are written in the order the WordprocessingML schema asks for: fonts, italic, color,
// size.
std::string heading_rpr(std::string_view prefix, std::uint8_t level, bool has_body_size,
                        std::int32_t body_size, const std::optional<HeadingDefaults>& heading) {
  const HeadingRow row = heading_row(level);
  MarkupWriter w(prefix);
  w.open("rPr");
  if (heading && heading->font) {
    const std::string& font = *heading->font;
    w.empty("rFonts", {{"ascii", font}, {"eastAsia", font}, {"hAnsi", font}, {"cs", font}});
  } else {
    w.empty("rFonts", {{"asciiTheme", "majorHAnsi"},
                       {"eastAsiaTheme", "majorEastAsia"},
                       {"hAnsiTheme", "majorHAnsi"},
                       {"cstheme", "majorBidi"}});
  }
  if (level == 4) {
    w.empty("i");
    w.empty("iCs");
  }
  if (heading && heading->color) {
    w.val("color", *heading->color);
  } else {
    w.empty("color", {{"val", row.color}, {"themeColor", "accent1"}, {"themeShade", row.shade}});
  }
  std::optional<std::string> size;
  if (heading && heading->size_half_pt) {
    size = fmt::format("{}", *heading->size_half_pt);
  } else if (row.size && !(has_body_size && *row.size == body_size)) {
    size = fmt::format("{}", *row.size);
  }
  if (size) {
    w.val("sz", *size);
    w.val("szCs", *size);
  }
  w.close("rPr");
  return w.take();
}

}  // namespace

std::string qualified_name(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  return std::string(prefix) + ":" + std::string(name);
}

// Everything except these three exact spellings counts as on, including an empty value and "False"
// with a capital.
bool parse_on_off(std::string_view value) { return value != "false" && value != "off" && value != "0"; }

std::optional<NodeId> child_element_named(const DocStyles& styles, NodeId node, std::string_view local) {
  // Called only for its check: a bad id stops here instead of reaching the child walk.
  view_of(styles, node);
  std::optional<NodeId> found;
  for_each_child_element(styles, node, [&](NodeId child, const XmlElement& view) {
    if (velm_xmltree::element_local_name(view) != local) return true;
    // Returning false ends the walk, so the first match in document order wins.
    found = child;
    return false;
  });
  return found;
}

std::optional<std::uint8_t> heading_level_of_name(std::string_view name) {
  // Only ASCII letters can spell "heading ", so ASCII lowering decides the
  // same as full Unicode lowering; the rest must be digits.
  const std::string lowered = velm_base::ascii_lowered(name);
  constexpr std::string_view kWord = "heading ";
  if (!lowered.starts_with(kWord)) return std::nullopt;
  // Spaces around the number are tolerated, so "Heading  3" gives 3, while "heading 7" and
  // "heading 1 char" give nullopt.
  const auto number = velm_base::parse_unsigned<std::uint8_t>(
      velm_base::trim_unicode_white_space(std::string_view(lowered).substr(kWord.size())));
  if (number && *number >= 1 && *number <= 6) return number;
  return std::nullopt;
}

namespace {

// The table over a tree whose root is a styles root, with the part's typed
// records.
DocStyles styles_table(velm_xmltree::XmlTree tree, velm_wml::WmlStylesPart model) {
  // The caller must have checked the root with has_styles_root, since the root is dereferenced
  // unchecked. The tree is moved in first because the root id and the prefix are read from the
  // table's own copy.
  DocStyles table;
  table.tree = std::move(tree);
  table.root = *table.tree.root;
  table.prefix = root_prefix(table.tree, table.root);
  table.model = std::move(model);
  table.doc_defaults = table.model.doc_defaults_node;
  for (const velm_wml::WmlStyle& style : table.model.styles) {
    const std::string& id = style.style_id;
    // Every mark but "0", "off" and "false" makes the style a default.
    const bool marked_default = style.default_mark == velm_wml::StyleDefaultMark::On ||
                                style.default_mark == velm_wml::StyleDefaultMark::Other;
    // Repeated entries are settled differently per field. For the default paragraph style and
    // model_index the last one wins; for heading_styles and links the first one stays; style_nodes
    // keeps every node that shares the id.
    if (style.type == "paragraph" && marked_default) table.default_para_style = id;
    if (style.type == "table" && marked_default) table.has_default_table_style = true;
    if (style.type == "paragraph") {
      if (const auto level = heading_level_of_name(style.name.value_or("")))
        table.heading_styles.try_emplace(*level, id);
    }
    if (style.link) table.links.try_emplace(id, *style.link);
    table.style_nodes[id].push_back(style.node);
    table.style_ids.insert(id);
    // The style is a reference into the model's own vector, so the pointer difference is its
    // index. An index, unlike a pointer, stays valid when the table is copied.
    table.model_index.insert_or_assign(id, static_cast<std::size_t>(&style - table.model.styles.data()));
  }
  return table;
}

bool has_styles_root(const velm_xmltree::XmlTree& tree) {
  if (!tree.root) return false;
  const auto root_view = velm_xmltree::element_view(tree, *tree.root);
  return root_view && velm_xmltree::element_local_name(*root_view) == "styles";
}

}  // namespace

// A parse error leaves the styles already in the document untouched, whereas well-formed XML with
// another root clears them and returns false.
std::expected<bool, velm_xmltree::XmlError> read_styles_xml(Doc& doc, std::string bytes) {
  auto parsed = velm_xmltree::parse_xml(std::move(bytes));
  if (!parsed) return std::unexpected(parsed.error());
  if (!has_styles_root(*parsed)) {
    doc.styles.reset();
    return false;
  }
  // The model must be read before the next line moves the tree away.
  velm_wml::WmlStylesPart model = velm_wml::read_styles_part(*parsed, *parsed->root);
  doc.styles = styles_table(std::move(*parsed), std::move(model));
  return true;
}

// Like read_styles_xml, but for a part that is already parsed. The tree and model are copied, so
// the caller's read result stays usable.
bool adopt_styles(Doc& doc, const velm_wml::WmlStylesRead& read) {
  if (!has_styles_root(read.tree)) {
    doc.styles.reset();
    return false;
  }
  doc.styles = styles_table(read.tree, read.model);
  return true;
}

// Returns every node loaded with this id, duplicates included, or an empty list. Styles still
// pending are not found here, though style_exists does see them.
std::vector<NodeId> style_get(const DocStyles& styles, std::string_view id) {
  const auto it = styles.style_nodes.find(std::string(id));
  return it == styles.style_nodes.end() ? std::vector<NodeId>{} : it->second;
}

bool style_exists(const DocStyles& styles, std::string_view id) {
  if (styles.style_ids.contains(std::string(id))) return true;
  for (const auto& [style_id, text] : styles.pending.new_styles) {
    if (style_id == id) return true;
  }
  return false;
}

// The fallback id is only a name: no style with that id need exist yet.
std::string heading_style_id(const DocStyles& styles, std::uint8_t level) {
  const auto it = styles.heading_styles.find(level);
  if (it != styles.heading_styles.end()) return it->second;
  return fmt::format("Heading{}", level);
}

// Builds the definitions without adding them to the table; the caller has to store them. The
// result holds the paragraph style, then DefaultParagraphFont if the table lacks it, then the
// linked character style.
std::vector<StyleDef> heading_style_defs(const DocStyles& styles, std::uint8_t level, bool has_body_size,
                                         std::int32_t body_size,
                                         const std::optional<HeadingDefaults>& heading) {
  const std::string base = styles.default_para_style.value_or("Normal");
  const std::string rpr = heading_rpr(styles.prefix, level, has_body_size, body_size, heading);
  const std::string id = fmt::format("Heading{}", level);
  const std::string n = fmt::format("{}", level);
  std::vector<StyleDef> defs;
  {
    MarkupWriter w(styles.prefix);
    w.open("style", {{"type", "paragraph"}, {"styleId", id}});
    w.val("name", "heading " + n);
    w.val("basedOn", base);
    w.val("next", base);
    // The two styles name each other: Heading2 links to Heading2Char, which links back to
    // Heading2.
    w.val("link", id + "Char");
    w.val("uiPriority", "9");
    if (level != 1) w.empty("unhideWhenUsed");
    w.empty("qFormat");
    w.open("pPr");
    w.empty("keepNext");
    w.empty("keepLines");
    w.empty("spacing", {{"before", heading_row(level).before}});
    // Outline levels count from zero, so heading 1 is written as 0 and heading 6 as 5.
    w.val("outlineLvl", fmt::format("{}", static_cast<int>(level) - 1));
    w.close("pPr");
    w.raw(rpr);
    w.close("style");
    defs.emplace_back(id, w.take());
  }
  // The character style below is based on this one, so it is supplied when neither the loaded nor
  // the pending styles have it.
  if (!style_exists(styles, "DefaultParagraphFont")) {
    MarkupWriter w(styles.prefix);
    w.open("style", {{"type", "character"}, {"default", "1"}, {"styleId", "DefaultParagraphFont"}});
    w.val("name", "Default Paragraph Font");
    w.val("uiPriority", "1");
    w.empty("semiHidden");
    w.empty("unhideWhenUsed");
    w.close("style");
    defs.emplace_back("DefaultParagraphFont", w.take());
  }
  {
    MarkupWriter w(styles.prefix);
    w.open("style", {{"type", "character"}, {"customStyle", "1"}, {"styleId", id + "Char"}});
    w.val("name", "Heading " + n + " Char");
    w.val("basedOn", "DefaultParagraphFont");
    w.val("link", id);
    w.val("uiPriority", "9");
    // Reusing the same run properties keeps the character style looking like its paragraph style.
    w.raw(rpr);
    w.close("style");
    defs.emplace_back(id + "Char", w.take());
  }
  return defs;
}

void table_style_fallback(DocStyles& styles) {
  // A default table style under any id is enough to skip this. Because style_exists also looks at
  // pending styles, a second call adds nothing.
  if (styles.has_default_table_style || style_exists(styles, "TableNormal")) return;
  MarkupWriter w(styles.prefix);
  w.open("style", {{"type", "table"}, {"default", "1"}, {"styleId", "TableNormal"}});
  w.val("name", "Normal Table");
  w.val("uiPriority", "99");
  w.empty("semiHidden");
  w.empty("unhideWhenUsed");
  w.open("tblPr");
  w.empty("tblInd", {{"w", "0"}, {"type", "dxa"}});
  w.open("tblCellMar");
  w.empty("top", {{"w", "0"}, {"type", "dxa"}});
  // dxa is a twentieth of a point, so the left and right cell margins are 5.4 pt.
  w.empty("left", {{"w", "108"}, {"type", "dxa"}});
  w.empty("bottom", {{"w", "0"}, {"type", "dxa"}});
  w.empty("right", {{"w", "108"}, {"type", "dxa"}});
  w.close("tblCellMar");
  w.close("tblPr");
  w.close("style");
  styles.pending.new_styles.emplace_back("TableNormal", w.take());
}

// Ranks follow the schema's order of children under the styles root. Any other element has no
// rank.
std::optional<unsigned> styles_root_child_rank(std::string_view local) {
  if (local == "docDefaults") return 0;
  if (local == "latentStyles") return 1;
  if (local == "style") return 2;
  return std::nullopt;
}

std::string styles_apply_xml(const DocStyles& styles) {
  const velm_xmltree::XmlTree& tree = styles.tree;
  // With nothing pending the tree is written without rebuilding the root.
  if (styles.pending == StylesEdit{}) return velm_xmltree::write_tree(tree);
  velm_xmltree::NodeOverrides replaced(styles.pending.replaced.begin(), styles.pending.replaced.end());
  std::string root;
  std::string start(tree.tag_text(tree.node(styles.root).start));
  std::string end;
  if (const auto& end_tag = tree.node(styles.root).end) {
    end = std::string(tree.tag_text(*end_tag));
  } else {
    // A root written as an empty element gets a proper end tag, so that
    // the new children land inside it.
    const auto close = start.rfind("/>");
    // Only the slash goes: "<w:styles/>" becomes "<w:styles>", and the name read from it gives the
    // end tag "</w:styles>". The search runs from the back, so a "/>" inside an attribute value is
    // not taken for the end of the tag.
    if (close != std::string::npos) start.erase(close, 1);
    std::string_view name = std::string_view(start).substr(1);
    name = name.substr(0, name.find_first_of("\t\n\f\r />"));
    end = "</" + std::string(name) + ">";
  }
  root += start;
  std::vector<velm_xmltree::NamedInsert> inserts;
  for (const auto& [name, text] : styles.pending.new_root_children) inserts.push_back({name, text});
  // Writes the existing children with their replacements, and places new root children by rank
  // among them.
  velm_xmltree::write_children_ordered(tree, styles.root, root, replaced, inserts, &styles_root_child_rank);
  // New styles follow all existing children, in the order they were added, and must land before
  // the end tag.
  for (const auto& [id, text] : styles.pending.new_styles) root += text;
  root += end;
  velm_xmltree::NodeOverrides top;
  // The rebuilt text stands in for the whole root element, so this second write takes only what
  // lies outside the root from the tree.
  top[styles.root] = std::move(root);
  std::string out;
  velm_xmltree::write_tree(tree, out, top);
  return out;
}

// Stops keep their order and duplicates, and those from several tabs elements are joined into one
// list. No properties give an empty list.
std::vector<StyleTabStop> tab_stops_of(const std::optional<std::vector<velm_wml::PprChildValue>>& ppr) {
  std::vector<StyleTabStop> stops;
  if (!ppr) return stops;
  for (const velm_wml::PprChildValue& value : *ppr) {
    const auto* tabs = std::get_if<velm_wml::PprTabs>(&value);
    if (!tabs) continue;
    for (const velm_wml::WmlTabStop& tab : tabs->stops) {
      const auto number = tab.pos.bare_number();
      // A position that is not a bare number is dropped, as is one beyond 31680 either way; the
      // limits themselves pass. Checking first means the rounded value is sure to fit in 32 bits.
      if (!number || *number < -31680 || *number > 31680) continue;
      stops.push_back({tab.val, velm_base::round_to<std::int32_t>(*number)});
    }
  }
  return stops;
}

// Gives nullptr for an unknown id and the last style when an id is repeated. The pointer refers
// into the table's model, so it must not be kept after the styles are replaced.
const velm_wml::WmlStyle* style_model(const DocStyles& styles, std::string_view id) {
  const auto found = styles.model_index.find(id);
  return found == styles.model_index.end() ? nullptr : &styles.model.styles[found->second];
}

// Searching by node rather than id tells styles with a repeated id apart, which style_model cannot
// do. An unknown node gives an empty list.
std::vector<StyleTabStop> style_tab_stops(const DocStyles& styles, NodeId style) {
  for (const velm_wml::WmlStyle& each : styles.model.styles) {
    if (each.node == style) return tab_stops_of(each.ppr);
  }
  return {};
}

}  // namespace velm_doc
