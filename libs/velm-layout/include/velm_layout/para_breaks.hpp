#pragma once
// Each body paragraph's rows as last flowed, cut down to what dealing them
// onto pages reads: their heights and the marks placing them appended. A
// relayout that finds an unchanged paragraph now split by a page break
// where it lay whole on one page before deals its old rows again from
// these instead of breaking its lines again, and moves their marks.

#include <cstdint>
#include <optional>
#include <vector>

#include "velm_layout/line_reuse.hpp"
#include "velm_layout/prev_para_spacing.hpp"

namespace velm_layout {

struct BrokenRow {
  float needed = 0;  // height the row needs below its top to stay on a page
  float advance = 0;
  std::uint32_t first_char = 0;
  std::uint32_t end_char = 0;
  RowMarks marks;
  bool operator==(const BrokenRow&) const = default;
};

// Kept only for paragraphs whose rows a page break can deal out without
// looking at their pieces: no label, border, float, footnote, picture,
// break or row sharing a band, and every row placed on the page it was
// dealt to.
struct ParaBreaks {
  std::vector<BrokenRow> rows;
  bool widow_control = false;
  // The space before the first row, and what it followed from: where the
  // rows went to the next page's top, their old places no longer tell it.
  // Unset when a page break the author made came before the paragraph.
  std::optional<float> gap;
  PrevParaSpacing gap_after;
};

// Keys follow the paragraphs as the line cache's do. The records stay put
// in `records` and each key holds only an index into it: a table row added
// before many paragraphs shifts every later key, and moving small numbers
// instead of the records (rows and a style name each) keeps that a copy of
// a few kilobytes.
struct KeptBreaks {
  static constexpr std::uint32_t kNone = 0;

  // Per paragraph key, one more than its record's index, or `kNone`.
  std::vector<std::uint32_t> by_para;
  std::vector<ParaBreaks> records;
  // Records no key holds, their storage kept for the next `fill`.
  std::vector<std::uint32_t> unused;

  const ParaBreaks* find(std::uint64_t para) const;
  // Gives the slot for `para`'s rows, emptied, its storage kept.
  ParaBreaks& fill(std::uint64_t para);
  void forget(std::uint64_t para);
  void shift(std::uint64_t at, std::int64_t delta);
  void clear();
};

}  // namespace velm_layout
