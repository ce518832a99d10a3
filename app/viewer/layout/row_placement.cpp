/*
 * Placing a row and extending or closing a decoration leave the page, the line records and the
 * span as they were.
 */
#include "viewer/layout/row_placement.hpp"

namespace viewer::layout {

void place_row(const LineRow&, std::string_view, LayoutPage&, const LineRecordTarget&, const RowGeometry&) {}

void extend_decoration(DecorationSpan&, DecorationKind, const RowPiece&, const DecorationRow&, LayoutPage&,
                       float, float) {}

void close_decoration(DecorationSpan&, const DecorationRow&, LayoutPage&) {}

}  // namespace viewer::layout
