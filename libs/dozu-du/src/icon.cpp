/*
 * Turns the embedded SVG documents into one outline per icon, scaled into the unit square. A
 * source passes from the blob through the line table to the SVG reader, which pulls out the path
 * data and view box; the path is then parsed, moved to the origin, scaled and centred. A failure
 * at any of these steps yields an empty optional, and the icon set puts the fallback outline in
 * that place. The line table and the finished set are each built once, on first use, and only read
 * afterwards.
 */
#include "dozu_du/icon.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "dozu_du/svg_path.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/reader.hpp"

// The icon sources: one SVG document per line, in `IconId` order.
extern "C" const unsigned char dozu_du_icon_sources[];
// Gives the length of the blob, so the bytes need no terminating zero.
extern "C" const std::size_t dozu_du_icon_sources_size;

namespace dozu_du {
namespace {

// Indexed by the number of the `IconId`, so the order here must follow the enum and the order of
// the lines in the blob.
constexpr std::array<std::string_view, kIconCount> kIconNames = {
    "Bold",
    "Italic",
    "Underline",
    "AlignLeft",
    "AlignCenter",
    "AlignRight",
    "AlignJustify",
    "ChevronDown",
    "ChevronRight",
    "ChevronLeft",
    "ChevronUp",
    "Check",
    "SidebarLeft",
    "SidebarRight",
    "Home",
    "FileNew",
    "FolderOpen",
    "Settings",
    "Search",
    "Account",
    "Feedback",
    "Add",
    "Document",
    "Save",
    "SaveAs",
    "Quit",
    "Undo",
    "Redo",
    "Cut",
    "Copy",
    "Paste",
    "SelectAll",
    "ZoomIn",
    "ZoomOut",
    "FitScreen",
    "Percent",
    "PageBreak",
    "LineBreak",
    "HorizontalRule",
    "Info",
    "TextFields",
    "TextSize",
    "TextIncrease",
    "TextDecrease",
    "Paragraph",
    "Zoom",
    "Appearance",
    "Language",
    "Break",
    "Strikethrough",
    "Superscript",
    "Subscript",
    "ColorText",
    "ColorFill",
    "IndentIncrease",
    "IndentDecrease",
    "MoreHorizontal",
    "MoreVertical",
    "Pin",
    "Share",
    "RemoveFromList",
    "Delete",
    "Ruler",
    "ListNumbered",
    "ListBulleted",
    "ListMultilevel",
    "Close",
    "Checkbox",
    "TableChart",
    "Toc",
    "GridView",
    "Print",
    "MergeCells",
    "VerticalAlignCenter",
    "TextRotate",
    "Link",
    "Comment",
    "InsertChart",
    "FilterAlt",
    "Functions",
};

// Line k of the blob is icon k's source. The table is built on first use;
// a blob with too few lines leaves the missing sources empty, which read as
// the fallback square.
const std::array<std::string_view, kIconCount>& icon_sources() {
  static const std::array<std::string_view, kIconCount> sources = [] {
    std::array<std::string_view, kIconCount> out{};
    // The views handed out point straight into the blob; nothing is copied, and they stay valid
    // because the blob lives as long as the program.
    const std::string_view blob(reinterpret_cast<const char*>(dozu_du_icon_sources),
                                dozu_du_icon_sources_size);
    std::size_t start = 0;
    for (std::size_t i = 0; i < kIconCount && start < blob.size(); ++i) {
      std::size_t end = blob.find('\n', start);
      // The last line counts even without a newline after it.
      if (end == std::string_view::npos) end = blob.size();
      // An empty line still uses up its index, so the icons after it keep their numbers.
      out[i] = blob.substr(start, end - start);
      start = end + 1;
    }
    return out;
  }();
  return sources;
}

// Drops a namespace prefix, so "svg:path" is matched as "path"; a name without a colon comes back
// unchanged.
std::string_view local_name(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool is_view_box_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

std::optional<VectorPath> build_icon(IconId icon) {
  const std::optional<IconSvg> svg = read_icon_svg(icon_svg_source(icon));
  if (!svg) return std::nullopt;
  std::optional<VectorPath> path = icon_path_from_svg(svg->d, svg->view_box);
  if (!path) return std::nullopt;
  const float w = svg->view_box.width;
  const float h = svg->view_box.height;
  // One factor for both axes keeps the proportions: the longer side fills the unit square and the
  // shorter one is centred. A 24 by 12 box gives k = 1/24, a height of 0.5 and a vertical offset
  // of 0.25.
  const float k = 1.0f / std::max(w, h);
  path = path->transformed({k, 0.0f, 0.0f, k, (1.0f - k * w) / 2.0f, (1.0f - k * h) / 2.0f});
  // Mirrors the outline left to right by mapping x to 1 - x, so 0.2 lands on 0.8. This holds only
  // once the outline is in the unit square, so it has to follow the scaling.
  if (path && icon == IconId::SidebarRight) path = path->transformed({-1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f});
  return path;
}

}  // namespace

std::string_view icon_name(IconId icon) noexcept {
  const std::size_t index = icon_index(icon);
  // An out-of-range icon gets "?" here, whereas asking for its source is fatal.
  return index < kIconCount ? kIconNames[index] : std::string_view("?");
}

std::string_view icon_svg_source(IconId icon) noexcept {
  const std::size_t index = icon_index(icon);
  if (index >= kIconCount) velm_base::fatal("icon number out of range");
  return icon_sources()[index];
}

// Takes exactly four finite numbers, as in "0 0 24 24" or "0,0,24,24". A run of separators counts
// as one, and the width and height must be above zero because the scaling divides by the larger of
// them.
std::optional<ViewBox> parse_view_box(std::string_view text) {
  std::array<float, 4> values{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && is_view_box_separator(text[pos])) ++pos;
    if (pos >= text.size()) break;
    std::size_t end = pos;
    while (end < text.size() && !is_view_box_separator(text[end])) ++end;
    // Refuses a fifth number before it could be written past the end of the array.
    if (count == values.size()) return std::nullopt;
    const std::optional<float> value = velm_base::parse_f32(text.substr(pos, end - pos));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    values[count++] = *value;
    pos = end;
  }
  if (count != values.size() || !(values[2] > 0.0f) || !(values[3] > 0.0f)) return std::nullopt;
  return ViewBox{values[0], values[1], values[2], values[3]};
}

// Walks the whole document and needs exactly one `viewBox` on an svg element and one `d` on a path
// element, at whatever depth they stand. An icon drawn with two paths is therefore refused rather
// than half read.
std::optional<IconSvg> read_icon_svg(std::string_view text) {
  velm_xmltree::PullReader reader(text);
  std::optional<std::string> d;
  std::optional<std::string> view_box_text;
  while (true) {
    if (!reader.advance()) return std::nullopt;
    const velm_xmltree::XmlEvent& event = reader.event();
    if (event.kind == velm_xmltree::XmlEventKind::Eof) break;
    if (event.kind != velm_xmltree::XmlEventKind::StartTag &&
        event.kind != velm_xmltree::XmlEventKind::EmptyTag) {
      continue;
    }
    const std::string_view element = local_name(event.name);
    const bool is_svg = element == "svg";
    const bool is_path = element == "path";
    velm_xmltree::AttrIterator attributes(event.attributes, event.attributes_offset);
    velm_xmltree::AttrEntry entry;
    while (attributes.next(entry)) {
      // Tested before the name is looked at, so a malformed attribute refuses the document even on
      // an element that is otherwise ignored.
      if (entry.problem != velm_xmltree::AttrEntry::Problem::None) return std::nullopt;
      const std::string_view attribute = local_name(entry.name);
      std::optional<std::string>* slot = nullptr;
      if (is_svg && attribute == "viewBox") slot = &view_box_text;
      if (is_path && attribute == "d") slot = &d;
      if (slot == nullptr) continue;
      // A slot filled earlier means a duplicate, which is refused instead of overwriting the first
      // value.
      if (slot->has_value()) return std::nullopt;
      std::optional<std::string> value = velm_xmltree::unescape_text(entry.value);
      if (!value) return std::nullopt;
      *slot = std::move(value);
    }
  }
  // The end of the text can come while elements are still open; such a cut-off document is refused
  // even if both values were found.
  if (reader.open_elements() != 0) return std::nullopt;
  if (!d || !view_box_text) return std::nullopt;
  const std::optional<ViewBox> view_box = parse_view_box(*view_box_text);
  if (!view_box) return std::nullopt;
  return IconSvg{std::move(*d), *view_box};
}

// Leaves the size as it is and only moves the view box's top left corner to the origin;
// `build_icon` does the scaling.
std::optional<VectorPath> icon_path_from_svg(std::string_view d, const ViewBox& view_box) {
  // The box is checked again because a caller can pass one that did not come from
  // `parse_view_box`.
  if (!std::isfinite(view_box.min_x) || !std::isfinite(view_box.min_y) || !(view_box.width > 0.0f) ||
      !(view_box.height > 0.0f) || !std::isfinite(view_box.width) || !std::isfinite(view_box.height)) {
    return std::nullopt;
  }
  const std::optional<std::vector<SvgSegment>> segments = parse_svg_path(d);
  // The emptiness test must come before `front()`, and a path has to begin with a move so that
  // later segments have a starting point.
  if (!segments || segments->empty() || segments->front().kind != PathVerb::Move) return std::nullopt;
  PathBuilder builder;
  for (const SvgSegment& segment : *segments) {
    std::array<PathPoint, 3> p{};
    // Reads only as many points as the verb uses; the others stay zero.
    for (std::size_t i = 0; i < path_verb_points(segment.kind); ++i) {
      p[i] = {static_cast<float>(segment.points[i].x), static_cast<float>(segment.points[i].y)};
      // Tested after the conversion, so what counts is whether the coordinate is finite as a
      // float.
      if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return std::nullopt;
    }
    switch (segment.kind) {
      case PathVerb::Move:
        builder.move_to(p[0]);
        break;
      case PathVerb::Line:
        builder.line_to(p[0]);
        break;
      case PathVerb::Quad:
        builder.quad_to(p[0], p[1]);
        break;
      case PathVerb::Cubic:
        builder.cubic_to(p[0], p[1], p[2]);
        break;
      case PathVerb::Close:
        builder.close();
        break;
    }
  }
  std::optional<VectorPath> path = std::move(builder).finish();
  if (!path) return std::nullopt;
  return path->transformed({1.0f, 0.0f, 0.0f, 1.0f, -view_box.min_x, -view_box.min_y});
}

// Draws two nested squares, from 0.05 to 0.95 and from 0.15 to 0.85. Both run in the same
// direction, so the inner one is a hole only under an even-odd fill.
VectorPath icon_fallback_outline() {
  PathBuilder builder;
  for (const float inset : {0.05f, 0.15f}) {
    const float far = 1.0f - inset;
    builder.move_to({inset, inset});
    builder.line_to({far, inset});
    builder.line_to({far, far});
    builder.line_to({inset, far});
    builder.close();
  }
  std::optional<VectorPath> path = std::move(builder).finish();
  if (!path) velm_base::fatal("two constant rectangles always build a path");
  return std::move(*path);
}

std::span<const VectorPath, kIconCount> icon_set() {
  static const std::vector<VectorPath> set = [] {
    std::vector<VectorPath> out;
    out.reserve(kIconCount);
    for (std::size_t i = 0; i < kIconCount; ++i) {
      std::optional<VectorPath> path = build_icon(static_cast<IconId>(i));
      // Each index adds exactly one outline, so a failed icon does not shift the others and the
      // vector has the length the fixed-size span below requires.
      out.push_back(path ? std::move(*path) : icon_fallback_outline());
    }
    return out;
  }();
  return std::span<const VectorPath, kIconCount>(set.data(), kIconCount);
}

}  // namespace dozu_du
