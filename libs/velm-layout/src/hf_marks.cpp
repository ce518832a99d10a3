// Header and footer content laid out and placed on pages.

#include "velm_layout/hf_marks.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "drawing_place.hpp"
#include "floats.hpp"
#include "velm_layout/hf_claim.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {
namespace {

// Lays out header and footer parts and places them on the pages of a paginated document.
// layout_header_footers works out the parts in force for each section, finds the section of each
// page and takes the part's box from a cache keyed by part and text width. Box content is kept
// relative to the box's own corner, while floating drawings depend on the section's geometry and
// are placed once per box, section and kind, then copied to the other pages. placed_marks finally
// joins both into one page of marks.
constexpr std::uint32_t kMaxHfZOrder = 2147483647u;

// The result points into `parts`, so that vector must stay unchanged while the pointer is in use;
// it is null when no part lists the id.
const HeaderFooterPart* part_with_rel(const std::vector<HeaderFooterPart>& parts, const std::string& id) {
  const auto found = std::ranges::find_if(parts, [&](const HeaderFooterPart& part) {
    return std::ranges::find(part.rel_ids, id) != part.rel_ids.end();
  });
  return found == parts.end() ? nullptr : &*found;
}

// The floating drawings of the part's paragraphs: pictures whose image the
// part holds, and shapes.
std::vector<HfAnchoredDrawing> anchored_drawings(const velm_wml::SharedHeaderFooter& part,
                                                 const std::vector<float>& block_tops,
                                                 const MediaMap* media) {
  std::vector<HfAnchoredDrawing> out;
  for (std::size_t i = 0; i < part->blocks.size() && i < block_tops.size(); ++i) {
    const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&part->blocks[i].second);
    if (paragraph == nullptr) continue;
    const ParagraphAnchors anchors = paragraph_anchors(*paragraph);
    std::vector<const velm_wml::WmlAnchor*> found;
    for (const auto& [node, anchor] : anchors) {
      if (anchor->inline_ || !anchor->placement || !anchor->drawing) continue;
      const bool shape = std::holds_alternative<velm_dml::DmlShape>(anchor->drawing->content) ||
                         std::holds_alternative<velm_dml::DmlGroup>(anchor->drawing->content);
      // A picture is kept only when `media` holds its image, so with no media map just shapes and
      // groups remain.
      if (shape || (media != nullptr && find_picture(*anchor->drawing, *media))) found.push_back(anchor);
    }
    // The map's order is no order: keep the document's.
    std::ranges::sort(found, {}, [](const velm_wml::WmlAnchor* a) { return a->node.value; });
    for (const velm_wml::WmlAnchor* anchor : found) {
      // The part owns the paragraph, which owns its drawings.
      out.push_back(
          HfAnchoredDrawing{std::shared_ptr<const velm_wml::WmlAnchor>(part, anchor), block_tops[i]});
    }
  }
  return out;
}

struct PlacedAnchored {
  std::vector<PlacedImage> images;
  std::vector<PlacedShape> shapes;
};

// The box's floating drawings on a page of `section`, the box at `box_y`.
PlacedAnchored place_anchored(LayoutContext& ctx, const HfBox& box, const SectionLayout& section,
                              std::uint64_t page, float box_y) {
  PlacedAnchored placed;
  for (const HfAnchoredDrawing& drawing : box.anchored) {
    const velm_wml::WmlAnchor& anchor = *drawing.anchor;
    // A negative extent is cut to zero, so the rectangle built below never has its right edge left
    // of its origin.
    const float w = std::max(emu_to_twips(anchor.cx), 0.0f);
    const float h = std::max(emu_to_twips(anchor.cy), 0.0f);
    AnchorFrame frame;
    frame.section = &section;
    frame.column_x = section.margin_left;
    frame.column_width = section_text_width(section);
    frame.first_page = page;
    // paragraph_top is measured from the top of the box, so adding box_y gives the position on the
    // page.
    frame.first_y = box_y + drawing.paragraph_top;
    const FloatPoint origin =
        anchored_box_origin(*anchor.placement, frame, FloatPoint{frame.column_x, frame.first_y}, w, h);
    FloatArea area;
    area.box_rect = FloatRect{origin.x, origin.y, origin.x + w, origin.y + h};
    LayoutPage scratch;
    // True means the anchor was drawn into the scratch page, whose shapes and images are then
    // taken over; otherwise it is placed below as a single picture.
    if (add_anchored_shapes(ctx, box.part->tree, anchor, area, true, scratch)) {
      std::ranges::move(scratch.shapes, std::back_inserter(placed.shapes));
      std::ranges::move(scratch.images, std::back_inserter(placed.images));
      continue;
    }
    // A relativeHeight above the limit is cut to it: 3000000000 becomes 2147483647, and 5 stays 5.
    placed.images.push_back(PlacedImage{anchor.node.value, origin.x, origin.y, w, h,
                                        std::min(anchor.placement->relativeHeight, kMaxHfZOrder)});
  }
  return placed;
}

// The laid-out boxes by part and width: a part shared by many sections of
// one width is laid out once.
class HfBoxCache {
 public:
  explicit HfBoxCache(LayoutContext& ctx) : ctx_(ctx) {}

  // Null results are kept too, so a part with nothing to draw is laid out only once per width. The
  // key holds the part's bare address, which identifies it only while the part is alive; the cache
  // lives for one layout_header_footers call, whose caller holds the parts.
  std::shared_ptr<const HfBox> box(const HeaderFooterPart& part, float width) {
    const auto key = std::make_pair(static_cast<const void*>(part.part.get()), width);
    if (const auto found = boxes_.find(key); found != boxes_.end()) return found->second;
    std::shared_ptr<const HfBox> made = lay_out(part, width);
    boxes_.emplace(key, made);
    return made;
  }

 private:
  // Returns null for a missing part and for one that leaves no glyphs, rectangles, images or
  // floating drawings, so callers place no box for it. The box shares ownership of the part,
  // because its drawings point into the part's tree.
  std::shared_ptr<const HfBox> lay_out(const HeaderFooterPart& part, float width) {
    if (!part.part) return nullptr;
    auto box = std::make_shared<HfBox>();
    BoxContentMarks content;
    box->height = measure_hf_blocks(ctx_, part.part->tree, part.part->blocks, width, &content).content;
    box->marks = std::move(content.marks);
    box->media = part.media;
    box->part = part.part;
    box->anchored = anchored_drawings(box->part, content.block_tops, box->media.get());
    if (box->marks.glyphs.empty() && box->marks.rects.empty() && box->marks.images.empty() &&
        box->anchored.empty()) {
      return nullptr;
    }
    return box;
  }

  LayoutContext& ctx_;
  std::map<std::pair<const void*, float>, std::shared_ptr<const HfBox>> boxes_;
};

// The header and footer parts in force for each section.
struct SectionHf {
  const HeaderFooterPart* header = nullptr;
  const HeaderFooterPart* footer = nullptr;
};

// A section that names no part, or an id that no part lists, inherits what the section before had.
// With a header named by sections 0 and 2 only, section 1 gets the header of section 0. The result
// has one entry per section, in order.
std::vector<SectionHf> parts_by_section(const std::vector<SectionLayout>& sections,
                                        const LayoutParts& parts) {
  std::vector<SectionHf> out;
  out.reserve(sections.size());
  SectionHf current;
  for (const SectionLayout& section : sections) {
    if (section.header_rel) {
      if (const HeaderFooterPart* part = part_with_rel(parts.headers, *section.header_rel))
        current.header = part;
    }
    if (section.footer_rel) {
      if (const HeaderFooterPart* part = part_with_rel(parts.footers, *section.footer_rel))
        current.footer = part;
    }
    out.push_back(current);
  }
  return out;
}

}  // namespace

// The last section that starts before the page wins, or one that starts on it without being
// continuous. With first pages 0, 2 and 2 and the third section continuous, page 2 belongs to
// section 1 and page 3 to section 2. With no sections the result is still 0, so callers must check
// before indexing.
std::size_t page_section(const DocLayout& layout, std::uint64_t page) {
  const std::size_t count = std::min(layout.sections.size(), layout.section_first_pages.size());
  std::size_t section = 0;
  for (std::size_t i = 1; i < count; ++i) {
    const std::uint64_t first = layout.section_first_pages[i];
    if (first < page || (first == page && !layout.sections[i].continuous)) section = i;
  }
  return section;
}

PageHeaderFooters layout_header_footers(LayoutContext& ctx, const DocLayout& layout,
                                        const LayoutParts& parts) {
  PageHeaderFooters pages(layout.pages.size());
  // Leaving here when there are no sections keeps the indexing by page_section below in range.
  if (layout.sections.empty() || (parts.headers.empty() && parts.footers.empty())) return pages;
  const std::vector<SectionHf> in_force = parts_by_section(layout.sections, parts);
  HfBoxCache cache(ctx);
  // A box's drawings land alike on every page of a section: placed once.
  std::map<std::tuple<const HfBox*, std::size_t, HfKind>, PlacedAnchored> placed;
  // The kind is part of the key because one box may serve as header and footer at different
  // heights. The returned reference stays valid as more entries are added, since std::map does not
  // move its elements.
  const auto place = [&](const std::shared_ptr<const HfBox>& box, std::size_t index, HfKind kind,
                         std::uint64_t page, float top) -> const PlacedAnchored& {
    const auto key = std::make_tuple(box.get(), index, kind);
    auto found = placed.find(key);
    if (found == placed.end()) {
      found = placed.emplace(key, place_anchored(ctx, *box, layout.sections[index], page, top)).first;
    }
    return found->second;
  };
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const std::size_t index = page_section(layout, page);
    const SectionLayout& section = layout.sections[index];
    const float width = section_text_width(section);
    if (in_force[index].header != nullptr) {
      if (auto box = cache.box(*in_force[index].header, width)) {
        // Must run before `box` is moved into the result, as it reads the box; the drawings it
        // returns live in the map and outlast the move.
        const PlacedAnchored& drawings = place(box, index, HfKind::Header, page, section.header_dist);
        pages[page].push_back(PlacedHfBox{std::move(box), HfKind::Header, section.margin_left,
                                          section.header_dist, drawings.images, drawings.shapes});
      }
    }
    if (in_force[index].footer != nullptr) {
      if (auto box = cache.box(*in_force[index].footer, width)) {
        // The footer grows upward from its distance to the page's bottom edge: page height 15840,
        // distance 720 and box height 300 put its top at 14820.
        const float top = section.page_h - section.footer_dist - box->height;
        const PlacedAnchored& drawings = place(box, index, HfKind::Footer, page, top);
        pages[page].push_back(PlacedHfBox{std::move(box), HfKind::Footer, section.margin_left, top,
                                          drawings.images, drawings.shapes});
      }
    }
  }
  return pages;
}

// Only the box's content is shifted by the placed position; the drawings already carry page
// coordinates and are added as they are.
LayoutPage placed_marks(const PlacedHfBox& placed) {
  LayoutPage page;
  if (placed.box) append_page_content(page, placed.box->marks, placed.x, placed.y);
  page.images.insert(page.images.end(), placed.anchored.begin(), placed.anchored.end());
  page.shapes.insert(page.shapes.end(), placed.shapes.begin(), placed.shapes.end());
  return page;
}

}  // namespace velm_layout
