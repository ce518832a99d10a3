// Body serialisation.

#include <velm_doc/serialize.hpp>

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include <velm_base/fatal.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/nsdecl.hpp>

#include "model_access.hpp"

namespace velm_doc {

namespace {

// Turns a Doc back into XML text by writing the loaded tree with new text in place of the nodes
// that changed. doc_to_xml first looks for dirty slots, new nodes or patched rows. If it finds
// some, edited_overrides builds a map from node to replacement text, slots first and then
// containers from the deepest outwards. write_doc_xml sends the tree through that map and widens
// the root's start tag when a replacement needs an undeclared prefix. New nodes are written as
// text, table to row to cell, and placed among their loaded parent's children. The Doc is const
// throughout.
const Slot* slot_with_key(const Doc& doc, NodeRef key) {
  for (const Slot& slot : doc.slots) {
    if (slot.id == key) return &slot;
  }
  return nullptr;
}

// A key without a slot, or a slot without paragraphs, adds nothing to the output.
void write_slot_paras(const Doc& doc, NodeRef key, std::string& out) {
  if (const Slot* slot = slot_with_key(doc, key)) {
    for (const auto& para : slot->paras) velm_wml::write_paragraph(doc.xml, para, out);
  }
}

// The children of a loaded container in document order, as node references.
std::vector<NodeRef> container_children(const Doc& doc, Uid container) {
  std::vector<NodeRef> out;
  // The body is neither table, row nor cell, so its children come from the spans, which already
  // merge new blocks in order and leave removed tables out.
  if (container == doc.body_node.value && !doc.body_node.is_none()) {
    for (const BodySpan& span : slot_spans(doc)) out.push_back(span.node);
    return out;
  }
  const NodeRef ref = NodeRef::src(container);
  // A uid does not tell its kind, so the three lookups are tried in turn and the first with a
  // value wins. A uid none of them knows gives an empty list.
  if (auto rows = table_rows_at(doc, ref)) {
    for (const ChildRef& row : *rows) out.push_back(row.ref);
  } else if (auto cells = row_cells_at(doc, ref)) {
    for (const ChildRef& cell : *cells) out.push_back(cell.ref);
  } else if (auto blocks = cell_blocks_at(doc, ref)) {
    for (const BlockRef& block : *blocks) out.push_back(block.ref);
  }
  return out;
}

void write_new_child(const Doc& doc, Uid uid, std::string& out) {
  const NewNode* record = find_new_node(doc, uid);
  if (!record) return;
  std::visit(
      [&](const auto& body) {
        using T = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<T, NewTable>) {
          write_new_table(doc, uid, out);
        } else if constexpr (std::is_same_v<T, NewRow>) {
          write_new_row(doc, uid, out);
        } else if constexpr (std::is_same_v<T, NewCell>) {
          write_new_cell(doc, uid, out);
        } else {
          // Any other body is a block, whose paragraphs are taken from the slot keyed by the new
          // node, not from the record itself.
          write_slot_paras(doc, NodeRef::new_node(uid), out);
        }
      },
      *record->body);
}

// The full replacement text of a loaded container: start tag, `props_text`, children with the new
// ones among them, end tag. `map` must already hold the texts of changed containers further in,
// because the children are written through it.
std::string container_text(const Doc& doc, NodeId container, const velm_xmltree::NodeOverrides& map,
                           std::string_view props_text) {
  const auto inserts = container_inserts(doc, container.value);
  std::vector<velm_xmltree::AnchoredInsert> anchored;
  anchored.reserve(inserts.size());
  for (const auto& insert : inserts) anchored.push_back({insert.anchor, insert.text});
  const auto tags = velm_xmltree::tag_texts(doc.xml, container);
  std::string text = tags.start;
  if (tags.end.empty()) {
    // An empty-element container that gains children is opened and closed.
    if (text.ends_with("/>")) {
      // Cutting the last two characters turns "<w:tc/>" into "<w:tc", and the next line closes it
      // as "<w:tc>".
      text.erase(text.size() - 2);
      text += '>';
    }
    text += props_text;
    // An element without an end tag has no loaded children to anchor to, so the inserts simply
    // follow one another in order.
    for (const auto& insert : inserts) text += insert.text;
    const auto view = velm_xmltree::element_view(doc.xml, container);
    text += "</" + (view ? view->name : std::string("w:tc")) + ">";
    return text;
  }
  text += props_text;
  velm_xmltree::write_children_with_inserts(doc.xml, container, text, map, anchored);
  text += tags.end;
  return text;
}

// Whether a written text uses `prefix` where no element enclosing the one
// it replaces declares it.
bool uses_unbound_prefix(const Doc& doc, NodeId node, std::string_view text, std::string_view prefix) {
  return velm_xmltree::text_uses_prefix(text, prefix) &&
         !velm_xmltree::ancestor_declares_prefix(doc.xml, node, prefix);
}

// Declares `prefix` on the root when a written text uses it and nothing in
// scope binds it (a declaration on an enclosing table, say, is reused and the
// root left as it was); for the Word 2010 prefix it is also listed as
// ignorable.
std::optional<std::string> root_start_tag(const Doc& doc, const velm_xmltree::NodeOverrides& map) {
  // No value means the root is written as loaded; callers must not take it for an error.
  if (doc.root_node.is_none()) return std::nullopt;
  auto view = velm_xmltree::element_view(doc.xml, doc.root_node);
  if (!view) return std::nullopt;
  struct Needed {
    std::string_view prefix;
    std::string_view uri;
    bool ignorable;
  };
  static constexpr Needed kNeeded[] = {{"w", velm_wml::kNsW, false}, {"w14", velm_wml::kNsW14, true}};
  std::vector<velm_xmltree::NsDecl> decls;
  std::vector<std::string> ignorable;
  for (const Needed& needed : kNeeded) {
    // A prefix the root already declares in some form is skipped, since a second declaration of it
    // on the same tag would not be well-formed XML.
    if (velm_xmltree::xmlns_value(view->attrs, needed.prefix).state !=
        velm_xmltree::XmlnsValue::State::NotDeclared) {
      continue;
    }
    const bool used = std::any_of(map.begin(), map.end(), [&](const auto& entry) {
      return uses_unbound_prefix(doc, entry.first, entry.second, needed.prefix);
    });
    if (!used) continue;
    decls.push_back({std::string(needed.prefix), std::string(needed.uri)});
    if (needed.ignorable) ignorable.emplace_back(needed.prefix);
  }
  if (decls.empty()) return std::nullopt;
  std::string tag = velm_xmltree::tag_texts(doc.xml, doc.root_node).start;
  // Kept so that a tag the helpers left unchanged can be told apart below and the root written the
  // ordinary way.
  const std::string old = tag;
  tag = velm_xmltree::add_ns_decls(std::move(tag), view->name.size(), decls);
  if (!ignorable.empty()) tag = velm_xmltree::add_ignorable_prefixes(std::move(tag), ignorable);
  if (tag == old) return std::nullopt;
  return tag;
}

}  // namespace

namespace {

// The bytes a loaded element spans in the source: a rewritten paragraph is
// about as long as the one it replaces, so its text is sized once rather
// than grown by doubling while its runs are appended.
std::size_t source_extent(const velm_xmltree::XmlTree& tree, NodeId id) {
  // Zero stands for an unknown extent, here and for tags that are owned text with no place in the
  // source. It only costs the caller its reservation.
  if (id.is_none() || id.value >= tree.nodes.size()) return 0;
  const velm_xmltree::XmlNode& node = tree.node(id);
  if (node.start.is_owned()) return 0;
  const std::uint32_t start = node.start.source_span().start;
  std::uint32_t end = node.start.source_span().end;
  if (node.end) {
    if (node.end->is_owned()) return 0;
    end = node.end->source_span().end;
  }
  // A start tag at 100 to 120 and an end tag at 300 to 306 give 306 - 100 = 206. Without an end
  // tag only the start tag is measured.
  return end >= start ? end - start : 0;
}

}  // namespace

// All the slot's paragraphs are written back to back for one source node, so a split paragraph
// becomes several and an emptied slot gives an empty string.
std::string detail::slot_text(const Doc& doc, const Slot& slot) {
  std::string text;
  // Room for the source extent and a few added properties.
  if (const std::size_t extent = source_extent(doc.xml, slot.src_node); extent != 0)
    text.reserve(extent + 256);
  for (const auto& para : slot.paras) velm_wml::write_paragraph(doc.xml, para, text);
  return text;
}

// Writes the loaded element from the tree without an override map.
void write_src_node(const Doc& doc, NodeId node, std::string& out) {
  velm_xmltree::write_node(doc.xml, velm_xmltree::XmlChild::element(node), out);
}

void write_new_table(const Doc& doc, Uid uid, std::string& out) {
  const NewNode* record = find_new_node(doc, uid);
  const auto* body = record ? std::get_if<NewTable>(record->body.get()) : nullptr;
  if (!body) return;
  // WordprocessingML fixes the order of a table's children: properties, then grid, then rows.
  out += "<w:tbl>";
  if (body->table.tbl_pr) velm_wml::write_tbl_pr(doc.xml, *body->table.tbl_pr, out);
  if (body->table.grid) velm_wml::write_tbl_grid(doc.xml, *body->table.grid, out);
  if (auto rows = table_rows_at(doc, NodeRef::new_node(uid))) {
    for (const ChildRef& row : *rows) {
      if (row.ref.is_new()) write_new_row(doc, row.ref.uid, out);
    }
  }
  out += "</w:tbl>";
}

void write_new_row(const Doc& doc, Uid uid, std::string& out) {
  const NewNode* record = find_new_node(doc, uid);
  const auto* body = record ? std::get_if<NewRow>(record->body.get()) : nullptr;
  if (!body) return;
  out += "<w:tr>";
  // The exceptions to the table properties are a loaded node copied from the tree, and the schema
  // wants them ahead of the row properties.
  if (body->row.tbl_pr_ex) write_src_node(doc, *body->row.tbl_pr_ex, out);
  if (body->row.tr_pr) velm_wml::write_tr_pr(doc.xml, *body->row.tr_pr, out);
  if (auto cells = row_cells_at(doc, NodeRef::new_node(uid))) {
    for (const ChildRef& cell : *cells) {
      if (cell.ref.is_new()) write_new_cell(doc, cell.ref.uid, out);
    }
  }
  out += "</w:tr>";
}

void write_new_cell(const Doc& doc, Uid uid, std::string& out) {
  const NewNode* record = find_new_node(doc, uid);
  const auto* body = record ? std::get_if<NewCell>(record->body.get()) : nullptr;
  if (!body) return;
  out += "<w:tc>";
  if (body->cell.tc_pr) velm_wml::write_tc_pr(doc.xml, *body->cell.tc_pr, out);
  if (auto blocks = cell_blocks_at(doc, NodeRef::new_node(uid))) {
    for (const BlockRef& block : *blocks) {
      switch (block.kind) {
        case BlockKind::Para:
          write_slot_paras(doc, block.ref, out);
          break;
        case BlockKind::Table:
          // A block of this kind is a loaded table, so its uid is a node id in the tree; the new
          // table below is found by uid among the new nodes instead.
          write_src_node(doc, NodeId{block.ref.uid}, out);
          break;
        case BlockKind::NewTable:
          write_new_table(doc, block.ref.uid, out);
          break;
      }
    }
  }
  out += "</w:tc>";
}

// Gathers each run of new children into one text anchored to the loaded child after it. For new
// N1, N2, loaded A, new N3, the result is N1 and N2 before A, then N3 with no anchor, meaning at
// the end.
std::vector<ContainerInsert> container_inserts(const Doc& doc, Uid container) {
  std::vector<ContainerInsert> out;
  std::string pending;
  for (const NodeRef child : container_children(doc, container)) {
    if (child.is_new()) {
      write_new_child(doc, child.uid, pending);
    } else if (!pending.empty()) {
      out.push_back({NodeId{child.uid}, std::move(pending)});
      // A moved-from string has unspecified contents, so it is cleared before the next run is
      // gathered.
      pending.clear();
    }
  }
  if (!pending.empty()) out.push_back({std::nullopt, std::move(pending)});
  return out;
}

void write_doc_xml(const Doc& doc, const velm_xmltree::NodeOverrides& replacements,
                   const velm_base::TextSink& sink) {
  const std::optional<std::string> root_tag = root_start_tag(doc, replacements);
  if (!root_tag) {
    velm_xmltree::write_tree(doc.xml, replacements, sink);
    return;
  }
  // The top level is walked by hand so that only the root is taken apart for its new start tag;
  // whatever stands around it is written as usual.
  for (const velm_xmltree::XmlChild& child : doc.xml.children) {
    if (!child.is_element() || child.node != doc.root_node) {
      velm_xmltree::write_node(doc.xml, child, replacements, sink);
      continue;
    }
    sink(*root_tag);
    // No inserts are passed, because new body children are already inside the body's own
    // replacement text.
    velm_xmltree::write_children_with_inserts(doc.xml, doc.root_node, replacements, {}, sink);
    const std::string end = velm_xmltree::tag_texts(doc.xml, doc.root_node).end;
    if (!end.empty()) sink(end);
  }
}

std::string write_doc_xml(const Doc& doc, const velm_xmltree::NodeOverrides& replacements) {
  std::string out;
  // The written text is at most the source with every replacement added
  // whole: one allocation, never a copy of a half-written part.
  std::size_t bound = doc.xml.source.size();
  for (const auto& entry : replacements) bound += entry.second.size();
  out.reserve(bound);
  write_doc_xml(doc, replacements, [&out](std::string_view piece) { out += piece; });
  return out;
}

namespace {

// The replacements the main part is written with: the document's own plus
// the dirty slots' paragraphs and the containers that gained children.
velm_xmltree::NodeOverrides edited_overrides(const Doc& doc) {
  velm_xmltree::NodeOverrides map = doc.replacements;
  for (const std::size_t index : doc.dirty_slots) {
    // A dirty index past the list means the set and the slots have drifted apart; stopping is
    // preferred to losing an edit silently.
    if (index >= doc.slots.size())
      velm_base::fatal(fmt::format("dirty slot {} outside the slot list", index));
    const Slot& slot = doc.slots[index];
    // A slot of a new node has no source node to replace; its text arrives through its container's
    // inserts.
    if (!slot.src_node.is_none()) map[slot.src_node] = detail::slot_text(doc, slot);
  }
  // Containers of new nodes and rows rewritten whole, deepest first, so
  // that an enclosing container is written with its inner containers' new
  // texts already in the map; a row that is both is written once, with both.
  std::vector<std::pair<std::size_t, Uid>> containers;
  std::unordered_set<Uid> seen;
  auto add = [&](Uid uid) {
    // A container with several new children, or one that is also a patched row, is listed once,
    // and a removed one is not written.
    if (!seen.insert(uid).second || uid_is_removed(doc, uid)) return;
    const std::size_t depth = uid == doc.body_node.value ? 0 : node_level(doc, uid).value_or(0);
    containers.emplace_back(depth, uid);
  };
  for (const NewNode& record : doc.new_nodes) {
    // A node under a new parent is left out here, since that parent's writer reaches it.
    if (record.parent.is_src()) add(record.parent.uid);
  }
  for (const Uid row : doc.patched_rows) {
    if (doc.row_patches.contains(row)) add(row);
  }
  // Depths 0, 3 and 2 are handled as 3, 2, 0, so the body, at 0, comes after the deeper containers
  // it may enclose.
  std::stable_sort(containers.begin(), containers.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [depth, container] : containers) {
    std::string props;
    if (doc.patched_rows.contains(container)) {
      if (auto patch = doc.row_patches.find(container); patch != doc.row_patches.end()) {
        velm_wml::write_tr_pr(doc.xml, patch->second, props);
      }
    }
    // The right side of an assignment is evaluated first, so container_text reads the map before
    // this container's entry is made or overwritten.
    map[NodeId{container}] = container_text(doc, NodeId{container}, map, props);
  }
  return map;
}

bool has_structural_edits(const Doc& doc) {
  // These are the three inputs edited_overrides adds to the document's replacements. With all of
  // them empty its result would be a plain copy, so callers skip it; a new kind of edit handled
  // there must be tested here too.
  return !doc.dirty_slots.empty() || !doc.new_nodes.empty() || !doc.patched_rows.empty();
}

}  // namespace

std::string doc_to_xml(const Doc& doc) {
  if (!has_structural_edits(doc)) return write_doc_xml(doc, doc.replacements);
  return write_doc_xml(doc, edited_overrides(doc));
}

void doc_to_xml(const Doc& doc, const velm_base::TextSink& sink) {
  if (!has_structural_edits(doc)) {
    write_doc_xml(doc, doc.replacements, sink);
    return;
  }
  // The temporary map lives until the call returns, so the sink receives every piece while the
  // texts still exist.
  write_doc_xml(doc, edited_overrides(doc), sink);
}

}  // namespace velm_doc
