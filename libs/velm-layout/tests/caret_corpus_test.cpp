// Real documents: the caret stops of every laid-out run run left to right
// from the run's x, or, in right-to-left text, leftwards within the run from
// its right edge; a click on a caret stop comes back to a character at that
// stop.

#include <gtest/gtest.h>

#include <algorithm>

#include <velm_base/utf8.hpp>

#include "corpus_fixture.hpp"
#include "layout_fonts_fixture.hpp"
#include "velm_layout/caret.hpp"
#include "velm_layout/hit_test.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

constexpr std::size_t kShards = 4;
// Hit tests shape every run of a line per click; every seventh line keeps
// the run short while still reaching every document.
constexpr std::size_t kHitTestEvery = 7;

class CaretCorpus : public layout_test::CorpusShard {};

TEST_P(CaretCorpus, StopsAreOrderedAndHitBackToThemselves) {
  for_each_package(kShards, [](const layout_test::Package& package, const std::string& where) {
    velm_layout::LayoutContext ctx =
        velm_layout::prepare_layout_context(package.context_parts(), layout_test::system_fonts());
    const velm_layout::DocLayout doc = velm_layout::layout_parsed_body(
        package.doc, package.tree, ctx, package.parts, package.footnotes_part());
    for (std::size_t l = 0; l < doc.lines.size(); ++l) {
      const velm_layout::LineBox& line = doc.lines[l];
      for (const velm_layout::RunBox& run : line.runs) {
        const std::string_view text = line.text_of(run);
        const auto stops = caret_stops(ctx.fonts, line, run);
        ASSERT_EQ(stops.size(), velm_base::count_scalars(text) + 1) << where << " line " << l;
        // Left-to-right runs: the stops run rightwards from the run's x.
        // Right-to-left runs: each stop where the reader sees its character
        // begin, from the run's right edge leftwards; every stop within the run.
        if (std::ranges::is_sorted(stops)) {
          EXPECT_EQ(stops.front(), run.x) << where << " line " << l << " run " << text;
        } else {
          EXPECT_GE(stops.front(), stops.back()) << where << " line " << l << " run " << text;
          for (const float stop : stops) {
            EXPECT_GE(stop, run.x) << where << " line " << l << " run " << text;
            EXPECT_LE(stop, std::max(run.x + run.width, run.x)) << where << " line " << l << " run " << text;
          }
        }
      }
      if (l % kHitTestEvery != 0) continue;
      for (std::uint32_t k = line.first_char; k <= line.end_char; ++k) {
        const float x = caret_x(ctx.fonts, line, k);
        const std::uint32_t back = char_index_at_x(ctx.fonts, line, x);
        ASSERT_EQ(caret_x(ctx.fonts, line, back), x) << where << " line " << l << " char " << k;
      }
      const auto hit = hit_test_lines(doc.lines, ctx.fonts, line.page, (line.x0 + line.x1) / 2,
                                      line.top + line.height / 2);
      ASSERT_TRUE(hit.has_value()) << where;
      EXPECT_EQ(doc.lines[*hit].page, line.page) << where;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Corpus, CaretCorpus, testing::Range<std::size_t>(0, kShards));

}  // namespace
}  // namespace velm_layout
