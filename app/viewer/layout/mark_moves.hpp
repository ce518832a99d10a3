#pragma once
// Appending old page marks (glyphs, rectangles) to a page a relayout fills,
// moved down as the rows they belong to moved.

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

namespace viewer::layout {

namespace mark_moves_detail {

// Old marks read as the marks they become `dy` lower, so that one range
// insert constructs each where it goes: a copy followed by a pass adding
// `dy` writes every mark twice and reads it back once between. Only what the
// list's range insert uses is defined.
template <class Mark>
class LoweredMarks {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Mark;
  using difference_type = std::ptrdiff_t;
  using pointer = const Mark*;
  using reference = Mark;

  LoweredMarks(const Mark* at, float dy) : at_(at), dy_(dy) {}
  Mark operator*() const {
    Mark mark = *at_;
    mark.y += dy_;
    return mark;
  }
  LoweredMarks& operator++() {
    ++at_;
    return *this;
  }
  LoweredMarks& operator--() {
    --at_;
    return *this;
  }
  LoweredMarks& operator+=(difference_type n) {
    at_ += n;
    return *this;
  }
  friend difference_type operator-(const LoweredMarks& a, const LoweredMarks& b) { return a.at_ - b.at_; }
  friend bool operator==(const LoweredMarks& a, const LoweredMarks& b) { return a.at_ == b.at_; }

 private:
  const Mark* at_;
  float dy_;
};

}  // namespace mark_moves_detail

// Appends the `count` marks of `from` from index `first` to `to`, each `dy`
// lower (added even when `dy` is zero, as moving a block always did).
template <class Mark>
void append_lowered(std::vector<Mark>& to, const std::vector<Mark>& from, std::size_t first,
                    std::size_t count, float dy) {
  static_assert(std::is_trivially_copyable_v<Mark>, "old marks are plain values read in place");
  if (count == 0) return;
  const Mark* begin = from.data() + first;
  to.insert(to.end(), mark_moves_detail::LoweredMarks<Mark>(begin, dy),
            mark_moves_detail::LoweredMarks<Mark>(begin + count, dy));
}

}  // namespace viewer::layout
