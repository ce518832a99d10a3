#pragma once
// The DrawingML content of one drawing (`a:graphic`), as the body reader finds
// it under `wp:anchor` or `wp:inline`. This first reading only classifies what
// `a:graphicData` holds and remembers where everything is; each content record
// is a struct of its own so that the fuller reading (transform, geometry, fill,
// outline, body properties) can grow inside it without changing its callers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_dml {

using velm_xmltree::NodeId;

// The graphicData uri values that name the kinds we recognise.
inline constexpr std::string_view kPictureUri = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr std::string_view kShapeUri = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr std::string_view kGroupUri = "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
inline constexpr std::string_view kChartUri = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view kDiagramUri = "http://schemas.openxmlformats.org/drawingml/2006/diagram";

// `pic:pic`.
struct Picture {
  NodeId node{};
  bool operator==(const Picture&) const = default;
};

// `wps:wsp`; `txbx_content` is the `w:txbxContent` of its text box, if any.
struct Shape {
  NodeId node{};
  std::optional<NodeId> txbx_content;
  bool operator==(const Shape&) const = default;
};

// `wpg:wgp`.
struct Group {
  NodeId node{};
  bool operator==(const Group&) const = default;
};

struct Chart {
  NodeId node{};
  bool operator==(const Chart&) const = default;
};

struct Diagram {
  NodeId node{};
  bool operator==(const Diagram&) const = default;
};

// Anything else: the graphicData uri as written (empty when absent or when
// there is no graphicData child).
struct OtherContent {
  std::string uri;
  bool operator==(const OtherContent&) const = default;
};

using DrawingContent = std::variant<Picture, Shape, Group, Chart, Diagram, OtherContent>;

// One attribute of `a:graphic` as written: qualified name and raw value.
struct RawAttr {
  std::string name;
  std::string value;
  bool operator==(const RawAttr&) const = default;
};

struct Drawing {
  DrawingContent content{OtherContent{}};
  // The `a:graphic` element and its first `graphicData` child.
  std::optional<NodeId> graphic;
  std::optional<NodeId> graphic_data;
  // Every other element child of `a:graphic`: (child position, node).
  std::vector<std::pair<std::uint32_t, NodeId>> kept;
  // The attributes and namespace declarations of `a:graphic`; none is taken.
  std::vector<RawAttr> rest;

  bool operator==(const Drawing&) const = default;
};

// Reads the `a:graphic` element `graphic`. Never fails: a node that is not an
// element gives `OtherContent` with an empty uri.
Drawing read_drawing(const velm_xmltree::XmlTree& tree, NodeId graphic);

}  // namespace velm_dml
