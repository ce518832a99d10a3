#include <gtest/gtest.h>

#include <vector>

#include "velm_layout/page_marks.hpp"

namespace {

using velm_layout::FaceKey;
using velm_layout::FillRect;
using velm_layout::PositionedGlyph;

bool is_zero(const PositionedGlyph& g) {
  return g.face_key().empty() && g.glyph_id == 0 && g.x == 0 && g.y == 0 && g.size_half_pt() == 0 &&
         g.color() == 0;
}

bool is_zero(const FillRect& r) {
  return r.has_color == 0 && r.color == 0 && r.x == 0 && r.y == 0 && r.w == 0 && r.h == 0 &&
         r.dark_adapt == 0;
}

// Marks are copied as bytes, so they carry no member initialisers and a bare
// declaration leaves them unset. Every way a list makes fresh marks must
// still give zeros, and in storage that held other marks the old bytes
// would otherwise show through.
template <class Mark>
void expect_fresh_marks_zero(const Mark& used) {
  std::vector<Mark> list(40, used);
  list.clear();
  list.resize(20);
  list.emplace_back();
  list.push_back({});
  list.insert(list.end(), 10, Mark{});
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(is_zero(list[i])) << "mark " << i;
}

TEST(PageMarks, FreshMarksAreZeroInStorageThatHeldOthers) {
  expect_fresh_marks_zero(PositionedGlyph{FaceKey("DejaVuSans"), 43, 50, 500, 24, 0x0000C8});
  expect_fresh_marks_zero(FillRect{1, 0x123456, 1, 2, 3, 4, 1});
}

}  // namespace
