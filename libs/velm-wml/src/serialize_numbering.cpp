// Writing the numbering part back from its model.

#include <algorithm>

#include <velm_base/utf8.hpp>
#include <velm_wml/numbering.hpp>

#include "access.hpp"
#include "merge.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;

namespace {

// Turns the numbering model back into XML by appending to one output string, from the top down.
// write_numbering walks the top-level nodes and hands abstract definitions, instances and kept
// nodes to their writers, ordered by the position stored with each of them. Abstract definitions
// and levels also go through merge_and_write, which finds a place by schema rank for values that
// have no stored position. The element writers decide whether their element is empty before
// writing the start tag, because an empty one gets neither children nor an end tag.
constexpr std::string_view kLevelRanks[] = {"start",  "numFmt", "lvlRestart", "pStyle",
                                            "isLgl",  "suff",   "lvlText",    "lvlPicBulletId",
                                            "legacy", "lvlJc",  "pPr",        "rPr"};
// The kinds write_level checks for a missing order entry. A kind left out of this list would not
// be written when it has a value but no entry in level.order. lvlPicBulletId and legacy have ranks
// but no kind, so they take part only as kept nodes.
constexpr LevelKind kLevelKinds[] = {
    LevelKind::Start, LevelKind::NumFmt,  LevelKind::LvlRestart, LevelKind::PStyle, LevelKind::IsLgl,
    LevelKind::Suff,  LevelKind::LvlText, LevelKind::LvlJc,      LevelKind::PPr,    LevelKind::RPr};
// The children of w:abstractNum in schema order.
constexpr std::string_view kAbstractRanks[] = {"nsid",      "multiLevelType", "tmpl", "name",
                                               "styleLink", "numStyleLink",   "lvl"};
// Same role for w:abstractNum. The ranked names "name" and "lvl" are absent here: the first has no
// kind and can only be a kept node, the second is written from the levels list.
constexpr AbstractNumKind kAbstractKinds[] = {AbstractNumKind::Nsid, AbstractNumKind::MultiLevelType,
                                              AbstractNumKind::Tmpl, AbstractNumKind::StyleLink,
                                              AbstractNumKind::NumStyleLink};

// The names must be spelled as in kAbstractRanks, because write_abstract_num looks the result up
// there and dereferences the rank without a check. An enumerator added without a case here would
// give an empty name and so no rank.
std::string_view abstract_kind_name(AbstractNumKind kind) {
  switch (kind) {
    case AbstractNumKind::Nsid:
      return "nsid";
    case AbstractNumKind::MultiLevelType:
      return "multiLevelType";
    case AbstractNumKind::Tmpl:
      return "tmpl";
    case AbstractNumKind::StyleLink:
      return "styleLink";
    case AbstractNumKind::NumStyleLink:
      return "numStyleLink";
  }
  return {};
}

// The rank is simply the index in the array, so reordering a table changes where new elements are
// placed. In kAbstractRanks "tmpl" gives 2 and "lvl" gives 6; a name outside the table gives
// nullopt.
template <std::size_t N>
std::optional<std::uint32_t> rank_of(const std::string_view (&names)[N], std::string_view local) {
  for (std::uint32_t i = 0; i < N; ++i) {
    if (names[i] == local) return i;
  }
  return std::nullopt;
}

// An absent value writes nothing, which lets callers pass fields without testing them first. A
// value that is present but empty still produces the element with its val attribute.
void single(std::string_view prefix, std::string_view local, const std::optional<std::string>& value,
            std::string& out) {
  if (value) write_empty_element(prefix, local, {{detail::attr_name(prefix, "val"), *value}}, out);
}

// An extension attribute under the prefix the document binds to its
// namespace; when it binds none, the prefix is declared on the element.
void extension_attr(const XmlTree& tree, std::string_view uri, std::string_view usual_prefix,
                    std::string_view local, const std::string& value, std::vector<NewAttr>& decls,
                    std::vector<NewAttr>& attrs) {
  // With no binding for w15, decls gains xmlns:w15 and attrs gains w15:restartNumberingAfterBreak.
  // With a binding to another prefix, only attrs grows and that prefix is used.
  std::string prefix;
  if (auto bound = detail::root_prefix_for(tree, uri)) {
    prefix = *bound;
  } else {
    prefix = usual_prefix;
    decls.push_back({"xmlns:" + prefix, std::string(uri)});
  }
  attrs.push_back({prefix + ":" + std::string(local), value});
}

// One child to be written, whatever its origin. The type says which payload counts: kind for
// Typed, level for Level, node for Kept; the others are placeholders. The level pointer is
// borrowed, so the model must outlive the merge. A slot without a rank keeps its place but is
// never used to position a missing kind.
template <class Kind>
struct Slot {
  enum class Type : std::uint8_t { Typed, Level, Kept };
  std::uint32_t position;
  Type type;
  Kind kind;
  const WmlLevel* level;
  NodeId node;
  std::optional<std::uint32_t> rank;
};

// Places the kinds that have no slot before the first slot of greater rank
// and writes everything in order.
template <class Kind, class WriteKind, class RankFn>
void merge_and_write(std::vector<Slot<Kind>> slots, std::span<const Kind> missing, RankFn kind_rank,
                     WriteKind&& write_kind, const XmlTree& tree, std::string& out,
                     const std::function<void(const WmlLevel&)>& write_lvl) {
  // Position order has to be settled first, because the indexes computed below refer to the sorted
  // slots.
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Slot<Kind>& a, const Slot<Kind>& b) { return a.position < b.position; });
  struct Pending {
    std::size_t index;
    std::uint32_t rank;
    Kind kind;
  };
  std::vector<Pending> pending;
  for (const Kind kind : missing) {
    const std::uint32_t rank = kind_rank(kind);
    // Starting at slots.size() means "after everything", which is the result when no slot has a
    // greater rank.
    std::size_t index = slots.size();
    // For a level with numFmt (1), lvlText (6) and lvlJc (9), a missing start (0) gets index 0,
    // suff (5) gets index 1 and pPr (10) gets index 3, the end. The first greater rank decides
    // even if the source children were not in schema order.
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].rank && *slots[i].rank > rank) {
        index = i;
        break;
      }
    }
    pending.push_back({index, rank, kind});
  }
  // The loop below moves through pending with a single forward cursor, so entries must be ordered
  // by index; one out of order would hold back those behind it. Rank orders kinds that share an
  // index.
  std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
    return a.index != b.index ? a.index < b.index : a.rank < b.rank;
  });
  std::size_t next = 0;
  // Runs one step past the last slot so that kinds with index slots.size() are written too; the
  // break then keeps that step from reading beyond the slots.
  for (std::size_t i = 0; i <= slots.size(); ++i) {
    while (next < pending.size() && pending[next].index == i) write_kind(pending[next++].kind);
    if (i == slots.size()) break;
    const Slot<Kind>& slot = slots[i];
    // A typed slot asks for the current model value, not the source text, so an edited value
    // appears where the old one stood and a cleared one writes nothing.
    if (slot.type == Slot<Kind>::Type::Typed) {
      write_kind(slot.kind);
    } else if (slot.type == Slot<Kind>::Type::Level) {
      write_lvl(*slot.level);
    } else {
      write_kept_node(tree, slot.node, out);
    }
  }
}

// Ranks a kept node by its local name, so the prefix used in the source does not matter. Anything
// that is not a readable element gets no rank, and is still written at its own position.
std::optional<std::uint32_t> kept_rank(const XmlTree& tree, NodeId node,
                                       std::optional<std::uint32_t> (*rank)(std::string_view)) {
  if (!detail::is_node(tree, node)) return std::nullopt;
  auto view = xt::element_view(tree, node);
  if (!view) return std::nullopt;
  return rank(detail::local_of(view->name));
}

std::optional<std::uint32_t> abstract_rank(std::string_view local) { return rank_of(kAbstractRanks, local); }

}  // namespace

std::optional<std::uint32_t> level_child_rank(std::string_view local) { return rank_of(kLevelRanks, local); }

// Each name must also appear in kLevelRanks, since write_level dereferences the rank found for it.
std::string_view level_kind_name(LevelKind kind) {
  switch (kind) {
    case LevelKind::Start:
      return "start";
    case LevelKind::NumFmt:
      return "numFmt";
    case LevelKind::LvlRestart:
      return "lvlRestart";
    case LevelKind::PStyle:
      return "pStyle";
    case LevelKind::IsLgl:
      return "isLgl";
    case LevelKind::Suff:
      return "suff";
    case LevelKind::LvlText:
      return "lvlText";
    case LevelKind::LvlJc:
      return "lvlJc";
    case LevelKind::PPr:
      return "pPr";
    case LevelKind::RPr:
      return "rPr";
  }
  return {};
}

// Writes one child from the current level values, or nothing if that value is absent. write_level
// relies on this when it passes kinds without checking that they are set.
void write_level_child(const WmlLevel& level, std::string_view prefix, const XmlTree& tree, LevelKind kind,
                       std::string& out) {
  switch (kind) {
    case LevelKind::Start:
      single(prefix, "start", level.start, out);
      break;
    case LevelKind::NumFmt:
      single(prefix, "numFmt", level.numFmt, out);
      break;
    case LevelKind::LvlRestart:
      single(prefix, "lvlRestart", level.lvlRestart, out);
      break;
    case LevelKind::PStyle:
      single(prefix, "pStyle", level.pStyle, out);
      break;
    case LevelKind::IsLgl:
      single(prefix, "isLgl", level.isLgl, out);
      break;
    case LevelKind::Suff:
      single(prefix, "suff", level.suff, out);
      break;
    case LevelKind::LvlText:
      // Two optionals are nested here: the outer one says whether the element exists, the inner
      // one whether it has a val attribute. An element without val is therefore kept distinct from
      // one whose val is an empty string.
      if (level.lvlText) {
        if (*level.lvlText) {
          single(prefix, "lvlText", *level.lvlText, out);
        } else {
          write_empty_element(prefix, "lvlText", {}, out);
        }
      }
      break;
    case LevelKind::LvlJc:
      if (level.lvlJc) single(prefix, "lvlJc", level.lvlJc->text(), out);
      break;
    case LevelKind::PPr:
      if (level.pPr) write_ppr(tree, *level.pPr, out);
      break;
    case LevelKind::RPr:
      if (level.rPr) write_rpr(tree, *level.rPr, out);
      break;
  }
}

void write_level(const XmlTree& tree, const WmlLevel& level, std::string& out) {
  const std::string name = tag_name_or(tree, level.node, "w:lvl");
  // Attributes and simple children reuse the prefix of the level's own tag, so the element stays
  // consistent when the document does not use "w".
  const std::string prefix = prefix_of(name);
  std::vector<NewAttr> attrs{{detail::attr_name(prefix, "ilvl"), level.ilvl}};
  if (level.tplc) attrs.push_back({detail::attr_name(prefix, "tplc"), *level.tplc});
  if (level.tentative) attrs.push_back({detail::attr_name(prefix, "tentative"), *level.tentative});
  // Tests the values and not level.order, so a level whose listed children have all been cleared
  // counts as empty. For lvlText the outer optional is tested, because an element without val is
  // still content.
  const bool any = level.start || level.numFmt || level.lvlRestart || level.pStyle || level.isLgl ||
                   level.suff || level.lvlJc || level.pPr || level.rPr || level.lvlText;
  const bool empty = !any && level.kept.empty();
  write_start_tag(tree, level.node, "w:lvl", level.rest, empty, out, attrs);
  // No end tag is written on this path, so the flag given to write_start_tag and this return must
  // agree.
  if (empty) return;

  using LevelSlot = Slot<LevelKind>;
  std::vector<LevelSlot> slots;
  for (const auto& entry : level.order) {
    slots.push_back({entry.position, LevelSlot::Type::Typed, entry.kind, nullptr, NodeId{},
                     level_child_rank(level_kind_name(entry.kind))});
  }
  for (const auto& kept : level.kept) {
    slots.push_back({kept.position, LevelSlot::Type::Kept, LevelKind{}, nullptr, kept.node,
                     kept_rank(tree, kept.node, level_child_rank)});
  }
  std::vector<LevelKind> missing;
  for (const LevelKind kind : kLevelKinds) {
    // A kind already in the order has a slot; listing it as missing as well would write the
    // element twice. Kinds without a value may be listed, because write_level_child skips them.
    const bool has = std::any_of(level.order.begin(), level.order.end(),
                                 [&](const OrderEntry<LevelKind>& e) { return e.kind == kind; });
    if (!has) missing.push_back(kind);
  }
  // The last callback is empty because no slot of type Level is created for the children of a
  // level.
  merge_and_write<LevelKind>(
      std::move(slots), missing, [](LevelKind kind) { return *level_child_rank(level_kind_name(kind)); },
      [&](LevelKind kind) { write_level_child(level, prefix, tree, kind, out); }, tree, out,
      [](const WmlLevel&) {});
  write_end_tag(name, out);
}

void write_abstract_num(const XmlTree& tree, const WmlAbstractNum& abstract_num, std::string& out) {
  const std::string name = tag_name_or(tree, abstract_num.node, "w:abstractNum");
  const std::string prefix = prefix_of(name);
  std::vector<NewAttr> decls;
  std::vector<NewAttr> attrs{{detail::attr_name(prefix, "abstractNumId"), abstract_num.abstractNumId}};
  if (abstract_num.restartNumberingAfterBreak) {
    extension_attr(tree, kNsW15, "w15", "restartNumberingAfterBreak",
                   *abstract_num.restartNumberingAfterBreak, decls, attrs);
  }
  // From here decls holds the complete attribute list, with any namespace declaration ahead of the
  // attribute that uses it.
  decls.insert(decls.end(), attrs.begin(), attrs.end());
  const bool any = abstract_num.nsid || abstract_num.multiLevelType || abstract_num.tmpl ||
                   abstract_num.styleLink || abstract_num.numStyleLink;
  const bool empty = !any && abstract_num.levels.empty() && abstract_num.kept.empty();
  write_start_tag(tree, abstract_num.node, "w:abstractNum", abstract_num.rest, empty, out, decls);
  if (empty) return;

  // The explicit return type makes this return a reference to the model's field; plain deduction
  // would copy the optional on each call.
  auto value = [&](AbstractNumKind kind) -> const std::optional<std::string>& {
    switch (kind) {
      case AbstractNumKind::Nsid:
        return abstract_num.nsid;
      case AbstractNumKind::MultiLevelType:
        return abstract_num.multiLevelType;
      case AbstractNumKind::Tmpl:
        return abstract_num.tmpl;
      case AbstractNumKind::StyleLink:
        return abstract_num.styleLink;
      case AbstractNumKind::NumStyleLink:
        break;
    }
    return abstract_num.numStyleLink;
  };
  using AbstractSlot = Slot<AbstractNumKind>;
  std::vector<AbstractSlot> slots;
  for (const auto& entry : abstract_num.order) {
    slots.push_back({entry.position, AbstractSlot::Type::Typed, entry.kind, nullptr, NodeId{},
                     abstract_rank(abstract_kind_name(entry.kind))});
  }
  // Each level shares the rank of "lvl", 6, which is above every property kind. With children
  // nsid, lvl, lvl, a newly set styleLink (4) gets index 1 and lands before the first level. The
  // stored pointer refers into abstract_num.levels, which stays unchanged during the write.
  for (const auto& [position, level] : abstract_num.levels) {
    slots.push_back(
        {position, AbstractSlot::Type::Level, AbstractNumKind{}, &level, NodeId{}, abstract_rank("lvl")});
  }
  for (const auto& kept : abstract_num.kept) {
    slots.push_back({kept.position, AbstractSlot::Type::Kept, AbstractNumKind{}, nullptr, kept.node,
                     kept_rank(tree, kept.node, abstract_rank)});
  }
  // Values set without a source element are placed by their schema rank, as
  // the level writer does.
  std::vector<AbstractNumKind> missing;
  for (const AbstractNumKind kind : kAbstractKinds) {
    const bool has = std::any_of(abstract_num.order.begin(), abstract_num.order.end(),
                                 [&](const OrderEntry<AbstractNumKind>& e) { return e.kind == kind; });
    if (!has && value(kind)) missing.push_back(kind);
  }
  merge_and_write<AbstractNumKind>(
      std::move(slots), missing,
      [](AbstractNumKind kind) { return *abstract_rank(abstract_kind_name(kind)); },
      [&](AbstractNumKind kind) { single(prefix, abstract_kind_name(kind), value(kind), out); }, tree, out,
      [&](const WmlLevel& level) { write_level(tree, level, out); });
  write_end_tag(name, out);
}

// Unlike the abstract writer, this one uses no ranks: abstractNumId carries its own stored
// position, so sorting by position is enough.
void write_num(const XmlTree& tree, const WmlNum& num, std::string& out) {
  const std::string name = tag_name_or(tree, num.node, "w:num");
  const std::string prefix = prefix_of(name);
  std::vector<NewAttr> decls;
  std::vector<NewAttr> attrs{{detail::attr_name(prefix, "numId"), num.numId}};
  if (num.durableId) extension_attr(tree, kNsW16cid, "w16cid", "durableId", *num.durableId, decls, attrs);
  decls.insert(decls.end(), attrs.begin(), attrs.end());
  const bool empty = num.abstractNumId.empty() && num.overrides.empty() && num.kept.empty();
  write_start_tag(tree, num.node, "w:num", num.rest, empty, out, decls);
  if (empty) return;

  struct Entry {
    std::uint32_t position;
    int type;  // 0 abstractNumId, 1 override, 2 kept
    const WmlLvlOverride* entry;
    NodeId node;
  };
  std::vector<Entry> entries;
  if (!num.abstractNumId.empty()) entries.push_back({num.abstractNumId_position, 0, nullptr, NodeId{}});
  for (const auto& [position, entry] : num.overrides) entries.push_back({position, 1, &entry, NodeId{}});
  for (const auto& kept : num.kept) entries.push_back({kept.position, 2, nullptr, kept.node});
  // Stability settles equal positions by insertion order: abstractNumId, then overrides, then kept
  // nodes. If both abstractNumId and an override have position 0, abstractNumId comes first.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.position < b.position; });
  for (const auto& e : entries) {
    if (e.type == 0) {
      single(prefix, "abstractNumId", num.abstractNumId, out);
    } else if (e.type == 2) {
      write_kept_node(tree, e.node, out);
    } else {
      const auto& o = *e.entry;
      const std::string o_name = tag_name_or(tree, o.node, "w:lvlOverride");
      const std::string o_prefix = prefix_of(o_name);
      const bool o_empty = !o.startOverride && !o.lvl && o.kept.empty();
      write_start_tag(tree, o.node, "w:lvlOverride", o.rest, o_empty, out,
                      {{detail::attr_name(o_prefix, "ilvl"), o.ilvl}});
      if (o_empty) continue;
      // Inside an override the order is fixed: startOverride, the level, then kept nodes in list
      // order. Their stored positions are not consulted.
      single(o_prefix, "startOverride", o.startOverride, out);
      if (o.lvl) write_level(tree, *o.lvl, out);
      for (const auto& kept : o.kept) write_kept_node(tree, kept.node, out);
      write_end_tag(o_name, out);
    }
  }
  write_end_tag(name, out);
}

std::string write_numbering(const XmlTree& tree, const WmlNumbering& numbering) {
  std::string out;
  // Only reserves capacity, taking the source size as an estimate; the output may still grow past
  // it.
  out.reserve(tree.source.size());
  for (const auto& child : tree.children) {
    // Top-level text outside elements is copied from its source span, passing through UTF-8 repair
    // on the way.
    if (!child.is_element()) {
      out += detail::repaired_utf8(tree.span_text(child));
      continue;
    }
    if (child.node != numbering.root) {
      write_kept_node(tree, child.node, out);
      continue;
    }
    const bool empty =
        numbering.abstract_nums.empty() && numbering.nums.empty() && numbering.root_kept.empty();
    const std::string name =
        write_start_tag(tree, numbering.root, "w:numbering", numbering.root_rest, empty, out);
    // Continues instead of returning, so nodes that follow the root element are still written.
    if (empty) continue;
    // At most one pointer is set; kept is meaningful only when both are null, which is why the
    // dispatch below tests the pointers first.
    struct Entry {
      std::uint32_t position;
      const WmlAbstractNum* abstract_num;
      const WmlNum* num;
      NodeId kept;
    };
    std::vector<Entry> entries;
    for (const auto& [position, a] : numbering.abstract_nums)
      entries.push_back({position, &a, nullptr, NodeId{}});
    for (const auto& [position, n] : numbering.nums) entries.push_back({position, nullptr, &n, NodeId{}});
    for (const auto& kept : numbering.root_kept)
      entries.push_back({kept.position, nullptr, nullptr, kept.node});
    // At equal positions, abstract definitions come before instances and instances before kept
    // nodes, as they were pushed.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.position < b.position; });
    for (const auto& e : entries) {
      if (e.abstract_num) {
        write_abstract_num(tree, *e.abstract_num, out);
      } else if (e.num) {
        write_num(tree, *e.num, out);
      } else {
        write_kept_node(tree, e.kept, out);
      }
    }
    write_end_tag(name, out);
  }
  return out;
}

}  // namespace velm_wml
