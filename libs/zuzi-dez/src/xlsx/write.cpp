// Saving: edited sheets get a regenerated `sheetData`, every other part is
// copied from the package as it was opened. A large edited sheet goes
// through the deflate stream a row at a time, unedited rows as the bytes
// they were read from, so its text is never held whole.

#include <fmt/format.h>

#include <deque>

#include "velm_opc/deflate_stream.hpp"
#include "velm_opc/save.hpp"
#include "xlsx/budget.hpp"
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

// Stands for the rows in the text of the elements around them. XML has no
// NUL character, so a parsed part holds none; should one be there, the rows
// are written in place instead.
constexpr char kRowsMark = '\0';

// The worksheet part given to `sink` in pieces: the elements around the rows
// as read, the dimension of the cells as written, and the rows.
std::expected<void, WorkbookError> write_worksheet_to(const Worksheet& sheet, std::string_view part,
                                                      const StringPool& pool,
                                                      std::span<const xlsx::FreshValue> fresh,
                                                      const xlsx::TextSink& sink) {
  if (!sheet.tree) return {};
  const XmlTree& tree = *sheet.tree;
  std::string shell;
  if (!sheet.sheet_data) {
    velm_xmltree::write_tree(tree, shell, {});
    sink(shell);
    return {};
  }
  velm_xmltree::NodeOverrides overrides;
  const bool marked = tree.source.find(kRowsMark) == std::string::npos;
  if (marked) {
    overrides.emplace(*sheet.sheet_data, std::string(1, kRowsMark));
  } else {
    auto sheet_data = xlsx::build_sheet_data(sheet, part, pool, fresh);
    if (!sheet_data) return std::unexpected(sheet_data.error());
    overrides.emplace(*sheet.sheet_data, std::move(*sheet_data));
  }
  // The dimension names the used range of the cells as written.
  if (tree.root) {
    if (const auto dimension = child_by_name(tree, *tree.root, "dimension")) {
      if (const auto tag = xlsx::element_tag(tree, *dimension)) {
        overrides.emplace(*dimension, fmt::format("<{} ref=\"{}\"/>", tag->name, dimension_text(sheet)));
      }
    }
  }
  velm_xmltree::write_tree(tree, shell, overrides);
  const std::size_t mark = marked ? shell.find(kRowsMark) : std::string::npos;
  if (mark == std::string::npos) {
    sink(shell);
    return {};
  }
  sink(std::string_view(shell).substr(0, mark));
  if (auto rows = xlsx::build_sheet_data(sheet, part, pool, fresh, sink); !rows) {
    return std::unexpected(rows.error());
  }
  sink(std::string_view(shell).substr(mark + 1));
  return {};
}

bool stored_deflated(const velm_opc::ZipArchive& archive, std::string_view part_name) {
  const auto index = velm_opc::find_entry(archive, part_name);
  return index && archive.entries[*index].method == 8;
}

std::expected<std::string, WorkbookError> write_worksheet_with(const Worksheet& sheet, std::string_view part,
                                                               const StringPool& pool,
                                                               std::span<const xlsx::FreshValue> fresh) {
  std::string out;
  out.reserve(part.size() + 256);
  const xlsx::TextSink sink = [&out](std::string_view text) { out += text; };
  if (auto written = write_worksheet_to(sheet, part, pool, fresh, sink); !written) {
    return std::unexpected(written.error());
  }
  return out;
}

}  // namespace

std::expected<std::string, WorkbookError> write_worksheet(const Worksheet& sheet, const StringPool& pool) {
  const std::string_view part = sheet.part ? std::string_view(*sheet.part) : std::string_view{};
  return write_worksheet_with(sheet, part, pool, {});
}

std::expected<velm_opc::Bytes, WorkbookError> write_workbook(const Workbook& workbook,
                                                             const FormulaValueLookup& current) {
  const std::vector<std::vector<xlsx::FreshValue>> fresh = xlsx::fresh_formula_values(workbook, current);
  std::vector<std::string_view> names;
  std::deque<std::string> texts;                // parts written as text
  std::deque<velm_opc::DeflatedPart> deflated;  // parts deflated while written
  std::vector<velm_opc::PartEdit> edits;
  std::vector<velm_opc::DeflatedEdit> deflated_edits;
  for (std::size_t index = 0; index < workbook.sheets.size(); ++index) {
    const Worksheet& sheet = workbook.sheets[index];
    if (sheet.unsourced_cells == 0 && fresh[index].empty()) continue;
    for (const std::string_view name : names) {
      if (name == sheet.part_name) {
        return std::unexpected(
            WorkbookError::SaveRefused{fmt::format("two edited sheets share the part {}", sheet.part_name)});
      }
    }
    names.push_back(sheet.part_name);
    const auto source = xlsx::sheet_part_for_save(workbook, sheet);
    if (!source) return std::unexpected(source.error());
    const std::string_view part = source->text;
    if (stored_deflated(workbook.package, sheet.part_name)) {
      velm_opc::DeflateStream stream;
      const xlsx::TextSink sink = [&stream](std::string_view text) { stream.append(text); };
      if (auto written = write_worksheet_to(sheet, part, workbook.pool, fresh[index], sink); !written) {
        return std::unexpected(written.error());
      }
      deflated.push_back(stream.finish());
      deflated_edits.push_back({sheet.part_name, &deflated.back()});
    } else {
      auto text = write_worksheet_with(sheet, part, workbook.pool, fresh[index]);
      if (!text) return std::unexpected(text.error());
      texts.push_back(std::move(*text));
      edits.push_back({sheet.part_name, velm_opc::as_bytes(texts.back())});
    }
  }
  // Formats edits added are appended to the styles part.
  auto styles = styles_part_with_additions(workbook);
  if (!styles) return std::unexpected(styles.error());
  if (*styles) {
    texts.push_back(std::move(**styles));
    edits.push_back({"xl/styles.xml", velm_opc::as_bytes(texts.back())});
  }
  if (edits.empty() && deflated_edits.empty()) return velm_opc::concat_segments(workbook.package);
  if (auto calc = xlsx::workbook_part_with_full_calc(workbook)) {
    texts.push_back(std::move(*calc));
    edits.push_back({"xl/workbook.xml", velm_opc::as_bytes(texts.back())});
  }
  auto saved = velm_opc::save_package(workbook.package, edits, deflated_edits, {});
  if (!saved) return std::unexpected(opc_error(velm_opc::display(saved.error())));
  return std::move(*saved);
}

}  // namespace zuzi_dez
