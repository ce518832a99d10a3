#pragma once
// The spreadsheet grid widget: draws the cells area (page colour, grid lines,
// borders, cell text, selection, formula range highlights, active cell and
// fill handle, in-cell editor), the headers, the frozen-pane separators and
// the scrollbars into a frame, and registers its hit regions. It reads cells
// through `CellSource` and knows no workbook.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dozu_du/frame.hpp"
#include "dozu_du/grid_editor.hpp"
#include "dozu_du/grid_geometry.hpp"

namespace dozu_du {

enum class HAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class VAlign : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };

// One cell as the grid shows it, already formatted by the host.
struct CellView {
  std::string text;
  DocFont font;
  std::optional<Rgba> colour;  // none: the automatic `DocumentText`
  bool wrap = false;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Bottom;
};

// Dashed and dotted lines are drawn solid in the class of their weight.
enum class BorderClass : std::uint8_t { Thin = 0, Medium = 1, Thick = 2, Double = 3 };

struct BorderEdge {
  std::optional<Rgba> colour;  // none: automatic, drawn in `DocumentText`
  BorderClass style = BorderClass::Thin;
};

struct CellBorders {
  std::optional<BorderEdge> left;
  std::optional<BorderEdge> right;
  std::optional<BorderEdge> top;
  std::optional<BorderEdge> bottom;
};

// The bijective base-26 letters of col + 1: 0 "A", 25 "Z", 26 "AA".
std::string grid_column_letters(std::uint32_t col);

// Where the grid reads its cells; the host implements it over a workbook or
// over a snapshot.
class CellSource {
 public:
  virtual ~CellSource() = default;
  // None for a cell without content.
  virtual std::optional<CellView> cell_view(std::uint32_t col, std::uint32_t row) const = 0;
  // None for a cell without borders.
  virtual std::optional<CellBorders> cell_borders(std::uint32_t col, std::uint32_t row) const = 0;
  // None for a cell without a background of its own (it shows the page).
  virtual std::optional<Rgba> cell_fill(std::uint32_t /*col*/, std::uint32_t /*row*/) const {
    return std::nullopt;
  }
  virtual std::string column_label(std::uint32_t col) const { return grid_column_letters(col); }

 protected:
  CellSource() = default;
  CellSource(const CellSource&) = default;
  CellSource& operator=(const CellSource&) = default;
};

struct GridSelection {
  std::optional<CellRange> range;  // corners in any order
  std::uint32_t active_col = 0;
  std::uint32_t active_row = 0;
};

// A range outlined in its own colour (the references of a formula being edited).
struct RangeHighlight {
  CellRange range;  // corners in any order
  ThemeToken token = ThemeToken::DocumentRef1;
};

struct GridPaintInput {
  std::optional<CellEditorView> editor;
  const CellSource& source;
  std::span<const RangeHighlight> highlights;
  const GridGeometry& geometry;
  const GridSelection& selection;
  float row_header_width = 0.0f;
  float col_header_height = 0.0f;
  float used_width = 0.0f;   // content offset of the end of the used columns
  float used_height = 0.0f;  // the same for rows
  bool legacy_scrollbars = false;
  bool overlay_visible = false;
  bool show_grid_lines = true;
};

// A merged range meeting the visible block, with its visible rectangle.
struct MergeRegion {
  CellRange range;
  Rect rect;
};

// Draws the grid into the rectangle R (headers and scrollbars included) and
// returns the cells area (also when it is not valid).
Rect grid_paint(const GridPaintInput& input, Frame& frame, const Rect& grid_rect, const TextMeasure& measure);

// The parts of [lo, hi] no blocker covers.
std::vector<std::pair<float, float>> span_gaps(std::vector<std::pair<float, float>> blockers, float lo,
                                               float hi);
// The visible pieces of one grid line: the bottom of row `index` when
// horizontal, else the right edge of column `index`.
std::vector<std::pair<float, float>> grid_line_segments(std::span<const MergeRegion> regions, bool horizontal,
                                                        std::uint32_t index, const Rect& cells_area);

// The cell text pass, run by `grid_paint`: every visible cell's text laid
// out and pushed as document-font runs.
struct CellTextPass {
  const GridPaintInput& input;
  const Rect& cells_area;
  std::span<const std::uint32_t> columns;  // visible, display order
  std::span<const std::uint32_t> rows;
  std::span<const MergeRegion> regions;
};
void grid_paint_cell_text(const CellTextPass& pass, Frame& frame, const TextMeasure& measure);

// The lines of a wrapped text (at most 512).
std::vector<std::string> wrap_words(std::string_view text, float width, const DocFont& font,
                                    const TextMeasure& measure);
// The longest character prefix that, followed by "…", fits the width; "…"
// alone at worst.
std::string fit_with_ellipsis(std::string_view text, float width, const DocFont& font,
                              const TextMeasure& measure);

inline constexpr std::size_t kMaxWrappedLines = 512;

}  // namespace dozu_du
