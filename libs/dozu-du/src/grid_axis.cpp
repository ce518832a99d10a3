/*
 * Models the rows or columns of a grid along one axis and maps between entry indices, content
 * offsets and screen positions. A GridAxis stores one default size plus a list of overrides,
 * sorted by index without duplicates, where each override's extra is the running sum of
 * differences from the default. Lookups find the right override by binary search and compute
 * offsets from that sum, so edits must refresh it through axis_rebuild_extras. The axis_view
 * functions add a screen range, a scroll position and a number of frozen leading entries that do
 * not scroll; GridAxisBuilder makes an axis from a batch of edits.
 */
#include "dozu_du/grid_axis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dozu_du {
namespace {

// Number of overrides whose index is below `target`.
std::size_t lower_bound_of(const GridAxis& axis, std::uint32_t target) noexcept {
  const auto it = std::partition_point(axis.overrides.begin(), axis.overrides.end(),
                                       [&](const AxisOverride& o) { return o.index < target; });
  return static_cast<std::size_t>(it - axis.overrides.begin());
}

// Because extra is cumulative, the entry just before position k already covers all k overrides
// below it.
double extra_before(const GridAxis& axis, std::size_t k) noexcept {
  return k == 0 ? 0.0 : axis.overrides[k - 1].extra;
}

// Offset of entry `index` when `k` overrides lie below it.
float offset_with(const GridAxis& axis, std::uint32_t index, std::size_t k) noexcept {
  // With default size 20 and entry 2 set to 50, the override's extra is 30, so entry 3 starts at
  // 20 * 3 + 30 = 90. The sum is done in double and narrowed once at the end.
  return static_cast<float>(static_cast<double>(axis.default_size) * static_cast<double>(index) +
                            extra_before(axis, k));
}

float clamp_size(float size) noexcept { return std::clamp(size, kAxisMinSize, kAxisMaxSize); }

// The minimum covers a view that freezes more entries than the axis has.
double frozen_extent(const AxisView& view) noexcept {
  return axis_offset_of(view.axis, std::min(view.axis.count, view.frozen));
}

double axis_length(const AxisView& view) noexcept { return axis_offset_of(view.axis, view.axis.count); }

// The pane boundary B = min(end, start + F), `end` when the sum is NaN.
double pane_boundary(const AxisView& view) noexcept {
  const double sum = view.start + frozen_extent(view);
  if (std::isnan(sum)) return view.end;
  return std::min(view.end, sum);
}

// Becomes 0 once the frozen entries fill the view, never negative.
double pane_length(const AxisView& view) noexcept { return std::max(0.0, view.end - pane_boundary(view)); }

// Screen position of content offset `offset` of an entry at `index`.
double screen_of(const AxisView& view, std::uint32_t index, double offset) noexcept {
  // Frozen entries ignore the scroll position; all others move back by it.
  return index < view.frozen ? view.start + offset : view.start + offset - view.scroll;
}

// The cast rounds to the nearest float, which may land above value; one step down then restores
// the bound. round_up mirrors this.
float round_down(double value) noexcept {
  float f = static_cast<float>(value);
  if (static_cast<double>(f) > value) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

float round_up(double value) noexcept {
  float f = static_cast<float>(value);
  if (static_cast<double>(f) < value) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// Growing the span at both ends means that narrowing to float cannot cut off part of an entry.
AxisSpan rounded_outwards(double lo, double hi) noexcept { return {round_down(lo), round_up(hi)}; }

}  // namespace

float axis_size_of(const GridAxis& axis, std::uint32_t index) noexcept {
  if (index >= axis.count) return 0.0f;
  const std::size_t k = lower_bound_of(axis, index);
  // A hidden entry comes back as 0 here, since its override stores that size.
  if (k < axis.overrides.size() && axis.overrides[k].index == index) return axis.overrides[k].size;
  return axis.default_size;
}

// Moves over entries of size 0 without counting them. If the axis ends before all steps are used,
// the result is the last shown entry reached, or from itself if there was none. Zero steps also
// return from.
std::uint32_t axis_step_shown(const GridAxis& axis, std::uint32_t from, std::int64_t steps) noexcept {
  const std::int64_t direction = steps < 0 ? -1 : 1;
  std::uint64_t remaining =
      steps < 0 ? 0 - static_cast<std::uint64_t>(steps) : static_cast<std::uint64_t>(steps);
  std::uint32_t reached = from;
  // The probe is signed and 64 bits wide, so stepping back from entry 0 gives -1 and ends the loop
  // instead of wrapping.
  for (std::int64_t probe = static_cast<std::int64_t>(from) + direction;
       remaining > 0 && probe >= 0 && probe < static_cast<std::int64_t>(axis.count); probe += direction) {
    if (axis_size_of(axis, static_cast<std::uint32_t>(probe)) > 0.0f) {
      reached = static_cast<std::uint32_t>(probe);
      --remaining;
    }
  }
  return reached;
}

float axis_offset_of(const GridAxis& axis, std::uint32_t index) noexcept {
  // An index past the end is treated as count, which makes the result the full length of the axis.
  const std::uint32_t clamped = std::min(index, axis.count);
  return offset_with(axis, clamped, lower_bound_of(axis, clamped));
}

// Finds the entry that covers a content position. With default size 20, ten entries and entry 2
// set to 50, position 95 is past the override's start at 40 and its end at 90, so the run begins
// at entry 3, and floor((95 - 90) / 20) = 0 steps on gives 3.
std::optional<std::uint32_t> axis_index_at(const GridAxis& axis, double position) noexcept {
  // Written as a negation so that NaN is rejected along with negative positions.
  if (!(position >= 0.0)) return std::nullopt;
  if (position >= static_cast<double>(axis_offset_of(axis, axis.count))) return std::nullopt;
  const auto& list = axis.overrides;
  // The start offset of override j is known directly: j overrides lie below it.
  const auto starts_at_or_before = [&](std::size_t j) {
    return static_cast<double>(offset_with(axis, list[j].index, j)) <= position;
  };
  // Binary search for o, the number of overrides that start at or before position. It relies on
  // start offsets never falling as j grows.
  std::size_t lo = 0;
  std::size_t hi = list.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (starts_at_or_before(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const std::size_t o = lo;
  std::uint32_t run_start = 0;
  if (o > 0) {
    const std::uint32_t a = list[o - 1].index;
    // The last such override contains position if its end lies beyond it. A hidden entry ends
    // where it starts, so it fails this test and is never returned.
    if (static_cast<double>(offset_with(axis, a + 1, o)) > position) return a;
    run_start = a + 1;
  }
  const std::uint32_t run_end = o < list.size() ? list[o].index : axis.count;
  // Keeps run_end - run_start - 1 below from wrapping round.
  if (run_start >= run_end) return std::nullopt;
  // Within a run of default-size entries the offset is linear; estimate, then
  // correct for the rounding of offsets to f32.
  const double from = offset_with(axis, run_start, o);
  const double quotient = std::floor((position - from) / static_cast<double>(axis.default_size));
  double steps = std::clamp(quotient, 0.0, static_cast<double>(run_end - run_start - 1));
  // A default size of 0 can give 0 / 0, and clamp passes NaN through; converting that to an
  // integer would be undefined.
  if (std::isnan(steps)) steps = 0.0;
  std::uint32_t i = run_start + static_cast<std::uint32_t>(steps);
  while (i > run_start && static_cast<double>(offset_with(axis, i, o)) > position) --i;
  while (i + 1 < run_end && position >= static_cast<double>(offset_with(axis, i + 1, o))) ++i;
  return i;
}

// Recomputes extra from position from onwards and trusts the entries before it, so callers pass
// the first position they changed. With default size 20, overrides of 50 and then 0 get extras of
// 30 and 10.
void axis_rebuild_extras(GridAxis& axis, std::size_t from) noexcept {
  if (from > axis.overrides.size()) return;
  double sum = from == 0 ? 0.0 : axis.overrides[from - 1].extra;
  const double base = axis.default_size;
  for (std::size_t j = from; j < axis.overrides.size(); ++j) {
    sum += static_cast<double>(axis.overrides[j].size) - base;
    axis.overrides[j].extra = sum;
  }
}

// Ignores a size that is not finite and an index past the end. Giving a hidden entry a size shows
// it again, as its override is either removed or marked Sized.
void axis_set_size(GridAxis& axis, std::uint32_t index, float size) {
  if (!std::isfinite(size) || index >= axis.count) return;
  const float clamped = clamp_size(size);
  const std::size_t p = lower_bound_of(axis, index);
  const bool present = p < axis.overrides.size() && axis.overrides[p].index == index;
  // A size equal to the default needs no override, so an existing one is dropped to keep the list
  // short.
  if (clamped == axis.default_size) {
    if (!present) return;
    axis.overrides.erase(axis.overrides.begin() + static_cast<std::ptrdiff_t>(p));
  } else if (present) {
    axis.overrides[p].size = clamped;
    axis.overrides[p].kind = AxisOverrideKind::Sized;
  } else {
    axis.overrides.insert(axis.overrides.begin() + static_cast<std::ptrdiff_t>(p),
                          AxisOverride{0.0, index, clamped, AxisOverrideKind::Sized});
  }
  // After an erase, p is the position of the following override, so this refreshes the entries
  // whose sums changed.
  axis_rebuild_extras(axis, p);
}

// The earlier size is overwritten with 0, so it cannot be read back from the axis afterwards.
void axis_hide(GridAxis& axis, std::uint32_t index) {
  if (index >= axis.count) return;
  const std::size_t p = lower_bound_of(axis, index);
  if (p < axis.overrides.size() && axis.overrides[p].index == index) {
    axis.overrides[p].size = 0.0f;
    axis.overrides[p].kind = AxisOverrideKind::Hidden;
  } else {
    axis.overrides.insert(axis.overrides.begin() + static_cast<std::ptrdiff_t>(p),
                          AxisOverride{0.0, index, 0.0f, AxisOverrideKind::Hidden});
  }
  axis_rebuild_extras(axis, p);
}

// Edits are only recorded here, already clamped; inserting each straight into the sorted list
// would mean shifting entries and redoing the sums every time.
void GridAxisBuilder::set_size(std::uint32_t index, float size) {
  if (!std::isfinite(size) || index >= count_) return;
  ops_.push_back({index, clamp_size(size), false});
}

void GridAxisBuilder::hide(std::uint32_t index) {
  if (index >= count_) return;
  ops_.push_back({index, 0.0f, true});
}

GridAxis GridAxisBuilder::build() && {
  // A stable sort keeps the operations on one index in the order given, so
  // the last of them decides, as it would applied one by one.
  std::stable_sort(ops_.begin(), ops_.end(), [](const Op& a, const Op& b) { return a.index < b.index; });
  GridAxis axis;
  axis.default_size = default_size_;
  axis.count = count_;
  for (std::size_t j = 0; j < ops_.size(); ++j) {
    // Skips all but the last edit of an index: setting entry 4 to 50 and then hiding it leaves
    // just the hidden override.
    if (j + 1 < ops_.size() && ops_[j + 1].index == ops_[j].index) continue;
    const Op& op = ops_[j];
    if (op.hide) {
      axis.overrides.push_back({0.0, op.index, 0.0f, AxisOverrideKind::Hidden});
    } else if (op.size != default_size_) {
      axis.overrides.push_back({0.0, op.index, op.size, AxisOverrideKind::Sized});
    }
  }
  // The overrides were added with an extra of 0, so offsets are right only after this pass.
  axis_rebuild_extras(axis, 0);
  ops_.clear();
  return axis;
}

// Limits a scroll position so that the last entry stops at the end of the view. With an axis
// length of 1000, 100 of it frozen and a view 400 long, the pane is 300 and the limit 600. An axis
// that fits gives 0; NaN is handed back unchanged.
float axis_view_clamp_scroll(const AxisView& view, double wanted) noexcept {
  if (std::isnan(wanted)) return static_cast<float>(wanted);
  const double limit = std::max(0.0, axis_length(view) - frozen_extent(view) - pane_length(view));
  return static_cast<float>(std::min(limit, std::max(0.0, wanted)));
}

float axis_view_reveal(const AxisView& view, std::uint32_t index) noexcept {
  // Frozen entries are not moved by scrolling, so there is nothing to reveal; the current scroll
  // is just clamped.
  if (index < view.frozen || index >= view.axis.count) return axis_view_clamp_scroll(view, view.scroll);
  const double f = frozen_extent(view);
  const double p = pane_length(view);
  double s = view.scroll;
  const double entry_end = axis_offset_of(view.axis, index + 1);
  // With 100 frozen, a pane of 300 and no scroll, an entry from 450 to 500 ends past 400, so the
  // scroll becomes 500 - 100 - 300 = 100.
  if (s + f + p < entry_end) s = entry_end - f - p;
  const double entry_start = axis_offset_of(view.axis, index);
  // Tested after the end so that it wins: an entry longer than the pane is shown from its start.
  if (entry_start < s + f) s = entry_start - f;
  return axis_view_clamp_scroll(view, s);
}

std::pair<double, double> axis_view_pane(const AxisView& view, bool scrolling) noexcept {
  const double b = pane_boundary(view);
  return scrolling ? std::pair{b, view.end} : std::pair{view.start, b};
}

// Gives the visible part of an entry, clipped to its own pane. Hidden entries, entries scrolled
// out of sight and indices past the end give nullopt.
std::optional<AxisSpan> axis_view_span(const AxisView& view, std::uint32_t index) noexcept {
  if (index >= view.axis.count) return std::nullopt;
  double lo = screen_of(view, index, axis_offset_of(view.axis, index));
  double hi = screen_of(view, index, axis_offset_of(view.axis, index + 1));
  const auto [pane_lo, pane_hi] = axis_view_pane(view, index >= view.frozen);
  // A NaN edge is replaced by the edge of the pane, so the entry then counts as reaching that far.
  lo = std::isnan(lo) ? pane_lo : std::max(pane_lo, lo);
  hi = std::isnan(hi) ? pane_hi : std::min(pane_hi, hi);
  if (!(hi > lo)) return std::nullopt;
  return rounded_outwards(lo, hi);
}

// Gives the visible part of a run of entries, both ends included, which may cross from the frozen
// pane into the scrolling one. last may lie past the end of the axis and is then cut back.
std::optional<AxisSpan> axis_view_range_span(const AxisView& view, std::uint32_t first,
                                             std::uint32_t last) noexcept {
  const std::uint32_t count = view.axis.count;
  if (!(first <= last && first < count)) return std::nullopt;
  const double b = pane_boundary(view);
  const double pane_start = first < view.frozen ? view.start : b;
  const double lo = std::max(pane_start, screen_of(view, first, axis_offset_of(view.axis, first)));
  const std::uint32_t end_entry = std::min(count - 1, last);
  const double e = view.start + axis_offset_of(view.axis, end_entry + 1);
  double hi;
  if (end_entry < view.frozen) {
    hi = std::min(e, b);
  } else {
    hi = std::min(view.end, e - view.scroll);
    // The last entry may have scrolled in behind the frozen pane. If it ends at offset 300 with a
    // scroll of 500, hi would be -200, yet the frozen part of the run still reaches b.
    if (first < view.frozen) hi = std::max(hi, b);
  }
  if (!(lo < hi)) return std::nullopt;
  return rounded_outwards(lo, hi);
}

// Unlike axis_view_span, the ends are not clipped to the pane; the span is consulted only to see
// whether any part shows.
std::optional<AxisSpan> axis_view_extent(const AxisView& view, std::uint32_t index) noexcept {
  if (!axis_view_span(view, index)) return std::nullopt;
  return rounded_outwards(screen_of(view, index, axis_offset_of(view.axis, index)),
                          screen_of(view, index, axis_offset_of(view.axis, index + 1)));
}

std::optional<AxisSpan> axis_view_range_extent(const AxisView& view, std::uint32_t first,
                                               std::uint32_t last) noexcept {
  if (!axis_view_range_span(view, first, last)) return std::nullopt;
  const std::uint32_t count = view.axis.count;
  const std::uint32_t end_entry = count == 0 ? 0 : std::min(last, count - 1);
  const double lo = screen_of(view, first, axis_offset_of(view.axis, std::min(count, first)));
  const std::uint32_t after =
      end_entry == std::numeric_limits<std::uint32_t>::max() ? end_entry : end_entry + 1;
  const double hi = screen_of(view, end_entry, axis_offset_of(view.axis, std::min(count, after)));
  return rounded_outwards(lo, hi);
}

std::optional<float> axis_view_frozen_edge(const AxisView& view) noexcept {
  if (view.frozen == 0) return std::nullopt;
  const double b = pane_boundary(view);
  // If the frozen entries fill the view, there is no scrolling pane left to divide off.
  if (!(view.end > b)) return std::nullopt;
  return static_cast<float>(b);
}

std::optional<std::pair<AxisPane, std::uint32_t>> axis_view_index_at(const AxisView& view, float x) noexcept {
  const double at = x;
  // The view is half open: its start belongs to it, its end does not.
  if (std::isnan(at) || at < view.start || at >= view.end) return std::nullopt;
  const double b = pane_boundary(view);
  const bool in_frozen = at < b;
  // Offsets count from the start of the axis, frozen entries included. With the view starting at
  // 0, 100 frozen and a scroll of 200, x = 150 maps to offset 350.
  const double content = in_frozen ? at - view.start : view.scroll + (at - view.start);
  const auto index = axis_index_at(view.axis, content);
  if (!index) return std::nullopt;
  // The entry found must belong to the pane that was hit; otherwise the point matches nothing.
  if (in_frozen && *index < view.frozen) return std::pair{AxisPane::Frozen, *index};
  if (!in_frozen && *index >= view.frozen) return std::pair{AxisPane::Scrolling, *index};
  return std::nullopt;
}

// Returns the half-open range of entries touching the offsets from a up to b, with none below
// lowest.
std::pair<std::uint32_t, std::uint32_t> axis_range_between(const GridAxis& axis, std::uint32_t lowest,
                                                           double a, double b) noexcept {
  if (!(a >= 0.0)) a = 0.0;
  const double total = axis_offset_of(axis, axis.count);
  if (b <= a || a >= total) return {0, 0};
  std::uint32_t end;
  if (b >= total) {
    end = axis.count;
  } else {
    const std::uint32_t s = axis_index_at(axis, b).value_or(0);
    // The entry at b counts only if b goes past its start. With entries of size 20, 30 to 60 gives
    // {1, 3}, while 30 to 65 gives {1, 4}.
    end = b > static_cast<double>(axis_offset_of(axis, std::min(axis.count, s))) ? s + 1 : s;
  }
  const auto at_a = axis_index_at(axis, a);
  const std::uint32_t first = at_a && *at_a >= lowest ? *at_a : lowest;
  // Raising end to first turns a range lying wholly below lowest into an empty one instead of an
  // inverted one.
  return {first, std::max(end, first)};
}

AxisVisible axis_view_visible(const AxisView& view) noexcept {
  const double f = frozen_extent(view);
  const double width = view.end - view.start;
  const double frozen_to = std::isnan(f) ? width : std::min(width, f);
  const auto frozen = axis_range_between(view.axis, 0, 0.0, frozen_to);
  const double p = pane_length(view);
  // The scrolling pane shows content starting at the frozen extent plus the scroll. Hidden entries
  // inside either range are still counted in it.
  const auto scrolling = axis_range_between(view.axis, view.frozen, f + view.scroll, f + view.scroll + p);
  return {frozen.first, frozen.second, scrolling.first, scrolling.second};
}

AxisMetrics axis_view_metrics(const AxisView& view) noexcept {
  const double f = frozen_extent(view);
  // The third value is the length of the content that can scroll, which axis_view_clamp_scroll
  // compares with the second to get its limit.
  return {static_cast<float>(f), static_cast<float>(pane_length(view)),
          static_cast<float>(std::max(0.0, axis_length(view) - f))};
}

std::vector<std::uint32_t> axis_visible_indices(const AxisView& view) {
  const AxisVisible visible = axis_view_visible(view);
  std::vector<std::uint32_t> out;
  // Walks the entries and the overrides side by side, so each entry costs
  // no search of its own.
  const auto& list = view.axis.overrides;
  const bool default_shown = view.axis.default_size > 0.0f;
  // Needs one search for the first override in the range; k then moves on only when i meets that
  // override's index, which works because the list is sorted.
  const auto take = [&](std::uint32_t first, std::uint32_t end) {
    std::size_t k = lower_bound_of(view.axis, first);
    for (std::uint32_t i = first; i < end; ++i) {
      if (k < list.size() && list[k].index == i) {
        if (list[k].size > 0.0f) out.push_back(i);
        ++k;
      } else if (default_shown) {
        out.push_back(i);
      }
    }
  };
  take(visible.frozen_first, visible.frozen_end);
  take(visible.scrolling_first, visible.scrolling_end);
  return out;
}

}  // namespace dozu_du
