#pragma once
// Readers of a drawing's values beyond its placement, used where the drawing
// enters the model.

#include <cstdint>
#include <optional>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_wml {

// The points of the first `wrapPolygon` of the wrap element `wrap`, as
// written; none when it has no polygon.
std::optional<std::vector<velm_dml::DmlPoint>> read_wrap_polygon(const XmlTree& tree, NodeId wrap);

// The picture of the first `blipFill` under the drawing element `drawing`.
std::optional<WmlDrawingPicture> read_drawing_picture(const XmlTree& tree, NodeId drawing);

// The blocks of the text boxes of `drawing`'s shape or of its group's
// shapes.
std::vector<WmlTextBoxBlocks> read_text_boxes(const XmlTree& tree, const velm_dml::Drawing& drawing);

}  // namespace velm_wml
