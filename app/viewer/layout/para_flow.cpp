// Paragraph flow on pages: the paragraph is laid out as in a box of the text
// width, then its lines are dealt onto pages, each line moving with the
// glyphs, rules and pictures drawn in its band.

#include "viewer/layout/para_flow.hpp"

#include <algorithm>

#include "viewer/layout/box_flow.hpp"

namespace viewer::layout {
namespace {

struct Band {
  float start = 0;  // in the box
  std::uint64_t page = 0;
  float dy = 0;  // box y to page y
};

std::size_t band_of(const std::vector<Band>& bands, float y) {
  const auto it = std::upper_bound(bands.begin(), bands.end(), y,
                                   [](float value, const Band& band) { return value < band.start; });
  return it == bands.begin() ? 0 : static_cast<std::size_t>(it - bands.begin()) - 1;
}

}  // namespace

std::optional<RestartRequest> flow_paragraph(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                             const velm_wml::WmlParagraph& paragraph, PageCursor& cursor,
                                             const SectionLayout& /*section*/, bool is_section_mark) {
  BoxParagraphFlow box(ctx);
  LayoutPage buffer;
  std::vector<LineBox> lines;
  const float end =
      box.flow_paragraph_in_box(tree, paragraph, buffer, cursor.prev_style, cursor.para_no, cursor.text_left,
                                cursor.text_width, 0, lines, cursor.list_counters);
  cursor.pending_mandatory = false;

  // One band per line, from the line's top (the first from the box top, so
  // the space before travels with it) to the next line's top.
  std::vector<float> starts{0};
  for (std::size_t i = 1; i < lines.size(); ++i) starts.push_back(std::max(lines[i].top, starts.back()));
  std::vector<Band> bands;
  PageGeometry& g = cursor.geometry;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const float height = (i + 1 < starts.size() ? starts[i + 1] : std::max(end, starts[i])) - starts[i];
    // The first line on a page always stays, so a page too small for any
    // line still takes one and the flow moves on.
    if (!is_section_mark && g.y > g.top && g.y + height > g.bottom) new_page(g, cursor.pages);
    bands.push_back(Band{starts[i], g.page, g.y - starts[i]});
    g.y += height;
  }

  for (auto& glyph : buffer.glyphs) {
    const Band& b = bands[band_of(bands, glyph.y)];
    glyph.y += b.dy;
    cursor.pages[b.page].glyphs.push_back(std::move(glyph));
  }
  for (auto& rect : buffer.rects) {
    const Band& b = bands[band_of(bands, rect.y + rect.h / 2)];
    rect.y += b.dy;
    cursor.pages[b.page].rects.push_back(rect);
  }
  for (auto& image : buffer.images) {
    const Band& b = bands[band_of(bands, image.y + image.h / 2)];
    image.y += b.dy;
    cursor.pages[b.page].images.push_back(image);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Band& b = bands[std::min(i, bands.size() - 1)];
    lines[i].top += b.dy;
    lines[i].page = b.page;
    cursor.lines.push_back(std::move(lines[i]));
  }
  return std::nullopt;
}

}  // namespace viewer::layout
