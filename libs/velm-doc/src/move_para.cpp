// Moving paragraphs.

#include <velm_doc/move_para.hpp>

#include <utility>

#include <velm_doc/history.hpp>

namespace velm_doc {

// Swaps a paragraph with its direct neighbour and hands the change to the history as one step,
// returning false with the document untouched when there is no neighbour or the two may not trade
// places.
bool move_para(Doc& doc, std::size_t para, bool down) {
  if (!down && para == 0) return false;
  const std::size_t target = down ? para + 1 : para - 1;
  const auto from = locate_para(doc, para);
  const auto to = locate_para(doc, target);
  if (!from || !to) return false;
  if (from->slot == to->slot) {
    // The lower index starts the two-paragraph range, so moving index 5 up and moving index 4 down
    // both snapshot and swap 4 and 5.
    const std::size_t g = std::min(from->index, to->index);
    auto pending = snapshot_ranges(doc, {{from->slot, g, 2}});
    auto& paras = doc.slots[from->slot].paras;
    std::swap(paras[g], paras[g + 1]);
    commit_ops(doc, std::move(pending));
  } else {
    const auto [lo, hi] =
        std::minmax(*from, *to, [](const ParaLocation& x, const ParaLocation& y) { return x.slot < y.slot; });
    if (!slots_share_container(doc, lo.slot, hi.slot)) return false;
    auto pending = snapshot_ranges(doc, {{lo.slot, lo.index, 1}, {hi.slot, hi.index, 1}});
    std::swap(doc.slots[lo.slot].paras[lo.index], doc.slots[hi.slot].paras[hi.index]);
    commit_ops(doc, std::move(pending));
  }
  doc.needs_full_relayout = true;
  return true;
}

}  // namespace velm_doc
