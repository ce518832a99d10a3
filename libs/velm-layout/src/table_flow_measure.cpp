// Column content measurement: per grid column, the longest line of its
// cells' content laid out unbroken, and its widest unbreakable piece. Text
// is measured with the same faces and shaping as line building.

#include <cmath>
#include <limits>
#include <variant>

#include <velm_base/saturating.hpp>

#include "line_builder.hpp"
#include "overloaded.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {

namespace {

// The larger of two widths, where a value that is not a number counts as
// smaller than any number.
void raise(float& target, float value) { target = std::fmax(target, value); }

std::size_t column_count(const std::vector<velm_layout::TableRowModel>& rows) {
  std::uint64_t count = 0;
  for (const auto& row : rows) {
    std::uint64_t sum = 0;
    for (const auto& cell : row.cells)
      sum = velm_base::saturating_add<std::uint64_t>(sum, std::max<std::uint64_t>(cell.grid_span, 1));
    count = std::max(count, sum);
  }
  return static_cast<std::size_t>(count);
}

void measure_paragraph(const TableFlowEnv& env, const velm_wml::WmlParagraph& paragraph,
                       velm_layout::ColumnContentWidths& column) {
  const auto items = env.paragraphs.paragraph_inline_items(paragraph);
  float line = 0;
  const auto unbreakable = [&](float width) {
    line += width;
    raise(column.min, width);
  };
  const auto end_line = [&] {
    raise(column.max, line);
    line = 0;
  };
  for (const auto& item : items) {
    std::visit(Overloaded{
                   [&](const InlineText& text) {
                     const float width = line_detail::measured_width(env.ctx.fonts, text.text, *text.props);
                     line += width;
                     if (!text.space) raise(column.min, width);
                   },
                   [&](const InlineImage& image) { unbreakable(image.width); },
                   [&](const InlineCheckBox& box) { unbreakable(box.size); },
                   [&](const InlineLineBreak&) { end_line(); },
                   [&](const InlinePageBreak&) { end_line(); },
                   // Tabs and float markers add no width.
                   [](const InlineTab&) {},
                   [](const InlineFloatMarker&) {},
               },
               item);
  }
  raise(column.max, line);
}

// The widths of a lent paragraph's stamp measured by an earlier pass are
// raised into the column as measuring its paragraphs would raise them: the
// larger of two widths is the same whichever order they are met in.
void measure_kept(const TableFlowEnv& env, TableRowCache& kept, velm_xmltree::NodeId node,
                  const CellParagraphReplacement& lent, velm_layout::ColumnContentWidths& column) {
  constexpr std::size_t kMaxKeptWidths = 8192;
  const auto found = kept.widths.find(node);
  velm_layout::ColumnContentWidths widths;
  if (found != kept.widths.end() && found->second.stamp == lent.stamp &&
      found->second.count == lent.paragraphs.size()) {
    widths = found->second.widths;
  } else {
    for (const auto& listed : lent.paragraphs) measure_paragraph(env, listed, widths);
    if (kept.widths.size() >= kMaxKeptWidths) kept.widths.clear();
    kept.widths.insert_or_assign(node, KeptWidths{lent.stamp, lent.paragraphs.size(), widths});
  }
  raise(column.min, widths.min);
  raise(column.max, widths.max);
}

void measure_cell(const TableFlowEnv& env, const velm_wml::WmlCell& cell,
                  velm_layout::ColumnContentWidths& column) {
  TableRowCache* kept = kept_rows_for(env);
  for (const auto& [position, block] : cell.blocks) {
    const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block);
    if (!paragraph) continue;
    if (env.cell_map) {
      const auto replaced = env.cell_map->find(paragraph->node);
      if (replaced != env.cell_map->end()) {
        if (kept != nullptr) {
          measure_kept(env, *kept, paragraph->node, replaced->second, column);
          continue;
        }
        for (const auto& listed : replaced->second.paragraphs) measure_paragraph(env, listed, column);
        continue;
      }
    }
    measure_paragraph(env, *paragraph, column);
  }
}

}  // namespace

std::vector<velm_layout::ColumnContentWidths> measure_column_content(
    const TableFlowEnv& env, const std::vector<std::pair<std::uint32_t, velm_wml::WmlRow>>& rows,
    const std::vector<velm_layout::TableRowModel>& model_rows) {
  std::vector<velm_layout::ColumnContentWidths> columns(column_count(model_rows));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = rows[r].second.cells;
    const auto* model_row = r < model_rows.size() ? &model_rows[r] : nullptr;
    std::uint64_t column = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      // Spanned cells never contribute to any column.
      if (model_row && k < model_row->cells.size() && model_row->cells[k].grid_span > 1) {
        column = velm_base::saturating_add<std::uint64_t>(column, model_row->cells[k].grid_span);
        continue;
      }
      if (column < columns.size()) measure_cell(env, cells[k].second, columns[column]);
      column = velm_base::saturating_add<std::uint64_t>(column, 1);
    }
  }
  return columns;
}

}  // namespace velm_layout
