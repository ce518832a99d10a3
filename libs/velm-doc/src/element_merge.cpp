// The element patch engine.

#include <velm_doc/element_merge.hpp>

#include <algorithm>

#include <velm_doc/styles.hpp>
#include <velm_xmltree/escape.hpp>

namespace velm_doc {

namespace {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

// Writes an XML element as text with a patch laid over it: leaf patches set or remove attributes,
// child patches recurse, and children the patch does not name are written through. merge_element
// walks the existing children in order, and at a child with a rank it first writes the waiting
// patches that rank lower. Whatever still waits goes in before the end tag. The rank functions at
// the end supply the child order for a few elements, and a name without a rank gets this value,
// which sorts last.
constexpr std::uint32_t kNoRank = 0xFFFFFFFFu;

std::string_view prefix_of_name(std::string_view name) {
  // For example "w:sz" gives "w", while "sz" gives an empty prefix.
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Whether a namespace declaration is still needed by the element's name or
// by one of the attributes written.
bool declaration_used(std::string_view decl, std::string_view element_name,
                      const std::vector<std::pair<std::string, std::string>>& attrs) {
  // Only the element name counts for the default declaration, because in XML an attribute without
  // a prefix is in no namespace.
  if (decl == "xmlns") return prefix_of_name(element_name).empty();
  // The caller passes only names that start with "xmlns", and the bare form has returned above, so
  // there are six chars to cut.
  const std::string_view declared = decl.substr(6);  // after "xmlns:"
  if (prefix_of_name(element_name) == declared) return true;
  return std::any_of(attrs.begin(), attrs.end(), [&](const auto& attr) {
    return !attr.first.starts_with("xmlns") && prefix_of_name(attr.first) == declared;
  });
}

// The working state of one merge_element call. The tree and the patch are held by reference and
// must outlive it. The two flag lists run parallel to the patch's leaves and children and mark by
// index what has been written.
struct MergeState {
  const XmlTree& tree;
  std::string_view prefix;
  const ElementPatch& patch;
  std::vector<bool> leaf_used;
  std::vector<bool> child_used;
  std::string out;
};

std::uint32_t rank_of(const ElementPatch& patch, std::string_view local) {
  // Without a rank function the patches tie with one another, and the stable sort then leaves them
  // in the order they were collected.
  if (!patch.child_rank) return kNoRank;
  return patch.child_rank(local).value_or(kNoRank);
}

// Writes patches not yet used, lowest rank first. When bounded, it stops at the first rank that
// reaches the limit: with ranks 0 and 5 waiting and a limit of 3, the first is written and the
// second waits for a later call.
void flush_patches(MergeState& state, bool bounded, std::uint32_t limit) {
  struct Pending {
    std::uint32_t rank;
    bool leaf;
    std::size_t index;
  };
  std::vector<Pending> pending;
  // Leaves are collected before children, so at equal rank a leaf comes out first.
  for (std::size_t i = 0; i < state.patch.leaves.size(); ++i) {
    if (!state.leaf_used[i]) pending.push_back({rank_of(state.patch, state.patch.leaves[i].name), true, i});
  }
  for (std::size_t i = 0; i < state.patch.children.size(); ++i) {
    if (!state.child_used[i])
      pending.push_back({rank_of(state.patch, state.patch.children[i].name), false, i});
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.rank < b.rank; });
  for (const Pending& entry : pending) {
    // Stopping is enough because the list is sorted. A patch whose rank equals the limit also
    // waits, so it does not land in front of the sibling that set the limit.
    if (bounded && entry.rank >= limit) break;
    if (entry.leaf) {
      state.out += leaf_tag(std::nullopt, state.prefix, state.patch.leaves[entry.index]);
      state.leaf_used[entry.index] = true;
    } else {
      const ElementPatch& child = state.patch.children[entry.index];
      // With no existing element the nested merge builds the child from its patch alone.
      state.out += merge_element(state.tree, std::nullopt, state.prefix, child.name, child);
      state.child_used[entry.index] = true;
    }
  }
}

}  // namespace

std::string leaf_tag(const std::optional<velm_xmltree::XmlElement>& existing, std::string_view prefix,
                     const LeafPatch& patch) {
  // An existing element keeps its own qualified name, even if its prefix differs from the one
  // passed in.
  const std::string name = existing ? existing->name : qualified_name(prefix, patch.name);
  const std::string_view attr_prefix = prefix_of_name(name);
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<std::pair<std::string, std::string>> declarations;
  if (existing) {
    for (const auto& attr : existing->attrs) {
      // Declarations are set aside, because they are written first and only if something still
      // uses them.
      if (attr.name.starts_with("xmlns")) {
        declarations.emplace_back(attr.name, attr.value);
        continue;
      }
      const std::string_view local = velm_xmltree::local_part(attr.name);
      // Names are compared without their prefix, so a removal applies whatever prefix the
      // attribute carries.
      if (contains(patch.remove, local)) continue;
      // An attribute about to be set is left out here and added below, since XML forbids the same
      // attribute twice on one element.
      if (std::any_of(patch.set.begin(), patch.set.end(), [&](const auto& s) { return s.first == local; }))
        continue;
      attrs.emplace_back(attr.name, attr.value);
    }
  }
  for (const auto& [local, value] : patch.set) {
    std::string escaped;
    velm_xmltree::escape_attr_replacing(value, escaped);
    // New attributes take the element's prefix: "val" set on "w:sz" becomes "w:val". Only these
    // values pass through the escaper; kept ones are written as they are held.
    attrs.emplace_back(attr_prefix.empty() ? local : std::string(attr_prefix) + ":" + local,
                       std::move(escaped));
  }
  const auto position = [&](const std::string& qualified) {
    const std::string_view local = velm_xmltree::local_part(qualified);
    // A name missing from attr_order gets the list's size as its position, so it sorts after the
    // listed ones and keeps its place among the other unlisted ones.
    const auto it = std::find(patch.attr_order.begin(), patch.attr_order.end(), local);
    return static_cast<std::size_t>(it - patch.attr_order.begin());
  };
  std::stable_sort(attrs.begin(), attrs.end(),
                   [&](const auto& a, const auto& b) { return position(a.first) < position(b.first); });
  std::string out = "<" + name;
  for (const auto& [decl, value] : declarations) {
    if (declaration_used(decl, name, attrs)) out += " " + decl + "=\"" + value + "\"";
  }
  for (const auto& [attr, value] : attrs) out += " " + attr + "=\"" + value + "\"";
  // The leaf is written as an empty element, so any content the existing one had is not carried
  // over.
  out += "/>";
  return out;
}

std::string merge_element(const XmlTree& tree, std::optional<NodeId> existing, std::string_view prefix,
                          std::string_view name, const ElementPatch& patch) {
  MergeState state{
      tree, prefix, patch, std::vector<bool>(patch.leaves.size()), std::vector<bool>(patch.children.size()),
      {}};
  std::string qualified;
  if (existing) {
    std::string start(tree.tag_text(tree.node(*existing).start));
    // Takes out the slash of an empty element, so "<w:rPr/>" becomes "<w:rPr>" and can receive
    // children. The end tag is added at the bottom.
    if (start.ends_with("/>")) start.erase(start.size() - 2, 1);
    const auto view = velm_xmltree::element_view(tree, *existing);
    // The end tag must repeat the name in the copied start tag, so the existing name is preferred
    // over the one passed in.
    qualified = view ? view->name : qualified_name(prefix, name);
    state.out += start;
    for (const auto& child : tree.children_of(*existing)) {
      if (!child.is_element()) {
        velm_xmltree::write_node(tree, child, state.out);
        continue;
      }
      const auto child_view = velm_xmltree::element_view(tree, child.node);
      if (!child_view) {
        velm_xmltree::write_node(tree, child, state.out);
        continue;
      }
      const std::string_view local = velm_xmltree::element_local_name(*child_view);
      const std::uint32_t rank = rank_of(patch, local);
      const auto leaf = std::find_if(patch.leaves.begin(), patch.leaves.end(),
                                     [&](const LeafPatch& l) { return l.name == local; });
      if (leaf != patch.leaves.end()) {
        const auto index = static_cast<std::size_t>(leaf - patch.leaves.begin());
        // A further existing element with the same name is dropped once its leaf is written, so
        // duplicates collapse into one.
        if (state.leaf_used[index]) continue;
        flush_patches(state, rank != kNoRank, rank);
        state.out += leaf_tag(child_view, prefix, *leaf);
        state.leaf_used[index] = true;
        continue;
      }
      const auto sub = std::find_if(patch.children.begin(), patch.children.end(),
                                    [&](const ElementPatch& c) { return c.name == local; });
      if (sub != patch.children.end()) {
        const auto index = static_cast<std::size_t>(sub - patch.children.begin());
        // Unlike a leaf, a repeated child element is kept as it was; only the first one takes the
        // patch.
        if (state.child_used[index]) {
          velm_xmltree::write_node(tree, child, state.out);
          continue;
        }
        flush_patches(state, rank != kNoRank, rank);
        state.out += merge_element(tree, child.node, prefix, sub->name, *sub);
        state.child_used[index] = true;
        continue;
      }
      // A child without a rank says nothing about order, so it passes through and the waiting
      // patches stay back until a ranked sibling or the end.
      if (rank != kNoRank) flush_patches(state, true, rank);
      velm_xmltree::write_node(tree, child, state.out);
    }
  } else {
    qualified = qualified_name(prefix, name);
    state.out += "<" + qualified + ">";
  }
  // Unbounded, so patches that rank after the existing children, or have no rank, are written
  // before the end tag.
  flush_patches(state, false, 0);
  state.out += "</" + qualified + ">";
  // A member of a local object is not moved implicitly on return, so the move is spelled out to
  // spare a copy.
  return std::move(state.out);
}

std::optional<std::uint32_t> doc_defaults_child_rank(std::string_view local) {
  if (local == "rPrDefault") return 0;
  if (local == "pPrDefault") return 1;
  return std::nullopt;
}

std::optional<std::uint32_t> rpr_default_child_rank(std::string_view local) {
  return local == "rPr" ? std::optional<std::uint32_t>(0) : std::nullopt;
}

std::optional<std::uint32_t> ppr_default_child_rank(std::string_view local) {
  return local == "pPr" ? std::optional<std::uint32_t>(0) : std::nullopt;
}

std::optional<std::uint32_t> style_child_rank(std::string_view local) {
  // The position in this table is the rank, so its order decides the order of output. "basedOn"
  // has rank 2 and "rPr" has 17, so a new basedOn in a style that holds name and rPr is written
  // between them. Moving an entry changes where new children go.
  static constexpr std::string_view kNames[] = {"name",          "aliases",
                                                "basedOn",       "next",
                                                "link",          "autoRedefine",
                                                "hidden",        "uiPriority",
                                                "semiHidden",    "unhideWhenUsed",
                                                "qFormat",       "locked",
                                                "personal",      "personalCompose",
                                                "personalReply", "rsid",
                                                "pPr",           "rPr",
                                                "tblPr",         "trPr",
                                                "tcPr",          "tblStylePr"};
  for (std::uint32_t i = 0; i < std::size(kNames); ++i) {
    if (kNames[i] == local) return i;
  }
  return std::nullopt;
}

}  // namespace velm_doc
