#pragma once
// The splice that ends an incremental pass which joined the previous
// layout: what the pass made goes in place of the old stretch, and the old
// layout after it is shifted by what the pass added or took away.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "incr_tail.hpp"
#include "velm_layout/cursor_page.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/hf_space.hpp"

namespace velm_layout::relayout_detail {

// Puts what the pass made for the re-flowed blocks (checkpoints, lines) in
// place of the old entries from `first` to `converged` (exclusive), moving
// elements rather than copying them; returns where the old tail now starts.
// `fresh`'s entries before `fresh_from` are not the pass's and stay.
template <typename T>
std::size_t replace_stretch(std::vector<T>& list, std::size_t first, std::size_t converged,
                            std::vector<T>& fresh, std::size_t fresh_from = 0) {
  const std::size_t old_span = converged - first;
  const std::size_t count = fresh.size() - fresh_from;
  const std::size_t common = std::min(old_span, count);
  const auto from = fresh.begin() + static_cast<std::ptrdiff_t>(fresh_from);
  std::move(from, from + static_cast<std::ptrdiff_t>(common),
            list.begin() + static_cast<std::ptrdiff_t>(first));
  const auto at = list.begin() + static_cast<std::ptrdiff_t>(first + common);
  if (count > old_span) {
    list.insert(at, std::make_move_iterator(from + static_cast<std::ptrdiff_t>(common)),
                std::make_move_iterator(fresh.end()));
  } else if (old_span > count) {
    list.erase(at, at + static_cast<std::ptrdiff_t>(old_span - count));
  }
  return first + count;
}

// `old` holds the previous layout's checkpoints and section first pages
// (its other lists are in the cursor and `tail`); `j` is the old block the
// cursor converged on, `fresh` the checkpoints of the re-flowed blocks.
DocLayout splice(PageCursor& cursor, OldTail& tail, DocLayout& old, std::size_t first, std::size_t j,
                 const HfClaim& claim, std::vector<BlockLayout>& fresh, std::uint64_t new_para_no,
                 std::uint64_t checkbox_lines_before, const CheckBoxTally& checkboxes);

// Ends a pass that flowed to the document's end: its lines follow the old
// ones before the resume point, its pages the old ones, and `fresh` the
// old checkpoints before block `resume` (`old` holds the previous
// layout's checkpoints).
DocLayout finish_to_end(PageCursor& cursor, OldTail& tail, DocLayout& old, std::size_t resume,
                        const HfClaim& claim, std::vector<BlockLayout>& fresh,
                        std::uint64_t checkbox_lines_before, const CheckBoxTally& checkboxes);

}  // namespace velm_layout::relayout_detail
