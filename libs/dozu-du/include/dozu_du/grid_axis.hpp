#pragma once
// One direction of the spreadsheet grid (its columns or its rows). Almost
// every entry has the default size, so an axis keeps only the entries that
// differ, sorted, each with the running sum of the differences before it:
// sizes, offsets and the entry under a position are binary searches, never
// walks over the entries. An `AxisView` shows an axis on screen with a scroll
// offset and a frozen leading pane.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace dozu_du {

enum class AxisOverrideKind : std::uint8_t { Sized = 0, Hidden = 1 };

struct AxisOverride {
  // Sum over this override and every one before it of (size − default).
  double extra = 0.0;
  std::uint32_t index = 0;
  float size = 0.0f;  // 0 when hidden
  AxisOverrideKind kind = AxisOverrideKind::Sized;
  bool operator==(const AxisOverride&) const = default;
};

struct GridAxis {
  std::vector<AxisOverride> overrides;  // strictly increasing `index`, all below `count`
  float default_size = 0.0f;
  std::uint32_t count = 0;
  bool operator==(const GridAxis&) const = default;
};

// Sizes are clamped to this range when set.
inline constexpr float kAxisMinSize = 4.0f;
inline constexpr float kAxisMaxSize = 2000.0f;

// 0 past the end or for a hidden entry.
float axis_size_of(const GridAxis& axis, std::uint32_t index) noexcept;
// Start of entry `index` (clamped to `count`) from the start of the axis,
// rounded once to f32.
float axis_offset_of(const GridAxis& axis, std::uint32_t index) noexcept;
// The entry whose extent holds the position; a boundary belongs to the later
// entry; hidden entries are never answered.
std::optional<std::uint32_t> axis_index_at(const GridAxis& axis, double position) noexcept;
// The entry `steps` shown entries away from `from` (towards the end for a
// positive count), passing over entries of size 0 (hidden or filtered out);
// at an end of the axis the last shown entry reached, `from` when none.
std::uint32_t axis_step_shown(const GridAxis& axis, std::uint32_t from, std::int64_t steps) noexcept;
// Sizes are clamped to [4, 2000]; the default size removes the override (and
// shows a hidden entry); non-finite sizes and indexes past the end do nothing.
void axis_set_size(GridAxis& axis, std::uint32_t index, float size);
void axis_hide(GridAxis& axis, std::uint32_t index);
// Recomputes the running extras from override `from` to the end.
void axis_rebuild_extras(GridAxis& axis, std::size_t from) noexcept;

// Collects size and hide operations and builds the axis they give in one
// sort and one pass, as if they had been applied one by one with
// `axis_set_size` and `axis_hide` in the order given. Building a sheet's
// axis this way stays O(n log n), where applying a million operations on
// existing overrides one by one would recompute the extras every time.
class GridAxisBuilder {
 public:
  GridAxisBuilder(float default_size, std::uint32_t count) noexcept
      : default_size_(default_size), count_(count) {}
  void set_size(std::uint32_t index, float size);
  void hide(std::uint32_t index);
  GridAxis build() &&;

 private:
  struct Op {
    std::uint32_t index;
    float size;  // the clamped size; unused when hiding
    bool hide;
  };
  std::vector<Op> ops_;
  float default_size_;
  std::uint32_t count_;
};

enum class AxisPane : std::uint8_t { Frozen, Scrolling };

// An axis on screen, built per query; it borrows the axis.
struct AxisView {
  const GridAxis& axis;
  double scroll = 0.0;  // offset of the scrolling pane
  double start = 0.0;   // screen coordinate where the axis begins
  double end = 0.0;     // screen coordinate where the visible area ends
  std::uint32_t frozen = 0;
};

// A screen or content interval (low, high).
using AxisSpan = std::pair<float, float>;

struct AxisVisible {
  std::uint32_t frozen_first = 0;
  std::uint32_t frozen_end = 0;
  std::uint32_t scrolling_first = 0;
  std::uint32_t scrolling_end = 0;
  bool operator==(const AxisVisible&) const = default;
};

struct AxisMetrics {
  float frozen_extent = 0.0f;  // F
  float pane_length = 0.0f;    // P, the scrolling pane's length
  float scroll_length = 0.0f;  // max(0, T − F)
};

float axis_view_clamp_scroll(const AxisView& view, double wanted) noexcept;
float axis_view_reveal(const AxisView& view, std::uint32_t index) noexcept;
std::pair<double, double> axis_view_pane(const AxisView& view, bool scrolling) noexcept;
std::optional<AxisSpan> axis_view_span(const AxisView& view, std::uint32_t index) noexcept;
std::optional<AxisSpan> axis_view_range_span(const AxisView& view, std::uint32_t first,
                                             std::uint32_t last) noexcept;
std::optional<AxisSpan> axis_view_extent(const AxisView& view, std::uint32_t index) noexcept;
std::optional<AxisSpan> axis_view_range_extent(const AxisView& view, std::uint32_t first,
                                               std::uint32_t last) noexcept;
std::optional<float> axis_view_frozen_edge(const AxisView& view) noexcept;
std::optional<std::pair<AxisPane, std::uint32_t>> axis_view_index_at(const AxisView& view, float x) noexcept;
// The half-open range of entries overlapping content positions [a, b), never
// starting below `lowest`.
std::pair<std::uint32_t, std::uint32_t> axis_range_between(const GridAxis& axis, std::uint32_t lowest,
                                                           double a, double b) noexcept;
AxisVisible axis_view_visible(const AxisView& view) noexcept;
AxisMetrics axis_view_metrics(const AxisView& view) noexcept;

// The visible entries of a view in display order (frozen ones first),
// leaving out hidden entries.
std::vector<std::uint32_t> axis_visible_indices(const AxisView& view);

}  // namespace dozu_du
