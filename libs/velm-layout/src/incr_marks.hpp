#pragma once
// Storage of the mark lists an incremental relayout splices: the page
// glyph and rectangle lists are long-lived blocks that a pass fills, joins
// and hands back to a few kept spares, so a keystroke neither copies the
// page's marks into memory taken afresh nor frees storage it asks for again
// at the next key.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include <velm_base/fatal.hpp>

namespace velm_layout::relayout_detail {

template <typename T>
std::vector<T> split_tail(std::vector<T>& list, std::uint64_t at) {
  std::vector<T> tail(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(at)),
                      std::make_move_iterator(list.end()));
  list.resize(at);
  return tail;
}

template <typename T>
void append_from(std::vector<T>& to, std::vector<T>& from, std::uint64_t at) {
  to.insert(to.end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(at)),
            std::make_move_iterator(from.end()));
}

// Of a pass's marks from `start` on, those already standing in the old
// list as they are: the first `head` at their own indices, and the last
// `tail`, which are the old ones just before `end`.
struct KeptEnds {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
};

// `now` holds `old`'s marks up to `start` (moved out of it, so still in it:
// the marks are plain values) and then a pass's marks in place of `old`'s
// from `start` to `end`. Leaves the joined list in `now`, built in `old`'s
// storage: the marks after the pass's move once, with the pass's own that
// only moved with them (`kept.tail`); the ones before, and the pass's own
// that stand where they stood (`kept.head`), not at all. `now`'s storage is
// left in `old`.
template <typename T>
void put_in_place(std::vector<T>& old, std::uint64_t start, std::uint64_t end, std::vector<T>& now,
                  KeptEnds kept = {}) {
  static_assert(std::is_trivially_copyable_v<T>, "a moved-from mark must keep its value");
  const std::size_t common = std::min(now.size() - start, end - start);
  const std::size_t head = std::min<std::uint64_t>(kept.head, common);
  const std::size_t tail = std::min<std::uint64_t>(kept.tail, common - head);
  const auto now_at = [&](std::size_t i) { return now.begin() + static_cast<std::ptrdiff_t>(i); };
  const auto old_at = [&](std::size_t i) { return old.begin() + static_cast<std::ptrdiff_t>(i); };
#ifndef NDEBUG
  // What the pass claims it left in place must be there, or the join
  // would keep stale marks.
  if (!std::equal(now_at(start), now_at(start + head), old_at(start)) ||
      !std::equal(now_at(now.size() - tail), now.end(), old_at(end - tail))) {
    velm_base::fatal("marks a pass left in place differ from the old ones");
  }
#endif
  const std::size_t copy_from = start + head;
  const std::size_t now_end = now.size() - tail;
  const std::size_t old_end = end - tail;
  if (now_end > old_end) {
    std::copy(now_at(copy_from), now_at(old_end), old_at(copy_from));
    old.insert(old_at(old_end), now_at(old_end), now_at(now_end));
  } else {
    std::copy(now_at(copy_from), now_at(now_end), old_at(copy_from));
    old.erase(old_at(now_end), old_at(old_end));
  }
  now.swap(old);
}

// Lists kept at most for their storage: a pass starts a page about as
// often as it releases one, so a few cover the gap between (and the next
// pass's resumed page).
constexpr std::size_t kSpareLists = 2;

// A spare keeps the marks it held: whoever takes it overwrites them
// (`room_for`) or lets them stand for marks not yet copied
// (`placeholders_for`), so emptying it would be a pass over nothing read.
// With as many spares as are kept, the smallest gives way to a larger
// list: a list taken for its room leaves its own storage among the spares,
// and that must not turn away a released page's larger one.
template <typename T>
void keep_spare(std::vector<std::vector<T>>& spares, std::vector<T>& list) {
  if (list.capacity() == 0) return;
  if (spares.size() < kSpareLists) {
    spares.push_back(std::move(list));
    return;
  }
  const auto smallest =
      std::ranges::min_element(spares, {}, [](const std::vector<T>& s) { return s.capacity(); });
  if (smallest->capacity() < list.capacity()) smallest->swap(list);
}

// Empties a list the pass collected into, once its elements are moved
// out, and keeps its storage for the next pass when it is the larger.
template <typename T>
void keep_emptied(std::vector<T>& spare, std::vector<T>& list) {
  list.clear();
  if (list.capacity() > spare.capacity()) spare = std::move(list);
}

// Moves `list`'s marks into `spare` and swaps the two, so `list` has the
// spare's room and the spare keeps `list`'s storage for a later page: the
// storage given up is not freed only to be asked for again. The first
// `placeholders` marks are never read before they are written (see
// `placeholders_for`): the spare's stale marks stand for them instead of a
// page of copies.
template <typename T>
void take_spare(std::vector<T>& list, std::vector<T>& spare, std::size_t placeholders) {
  const std::size_t unread = std::min(placeholders, list.size());
  if (spare.size() > unread) {
    spare.resize(unread);
  } else {
    spare.insert(spare.end(), list.begin() + static_cast<std::ptrdiff_t>(spare.size()),
                 list.begin() + static_cast<std::ptrdiff_t>(unread));
  }
  spare.insert(spare.end(), list.begin() + static_cast<std::ptrdiff_t>(unread), list.end());
  list.swap(spare);
}

// The largest of the spares, when it has room for `need` (none otherwise).
// A list takes the largest: taking any copies the same marks, and with a
// smaller one the page, filled on, outgrows it and is copied again into
// the next (page lists differ by a few lines), often twice a page.
template <typename T>
auto largest_spare(std::vector<std::vector<T>>& spares, std::size_t need) {
  auto best = spares.end();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    if (it->capacity() >= need && (best == spares.end() || it->capacity() > best->capacity())) best = it;
  }
  return best;
}

// A page the pass fills grows its lists by doubling, each step a new
// block, and rows moved onto it fill most of a page at once: blocks that
// large the allocator takes afresh from the system and gives back after
// the pass, so every pass would touch new memory page by page. Before a
// list grows past its room, the largest released list with room for
// `need` takes its elements instead (all but the first `placeholders`).
template <typename T>
void room_for(std::vector<T>& list, std::size_t need, std::vector<std::vector<T>>& spares,
              std::size_t hint = 0, std::size_t placeholders = 0) {
  if (need <= list.capacity()) return;
  const auto best = largest_spare(spares, need);
  if (best == spares.end()) {
    // A page the pass started takes about as many marks as the old page
    // they come from: room for those at once instead of block by block.
    list.reserve(std::max({need, 2 * list.capacity(), list.empty() ? hint : 0}));
    return;
  }
  take_spare(list, *best, placeholders);
  if (best->capacity() == 0) spares.erase(best);
}

// Makes `list` (empty) `count` marks long with room for `need`, in a spare
// where one has the room. The marks are placeholders, never read: the
// resumed page's marks before its checkpoint, copied in only if the old
// page goes first (`take_head`). A spare's stale marks serve as they are,
// so a page of them is not written over with zeros at every pass. Without
// a spare of that room, the largest that holds the placeholders serves:
// a keystroke grows its page a glyph at a time, so the spare the last pass
// left is a glyph short of `need`, and storage taken afresh instead would
// be written over with zeros at every key. (The smallest with room, not
// the largest: a keystroke's pass ends on the page it resumed, and the
// largest list, swapped in and out at every key, cost it more than the
// copy it spares a pass that moves blocks on.)
template <typename T>
void placeholders_for(std::vector<T>& list, std::size_t need, std::size_t count,
                      std::vector<std::vector<T>>& spares) {
  auto best = spares.end();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    if (it->capacity() >= need && (best == spares.end() || it->capacity() < best->capacity())) best = it;
  }
  if (best == spares.end()) best = largest_spare(spares, count);
  if (best == spares.end()) {
    list.reserve(need);
  } else {
    list.swap(*best);
    spares.erase(best);
  }
  list.resize(count);
}

// `put_in_place` for lists the pass keeps spare storage of: when the
// joined list would outgrow the old page's storage, a growing insert would
// copy it into memory taken afresh; it is joined in the pass's storage (or
// a spare with room) instead, the marks before the pass's copied too, and
// the old page's storage is left in `old`.
template <typename T>
void put_in_place(std::vector<T>& old, std::uint64_t start, std::uint64_t end, std::vector<T>& now,
                  std::vector<std::vector<T>>& spares, KeptEnds kept) {
  const std::size_t size = old.size() - (end - start) + (now.size() - start);
  if (size <= old.capacity()) {
    put_in_place(old, start, end, now, kept);
    return;
  }
  // The marks before `start` are copied from `old` next.
  room_for(now, size, spares, 0, start);
  std::copy(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(start), now.begin());
  now.insert(now.end(), old.begin() + static_cast<std::ptrdiff_t>(end), old.end());
}

// At a block's start: the page being filled takes the largest released
// list when it has less room, so the rows a paragraph places never grow
// it block by block.
template <typename T>
void give_room(std::vector<T>& list, std::vector<std::vector<T>>& spares, std::size_t placeholders) {
  if (spares.empty()) return;
  const auto largest =
      std::ranges::max_element(spares, {}, [](const std::vector<T>& s) { return s.capacity(); });
  if (largest->capacity() <= list.capacity()) return;
  room_for(list, largest->capacity(), spares, 0, placeholders);
}

}  // namespace velm_layout::relayout_detail
