// What layout and the painter need of a drawing beyond its placement, read
// where the drawing enters the model: the wrap polygon, the picture, and the
// blocks of its shapes' text boxes.

#include "drawing_values.hpp"

#include <velm_xmltree/node.hpp>

#include "access.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;

namespace {

// Reads the picture, the wrap polygon and the text box blocks from a drawing's XML, and walks
// finished blocks to collect the drawings in them. read_text_boxes gathers content nodes from the
// parsed shapes, then reads them with a new reader whose namespace scopes are rebuilt from the
// root down, since it is given a tree and no reader. The blocks are stored with their content
// node, which lets anchors_of descend from a drawing into its text boxes and text_box_blocks look
// them up. Collected anchors are plain pointers into the model, so they last only while the blocks
// they came from stay in place.
constexpr std::size_t kMaxPolygonPoints = 4096;
constexpr std::int64_t kPolygonCoordMin = -27273042329600;
constexpr std::int64_t kPolygonCoordMax = 27273042316900;
// Drawings nest groups inside groups; the picture search stops at this depth.
constexpr int kMaxPictureDepth = 64;

// Recursive part of read_blocks_opening_controls. A paragraph at 0 followed by a control at 1
// whose content holds two paragraphs gives three blocks with positions 0, 0 and 1, so order in out
// counts, not the position alone.
void read_opening(WmlReader& reader, NodeId container, std::uint32_t depth,
                  std::vector<std::pair<std::uint32_t, WmlBlock>>& out) {
  const auto children = reader.tree->children_of(container);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    if (!children[position].is_element()) continue;
    const NodeId child = children[position].node;
    const auto view = xt::element_view(*reader.tree, child);
    // The local name is tested on the bare view, so that only sdt elements are entered here;
    // read_block receives the others without an open scope of their own.
    if (view && xt::element_local_name(*view) == "sdt") {
      const auto entered = enter_element(reader, child);
      // A control that is too deep, cannot be entered or belongs to another namespace is dropped
      // from the list, not passed to read_block.
      if (!entered || entered->namespace_uri != kNsW || depth >= kMaxControlDepth) continue;
      for (const xt::XmlChild& part : reader.tree->children_of(child)) {
        if (!part.is_element()) continue;
        const auto content = enter_element(reader, part.node);
        if (content && content->namespace_uri == kNsW && content->local == "sdtContent") {
          read_opening(reader, part.node, depth + 1, out);
        }
      }
      continue;
    }
    if (auto block = read_block(reader, child, false)) out.emplace_back(position, std::move(*block));
  }
}

// The limits are those of a 32-bit signed integer, so the cast cannot change the value. An inset
// that attr_i64 gives no value for counts as 0.
std::int32_t crop_inset(const xt::XmlElement& element, std::string_view name) {
  return static_cast<std::int32_t>(xt::attr_i64(element, name, -2147483648LL, 2147483647LL).value_or(0));
}

// The first `blipFill` under `node` whose blip names an embedded
// relationship, depth first.
void find_picture(const XmlTree& tree, NodeId node, int depth, std::optional<std::string>& embed,
                  std::optional<velm_dml::SrcRect>& crop) {
  // The drawing itself is depth 0. A found embed also ends the search, so later pictures cannot
  // replace the first.
  if (depth > kMaxPictureDepth || embed) return;
  for (const xt::XmlChild& child : tree.children_of(node)) {
    if (!child.is_element()) continue;
    const auto element = xt::element_view(tree, child.node);
    if (!element) continue;
    if (xt::element_local_name(*element) != "blipFill") {
      find_picture(tree, child.node, depth + 1, embed, crop);
      if (embed) return;
      continue;
    }
    // The parts are all visited before embed is tested, so a srcRect is picked up whether it
    // stands before or after the blip.
    for (const xt::XmlChild& part : tree.children_of(child.node)) {
      if (!part.is_element()) continue;
      const auto inner = xt::element_view(tree, part.node);
      if (!inner) continue;
      const std::string_view local = xt::element_local_name(*inner);
      if (local == "blip" && !embed) {
        embed = xt::attr_value(*inner, "embed");
      } else if (local == "srcRect" && !crop) {
        crop = velm_dml::SrcRect{crop_inset(*inner, "l"), crop_inset(*inner, "t"), crop_inset(*inner, "r"),
                                 crop_inset(*inner, "b")};
      }
    }
    if (embed) return;
    // This blipFill had no embedded picture, so its crop is discarded; otherwise it would be
    // attached to a picture found later.
    crop.reset();
  }
}

// The blocks of the `txbxContent` element `content`, read with the
// namespace scopes of every element above it open.
BlockList read_text_box_content(const XmlTree& tree, NodeId content) {
  // An empty list is returned when there is no root, when the content is not found within
  // kMaxTextBoxContentDepth, or when an element on the way cannot be entered.
  if (!tree.root) return {};
  const auto path = find_path(tree, *tree.root, content, kMaxTextBoxContentDepth);
  if (!path) return {};
  WmlReader reader = make_plain_reader(tree);
  std::vector<EnteredElement> open;
  open.reserve(path->size() + 1);
  auto root = enter_element(reader, *tree.root);
  if (!root) return {};
  open.push_back(std::move(*root));
  for (const NodeId step : *path) {
    // The root was entered above; entering it again would open its scope twice.
    if (step == *tree.root) continue;
    auto entered = enter_element(reader, step);
    if (!entered) return {};
    open.push_back(std::move(*entered));
  }
  // Word fills text boxes of templates with content controls: their
  // blocks show where the controls stand.
  BlockList blocks;
  read_blocks_opening_controls(reader, content, blocks.blocks);
  // Scopes end innermost first.
  while (!open.empty()) open.pop_back();
  return blocks;
}

void add_text_boxes_of_group(const velm_dml::DmlGroup& group, std::vector<NodeId>& out);

void add_text_box_of_shape(const velm_dml::DmlShape& shape, std::vector<NodeId>& out) {
  // A shape may have no text box, or one without a content node; neither yields an entry.
  if (shape.text_box && shape.text_box->content != NodeId::none()) out.push_back(shape.text_box->content);
}

// Walks nested groups depth first, so content nodes come out in the order of the children.
// Children that are neither shapes nor groups are passed over.
void add_text_boxes_of_group(const velm_dml::DmlGroup& group, std::vector<NodeId>& out) {
  for (const velm_dml::GroupChild& child : group.children) {
    if (const auto* shape = std::get_if<velm_dml::DmlShape>(&child)) {
      add_text_box_of_shape(*shape, out);
    } else if (const auto* nested = std::get_if<velm_dml::Boxed<velm_dml::DmlGroup>>(&child)) {
      add_text_boxes_of_group(**nested, out);
    }
  }
}

void add_anchors_of_blocks(const std::vector<std::pair<std::uint32_t, WmlBlock>>& blocks,
                           std::vector<const WmlAnchor*>& out);

// An anchor is listed before the anchors inside its text boxes. Together with
// add_anchors_of_blocks this recurses through drawings nested in text boxes of other drawings.
void add_anchor(const WmlAnchor& anchor, std::vector<const WmlAnchor*>& out) {
  out.push_back(&anchor);
  for (const WmlTextBoxBlocks& box : anchor.text_boxes) {
    if (box.blocks) add_anchors_of_blocks(box.blocks->blocks, out);
  }
}

void add_item_drawings(const std::vector<std::pair<std::uint32_t, WmlInline>>& items,
                       std::vector<const WmlAnchor*>& out) {
  // A selection can come without a drawing, in which case it adds nothing.
  const auto add_chosen = [&out](const AltSelection& selection) {
    if (selection.drawing) out.push_back(selection.drawing.get());
  };
  for (const auto& [position, item] : items) {
    if (const auto* run = std::get_if<WmlRun>(&item)) {
      for (const auto& [run_position, run_item] : run->items) {
        if (const auto* drawing = std::get_if<RunDrawing>(&run_item)) {
          out.push_back(&*drawing->anchor);
        } else if (const auto* selection = std::get_if<AltSelection>(&run_item)) {
          add_chosen(*selection);
        }
      }
    } else if (const auto* link = std::get_if<WmlHyperlink>(&item)) {
      add_item_drawings(link->items, out);
    } else if (const auto* selection = std::get_if<AltSelection>(&item)) {
      add_chosen(*selection);
    }
  }
}

void add_anchors_of_blocks(const std::vector<std::pair<std::uint32_t, WmlBlock>>& blocks,
                           std::vector<const WmlAnchor*>& out) {
  for (const auto& [position, block] : blocks) {
    if (const auto* paragraph = std::get_if<WmlParagraph>(&block)) {
      for (const WmlAnchor* anchor : paragraph_drawings(*paragraph)) add_anchor(*anchor, out);
    } else if (const auto* table = std::get_if<WmlTable>(&block)) {
      // Cells hold blocks themselves, so nested tables are covered by the same recursion, row by
      // row and cell by cell.
      for (const auto& [row_position, row] : table->rows) {
        for (const auto& [cell_position, cell] : row.cells) add_anchors_of_blocks(cell.blocks, out);
      }
    } else if (const auto* selection = std::get_if<AltSelection>(&block)) {
      if (selection->drawing) add_anchor(*selection->drawing, out);
    }
  }
}

}  // namespace

// Lists the drawings in the paragraph's own runs, links and alternate content, but does not look
// into text boxes. If drawing A has a text box that contains drawing B, this gives A, while
// anchors_of gives A and then B.
std::vector<const WmlAnchor*> paragraph_drawings(const WmlParagraph& paragraph) {
  std::vector<const WmlAnchor*> drawings;
  add_item_drawings(paragraph.items, drawings);
  return drawings;
}

std::vector<const WmlAnchor*> anchors_of(const std::vector<std::pair<std::uint32_t, WmlBlock>>& blocks) {
  std::vector<const WmlAnchor*> anchors;
  add_anchors_of_blocks(blocks, anchors);
  return anchors;
}

void read_blocks_opening_controls(WmlReader& reader, NodeId container,
                                  std::vector<std::pair<std::uint32_t, WmlBlock>>& out) {
  read_opening(reader, container, 0, out);
}

// Only direct children of wrap are searched. A polygon without a usable point gives an empty
// vector, which is distinct from nullopt for no polygon at all.
std::optional<std::vector<velm_dml::DmlPoint>> read_wrap_polygon(const XmlTree& tree, NodeId wrap) {
  for (const xt::XmlChild& child : tree.children_of(wrap)) {
    if (!child.is_element()) continue;
    const auto view = xt::element_view(tree, child.node);
    if (!view || !xt::name_local_is(*view, "wrapPolygon")) continue;
    std::vector<velm_dml::DmlPoint> points;
    for (const xt::XmlChild& point : tree.children_of(child.node)) {
      // The cap counts accepted points, not children, and cuts a longer polygon off instead of
      // rejecting it.
      if (points.size() >= kMaxPolygonPoints) break;
      if (!point.is_element()) continue;
      const auto element = xt::element_view(tree, point.node);
      if (!element || !(xt::name_local_is(*element, "start") || xt::name_local_is(*element, "lineTo"))) {
        continue;
      }
      const auto x = xt::attr_i64(*element, "x", kPolygonCoordMin, kPolygonCoordMax);
      const auto y = xt::attr_i64(*element, "y", kPolygonCoordMin, kPolygonCoordMax);
      // A point needs both coordinates; if either is missing or refused by attr_i64, the point is
      // left out and the rest are still read.
      if (x && y) points.push_back(velm_dml::DmlPoint{*x, *y});
    }
    return points;
  }
  return std::nullopt;
}

// The embedded relationship decides whether there is a picture; the crop is optional and comes
// from the same blipFill.
std::optional<WmlDrawingPicture> read_drawing_picture(const XmlTree& tree, NodeId drawing) {
  std::optional<std::string> embed;
  std::optional<velm_dml::SrcRect> crop;
  find_picture(tree, drawing, 0, embed, crop);
  if (!embed) return std::nullopt;
  return WmlDrawingPicture{std::move(*embed), crop};
}

std::vector<WmlTextBoxBlocks> read_text_boxes(const XmlTree& tree, const velm_dml::Drawing& drawing) {
  std::vector<NodeId> contents;
  if (const auto* shape = std::get_if<velm_dml::DmlShape>(&drawing.content)) {
    add_text_box_of_shape(*shape, contents);
  } else if (const auto* group = std::get_if<velm_dml::DmlGroup>(&drawing.content)) {
    add_text_boxes_of_group(*group, contents);
  }
  std::vector<WmlTextBoxBlocks> boxes;
  boxes.reserve(contents.size());
  for (const NodeId content : contents) {
    // A box is added even if its content could not be read: it then has an empty list, not a null
    // pointer, and the number of boxes matches that of the content nodes.
    boxes.push_back(
        WmlTextBoxBlocks{content, std::make_shared<const BlockList>(read_text_box_content(tree, content))});
  }
  return boxes;
}

// Compares node ids, so content must come from the tree the anchor was read from. The list remains
// owned by the anchor's box; null means that no box has this content.
const BlockList* text_box_blocks(const WmlAnchor& anchor, NodeId content) {
  for (const WmlTextBoxBlocks& box : anchor.text_boxes) {
    if (box.content == content) return box.blocks.get();
  }
  return nullptr;
}

}  // namespace velm_wml
