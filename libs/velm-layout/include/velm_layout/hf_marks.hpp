#pragma once
// What headers and footers draw: each part's content laid out once per
// width in a box that never breaks, with the same flow that measured the
// space the body leaves it, then placed on every page of the sections it
// applies to. The body's own page marks stay as they are.

#include <cstdint>
#include <memory>
#include <vector>

#include <velm_xmltree/tree.hpp>

#include "velm_layout/doc_layout.hpp"
#include "velm_layout/hf_claim.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout {

// A floating picture or shape of a header or footer paragraph: where it
// goes depends on the page's section, so it is placed with each box.
struct HfAnchoredDrawing {
  std::shared_ptr<const velm_wml::WmlAnchor> anchor;  // keeps the box's part alive
  float paragraph_top = 0;                            // in the box
};

// One header or footer part laid out at one width.
struct HfBox {
  LayoutPage marks;  // from the box's top-left corner
  float height = 0;  // of the content, as the space claim measured it
  std::vector<HfAnchoredDrawing> anchored;
  // The part's tree and blocks, and its pictures: its drawings are named by
  // node ids of this tree and their pictures by the part's relationship ids.
  velm_wml::SharedHeaderFooter part;
  SharedMediaMap media;
};

enum class HfKind : std::uint8_t { Header, Footer };

// A header or footer box on one page: its top-left corner in page twips,
// and its floating pictures and shapes placed on that page (the pictures
// of the shapes' text boxes among the pictures).
struct PlacedHfBox {
  std::shared_ptr<const HfBox> box;
  HfKind kind = HfKind::Header;
  float x = 0;
  float y = 0;
  std::vector<PlacedImage> anchored;
  std::vector<PlacedShape> shapes;
};

// Per page of `layout`, its header then its footer (either may be absent).
using PageHeaderFooters = std::vector<std::vector<PlacedHfBox>>;

// The headers and footers of every page: the default parts its section
// names, or, when it names none, the previous section's.
PageHeaderFooters layout_header_footers(LayoutContext& ctx, const DocLayout& layout,
                                        const LayoutParts& parts);

// The index of the section a page starts in: a continuous section starting
// on the page leaves the page to the section before it.
std::size_t page_section(const DocLayout& layout, std::uint64_t page);

// The box's marks moved onto the page, with its floating pictures and
// shapes.
LayoutPage placed_marks(const PlacedHfBox& placed);

}  // namespace velm_layout
