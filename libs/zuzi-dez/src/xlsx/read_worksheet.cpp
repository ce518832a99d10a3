// One worksheet part: cells with their cached values, formulas and styles,
// and the sheet settings the grid needs. The parsed tree is kept for saving.

#include <cfloat>
#include <cmath>

#include "velm_base/ascii.hpp"
#include "velm_base/number.hpp"
#include "xlsx/budget.hpp"
#include "xlsx/tag_scan.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

constexpr std::uint32_t kMaxStyleIndex = 2147483647;

std::optional<xlsx::TagView> tag_of(const XmlTree& tree, NodeId id) { return xlsx::element_tag(tree, id); }

// The trimmed raw attribute, decoded only when it holds a reference.
std::optional<std::string> attr(const xlsx::TagView& tag, std::string_view local) {
  return xlsx::attr_text(tag, local);
}

bool attr_true(const xlsx::TagView& tag, std::string_view local) {
  return xlsx::attr_bool(tag, local).value_or(false);
}

void read_sheet_format(const XmlTree& tree, NodeId root, SheetFormat& format) {
  const auto element = child_by_name(tree, root, "sheetFormatPr");
  if (!element) return;
  const auto tag = tag_of(tree, *element);
  if (!tag) return;
  format.default_column_width = xlsx::attr_f32_in_range(*tag, "defaultColWidth", 0.0f, 255.0f);
  if (const auto base = xlsx::attr_u32(*tag, "baseColWidth", 0, 0, 255); base && *base != 0) {
    format.base_column_width = *base;
  }
  format.default_row_height = xlsx::attr_f32_in_range(*tag, "defaultRowHeight", 0.0f, 409.0f);
  format.custom_height = attr_true(*tag, "customHeight");
  format.zero_height = attr_true(*tag, "zeroHeight");
}

void read_columns(const XmlTree& tree, NodeId root, std::vector<ColumnInfo>& cols) {
  for (const NodeId section : children_named(tree, root, "cols")) {
    for (const NodeId col : children_named(tree, section, "col")) {
      const auto tag = tag_of(tree, col);
      if (!tag) continue;
      const auto min = xlsx::attr_u32(*tag, "min", 0, 0, 16384);
      const auto max = xlsx::attr_u32(*tag, "max", 0, 0, 16384);
      if (!min || !max || *min == 0 || *min > *max) continue;
      ColumnInfo info;
      info.width = xlsx::attr_f32_in_range(*tag, "width", 0.0f, 255.0f);
      info.hidden = attr_true(*tag, "hidden");
      info.style = xlsx::attr_u32(*tag, "style", 0, 0, kMaxStyleIndex);
      info.first = *min - 1;
      info.last = *max - 1;
      cols.push_back(info);
    }
  }
}

void read_merges(const XmlTree& tree, NodeId root, std::vector<std::pair<CellKey, CellKey>>& merges) {
  for (const NodeId section : children_named(tree, root, "mergeCells")) {
    for (const NodeId merge : children_named(tree, section, "mergeCell")) {
      const auto tag = tag_of(tree, merge);
      if (!tag) continue;
      const auto ref = attr(*tag, "ref");
      if (!ref) continue;
      if (const auto range = parse_range_ref(*ref)) merges.push_back(*range);
    }
  }
}

void read_view(const XmlTree& tree, NodeId root, Worksheet& sheet) {
  const auto views = child_by_name(tree, root, "sheetViews");
  if (!views) return;
  const auto view = child_by_name(tree, *views, "sheetView");
  if (!view) return;
  if (const auto tag = tag_of(tree, *view)) {
    if (const auto grid = attr(*tag, "showGridLines")) {
      sheet.show_grid_lines = !(*grid == "0" || velm_base::ascii_iequals(*grid, "false"));
    }
  }
  const auto pane = child_by_name(tree, *view, "pane");
  if (!pane) return;
  const auto tag = tag_of(tree, *pane);
  if (!tag) return;
  SheetPane result;
  result.x_split = xlsx::attr_f32_in_range(*tag, "xSplit", 0.0f, 16384.0f).value_or(0.0);
  result.y_split = xlsx::attr_f32_in_range(*tag, "ySplit", 0.0f, 1048576.0f).value_or(0.0);
  if (const auto top_left = attr(*tag, "topLeftCell")) result.top_left = parse_a1(*top_left);
  if (auto state = attr(*tag, "state")) result.state = std::move(*state);
  sheet.pane = std::move(result);
}

// A number of type "n": Empty when it does not read or is not finite; zero,
// subnormals and negative zero become 0.
StoredValue number_value(std::string_view text) {
  text = xlsx::trim_xml_space(text);
  if (text.empty()) return StoredValue::empty();
  const auto number = velm_base::parse_f64(text);
  if (!number || !std::isfinite(*number)) return StoredValue::empty();
  if (std::fabs(*number) < DBL_MIN) return StoredValue::num(0.0);
  return StoredValue::num(*number);
}

FormulaKind formula_kind(const xlsx::TagView& tag) {
  const auto t = attr(tag, "t");
  if (!t || *t == "normal") return FormulaKind::normal();
  if (*t == "shared") {
    return FormulaKind::shared(xlsx::attr_u32(tag, "si", 0, 0, kMaxStyleIndex).value_or(0), attr(tag, "ref"));
  }
  if (*t == "array") return FormulaKind::array(attr(tag, "ref"));
  return FormulaKind::other_kind(*t);
}

// The first child elements named f, v and is, found in one pass.
struct CellChildren {
  std::optional<NodeId> formula;
  std::optional<NodeId> value;
  std::optional<NodeId> inline_string;
};

CellChildren cell_children(const XmlTree& tree, NodeId cell) {
  CellChildren found;
  for (const auto& child : tree.children_of(cell)) {
    if (!child.is_element()) continue;
    const auto name = xlsx::element_local_name(tree, child.node);
    if (name == "f" && !found.formula) {
      found.formula = child.node;
    } else if (name == "v" && !found.value) {
      found.value = child.node;
    } else if (name == "is" && !found.inline_string) {
      found.inline_string = child.node;
    }
  }
  return found;
}

StoredValue cell_value(const XmlTree& tree, std::string_view type, const CellChildren& children,
                       StringPool& pool, std::string& text) {
  text.clear();
  if (type == "inlineStr") {
    if (!children.inline_string) return StoredValue::empty();
    collect_text(tree, *children.inline_string, text);
    const auto index = intern_text(pool, text);
    return index ? StoredValue::shared_string(*index) : StoredValue::empty();
  }
  if (!children.value) return StoredValue::empty();
  collect_text(tree, *children.value, text);
  if (type == "b") {
    // "false" is what some writers put for FALSE; everything else but "0" is TRUE.
    const auto trimmed = xlsx::trim_xml_space(text);
    return StoredValue::boolean(!(trimmed == "0" || trimmed == "false"));
  }
  if (type == "e") return StoredValue::err(text);
  if (type == "s") {
    const auto index = velm_base::parse_unsigned<std::uint32_t>(xlsx::trim_xml_space(text));
    if (!index || *index >= pool.sst_count) return StoredValue::empty();
    return StoredValue::shared_string(*index);
  }
  if (type == "str") {
    const auto index = intern_text(pool, text);
    return index ? StoredValue::shared_string(*index) : StoredValue::empty();
  }
  if (type == "d") {
    // An ISO 8601 date becomes its day serial, as dates are stored everywhere else.
    const auto serial = xlsx::iso8601_serial(xlsx::trim_xml_space(text));
    return serial ? StoredValue::num(*serial) : number_value(text);
  }
  return number_value(text);
}

struct RowReader {
  const XmlTree& tree;
  Worksheet& sheet;
  StringPool& pool;
  xlsx::LoadBudget& budget;
  std::string text;  // reused for every value

  std::expected<void, WorkbookError> read_cell(NodeId cell, std::uint32_t row_index,
                                               std::uint32_t& next_column) {
    if (sheet.cells.size() >= budget.limits.cells_per_sheet) {
      return std::unexpected(WorkbookError::TooLarge{limits::kCellsPerSheetWhat,
                                                     budget.limits.cells_per_sheet, sheet.cells.size() + 1});
    }
    const auto tag = tag_of(tree, cell);
    if (!tag) return {};
    CellKey key{row_index, next_column};
    if (const auto r = xlsx::raw_attr(*tag, "r")) {
      const auto parsed = parse_a1(*r);
      if (!parsed) return {};
      key = *parsed;
    } else if (next_column > kLastColumn) {
      return {};
    }
    next_column = key.col + 1;

    StoredCell stored;
    stored.source = cell;
    stored.style = xlsx::attr_u32(*tag, "s", 0, 0, kMaxStyleIndex).value_or(0);
    const auto type_raw = xlsx::raw_attr(*tag, "t");
    std::string type_decoded;
    std::string_view type = "n";
    if (type_raw) {
      type = *type_raw;
      if (type.find('&') != std::string_view::npos) {
        type_decoded = xlsx::attr_text(*tag, "t").value_or("");
        type = type_decoded;
      }
    }
    const CellChildren children = cell_children(tree, cell);
    if (children.formula) {
      CellFormula formula;
      if (const auto formula_tag = tag_of(tree, *children.formula)) formula.kind = formula_kind(*formula_tag);
      collect_text(tree, *children.formula, formula.text);
      stored.formula = std::move(formula);
    }
    stored.value = cell_value(tree, type, children, pool, text);
    const auto [position, inserted] = sheet.cells.insert_or_assign(key, std::move(stored));
    if (inserted) {
      if (auto spent = budget.spend_cells(1); !spent) return std::unexpected(spent.error());
    }
    return {};
  }

  std::expected<void, WorkbookError> read_rows(NodeId sheet_data) {
    std::uint32_t running = 0;
    for (const auto& child : tree.children_of(sheet_data)) {
      if (!child.is_element()) continue;
      const NodeId row = child.node;
      const auto tag = tag_of(tree, row);
      if (!tag || xlsx::local_name(tag->name) != "row") continue;
      const std::uint32_t r = xlsx::attr_u32(*tag, "r", 0, 0, kRowCount).value_or(0);
      const std::uint64_t index = r == 0 ? running : r - 1;
      if (index > kLastRow) continue;
      const auto row_index = static_cast<std::uint32_t>(index);
      sheet.row_nodes[row_index] = row;

      RowInfo info;
      info.height = xlsx::attr_f32_in_range(*tag, "ht", 0.0f, 409.0f);
      info.hidden = attr_true(*tag, "hidden");
      if (attr_true(*tag, "customFormat")) info.style = xlsx::attr_u32(*tag, "s", 0, 0, kMaxStyleIndex);
      if (info.height || info.hidden || info.style) sheet.rows[row_index] = info;

      std::uint32_t next_column = 0;
      for (const auto& cell : tree.children_of(row)) {
        if (!cell.is_element() || xlsx::element_local_name(tree, cell.node) != "c") continue;
        if (auto read = read_cell(cell.node, row_index, next_column); !read) return read;
      }
      running = row_index + 1;
    }
    return {};
  }
};

}  // namespace

std::optional<std::pair<CellKey, CellKey>> parse_range_ref(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = parse_a1(xlsx::trim_xml_space(text.substr(0, colon)));
  const auto last = parse_a1(xlsx::trim_xml_space(text.substr(colon + 1)));
  if (!first || !last || last->row < first->row || last->col < first->col) return std::nullopt;
  return std::pair{*first, *last};
}

namespace xlsx {

std::expected<Worksheet, WorkbookError> read_worksheet_budgeted(std::string name, std::string part_name,
                                                                std::string bytes, StringPool& pool,
                                                                LoadBudget& budget) {
  auto parsed = read_xml_part_budgeted(std::move(bytes), part_name, budget);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->root) {
    return std::unexpected(WorkbookError::Xml{std::move(part_name), "worksheet part has no root element"});
  }
  auto tree = std::make_shared<const XmlTree>(std::move(*parsed));
  const NodeId root = *tree->root;

  Worksheet sheet;
  sheet.name = std::move(name);
  sheet.part_name = std::move(part_name);
  if (const auto dimension = child_by_name(*tree, root, "dimension")) {
    if (const auto tag = tag_of(*tree, *dimension)) sheet.dimension = attr(*tag, "ref");
  }
  read_sheet_format(*tree, root, sheet.format);
  read_columns(*tree, root, sheet.cols);
  read_merges(*tree, root, sheet.merges);
  read_view(*tree, root, sheet);
  if (const auto sheet_data = child_by_name(*tree, root, "sheetData")) {
    sheet.sheet_data = *sheet_data;
    if (const auto tag = tag_of(*tree, *sheet_data))
      sheet.sheet_data_prefix = std::string(name_prefix(tag->name));
    RowReader reader{*tree, sheet, pool, budget, {}};
    if (auto read = reader.read_rows(*sheet_data); !read) return std::unexpected(read.error());
  }
  sheet.tree = std::move(tree);
  return sheet;
}

}  // namespace xlsx

std::expected<Worksheet, WorkbookError> read_worksheet(std::string name, std::string part_name,
                                                       std::string bytes, StringPool& pool,
                                                       const LoadLimits& limits) {
  xlsx::LoadBudget budget{xlsx::tightened(limits)};
  return xlsx::read_worksheet_budgeted(std::move(name), std::move(part_name), std::move(bytes), pool, budget);
}

}  // namespace zuzi_dez
