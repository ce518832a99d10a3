// Anchored drawings placed during paragraph flow.

#include "drawing_place.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <velm_dml/geom/preset.hpp>

#include "floats.hpp"
#include "overloaded.hpp"
#include "text_box.hpp"

namespace velm_layout {
namespace {

namespace wml = velm_wml;
namespace dml = velm_dml;

// Places a paragraph's anchored drawings on their pages and records the areas that text wraps
// around. `place_anchored_drawings` matches each spot to its anchor, takes the area already
// registered or computes a new one, adds shapes or an image to the page, then stores the area
// among the cursor's floats. The area travels by reference, so a text box that grows enlarges it
// before it is stored. Page positions are in twips, while drawing sizes and distances arrive in
// EMU, 635 to the twip. The outcome tells the caller whether lines must be built again.
constexpr float kWrapSpace = 21600.0f;
// At 635 EMU to the twip this is 15 twips, the same width as `kStyleLineWidth`.
constexpr std::int64_t kDefaultLineWidthEmu = 9525;
constexpr float kStyleLineWidth = 15.0f;
// The largest signed 32-bit value; higher stacking values are capped to it.
constexpr std::uint32_t kMaxZOrder = 2147483647u;

struct Range {
  float start = 0;
  float end = 0;
};

// Picks the span the position is relative to and passes it to `anchor_position`. Kinds without a
// case keep the column's span. On a page 12000 wide with side margins of 1440, `Margin` runs from
// 1440 to 10560.
float horizontal_position(const wml::WmlPosition& position, const AnchorFrame& frame, float spot_x, float w) {
  const SectionLayout& s = *frame.section;
  Range range{frame.column_x, frame.column_x + frame.column_width};
  switch (position.relativeFrom) {
    case wml::RelFrom::InsideMargin:
    case wml::RelFrom::LeftMargin:
      range = {0, s.margin_left};
      break;
    case wml::RelFrom::Margin:
      range = {s.margin_left, s.page_w - s.margin_right};
      break;
    case wml::RelFrom::OutsideMargin:
    case wml::RelFrom::RightMargin:
      range = {s.page_w - s.margin_right, s.page_w};
      break;
    case wml::RelFrom::Page:
      range = {0, s.page_w};
      break;
    case wml::RelFrom::Character: {
      // A character spot is a point and not a span, so it is handled here. An offset wins over
      // alignment; otherwise right alignment puts the box's right edge on the spot. For a spot at
      // 3000 and a width of 800, right gives 2200 and center 2600.
      if (position.posOffset) return spot_x + emu_to_twips(*position.posOffset);
      const std::string align = position.align.value_or("");
      if (align == "right" || align == "outside") return spot_x - w;
      if (align == "center") return spot_x - w / 2;
      return spot_x;
    }
    default:
      break;
  }
  return anchor_position(position, range.start, range.end, w);
}

float vertical_position(const wml::WmlPosition& position, const AnchorFrame& frame, float spot_y, float h) {
  const SectionLayout& s = *frame.section;
  Range range;
  switch (position.relativeFrom) {
    case wml::RelFrom::InsideMargin:
    case wml::RelFrom::TopMargin:
      range = {0, s.margin_top};
      break;
    case wml::RelFrom::Margin:
      range = {s.margin_top, s.page_h - s.margin_bottom};
      break;
    case wml::RelFrom::OutsideMargin:
    case wml::RelFrom::BottomMargin:
      range = {s.page_h - s.margin_bottom, s.page_h};
      break;
    case wml::RelFrom::Page:
      range = {0, s.page_h};
      break;
    case wml::RelFrom::Line:
      // The band starts at the spot's own height but is as tall as the frame's
      // `first_line_height`.
      range = {spot_y, spot_y + frame.first_line_height};
      break;
    default:
      // Relative to the paragraph: its first line, alignment not applied.
      return frame.first_y + (position.posOffset ? emu_to_twips(*position.posOffset) : 0.0f);
  }
  return anchor_position(position, range.start, range.end, h);
}

WrapSide side_of(wml::WrapText text) {
  switch (text) {
    case wml::WrapText::Left:
      return WrapSide::Left;
    case wml::WrapText::Right:
      return WrapSide::Right;
    case wml::WrapText::Largest:
      return WrapSide::Largest;
    case wml::WrapText::BothSides:
      break;
  }
  return WrapSide::Both;
}

// The form to which the different wrap kinds are reduced. Distances are in EMU, and the defaults
// describe a drawing that text does not wrap around.
struct WrapFacts {
  WrapSide side = WrapSide::None;
  std::uint32_t dist_t = 0, dist_b = 0, dist_l = 0, dist_r = 0;
  bool polygon = false;
};

// Distances can come from both the wrap and the placement, and the larger one counts for each
// edge: 0 from the wrap and 114300 from the placement give 114300. Tight and through wraps bring
// no top or bottom distance, so theirs come from the placement.
WrapFacts wrap_facts(const wml::WmlPlacement& placement) {
  WrapFacts f;
  std::visit(
      Overloaded{
          [&](const wml::WrapNone&) {},
          [&](const wml::WrapSquare& w) {
            f = WrapFacts{side_of(w.wrapText), w.distT, w.distB, w.distL, w.distR, false};
          },
          [&](const wml::WrapTight& w) { f = WrapFacts{side_of(w.wrapText), 0, 0, w.distL, w.distR, true}; },
          [&](const wml::WrapThrough& w) {
            f = WrapFacts{side_of(w.wrapText), 0, 0, w.distL, w.distR, true};
          },
          [&](const wml::WrapTopAndBottom& w) {
            f = WrapFacts{WrapSide::TopAndBottom, w.distT, w.distB, 0, 0, false};
          },
      },
      placement.wrap);
  // A drawing behind the text leaves the lines alone whatever wrap it names. Its area is still
  // registered, so a later pass finds it again.
  if (placement.behindDoc) f.side = WrapSide::None;
  f.dist_t = std::max(f.dist_t, placement.distT);
  f.dist_b = std::max(f.dist_b, placement.distB);
  f.dist_l = std::max(f.dist_l, placement.distL);
  f.dist_r = std::max(f.dist_r, placement.distR);
  return f;
}

// The area of a drawing not registered yet; none when it has no size.
std::optional<FloatArea> new_area(const wml::WmlAnchor& anchor, const FloatAnchorPos& spot,
                                  const AnchorFrame& frame) {
  const wml::WmlPlacement& placement = *anchor.placement;
  // A negative extent from a file counts as none; a line has one of zero.
  const float w = std::max(emu_to_twips(anchor.cx), 0.0f);
  const float h = std::max(emu_to_twips(anchor.cy), 0.0f);
  if (w <= 0 && h <= 0) return std::nullopt;
  const auto [x0, y0] = anchored_box_origin(placement, frame, FloatPoint{spot.x, spot.y}, w, h);
  const WrapFacts wrap = wrap_facts(placement);
  const float top = emu_distance_to_twips(wrap.dist_t);
  const float bottom = emu_distance_to_twips(wrap.dist_b);
  const float left = emu_distance_to_twips(wrap.dist_l);
  const float right = emu_distance_to_twips(wrap.dist_r);
  // Negative effect extents count as zero, so they cannot pull the wrap rectangle inside the box.
  const float effect_l = std::max(emu_to_twips(placement.effectExtent.l), 0.0f);
  const float effect_t = std::max(emu_to_twips(placement.effectExtent.t), 0.0f);
  const float effect_r = std::max(emu_to_twips(placement.effectExtent.r), 0.0f);
  const float effect_b = std::max(emu_to_twips(placement.effectExtent.b), 0.0f);

  FloatArea area;
  area.box_rect = FloatRect{x0, y0, x0 + w, y0 + h};
  // Each edge moves out by its distance plus its effect extent. With the box starting at x 1000, a
  // left distance of 180 and an extent of 20, wrapping starts at 800 and `gap_left` is 200.
  area.wrap_rect = FloatRect{x0 - left - effect_l, y0 - top - effect_t, x0 + w + right + effect_r,
                             y0 + h + bottom + effect_b};
  area.gap_left = left + effect_l;
  area.gap_right = right + effect_r;
  area.page = frame.first_page;
  area.key = anchor.node.value;
  area.tree = frame.tree;
  area.side = wrap.side;
  if (wrap.polygon) {
    if (auto points = wrap_polygon(anchor)) {
      // Polygon coordinates are parts of 21600 across the box and not lengths: with `x0` 1000 and
      // `w` 2000, an x of 10800 lands at 2000.
      for (FloatPoint& p : *points) p = FloatPoint{x0 + w * p.x / kWrapSpace, y0 + h * p.y / kWrapSpace};
      area.polygon = std::move(points);
    }
  }
  return area;
}

std::optional<PackedRgb> rgb_of(std::uint32_t argb) { return static_cast<PackedRgb>(argb & 0x00FFFFFFu); }

// The colour a style reference gives, when it gives one.
std::optional<PackedRgb> style_ref_color(const std::optional<dml::StyleRef>& ref, const LayoutContext& ctx) {
  // Index 0 is treated as no style, even when the reference carries a colour.
  if (!ref || !ref->idx || *ref->idx == 0 || !ref->color) return std::nullopt;
  return rgb_of(shape_color_argb(*ref->color, ctx.theme_colors));
}

// Builds the shape's path at its place on the page, from custom geometry or from a preset found by
// name. The box is turned back into EMU for this, so 1440 twips become 914400. A shape without
// geometry or with an unknown preset name gives no outline, and the caller then keeps it only for
// its text.
std::optional<ShapeOutline> outline_of(const dml::DmlShape& shape, const FloatRect& box) {
  if (!shape.props.geometry) return std::nullopt;
  const auto w = static_cast<std::int64_t>(std::llround(static_cast<double>(box.x1 - box.x0) * 635.0));
  const auto h = static_cast<std::int64_t>(std::llround(static_cast<double>(box.y1 - box.y0) * 635.0));
  return std::visit(Overloaded{
                        [&](const dml::geom::ShapeDef& custom) -> std::optional<ShapeOutline> {
                          return shape_page_path(custom, w, h, {}, box.x0, box.y0);
                        },
                        [&](const dml::PresetGeometry& preset) -> std::optional<ShapeOutline> {
                          dml::geom::ensure_preset_shapes();
                          const auto& table = dml::geom::preset_shapes();
                          const auto found = table.find(preset.prst);
                          if (found == table.end()) return std::nullopt;
                          std::vector<dml::geom::AdjustValue> adjust;
                          adjust.reserve(preset.adjust.size());
                          for (const auto& [name, value] : preset.adjust) adjust.push_back({name, value});
                          return shape_page_path(found->second, w, h, adjust, box.x0, box.y0);
                        },
                    },
                    *shape.props.geometry);
}

}  // namespace

void add_anchored_shape(LayoutContext& ctx, const velm_xmltree::XmlTree& tree, const dml::DmlShape& shape,
                        const wml::WmlAnchor& anchor, FloatArea& area, bool grow, LayoutPage& page) {
  // Text is laid out before anything is placed, because its growth decides the final box that the
  // position, size and outline are read from. Box and wrap rectangle grow by the same amounts,
  // which keeps the gaps between them.
  TextBoxLayout text = layout_text_box(ctx, tree, anchor, shape, area.box_rect);
  if (grow) {
    area.box_rect.x1 += text.grow_right;
    area.box_rect.y1 += text.grow_down;
    area.wrap_rect.x1 += text.grow_right;
    area.wrap_rect.y1 += text.grow_down;
  }
  PlacedShape placed;
  placed.drawing_id = anchor.node.value;
  placed.x = area.box_rect.x0;
  placed.y = area.box_rect.y0;
  placed.w = area.box_rect.x1 - area.box_rect.x0;
  placed.h = area.box_rect.y1 - area.box_rect.y0;
  placed.behind_text = anchor.placement->behindDoc;
  placed.z_order = std::min(anchor.placement->relativeHeight, kMaxZOrder);
  placed.outline = outline_of(shape, area.box_rect);
  const std::optional<dml::StyleRef> fill_ref = shape.style ? shape.style->fill_ref : std::nullopt;
  const std::optional<dml::StyleRef> line_ref = shape.style ? shape.style->ln_ref : std::nullopt;
  // With no outline there is nothing to fill or stroke, so the shape is worth placing only if it
  // has text.
  if (!placed.outline) {
    if (!text.content) return;
  } else {
    // The shape's own solid colour comes first. `NoFill` leaves the fill empty and also keeps the
    // style out; any other kind, or a solid fill without a colour, falls back to the style
    // reference.
    const dml::DmlFill& fill = shape.props.fill;
    if (fill.kind == dml::DmlFill::Kind::Solid && fill.color) {
      placed.fill = rgb_of(shape_color_argb(*fill.color, ctx.theme_colors));
    } else if (fill.kind != dml::DmlFill::Kind::NoFill) {
      placed.fill = style_ref_color(fill_ref, ctx);
    }
    // A line of its own follows the same order for its colour, and its width is set even if no
    // colour results. The style alone decides only when the shape has no line at all.
    if (const auto& line = shape.props.line) {
      if (line->fill.kind == dml::DmlFill::Kind::Solid && line->fill.color) {
        placed.line = rgb_of(shape_color_argb(*line->fill.color, ctx.theme_colors));
      } else if (line->fill.kind != dml::DmlFill::Kind::NoFill) {
        placed.line = style_ref_color(line_ref, ctx);
      }
      placed.line_width = emu_to_twips(line->width.value_or(kDefaultLineWidthEmu));
    } else if ((placed.line = style_ref_color(line_ref, ctx))) {
      placed.line_width = kStyleLineWidth;
    }
  }
  placed.text = std::move(text.content);
  // Images inside the text box go into the page's own list and are not kept in the placed shape.
  for (const PlacedImage& image : text.images) page.images.push_back(image);
  page.shapes.push_back(std::move(placed));
}

namespace {

// A group's child coordinate space laid onto its box on the page.
struct GroupSpace {
  FloatRect box;
  double child_x = 0;
  double child_y = 0;
  double scale_x = 1.0 / 635.0;  // twips per child unit
  double scale_y = 1.0 / 635.0;
};

// Works out how child units map onto the box: a box 2000 twips wide over a child extent of 4000
// gives a scale of 0.5. A missing child offset or extent is replaced by the group's own. Without a
// transform, or with an extent of zero or less, the scale stays at 1/635, which reads child units
// as EMU.
GroupSpace group_space(const dml::DmlGroup& group, const FloatRect& box) {
  GroupSpace space;
  space.box = box;
  if (!group.xfrm) return space;
  const dml::DmlXfrm& xfrm = *group.xfrm;
  const dml::DmlPoint child_off = xfrm.ch_off.value_or(xfrm.off);
  const dml::DmlSize child_ext = xfrm.ch_ext.value_or(xfrm.ext);
  space.child_x = static_cast<double>(child_off.x);
  space.child_y = static_cast<double>(child_off.y);
  if (child_ext.cx > 0)
    space.scale_x = static_cast<double>(box.x1 - box.x0) / static_cast<double>(child_ext.cx);
  if (child_ext.cy > 0)
    space.scale_y = static_cast<double>(box.y1 - box.y0) / static_cast<double>(child_ext.cy);
  return space;
}

// Takes the member's offset from the child origin, scales it and adds the box's corner. With the
// box at 1000, a child origin of 500 and a scale of 0.5, a member at 1500 that is 800 wide lands
// at 1500 and is 400 wide. Negative extents count as zero.
FloatRect member_box(const GroupSpace& space, const dml::DmlXfrm& xfrm) {
  const auto x =
      static_cast<float>(space.box.x0 + (static_cast<double>(xfrm.off.x) - space.child_x) * space.scale_x);
  const auto y =
      static_cast<float>(space.box.y0 + (static_cast<double>(xfrm.off.y) - space.child_y) * space.scale_y);
  const auto w =
      static_cast<float>(static_cast<double>(std::max<std::int64_t>(xfrm.ext.cx, 0)) * space.scale_x);
  const auto h =
      static_cast<float>(static_cast<double>(std::max<std::int64_t>(xfrm.ext.cy, 0)) * space.scale_y);
  return FloatRect{x, y, x + w, y + h};
}

// Members keep the size the group gives them: a text box does not grow.
void add_group(LayoutContext& ctx, const velm_xmltree::XmlTree& tree, const dml::DmlGroup& group,
               const wml::WmlAnchor& anchor, const FloatRect& box, LayoutPage& page) {
  const GroupSpace space = group_space(group, box);
  for (const dml::GroupChild& child : group.children) {
    std::visit(Overloaded{
                   [&](const dml::DmlShape& shape) {
                     // Without a transform a member has no place in the child space, so it is
                     // skipped, as is a nested group below.
                     if (!shape.props.xfrm) return;
                     FloatArea member;
                     member.box_rect = member_box(space, *shape.props.xfrm);
                     // Members share the group's anchor, and with it the drawing id, stacking
                     // value and behind-text flag. `member` is a throwaway area, so the area
                     // registered for the group stays as it was.
                     add_anchored_shape(ctx, tree, shape, anchor, member, false, page);
                   },
                   [&](const dml::Boxed<dml::DmlGroup>& nested) {
                     if (!nested->xfrm) return;
                     // The nested group's box on the page becomes the box for its own child space,
                     // so scales compound with each level.
                     add_group(ctx, tree, *nested, anchor, member_box(space, *nested->xfrm), page);
                   },
                   [](const dml::DmlPicture&) {},
                   [](const dml::OpaqueMember&) {},
               },
               child);
  }
}

void add_drawing(LayoutContext& ctx, const velm_xmltree::XmlTree& tree, const wml::WmlAnchor& anchor,
                 FloatArea& area, bool grow, LayoutPage& page) {
  if (!anchor.drawing) return;
  if (add_anchored_shapes(ctx, tree, anchor, area, grow, page)) return;
  // `ctx.media` is dereferenced here, so it must be set before a drawing that is neither shape nor
  // group gets this far.
  if (find_picture(*anchor.drawing, *ctx.media)) {
    const FloatRect& b = area.box_rect;
    page.images.push_back(PlacedImage{anchor.node.value, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0,
                                      std::min(anchor.placement->relativeHeight, kMaxZOrder)});
  }
}

}  // namespace

// True means that the drawing is a shape or a group, not that something reached the page: a shape
// with neither outline nor text also returns true, and so is not tried as a picture.
bool add_anchored_shapes(LayoutContext& ctx, const velm_xmltree::XmlTree& tree, const wml::WmlAnchor& anchor,
                         FloatArea& area, bool grow, LayoutPage& page) {
  if (!anchor.drawing) return false;
  if (const auto* shape = std::get_if<dml::DmlShape>(&anchor.drawing->content)) {
    add_anchored_shape(ctx, tree, *shape, anchor, area, grow, page);
    return true;
  }
  if (const auto* group = std::get_if<dml::DmlGroup>(&anchor.drawing->content)) {
    add_group(ctx, tree, *group, anchor, area.box_rect, page);
    return true;
  }
  return false;
}

FloatPoint anchored_box_origin(const velm_wml::WmlPlacement& placement, const AnchorFrame& frame,
                               FloatPoint spot, float width, float height) {
  return FloatPoint{horizontal_position(placement.positionH, frame, spot.x, width),
                    vertical_position(placement.positionV, frame, spot.y, height)};
}

// Holds a pointer to the anchor, so the paragraph must outlive the index. For a repeated node the
// first anchor stays.
void ParagraphAnchors::add(const velm_wml::WmlAnchor& anchor) {
  by_node_.emplace(anchor.node.value, &anchor);
}

ParagraphAnchors paragraph_anchors(const velm_wml::WmlParagraph& paragraph) {
  ParagraphAnchors anchors;
  for (const velm_wml::WmlAnchor* anchor : velm_wml::paragraph_drawings(paragraph)) anchors.add(*anchor);
  return anchors;
}

// Returns the points in the polygon's own units, which `new_area` scales to the box. Fewer than
// three points enclose nothing and give no polygon. The ring is closed by repeating the first
// point unless the last already equals it, so an open triangle comes back as four points.
std::optional<std::vector<FloatPoint>> wrap_polygon(const velm_wml::WmlAnchor& anchor) {
  if (!anchor.wrap_polygon || anchor.wrap_polygon->size() < 3) return std::nullopt;
  std::vector<FloatPoint> points;
  points.reserve(anchor.wrap_polygon->size() + 1);
  for (const velm_dml::DmlPoint& p : *anchor.wrap_polygon) {
    points.push_back(FloatPoint{static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  if (points.back() != points.front()) points.push_back(points.front());
  return points;
}

DrawingOutcome place_anchored_drawings(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                       std::span<const InlineFloat> floats, const ParagraphAnchors& anchors,
                                       std::span<const FloatAnchorPos> spots, const AnchorFrame& frame,
                                       PageCursor& cursor) {
  DrawingOutcome outcome;
  for (const FloatAnchorPos& spot : spots) {
    if (spot.float_index >= floats.size()) continue;
    const std::uint64_t id = floats[spot.float_index].drawing.drawing_id;
    // Checked before narrowing: 4294967297 would otherwise become 1 and could match a different
    // node.
    if (id > std::numeric_limits<std::uint32_t>::max()) continue;
    const auto found = anchors.find(static_cast<std::uint32_t>(id));
    if (found == anchors.end()) continue;
    const wml::WmlAnchor& anchor = *found->second;
    // An inline drawing is never a float, even when an area carries its key.
    if (anchor.inline_ || !anchor.placement) continue;
    // The tree is compared along with the node number, because the same number can occur in
    // another tree.
    const auto registered = std::ranges::find_if(cursor.floats, [&](const FloatArea& a) {
      return a.key == anchor.node.value && a.tree == frame.tree;
    });
    FloatArea area;
    const bool reused = registered != cursor.floats.end();
    // A registered area keeps the page and box of its earlier placement, so placing the paragraph
    // again does not move the drawing.
    if (reused) {
      registered->carried = 0;
      area = *registered;
    } else if (auto fresh = new_area(anchor, spot, frame)) {
      area = std::move(*fresh);
    } else {
      continue;
    }
    while (area.page >= cursor.pages.size()) cursor.pages.emplace_back();
    // Only a new area may grow. A registered one already includes its text's growth, and growing
    // it on every pass would enlarge it again and again.
    add_drawing(ctx, tree, anchor, area, !reused, cursor.pages[area.page]);
    area.carried = 0;
    if (area.side != WrapSide::None) {
      outcome.rebuild_lines = true;
      // Reports the first new area that starts above the paragraph's first line on its first page,
      // for example at 900 with `first_y` at 1200, since it reaches into space above this
      // paragraph. Reused areas do not count, so a drawing already registered does not ask for
      // another restart. The copy is taken here because the area is moved away below.
      if (!outcome.restart && !reused && area.page == frame.first_page && area.wrap_rect.y0 < frame.first_y) {
        outcome.restart = area;
      }
    }
    upsert_float_area(cursor.floats, std::move(area));
  }
  return outcome;
}

}  // namespace velm_layout
