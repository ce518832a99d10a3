// Real documents: every top-level table of every corpus document lays out
// onto pages with real fonts, its cells placed in finite boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <velm_numbering/defs.hpp>
#include <velm_numbering/state.hpp>
#include <velm_wml/numbering.hpp>

#include "corpus_fixture.hpp"
#include "layout_fonts_fixture.hpp"
#include "page_cursor_fixture.hpp"
#include "velm_layout/box_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {
namespace {

constexpr std::size_t kTableFlowShards = 4;

class TableFlowCorpus : public layout_test::CorpusShard {};

TEST_P(TableFlowCorpus, EveryTableLaysOut) {
  // One context for the shard, so faces are prepared once; styles and
  // numbering are replaced per document.
  LayoutContext ctx;
  ctx.fonts = layout_test::system_fonts();
  std::size_t tables = 0;
  for_each_package(kTableFlowShards, [&](const layout_test::Package& package, const std::string& where) {
    ctx.styles = velm_style::parse_styles(package.styles.value_or(""), std::nullopt, std::nullopt);
    ctx.numbering_state = {};
    ctx.numbering_defs.clear();
    if (const auto& numbering = package.numbering_read) {
      ctx.numbering_state = numbering->state;
      ctx.numbering_defs = numbering->defs;
    }
    BoxParagraphFlow flow(ctx);
    PageCursor cursor = layout_test::cursor_on_page();
    std::uint64_t para_no = 0;
    for (const auto& [position, block] : package.doc.body->blocks) {
      const auto* table = std::get_if<velm_wml::WmlTable>(&block);
      if (!table) continue;
      ++tables;
      const std::size_t boxes_before = cursor.cell_boxes.size();
      flow_table_on_page(cursor, TableFlowEnv{ctx, flow, package.tree}, *table, para_no++);
      std::size_t cells = 0;
      for (const auto& [row_position, row] : table->rows) cells += row.cells.size();
      // A cell box per cell, one more per page a split row goes on to.
      EXPECT_GE(cursor.cell_boxes.size() - boxes_before, cells) << where;
      for (std::size_t i = boxes_before; i < cursor.cell_boxes.size(); ++i) {
        const auto& box = cursor.cell_boxes[i];
        EXPECT_TRUE(std::isfinite(box.x0) && std::isfinite(box.x1) && std::isfinite(box.y0) &&
                    std::isfinite(box.y1))
            << where;
        EXPECT_LE(box.y0, box.y1) << where;
        // No row runs past the page's bottom: what no page holds is split.
        EXPECT_LE(box.y1, cursor.geometry.base_bottom + 0.5f) << where;
        EXPECT_LT(box.page, cursor.pages.size()) << where;
        EXPECT_GE(box.row_span, 1u) << where;
      }
    }
  });
  if (GetParam() == 0) {
    EXPECT_GT(tables, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, TableFlowCorpus, testing::Range<std::size_t>(0, kTableFlowShards));

}  // namespace
}  // namespace velm_layout
