// One table row laid out into its own buffer, cell by cell, so that its
// height is known before it is placed on a page.

#include <algorithm>
#include <memory>
#include <variant>

#include <fmt/format.h>
#include <velm_base/diag.hpp>

#include "velm_layout/table_flow.hpp"

namespace velm_layout {

namespace {

// Widens the cell's first and last paragraph keys over the lines added from index from onwards.
// Lines with keys 7 and 9 followed by one with key 5 leave first 5 and last 9. Without new lines
// the cell stays as it was.
void take_in_keys(CellLines& cell, const std::vector<LineBox>& lines, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    const std::uint64_t key = lines[i].para_key;
    if (!cell.has_lines) {
      cell = CellLines{true, key, key};
    } else {
      cell.first = std::min(cell.first, key);
      cell.last = std::max(cell.last, key);
    }
  }
}

bool holds_table(const velm_wml::WmlCell& cell) {
  return std::ranges::any_of(cell.blocks, [](const auto& entry) {
    return std::holds_alternative<velm_wml::WmlTable>(entry.second);
  });
}

// Lays one cell's blocks out downwards, appending to buffers that all cells of the row share.
// layout_table_row fills it by position, so the order of the fields matters.
struct CellFlow {
  const TableFlowEnv& env;
  const velm_layout::PlacedCell& placed;
  TableRowLayout& row;
  velm_numbering::ListCounters& counters;
  CellLines& lines;
  // Carried from one paragraph to the next; closing_space reads what the last one left here.
  PrevParaSpacing spacing;
  float y = 0;
  bool ends_with_paragraph = false;

  void paragraph(const velm_wml::WmlParagraph& paragraph, std::optional<std::uint64_t> key) {
    const std::size_t before = row.lines.size();
    y = env.paragraphs.flow_paragraph_in_box(env.tree, paragraph, row.content, spacing, key, placed.content_x,
                                             placed.content_width, y, row.lines, counters, &row.line_spans);
    // Paragraphs without a key still add their lines to the row but leave the cell's key range
    // alone.
    if (key) take_in_keys(lines, row.lines, before);
    ends_with_paragraph = true;
  }

  // The space after the cell's last paragraph, which no next paragraph
  // takes up: the cell keeps it. Automatic space after ends at the cell's
  // edge, as automatic space before does at its top.
  float closing_space() const {
    if (!ends_with_paragraph || !spacing.present || spacing.after_autospacing) return 0;
    return std::max(spacing.space_after, 0.0f);
  }

  void table(const velm_wml::WmlTable& table) {
    // Depth counts from 0 for an outer table, so the message adds 2 to name the refused table's
    // level counted from 1. Returning here leaves y and ends_with_paragraph as they were, so a
    // paragraph before the refused table can still keep its closing space.
    if (env.depth + 1 >= kMaxNestedTableDepth) {
      velm_base::diag_line(
          fmt::format("table nested {} deep left empty (limit {})", env.depth + 2, kMaxNestedTableDepth));
      return;
    }
    // The copy carries the greater depth inwards; a depth other than 0 also makes kept_rows_for
    // return null.
    TableFlowEnv inner = env;
    inner.depth = env.depth + 1;
    LayoutPage buffer;
    std::vector<LineBox> nested_lines;
    std::vector<LineSpan> nested_spans;
    const float height = layout_nested_table(inner, table, buffer, nested_lines, placed.content_width,
                                             counters, &nested_spans);
    // The nested table is laid out from its own origin, so its content, lines and spans are all
    // shifted by the same offset. This must happen before y grows by the table's height.
    append_page_content(row.content, buffer, placed.content_x, y);
    for (auto& line : nested_lines) {
      move_line(line, placed.content_x, y);
      row.lines.push_back(std::move(line));
    }
    for (const LineSpan& span : nested_spans) row.line_spans.push_back({span.top + y, span.bottom + y});
    y += height;
    ends_with_paragraph = false;
  }
};

}  // namespace

// Every horizontal position in the line moves with dx, the caret position of an empty line and
// each run included; dy is added to top alone.
void move_line(LineBox& line, float dx, float dy) {
  line.x0 += dx;
  line.x1 += dx;
  line.empty_caret_x += dx;
  for (auto& run : line.runs) run.x += dx;
  line.top += dy;
}

// Appends shifted copies of the glyphs, rectangles and images and leaves the source untouched.
// What the destination already holds keeps its index, which the ranges in CellContent rely on.
void append_page_content(LayoutPage& destination, const LayoutPage& source, float dx, float dy) {
  destination.glyphs.reserve(destination.glyphs.size() + source.glyphs.size());
  for (auto glyph : source.glyphs) {
    glyph.x += dx;
    glyph.y += dy;
    destination.glyphs.push_back(std::move(glyph));
  }
  for (auto rect : source.rects) {
    rect.x += dx;
    rect.y += dy;
    destination.rects.push_back(rect);
  }
  for (auto image : source.images) {
    image.x += dx;
    image.y += dy;
    destination.images.push_back(image);
  }
}

// Lays the cells out from left to right with one set of list counters, so numbering runs on from
// cell to cell. Vertical positions are relative to the row's top, and the tallest cell gives the
// row's height.
TableRowLayout layout_table_row(const TableFlowEnv& env, const velm_wml::WmlRow& row,
                                const std::vector<velm_layout::PlacedCell>& placed,
                                velm_numbering::ListCounters& counters) {
  TableRowLayout layout;
  // These lists follow the placed cells, so a placed cell without a counterpart in the row still
  // has an entry, with default values.
  layout.cell_lines.resize(placed.size());
  layout.cell_has_table.resize(placed.size(), false);
  layout.cell_content.resize(placed.size());
  for (std::size_t k = 0; k < row.cells.size() && k < placed.size(); ++k) {
    const auto& cell = row.cells[k].second;
    const auto& box = placed[k];
    CellContent& marks = layout.cell_content[k];
    // Ranges are half open and start out empty at the current end of each buffer. A cell skipped
    // below as part of a vertical merge thus keeps valid, empty ranges.
    marks.glyphs_begin = marks.glyphs_end = layout.content.glyphs.size();
    marks.rects_begin = marks.rects_end = layout.content.rects.size();
    marks.images_begin = marks.images_end = layout.content.images.size();
    marks.lines_begin = marks.lines_end = layout.lines.size();
    marks.spans_begin = marks.spans_end = layout.line_spans.size();
    // The first row of a vertical merge holds its content; the cells it
    // covers stay empty and do not size their rows.
    if (box.vmerge == velm_layout::VMerge::Continue) continue;
    layout.cell_has_table[k] = holds_table(cell);
    CellFlow flow{env, box, layout, counters, layout.cell_lines[k], {}, box.margin_top, false};
    for (const auto& [position, block] : cell.blocks) {
      if (const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block)) {
        // The default iterator is a mere filler for a missing map; the test of cell_map below
        // comes first, so it is not compared.
        const auto replaced =
            env.cell_map ? env.cell_map->find(paragraph->node) : CellParagraphMap::const_iterator{};
        if (env.cell_map && replaced != env.cell_map->end()) {
          // The lent paragraphs get consecutive keys: three of them with first_key 40 become 40,
          // 41 and 42.
          std::uint64_t key = replaced->second.first_key;
          for (const auto& listed : replaced->second.paragraphs) flow.paragraph(listed, key++);
        } else {
          flow.paragraph(*paragraph, std::nullopt);
        }
      } else if (const auto* table = std::get_if<velm_wml::WmlTable>(&block)) {
        flow.table(*table);
      }
    }
    marks.glyphs_end = layout.content.glyphs.size();
    marks.rects_end = layout.content.rects.size();
    marks.images_end = layout.content.images.size();
    marks.lines_end = layout.lines.size();
    marks.spans_end = layout.line_spans.size();
    // flow.y began at the top margin, so that margin is already counted. With content ending at
    // 40, a closing space of 8 and a bottom margin of 4, the height is 52.
    marks.height = flow.y + flow.closing_space() + box.margin_bottom;
    layout.height = std::max(layout.height, marks.height);
  }
  return layout;
}

namespace {

// Rows kept beyond this many are dropped but for the current table's.
constexpr std::size_t kMaxKeptRows = 2048;

// The inputs of a row whose every cell holds only paragraphs the map lends;
// false for any other row (a nested table, a paragraph of the file's).
bool kept_row_inputs(const TableFlowEnv& env, const velm_wml::WmlRow& row,
                     const std::vector<velm_layout::PlacedCell>& placed, KeptRow& out) {
  const std::size_t cells = std::min(row.cells.size(), placed.size());
  out.cells.reserve(cells);
  for (std::size_t k = 0; k < cells; ++k) {
    const velm_layout::PlacedCell& box = placed[k];
    // A cell a vertical merge covers lays nothing out.
    if (box.vmerge != velm_layout::VMerge::Continue) {
      for (const auto& [position, block] : row.cells[k].second.blocks) {
        const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block);
        if (paragraph == nullptr) return false;
        // The map is dereferenced without a test: the caller comes here only after kept_rows_for
        // returned a cache, which it does not do without a map.
        const auto lent = env.cell_map->find(paragraph->node);
        if (lent == env.cell_map->end()) return false;
        out.paragraphs.push_back(KeptRowParagraph{paragraph->node, lent->second.stamp, lent->second.first_key,
                                                  lent->second.paragraphs.size()});
      }
    }
    // The running paragraph count marks where each cell's paragraphs end. Three paragraphs split
    // two and one give 2 and 3, split one and two give 1 and 3, so the two rows compare as
    // different.
    out.cells.push_back(KeptCellBox{box.content_x, box.content_width, box.margin_top, box.margin_bottom,
                                    box.vmerge, out.paragraphs.size()});
  }
  // A row without paragraphs has no first node to serve as its key in the cache.
  return !out.paragraphs.empty();
}

}  // namespace

// Gives each table pass its own number, by which its kept rows are told from older ones. With
// reuse off the kept rows are dropped and 0 is returned, which layout_or_keep_table_row takes as a
// sign to keep nothing.
std::uint64_t start_kept_table(LayoutContext& ctx) {
  if (!ctx.line_cache.reuse) {
    ctx.table_rows.rows.reset();
    return 0;
  }
  if (!ctx.table_rows.rows) ctx.table_rows.rows = std::make_shared<TableRowCache>();
  return ++ctx.table_rows.rows->tables;
}

// Null means that nothing may be kept or reused. That is also the result when start_kept_table has
// not yet created the cache.
TableRowCache* kept_rows_for(const TableFlowEnv& env) {
  if (!env.ctx.line_cache.reuse || env.cell_map == nullptr || env.depth != 0) return nullptr;
  return env.ctx.table_rows.rows.get();
}

// Returns either a kept layout or the one written into own, so own has to outlive the use of the
// result. In both cases counters end up as they stand after the row.
const TableRowLayout& layout_or_keep_table_row(const TableFlowEnv& env, const velm_wml::WmlRow& row,
                                               const std::vector<velm_layout::PlacedCell>& placed,
                                               velm_numbering::ListCounters& counters, std::uint64_t table,
                                               TableRowLayout& own) {
  TableRowCache* cache = kept_rows_for(env);
  KeptRow inputs;
  if (cache != nullptr) {
    // The spare vectors lend their storage to spare an allocation per row; their old entries are
    // cleared before use.
    inputs.paragraphs = std::move(cache->spare.paragraphs);
    inputs.cells = std::move(cache->spare.cells);
    inputs.paragraphs.clear();
    inputs.cells.clear();
  }
  if (table == 0 || cache == nullptr || !kept_row_inputs(env, row, placed, inputs)) {
    own = layout_table_row(env, row, placed, counters);
    return own;
  }
  const velm_xmltree::NodeId key = inputs.paragraphs.front().node;
  if (const auto kept = cache->rows.find(key); kept != cache->rows.end()) {
    KeptRow& was = kept->second;
    // The incoming counters are compared too, because the same paragraphs laid out from other
    // counters may show other list numbers.
    if (was.paragraphs == inputs.paragraphs && was.cells == inputs.cells && was.counters_in == counters) {
      // Marks the row as used by the current table, so that the clearing below spares it.
      was.table = table;
      // Moves the counters on as a fresh layout would have; otherwise lists in later rows would go
      // on from the wrong number.
      counters = was.counters_out;
      cache->spare.paragraphs = std::move(inputs.paragraphs);
      cache->spare.cells = std::move(inputs.cells);
      return was.layout;
    }
  }
  // Copied before the layout, which advances the counters in place.
  inputs.counters_in = counters;
  inputs.layout = layout_table_row(env, row, placed, counters);
  inputs.counters_out = counters;
  inputs.table = table;
  // Rows of the current table stay because references to them may have been handed out already. A
  // table with 3000 such rows therefore takes the cache past the limit.
  if (cache->rows.size() >= kMaxKeptRows) {
    std::erase_if(cache->rows, [table](const auto& entry) { return entry.second.table != table; });
  }
  // A map's entries stay where they are while others come and go: the
  // reference holds until this entry itself is replaced.
  return cache->rows.insert_or_assign(key, std::move(inputs)).first->second.layout;
}

// Shifts each cell's content down by its share of the free height: with 100 inside and content of
// 60, Center moves it by 20 and the remaining alignment by 40. marks.height is not changed, so a
// second call on the same row would shift the content again.
void align_cells_vertically(TableRowLayout& row, const velm_layout::TableRowModel& model_row,
                            const std::vector<velm_layout::PlacedCell>& placed, float inner_height) {
  for (std::size_t k = 0; k < placed.size() && k < model_row.cells.size() && k < row.cell_content.size();
       ++k) {
    // Both the first cell of a vertical merge and the ones it covers stay at the top.
    if (placed[k].vmerge != velm_layout::VMerge::None) continue;
    const velm_layout::CellVAlign align = model_row.cells[k].valign;
    if (align == velm_layout::CellVAlign::Top) continue;
    const CellContent& marks = row.cell_content[k];
    const float free = inner_height - marks.height;
    // Written as a negation so that a free height that is not a number is skipped as well.
    if (!(free > 0)) continue;
    const float dy = align == velm_layout::CellVAlign::Center ? free / 2 : free;
    for (std::size_t i = marks.glyphs_begin; i < marks.glyphs_end; ++i) row.content.glyphs[i].y += dy;
    for (std::size_t i = marks.rects_begin; i < marks.rects_end; ++i) row.content.rects[i].y += dy;
    for (std::size_t i = marks.images_begin; i < marks.images_end; ++i) row.content.images[i].y += dy;
    for (std::size_t i = marks.lines_begin; i < marks.lines_end; ++i) move_line(row.lines[i], 0, dy);
    for (std::size_t i = marks.spans_begin; i < marks.spans_end; ++i) {
      row.line_spans[i].top += dy;
      row.line_spans[i].bottom += dy;
    }
  }
}

}  // namespace velm_layout
