// Child lists through the overlay and the model searches.

#include <velm_doc/structure.hpp>

#include <algorithm>
#include <span>

#include <velm_base/number.hpp>

#include "model_access.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlBlock;
using velm_wml::WmlCell;
using velm_wml::WmlParagraph;
using velm_wml::WmlRow;
using velm_wml::WmlTable;

// Gives null both when the record holds another kind of body and when its body pointer is empty,
// since std::get_if accepts a null pointer. The result points into the record's body and lasts no
// longer than that body.
template <class Body>
const Body* body_of(const NewNode& record) {
  return std::get_if<Body>(record.body.get());
}

// Calls `visit` with each record whose parent is `container`, in record
// order: from the index when there is one, else from every record.
template <class Visit>
void for_each_new_child(const Doc& doc, const detail::NewChildIndex* index, NodeRef container, Visit visit) {
  if (index) {
    for (const NewNode* record : index->children(container)) visit(*record);
    return;
  }
  for (const NewNode& record : doc.new_nodes) {
    if (record.parent == container) visit(record);
  }
}

// Places the new children of `container` before their anchors, in record
// order, so that siblings with one anchor keep their creation order.
template <class Entry, class Fits, class Make>
void merge_new_children(const Doc& doc, const detail::NewChildIndex* index, NodeRef container,
                        std::vector<Entry>& list, Fits fits, Make make) {
  // Both paths below share this step, so lists built with and without an index come out alike.
  // Records whose body is of a kind the list does not hold are skipped here, before `make`
  // dereferences the body.
  const auto place = [&](const NewNode& record) {
    if (!fits(record)) return;
    auto at = list.end();
    if (record.anchor) {
      // The search runs over the list as it stands now, so an anchor may be a new child placed a
      // moment earlier. With [A, B] and then N1 and N2 both anchored on B, the list becomes [A,
      // N1, B] and then [A, N1, N2, B]. A missing or unfound anchor puts the child at the end.
      at = std::find_if(list.begin(), list.end(),
                        [&](const Entry& entry) { return entry.ref == *record.anchor; });
    }
    list.insert(at, make(record));
  };
  if (!index) {
    for_each_new_child(doc, nullptr, container, place);
    return;
  }
  // One search serves the room and the walk: a table walk asks for the
  // children of every row and cell it meets.
  const std::span<const NewNode* const> children = index->children(container);
  // A new row's or cell's list starts empty and gets all its entries here.
  list.reserve(list.size() + children.size());
  for (const NewNode* record : children) place(*record);
}

// Loaded children an edit removed stay in a list while the new children are
// placed, so a new child anchored before one keeps that place (a column
// inserted left of a column deleted later stays on the left); they are
// taken out after.
template <class Entry, class Removable>
void drop_removed(const Doc& doc, std::vector<Entry>& list, Removable removable) {
  if (doc.removed.empty()) return;
  std::erase_if(list, [&](const Entry& entry) {
    // The set holds bare uids, so the is_src test keeps a new entry in the list whatever its
    // number is.
    return entry.ref.is_src() && removable(entry) && doc.removed.contains(entry.ref.uid);
  });
}

// Starts from the loaded rows, or from an empty list for a new table. The list is taken by value
// and returned, so a caller that moves it in gets its storage back.
std::vector<ChildRef> merged_rows(const Doc& doc, NodeRef table, std::vector<ChildRef> list,
                                  const detail::NewChildIndex* index = nullptr) {
  merge_new_children(
      doc, index, table, list, [](const NewNode& record) { return body_of<NewRow>(record) != nullptr; },
      [](const NewNode& record) {
        // The row pointer leads into the record's body, so the entry must not be used after that
        // body is gone. The filter above has already made sure that body_of is not null here.
        return ChildRef{NodeRef::new_node(record.uid), &body_of<NewRow>(record)->row, nullptr};
      });
  return list;
}

std::vector<ChildRef> merged_cells(const Doc& doc, NodeRef row, std::vector<ChildRef> list,
                                   const detail::NewChildIndex* index = nullptr) {
  merge_new_children(
      doc, index, row, list, [](const NewNode& record) { return body_of<NewCell>(record) != nullptr; },
      [](const NewNode& record) {
        return ChildRef{NodeRef::new_node(record.uid), nullptr, &body_of<NewCell>(record)->cell};
      });
  return list;
}

std::vector<BlockRef> merged_blocks(const Doc& doc, NodeRef cell, std::vector<BlockRef> list,
                                    const detail::NewChildIndex* index = nullptr) {
  merge_new_children(
      doc, index, cell, list,
      [](const NewNode& record) {
        // A cell takes two kinds of record, tables and single paragraphs, and one pass over both
        // keeps their creation order relative to each other.
        return body_of<NewTable>(record) != nullptr || body_of<NewBlock>(record) != nullptr;
      },
      [](const NewNode& record) {
        if (const auto* block = body_of<NewBlock>(record)) {
          return BlockRef{NodeRef::new_node(record.uid), BlockKind::Para, &block->para, nullptr};
        }
        // A new table has no WmlTable to point at, so both pointers stay null and a reader has to
        // go through the ref's uid to reach the record.
        return BlockRef{NodeRef::new_node(record.uid), BlockKind::NewTable, nullptr, nullptr};
      });
  return list;
}

std::vector<ChildRef> src_rows(const Doc& doc, const WmlTable& table, const detail::NewChildIndex* index) {
  std::vector<ChildRef> list;
  list.reserve(table.rows.size());
  for (const auto& [position, row] : table.rows) list.push_back({NodeRef::src(row.node), &row, nullptr});
  list = merged_rows(doc, NodeRef::src(table.node), std::move(list), index);
  drop_removed(doc, list, [](const ChildRef&) { return true; });
  return list;
}

// The lists are filled in place (their storage kept) and moved through the
// merges, so a walk can hand the same lists to every row and cell.
void fill_src_cells(const Doc& doc, const WmlRow& row, const detail::NewChildIndex* index,
                    std::vector<ChildRef>& list) {
  list.clear();
  list.reserve(row.cells.size());
  for (const auto& [position, cell] : row.cells) list.push_back({NodeRef::src(cell.node), nullptr, &cell});
  list = merged_cells(doc, NodeRef::src(row.node), std::move(list), index);
  drop_removed(doc, list, [](const ChildRef&) { return true; });
}

std::vector<ChildRef> src_cells(const Doc& doc, const WmlRow& row, const detail::NewChildIndex* index) {
  std::vector<ChildRef> list;
  fill_src_cells(doc, row, index, list);
  return list;
}

void fill_src_blocks(const Doc& doc, const WmlCell& cell, const detail::NewChildIndex* index,
                     std::vector<BlockRef>& list) {
  list.clear();
  list.reserve(cell.blocks.size());
  for (const auto& [position, block] : cell.blocks) {
    // Blocks that are neither paragraphs nor tables get no entry in the list.
    if (const auto* para = std::get_if<WmlParagraph>(&detail::base(block))) {
      list.push_back({NodeRef::src(para->node), BlockKind::Para, para, nullptr});
    } else if (const auto* table = std::get_if<WmlTable>(&detail::base(block))) {
      list.push_back({NodeRef::src(table->node), BlockKind::Table, nullptr, table});
    }
  }
  list = merged_blocks(doc, NodeRef::src(cell.node), std::move(list), index);
  // Tables are the one kind taken out here; a loaded paragraph keeps its entry even when its uid
  // is in doc.removed.
  drop_removed(doc, list, [](const BlockRef& block) { return block.kind == BlockKind::Table; });
}

std::vector<BlockRef> src_blocks(const Doc& doc, const WmlCell& cell, const detail::NewChildIndex* index) {
  std::vector<BlockRef> list;
  fill_src_blocks(doc, cell, index, list);
  return list;
}

// One depth-first, document-order search of the model's tables, rows and
// cells with the stack of enclosing Uids.
enum class Looking : std::uint8_t { Table, Row, Cell, Any };

// What a search found: one of the three pointers is set, according to the kind of node that
// matched, and the other two stay null.
struct Hit {
  const WmlTable* table = nullptr;
  const WmlRow* row = nullptr;
  const WmlCell* cell = nullptr;
  // The loaded row of a cell or the loaded table of a row. It stays empty for a table, even one
  // nested in a cell.
  std::optional<NodeRef> parent;
  // Depth counted from 1 in steps of table, row and cell: an outer table is 1, its rows 2, its
  // cells 3, and a table inside such a cell is 4.
  std::size_t level = 0;
  // Covers the enclosing nodes; the removal of the found node itself does not set it.
  bool removed_ancestor = false;
};

// Walks the loaded model, so nodes from doc.new_nodes are not found here. visit_table returns true
// on a match, which ends the walk at every level, and leaves stack_ as it was at that moment; an
// instance therefore serves one run.
class ModelSearch {
 public:
  ModelSearch(const Doc& doc, Uid uid, Looking looking) : doc_(doc), uid_(uid), looking_(looking) {}

  std::optional<Hit> run() {
    for (const auto& [position, block] : detail::body_blocks(doc_)) {
      if (const auto* table = std::get_if<WmlTable>(&detail::base(block))) {
        if (visit_table(*table, 0)) break;
      }
    }
    return hit_;
  }

 private:
  // The is_none test keeps a node without an id from matching, even if the wanted uid equals the
  // value such a node carries.
  bool wants(Looking kind, NodeId node) const {
    return (looking_ == kind || looking_ == Looking::Any) && node.value == uid_ && !node.is_none();
  }

  // Must be called while stack_ holds exactly the nodes around the match, because the removal flag
  // is worked out from it.
  void found(Hit hit) {
    hit.removed_ancestor =
        std::any_of(stack_.begin(), stack_.end(), [&](Uid uid) { return doc_.removed.contains(uid); });
    hit_ = hit;
  }

  bool visit_table(const WmlTable& table, std::size_t nesting) {
    // Bounds the recursion. Tables at this depth or deeper are treated as absent, and so is
    // everything inside them; table_touches_at uses the same limit, so the two agree on what can
    // be reached.
    if (nesting >= kMaxTableNesting) return false;
    // A table nested once has nesting 1 and base level 3, so it reports level 4, its rows 5 and
    // its cells 6.
    const std::size_t base_level = 3 * nesting;
    if (wants(Looking::Table, table.node)) {
      found({&table, nullptr, nullptr, std::nullopt, base_level + 1});
      return true;
    }
    // Pushed after the node's own test, so that a node does not count as its own ancestor. Rows
    // and cells below follow the same order.
    stack_.push_back(table.node.value);
    for (const auto& [row_position, row] : table.rows) {
      if (wants(Looking::Row, row.node)) {
        found({nullptr, &row, nullptr, NodeRef::src(table.node), base_level + 2});
        return true;
      }
      stack_.push_back(row.node.value);
      for (const auto& [cell_position, cell] : row.cells) {
        if (wants(Looking::Cell, cell.node)) {
          found({nullptr, nullptr, &cell, NodeRef::src(row.node), base_level + 3});
          return true;
        }
        stack_.push_back(cell.node.value);
        for (const auto& [block_position, block] : cell.blocks) {
          if (const auto* nested = std::get_if<WmlTable>(&detail::base(block))) {
            if (visit_table(*nested, nesting + 1)) return true;
          }
        }
        stack_.pop_back();
      }
      stack_.pop_back();
    }
    // Every push is matched by a pop when nothing was found, so the caller's stack is unchanged
    // and the next sibling sees the right ancestors.
    stack_.pop_back();
    return false;
  }

  const Doc& doc_;
  Uid uid_;
  Looking looking_;
  std::vector<Uid> stack_;
  std::optional<Hit> hit_;
};

std::optional<Hit> search(const Doc& doc, Uid uid, Looking looking) {
  // The walk reads the body's blocks, so a document without a body is answered before it starts.
  if (!doc.wml.body) return std::nullopt;
  return ModelSearch(doc, uid, looking).run();
}

// Tells whether the set holds the uid of this table or of a row, cell or table within it, stopping
// at the first match. Paragraph uids are not compared.
bool table_touches_at(const std::unordered_set<Uid>& set, const WmlTable& table, std::size_t nesting) {
  if (nesting >= kMaxTableNesting) return false;
  if (set.contains(table.node.value)) return true;
  for (const auto& [row_position, row] : table.rows) {
    if (set.contains(row.node.value)) return true;
    for (const auto& [cell_position, cell] : row.cells) {
      if (set.contains(cell.node.value)) return true;
      for (const auto& [block_position, block] : cell.blocks) {
        const auto* nested = std::get_if<WmlTable>(&detail::base(block));
        if (nested && table_touches_at(set, *nested, nesting + 1)) return true;
      }
    }
  }
  return false;
}

// Parses a grid column width: digits with an optional "+"; anything else, or
// an overflow, gives 0; capped at 22 inches.
std::uint32_t grid_width_value(const std::optional<velm_wml::WmlMeasure>& width) {
  // In twentieths of a point, 1440 to the inch: 22 * 1440 = 31680. A width of 40000 comes back as
  // 31680, while 2400 stays 2400.
  constexpr std::uint32_t kMaxGridWidth = 31680;
  if (!width) return 0;
  const auto value = velm_base::parse_unsigned<std::uint32_t>(width->text());
  return value ? std::min(*value, kMaxGridWidth) : 0;
}

}  // namespace

namespace detail {

// Builds two views of doc.new_nodes: parents_ and by_parent_, which run side by side and are
// sorted by parent, and by_uid_, sorted by uid. The entries are pointers into the vector, so the
// index has to be made again after records are added or taken out.
NewChildIndex::NewChildIndex(const Doc& doc) {
  const std::vector<NewNode>& records = doc.new_nodes;
  parents_.reserve(records.size());
  by_parent_.reserve(records.size());
  // The packed form needs each place to fit below the parent's key; with more records a place
  // would spill into the key's bits, so the slower branch takes over.
  if (records.size() <= kPlaceMask) {
    // Each parent's key with the record's place below it: sorting the plain
    // numbers keeps one parent's children in the order they were made, as
    // a stable sort by parent does, for a fraction of what that cost each
    // row command (the index is made several times per command).
    for (std::size_t i = 0; i < records.size(); ++i)
      parents_.push_back((parent_key(records[i].parent) << kPlaceBits) | i);
    if (!std::ranges::is_sorted(parents_)) std::ranges::sort(parents_);
    // Records 0, 1 and 2 with parent keys 7, 5 and 7 sort to 5/1, 7/0, 7/2: by_parent_ then gets
    // records 1, 0, 2 and parents_ ends as 5, 7, 7. The place must be read before the shift
    // discards it.
    for (std::uint64_t& key : parents_) {
      by_parent_.push_back(&records[key & kPlaceMask]);
      key >>= kPlaceBits;
    }
  } else {
    std::vector<std::pair<NodeRef, const NewNode*>> entries;
    entries.reserve(records.size());
    for (const NewNode& record : records) entries.emplace_back(record.parent, &record);
    // Stability keeps one parent's children in creation order. children() searches parents_ by
    // key, so this branch relies on NodeRef sorting in the same order as parent_key.
    std::ranges::stable_sort(entries, {}, &std::pair<NodeRef, const NewNode*>::first);
    for (const auto& [parent, record] : entries) {
      parents_.push_back(parent_key(parent));
      by_parent_.push_back(record);
    }
  }
  by_uid_.reserve(doc.new_nodes.size());
  for (const NewNode& record : doc.new_nodes) by_uid_.push_back(&record);
  // Records are mostly made in number order.
  if (!std::ranges::is_sorted(by_uid_, {}, &NewNode::uid))
    std::ranges::stable_sort(by_uid_, {}, &NewNode::uid);
}

// Finds the run of equal keys in parents_ and returns the same stretch of by_parent_. With keys 5,
// 7, 7, asking for 7 gives offset 1 and length 2; asking for 6 also lands on offset 1 but gives an
// empty span. The span is valid as long as the index.
std::span<const NewNode* const> NewChildIndex::children(NodeRef parent) const {
  const std::uint64_t key = parent_key(parent);
  // A parent's children are few next to all the records: they are
  // counted one by one rather than searched for a second time.
  const auto first = std::ranges::lower_bound(parents_, key);
  auto last = first;
  while (last != parents_.end() && *last == key) ++last;
  return std::span(by_parent_)
      .subspan(static_cast<std::size_t>(first - parents_.begin()), static_cast<std::size_t>(last - first));
}

// When two records share a uid, the earlier one is returned, as find_new_node does, because the
// sort by uid is stable.
const NewNode* NewChildIndex::find(Uid uid) const {
  const auto at = std::ranges::lower_bound(by_uid_, uid, {}, &NewNode::uid);
  return at != by_uid_.end() && (*at)->uid == uid ? *at : nullptr;
}

// A non-null `src` stands for a loaded table and decides the result by itself; `table` is used
// just for a new one, whose rows all come from the records.
std::vector<ChildRef> rows_of(const Doc& doc, NodeRef table, const WmlTable* src,
                              const NewChildIndex* index) {
  if (src) return src_rows(doc, *src, index);
  return merged_rows(doc, table, {}, index);
}

void cells_into(const Doc& doc, const ChildRef& row, const NewChildIndex* index, std::vector<ChildRef>& out) {
  // A row without a model pointer falls through to the second path, which lists its new cells
  // alone.
  if (row.ref.is_src() && row.row) {
    fill_src_cells(doc, *row.row, index, out);
    return;
  }
  // `out` may still hold the cells of the row before it, and the merge adds to whatever it is
  // given.
  out.clear();
  out = merged_cells(doc, row.ref, std::move(out), index);
}

// Looks through the slot's whole chain of enclosing cells, so text in a nested table also counts
// as being in the outer cell, row and table.
bool slot_in_node(const Slot& slot, NodeRef node) {
  if (slot.id == node) return true;
  return std::any_of(slot.cell_uids.begin(), slot.cell_uids.end(), [&](const CellRefs& refs) {
    return refs.table == node || refs.row == node || refs.cell == node;
  });
}

// Gives nothing for a node that is not in the loaded model or that sits inside a removed one.
// Whether `uid` itself is in doc.removed is not part of the test.
std::optional<std::size_t> standing_node_level(const Doc& doc, Uid uid) {
  const auto hit = search(doc, uid, Looking::Any);
  if (!hit || hit->removed_ancestor) return std::nullopt;
  return hit->level;
}

void blocks_into(const Doc& doc, const ChildRef& cell, const NewChildIndex* index,
                 std::vector<BlockRef>& out) {
  if (cell.ref.is_src() && cell.cell) {
    fill_src_blocks(doc, *cell.cell, index, out);
    return;
  }
  out.clear();
  // A new cell's first paragraphs are stored in its own body, not as records of their own. They go
  // into the list before the merge, so that a later block can be anchored before one of them. The
  // index replaces a scan of the records when there is one.
  if (const NewNode* record = index ? index->find(cell.ref.uid) : find_new_node(doc, cell.ref.uid)) {
    if (const auto* body = body_of<NewCell>(*record)) {
      out.reserve(body->paras.size());
      for (const auto& [uid, para] : body->paras) {
        out.push_back({NodeRef::new_node(uid), BlockKind::Para, &para, nullptr});
      }
    }
  }
  out = merged_blocks(doc, cell.ref, std::move(out), index);
}

std::vector<ChildRef> cells_of(const Doc& doc, const ChildRef& row, const NewChildIndex* index) {
  std::vector<ChildRef> out;
  cells_into(doc, row, index, out);
  return out;
}

std::vector<BlockRef> blocks_of(const Doc& doc, const ChildRef& cell, const NewChildIndex* index) {
  std::vector<BlockRef> out;
  blocks_into(doc, cell, index, out);
  return out;
}

}  // namespace detail

// Scans the records in order and returns the first match. The pointer leads into doc.new_nodes and
// is lost when that vector reallocates.
const NewNode* find_new_node(const Doc& doc, Uid uid) {
  for (const NewNode& record : doc.new_nodes) {
    if (record.uid == uid) return &record;
  }
  return nullptr;
}

std::vector<ChildRef> src_table_rows(const Doc& doc, const WmlTable& table) {
  return src_rows(doc, table, nullptr);
}

std::vector<ChildRef> src_row_cells(const Doc& doc, const WmlRow& row) {
  return src_cells(doc, row, nullptr);
}

std::vector<BlockRef> src_cell_blocks(const Doc& doc, const WmlCell& cell) {
  return src_blocks(doc, cell, nullptr);
}

// An empty optional means there is no such table, while an empty list means a table without rows.
// A loaded table that was itself removed is still found, since the search does not filter on
// removal.
std::optional<std::vector<ChildRef>> table_rows_at(const Doc& doc, NodeRef table) {
  if (table.is_src()) {
    const WmlTable* found = find_table(doc, table.uid);
    if (!found) return std::nullopt;
    return src_table_rows(doc, *found);
  }
  const NewNode* record = find_new_node(doc, table.uid);
  // The body is checked as well, so the uid of a new row or cell gives no result here instead of
  // an empty list.
  if (!record || !body_of<NewTable>(*record)) return std::nullopt;
  return merged_rows(doc, table, {});
}

std::optional<std::vector<ChildRef>> row_cells_at(const Doc& doc, NodeRef row) {
  if (row.is_src()) {
    const WmlRow* found = find_row(doc, row.uid);
    if (!found) return std::nullopt;
    return src_row_cells(doc, *found);
  }
  const NewNode* record = find_new_node(doc, row.uid);
  if (!record || !body_of<NewRow>(*record)) return std::nullopt;
  return merged_cells(doc, row, {});
}

std::optional<std::vector<BlockRef>> cell_blocks_at(const Doc& doc, NodeRef cell) {
  if (cell.is_src()) {
    const WmlCell* found = find_cell(doc, cell.uid);
    if (!found) return std::nullopt;
    return src_cell_blocks(doc, *found);
  }
  const NewNode* record = find_new_node(doc, cell.uid);
  if (!record || !body_of<NewCell>(*record)) return std::nullopt;
  // The null pointers are enough for a new cell: blocks_into finds its record again through the
  // uid.
  return detail::blocks_of(doc, ChildRef{cell, nullptr, nullptr});
}

// A new cell's record names its parent directly, and that may be a loaded or a new row. A loaded
// cell has to be searched for in the model, and its parent is a loaded row.
std::optional<NodeRef> parent_of_cell(const Doc& doc, NodeRef cell) {
  if (cell.is_new()) {
    const NewNode* record = find_new_node(doc, cell.uid);
    return record ? std::optional<NodeRef>(record->parent) : std::nullopt;
  }
  return find_cell_parent(doc, cell.uid);
}

std::optional<NodeRef> parent_of_row(const Doc& doc, NodeRef row) {
  if (row.is_new()) {
    const NewNode* record = find_new_node(doc, row.uid);
    return record ? std::optional<NodeRef>(record->parent) : std::nullopt;
  }
  return find_row_parent(doc, row.uid);
}

// The set lookup comes first and can spare the walk of the model. A uid the walk does not find,
// such as that of a new node, counts as not removed unless the set itself holds it.
bool uid_is_removed(const Doc& doc, Uid uid) {
  if (doc.removed.contains(uid)) return true;
  return has_removed_ancestor(doc, uid) == RemovedAncestor::Removed;
}

bool table_touches(const std::unordered_set<Uid>& set, const WmlTable& table) {
  return table_touches_at(set, table, 0);
}

// The kind is part of the search, so the uid of a row or cell gives null here.
const WmlTable* find_table(const Doc& doc, Uid uid) {
  auto hit = search(doc, uid, Looking::Table);
  return hit ? hit->table : nullptr;
}

const WmlRow* find_row(const Doc& doc, Uid uid) {
  auto hit = search(doc, uid, Looking::Row);
  return hit ? hit->row : nullptr;
}

const WmlCell* find_cell(const Doc& doc, Uid uid) {
  auto hit = search(doc, uid, Looking::Cell);
  return hit ? hit->cell : nullptr;
}

std::optional<NodeRef> find_cell_parent(const Doc& doc, Uid cell) {
  auto hit = search(doc, cell, Looking::Cell);
  return hit ? hit->parent : std::nullopt;
}

std::optional<NodeRef> find_row_parent(const Doc& doc, Uid row) {
  auto hit = search(doc, row, Looking::Row);
  return hit ? hit->parent : std::nullopt;
}

// Reports the level of a node inside a removed table too, unlike standing_node_level.
std::optional<std::size_t> node_level(const Doc& doc, Uid uid) {
  auto hit = search(doc, uid, Looking::Any);
  return hit ? std::optional<std::size_t>(hit->level) : std::nullopt;
}

RemovedAncestor has_removed_ancestor(const Doc& doc, Uid uid) {
  auto hit = search(doc, uid, Looking::Any);
  if (!hit) return RemovedAncestor::NotFound;
  return hit->removed_ancestor ? RemovedAncestor::Removed : RemovedAncestor::None;
}

// The braces make a set of one uid. The table's own uid counts as contained.
bool table_contains(const WmlTable& table, Uid uid) { return table_touches_at({uid}, table, 0); }

// Takes the grid from the record of a new table, else from a patch, else from the loaded model.
// Null means that the table is unknown or has no grid. The pointer leads into `doc`, so it must
// not be kept across an edit.
const velm_wml::WmlTblGrid* table_grid_record(const Doc& doc, NodeRef table) {
  if (table.is_new()) {
    const NewNode* record = find_new_node(doc, table.uid);
    const auto* body = record ? body_of<NewTable>(*record) : nullptr;
    return body && body->table.grid ? &*body->table.grid : nullptr;
  }
  // A patch hides the loaded grid completely, even when its own grid has no columns, and is used
  // without checking that the model still holds the table.
  if (auto patched = doc.table_patches.find(table.uid); patched != doc.table_patches.end()) {
    return &patched->second.grid;
  }
  const WmlTable* found = find_table(doc, table.uid);
  return found && found->grid ? &*found->grid : nullptr;
}

// Follows the same order of sources as table_grid_record, so the grid and the properties of one
// table come from the same place.
const velm_wml::WmlTblPr* table_props_record(const Doc& doc, NodeRef table) {
  if (table.is_new()) {
    const NewNode* record = find_new_node(doc, table.uid);
    const auto* body = record ? body_of<NewTable>(*record) : nullptr;
    return body && body->table.tbl_pr ? &*body->table.tbl_pr : nullptr;
  }
  if (auto patched = doc.table_patches.find(table.uid); patched != doc.table_patches.end()) {
    return &patched->second.props;
  }
  const WmlTable* found = find_table(doc, table.uid);
  return found && found->tbl_pr ? &*found->tbl_pr : nullptr;
}

// Both records are needed: a table with a grid but no properties, or the reverse, gives no result.
std::optional<TableRecords> table_grid_and_props(const Doc& doc, NodeRef table) {
  const auto* grid = table_grid_record(doc, table);
  const auto* props = table_props_record(doc, table);
  if (!grid || !props) return std::nullopt;
  return TableRecords{grid, props};
}

std::optional<std::vector<std::uint32_t>> grid_widths(const Doc& doc, NodeRef table) {
  const velm_wml::WmlTblGrid* grid = table_grid_record(doc, table);
  if (!grid) return std::nullopt;
  std::vector<std::uint32_t> widths;
  widths.reserve(grid->cols.size());
  // A missing or unreadable width still takes its place as 0, so the list has as many entries as
  // the grid has columns; uniform_table compares that count.
  for (const auto& col : grid->cols) widths.push_back(grid_width_value(col.w));
  return widths;
}

// Accepts a table whose grid and rows all have exactly `columns` entries, counted with new cells
// in and removed ones out. For 3 columns, a row of 2 cells gives MalformedTable. The grid is
// tested first, so an unknown table without a patch is reported as malformed, and NotInCell is
// left for a table that has a grid record but cannot be found. A table without rows passes.
std::expected<UniformTable, TableEditError> uniform_table(const Doc& doc, NodeRef table,
                                                          std::size_t columns) {
  const TableEditError malformed{TableEditErrorKind::MalformedTable, 0};
  auto widths = grid_widths(doc, table);
  if (!widths || widths->size() != columns) return std::unexpected(malformed);
  auto rows = table_rows_at(doc, table);
  if (!rows) return std::unexpected(TableEditError{TableEditErrorKind::NotInCell, 0});
  UniformTable out;
  out.widths = std::move(*widths);
  for (const ChildRef& row : *rows) {
    auto cells = row_cells_at(doc, row.ref);
    if (!cells || cells->size() != columns) return std::unexpected(malformed);
    out.rows.push_back(row.ref);
    // Added together with the row's ref, so that out.cells[i] belongs to out.rows[i].
    auto& refs = out.cells.emplace_back();
    for (const ChildRef& cell : *cells) refs.push_back(cell.ref);
  }
  return out;
}

// Gives the document-wide index of the node's first paragraph by adding up the paragraphs of the
// slots before it: after slots with 2 and 3 paragraphs, a match in the third slot returns 5.
std::optional<std::size_t> first_para_of_node(const Doc& doc, NodeRef node) {
  std::size_t sum = 0;
  for (const Slot& slot : doc.slots) {
    if (detail::slot_in_node(slot, node)) return sum;
    sum += slot.paras.size();
  }
  return std::nullopt;
}

const WmlParagraph* first_para_of_cell(const std::vector<Slot>& slots, NodeRef cell) {
  for (const Slot& slot : slots) {
    // The last entry is the innermost cell, so a slot in a table nested inside `cell` does not
    // match, unlike in slot_in_node. The first matching slot decides: if it has no paragraphs the
    // answer is null, and later slots are not tried.
    if (!slot.cell_uids.empty() && slot.cell_uids.back().cell == cell) {
      return slot.paras.empty() ? nullptr : &slot.paras.front();
    }
  }
  return nullptr;
}

}  // namespace velm_doc
