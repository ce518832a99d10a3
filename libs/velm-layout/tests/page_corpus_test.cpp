// Real documents: every corpus document lays out through the page engine
// with its headers, footers and footnotes, and the output holds together.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "corpus_fixture.hpp"
#include "layout_fonts_fixture.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

// Serves both as the split handed to for_each_package and as the end of the parameter range, which
// runs 0 to 7, so the two stay equal.
constexpr std::size_t kPageShards = 8;

class PageLayoutCorpus : public layout_test::CorpusShard {};

TEST_P(PageLayoutCorpus, EveryDocumentLaysOut) {
  for_each_package(kPageShards, [](const layout_test::Package& package, const std::string& where) {
    LayoutContext ctx = prepare_layout_context(package.context_parts(), layout_test::system_fonts());
    const DocLayout layout =
        layout_parsed_body(package.doc, package.tree, ctx, package.parts, package.footnotes_part());
    EXPECT_FALSE(layout.pages.empty()) << where;
    // A block leaves its checkpoint even when it gives no lines, as section properties do.
    EXPECT_EQ(layout.blocks.size(), blocks_from_body(package.doc).size()) << where;
    EXPECT_EQ(layout.sections.size(), layout.section_first_pages.size()) << where;
    // Equal neighbours pass, since a continuous section may begin on the page where the one before
    // it ends.
    EXPECT_TRUE(std::ranges::is_sorted(layout.section_first_pages)) << where;
    // A failed ASSERT returns from the lambda and so skips the rest of this package's checks.
    for (const LineBox& line : layout.lines) {
      ASSERT_LT(line.page, layout.pages.size()) << where;
      ASSERT_TRUE(std::isfinite(line.top) && std::isfinite(line.height)) << where;
    }
    // Keys may repeat, as a paragraph of several lines has several line boxes, but they must not
    // fall.
    for (std::size_t i = 1; i < layout.lines.size(); ++i) {
      ASSERT_LE(layout.lines[i - 1].para_key, layout.lines[i].para_key) << where;
    }
    for (const CellBox& cell : layout.cell_boxes) ASSERT_LT(cell.page, layout.pages.size()) << where;
  });
}

INSTANTIATE_TEST_SUITE_P(Corpus, PageLayoutCorpus, testing::Range<std::size_t>(0, kPageShards));

}  // namespace
}  // namespace velm_layout
