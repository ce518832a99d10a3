#pragma once
// Floating areas and the small services anchored drawings are placed with:
// the registry of areas text wraps around, the position of an anchored
// object along one axis, a shape's outline on the page, a shape colour and
// the image of a picture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <velm_dml/drawing.hpp>
#include <velm_dml/geom/geom.hpp>
#include <velm_dml/theme.hpp>
#include <velm_wml/model.hpp>

#include "velm_layout/float_area.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout {

// However many anchored drawings a document has, at most this many areas
// are kept; the oldest gives way.
inline constexpr std::size_t kMaxFloatAreas = 256;

// A signed EMU length in twips, halves away from zero, within 32 bits.
float emu_to_twips(std::int64_t emu);
// An unsigned EMU distance in twips, halves up.
float emu_distance_to_twips(std::uint32_t emu);

// Registers `area`: it replaces the area of the same key and tree in place,
// else it is appended (the oldest dropped when the registry is full).
void upsert_float_area(std::vector<FloatArea>& registry, FloatArea area);

// The start of an object of `extent` placed by `position` in [start, end].
float anchor_position(const velm_wml::WmlPosition& position, float start, float end, float extent);

// The filled or stroked paths of `shape` evaluated at `width_emu` x
// `height_emu`, in page twips from (box_x, box_y); none when the shape does
// not evaluate or draws nothing.
std::optional<ShapeOutline> shape_page_path(const velm_dml::geom::ShapeDef& shape, std::int64_t width_emu,
                                            std::int64_t height_emu,
                                            const std::vector<velm_dml::geom::AdjustValue>& adjust,
                                            float box_x, float box_y);

// A shape colour as ARGB (alpha in the top byte) over the document's theme
// colours, or the default scheme when it has none.
std::uint32_t shape_color_argb(const velm_dml::DmlColor& color,
                               const std::optional<velm_dml::ThemeColors>& theme_colors);

struct FoundPicture {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  const velm_dml::DmlPicture* picture = nullptr;
};

// The image of a picture drawing from the package's media; none for other
// drawings and for ids the media do not hold (said on the diagnostic
// channel while `VELM_IMG_DBG` is set).
std::optional<FoundPicture> find_picture(const velm_dml::Drawing& drawing, const MediaMap& media);

}  // namespace velm_layout
