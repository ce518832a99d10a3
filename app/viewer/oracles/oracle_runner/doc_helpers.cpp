/*
 * Finds tables without merged cells and opens documents for verification runs. The searches share
 * `table_is_unmerged`: two walk the items of a freshly built document view, the third goes down
 * through the cells of a given table. The loaders read the package and open a document state that
 * has no save target.
 */
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"

#include <variant>

#include <velm_doc/view.hpp>

namespace viewer::oracles {

namespace {

bool is_table_item(const velm_doc::ViewItem& item) {
  return item.kind == velm_doc::ViewItemKind::TableRef || item.kind == velm_doc::ViewItemKind::TableOwned;
}

// A cell without `tc_pr` has neither merge property and passes.
bool cell_is_unmerged(const velm_wml::WmlCell& cell) {
  return !cell.tc_pr || (!cell.tc_pr->gridSpan && !cell.tc_pr->vMerge);
}

// The first paragraph among a cell's blocks.
const velm_wml::WmlParagraph* first_paragraph(const velm_wml::WmlCell& cell) {
  for (const auto& [order, block] : cell.blocks) {
    if (const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block)) return paragraph;
  }
  return nullptr;
}

}  // namespace

// A table without rows or cells passes too, so a caller that needs a cell must check for one.
// Tables nested inside the cells are not examined.
bool table_is_unmerged(const velm_wml::WmlTable& table) {
  for (const auto& [row_order, row] : table.rows) {
    for (const auto& [cell_order, cell] : row.cells) {
      if (!cell_is_unmerged(cell)) return false;
    }
  }
  return true;
}

// Passes over merged tables until an unmerged one turns up, unlike `first_table_is_unmerged`,
// which judges the first table only.
TablePick find_unmerged_table(const velm_doc::Doc& doc) {
  const velm_doc::DocView view = velm_doc::build_view(doc);
  for (const velm_doc::ViewItem& item : view.items) {
    if (is_table_item(item) && item.table != nullptr && table_is_unmerged(*item.table))
      return {true, item.para};
  }
  return {};
}

// Searches depth first in document order, testing a nested table before the tables inside it.
// `table` itself is not tested, and `depth` bounds the recursion.
NestedTablePick find_unmerged_nested_table(const velm_wml::WmlTable& table, std::size_t depth) {
  if (depth >= kMaxTableSearchDepth) return {};
  for (const auto& [row_order, row] : table.rows) {
    for (const auto& [cell_order, cell] : row.cells) {
      for (const auto& [block_order, block] : cell.blocks) {
        const auto* nested = std::get_if<velm_wml::WmlTable>(&block);
        if (nested == nullptr) continue;
        if (table_is_unmerged(*nested) && !nested->rows.empty() &&
            !nested->rows.front().second.cells.empty()) {
          // The result names the first paragraph of the first cell, so a table whose first cell
          // has no direct paragraph cannot be picked. The search then continues inside it.
          if (const auto* paragraph = first_paragraph(nested->rows.front().second.cells.front().second)) {
            return {true, paragraph->node.value};
          }
        }
        if (const NestedTablePick inner = find_unmerged_nested_table(*nested, depth + 1); inner.found)
          return inner;
      }
    }
  }
  return {};
}

// `Unreadable` covers both a failed read and a package that does not load; `Refused` means it
// loaded but the opened state holds no document.
std::expected<std::unique_ptr<doc_state::DocState>, DocLoadFailure> load_and_layout_or_why(
    const std::filesystem::path& file, std::string name) {
  auto bytes = doc_state::read_package_file(file);
  if (!bytes) return std::unexpected(DocLoadFailure::Unreadable);
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  if (!loaded) return std::unexpected(DocLoadFailure::Unreadable);
  auto state = doc_state::open_loaded(std::move(*loaded), std::move(name), std::nullopt);
  if (!state->doc) return std::unexpected(DocLoadFailure::Refused);
  // Saving is no business of a verification run: no file behind the state.
  state->save_as.reset();
  return state;
}

// Drops the reason for a failure and returns null instead.
std::unique_ptr<doc_state::DocState> load_and_layout(const std::filesystem::path& file, std::string name) {
  auto state = load_and_layout_or_why(file, std::move(name));
  return state ? std::move(*state) : nullptr;
}

// Stops at the first table whatever the verdict, so the paragraph is filled in even when that
// table has merged cells.
TablePick first_table_is_unmerged(const velm_doc::Doc& doc) {
  const velm_doc::DocView view = velm_doc::build_view(doc);
  for (const velm_doc::ViewItem& item : view.items) {
    if (is_table_item(item) && item.table != nullptr) return {table_is_unmerged(*item.table), item.para};
  }
  return {};
}

}  // namespace viewer::oracles
