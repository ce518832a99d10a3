// Saving: edited sheets get a regenerated `sheetData`, every other part is
// copied from the package as it was opened.

#include <fmt/format.h>

#include "velm_opc/save.hpp"
#include "xlsx/tag_scan.hpp"
#include "xlsx/write_parts.hpp"
#include "zuzi_dez/format_edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

using velm_xmltree::XmlTree;

std::string dimension_text(const Worksheet& sheet) {
  const auto range = used_range(sheet);
  if (!range) return "A1";
  const CellKey first{range->first_row, range->first_col};
  const CellKey last{range->last_row, range->last_col};
  if (first == last) return format_a1(first);
  return format_a1(first) + ":" + format_a1(last);
}

}  // namespace

std::expected<std::string, WorkbookError> write_worksheet(const Worksheet& sheet, const StringPool& pool) {
  std::string out;
  if (!sheet.tree) return out;
  const XmlTree& tree = *sheet.tree;
  if (!sheet.sheet_data) {
    velm_xmltree::write_tree(tree, out, {});
    return out;
  }
  velm_xmltree::NodeOverrides overrides;
  auto sheet_data = xlsx::build_sheet_data(sheet, pool);
  if (!sheet_data) return std::unexpected(sheet_data.error());
  overrides.emplace(*sheet.sheet_data, std::move(*sheet_data));
  // The dimension names the used range of the cells as written.
  if (tree.root) {
    if (const auto dimension = child_by_name(tree, *tree.root, "dimension")) {
      if (const auto tag = xlsx::element_tag(tree, *dimension)) {
        overrides.emplace(*dimension, fmt::format("<{} ref=\"{}\"/>", tag->name, dimension_text(sheet)));
      }
    }
  }
  out.reserve(tree.source.size() + 256);
  velm_xmltree::write_tree(tree, out, overrides);
  return out;
}

std::expected<velm_opc::Bytes, WorkbookError> write_workbook(const Workbook& workbook) {
  std::vector<std::pair<std::string_view, std::string>> replaced;
  for (const auto& sheet : workbook.sheets) {
    if (sheet.unsourced_cells == 0) continue;
    for (const auto& [name, text] : replaced) {
      if (name == sheet.part_name) {
        return std::unexpected(
            WorkbookError::SaveRefused{fmt::format("two edited sheets share the part {}", sheet.part_name)});
      }
    }
    auto text = write_worksheet(sheet, workbook.pool);
    if (!text) return std::unexpected(text.error());
    replaced.emplace_back(sheet.part_name, std::move(*text));
  }
  // Formats edits added are appended to the styles part.
  auto styles = styles_part_with_additions(workbook);
  if (!styles) return std::unexpected(styles.error());
  if (*styles) replaced.emplace_back("xl/styles.xml", std::move(**styles));
  if (replaced.empty()) return velm_opc::concat_segments(workbook.package);
  if (auto calc = xlsx::workbook_part_with_full_calc(workbook.package))
    replaced.emplace_back("xl/workbook.xml", std::move(*calc));
  std::vector<velm_opc::PartEdit> edits;
  edits.reserve(replaced.size());
  for (const auto& [name, text] : replaced) edits.push_back({name, velm_opc::as_bytes(text)});
  auto saved = velm_opc::save_package(workbook.package, edits, {});
  if (!saved) return std::unexpected(opc_error(velm_opc::display(saved.error())));
  return std::move(*saved);
}

}  // namespace zuzi_dez
