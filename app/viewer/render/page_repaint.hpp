#pragma once
// A page image brought up to date in part after an edit: the marks it was
// painted from are compared with the page's marks now, and only the boxes
// where they differ are painted again, as `render_page_pixmap` paints them.

#include <optional>
#include <span>
#include <vector>

#include <dozu_du/palette.hpp>

#include "velm_layout/hf_marks.hpp"
#include "velm_layout/page_marks.hpp"
#include "viewer/render/face_map.hpp"
#include "viewer/render/page_drawings.hpp"
#include "viewer/render/pixel_box.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::render {

// What a page image was painted from.
struct PageMarks {
  velm_layout::LayoutPage page;
  std::vector<velm_layout::PlacedHfBox> header_footer;
};

// The page-pixel boxes (they may overlap) where the page painted from `now`
// and `header_footer` may differ from the page painted from `before` at the
// same scale: around the glyphs and fills that changed. None when any pixel
// may: the headers or footers changed, or the page holds pictures or shapes
// (their edges are not painted the same under a clip), or on dark paper its
// fills changed (glyph colours follow the fills behind them).
std::optional<std::vector<PixelBox>> page_changed_boxes(const PageMarks& before,
                                                        const velm_layout::LayoutPage& now,
                                                        std::span<const velm_layout::PlacedHfBox> header_footer,
                                                        const FaceMap& faces, const dozu_du::DarkPaper& dark,
                                                        float scale);

// Paints the boxes of a page image again from the page's marks; the pixels
// equal those `render_page_pixmap` gives with the same arguments.
void repaint_page_boxes(Pixmap& pixmap, std::span<const PixelBox> boxes, const velm_layout::LayoutPage& page,
                        const FaceMap& faces, const PageDrawings& drawings, RgbaF paper,
                        const dozu_du::DarkPaper& dark, float scale,
                        std::span<const velm_layout::PlacedHfBox> header_footer);

}  // namespace viewer::render
