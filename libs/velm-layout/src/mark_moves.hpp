#pragma once
// Appending marks (glyphs, rectangles) to a page: a piece's glyphs as they
// are placed, and old marks moved down as the rows they belong to moved.

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

namespace velm_layout {

// Values of a plain array read through `map` as the marks they become, so
// that one range insert constructs each mark where it goes: appending one
// by one checks and stores the list's end at every mark, and a copy
// followed by a pass that adjusts it writes every mark twice. Only what the
// list's range insert uses is defined.
template <class Source, class Map>
class MappedMarks {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = std::invoke_result_t<const Map&, const Source&>;
  using difference_type = std::ptrdiff_t;
  using pointer = const value_type*;
  using reference = value_type;

  MappedMarks(const Source* at, const Map& map) : at_(at), map_(map) {}
  value_type operator*() const { return map_(*at_); }
  MappedMarks& operator++() {
    ++at_;
    return *this;
  }
  MappedMarks& operator--() {
    --at_;
    return *this;
  }
  MappedMarks& operator+=(difference_type n) {
    at_ += n;
    return *this;
  }
  friend difference_type operator-(const MappedMarks& a, const MappedMarks& b) { return a.at_ - b.at_; }
  friend bool operator==(const MappedMarks& a, const MappedMarks& b) { return a.at_ == b.at_; }

 private:
  const Source* at_;
  Map map_;
};

// Appends `count` values from `first`, each read through `map`.
template <class Mark, class Source, class Map>
void append_mapped(std::vector<Mark>& to, const Source* first, std::size_t count, const Map& map) {
  to.insert(to.end(), MappedMarks<Source, Map>(first, map), MappedMarks<Source, Map>(first + count, map));
}

// Appends the `count` marks of `from` from index `first` to `to`, each `dy`
// lower (added even when `dy` is zero, as moving a block always did).
template <class Mark>
void append_lowered(std::vector<Mark>& to, const std::vector<Mark>& from, std::size_t first,
                    std::size_t count, float dy) {
  static_assert(std::is_trivially_copyable_v<Mark>, "old marks are plain values read in place");
  if (count == 0) return;
  // Copied as a block, then each lowered where it now stands (still in the
  // cache): half the instructions of mapping each mark as it is appended.
  const std::size_t at = to.size();
  const auto source = from.begin() + static_cast<std::ptrdiff_t>(first);
  to.insert(to.end(), source, source + static_cast<std::ptrdiff_t>(count));
  Mark* const moved = to.data() + at;
  for (std::size_t i = 0; i < count; ++i) moved[i].y += dy;
}

}  // namespace velm_layout
