#pragma once
// Line bands around floats: at a given y, for a line of a given height,
// the horizontal stretches of the text area that no floating area covers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "velm_layout/line.hpp"

namespace velm_layout {

// How many times a blocked band moves down before it gives up and takes
// the whole line where it stands.
inline constexpr int kMaxBandMoves = 64;

// Free segments of one band: most bands have one, floats rarely cut more
// than three, so three are held in place and only more spill to the heap.
class SegmentList {
 public:
  void clear() noexcept {
    count_ = 0;
    spill_.clear();
  }
  void push_back(Segment segment) {
    if (count_ < inline_.size()) {
      inline_[count_] = segment;
    } else {
      spill_.push_back(segment);
    }
    ++count_;
  }
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  const Segment& operator[](std::size_t i) const noexcept {
    return i < inline_.size() ? inline_[i] : spill_[i - inline_.size()];
  }

 private:
  std::array<Segment, 3> inline_{};
  std::vector<Segment> spill_;
  std::size_t count_ = 0;
};

struct LineBand {
  const LineFrame* frame = nullptr;
  std::optional<RowPosition> position;  // set when the band moved down
  std::uint64_t line_counter = 0;       // 0 on the paragraph's first band
  SegmentList segments;
  std::size_t current = 0;
  float y = 0;
  float height = 0;
  bool ignore_floats = false;
};

// Fills the band's segments (always at least one), resets its current
// segment, and moves its y down while no free stretch is left.
void find_line_band(LineBand& band);

}  // namespace velm_layout
