#pragma once
// Small pieces every table command uses: refusals, list lookups, width sums
// and the batch of structural changes that becomes one step.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <velm_base/number.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/structure.hpp>
#include <velm_doc/table_cmd.hpp>

namespace velm_doc::detail {

inline TableEditError table_error(TableEditErrorKind kind) { return {kind, 0}; }

template <class List>
std::optional<std::size_t> index_of(const List& list, NodeRef ref) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].ref == ref) return i;
  }
  return std::nullopt;
}

inline std::uint32_t saturating_sum(const std::vector<std::uint32_t>& widths) {
  std::uint64_t sum = 0;
  for (const std::uint32_t width : widths) sum += width;
  return velm_base::saturating_cast<std::uint32_t>(sum);
}

// `insert_row` with the caret's paragraph `para` in `row`.
TableCmdResult insert_row_at_caret(Doc& doc, NodeRef table, NodeRef row, RowSide side, std::size_t para);

// A row's properties as the document has them now: an earlier command's
// patch of a loaded row wins over the file's.
std::optional<velm_wml::WmlTrPr> current_row_props(const Doc& doc, const ChildRef& row);
// The patch that gives `row` the properties `after`.
RowPatch row_props_patch(const Doc& doc, const ChildRef& row, velm_wml::WmlTrPr after);

// Collects the changes of one command; unless committed, they are all taken
// back when the batch ends, so a command that fails part-way leaves the
// document as it was.
class ChangeBatch {
 public:
  explicit ChangeBatch(Doc& doc) : doc_(doc) {}
  ChangeBatch(const ChangeBatch&) = delete;
  ChangeBatch& operator=(const ChangeBatch&) = delete;
  ~ChangeBatch() {
    if (!committed_) discard_changes(doc_, list_);
  }

  bool remove(NodeRef node) {
    auto removed = remove_node(doc_, node);
    if (!removed) return false;
    append(*removed);
    return true;
  }
  std::optional<Uid> insert(NodeRef parent, std::optional<NodeRef> anchor, InsertPayload payload) {
    auto inserted = insert_new_node(doc_, parent, anchor, std::move(payload));
    if (!inserted) return std::nullopt;
    append(inserted->changes);
    return inserted->top_uid;
  }
  // A table patch: applied now, reverted with the batch.
  void patch(TablePatch patch) {
    reapply_table_patch(doc_, patch);
    list_.emplace_back(TablePatched{velm_wml::Boxed<TablePatch>(std::move(patch))});
  }
  // A row-property patch: applied now, reverted with the batch.
  void row_patch(RowPatch patch) {
    reapply_row_patch(doc_, patch);
    list_.emplace_back(RowPatched{velm_wml::Boxed<RowPatch>(std::move(patch))});
  }
  void commit() {
    committed_ = true;
    commit_step(doc_, {}, std::move(list_));
  }

 private:
  void append(std::vector<StructChange>& changes) {
    for (auto& change : changes) list_.push_back(std::move(change));
  }

  Doc& doc_;
  std::vector<StructChange> list_;
  bool committed_ = false;
};

}  // namespace velm_doc::detail
