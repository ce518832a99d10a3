#pragma once
// Paragraph flow inside a box of fixed width that never breaks across pages
// (a table cell), as table flow asks for it: the per-box spacing state and
// the two services table flow needs of paragraph flow. Paragraph flow
// provides the implementation; table tests give stand-ins with known
// heights and widths.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <velm_numbering/state.hpp>
#include <velm_wml/model.hpp>

#include "velm_layout/inline_items.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/page_marks.hpp"
#include "velm_layout/prev_para_spacing.hpp"

namespace velm_layout {

// The vertical extent of one line laid out in a box, in the box's y: where
// the box's content may be cut between pages.
struct LineSpan {
  float top = 0;
  float bottom = 0;
  bool operator==(const LineSpan&) const = default;
};

class CellParagraphFlow {
 public:
  virtual ~CellParagraphFlow() = default;

  // Lays `paragraph` out in the box [x, x + width) from `y`: appends what it
  // draws to `out`, only when `para_key` is given one LineBox per line
  // carrying that key to `lines`, and, unless `spans` is null, every line's
  // extent to `spans`. Returns the y below the paragraph.
  virtual float flow_paragraph_in_box(const velm_xmltree::XmlTree& tree,
                                      const velm_wml::WmlParagraph& paragraph, LayoutPage& out,
                                      PrevParaSpacing& spacing, std::optional<std::uint64_t> para_key,
                                      float x, float width, float y, std::vector<LineBox>& lines,
                                      velm_numbering::ListCounters& counters,
                                      std::vector<LineSpan>* spans = nullptr) = 0;

  // The paragraph's inline items as line building takes them.
  virtual std::vector<InlineItem> paragraph_inline_items(const velm_wml::WmlParagraph& paragraph) = 0;
};

// Paragraph flow in a box over the document's formatting: the paragraph's
// properties and list label, its indents and first line, the spacing
// collapsed with the previous paragraph of the box, then its lines built
// and placed one under the other. No page breaks, floats or borders.
class BoxParagraphFlow final : public CellParagraphFlow {
 public:
  explicit BoxParagraphFlow(LayoutContext& ctx) : ctx_(ctx) {}

  float flow_paragraph_in_box(const velm_xmltree::XmlTree& tree, const velm_wml::WmlParagraph& paragraph,
                              LayoutPage& out, PrevParaSpacing& spacing,
                              std::optional<std::uint64_t> para_key, float x, float width, float y,
                              std::vector<LineBox>& lines, velm_numbering::ListCounters& counters,
                              std::vector<LineSpan>* spans = nullptr) override;

  std::vector<InlineItem> paragraph_inline_items(const velm_wml::WmlParagraph& paragraph) override;

 private:
  LayoutContext& ctx_;
};

}  // namespace velm_layout
