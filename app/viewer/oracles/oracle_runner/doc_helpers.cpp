#include "viewer/oracles/oracle_runner/doc_helpers.hpp"

#include <variant>

#include <velm_doc/view.hpp>

#include "viewer/layout/doc_relayout.hpp"
#include "viewer/layout/font_resolution.hpp"

namespace viewer::oracles {

namespace {

bool is_table_item(const velm_doc::ViewItem& item) {
  return item.kind == velm_doc::ViewItemKind::TableRef || item.kind == velm_doc::ViewItemKind::TableOwned;
}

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

std::optional<DocState> load_and_layout(const std::filesystem::path& path, std::string_view display_name) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  auto view = load_docx_for_view(std::move(*bytes));
  if (!view) return std::nullopt;
  auto doc = velm_doc::doc_from_xml(view->document);
  if (!doc) return std::nullopt;
  layout::LayoutContext context = layout::prepare_layout_context(view->context_parts());
  layout::DocLayout laid_out = layout::layout_document(context, *doc, view->parts, view->footnotes_view());
  auto faces = layout::snapshot_font_faces(context.fonts);
  return DocState{std::move(context), std::move(*doc),     std::move(laid_out),
                  std::move(faces),   std::move(*view),    std::string(display_name),
                  std::nullopt,       velm_doc::TextPos{}, std::nullopt};
}

bool table_is_unmerged(const velm_wml::WmlTable& table) {
  for (const auto& [row_order, row] : table.rows) {
    for (const auto& [cell_order, cell] : row.cells) {
      if (!cell_is_unmerged(cell)) return false;
    }
  }
  return true;
}

TablePick find_unmerged_table(const velm_doc::Doc& doc) {
  const velm_doc::DocView view = velm_doc::build_view(doc);
  for (const velm_doc::ViewItem& item : view.items) {
    if (is_table_item(item) && item.table != nullptr && table_is_unmerged(*item.table))
      return {true, item.para};
  }
  return {};
}

NestedTablePick find_unmerged_nested_table(const velm_wml::WmlTable& table, std::size_t depth) {
  if (depth >= kMaxTableSearchDepth) return {};
  for (const auto& [row_order, row] : table.rows) {
    for (const auto& [cell_order, cell] : row.cells) {
      for (const auto& [block_order, block] : cell.blocks) {
        const auto* nested = std::get_if<velm_wml::WmlTable>(&block);
        if (nested == nullptr) continue;
        if (table_is_unmerged(*nested) && !nested->rows.empty() &&
            !nested->rows.front().second.cells.empty()) {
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

TablePick first_table_is_unmerged(const velm_doc::Doc& doc) {
  const velm_doc::DocView view = velm_doc::build_view(doc);
  for (const velm_doc::ViewItem& item : view.items) {
    if (is_table_item(item) && item.table != nullptr) return {table_is_unmerged(*item.table), item.para};
  }
  return {};
}

}  // namespace viewer::oracles
