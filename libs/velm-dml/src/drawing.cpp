// The DrawingML drawing reader. Elements are matched by local name; every
// element read pushes its own namespace declarations so attributes resolve
// in the scope they were written in.

#include "velm_dml/drawing.hpp"

#include <algorithm>

#include "velm_base/number.hpp"
#include "velm_dml/geom/preset.hpp"
#include "velm_xmltree/node.hpp"

#include "text_util.hpp"

namespace velm_dml {

namespace xt = velm_xmltree;

namespace {

// Bounds for off and chOff positions; ext and chExt share the upper bound but start at 0. The two
// are not mirror images, so one cannot be had by negating the other.
constexpr std::int64_t kCoordMin = -27273042329600;
constexpr std::int64_t kCoordMax = 27273042316900;
// Numbers are parsed as 64-bit and held to this range, so the later casts to std::int32_t for
// rotations and crop edges cannot lose bits.
constexpr std::int64_t kI32Min = -2147483648LL;
constexpr std::int64_t kI32Max = 2147483647LL;

// One element being read: its resolved attributes (what is not taken stays
// for writing back) and its scope, popped when the reading ends.
class Entered {
 public:
  // An id past the end of the tree, or a node that is not an element, leaves the object empty with
  // no scope pushed; callers have to check ok() before using it.
  Entered(DmlReadContext& context, NodeId node) {
    if (node.value >= context.tree.nodes.size()) return;
    auto view = xt::element_view(context.tree, node);
    if (!view) return;
    // Pushed before resolve_element runs, because an element's own xmlns declarations already
    // apply to its own name and attributes.
    scope_ = xt::NsScope(context.scopes, xt::collect_ns_decls(*view));
    element_ = xt::resolve_element(*view, context.scopes);
    local_ = std::string(xt::element_local_name(*view));
  }

  // The active scope doubles as the success flag: both early returns of the constructor happen
  // before it is set.
  bool ok() const { return scope_.active(); }
  const std::string& local() const { return local_; }
  // Handed out as a mutable reference: readers append the leftover attributes of child elements
  // here and move the whole element out as their last step.
  xt::ResolvedElement& element() { return element_; }

  // Removes every attribute with this local name (any namespace) and gives
  // the first one's value.
  std::optional<std::string> take(std::string_view local) {
    std::optional<std::string> value;
    auto& attrs = element_.attrs;
    for (auto it = attrs.begin(); it != attrs.end();) {
      if (it->local == local) {
        if (!value) value = std::move(it->value);
        // erase returns the iterator after the removed entry, so the loop advances by itself only
        // when nothing was removed. The value was moved out just before, as the entry is gone
        // afterwards.
        it = attrs.erase(it);
      } else {
        ++it;
      }
    }
    return value;
  }

  // The attribute leaves the list even if its text is then rejected, so a caller sees the same
  // empty result for a missing and for an unreadable number, and the bad text is not among the
  // leftovers.
  std::optional<std::int64_t> take_i64(std::string_view local, std::int64_t minimum, std::int64_t maximum) {
    const auto text = take(local);
    if (!text) return std::nullopt;
    return detail::parse_i64_in_range(*text, minimum, maximum);
  }

  // The match is exact: "1" and "true" give true, while a missing attribute, "0", "false" or
  // "TRUE" give false.
  bool take_bool(std::string_view local) {
    const auto text = take(local);
    return text && (*text == "1" || *text == "true");
  }

 private:
  xt::ResolvedElement element_;
  std::string local_;
  xt::NsScope scope_;
};

// Gives an empty string for an invalid id or a non-element, which then matches none of the element
// names the readers compare with.
std::string local_name_of(const xt::XmlTree& tree, NodeId node) {
  if (node.value >= tree.nodes.size()) return {};
  const auto view = xt::element_view(tree, node);
  return view ? std::string(xt::element_local_name(*view)) : std::string{};
}

// Calls f(position, node, local name) for each element child.
template <typename F>
void for_each_positioned_child(const xt::XmlTree& tree, NodeId node, F&& f) {
  // Counts elements only, and counts them whether or not f makes use of them. In <a/>text<b/> the
  // element b gets 1, so a position kept in other_children is the child's place among all its
  // element siblings.
  std::uint32_t position = 0;
  for (const auto& child : tree.children_of(node)) {
    if (!child.is_element()) continue;
    f(position, child.node, local_name_of(tree, child.node));
    ++position;
  }
}

// Does not look for an equal name already in the list, so attributes from several children can
// stand side by side under one name.
void append_attrs(xt::ResolvedElement& to, std::vector<xt::ResolvedAttr>&& attrs) {
  for (auto& a : attrs) to.attrs.push_back(std::move(a));
}

// Returns a default line with no node set if the element cannot be entered; the other struct
// readers here follow the same pattern.
DmlLine read_line(DmlReadContext& context, NodeId node) {
  DmlLine line;
  Entered e(context, node);
  if (!e.ok()) return line;
  line.node = node;
  // The line's own attributes are taken before the children are visited, because headEnd and
  // tailEnd append leftovers to the same list. Taken later, the w="med" of an arrow head would be
  // removed as if it were the line's width.
  line.width = e.take_i64("w", 0, 20116800);
  line.cap = e.take("cap");
  line.cmpd = e.take("cmpd");
  for_each_positioned_child(
      context.tree, node, [&](std::uint32_t position, NodeId child, const std::string& name) {
        // read_fill gives nothing for an element that is not a fill, so it serves as the test as
        // well as the reader. If several fills occur, the last one stays.
        if (auto fill = read_fill(context.tree, child)) {
          line.fill = std::move(*fill);
          return;
        }
        if (name == "headEnd" || name == "tailEnd" || name == "prstDash") {
          // Only one attribute becomes a field and the rest move up to the line's element:
          // <headEnd type="triangle" w="med"/> sets head_end to "triangle" and leaves w="med" in
          // the attribute list.
          auto read = read_child_attr(context, child, name == "prstDash" ? "val" : "type");
          if (!read) return;
          auto& field = name == "headEnd" ? line.head_end : (name == "tailEnd" ? line.tail_end : line.dash);
          // A repeated element overwrites the earlier value, and one without the attribute sets
          // the field back to empty.
          field = std::move(read->first);
          append_attrs(e.element(), std::move(read->second));
          return;
        }
        line.other_children.emplace_back(position, child);
      });
  // Has to come after the child loop, which is still appending to this element.
  line.element = std::move(e.element());
  return line;
}

DmlBodyProps read_body_props(DmlReadContext& context, NodeId node) {
  DmlBodyProps body;
  Entered e(context, node);
  if (!e.ok()) return body;
  body.node = node;
  // The default applies only when no number was read; an explicit 0 stays 0, and negative insets
  // are within the range.
  body.layout.l_ins = e.take_i64("lIns", kI32Min, kI32Max).value_or(kDefaultInsetLeftRight);
  body.layout.t_ins = e.take_i64("tIns", kI32Min, kI32Max).value_or(kDefaultInsetTopBottom);
  body.layout.r_ins = e.take_i64("rIns", kI32Min, kI32Max).value_or(kDefaultInsetLeftRight);
  body.layout.b_ins = e.take_i64("bIns", kI32Min, kI32Max).value_or(kDefaultInsetTopBottom);
  const auto anchor = e.take("anchor");
  // Any other text, and a missing attribute, leaves the anchor at the default of the layout.
  if (anchor == "ctr") {
    body.layout.anchor = TextAnchor::Center;
  } else if (anchor == "b") {
    body.layout.anchor = TextAnchor::Bottom;
  } else if (anchor == "just") {
    body.layout.anchor = TextAnchor::Justified;
  } else if (anchor == "dist") {
    body.layout.anchor = TextAnchor::Distributed;
  }
  body.layout.anchor_ctr = e.take_bool("anchorCtr");
  // True unless the text is exactly "none". A missing attribute compares unequal too, so wrapping
  // is on by default.
  body.layout.wrap = e.take("wrap") != std::optional<std::string>("none");
  body.layout.vert = e.take("vert");
  body.layout.upright = e.take_bool("upright");
  for_each_positioned_child(
      context.tree, node, [&](std::uint32_t position, NodeId child, const std::string& name) {
        if (name == "noAutofit" || name == "normAutofit" || name == "spAutoFit") {
          // Entered for all three kinds, although only normAutofit has numbers to take, because
          // the attributes left over are kept on the body element below.
          Entered fit(context, child);
          Autofit autofit;
          if (name == "normAutofit") {
            autofit.kind = Autofit::Kind::Normal;
            // The fallbacks mean no change. The scale is in thousandths of a percent, so 100000 is
            // full size and 62500 would be 62.5 percent.
            autofit.font_scale = fit.take_i64("fontScale", 1000, 100000).value_or(100000);
            autofit.line_spacing_reduction = fit.take_i64("lnSpcReduction", 0, 13200000).value_or(0);
          } else if (name == "spAutoFit") {
            autofit.kind = Autofit::Kind::Shape;
          }
          body.layout.autofit = autofit;
          append_attrs(e.element(), std::move(fit.element().attrs));
          return;
        }
        body.other_children.emplace_back(position, child);
      });
  body.element = std::move(e.element());
  return body;
}

// Takes the shape's element because the style's leftover attributes are stored there: those of
// each reference go first to the style element, then on to the shape in one move.
DmlStyleRefs read_style(DmlReadContext& context, NodeId node, xt::ResolvedElement& shape_element) {
  DmlStyleRefs style;
  Entered e(context, node);
  if (!e.ok()) return style;
  for_each_positioned_child(context.tree, node, [&](std::uint32_t, NodeId child, const std::string& name) {
    if (name != "lnRef" && name != "fillRef" && name != "effectRef" && name != "fontRef") return;
    auto color = read_color(context.tree, child);
    Entered ref(context, child);
    if (name == "fontRef") {
      // The font reference keeps idx as text, since it holds a word such as "minor"; the other
      // references parse theirs as an unsigned number.
      style.font_ref = FontRef{ref.take("idx"), std::move(color)};
    } else {
      StyleRef value;
      // A missing idx leaves the default of StyleRef, while one that does not parse becomes 0.
      if (const auto idx = ref.take("idx"))
        value.idx = velm_base::parse_unsigned<std::uint32_t>(*idx).value_or(0);
      if (name == "effectRef") {
        style.effect_ref = value;
      } else {
        value.color = std::move(color);
        (name == "lnRef" ? style.ln_ref : style.fill_ref) = std::move(value);
      }
    }
    append_attrs(e.element(), std::move(ref.element().attrs));
  });
  append_attrs(shape_element, std::move(e.element().attrs));
  return style;
}

// The layout is copied, so the shape keeps its own body properties as well. Without a body the box
// stays at its default layout.
DmlTextBox text_box_from(const std::optional<DmlBodyProps>& body, NodeId content) {
  DmlTextBox box;
  box.content = content;
  if (body) box.layout = body->layout;
  return box;
}

}  // namespace

// Answers false, not an error, for an id outside the tree and for a node that is not an element.
bool node_local_name_is(const xt::XmlTree& tree, NodeId node, std::string_view name) {
  if (node.value >= tree.nodes.size()) return false;
  const auto view = xt::element_view(tree, node);
  return view && xt::element_local_name(*view) == name;
}

// The two optionals mean different things: an empty outer one says the node could not be entered,
// an empty inner one that the attribute is absent. An element without the attribute therefore
// still hands back its other attributes.
std::optional<std::pair<std::optional<std::string>, std::vector<xt::ResolvedAttr>>> read_child_attr(
    DmlReadContext& context, NodeId node, std::string_view name) {
  Entered e(context, node);
  if (!e.ok()) return std::nullopt;
  auto value = e.take(name);
  return std::pair{std::move(value), std::move(e.element().attrs)};
}

// An empty result means "not a fill element", and callers go on to treat the node as something
// else; every fill name must therefore return a value, even if its details are not read.
std::optional<DmlFill> read_fill(const xt::XmlTree& tree, NodeId node) {
  const std::string name = local_name_of(tree, node);
  if (name == "noFill") return DmlFill{DmlFill::Kind::NoFill, std::nullopt};
  if (name == "solidFill") {
    if (auto color = read_color(tree, node)) return DmlFill{DmlFill::Kind::Solid, std::move(color)};
    // A solidFill whose colour cannot be read still counts as a fill, so it replaces an earlier
    // one and does not end up among the other children.
    return DmlFill{DmlFill::Kind::Other, std::nullopt};
  }
  if (name == "gradFill" || name == "blipFill" || name == "pattFill" || name == "grpFill") {
    return DmlFill{DmlFill::Kind::Other, std::nullopt};
  }
  return std::nullopt;
}

std::optional<DmlXfrm> read_xfrm(DmlReadContext& context, NodeId node) {
  Entered e(context, node);
  if (!e.ok()) return std::nullopt;
  DmlXfrm xfrm;
  xfrm.node = node;
  // The angle is in 60000ths of a degree, so 5400000 is a quarter turn.
  xfrm.rot = static_cast<std::int32_t>(e.take_i64("rot", kI32Min, kI32Max).value_or(0));
  xfrm.flip_h = e.take_bool("flipH");
  xfrm.flip_v = e.take_bool("flipV");
  for_each_positioned_child(context.tree, node,
                            [&](std::uint32_t position, NodeId child, const std::string& name) {
                              if (name == "off" || name == "chOff") {
                                Entered c(context, child);
                                // off is assigned directly, whereas ch_off is created only when
                                // chOff occurs, so a caller can tell a missing child offset from
                                // one of 0,0.
                                const DmlPoint p{c.take_i64("x", kCoordMin, kCoordMax).value_or(0),
                                                 c.take_i64("y", kCoordMin, kCoordMax).value_or(0)};
                                (name == "off" ? xfrm.off : xfrm.ch_off.emplace()) = p;
                                append_attrs(e.element(), std::move(c.element().attrs));
                              } else if (name == "ext" || name == "chExt") {
                                Entered c(context, child);
                                // Sizes start at 0, unlike positions: cx="-5" ends as 0. As with
                                // the offsets, ch_ext exists only if chExt was written.
                                const DmlSize s{c.take_i64("cx", 0, kCoordMax).value_or(0),
                                                c.take_i64("cy", 0, kCoordMax).value_or(0)};
                                (name == "ext" ? xfrm.ext : xfrm.ch_ext.emplace()) = s;
                                append_attrs(e.element(), std::move(c.element().attrs));
                              } else {
                                xfrm.other_children.emplace_back(position, child);
                              }
                            });
  xfrm.element = std::move(e.element());
  return xfrm;
}

// Hands the unused attributes back to the caller, which adds them to the spPr element.
std::pair<PresetGeometry, std::vector<xt::ResolvedAttr>> read_prst_geom(DmlReadContext& context,
                                                                        NodeId node) {
  PresetGeometry geometry;
  Entered e(context, node);
  if (!e.ok()) return {geometry, {}};
  geometry.prst = e.take("prst").value_or("");
  for_each_positioned_child(context.tree, node, [&](std::uint32_t, NodeId list, const std::string& name) {
    if (name != "avLst") return;
    for_each_positioned_child(context.tree, list, [&](std::uint32_t, NodeId gd, const std::string& gd_name) {
      if (gd_name != "gd") return;
      const auto view = xt::element_view(context.tree, gd);
      if (!view) return;
      // Read straight from the view without entering the element, so nothing is consumed and no
      // scope is pushed for a guide.
      const auto guide_name = xt::attr_value(*view, "name");
      const auto fmla = xt::attr_value(*view, "fmla");
      if (!guide_name || !fmla) return;
      const auto guide = geom::parse_guide("", *guide_name, *fmla);
      // Only constant guides count as adjust values: name="adj" with fmla="val 25000" is kept as
      // ("adj", 25000), and a computed formula is passed over. The operator is checked before
      // operand 0 is read below.
      if (!guide || guide->formula.op != geom::GuideOp::Val) return;
      // An operand that is not a 32-bit number, such as the name of another guide, drops that
      // guide without failing the whole geometry.
      const auto value = velm_base::parse_signed<std::int32_t>(guide->formula.operands[0]);
      if (value) geometry.adjust.emplace_back(*guide_name, *value);
    });
  });
  return {std::move(geometry), std::move(e.element().attrs)};
}

std::optional<geom::ShapeDef> read_cust_geom(const xt::XmlTree& tree, NodeId node) {
  if (node.value >= tree.nodes.size()) return std::nullopt;
  const xt::XmlNode& element = tree.node(node);
  // Only an unedited element is still the text the document wrote.
  if (!element.start.is_span() || (element.end && !element.end->is_span())) return std::nullopt;
  // An empty-element tag has no end node, so its start span serves as both ends. With a start tag
  // at 100 to 112 and an end tag at 400 to 413, the text handed on begins at 100 and is 313 long.
  const auto start = element.start.source_span();
  const auto end = element.end ? element.end->source_span() : start;
  // Keeps start <= end <= source size, without which substr could throw or the length subtraction
  // wrap around.
  if (start.start > end.end || end.end > tree.source.size()) return std::nullopt;
  auto def =
      geom::parse_cust_geom_text(std::string_view(tree.source).substr(start.start, end.end - start.start));
  // The reason for the failure is dropped; the caller only learns that there is no definition and
  // keeps the node itself instead.
  if (!def) return std::nullopt;
  return std::move(*def);
}

DmlShapeProps read_shape_props(DmlReadContext& context, NodeId node) {
  DmlShapeProps props;
  Entered e(context, node);
  if (!e.ok()) return props;
  props.node = node;
  for_each_positioned_child(context.tree, node,
                            [&](std::uint32_t position, NodeId child, const std::string& name) {
                              if (name == "xfrm") {
                                // The transform keeps its own element with its leftover
                                // attributes, so nothing is appended to spPr here, in contrast to
                                // prstGeom.
                                props.xfrm = read_xfrm(context, child);
                              } else if (name == "prstGeom") {
                                auto [geometry, rest] = read_prst_geom(context, child);
                                props.geometry = std::move(geometry);
                                append_attrs(e.element(), std::move(rest));
                              } else if (name == "custGeom") {
                                auto def = read_cust_geom(context.tree, child);
                                if (def) {
                                  props.geometry = std::move(*def);
                                } else {
                                  // The last geometry element decides, even when it cannot be
                                  // read: an earlier preset is cleared so that it does not stand
                                  // in for the custom shape, whose node is kept with its position.
                                  props.geometry.reset();
                                  props.other_children.emplace_back(position, child);
                                }
                              } else if (name == "ln") {
                                props.line = read_line(context, child);
                              } else if (auto fill = read_fill(context.tree, child)) {
                                // Reached only for direct children of spPr; a fill inside ln has
                                // gone to the line.
                                props.fill = std::move(*fill);
                              } else {
                                props.other_children.emplace_back(position, child);
                              }
                            });
  props.element = std::move(e.element());
  return props;
}

DmlPicture read_picture(DmlReadContext& context, NodeId node) {
  DmlPicture picture;
  Entered e(context, node);
  if (!e.ok()) return picture;
  picture.node = node;
  for_each_positioned_child(
      context.tree, node, [&](std::uint32_t position, NodeId child, const std::string& name) {
        if (name == "blipFill") {
          // A later blipFill replaces what an earlier one set.
          picture.embed.reset();
          picture.link.reset();
          picture.src_rect.reset();
          Entered fill(context, child);
          for_each_positioned_child(
              context.tree, child, [&](std::uint32_t, NodeId part, const std::string& part_name) {
                if (part_name == "srcRect") {
                  Entered rect(context, part);
                  // A missing edge counts as 0, meaning no crop on that side. Edges are in
                  // thousandths of a percent, so l="25000" cuts a quarter off the left.
                  const auto edge = [&](std::string_view local) {
                    return static_cast<std::int32_t>(rect.take_i64(local, kI32Min, kI32Max).value_or(0));
                  };
                  picture.src_rect = SrcRect{edge("l"), edge("t"), edge("r"), edge("b")};
                  append_attrs(fill.element(), std::move(rect.element().attrs));
                } else if (part_name == "blip") {
                  Entered blip(context, part);
                  // Matched by local name, so r:embed is found whatever prefix the document binds.
                  // An absent attribute leaves the field empty.
                  picture.embed = blip.take("embed");
                  picture.link = blip.take("link");
                  append_attrs(fill.element(), std::move(blip.element().attrs));
                }
              });
          // Third step of a chain: what blip and srcRect did not use was added to blipFill, and
          // now all of it moves to the picture. It has to follow the inner loop that fills the
          // list.
          append_attrs(e.element(), std::move(fill.element().attrs));
        } else if (name == "spPr") {
          picture.props = read_shape_props(context, child);
        } else {
          picture.other_children.emplace_back(position, child);
        }
      });
  picture.element = std::move(e.element());
  return picture;
}

DmlShape read_wps_shape(DmlReadContext& context, NodeId node) {
  DmlShape shape;
  Entered e(context, node);
  if (!e.ok()) return shape;
  shape.node = node;
  // Only remembered during the loop, because bodyPr may follow txbx and the text box needs the
  // layout read from it.
  std::optional<NodeId> text_content;
  for_each_positioned_child(
      context.tree, node, [&](std::uint32_t position, NodeId child, const std::string& name) {
        if (name == "bodyPr") {
          shape.body = read_body_props(context, child);
        } else if (name == "style") {
          shape.style = read_style(context, child, e.element());
        } else if (name == "spPr") {
          shape.props = read_shape_props(context, child);
        } else if (name == "txbx") {
          std::optional<NodeId> content;
          for_each_positioned_child(context.tree, child,
                                    [&](std::uint32_t, NodeId inner, const std::string& inner_name) {
                                      // The first txbxContent within one txbx wins, whereas among
                                      // several txbx elements the last one decides.
                                      if (!content && inner_name == "txbxContent") content = inner;
                                    });
          if (content) {
            text_content = content;
          } else {
            shape.other_children.emplace_back(position, child);
            // A txbx without content also cancels the text found in an earlier one, and is itself
            // kept as an unread child.
            text_content.reset();
          }
        } else {
          shape.other_children.emplace_back(position, child);
        }
      });
  if (text_content) shape.text_box = text_box_from(shape.body, *text_content);
  shape.element = std::move(e.element());
  return shape;
}

// depth is the level of this group, 0 for the outermost, and grows by one with each nested call.
DmlGroup read_group(DmlReadContext& context, NodeId node, std::uint32_t depth) {
  DmlGroup group;
  Entered e(context, node);
  if (!e.ok()) return group;
  group.node = node;
  for_each_positioned_child(
      context.tree, node, [&](std::uint32_t position, NodeId child, const std::string& name) {
        if (name == "grpSpPr") {
          Entered props(context, child);
          // Cleared first so that a later grpSpPr without an xfrm does not inherit the transform
          // of an earlier one.
          group.xfrm.reset();
          bool found = false;
          for_each_positioned_child(context.tree, child,
                                    [&](std::uint32_t, NodeId inner, const std::string& inner_name) {
                                      // Within one grpSpPr only the first xfrm is read, even if
                                      // that reading gives nothing.
                                      if (found || inner_name != "xfrm") return;
                                      found = true;
                                      group.xfrm = read_xfrm(context, inner);
                                    });
          append_attrs(e.element(), std::move(props.element().attrs));
        } else if (name == "wsp") {
          group.children.emplace_back(read_wps_shape(context, child));
        } else if (name == "pic") {
          group.children.emplace_back(read_picture(context, child));
        } else if (name == "grpSp" || name == "wgp") {
          // Limits the recursion. If the limit were 3, groups at depths 0, 1 and 2 would be read,
          // and one found inside depth 2 would become an opaque member.
          if (depth + 1 < kMaxGroupLevels) {
            // Boxed because a group's list of members can hold groups, and a type cannot contain
            // itself by value.
            group.children.emplace_back(Boxed<DmlGroup>(read_group(context, child, depth + 1)));
          } else {
            // Keeps the node in its place among the members, so their document order survives
            // although its content is not read.
            group.children.emplace_back(OpaqueMember{child});
          }
        } else if (name == "graphicFrame") {
          group.children.emplace_back(OpaqueMember{child});
        } else {
          // The position counts the members too, so it gives the place among all element children
          // of the group and not an index into other_children.
          group.other_children.emplace_back(position, child);
        }
      });
  group.element = std::move(e.element());
  return group;
}

Drawing read_drawing(const xt::XmlTree& tree, NodeId graphic) {
  Drawing drawing;
  // Starts as the graphic itself, so the field names a usable node even if there is no graphicData
  // child.
  drawing.graphic_data = graphic;
  // One context serves the whole drawing; the nested readers push and pop their scopes on it.
  DmlReadContext context{tree, {}};
  Entered e(context, graphic);
  if (!e.ok()) return drawing;
  drawing.node = graphic;
  bool read = false;
  for_each_positioned_child(
      tree, graphic, [&](std::uint32_t position, NodeId child, const std::string& name) {
        // Only the first graphicData is read; a second one is kept as another child, whatever its
        // content.
        if (read || name != "graphicData") {
          drawing.other_children.emplace_back(position, child);
          return;
        }
        read = true;
        drawing.graphic_data = child;
        Entered data(context, child);
        const std::string uri = data.take("uri").value_or("");
        std::optional<NodeId> first;
        // Looks for the first element and skips text such as the line breaks between tags.
        for (const auto& c : tree.children_of(child)) {
          if (c.is_element()) {
            first = c.node;
            break;
          }
        }
        const std::string first_name = first ? local_name_of(tree, *first) : std::string{};
        // Charts and diagrams accept any first element and only refer to it. Shapes, groups and
        // pictures are read in full, so there the element's name must fit the uri as well.
        if (uri == kChartUri && first) {
          drawing.content = ChartRef{*first};
        } else if (uri == kShapeUri && first_name == "wsp") {
          drawing.content = read_wps_shape(context, *first);
        } else if (uri == kGroupUri && first_name == "wgp") {
          drawing.content = read_group(context, *first, 0);
        } else if (uri == kPictureUri && first_name == "pic") {
          drawing.content = read_picture(context, *first);
        } else if (uri == kDiagramUri && first) {
          drawing.content = DiagramRef{*first};
        } else {
          // Also reached with a known uri when the first element is missing or has the wrong name,
          // so the uri alone does not show that the kind is unsupported.
          drawing.content = OtherGraphic{uri};
        }
        append_attrs(e.element(), std::move(data.element().attrs));
      });
  drawing.element = std::move(e.element());
  return drawing;
}

}  // namespace velm_dml
