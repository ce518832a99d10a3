#pragma once
// Row placement: one built row put onto its page, aligned or justified,
// with its glyphs, decorations (underline, strike, highlight), check boxes,
// inline pictures, and the line and run boxes the caret and hit tests use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_style/para_props.hpp>

#include "velm_layout/line.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout {

enum class DecorationKind : std::uint8_t { Underline = 0, Strike = 1, Highlight = 2, NoDecoration = 3 };

// The open span of one decoration kind while a row is walked.
struct DecorationSpan {
  float x0 = 0;
  float x1 = 0;
  std::uint32_t size = 0;  // half-points
  float baseline = 0;
  float shift = 0;  // twips, positive upwards
  PackedRgb colour = 0;
  DecorationKind kind = DecorationKind::NoDecoration;
  bool operator==(const DecorationSpan&) const = default;
};

// Where a row's line geometry goes: none recorded when `lines` is null.
struct LineRecordTarget {
  std::uint64_t para_key = 0;
  std::uint64_t page = 0;
  std::vector<LineBox>* lines = nullptr;
  // Line boxes whose storage a new one may take (`SpareMarkLists`).
  std::vector<LineBox>* storage = nullptr;
};

struct RowGeometry {
  float x = 0;      // page x of the row's segment
  float width = 0;  // the segment's width
  float top = 0;
  float box_x0 = 0;  // the line box's extent
  float box_x1 = 0;
  // Set for a row placed with its top at 0 that goes to this top: each
  // glyph's y is put on the layout grid and moved down by it as the glyph
  // is placed, not in a pass over the page's marks after.
  std::optional<float> glyphs_to;
};

// The geometry of a row of a capital letter's paragraph: one set in the
// margin ends where its segment begins, whatever the alignment; any other
// keeps `geometry`.
RowGeometry capital_row_geometry(velm_style::DropCap drop_cap, const LineRow& row, RowGeometry geometry);

// Places `row` with the paragraph's alignment.
void place_row(const LineRow& row, velm_style::ParaJustify jc, LayoutPage& page,
               const LineRecordTarget& record, const RowGeometry& geometry);

// The row a decoration is drawn against.
struct DecorationRow {
  float top = 0;
  float baseline = 0;
  float natural_height = 0;
};

// Extends the open span of `kind` over the piece, or closes it into a
// rectangle (and opens a new one when the piece carries the decoration).
void extend_decoration(DecorationSpan& span, DecorationKind kind, const RowPiece& piece,
                       const DecorationRow& row, LayoutPage& page, float x, float width);

// Appends the open span's rectangle (when it has a width) and closes it.
void close_decoration(DecorationSpan& span, const DecorationRow& row, LayoutPage& page);

}  // namespace velm_layout
