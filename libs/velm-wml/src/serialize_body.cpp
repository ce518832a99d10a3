// The body walker: paragraphs, runs, hyperlinks, tables, rows and cells, and
// the check boxes inside paragraphs.

#include <algorithm>

#include <fmt/format.h>

#include <velm_base/utf8.hpp>

#include "access.hpp"
#include "merge.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;

namespace {

// Borrows both the item and the prefix. The prefix points into a string local to write_run, which
// outlives the call to write_items that uses it.
struct RunItemRef {
  const WmlRunItem* item;
  std::string_view prefix;
};

// One work item of the walker, borrowing its record.
struct WriteItem {
  // The child's place under its parent, on one scale for typed and kept children, which is what
  // lets write_items merge them.
  std::uint32_t position;
  std::variant<const WmlBlock*, const WmlInline*, RunItemRef, const WmlRow*, const WmlCell*, NodeId> item;
};

// Declared ahead because the functions call each other: write_items calls these, and rows and
// cells call write_items for their own children.
void write_row(const XmlTree& tree, const WmlRow& row, std::string& out);
void write_cell(const XmlTree& tree, const WmlCell& cell, std::string& out);
void write_run_item(const XmlTree& tree, const WmlRunItem& item, std::string_view prefix, std::string& out);

// Merges typed and kept children by position and writes each in its own way. The items hold
// pointers into the records, so the records must not change while this runs.
void write_items(const XmlTree& tree, std::vector<WriteItem> items, std::string& out) {
  const auto by_position = [](const WriteItem& a, const WriteItem& b) { return a.position < b.position; };
  // Items mostly come in order already; the stable sort would still take a
  // scratch buffer from the heap for every run and paragraph.
  if (!std::is_sorted(items.begin(), items.end(), by_position))
    std::stable_sort(items.begin(), items.end(), by_position);
  for (const auto& entry : items) {
    std::visit(
        [&](const auto& item) {
          using T = std::decay_t<decltype(item)>;
          if constexpr (std::is_same_v<T, NodeId>) {
            write_kept_node(tree, item, out);
          } else if constexpr (std::is_same_v<T, const WmlBlock*>) {
            write_block(tree, *item, out);
          } else if constexpr (std::is_same_v<T, const WmlInline*>) {
            std::visit(
                [&](const auto& inline_item) {
                  using I = std::decay_t<decltype(inline_item)>;
                  if constexpr (std::is_same_v<I, WmlRun>) {
                    write_run(tree, inline_item, out);
                  } else if constexpr (std::is_same_v<I, WmlHyperlink>) {
                    write_hyperlink(tree, inline_item, out);
                  } else if constexpr (std::is_same_v<I, AltSelection>) {
                    // Alternate content is written from its node whichever branch was selected, so
                    // the selection has no influence on the output.
                    write_kept_node(tree, inline_item.node, out);
                  } else {
                    // What remains are the check boxes, and the overloads of write_checkbox choose
                    // between the two kinds.
                    write_checkbox(tree, inline_item, out);
                  }
                },
                static_cast<const WmlInlineBase&>(*item));
          } else if constexpr (std::is_same_v<T, RunItemRef>) {
            write_run_item(tree, *item.item, item.prefix, out);
          } else if constexpr (std::is_same_v<T, const WmlRow*>) {
            write_row(tree, *item, out);
          } else {
            write_cell(tree, *item, out);
          }
        },
        entry.item);
  }
}

// Has to run after the typed items were added, since write_items leaves items with equal positions
// in the order they came.
void push_kept(std::vector<WriteItem>& items, const std::vector<KeptChild>& kept) {
  for (const auto& child : kept) items.push_back({child.position, child.node});
}

// Leading, trailing or repeated white space survives only with
// xml:space="preserve".
bool needs_preserve(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  if (text.empty()) return false;
  if (space(text.front()) || space(text.back())) return true;
  // Compares each character with the one before it: "a  b" is caught at index 2, while the single
  // space in "a b" needs no attribute.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (space(text[i]) && space(text[i - 1])) return true;
  }
  return false;
}

void write_run_item(const XmlTree& tree, const WmlRunItem& item, std::string_view prefix, std::string& out) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, RunText>) {
          // Text that is empty and not marked becomes an empty element. Empty text with the mark
          // goes on below, so that its attribute is not lost.
          if (value.text.empty() && !value.preserve) {
            write_empty_element(prefix, "t", {}, out);
            return;
          }
          // Every edited run comes here: the name goes in place, with no
          // temporary strings.
          const auto append_name = [&] {
            if (!prefix.empty()) {
              out += prefix;
              out += ':';
            }
            out += 't';
          };
          out += '<';
          append_name();
          // A mark from the source stays even if the text no longer needs it, and text that needs
          // it gets it without one.
          if (value.preserve || needs_preserve(value.text)) out += " xml:space=\"preserve\"";
          out += '>';
          detail::append_text_content(value.text, out);
          out += "</";
          append_name();
          out += '>';
        } else if constexpr (std::is_same_v<T, RunBreak>) {
          std::vector<NewAttr> attrs;
          if (value.break_type) attrs.push_back({detail::attr_name(prefix, "type"), *value.break_type});
          if (value.clear) attrs.push_back({detail::attr_name(prefix, "clear"), *value.clear});
          write_empty_element(prefix, "br", attrs, out);
        } else if constexpr (std::is_same_v<T, RunCarriageReturn>) {
          write_empty_element(prefix, "cr", {}, out);
        } else if constexpr (std::is_same_v<T, RunContinuationSeparator>) {
          write_empty_element(prefix, "continuationSeparator", {}, out);
        } else if constexpr (std::is_same_v<T, RunTab>) {
          write_empty_element(prefix, "tab", {}, out);
        } else if constexpr (std::is_same_v<T, RunDrawing>) {
          // A drawing is written from its node in the tree, so what the anchor record holds
          // besides the node has no effect here.
          write_kept_node(tree, value.anchor->node, out);
        } else if constexpr (std::is_same_v<T, RunFootnoteReference>) {
          write_kept_node(tree, value.node, out);
        } else {
          write_kept_node(tree, value.node, out);
        }
      },
      static_cast<const WmlRunItemBase&>(item));
}

void write_row(const XmlTree& tree, const WmlRow& row, std::string& out) {
  // The returned name is used again for the end tag, so both tags agree even where the row does
  // not use the usual "w:tr".
  const std::string name = write_start_tag(tree, row.node, "w:tr", row.rest, false, out);
  // Both property elements are written ahead of the merged children, as they carry no position of
  // their own. Cells and kept children follow in position order.
  if (row.tbl_pr_ex) write_kept_node(tree, *row.tbl_pr_ex, out);
  if (row.tr_pr) write_tr_pr(tree, *row.tr_pr, out);
  std::vector<WriteItem> items;
  for (const auto& [position, cell] : row.cells) items.push_back({position, &cell});
  push_kept(items, row.kept);
  write_items(tree, std::move(items), out);
  write_end_tag(name, out);
}

// Works like write_row, with the cell's properties first and then its blocks merged with the kept
// children. A table among the blocks leads back here through write_block, so nesting is handled by
// recursion.
void write_cell(const XmlTree& tree, const WmlCell& cell, std::string& out) {
  const std::string name = write_start_tag(tree, cell.node, "w:tc", cell.rest, false, out);
  if (cell.tc_pr) write_tc_pr(tree, *cell.tc_pr, out);
  std::vector<WriteItem> items;
  for (const auto& [position, block] : cell.blocks) items.push_back({position, &block});
  push_kept(items, cell.kept);
  write_items(tree, std::move(items), out);
  write_end_tag(name, out);
}

}  // namespace

void write_block(const XmlTree& tree, const WmlBlock& block, std::string& out) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, WmlParagraph>) {
          write_paragraph(tree, value, out);
        } else if constexpr (std::is_same_v<T, WmlTable>) {
          write_table(tree, value, out);
        } else if constexpr (std::is_same_v<T, WmlSection>) {
          write_sect_pr(tree, value, out);
        } else {
          // The remaining kind is alternate content, which is written from its node.
          write_kept_node(tree, value.node, out);
        }
      },
      static_cast<const WmlBlockBase&>(block));
}

void write_table(const XmlTree& tree, const WmlTable& table, std::string& out) {
  const std::string name = write_start_tag(tree, table.node, "w:tbl", table.rest, false, out);
  // The table properties and the grid come first and in this order, ahead of the rows, whatever
  // the positions of the rows are.
  if (table.tbl_pr) write_tbl_pr(tree, *table.tbl_pr, out);
  if (table.grid) write_tbl_grid(tree, *table.grid, out);
  std::vector<WriteItem> items;
  for (const auto& [position, row] : table.rows) items.push_back({position, &row});
  push_kept(items, table.kept);
  write_items(tree, std::move(items), out);
  write_end_tag(name, out);
}

void write_hyperlink(const XmlTree& tree, const WmlHyperlink& link, std::string& out) {
  // The name is needed before the start tag is written, because the attributes added below have to
  // carry the element's own prefix.
  const std::string name = tag_name_or(tree, link.node, "w:hyperlink");
  const std::string prefix = prefix_of(name);
  std::vector<NewAttr> attrs;
  if (link.id) {
    // The relationship id goes under the prefix the document binds to the
    // relationships namespace, declared here when it binds none.
    std::string r_prefix = "r";
    if (auto bound = detail::root_prefix_for(tree, kNsR)) {
      r_prefix = *bound;
    } else if (std::none_of(link.rest.decls.begin(), link.rest.decls.end(),
                            [](const auto& d) { return d.prefix == "r" && d.uri == kNsR; })) {
      attrs.push_back({"xmlns:r", std::string(kNsR)});
    }
    // Uses the prefix found above. If the link itself already declares r for this namespace, no
    // second declaration is added, since repeating an attribute would make the tag malformed.
    attrs.push_back({r_prefix + ":id", *link.id});
  }
  if (link.anchor) attrs.push_back({detail::attr_name(prefix, "anchor"), *link.anchor});
  // The attribute is written whenever the record has a value, so an explicit false comes out as
  // "0" and is not dropped.
  if (link.history) attrs.push_back({detail::attr_name(prefix, "history"), *link.history ? "1" : "0"});
  // A link without children is closed in its start tag, so the function must return before the end
  // tag is written.
  const bool empty = link.items.empty() && link.kept.empty();
  write_start_tag(tree, link.node, "w:hyperlink", link.rest, empty, out, attrs);
  if (empty) return;
  std::vector<WriteItem> items;
  for (const auto& [position, item] : link.items) items.push_back({position, &item});
  push_kept(items, link.kept);
  write_items(tree, std::move(items), out);
  write_end_tag(name, out);
}

void write_paragraph(const XmlTree& tree, const WmlParagraph& paragraph, std::string& out) {
  // With neither properties nor children the paragraph becomes one empty element. Properties alone
  // are enough to need a start and an end tag.
  if (!paragraph.ppr && paragraph.items.empty() && paragraph.kept.empty()) {
    write_start_tag(tree, paragraph.node, "w:p", paragraph.rest, true, out);
    return;
  }
  const std::string name = write_start_tag(tree, paragraph.node, "w:p", paragraph.rest, false, out);
  // The properties are written directly and not merged by position, so they come first even if the
  // paragraph was given them later.
  if (paragraph.ppr) write_ppr(tree, *paragraph.ppr, out);
  std::vector<WriteItem> items;
  for (const auto& [position, item] : paragraph.items) items.push_back({position, &item});
  push_kept(items, paragraph.kept);
  write_items(tree, std::move(items), out);
  write_end_tag(name, out);
}

void write_run(const XmlTree& tree, const WmlRun& run, std::string& out) {
  if (!run.rpr && run.items.empty() && run.kept.empty()) {
    write_start_tag(tree, run.node, "w:r", run.rest, true, out);
    return;
  }
  const std::string name = write_start_tag(tree, run.node, "w:r", run.rest, false, out);
  if (run.rpr) write_rpr(tree, *run.rpr, out);
  // This string must live until write_items returns, because every run item added below holds a
  // view of it. New text and breaks thus get the same prefix as their run.
  const std::string prefix = prefix_of(name);
  std::vector<WriteItem> items;
  for (const auto& [position, item] : run.items) items.push_back({position, RunItemRef{&item, prefix}});
  push_kept(items, run.kept);
  write_items(tree, std::move(items), out);
  write_end_tag(name, out);
}

// ---------------------------------------------------------------------------
// Check boxes

std::optional<std::string> checked_val_text(const XmlTree& tree, NodeId node, bool checked) {
  // Gives the text that replaces a state element: its start tag with the new state, closed as an
  // empty element. The other attributes keep their order, and the result is empty if the node
  // cannot be viewed.
  if (!detail::is_node(tree, node)) return std::nullopt;
  auto view = xt::element_view(tree, node);
  if (!view) return std::nullopt;
  const char* state = checked ? "1" : "0";
  std::string text = "<" + view->name;
  bool found = false;
  for (const auto& attr : view->attrs) {
    text += ' ';
    text += attr.name;
    text += "=\"";
    // Just the first attribute with the local name val is replaced. Declarations are left out of
    // the test, because "xmlns:val" has the local name val as well.
    if (!found && !attr.name.starts_with("xmlns") && detail::local_of(attr.name) == "val") {
      text += state;
      found = true;
    } else if (auto decoded = xt::unescape_text(attr.value)) {
      // Re-escaped: a value written in apostrophes may hold a double quote.
      detail::append_attr_value(*decoded, text);
    } else {
      // A value that cannot be unescaped is copied as it stands.
      text += attr.value;
    }
    text += '"';
  }
  // A state element without a value reads as checked; the new state must
  // still be written, so it gets an explicit value under the element's own
  // prefix.
  if (!found) {
    // The prefix is copied together with its colon, so "w14:checked" gets w14:val, while a name
    // without a prefix gets a plain val.
    const auto colon = view->name.find(':');
    text += ' ';
    if (colon != std::string::npos) text += view->name.substr(0, colon + 1);
    text += "val=\"";
    text += state;
    text += '"';
  }
  text += "/>";
  return text;
}

void write_checkbox(const XmlTree& tree, const SdtCheckbox& checkbox, std::string& out) {
  // A control with an identity is built from scratch and takes nothing from the tree. The others
  // below are written from their source nodes.
  if (checkbox.identity) {
    // The prefixes are the ones the document binds to the main and the Word
    // 2010 namespaces; those it does not bind are declared on the control.
    std::string decls;
    auto bound = [&](std::string_view uri, std::string_view usual) {
      if (auto prefix = detail::root_prefix_for(tree, uri)) return *prefix;
      fmt::format_to(std::back_inserter(decls), " xmlns:{}=\"{}\"", usual, uri);
      return std::string(usual);
    };
    // Both calls may add to decls, so they have to come before the first output, which places the
    // declarations on the outermost element.
    const std::string w = bound(kNsW, "w");
    const std::string w14 = bound(kNsW14, "w14");
    const bool on = checkbox.checked;
    auto appender = std::back_inserter(out);
    // Argument 2 follows the element name without a space because each declaration in it begins
    // with one. When the root binds both prefixes it is empty and the tag stays plain.
    fmt::format_to(
        appender,
        "<{0}:sdt{2}><{0}:sdtPr><{0}:id {0}:val=\"{3}\"/><{1}:checkbox><{1}:checked {1}:val=\"{4}\"/>", w,
        w14, decls, *checkbox.identity, on ? "1" : "0");
    fmt::format_to(
        appender,
        "<{1}:checkedState {1}:val=\"2612\" {1}:font=\"MS Gothic\"/><{1}:uncheckedState {1}:val=\"2610\" "
        "{1}:font=\"MS Gothic\"/></{1}:checkbox></{0}:sdtPr><{0}:sdtContent><{0}:r><{0}:rPr><{0}:rFonts "
        "{0}:ascii=\"MS Gothic\" {0}:eastAsia=\"MS Gothic\" {0}:hAnsi=\"MS Gothic\" "
        "{0}:hint=\"eastAsia\"/></{0}:rPr><{0}:t>",
        w, w14);
    // The visible character has to agree with the codes written above: 2612 for the checked state
    // and 2610 for the unchecked one.
    velm_base::append_utf8(out, on ? U'\u2612' : U'\u2610');
    fmt::format_to(std::back_inserter(out), "</{0}:t></{0}:r></{0}:sdtContent></{0}:sdt>", w);
    return;
  }
  // An unchanged box is written from its source node, so opening and saving a document does not
  // rewrite its state or its glyph.
  if (checkbox.checked == checkbox.initial_checked) {
    write_kept_node(tree, checkbox.sdt, out);
    return;
  }
  xt::NodeOverrides overrides;
  // State and glyph are replaced separately, each as an override for its own node. If the state
  // tag cannot be read, the glyph may still be replaced.
  if (auto text = checked_val_text(tree, checkbox.checked_node, checkbox.checked)) {
    overrides.emplace(checkbox.checked_node, std::move(*text));
  }
  if (checkbox.glyph_text) {
    const auto tags = xt::tag_texts(tree, *checkbox.glyph_text);
    std::string glyph;
    velm_base::append_utf8(glyph, checkbox.checked ? checkbox.checked_char : checkbox.unchecked_char);
    std::string text = tags.start;
    if (tags.end.empty()) {
      // An empty-element glyph tag gains content: open it and close it.
      auto view = xt::element_view(tree, *checkbox.glyph_text);
      if (view && text.ends_with("/>")) {
        // For "<w:t/>" the last two characters go and ">" is added, which gives "<w:t>". The glyph
        // and "</w:t>" follow.
        text.erase(text.size() - 2);
        text += '>';
        detail::append_text_content(glyph, text);
        text += "</" + view->name + ">";
        overrides.emplace(*checkbox.glyph_text, std::move(text));
      }
    } else {
      // The new glyph stands between the existing tags, so the attributes of the start tag stay
      // and the old text is replaced.
      detail::append_text_content(glyph, text);
      text += tags.end;
      overrides.emplace(*checkbox.glyph_text, std::move(text));
    }
  }
  // Writes the whole control from the tree, with the replacement texts standing in for the nodes
  // collected above.
  xt::write_node(tree, xt::XmlChild::element(checkbox.sdt), out, overrides);
}

void write_checkbox(const XmlTree& tree, const FormCheckbox& checkbox, std::string& out) {
  if (checkbox.checked == checkbox.initial_checked) {
    // A form check box is spread over several runs, which are written one after another in the
    // order they are listed.
    for (const NodeId run : checkbox.runs) write_kept_node(tree, run, out);
    return;
  }
  xt::NodeOverrides overrides;
  // A state element that exists is replaced on its own. Without one, the check-box element around
  // it is rebuilt with a new state element inside.
  if (checkbox.checked_node) {
    if (auto text = checked_val_text(tree, *checkbox.checked_node, checkbox.checked)) {
      overrides.emplace(*checkbox.checked_node, std::move(*text));
    }
  } else {
    auto view = xt::element_view(tree, checkbox.checkbox);
    // The element's name is needed for the end tag and for the new child's prefix, so there is no
    // way to go on without it.
    if (!view) velm_base::fatal("check-box element without a readable tag");
    const auto tags = xt::tag_texts(tree, checkbox.checkbox);
    std::string text = tags.start;
    std::string inner;
    if (tags.end.empty()) {
      // An element closed in its own tag is opened here and given its end tag below. It has no
      // children, so inner stays empty.
      if (text.ends_with("/>")) {
        text.erase(text.size() - 2);
        text += '>';
      }
    } else if (auto source = xt::inner_source(tree, checkbox.checkbox)) {
      inner = std::string(*source);
    } else {
      // A rewritten tag: the children are written from the tree instead.
      for (const auto& child : detail::children_of(tree, checkbox.checkbox))
        xt::write_node(tree, child, inner);
    }
    // The override replaces the element with all it contains, so the existing children have to be
    // copied into the text or they would be lost.
    text += inner;
    const auto colon = view->name.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : view->name.substr(0, colon + 1);
    // The state goes in as the last child under the element's own prefix: a box being switched on
    // under prefix w gets <w:checked w:val="1"/> right before the end tag.
    text += "<" + prefix + "checked " + prefix + "val=\"" + (checkbox.checked ? "1" : "0") + "\"/>";
    text += "</" + view->name + ">";
    overrides.emplace(checkbox.checkbox, std::move(text));
  }
  // Every run is written with the same overrides, so it does not matter here which of them
  // contains the changed element.
  for (const NodeId run : checkbox.runs) xt::write_node(tree, xt::XmlChild::element(run), out, overrides);
}

}  // namespace velm_wml
