// The numbering part edit model.

#include <velm_doc/numbering_part.hpp>

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include <velm_base/fatal.hpp>
#include <velm_base/saturating.hpp>
#include <velm_doc/doc.hpp>
#include <velm_doc/numbering_adopt.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/nsdecl.hpp>

namespace velm_doc {

namespace {

// Models the numbering part as the tree that was read plus added definitions held as text;
// serializing puts the added text just before the root's end tag. append_list_definition is the
// way in for a new list: it picks the ids, checks the resulting text by reading it back and leaves
// a delta on the document. The revert and reapply functions take those same fragments off and put
// them back. numbering_defs gives the parsed view, cached by how many fragments there are.
struct NamespacePair {
  std::string_view prefix;
  std::string_view uri;
};

constexpr std::array<NamespacePair, 3> kRootNamespaces{{
    {"w", velm_wml::kNsW},
    {"w15", "http://schemas.microsoft.com/office/word/2012/wordml"},
    {"w16cid", "http://schemas.microsoft.com/office/word/2016/wordml/cid"},
}};

NumberingPartEdit edit_from_part(velm_wml::WmlNumberingPart part, bool created) {
  NumberingPartEdit edit;
  // The highest ids in use are noted so that a new definition can take the next one: with lists 1,
  // 4 and 2 the noted id is 4 and the next list gets 5.
  for (const auto& [position, abstract_num] : part.numbering.abstract_nums)
    edit.last_abstract_id = std::max(edit.last_abstract_id, numbering_id_value(abstract_num.abstractNumId));
  for (const auto& [position, num] : part.numbering.nums)
    edit.last_num_id = std::max(edit.last_num_id, numbering_id_value(num.numId));
  edit.model = std::move(part);
  edit.created = created;
  return edit;
}

bool fragments_use(const NumberingPartEdit& edit, std::string_view prefix) {
  const auto uses = [&](const AddedDefinition& d) { return velm_xmltree::text_uses_prefix(d.xml, prefix); };
  return std::ranges::any_of(edit.added_abstracts, uses) || std::ranges::any_of(edit.added_nums, uses);
}

// The root's start tag with the declarations the fragments need. The main
// namespace is declared when missing but never made ignorable.
std::string root_start_tag(const NumberingPartEdit& edit, std::string start) {
  const auto view = velm_xmltree::parse_start_tag(start);
  // A tag that does not parse is returned unchanged; whether the whole still reads is settled by
  // the check in append_list_definition.
  if (!view) return start;
  std::vector<velm_xmltree::NsDecl> decls;
  std::vector<std::string> ignorable;
  for (const auto& [prefix, uri] : kRootNamespaces) {
    if (!fragments_use(edit, prefix)) continue;
    // A prefix that is already declared is left alone whatever it is bound to, since declaring it
    // twice on one element is not well-formed XML.
    if (velm_xmltree::xmlns_value(view->attrs, prefix).state != velm_xmltree::XmlnsValue::State::NotDeclared)
      continue;
    decls.push_back({std::string(prefix), std::string(uri)});
    if (prefix != "w") ignorable.emplace_back(prefix);
  }
  if (decls.empty()) return start;
  start = velm_xmltree::add_ns_decls(std::move(start), view->name.size(), decls);
  if (!ignorable.empty()) start = velm_xmltree::add_ignorable_prefixes(std::move(start), ignorable);
  return start;
}

// Reads a part text this module wrote; none when it does not read.
std::optional<velm_numbering::NumberingDefs> defs_of_text(std::string text) {
  auto part = velm_wml::wml_read_numbering(std::move(text));
  if (!part) return std::nullopt;
  return velm_numbering::parse_numbering(*part);
}

}  // namespace

std::int64_t numbering_id_value(std::string_view text) noexcept {
  return static_cast<std::int64_t>(velm_numbering::identifier_rule(text));
}

std::string NumberingPartEdit::serialize() const {
  const velm_xmltree::XmlTree& tree = model.tree;
  // The model is never changed, so the tree as read is the part: comments
  // and white space between definitions stay as they were.
  if (added_abstracts.empty() && added_nums.empty()) return velm_xmltree::write_tree(tree);
  const NodeId root = model.numbering.root;
  auto tags = velm_xmltree::tag_texts(tree, root);
  const bool empty_element = !tree.node(root).end.has_value();
  // An empty root has no end tag to insert before, so it is opened up: `<w:numbering/>` becomes
  // `<w:numbering>` with `</w:numbering>` made from the same name. The last slash is the one to
  // remove, as namespace addresses earlier in the tag contain slashes too.
  if (empty_element) {
    const auto slash = tags.start.rfind('/');
    if (slash != std::string::npos) tags.start.erase(slash, 1);
    const auto view = velm_xmltree::parse_start_tag(tags.start);
    tags.end = view ? "</" + view->name + ">" : std::string("</w:numbering>");
  }
  const std::string_view inner =
      empty_element ? std::string_view{} : velm_xmltree::inner_source(tree, root).value_or("");
  std::string composed;
  composed.reserve(tree.source.size() + 4096);
  composed += root_start_tag(*this, std::move(tags.start));
  composed += inner;
  for (const auto& fragment : added_abstracts) composed += fragment.xml;
  for (const auto& fragment : added_nums) composed += fragment.xml;
  composed += tags.end;

  std::string out;
  out.reserve(composed.size() + tree.source.size() / 8);
  for (const auto& child : tree.children) {
    // Just the root is replaced; its siblings in the document are written from the tree as they
    // were read.
    if (child.is_element() && child.node == root) {
      out += composed;
    } else {
      velm_xmltree::write_node(tree, child, out);
    }
  }
  return out;
}

void adopt_numbering_part(Doc& doc, std::optional<velm_wml::WmlNumberingPart> part) {
  if (!part) {
    // The flag makes append_list_definition refuse, so that a fresh part is not created in place
    // of one that exists but could not be read.
    doc.numbering_unreadable = true;
    return;
  }
  doc.numbering = edit_from_part(std::move(*part), false);
  doc.numbering_unreadable = false;
}

std::expected<void, velm_wml::WmlError> read_numbering_part(Doc& doc, std::string bytes) {
  auto part = velm_wml::wml_read_numbering(std::move(bytes));
  if (!part) {
    adopt_numbering_part(doc, std::nullopt);
    return std::unexpected(part.error());
  }
  adopt_numbering_part(doc, std::move(*part));
  return {};
}

std::string numbering_root_xml(std::string_view body) {
  std::string declarations;
  for (const auto& [prefix, uri] : kRootNamespaces) {
    if (!declarations.empty()) declarations += ' ';
    declarations += fmt::format("xmlns:{}=\"{}\"", prefix, uri);
  }
  // The Word 2012 and 2016 attributes must be ignorable for consumers that
  // do not know them, which takes the markup-compatibility declaration.
  declarations +=
      fmt::format(" xmlns:mc=\"{}\" mc:Ignorable=\"w15 w16cid\"", velm_xmltree::markup_compatibility_uri);
  return fmt::format("<w:numbering {}>{}</w:numbering>", declarations, body);
}

NumberingPartEdit minimal_numbering_xml() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  text += numbering_root_xml("");
  auto part = velm_wml::wml_read_numbering(std::move(text));
  // The text is built from constants alone, so a failure to read it is an error in the program and
  // not in a document.
  if (!part) velm_base::fatal("minimal_numbering_xml() là XML nội bộ hợp lệ, không phải dữ liệu thù địch");
  return edit_from_part(std::move(*part), true);
}

std::optional<velm_numbering::NumberingDefs> numbering_defs(const Doc& doc) {
  if (!doc.numbering) return std::nullopt;
  const NumberingPartEdit& edit = *doc.numbering;
  // No key means no additions; otherwise the key is the two fragment counts. Counts are enough
  // because appending makes them grow, and reverting or reapplying clears the cache: undoing one
  // list and adding another gives the same counts but does not find the old entry.
  std::optional<std::pair<std::size_t, std::size_t>> key;
  if (!edit.added_abstracts.empty() || !edit.added_nums.empty())
    key = std::pair{edit.added_abstracts.size(), edit.added_nums.size()};
  NumberingDefsCache& cache = edit.defs_cache;
  if (cache.filled && cache.key == key) return cache.defs;
  velm_numbering::NumberingDefs defs;
  // Without additions the model as read is current. With them the composed text has to be parsed,
  // because the fragments are not in the model's tree.
  if (!key) {
    defs = velm_numbering::parse_numbering(edit.model);
  } else if (auto read = defs_of_text(edit.serialize())) {
    defs = std::move(*read);
  } else {
    // Additions are checked when they are made, so this cannot happen; the
    // read part still serves layout if it ever does.
    defs = velm_numbering::parse_numbering(edit.model);
  }
  cache.filled = true;
  cache.key = key;
  cache.defs = std::move(defs);
  return cache.defs;
}

std::optional<PartText> numbering_part_xml(const Doc& doc) {
  // A part that was read from the document is not reported here, just one that was created in
  // memory.
  if (!doc.numbering || !doc.numbering->created) return std::nullopt;
  return PartText{std::string(kNumberingPartName), doc.numbering->serialize(),
                  std::string(kNumberingContentType)};
}

std::optional<std::int64_t> append_list_definition(Doc& doc, const velm_wml::XmlTree& tree,
                                                   velm_wml::WmlAbstractNum abstract_num) {
  bool created = false;
  if (!doc.numbering) {
    if (doc.numbering_unreadable) return std::nullopt;
    doc.numbering = minimal_numbering_xml();
    created = true;
  }
  NumberingPartEdit& edit = *doc.numbering;
  const auto saved_abstract = edit.last_abstract_id;
  const auto saved_num = edit.last_num_id;
  const std::int64_t a = velm_base::saturating_add<std::int64_t>(edit.last_abstract_id, 1);
  const std::int64_t n = velm_base::saturating_add<std::int64_t>(edit.last_num_id, 1);
  // Any id the caller set is replaced. With last ids 3 and 7 the definition becomes abstract 4,
  // and list 8 is added pointing to it; 8 is what the caller gets back.
  abstract_num.abstractNumId = fmt::format("{}", a);
  std::string abstract_text;
  velm_wml::write_abstract_num(tree, abstract_num, abstract_text);
  // Added before the check on purpose: serialize has to see both fragments for the test to cover
  // the text that would be saved.
  edit.added_abstracts.push_back({a, std::move(abstract_text)});
  edit.added_nums.push_back(
      {n, fmt::format("<w:num w:numId=\"{}\"><w:abstractNumId w:val=\"{}\"/></w:num>", n, a)});

  // The saver writes exactly this text, so it must read back with the new
  // list in it (a root binding "w" to another namespace would hide it); if
  // it does not, the command is refused and the part stays as it was.
  const auto reread = defs_of_text(edit.serialize());
  if (!reread || !reread->contains(static_cast<std::uint64_t>(n))) {
    edit.added_abstracts.pop_back();
    edit.added_nums.pop_back();
    edit.last_abstract_id = saved_abstract;
    edit.last_num_id = saved_num;
    // A part created for this call goes too, so the document is again one without a numbering
    // part.
    if (created) doc.numbering.reset();
    return std::nullopt;
  }
  edit.last_abstract_id = a;
  edit.last_num_id = n;
  edit.edit_count += 2;
  NumberingDelta delta;
  delta.part_created = created;
  // The delta holds copies of the fragments with their ids, so reapplying restores the same text
  // and paragraphs that name the list still find it.
  delta.added = std::pair{std::vector{edit.added_abstracts.back()}, std::vector{edit.added_nums.back()}};
  doc.pending_numbering = std::move(delta);
  doc.needs_full_relayout = true;
  return n;
}

void revert_numbering_delta(Doc& doc, const NumberingDelta& delta) {
  doc.needs_full_relayout = true;
  if (!doc.numbering) return;
  // Undoing the step that created the part removes all of it, so deltas must be reverted newest
  // first.
  if (delta.part_created) {
    doc.numbering.reset();
    return;
  }
  NumberingPartEdit& edit = *doc.numbering;
  if (delta.added) {
    const auto drop = [](std::vector<AddedDefinition>& list, std::size_t count) {
      // Takes fragments off the end by count, which is right when the newest delta is reverted
      // first. A list shorter than the count is emptied; without the min the unsigned subtraction
      // would wrap.
      list.resize(list.size() - std::min(list.size(), count));
    };
    // The noted last ids are not lowered, so while the part lives on, a list added after an undo
    // gets a fresh number.
    drop(edit.added_abstracts, delta.added->first.size());
    drop(edit.added_nums, delta.added->second.size());
  }
  // The fragment counts are the cache key, and a later append could bring them back to the cached
  // values with different content.
  edit.defs_cache = {};
}

void reapply_numbering_delta(Doc& doc, const NumberingDelta& delta) {
  doc.needs_full_relayout = true;
  // Reverting the creating delta removed the part, so it is built again before the fragments go
  // in.
  if (delta.part_created && !doc.numbering) doc.numbering = minimal_numbering_xml();
  if (!doc.numbering) return;
  NumberingPartEdit& edit = *doc.numbering;
  if (delta.added) {
    for (const auto& fragment : delta.added->first) {
      edit.added_abstracts.push_back(fragment);
      // A rebuilt part has counted no ids yet, so they are raised from the fragments; the max
      // keeps a higher id that is already noted.
      edit.last_abstract_id = std::max(edit.last_abstract_id, fragment.id);
    }
    for (const auto& fragment : delta.added->second) {
      edit.added_nums.push_back(fragment);
      edit.last_num_id = std::max(edit.last_num_id, fragment.id);
    }
  }
  edit.defs_cache = {};
}

}  // namespace velm_doc
