/*
 * Turns the formats of a cell selection into toolbar button states. A style index becomes a small
 * bit mask, the masks are tallied over the stored cells of the rectangle, and the cells not stored
 * are added in one step as style 0. The tallies are then compared with the selection's area to
 * choose a state, and the sheet's merged ranges are checked separately. The active cell's colours
 * come from an independent lookup. Both entry points read the workbook without changing it and
 * give an empty result when there is no workbook or the sheet index is past the end.
 */
#include "viewer/sheet/tool_states.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <zuzi_dez/model.hpp>
#include <zuzi_dez/styles.hpp>

#include "viewer/keys/panel_action.hpp"
#include "viewer/sheet/input.hpp"

namespace viewer::sheet {

namespace {

using dozu_du::ControlState;
using dozu_du::ToolId;

// The formats a cell style can carry, one bit each, in toolbar order.
enum StyleFact : std::uint8_t {
  Bold,
  Italic,
  HorizontalSet,
  VerticalSet,
  Wrapped,
  Currency,
  Percent,
  // Stays last, since its value sizes the arrays and ends the loops. The masks are uint8_t, so it
  // cannot go above 8.
  kStyleFacts,
};

// Indexed by StyleFact, so the order here must follow the enum: Currency is 5 and picks
// ToolId::SheetCurrency.
constexpr std::array<ToolId, kStyleFacts> kFactTools = {
    ToolId::SheetBold, ToolId::SheetItalic,   ToolId::SheetHAlign,  ToolId::SheetVAlign,
    ToolId::SheetWrap, ToolId::SheetCurrency, ToolId::SheetPercent,
};

std::uint8_t facts_of_style(const zuzi_dez::WorkbookStyles& styles, std::uint32_t style) {
  std::uint8_t facts = 0;
  const auto set = [&](StyleFact fact, bool on) {
    // The fact's value is its bit number: Italic (1) and Wrapped (4) together give 2 | 16 = 18.
    if (on) facts = static_cast<std::uint8_t>(facts | (1u << fact));
  };
  const zuzi_dez::CellFont font = zuzi_dez::font_for_xf(styles, style);
  set(Bold, font.bold);
  set(Italic, font.italic);
  // A style index past the format table sets no alignment or wrap bits instead of reading out of
  // bounds.
  if (style < styles.cell_formats.size()) {
    const zuzi_dez::CellXf& format = styles.cell_formats[style];
    set(HorizontalSet, format.horizontal != zuzi_dez::HorizontalAlign::General);
    set(VerticalSet, format.vertical != zuzi_dez::VerticalAlign::Bottom);
    set(Wrapped, format.wrap_text);
  }
  // Either currency preset sets the same Currency bit, so a selection mixing the two still counts
  // as all currency.
  const auto preset = static_cast<keys::NumberFormatKind>(number_preset_of_style(styles, style));
  set(Currency,
      preset == keys::NumberFormatKind::Currency || preset == keys::NumberFormatKind::CurrencyRounded);
  set(Percent, preset == keys::NumberFormatKind::Percent);
  return facts;
}

// Each style's facts, worked out once per selection.
class StyleFacts {
 public:
  explicit StyleFacts(const zuzi_dez::WorkbookStyles& styles) : styles_(styles) {}
  // Works out a style's mask on first request and answers later requests from the list. Entries
  // are not refreshed, so an object must not outlive a change to the styles it refers to.
  std::uint8_t of(std::uint32_t style) {
    const auto known = std::ranges::find(known_, style, &std::pair<std::uint32_t, std::uint8_t>::first);
    if (known != known_.end()) return known->second;
    const std::uint8_t facts = facts_of_style(styles_, style);
    known_.emplace_back(style, facts);
    return facts;
  }

 private:
  const zuzi_dez::WorkbookStyles& styles_;
  // Few styles appear in one selection: a short list beats a map.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> known_;
};

// On when the selection lies inside one merged range, Outlined when it
// meets one without lying inside it.
std::optional<ControlState> merge_state(const zuzi_dez::Worksheet& sheet, CellAddr top, CellAddr bottom) {
  bool meets = false;
  for (const auto& [first, last] : sheet.merges) {
    // The two corners of a merge may come in any order, so they are sorted before comparing.
    const std::uint32_t row0 = std::min(first.row, last.row);
    const std::uint32_t row1 = std::max(first.row, last.row);
    const std::uint32_t col0 = std::min(first.col, last.col);
    const std::uint32_t col1 = std::max(first.col, last.col);
    if (row0 <= top.row && bottom.row <= row1 && col0 <= top.col && bottom.col <= col1) {
      return ControlState::On;
    }
    // Ranges overlap when each starts no later than the other ends, on both axes. A merge over
    // rows 2 to 4 meets a selection of rows 4 to 6, as 2 <= 6 and 4 <= 4. The loop goes on because
    // a later merge may hold the whole selection.
    meets = meets || (row0 <= bottom.row && top.row <= row1 && col0 <= bottom.col && top.col <= col1);
  }
  return meets ? std::optional(ControlState::Outlined) : std::nullopt;
}

}  // namespace

ToolStates selection_tool_states(const LiveCells& cells, CellAddr active, std::optional<CellAddr> range_end) {
  ToolStates states;
  if (!cells.workbook || cells.sheet >= cells.workbook->sheets.size()) return states;
  const zuzi_dez::Workbook& workbook = *cells.workbook;
  const zuzi_dez::Worksheet& sheet = workbook.sheets[cells.sheet];
  const CellAddr end = range_end.value_or(active);
  // The selection may have been extended up or left, so the corners are sorted. CellAddr takes the
  // column first, CellKey the row.
  const CellAddr top{std::min(active.col, end.col), std::min(active.row, end.row)};
  const CellAddr bottom{std::max(active.col, end.col), std::max(active.row, end.row)};
  // Both ends are included, hence the + 1: columns 1 to 3 and rows 2 to 5 make 3 * 4 = 12 cells.
  // Widening first keeps the product from overflowing 32 bits.
  const std::uint64_t area =
      (std::uint64_t{bottom.col} - top.col + 1) * (std::uint64_t{bottom.row} - top.row + 1);

  StyleFacts facts(workbook.styles);
  std::array<std::uint64_t, kStyleFacts> having{};
  std::uint64_t stored = 0;
  const auto count = [&](std::uint8_t cell_facts, std::uint64_t cells_with_them) {
    for (std::uint8_t fact = 0; fact < kStyleFacts; ++fact) {
      if ((cell_facts & (1u << fact)) != 0) having[fact] += cells_with_them;
    }
  };
  sheet.cells.for_each_between(zuzi_dez::CellKey{top.row, 0},
                               zuzi_dez::CellKey{bottom.row, zuzi_dez::kLastColumn},
                               [&](const zuzi_dez::CellStore::CellView& cell) {
                                 const zuzi_dez::CellKey key = cell.key();
                                 // The walk covers whole rows, so cells beside the selection turn
                                 // up too and must not reach the tallies.
                                 if (key.col < top.col || key.col > bottom.col) return;
                                 ++stored;
                                 count(facts.of(cell.style()), 1);
                               });
  // With 12 cells selected and 5 stored, the other 7 are added at once, so a large empty selection
  // costs no loop over its cells.
  if (stored < area) count(facts.of(0), area - stored);

  for (std::uint8_t fact = 0; fact < kStyleFacts; ++fact) {
    if (having[fact] == 0) continue;
    states.emplace_back(kFactTools[fact], having[fact] == area ? ControlState::On : ControlState::Outlined);
  }
  if (const auto merged = merge_state(sheet, top, bottom)) states.emplace_back(ToolId::SheetMerge, *merged);
  return states;
}

ToolColours active_cell_colours(const LiveCells& cells, CellAddr active) {
  if (!cells.workbook || cells.sheet >= cells.workbook->sheets.size()) return {};
  const zuzi_dez::Workbook& workbook = *cells.workbook;
  // The key takes row then column, while sheet_cell_fill_at below takes column then row.
  const auto stored = workbook.sheets[cells.sheet].cells.find(zuzi_dez::CellKey{active.row, active.col});
  const std::uint32_t style = stored ? stored->style() : 0;
  ToolColours colours;
  if (const auto text = zuzi_dez::font_for_xf(workbook.styles, style).color)
    colours.text = velm_base::opaque(*text);
  if (const auto fill = sheet_cell_fill_at(cells, active.col, active.row))
    colours.fill = velm_base::opaque(*fill);
  return colours;
}

}  // namespace viewer::sheet
