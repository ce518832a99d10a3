#pragma once
// Reading shape definitions from DrawingML text: the embedded table of the
// standard's preset shapes and custom geometry (`custGeom`) from documents.

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

#include "velm_dml/geom/geom.hpp"

namespace velm_xmltree {
class PullReader;
}

namespace velm_dml::geom {

// Builds the preset table once (later calls return at once). A table that
// does not read stops the program: it is built into the executable.
void ensure_preset_shapes();

// The preset table by exact preset name ("rect", "roundRect", ...).
const std::unordered_map<std::string, ShapeDef>& preset_shapes();

// The embedded presetShapeDefinitions.xml text.
std::string_view preset_shape_definitions_text();

// Reads the first `custGeom` element of a text (start tag to end tag, or an
// empty-element tag); prefixes need not be declared.
std::expected<ShapeDef, GeomError> parse_cust_geom_text(std::string_view text);

// Reads one definition from a reader positioned just after its start tag, up
// to the end tag whose local name is `shape`.
std::expected<ShapeDef, GeomError> read_shape_def(velm_xmltree::PullReader& reader, std::string_view shape);

}  // namespace velm_dml::geom
