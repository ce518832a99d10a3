/*
 * Answers with one default row flagged as the last, whatever the paragraph, so the result is never
 * empty.
 */
#include "viewer/layout/line.hpp"

namespace viewer::layout {

std::vector<LineRow> build_lines(LineContext, const LineParagraph&, const LineFrame&,
                                 std::vector<FloatAnchorPos>&) {
  std::vector<LineRow> rows(1);
  rows.back().last_row = true;
  return rows;
}

LongWordCutCounts long_word_cut_counts() { return {}; }

}  // namespace viewer::layout
