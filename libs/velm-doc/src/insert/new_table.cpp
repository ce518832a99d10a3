// New tables: built from a size and a width, placed at the caret.

#include <velm_doc/new_table.hpp>

#include <algorithm>
#include <string>

#include <velm_doc/insert.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>

namespace velm_doc {

namespace {

using velm_wml::WmlBlock;
using velm_wml::WmlCell;
using velm_wml::WmlParagraph;
using velm_wml::WmlTable;

// Builds a new table model from a row count, a column count and a width, and works out where a
// caret lets it go. insert_table_at turns the caret into a slot and a block index. A caret in a
// cell then goes to insert_table_in_cell, and a caret in the body goes before its block, after it,
// or into a split of it. The placing calls commit the step and rebuild the slots, so everything
// needed from a slot is read before them. On success the result is the global index of the table's
// first paragraph.
std::string decimal(std::uint64_t value) { return std::to_string(value); }

// With the grid style the borders are left to the named style; without it the table carries its
// own. The fixed layout makes the column widths count as written instead of being fitted to the
// cell contents.
velm_wml::WmlTblPr new_table_props(bool grid_style) {
  velm_wml::WmlTblPr props;
  if (grid_style) props.tblStyle = "TableGrid";
  props.tblW = velm_wml::WmlWidth{"0", "auto"};
  props.tblLayout = "fixed";
  if (grid_style) {
    // The hex mask and the flags after it state the same switches twice, so a change to one needs
    // the matching change to the other.
    props.tblLook = velm_wml::WmlTblLook{"04A0", "1", "0", "1", "0", "0", "1"};
  } else {
    props.tblLook = velm_wml::WmlTblLook{"0000", "0", "0", "0", "0", "0", "0"};
    velm_wml::WmlBorderGroup borders;
    // InsideH and InsideV draw the lines between cells; without them only the outer frame would
    // show.
    for (const auto side :
         {velm_wml::BorderSide::Top, velm_wml::BorderSide::Left, velm_wml::BorderSide::Bottom,
          velm_wml::BorderSide::Right, velm_wml::BorderSide::InsideH, velm_wml::BorderSide::InsideV}) {
      borders.side(side) = single_border();
    }
    props.tblBorders = std::move(borders);
  }
  return props;
}

struct SlotAt {
  std::size_t slot = 0;
  std::size_t index = 0;       // within the slot
  bool ends_slot = false;      // the next paragraph lies in another slot, or none follows
  std::size_t slot_first = 0;  // global index of the slot's first paragraph
};

// Gives nullopt when the paragraph index is out of reach. Global paragraph 7 at index 2 of a
// three-paragraph slot gives slot_first 5 and ends_slot true, since 2 + 1 equals 3.
std::optional<SlotAt> slot_at(const Doc& doc, std::size_t para) {
  const auto at = locate_para(doc, para);
  if (!at) return std::nullopt;
  SlotAt out{at->slot, at->index, at->index + 1 == doc.slots[at->slot].paras.size(), para - at->index};
  return out;
}

// The first global paragraph index of the slot keyed `key`, and its count.
std::optional<std::pair<std::size_t, std::size_t>> slot_range(const Doc& doc, NodeRef key) {
  std::size_t first = 0;
  for (const Slot& slot : doc.slots) {
    // A hidden slot adds nothing to the running index, and asking for its key gives nullopt.
    if (!slot_is_visible(doc, slot)) continue;
    if (slot.id == key) return std::make_pair(first, slot.paras.size());
    first += slot.paras.size();
  }
  return std::nullopt;
}

// Only blocks directly under the body are in the list, so the key of a slot inside a cell is not
// found.
std::optional<std::size_t> top_level_index(const Doc& doc, NodeRef key) {
  const auto list = body_uid_list(doc);
  if (!list) return std::nullopt;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i].node == key) return i;
  }
  return std::nullopt;
}

// The block index in the paragraph's innermost cell where a table at the
// caret goes, or the refusal.
std::expected<std::size_t, InsertTableError> cell_block_index(const Doc& doc, const Slot& slot,
                                                              std::size_t para, std::uint32_t offset,
                                                              std::uint32_t length, const SlotAt& at) {
  // The last entry of cell_uids is the innermost cell, so in nested tables the new one goes into
  // the cell that directly holds the caret.
  const auto blocks = cell_blocks_at(doc, slot.cell_uids.back().cell);
  if (!blocks || blocks->empty()) return std::unexpected(InsertTableError::BadPosition);
  std::optional<std::size_t> match;
  for (std::size_t b = 0; b < blocks->size() && !match; ++b) {
    const BlockRef& block = (*blocks)[b];
    // Nested tables are stepped over but still counted in b, because the result is an index among
    // all blocks of the cell.
    if (block.kind != BlockKind::Para) continue;
    const auto range = slot_range(doc, block.ref);
    if (!range) break;
    if (para >= range->first && para < range->first + range->second) match = b;
  }
  if (!match) return std::unexpected(InsertTableError::BadPosition);
  if (offset == 0 && length == 0 && at.index == 0) return *match;
  // Behind the block's last paragraph the table takes the next index: a match at block 2 gives 3.
  if (offset == length && at.ends_slot) return *match + 1;
  return std::unexpected(InsertTableError::MidParagraphInCell);
}

}  // namespace

std::string_view message_key(InsertTableError error) {
  switch (error) {
    case InsertTableError::HasSelection:
      return "refused_has_selection";
    case InsertTableError::AdjacentTable:
      return "refused_adjacent_table";
    case InsertTableError::BadPosition:
      return "refused_malformed";
    case InsertTableError::MidParagraphInCell:
      return "refused_mid_paragraph_in_cell";
  }
  // Reached only by a value outside the enumerators; it shares the key of BadPosition.
  return "refused_malformed";
}

// The widths add up to the full width whenever there is a column. A width of 1000 over 3 columns
// has a share of 333 and gives 333, 333, 334. Zero columns give an empty list, and counts above
// kMaxTableColumns are cut to it.
std::vector<std::uint32_t> split_width(std::uint32_t width, std::uint64_t n) {
  const std::uint64_t count = std::min<std::uint64_t>(n, kMaxTableColumns);
  if (count == 0) return {};
  // Fewer units than columns leave a share of zero, so the last column takes the whole width: 2
  // over 5 columns gives 0, 0, 0, 0, 2.
  if (width < count) {
    std::vector<std::uint32_t> widths(count, 0);
    widths.back() = width;
    return widths;
  }
  const auto share = static_cast<std::uint32_t>(width / count);
  std::vector<std::uint32_t> widths(count, share);
  // The last column takes its share plus the rounding remainder.
  widths.back() = width - share * static_cast<std::uint32_t>(count - 1);
  return widths;
}

velm_wml::WmlBorder single_border() {
  return velm_wml::WmlBorder{.val = "single",
                             .sz = velm_wml::WmlMeasure::from_whole(4),
                             .space = velm_wml::WmlMeasure::from_whole(0),
                             .color = "auto"};
}

// The cell gets one empty paragraph, because cell_is_valid refuses a cell without one and the
// caret needs a place to land.
WmlCell new_table_cell(std::uint32_t width) {
  WmlCell cell;
  velm_wml::WmlTcPr props;
  props.tcW = velm_wml::WmlWidth{decimal(width), "dxa"};
  cell.tc_pr = std::move(props);
  WmlParagraph paragraph;
  velm_wml::WmlPPr paragraph_props;
  velm_wml::WmlInd ind;
  // An explicit zero overrides a first-line indent that the paragraph would otherwise inherit from
  // its style.
  ind.firstLine = velm_wml::WmlMeasure::from_whole(0);
  paragraph_props.ind = std::move(ind);
  paragraph.ppr = std::move(paragraph_props);
  cell.blocks.emplace_back(0, WmlBlock{std::move(paragraph)});
  return cell;
}

// Grid columns and cells read the same widths, so cell c always agrees with grid column c. A spec
// of 0 rows and 0 columns at width 9000 becomes a single cell of 9000.
WmlTable build_new_table(const NewTableSpec& spec) {
  // Zero rows or columns would make a table no writer accepts; one is the
  // least a table has.
  const auto widths = split_width(spec.width_twips, std::max<std::uint64_t>(spec.cols, 1));
  WmlTable table;
  table.tbl_pr = new_table_props(spec.grid_style);
  velm_wml::WmlTblGrid grid;
  for (std::size_t c = 0; c < widths.size(); ++c)
    grid.cols.push_back({static_cast<std::uint32_t>(c), decimal(widths[c])});
  table.grid = std::move(grid);
  const std::uint64_t rows = std::max<std::uint64_t>(spec.rows, 1);
  for (std::uint64_t r = 0; r < rows; ++r) {
    velm_wml::WmlRow row;
    for (std::size_t c = 0; c < widths.size(); ++c)
      row.cells.emplace_back(static_cast<std::uint32_t>(c), new_table_cell(widths[c]));
    table.rows.emplace_back(static_cast<std::uint32_t>(r), std::move(row));
  }
  return table;
}

std::expected<std::size_t, InsertTableError> insert_table_at_index(Doc& doc, std::size_t index,
                                                                   WmlTable table) {
  // An index past the end of the body is refused here too, under the same error as a neighbouring
  // table.
  if (!can_insert_table_at(doc, index)) return std::unexpected(InsertTableError::AdjacentTable);
  const auto span = insert_table_block(doc, index, std::move(table));
  if (!span) return std::unexpected(InsertTableError::AdjacentTable);
  return span->first;
}

std::expected<std::size_t, InsertTableError> insert_table_at(Doc& doc, std::size_t para, std::uint32_t offset,
                                                             bool has_selection, const NewTableSpec& spec) {
  if (has_selection) return std::unexpected(InsertTableError::HasSelection);
  const auto length = para_char_len(doc, para);
  // An offset equal to the length is the caret behind the last character and is valid.
  if (!length || offset > *length) return std::unexpected(InsertTableError::BadPosition);
  const auto at = slot_at(doc, para);
  if (!at) return std::unexpected(InsertTableError::BadPosition);
  WmlTable table = build_new_table(spec);
  // This is a reference into doc.slots, which the insertion rebuilds, so it must not be used after
  // one of the insert calls.
  const Slot& slot = doc.slots[at->slot];
  if (!slot.cell_uids.empty()) {
    // Paragraphs are split only at body level; inside a cell a caret in the middle of the text is
    // refused.
    if (offset > 0 && offset < *length) return std::unexpected(InsertTableError::MidParagraphInCell);
    const NodeRef cell = slot.cell_uids.back().cell;
    const auto index = cell_block_index(doc, slot, para, offset, *length, *at);
    if (!index) return std::unexpected(index.error());
    const auto span = insert_table_in_cell(doc, cell, *index, std::move(table));
    if (!span) return std::unexpected(InsertTableError::AdjacentTable);
    return span->first;
  }
  const auto b = top_level_index(doc, slot.id);
  if (!b) return std::unexpected(InsertTableError::BadPosition);
  // This case comes before the end-of-slot test, so the caret in a lone empty paragraph, where
  // offset and length are both 0, puts the table in front of it.
  if (offset == 0 && at->index == 0) return insert_table_at_index(doc, *b, std::move(table));
  // Either the caret is inside the text or more paragraphs of the same slot follow. With two
  // paragraphs in the slot, the end of the first still needs a split, since the second must move
  // behind the table.
  if (offset != *length || !at->ends_slot) {
    const auto span = split_para_insert_table(doc, para, offset, std::move(table));
    if (!span) return std::unexpected(InsertTableError::AdjacentTable);
    return span->first;
  }
  return insert_table_at_index(doc, *b + 1, std::move(table));
}

// Asks without changing the document. It takes no selection argument, so the HasSelection refusal
// remains for insert_table_at to give.
bool can_insert_table_at_caret(const Doc& doc, std::size_t para, std::uint32_t offset) {
  const auto length = para_char_len(doc, para);
  if (!length || offset > *length) return false;
  const auto at = slot_at(doc, para);
  if (!at) return false;
  const Slot& slot = doc.slots[at->slot];
  if (!slot.cell_uids.empty()) return offset == 0 || offset == *length;
  const auto b = top_level_index(doc, slot.id);
  if (!b) return false;
  if (offset == 0 && at->index == 0) return can_insert_table_at(doc, *b);
  // Inserting after the block and splitting it both put the table in front of block b + 1, so one
  // check of that gap serves both.
  return can_insert_table_at(doc, *b + 1);
}

}  // namespace velm_doc
