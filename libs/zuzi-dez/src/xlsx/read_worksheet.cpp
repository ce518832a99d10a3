// One worksheet part: cells with their cached values, formulas and styles
// (read by the streaming pass), and the sheet settings the grid needs, read
// from the tree of the elements around the rows, which is kept for saving.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "velm_base/ascii.hpp"
#include "velm_base/huge_pages.hpp"
#include "velm_base/number.hpp"
#include "velm_base/prefault.hpp"
#include "xlsx/budget.hpp"
#include "xlsx/sheet_data.hpp"
#include "xlsx/tag_scan.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

constexpr std::uint32_t kMaxStyleIndex = 2147483647;
// A part this large builds a model of megabytes.
constexpr std::size_t kLargePartBytes = std::size_t{8} << 20;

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
  const auto tag = xlsx::element_tag(tree, *element);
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
      const auto tag = xlsx::element_tag(tree, col);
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
      const auto tag = xlsx::element_tag(tree, merge);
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
  if (const auto tag = xlsx::element_tag(tree, *view)) {
    if (const auto grid = attr(*tag, "showGridLines")) {
      sheet.show_grid_lines = !(*grid == "0" || velm_base::ascii_iequals(*grid, "false"));
    }
  }
  const auto pane = child_by_name(tree, *view, "pane");
  if (!pane) return;
  const auto tag = xlsx::element_tag(tree, *pane);
  if (!tag) return;
  SheetPane result;
  result.x_split = xlsx::attr_f32_in_range(*tag, "xSplit", 0.0f, 16384.0f).value_or(0.0);
  result.y_split = xlsx::attr_f32_in_range(*tag, "ySplit", 0.0f, 1048576.0f).value_or(0.0);
  if (const auto top_left = attr(*tag, "topLeftCell")) result.top_left = parse_a1(*top_left);
  if (auto state = attr(*tag, "state")) result.state = std::move(*state);
  sheet.pane = std::move(result);
}

// The sheet's settings from the elements around its rows (the part without
// the content of `sheetData`), whose tree the sheet keeps for saving.
std::expected<void, WorkbookError> read_settings(Worksheet& sheet, std::string outside) {
  auto parsed = velm_xmltree::parse_xml(std::move(outside));
  if (!parsed || !parsed->root) {
    return std::unexpected(
        WorkbookError::Xml{sheet.part_name, parsed ? std::string("worksheet part has no root element")
                                                   : velm_xmltree::display(parsed.error())});
  }
  auto tree = std::make_shared<const XmlTree>(std::move(*parsed));
  const NodeId root = *tree->root;
  if (const auto dimension = child_by_name(*tree, root, "dimension")) {
    if (const auto tag = xlsx::element_tag(*tree, *dimension)) sheet.dimension = attr(*tag, "ref");
  }
  read_sheet_format(*tree, root, sheet.format);
  read_columns(*tree, root, sheet.cols);
  read_merges(*tree, root, sheet.merges);
  read_view(*tree, root, sheet);
  if (const auto sheet_data = child_by_name(*tree, root, "sheetData")) {
    sheet.sheet_data = *sheet_data;
    if (const auto tag = xlsx::element_tag(*tree, *sheet_data))
      sheet.sheet_data_prefix = std::string(xlsx::name_prefix(tag->name));
  }
  sheet.tree = std::move(tree);
  return {};
}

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
  auto part = std::make_shared<const std::string>(std::move(bytes));
  auto sheet = read_worksheet_in_place(std::move(name), std::move(part_name), *part, pool, budget);
  if (sheet) sheet->part = std::move(part);
  return sheet;
}

std::expected<Worksheet, WorkbookError> read_worksheet_in_place(std::string name, std::string part_name,
                                                                std::string_view text, StringPool& pool,
                                                                LoadBudget& budget) {
  const auto counts = spend_part(text, budget);
  if (!counts) return std::unexpected(counts.error());

  Worksheet sheet;
  sheet.name = std::move(name);
  sheet.part_name = std::move(part_name);
  // Sized from the tags counted, so the stores never move what they hold
  // while the rows stream in. The counts are estimates (a prefixed `x:c` is
  // not counted, a `c` outside the rows is); stores still grow past them.
  sheet.cells.reserve(static_cast<std::size_t>(counts->cells), static_cast<std::size_t>(counts->rows),
                      static_cast<std::size_t>(counts->formulas));
  pool.index.reserve(pool.index.size() + static_cast<std::size_t>(counts->inline_strings));
  // The reservations of a large sheet may have grown the heap: the texts
  // the rows add land in that room, which goes on huge pages before they
  // touch it (a small sheet's few pages are not worth a huge one).
  if (text.size() >= kLargePartBytes) velm_base::advise_heap_huge_pages();
  // The records' pages are mapped by a helper while the rows are read.
  const auto [room, room_bytes] = sheet.cells.spare_room();
  velm_base::PrefaultAhead prefault(room, room_bytes);
  const auto span = read_sheet_data(text, sheet.part_name, sheet, pool, budget, &prefault);
  prefault.reset();
  if (!span) return std::unexpected(span.error());
  if (!span->has_root) {
    return std::unexpected(
        WorkbookError::Xml{std::move(sheet.part_name), "worksheet part has no root element"});
  }
  // The elements around the rows, as a tree.
  std::string outside;
  outside.reserve(text.size() - (span->inner_end - span->inner_begin));
  outside.append(text.substr(0, span->inner_begin));
  outside.append(text.substr(span->inner_end));
  auto read = read_settings(sheet, std::move(outside));
  if (!read) return std::unexpected(read.error());
  return sheet;
}

std::optional<Worksheet> read_worksheet_streamed(std::string name, std::string part_name,
                                                 const velm_opc::ZipArchive& archive, std::size_t entry,
                                                 StringPool& pool, LoadBudget& budget,
                                                 std::size_t window_bytes) {
  auto stream = velm_opc::EntryStream::open(archive, entry);
  if (!stream) return std::nullopt;
  const std::uint64_t declared = stream->declared_size();
  if (declared > limits::kXmlPartBytes) return std::nullopt;
  if (auto spent = budget.spend_bytes(declared); !spent) return std::nullopt;
  StreamedPart part{std::move(*stream), {}, 0, 0, 0, 0, std::max<std::size_t>(window_bytes, 64), {}};
  part.buffer.resize(part.chunk * 2);
  if (!fill_window(part, 0)) return std::nullopt;
  const std::string_view first = std::string_view(part.buffer).substr(0, part.window);
  part.counts = count_start_tags(first);
  if (part.counts.elements > budget.limits.xml_elements_per_part) return std::nullopt;
  if (auto spent = budget.spend_elements(part.counts.elements); !spent) return std::nullopt;

  Worksheet sheet;
  sheet.name = std::move(name);
  sheet.part_name = std::move(part_name);
  // The stores are sized from the first window's tags, as many more as the
  // rest of the part is larger; they still grow past that when needed.
  const double scale =
      part.window == 0 ? 1.0 : static_cast<double>(declared) / static_cast<double>(part.window);
  const auto scaled = [scale](std::uint64_t count) {
    return static_cast<std::size_t>(static_cast<double>(count) * scale * 1.02) + 16;
  };
  sheet.cells.reserve(scaled(part.counts.cells), scaled(part.counts.rows), scaled(part.counts.formulas));
  pool.index.reserve(pool.index.size() + scaled(part.counts.inline_strings));
  if (declared >= kLargePartBytes) velm_base::advise_heap_huge_pages();
  const auto [room, room_bytes] = sheet.cells.spare_room();
  velm_base::PrefaultAhead prefault(room, room_bytes);
  const auto span = read_sheet_data(first, sheet.part_name, sheet, pool, budget, &prefault, &part);
  prefault.reset();
  if (!span || !span->has_root || !part.stream.finished() || part.window != part.filled) return std::nullopt;
  const std::string_view window(part.buffer.data(), part.window);
  std::string outside;
  if (span->found) {
    const std::size_t tail = span->inner_end - (span->inner_end >= part.head ? part.delta : 0);
    // Rows read a window at a time began right after the head.
    if ((part.head != 0 && span->inner_begin != part.head) || tail > window.size()) return std::nullopt;
    outside.reserve(span->inner_begin + window.size() - tail);
    outside.append(window.substr(0, span->inner_begin));
    outside.append(window.substr(tail));
  } else {
    // Without rows the window is the whole part.
    outside.assign(window);
  }
  auto read = read_settings(sheet, std::move(outside));
  if (!read) return std::nullopt;
  // The part is not kept: a save reads it from the package again.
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
