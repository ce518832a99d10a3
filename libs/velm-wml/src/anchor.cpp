// Drawings in runs: placement, wrap, extent and content; the drawing of a
// chosen alternate-content branch; the paragraphs of a text box. Elements and
// attributes are recognised by local name here, whatever their prefix.

#include <velm_base/number.hpp>
#include <velm_xmltree/space.hpp>

#include "access.hpp"
#include "drawing_values.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;
using detail::child_element;
using detail::children_of;
using detail::local_of;

namespace {

// Upper limit handed to attr_i64 for cx, cy and the four effect extents. For cx and cy the lower
// limit is 0, so a size read here is never negative, while an effect extent may be.
constexpr std::int64_t kMaxExtent = 27273042316900;
// Used for effect extents only. It is not the exact negative of kMaxExtent: its magnitude is 12700
// larger, so one cannot be derived from the other by changing the sign.
constexpr std::int64_t kMinEffectExtent = -27273042329600;

// A missing attribute and one that does not parse as an unsigned number both give 0, so callers
// cannot tell them from a written 0.
std::uint32_t u32_attr(const xt::XmlElement& view, std::string_view local) {
  auto value = xt::attr_value(view, local);
  if (!value) return 0;
  return velm_base::parse_unsigned<std::uint32_t>(*value).value_or(0);
}

// Only the exact texts "1" and "true" count as set; an absent attribute is false here, unlike an
// on/off element's val, where absence means on.
bool flag_attr(const xt::XmlElement& view, std::string_view local) {
  auto value = xt::attr_value(view, local);
  return value && (*value == "1" || *value == "true");
}

// The text between an element's tags as written in the source, decoded; none
// when the tags were rewritten or the bytes do not decode.
std::optional<std::string> source_text(const XmlTree& tree, NodeId node) {
  auto inner = xt::inner_source(tree, node);
  if (!inner) return std::nullopt;
  return xt::unescape_text(*inner);
}

// The position in kNames is cast straight to RelFrom, so the list must stay in the order of the
// enum's values: "column" gives value 1 and "page" value 6. A new name also needs the loop's bound
// of 12 raised.
std::optional<RelFrom> rel_from_text(std::string_view text) {
  static constexpr std::string_view kNames[] = {
      "character", "column",      "insideMargin", "leftMargin", "margin",    "outsideMargin",
      "page",      "rightMargin", "bottomMargin", "line",       "paragraph", "topMargin"};
  for (std::uint8_t i = 0; i < 12; ++i) {
    if (kNames[i] == text) return static_cast<RelFrom>(i);
  }
  return std::nullopt;
}

// The branch of an alternate-content child of an anchor to read positions
// from: its fallback, else its first choice.
std::optional<NodeId> position_branch(const XmlTree& tree, NodeId alternate) {
  std::optional<NodeId> first_choice;
  for (const auto& child : children_of(tree, alternate)) {
    const auto element = child_element(child);
    if (!element) continue;
    auto local = detail::element_local(tree, *element);
    if (!local) continue;
    // A fallback ends the search at once, even when a choice came before it; a choice is used only
    // after every child has been looked at.
    if (*local == "Fallback") return element;
    if (*local == "Choice" && !first_choice) first_choice = element;
  }
  return first_choice;
}

}  // namespace

// An absent value and an unknown word both become BothSides, so a wrap always gets a usable side.
WrapText parse_wrap_text(const std::optional<std::string>& value) {
  if (!value) return WrapText::BothSides;
  if (*value == "left") return WrapText::Left;
  if (*value == "right") return WrapText::Right;
  if (*value == "largest") return WrapText::Largest;
  return WrapText::BothSides;
}

// The default stays when relativeFrom is absent or not a known name. The children are read to the
// end without stopping, so align and posOffset may both be set, and of two elements with the same
// name the later one counts.
WmlPosition read_position(const XmlTree& tree, NodeId node, const xt::XmlElement& view,
                          RelFrom default_from) {
  WmlPosition position;
  position.relativeFrom = default_from;
  if (auto from = xt::attr_value(view, "relativeFrom")) {
    if (auto code = rel_from_text(*from)) position.relativeFrom = *code;
  }
  for (const auto& child : children_of(tree, node)) {
    const auto element = child_element(child);
    if (!element) continue;
    auto local = detail::element_local(tree, *element);
    if (!local) continue;
    if (*local == "align") {
      auto text = source_text(tree, *element);
      position.align =
          text ? std::optional<std::string>(std::string(velm_xmltree::trim_xml_space(*text))) : std::nullopt;
    } else if (*local == "posOffset") {
      auto text = source_text(tree, *element);
      // Cleared before parsing, so a later posOffset that cannot be read leaves no offset instead
      // of the earlier one's: "100" followed by "x" ends with none.
      position.posOffset.reset();
      if (text) {
        if (auto value = velm_base::parse_signed<std::int32_t>(velm_xmltree::trim_xml_space(*text)))
          position.posOffset = *value;
      }
    }
  }
  return position;
}

// Looks for the first inline or anchor among the direct children of the drawing. Without one, the
// result holds only the node and the picture. Otherwise the frame's own attributes are read first,
// then its children through read_child, and last the text boxes, which need the drawing found
// among those children.
WmlAnchor read_anchor(const XmlTree& tree, NodeId drawing) {
  WmlAnchor anchor;
  anchor.node = drawing;
  anchor.picture = read_drawing_picture(tree, drawing);
  std::optional<NodeId> frame;
  bool is_inline = false;
  for (const auto& child : children_of(tree, drawing)) {
    const auto element = child_element(child);
    if (!element) continue;
    auto local = detail::element_local(tree, *element);
    if (local && (*local == "inline" || *local == "anchor")) {
      frame = element;
      is_inline = *local == "inline";
      break;
    }
  }
  if (!frame) return anchor;

  anchor.inline_ = is_inline;
  bool polygon_wrap_seen = false;
  if (!is_inline) {
    WmlPlacement placement;
    if (auto view = xt::element_view(tree, *frame)) {
      placement.behindDoc = flag_attr(*view, "behindDoc");
      placement.locked = flag_attr(*view, "locked");
      placement.layoutInCell = flag_attr(*view, "layoutInCell");
      placement.allowOverlap = flag_attr(*view, "allowOverlap");
      placement.hidden = flag_attr(*view, "hidden");
      placement.relativeHeight = u32_attr(*view, "relativeHeight");
      placement.distT = u32_attr(*view, "distT");
      placement.distB = u32_attr(*view, "distB");
      placement.distL = u32_attr(*view, "distL");
      placement.distR = u32_attr(*view, "distR");
    }
    // Set even when the frame's attributes could not be viewed, because read_child takes a present
    // placement as the sign of an anchored frame and would otherwise skip positions and wraps.
    anchor.placement = placement;
  }

  // Stores one child of the frame by its local name. docPr, graphic and extent count for inline
  // and anchored frames alike; the other names need a placement. A repeated element overwrites
  // what the earlier one stored, except for the wrap polygon.
  const auto read_child = [&](NodeId node) {
    auto view = xt::element_view(tree, node);
    if (!view) return;
    const auto local = local_of(view->name);
    if (local == "docPr") {
      anchor.name = xt::attr_value(*view, "name");
    } else if (local == "graphic") {
      anchor.drawing = velm_dml::read_drawing(tree, node);
    } else if (local == "extent") {
      // Each size falls back to 0 by itself, so an unreadable cx does not lose a good cy.
      anchor.cx = xt::attr_i64(*view, "cx", 0, kMaxExtent).value_or(0);
      anchor.cy = xt::attr_i64(*view, "cy", 0, kMaxExtent).value_or(0);
    } else if (anchor.placement) {
      // Inline frames do not get here, since placement is filled only for an anchor and before the
      // first call.
      auto& placement = *anchor.placement;
      if (local == "positionH") {
        // The two axes differ in their default base: column for the horizontal position, paragraph
        // for the vertical one.
        placement.positionH = read_position(tree, node, *view, RelFrom::Column);
      } else if (local == "positionV") {
        placement.positionV = read_position(tree, node, *view, RelFrom::Paragraph);
      } else if (local == "effectExtent") {
        auto side = [&](std::string_view name) {
          return xt::attr_i64(*view, name, kMinEffectExtent, kMaxExtent).value_or(0);
        };
        // The order is left, top, right, bottom, and the sides are told apart by position alone.
        placement.effectExtent = {side("l"), side("t"), side("r"), side("b")};
      } else if (local == "wrapNone") {
        placement.wrap = WrapNone{};
      } else if (local == "wrapSquare") {
        // A square wrap has all four distances of its own, kept apart from the distances on the
        // anchor. Tight and through wraps carry only left and right, and top-and-bottom only those
        // two.
        placement.wrap =
            WrapSquare{parse_wrap_text(xt::attr_value(*view, "wrapText")), u32_attr(*view, "distT"),
                       u32_attr(*view, "distB"), u32_attr(*view, "distL"), u32_attr(*view, "distR")};
      } else if (local == "wrapTight" || local == "wrapThrough") {
        const WrapText text = parse_wrap_text(xt::attr_value(*view, "wrapText"));
        const std::uint32_t left = u32_attr(*view, "distL");
        const std::uint32_t right = u32_attr(*view, "distR");
        if (local == "wrapTight") {
          placement.wrap = WrapTight{text, left, right};
        } else {
          placement.wrap = WrapThrough{text, left, right};
        }
        // The polygon is the first such wrap's, whichever wrap is set last.
        if (!polygon_wrap_seen) {
          // Marked before the polygon is read, so a first wrap that yields no polygon still keeps
          // a later one from supplying it. With wrapTight followed by wrapThrough, the wrap is
          // WrapThrough but the polygon is wrapTight's.
          polygon_wrap_seen = true;
          anchor.wrap_polygon = read_wrap_polygon(tree, node);
        }
      } else if (local == "wrapTopAndBottom") {
        placement.wrap = WrapTopAndBottom{u32_attr(*view, "distT"), u32_attr(*view, "distB")};
      }
    }
  };
  for (const auto& child : children_of(tree, *frame)) {
    const auto element = child_element(child);
    if (!element) continue;
    // Word writes a position it expresses in newer markup (a percentage
    // offset) inside alternate content, with a plain offset in the
    // fallback: take the fallback's, else the first choice's.
    if (auto local = detail::element_local(tree, *element); local && *local == "AlternateContent") {
      if (const auto branch = position_branch(tree, *element)) {
        // Only the two positions are taken from the branch; a wrap or an extent inside it is
        // ignored. Since read_child overwrites, a position here replaces one read earlier on the
        // same axis, and a later one replaces it.
        for (const auto& inner : children_of(tree, *branch)) {
          const auto inner_element = child_element(inner);
          if (!inner_element) continue;
          auto inner_local = detail::element_local(tree, *inner_element);
          if (inner_local && (*inner_local == "positionH" || *inner_local == "positionV")) {
            read_child(*inner_element);
          }
        }
      }
      // The AlternateContent element itself must not reach read_child, whether or not a branch was
      // found.
      continue;
    }
    read_child(*element);
  }
  if (anchor.drawing) anchor.text_boxes = read_text_boxes(tree, *anchor.drawing);
  return anchor;
}

bool is_choice(const XmlTree& tree, NodeId node) {
  auto local = detail::element_local(tree, node);
  return local && *local == "Choice";
}

// Searches depth first in document order. The depth counts the levels of descendants still
// allowed, so 1 looks at the children only, and it bounds the recursion on deeply nested markup.
std::optional<NodeId> find_drawing(const XmlTree& tree, NodeId node, std::uint32_t depth) {
  if (depth == 0) return std::nullopt;
  for (const auto& child : children_of(tree, node)) {
    const auto element = child_element(child);
    if (!element) continue;
    auto local = detail::element_local(tree, *element);
    if (local && *local == "drawing") return element;
    if (auto found = find_drawing(tree, *element, depth - 1)) return found;
  }
  return std::nullopt;
}

// Returns the nodes from start down to target, both included. Each call puts its own node in front
// as the recursion unwinds, so the outermost comes first. At depth 0 the node itself is still
// compared, so a depth of 16 reaches a target 16 levels below start.
std::optional<std::vector<NodeId>> find_path(const XmlTree& tree, NodeId start, NodeId target,
                                             std::uint32_t depth) {
  if (start == target) return std::vector<NodeId>{start};
  if (depth == 0) return std::nullopt;
  for (const auto& child : children_of(tree, start)) {
    const auto element = child_element(child);
    if (!element) continue;
    if (auto path = find_path(tree, *element, target, depth - 1)) {
      path->insert(path->begin(), start);
      return path;
    }
  }
  return std::nullopt;
}

// Gives none when the selection is not a choice, its node is not in the tree, the choice number is
// past the last Choice, or that branch has no drawing within eight levels.
std::optional<WmlAnchor> wml_read_choice_drawing(const XmlTree& tree, const AltSelection& selection) {
  if (selection.kind != AltKind::Choice || !detail::is_node(tree, selection.node)) return std::nullopt;
  std::uint64_t seen = 0;
  for (const auto& child : children_of(tree, selection.node)) {
    const auto element = child_element(child);
    if (!element || !is_choice(tree, *element)) continue;
    // Only Choice elements are counted, from zero: among Choice, Fallback, Choice, number 1 is the
    // last element. A chosen branch without a drawing ends the search; no other branch is tried.
    if (seen++ != selection.choice) continue;
    const auto drawing = find_drawing(tree, *element, 8);
    if (!drawing) return std::nullopt;
    return read_anchor(tree, *drawing);
  }
  return std::nullopt;
}

// Any failure, such as no root, no path to the container or an element that cannot be entered,
// gives an empty list, which looks the same as a container without paragraphs.
std::vector<WmlParagraph> wml_read_blocks_at(const XmlTree& tree, NodeId start, NodeId container) {
  std::vector<WmlParagraph> paragraphs;
  if (!tree.root) return paragraphs;
  const auto path = find_path(tree, start, container, 16);
  if (!path) return paragraphs;
  WmlReader ctx = make_plain_reader(tree);
  // The scopes of the root and of every element on the path stay open while
  // the container is read.
  std::vector<EnteredElement> open;
  // One place for the root and one for each step, so the vector does not reallocate and move
  // scopes that are already open.
  open.reserve(path->size() + 1);
  auto root = enter_element(ctx, *tree.root);
  if (!root) return paragraphs;
  open.push_back(std::move(*root));
  for (const NodeId step : *path) {
    // The path ends with the container, so the container's own scope is open too when read_blocks
    // runs.
    auto entered = enter_element(ctx, step);
    if (!entered) return paragraphs;
    open.push_back(std::move(*entered));
  }
  auto list = read_blocks(ctx, container, false);
  for (auto& [position, block] : list.blocks) {
    // Blocks of other kinds, such as tables, are dropped, and the paragraphs keep their order.
    // Moving them out is fine because the list is local.
    if (auto* paragraph = std::get_if<WmlParagraph>(&block)) paragraphs.push_back(std::move(*paragraph));
  }
  return paragraphs;
}

}  // namespace velm_wml
