// deps: velm-dml velm-opc
// Arbitrary text as a part holding drawings (or a package, whose XML parts
// are each read so): every `graphic` element reads
// without crashing, the text read as a custom geometry or a theme refuses or
// accepts, and each shape's geometry (a preset with the file's adjust
// values, or its custom one) evaluates at the shape's own size to finite
// points or to a refusal.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "velm_dml/drawing.hpp"
#include "velm_dml/geom/geom.hpp"
#include "velm_dml/geom/preset.hpp"
#include "velm_dml/theme.hpp"
#include "velm_opc/raw.hpp"
#include "velm_xmltree/tree.hpp"

namespace {

namespace geom = velm_dml::geom;

void expect_finite(geom::Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
}

void check_geometry(const geom::ShapeDef& def, const velm_dml::DmlShapeProps& props,
                    const std::vector<geom::AdjustValue>& adjust) {
  // The shape's own size keeps each run small enough: a hostile one is what
  // the evaluation must refuse.
  const std::int64_t width = props.xfrm ? props.xfrm->ext.cx : 914400;
  const std::int64_t height = props.xfrm ? props.xfrm->ext.cy : 914400;
  const auto evaluated = geom::evaluate_shape_geometry(def, width, height, adjust);
  if (!evaluated) return;
  for (const geom::GeomPath& path : evaluated->paths) {
    for (const geom::PathElem& element : path.elements) {
      std::visit(
          [](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, geom::ElemMove> || std::is_same_v<T, geom::ElemLine>) {
              expect_finite(e.pt);
            } else if constexpr (std::is_same_v<T, geom::ElemQuad>) {
              expect_finite(e.control);
              expect_finite(e.end);
            } else if constexpr (std::is_same_v<T, geom::ElemCubic>) {
              expect_finite(e.control1);
              expect_finite(e.control2);
              expect_finite(e.end);
            }
          },
          element);
    }
  }
}

void check_props(const velm_dml::DmlShapeProps& props) {
  if (!props.geometry) return;
  if (const auto* custom = std::get_if<geom::ShapeDef>(&*props.geometry)) {
    check_geometry(*custom, props, {});
    return;
  }
  const auto& preset = std::get<velm_dml::PresetGeometry>(*props.geometry);
  const auto& shapes = geom::preset_shapes();
  const auto found = shapes.find(preset.prst);
  if (found == shapes.end()) return;
  std::vector<geom::AdjustValue> adjust;
  for (const auto& [name, value] : preset.adjust) adjust.push_back({name, value});
  check_geometry(found->second, props, adjust);
}

void check_group(const velm_dml::DmlGroup& group) {
  for (const velm_dml::GroupChild& child : group.children) {
    if (const auto* shape = std::get_if<velm_dml::DmlShape>(&child)) check_props(shape->props);
    if (const auto* picture = std::get_if<velm_dml::DmlPicture>(&child)) check_props(picture->props);
    if (const auto* nested = std::get_if<velm_dml::Boxed<velm_dml::DmlGroup>>(&child)) check_group(**nested);
  }
}

void read_part(std::string_view text) {
  (void)geom::parse_cust_geom_text(text);
  (void)velm_dml::parse_theme_fonts(text);
  auto tree = velm_xmltree::parse_xml(std::string(text));
  if (!tree) return;
  (void)velm_dml::parse_theme_colors(*tree);
  for (std::uint32_t i = 0; i < tree->nodes.size(); ++i) {
    const velm_xmltree::NodeId node{i};
    if (!velm_dml::node_local_name_is(*tree, node, "graphic")) continue;
    const velm_dml::Drawing drawing = velm_dml::read_drawing(*tree, node);
    if (drawing.node != node) std::abort();
    if (const auto* shape = std::get_if<velm_dml::DmlShape>(&drawing.content)) check_props(shape->props);
    if (const auto* picture = std::get_if<velm_dml::DmlPicture>(&drawing.content))
      check_props(picture->props);
    if (const auto* group = std::get_if<velm_dml::DmlGroup>(&drawing.content)) check_group(*group);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!text.starts_with("PK\x03\x04")) {
    read_part(text);
    return 0;
  }
  // Real documents as seeds: each XML part of the package.
  auto archive = velm_opc::open_zip(velm_opc::Bytes(data, data + size));
  if (!archive) return 0;
  for (const velm_opc::ZipEntry& entry : archive->entries) {
    if (!entry.name.ends_with(".xml") || entry.uncompressed_size > (4u << 20)) continue;
    if (auto bytes = velm_opc::read_entry(*archive, entry.index)) read_part(velm_opc::as_text(*bytes));
  }
  return 0;
}
