// The footnotes part: its notes read once where the part enters the model.

#include <velm_wml/footnotes.hpp>

#include <velm_base/number.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_wml {

// An unknown word gives nullopt, not Normal, so the caller can tell the two apart.
std::optional<FootnoteKind> parse_footnote_kind(std::string_view text) noexcept {
  if (text == "normal") return FootnoteKind::Normal;
  if (text == "separator") return FootnoteKind::Separator;
  if (text == "continuationSeparator") return FootnoteKind::ContinuationSeparator;
  if (text == "continuationNotice") return FootnoteKind::ContinuationNotice;
  return std::nullopt;
}

// Yields nothing when the XML does not parse, has no root, or the root is not `footnotes` in the
// main namespace. Once the root is accepted, unsuitable children are skipped one by one and do not
// fail the part.
std::optional<WmlFootnotes> wml_read_footnotes(std::string bytes) {
  auto tree = velm_xmltree::parse_xml(std::move(bytes));
  if (!tree || !tree->root) return std::nullopt;
  // The tree moves into the result before the reader is made, so the notes are read from the same
  // tree that is returned with them.
  WmlFootnotes part{std::move(*tree), {}};
  WmlReader reader = make_plain_reader(part.tree);
  const auto root = enter_element(reader, *part.tree.root);
  if (!root || root->namespace_uri != kNsW || root->local != "footnotes") return std::nullopt;
  for (const velm_xmltree::XmlChild& child : part.tree.children_of(*part.tree.root)) {
    if (!child.is_element()) continue;
    const auto entered = enter_element(reader, child.node);
    if (!entered || entered->namespace_uri != kNsW || entered->local != "footnote") continue;
    const auto element = velm_xmltree::element_view(part.tree, child.node);
    if (!element) continue;
    WmlFootnote note;
    if (auto type = velm_xmltree::attr_value(*element, "type")) note.type = WmlFootnoteKind(std::move(*type));
    const auto id = velm_xmltree::attr_value(*element, "id");
    // A missing or unreadable id reads as 0, so 0 does not prove that the source wrote one, and
    // several notes may carry it.
    note.id = id ? velm_base::parse_signed_i64(*id).value_or(0) : 0;
    note.blocks = read_blocks(reader, child.node, false).blocks;
    part.notes.push_back(std::move(note));
  }
  return part;
}

// A null pointer means the part could not be read; a readable part without notes gives a non-null
// pointer with an empty list.
SharedFootnotes wml_shared_footnotes(std::string bytes) {
  std::optional<WmlFootnotes> part = wml_read_footnotes(std::move(bytes));
  if (!part) return nullptr;
  return std::make_shared<const WmlFootnotes>(std::move(*part));
}

}  // namespace velm_wml
