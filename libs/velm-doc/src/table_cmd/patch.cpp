// Grid and row-property patches, and the commands that only make them:
// column widths and row heights.

#include <velm_doc/table_cmd.hpp>

#include <algorithm>
#include <limits>
#include <string>

#include <velm_base/number.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/insert.hpp>

#include "../model_access.hpp"
#include "common.hpp"

namespace velm_doc {

namespace {

// `set_col_width` raises smaller widths to this, so a request for 100 gives 581.
constexpr std::uint32_t kMinColumnWidth = 581;
// `text_width` returns this whole, with no margins taken off, when no page width is recorded. It
// also stands in for a page width that cannot be read.
constexpr std::uint32_t kDefaultTextWidth = 9071;

// Makes each `position` match its index again after columns were put in or taken out.
void renumber(velm_wml::WmlTblGrid& grid) {
  for (std::size_t i = 0; i < grid.cols.size(); ++i) grid.cols[i].position = static_cast<std::uint32_t>(i);
}

// The section properties that end the document: edited ones first.
const velm_wml::WmlSection* last_section(const Doc& doc) {
  if (doc.body_sect) return &*doc.body_sect;
  const auto& blocks = detail::body_blocks(doc);
  // Searched from the end, so the first hit is the last section in the body. The pointer goes into
  // `doc`.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    if (const auto* section = std::get_if<velm_wml::WmlSection>(&detail::base(it->second))) return section;
  }
  return nullptr;
}

// A whole number of twips within 32 bits, else `fallback`.
std::uint32_t twips_or(const std::optional<velm_wml::WmlMeasure>& measure, std::uint32_t fallback) {
  const auto value = measure ? measure->whole() : std::nullopt;
  // The range is checked before the cast, so a negative or too large value gives the fallback
  // instead of a wrapped number.
  if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) return fallback;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

namespace detail {

// A patch stands in for the row's loaded properties as a whole; the two are not blended. A new row
// is not looked up in `row_patches`: its own record is read.
std::optional<velm_wml::WmlTrPr> current_row_props(const Doc& doc, const ChildRef& row) {
  if (row.ref.is_src()) {
    if (auto patched = doc.row_patches.find(row.ref.uid); patched != doc.row_patches.end())
      return patched->second;
  }
  return row.row ? row.row->tr_pr : std::nullopt;
}

// Must be built before the patch is applied, since `before` and `before_from_file` are read from
// the document as it stands.
RowPatch row_props_patch(const Doc& doc, const ChildRef& row, velm_wml::WmlTrPr after) {
  RowPatch patch;
  patch.uid = row.ref.uid;
  patch.before = current_row_props(doc, row);
  patch.after = std::move(after);
  if (row.ref.is_new()) {
    patch.is_new = true;
  } else {
    // Asks about the loaded row, not about patches: a row that got its properties from an earlier
    // patch still counts as having no element of its own.
    const bool had = row.row && row.row->tr_pr && !row.row->tr_pr->node.is_none();
    patch.had_element = had;
    if (had) patch.tr_pr_node = row.row->tr_pr->node;
    // True only for the first patch of a loaded row; once an entry is in `row_patches`, `before`
    // comes from that entry.
    patch.before_from_file = !doc.row_patches.contains(row.ref.uid);
  }
  return patch;
}

}  // namespace detail

// Like `row_props_patch`, this reads the state before the change from `doc`, so it has to run
// before the patch is applied. For a new table that state comes from its `NewTable` record.
TablePatch make_table_patch(const Doc& doc, NodeRef table, velm_wml::WmlTblGrid grid,
                            velm_wml::WmlTblPr props) {
  TablePatch patch;
  patch.uid = table.uid;
  if (table.is_new()) {
    patch.is_new = true;
    if (const NewNode* record = find_new_node(doc, table.uid)) {
      if (const auto* body = std::get_if<NewTable>(record->body.get())) {
        patch.grid_before = body->table.grid;
        patch.props_before = body->table.tbl_pr;
      }
    }
  } else {
    // A loaded table's patches name its own elements; a table without one
    // of them is refused before a patch is made.
    patch.grid_node = grid.node;
    patch.props_node = props.node;
    const auto* old_grid = table_grid_record(doc, table);
    const auto* old_props = table_props_record(doc, table);
    // Without a record of the old grid or properties, the new ones are also taken as the old.
    patch.grid_before = old_grid ? *old_grid : grid;
    patch.props_before = old_props ? *old_props : props;
    patch.before_from_file = !doc.table_patches.contains(table.uid);
  }
  patch.grid_after = std::move(grid);
  patch.props_after = std::move(props);
  return patch;
}

// Only builds the patch and leaves `doc` unchanged. `widths` must already describe the table after
// the column change, as it is used only for the table's total width; the grid columns come from
// the records and `change`.
std::expected<TablePatch, TableEditError> column_grid_patch(const Doc& doc, NodeRef table,
                                                            const std::vector<std::uint32_t>& widths,
                                                            ColumnChange change, bool force_dxa) {
  const auto records = table_grid_and_props(doc, table);
  if (!records) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  velm_wml::WmlTblGrid grid = *records->grid;
  if (const auto* insert = std::get_if<ColumnInsert>(&change)) {
    // An index past the end appends the column. For a removal, an index past the end leaves the
    // columns as they are.
    const std::size_t at = std::min(insert->index, grid.cols.size());
    // The position 0 given here is provisional; `renumber` sets the real one.
    grid.cols.insert(grid.cols.begin() + static_cast<std::ptrdiff_t>(at),
                     velm_wml::WmlGridCol{0, std::to_string(insert->width)});
  } else if (const auto* remove = std::get_if<ColumnRemove>(&change)) {
    if (remove->index < grid.cols.size())
      grid.cols.erase(grid.cols.begin() + static_cast<std::ptrdiff_t>(remove->index));
  }
  renumber(grid);
  velm_wml::WmlTblPr props = *records->props;
  // A table width of another type, or none, is left alone unless the caller forces "dxa". With
  // `widths` of 1000 and 2000, the width written is "3000".
  if (force_dxa || (props.tblW && props.tblW->type == "dxa")) {
    props.tblW = velm_wml::WmlWidth{std::to_string(detail::saturating_sum(widths)), "dxa"};
  }
  return make_table_patch(doc, table, std::move(grid), std::move(props));
}

// Applies a copy of the patch without recording a step, so the caller can still move its own patch
// into `commit_step`.
void reapply_table_patch(Doc& doc, const TablePatch& patch) {
  reapply_struct_change(doc, TablePatched{velm_wml::Boxed<TablePatch>(patch)});
}

void reapply_row_patch(Doc& doc, const RowPatch& patch) {
  reapply_struct_change(doc, RowPatched{velm_wml::Boxed<RowPatch>(patch)});
}

// Page width less the left and right margins. A page of 12000 with margins of 1500 each gives
// 9000.
std::uint32_t text_width(const Doc& doc) {
  const velm_wml::WmlSection* section = last_section(doc);
  if (!section || !section->pg_sz || !section->pg_sz->w) return kDefaultTextWidth;
  // The page width is brought into the range 144 to 31680 before the margins come off.
  const std::uint32_t page =
      std::clamp<std::uint32_t>(twips_or(section->pg_sz->w, kDefaultTextWidth), 144, 31680);
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  if (section->pg_mar) {
    left = twips_or(section->pg_mar->left, 0);
    right = twips_or(section->pg_mar->right, 0);
  }
  // Each margin is capped at what is left, so the unsigned subtraction stops at 0: a left margin
  // wider than the page gives 0, and the right one then takes off nothing.
  const std::uint32_t after_left = page - std::min(page, left);
  return after_left - std::min(after_left, right);
}

// Zero is refused, while other small widths are raised to the minimum. Only the grid column
// changes: the table properties are passed on as they were, and no paragraph comes or goes, so
// `para` is returned unchanged.
TableCmdResult set_col_width(Doc& doc, NodeRef table, std::uint64_t col, std::uint32_t twips,
                             std::size_t para) {
  if (twips == 0) return std::unexpected(detail::table_error(TableEditErrorKind::ColumnTooNarrow));
  const auto widths = grid_widths(doc, table);
  if (!widths) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  if (col >= widths->size()) return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  const std::uint32_t width = std::max(twips, kMinColumnWidth);
  const auto records = table_grid_and_props(doc, table);
  if (!records) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  velm_wml::WmlTblGrid grid = *records->grid;
  // `col` was checked against `widths`, but the write below goes into the grid record, so its own
  // length is checked too.
  if (col >= grid.cols.size())
    return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  grid.cols[col].w = std::to_string(width);
  renumber(grid);
  TablePatch patch = make_table_patch(doc, table, std::move(grid), *records->props);
  // Applied first, then committed with the same patch; the move into the step has to come last.
  reapply_table_patch(doc, patch);
  commit_step(doc, {}, {TablePatched{velm_wml::Boxed<TablePatch>(std::move(patch))}});
  return para;
}

// Changes the row's height and nothing else, and hands back `para` because the paragraphs keep
// their places.
TableCmdResult set_row_height(Doc& doc, NodeRef table, std::uint64_t row, std::uint32_t twips,
                              HeightRule rule, std::size_t para) {
  if (twips == 0) return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  const auto rows = table_rows_at(doc, table);
  if (!rows) return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  if (row >= rows->size()) return std::unexpected(detail::table_error(TableEditErrorKind::InvalidRegion));
  const ChildRef& target = (*rows)[row];
  // Rows with `tbl_pr_ex` are refused before anything is changed.
  if (target.row && target.row->tbl_pr_ex)
    return std::unexpected(detail::table_error(TableEditErrorKind::MalformedTable));
  // Starts from the current properties, earlier patches included, because the patch replaces them
  // whole: whatever is missing from `after` would be lost.
  velm_wml::WmlTrPr after = detail::current_row_props(doc, target).value_or(velm_wml::WmlTrPr{});
  velm_wml::WmlTrHeight height = after.trHeight.value_or(velm_wml::WmlTrHeight{});
  height.val = std::to_string(twips);
  if (rule == HeightRule::Exact) {
    height.hRule = "exact";
  } else {
    // Any rule but `Exact` clears `hRule`, so an "exact" left from before does not linger.
    height.hRule.reset();
  }
  after.trHeight = std::move(height);
  RowPatch patch = detail::row_props_patch(doc, target, std::move(after));
  reapply_row_patch(doc, patch);
  commit_step(doc, {}, {RowPatched{velm_wml::Boxed<RowPatch>(std::move(patch))}});
  return para;
}

}  // namespace velm_doc
