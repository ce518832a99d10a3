#pragma once
// The DrawingML content of one drawing (`a:graphic`), as the body reader finds
// it under `wp:anchor` or `wp:inline`: pictures, word-processing shapes with
// their geometry, fills, outlines and text boxes, and groups; charts and
// diagrams are identified, not read. Readers never fail: what they do not
// type is remembered (attributes left over, unread children with their
// positions) so nothing of the source is lost.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_dml/geom/geom.hpp"
#include "velm_dml/theme.hpp"

namespace velm_dml {

using velm_xmltree::NodeId;
using velm_xmltree::ResolvedElement;

// The graphicData uri values that name the kinds we recognise.
inline constexpr std::string_view kPictureUri = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr std::string_view kShapeUri =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr std::string_view kGroupUri =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
inline constexpr std::string_view kChartUri = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view kDiagramUri = "http://schemas.openxmlformats.org/drawingml/2006/diagram";

// Unread element children: (index among the element children, node).
using OtherChildren = std::vector<std::pair<std::uint32_t, NodeId>>;

// A value-semantic heap box, for records that contain themselves.
template <typename T>
class Boxed {
 public:
  Boxed() : value_(std::make_unique<T>()) {}
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Boxed(const Boxed& other) : value_(std::make_unique<T>(*other.value_)) {}
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(Boxed&&) noexcept = default;
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }
  friend bool operator==(const Boxed& a, const Boxed& b) { return *a.value_ == *b.value_; }

 private:
  std::unique_ptr<T> value_;
};

struct DmlFill {
  enum class Kind : std::uint8_t { Unset, NoFill, Solid, Other };
  Kind kind = Kind::Unset;
  std::optional<DmlColor> color;  // Solid only
  friend bool operator==(const DmlFill&, const DmlFill&) = default;
};

struct DmlPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const DmlPoint&, const DmlPoint&) = default;
};
struct DmlSize {
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  friend bool operator==(const DmlSize&, const DmlSize&) = default;
};

struct DmlXfrm {
  DmlPoint off;
  DmlSize ext;
  std::optional<DmlPoint> ch_off;
  std::optional<DmlSize> ch_ext;
  std::int32_t rot = 0;
  bool flip_h = false;
  bool flip_v = false;
  ResolvedElement element;
  OtherChildren other_children;
  NodeId node = NodeId::none();
  friend bool operator==(const DmlXfrm&, const DmlXfrm&) = default;
};

struct PresetGeometry {
  std::string prst;
  std::vector<std::pair<std::string, std::int32_t>> adjust;
  friend bool operator==(const PresetGeometry&, const PresetGeometry&) = default;
};
using DmlGeometry = std::variant<PresetGeometry, geom::ShapeDef>;

struct DmlLine {
  std::optional<std::int64_t> width;
  std::optional<std::string> cap;
  std::optional<std::string> cmpd;
  DmlFill fill;
  std::optional<std::string> dash;
  std::optional<std::string> head_end;
  std::optional<std::string> tail_end;
  ResolvedElement element;
  OtherChildren other_children;
  NodeId node = NodeId::none();
  friend bool operator==(const DmlLine&, const DmlLine&) = default;
};

struct DmlShapeProps {
  std::optional<DmlXfrm> xfrm;
  std::optional<DmlGeometry> geometry;
  DmlFill fill;
  std::optional<DmlLine> line;
  ResolvedElement element;
  OtherChildren other_children;
  NodeId node = NodeId::none();
  friend bool operator==(const DmlShapeProps&, const DmlShapeProps&) = default;
};

enum class TextAnchor : std::uint8_t { Top, Center, Bottom, Justified, Distributed };

struct Autofit {
  enum class Kind : std::uint8_t { None, Normal, Shape };
  Kind kind = Kind::None;
  std::int64_t font_scale = 100000;         // Normal only
  std::int64_t line_spacing_reduction = 0;  // Normal only
  friend bool operator==(const Autofit&, const Autofit&) = default;
};

inline constexpr std::int64_t kDefaultInsetLeftRight = 91440;  // 0.1 inch
inline constexpr std::int64_t kDefaultInsetTopBottom = 45720;  // 0.05 inch

// How a shape's text sits in it: insets, anchoring, wrapping, direction and
// autofit. The body properties read from the file and the effective text
// box both carry it.
struct DmlTextLayout {
  std::int64_t l_ins = kDefaultInsetLeftRight;
  std::int64_t t_ins = kDefaultInsetTopBottom;
  std::int64_t r_ins = kDefaultInsetLeftRight;
  std::int64_t b_ins = kDefaultInsetTopBottom;
  TextAnchor anchor = TextAnchor::Top;
  bool anchor_ctr = false;
  bool wrap = true;
  std::optional<std::string> vert;
  bool upright = false;
  Autofit autofit;
  friend bool operator==(const DmlTextLayout&, const DmlTextLayout&) = default;
};

struct DmlBodyProps {
  DmlTextLayout layout;
  ResolvedElement element;
  OtherChildren other_children;
  NodeId node = NodeId::none();
  friend bool operator==(const DmlBodyProps&, const DmlBodyProps&) = default;
};

// The effective text layout of a shape that has text: its body's, or the
// defaults when it has none.
struct DmlTextBox {
  DmlTextLayout layout;
  NodeId content = NodeId::none();  // the w:txbxContent element
  friend bool operator==(const DmlTextBox&, const DmlTextBox&) = default;
};

struct StyleRef {
  std::optional<std::uint32_t> idx;
  std::optional<DmlColor> color;
  friend bool operator==(const StyleRef&, const StyleRef&) = default;
};
struct FontRef {
  std::optional<std::string> idx;
  std::optional<DmlColor> color;
  friend bool operator==(const FontRef&, const FontRef&) = default;
};

struct DmlStyleRefs {
  std::optional<StyleRef> ln_ref;
  std::optional<StyleRef> fill_ref;
  std::optional<StyleRef> effect_ref;  // its colour is dropped: never set
  std::optional<FontRef> font_ref;
  friend bool operator==(const DmlStyleRefs&, const DmlStyleRefs&) = default;
};

struct DmlShape {
  DmlShapeProps props;
  std::optional<DmlBodyProps> body;
  std::optional<DmlStyleRefs> style;
  std::optional<DmlTextBox> text_box;
  ResolvedElement element;
  OtherChildren other_children;
  NodeId node = NodeId::none();
  friend bool operator==(const DmlShape&, const DmlShape&) = default;
};

struct SrcRect {
  std::int32_t l = 0, t = 0, r = 0, b = 0;
  friend bool operator==(const SrcRect&, const SrcRect&) = default;
};

struct DmlPicture {
  DmlShapeProps props;
  std::optional<std::string> embed;
  std::optional<std::string> link;
  std::optional<SrcRect> src_rect;
  ResolvedElement element;
  OtherChildren other_children;
  NodeId node = NodeId::none();
  friend bool operator==(const DmlPicture&, const DmlPicture&) = default;
};

struct DmlGroup;
// A member left unread: a graphicFrame, or a group nested past the limit.
struct OpaqueMember {
  NodeId node = NodeId::none();
  friend bool operator==(const OpaqueMember&, const OpaqueMember&) = default;
};
using GroupChild = std::variant<DmlShape, DmlPicture, Boxed<DmlGroup>, OpaqueMember>;

struct DmlGroup {
  std::optional<DmlXfrm> xfrm;
  std::vector<GroupChild> children;
  ResolvedElement element;
  OtherChildren other_children;
  NodeId node = NodeId::none();
  friend bool operator==(const DmlGroup&, const DmlGroup&) = default;
};

// Groups are read to this many levels counting the top group; deeper ones
// stay unread as opaque members.
inline constexpr std::uint32_t kMaxGroupLevels = 32;

struct ChartRef {
  NodeId node = NodeId::none();  // first element child of graphicData
  friend bool operator==(const ChartRef&, const ChartRef&) = default;
};
struct DiagramRef {
  NodeId node = NodeId::none();
  friend bool operator==(const DiagramRef&, const DiagramRef&) = default;
};
struct OtherGraphic {
  std::string uri;  // empty when absent or when there is no graphicData
  friend bool operator==(const OtherGraphic&, const OtherGraphic&) = default;
};

using GraphicContent = std::variant<DmlPicture, DmlShape, DmlGroup, ChartRef, DiagramRef, OtherGraphic>;

struct Drawing {
  NodeId node = NodeId::none();          // the a:graphic element
  NodeId graphic_data = NodeId::none();  // the graphicData read, else the a:graphic node
  GraphicContent content{OtherGraphic{}};
  ResolvedElement element;
  OtherChildren other_children;
  friend bool operator==(const Drawing&, const Drawing&) = default;
};

// The reader context: the tree and the namespace scopes of the elements being
// read, starting empty at the a:graphic element.
struct DmlReadContext {
  const velm_xmltree::XmlTree& tree;
  velm_xmltree::ScopeStack scopes;
};

// Reads the `a:graphic` element `graphic`. Never fails.
Drawing read_drawing(const velm_xmltree::XmlTree& tree, NodeId graphic);

DmlPicture read_picture(DmlReadContext& context, NodeId node);
DmlShape read_wps_shape(DmlReadContext& context, NodeId node);
DmlGroup read_group(DmlReadContext& context, NodeId node, std::uint32_t depth);
DmlShapeProps read_shape_props(DmlReadContext& context, NodeId node);
std::optional<DmlXfrm> read_xfrm(DmlReadContext& context, NodeId node);
std::pair<PresetGeometry, std::vector<velm_xmltree::ResolvedAttr>> read_prst_geom(DmlReadContext& context,
                                                                                  NodeId node);
std::optional<geom::ShapeDef> read_cust_geom(const velm_xmltree::XmlTree& tree, NodeId node);
// Nothing when the element is not a fill element.
std::optional<DmlFill> read_fill(const velm_xmltree::XmlTree& tree, NodeId node);
bool node_local_name_is(const velm_xmltree::XmlTree& tree, NodeId node, std::string_view name);
// One attribute of a child element, read in the child's own scope, with the
// child's remaining attributes; nothing when the node is not an element.
std::optional<std::pair<std::optional<std::string>, std::vector<velm_xmltree::ResolvedAttr>>> read_child_attr(
    DmlReadContext& context, NodeId node, std::string_view name);

}  // namespace velm_dml
