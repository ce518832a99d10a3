// Classification of the content of an `a:graphic` element.

#include <velm_dml/drawing.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_dml {

namespace xt = velm_xmltree;

namespace {

std::optional<std::string> local_name(const xt::XmlTree& tree, NodeId node) {
  auto view = xt::element_view(tree, node);
  if (!view) return std::nullopt;
  return std::string(xt::element_local_name(*view));
}

std::optional<NodeId> first_element_child(const xt::XmlTree& tree, NodeId node) {
  for (const auto& child : tree.children_of(node)) {
    if (child.is_element()) return child.node;
  }
  return std::nullopt;
}

std::optional<NodeId> child_named(const xt::XmlTree& tree, NodeId node, std::string_view local) {
  for (const auto& child : tree.children_of(node)) {
    if (!child.is_element()) continue;
    auto name = local_name(tree, child.node);
    if (name && *name == local) return child.node;
  }
  return std::nullopt;
}

// `wps:wsp` > `wps:txbx` > `w:txbxContent`.
std::optional<NodeId> text_box_content(const xt::XmlTree& tree, NodeId shape) {
  const auto text_box = child_named(tree, shape, "txbx");
  if (!text_box) return std::nullopt;
  return child_named(tree, *text_box, "txbxContent");
}

DrawingContent classify(const xt::XmlTree& tree, NodeId graphic_data, std::string uri) {
  const auto content = first_element_child(tree, graphic_data);
  const auto name = content ? local_name(tree, *content) : std::nullopt;
  if (content && name) {
    if (uri == kPictureUri && *name == "pic") return Picture{*content};
    if (uri == kShapeUri && *name == "wsp") return Shape{*content, text_box_content(tree, *content)};
    if (uri == kGroupUri && *name == "wgp") return Group{*content};
  }
  if (content && uri == kChartUri) return Chart{*content};
  if (content && uri == kDiagramUri) return Diagram{*content};
  return OtherContent{std::move(uri)};
}

}  // namespace

Drawing read_drawing(const xt::XmlTree& tree, NodeId graphic) {
  Drawing drawing;
  if (graphic.value >= tree.nodes.size()) return drawing;
  auto view = xt::element_view(tree, graphic);
  if (!view) return drawing;
  drawing.graphic = graphic;
  for (auto& attr : view->attrs) drawing.rest.push_back({std::move(attr.name), std::move(attr.value)});

  const auto children = tree.children_of(graphic);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto& child = children[position];
    if (!child.is_element()) continue;
    auto name = local_name(tree, child.node);
    if (!drawing.graphic_data && name && *name == "graphicData") {
      drawing.graphic_data = child.node;
      continue;
    }
    drawing.kept.emplace_back(position, child.node);
  }
  if (drawing.graphic_data) {
    std::string uri;
    if (auto data_view = xt::element_view(tree, *drawing.graphic_data)) {
      uri = xt::attr_value(*data_view, "uri").value_or("");
    }
    drawing.content = classify(tree, *drawing.graphic_data, std::move(uri));
  }
  return drawing;
}

}  // namespace velm_dml
