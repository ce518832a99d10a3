// Real documents: every table, nested ones included, reads into a model that
// keeps its invariants, and fits and places into finite cells.

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <velm_style/style_sheet.hpp>

#include "support.hpp"
#include "velm_layout/table.hpp"

namespace velm_layout {
namespace {

// Walks the body of each readable corpus document depth first and checks each table at two stages:
// the model from build_table_model, then the placements autofit_columns makes of it. Placement
// runs twice on one model, first as built and then with synthetic content widths. The files are
// dealt out over kShards parameterised cases, and a file that lacks a readable document part or a
// body is passed over without failing. `where` carries the file name into the failure messages.
bool finite(float value) { return std::isfinite(value); }

void check_model(const TableModel& model, const std::string& where) {
  for (float width : model.grid) EXPECT_TRUE(finite(width)) << where;
  for (float value : {model.width, model.indent, model.border_left, model.border_right, model.border_inside_v,
                      model.border_h}) {
    EXPECT_TRUE(finite(value)) << where;
  }
  for (const auto& row : model.rows) {
    EXPECT_TRUE(finite(row.height)) << where;
    EXPECT_GE(row.border_h, 0.0f) << where;
    for (const auto& cell : row.cells) {
      // synthetic_content adds these spans up to size its column list, so the upper bound also
      // limits how far one cell can stretch that list.
      EXPECT_GE(cell.grid_span, 1u) << where;
      EXPECT_LE(cell.grid_span, kMaxGridSpan) << where;
      if (cell.pref_width) {
        EXPECT_GT(*cell.pref_width, 0.0f) << where;
      }
    }
  }
}

// The size assertions guard the indexing of model.rows below. A failed one returns from this
// function only, so the walk goes on to the next table.
void check_placed(const TableModel& model, const PlacedTable& placed, const std::string& where) {
  ASSERT_EQ(placed.rows.size(), model.rows.size()) << where;
  EXPECT_TRUE(finite(placed.x) && finite(placed.width)) << where;
  for (std::size_t r = 0; r < placed.rows.size(); ++r) {
    ASSERT_EQ(placed.rows[r].size(), model.rows[r].cells.size()) << where;
    for (const auto& cell : placed.rows[r]) {
      EXPECT_TRUE(finite(cell.x) && finite(cell.width) && finite(cell.content_x)) << where;
      EXPECT_GE(cell.content_width, 0.0f) << where;
      EXPECT_GE(cell.margin_top, 0.0f) << where;
      EXPECT_GE(cell.margin_bottom, 0.0f) << where;
    }
  }
}

// Stand-in content widths: wide enough to matter, different per column.
std::vector<ColumnContentWidths> synthetic_content(const TableModel& model) {
  // The widest row decides the column count: a row with spans 2 and 1 makes three columns.
  std::size_t columns = 0;
  for (const auto& row : model.rows) {
    std::size_t sum = 0;
    for (const auto& cell : row.cells) sum += cell.grid_span;
    columns = std::max(columns, sum);
  }
  std::vector<ColumnContentWidths> content;
  for (std::size_t i = 0; i < columns; ++i) {
    // The first value runs from 500 to 2300 and the second from 200 to 400, so the first stays the
    // larger; column 7 gets 500 and 300.
    content.push_back({static_cast<float>(500 + 300 * (i % 7)), static_cast<float>(200 + 50 * (i % 5))});
  }
  return content;
}

struct Walk {
  const velm_xmltree::XmlTree& tree;
  const velm_style::StyleSheet& styles;
  std::string where;
  std::size_t tables = 0;

  void blocks(const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& list) {
    for (const auto& [position, block] : list) {
      const auto* table = std::get_if<velm_wml::WmlTable>(&block);
      if (!table) continue;
      ++tables;
      auto model = build_table_model(*table, &styles);
      check_model(model, where);
      check_placed(model, autofit_columns(model, 1440, 9360), where);
      model.content_widths = synthetic_content(model);
      check_placed(model, autofit_columns(model, 1440, 9360), where);
      // Recurses into each cell, so nested tables get the same checks and count in `tables`.
      for (const auto& [row_position, row] : table->rows) {
        for (const auto& [cell_position, cell] : row.cells) blocks(cell.blocks);
      }
    }
  }
};

constexpr std::size_t kShards = 4;

class CorpusShard : public testing::TestWithParam<std::size_t> {};

TEST_P(CorpusShard, EveryTableModelsAndFits) {
  const auto files = table_test::corpus_docx();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  std::size_t tables = 0;
  // Strides through the list so that shards share no file: with four shards, shard 1 takes files
  // 1, 5, 9 and so on.
  for (std::size_t index = GetParam(); index < files.size(); index += kShards) {
    const auto& file = files[index];
    const auto document = table_test::package_part(file, "word/document.xml");
    if (!document) continue;
    auto tree = velm_xmltree::parse_xml(*document);
    if (!tree || !tree->root) continue;
    const auto doc = velm_wml::wml_read_document(*tree);
    if (!doc || !doc->body) continue;
    const auto styles_text = table_test::package_part(file, "word/styles.xml");
    const auto styles = velm_style::parse_styles(styles_text.value_or(""), std::nullopt, std::nullopt);
    Walk walk{*tree, styles, file.filename().string()};
    walk.blocks(doc->body->blocks);
    tables += walk.tables;
  }
  // Counted per shard, so a shard whose own files yield no table fails even when the others found
  // some.
  EXPECT_GT(tables, 0u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusShard, testing::Range<std::size_t>(0, kShards));

}  // namespace
}  // namespace velm_layout
