// A "Table Grid" table (made by python3-docx, tests/data/make_table_grid.py)
// has its grid lines only in its table style; laid out, its page shows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "corpus_fixture.hpp"
#include "layout_fonts_fixture.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

TEST(TableStyleBorders, TableGridTableShowsItsStyleGridLines) {
  const auto package =
      layout_test::load_package(std::filesystem::path(VELM_TEST_DATA_DIR) / "table_grid.docx");
  ASSERT_TRUE(package);
  LayoutContext ctx = prepare_layout_context(package->context_parts(), layout_test::system_fonts());
  const DocLayout layout = layout_parsed_body(package->doc, package->tree, ctx, {}, std::nullopt);
  ASSERT_EQ(layout.pages.size(), 1u);
  // Single lines of size 4 (half a point) are 10 twips thick: three vertical
  // edges on each of the two rows, and a top, a middle and a bottom line.
  const auto& rects = layout.pages[0].rects;
  const auto vertical = std::count_if(rects.begin(), rects.end(), [](const FillRect& r) {
    return r.w == 10 && r.h > 10 && r.has_color == 0;
  });
  const auto horizontal = std::count_if(rects.begin(), rects.end(), [](const FillRect& r) {
    return r.h == 10 && r.w > 1000 && r.has_color == 0;
  });
  EXPECT_EQ(vertical, 6);
  EXPECT_EQ(horizontal, 3);
}

}  // namespace
}  // namespace velm_layout
