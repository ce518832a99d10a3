#pragma once
// Paragraph flow on pages: lays one body paragraph out onto the page cursor.
// Block flow calls it for every paragraph block; everything the paragraph
// leaves for the next block lives in the cursor (position, previous-paragraph
// spacing, border group, floats, placed footnotes, list counters).

#include <cstddef>
#include <optional>
#include <string>

#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/cursor_page.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/float_area.hpp"
#include "velm_layout/inline_items.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/para_props.hpp"
#include "velm_layout/run_shaping.hpp"

namespace velm_layout {

// What paragraph flow may ask of the pagination driver after a paragraph: a
// float (its `key` and `page`) that must be known from the start of that
// page, so the blocks from there are laid out again around it. The driver
// appends it to the active floats with `carried` set.
using RestartRequest = FloatArea;

// Lays `paragraph` out onto the cursor's pages in the cursor's text area
// (`text_left`, `text_width`) under the key `cursor.para_no`: appends to the
// cursor's pages, lines and list markers, advances its geometry (calling
// `new_page`), and updates its previous-paragraph spacing, border group,
// floats, placed footnotes and list counters. `section` is the current
// section (page size and margins). `is_section_mark`: the paragraph is the
// empty one that carries its section's properties.
// This paragraph's side of the spacing collapse.
struct ParagraphSpacingIn {
  float space_before = 0;
  bool before_autospacing = false;
  bool contextual = false;
  bool numbered = false;
};

// The space between the previous paragraph and this one: normally the
// larger of the two spacings; contextual spacing between paragraphs of one
// style drops one side or both. `at_top`: the flow asks for the space even
// at a page top, where automatic spacing before is none.
float paragraph_gap(const PrevParaSpacing& previous, const std::optional<std::string>& style_id,
                    const ParagraphSpacingIn& own, bool at_top);

// How many of `left` lines to place when `fitting` fit on the page: with
// widow control one line is never left alone on either side.
// `new_page_first` asks to move on before placing (when below the top).
std::size_t lines_to_place(std::size_t fitting, std::size_t left, bool widow_control, bool& new_page_first);

// `lines_to_place` on the page `geometry` stands on: when it asks to move
// on first and the page already holds something, a new page is started and
// nothing is returned (the rows are dealt again there); at a page top at
// least one row is placed.
std::optional<std::size_t> rows_for_this_page(PageGeometry& geometry, std::vector<LayoutPage>& pages,
                                              std::size_t fitting, std::size_t left, bool widow_control);

// What paragraph flow on a page and in a box both start from: the
// paragraph's resolved properties, style, alignment, mark, list label
// (advancing `counters`), indents and first line, within a column `width`.
// A body paragraph's formatting as resolved at one generation of the
// edited document, kept with its items: while only texts change after it,
// the paragraph (the same object) resolves to the same formatting.
struct ParagraphFormatting {
  const velm_wml::WmlParagraph* paragraph = nullptr;
  std::uint64_t generation = 0;
  ResolvedParaProps props;
  RunProps mark;
};

struct ParagraphOpening {
  // The paragraph's properties and mark formatting: those resolved for this
  // opening, or those an earlier key resolved for a typed-in paragraph
  // (`held`, kept alive by `item_sources.formatting` and then by the line
  // cache), read in place rather than copied at every key.
  const ResolvedParaProps& props() const { return held != nullptr ? held->props : own_props; }
  const RunProps& mark() const { return held != nullptr ? held->mark : own_mark; }
  ResolvedParaProps own_props;
  RunProps own_mark;
  const ParagraphFormatting* held = nullptr;
  std::optional<std::string> style_id;  // the paragraph's, else the default paragraph style
  velm_style::ParaJustify jc = velm_style::ParaJustify::Start;
  bool numbered = false;
  std::optional<LabelRun> label;
  float left = 0;  // indents, clamped to the column
  float right = 0;
  float text_width = 0;
  float first_offset = 0;
  float first_width = 0;
  InlineOutputs inline_items;
  ItemSources item_sources;             // for a body paragraph: what its items were cut from
  std::optional<ItemsEdit> items_edit;  // set when they were made from its kept items
  LineSpacing spacing;
  std::vector<TabStop> tabs;
  bool squeeze = false;  // justified lines may squeeze their spaces
};
// `body_para`: a body paragraph's key, whose items are collected with what
// they were cut from and, in a relayout that reuses lines, made from its
// kept items (taken from its line cache entry) where they are the same.
ParagraphOpening open_paragraph(LayoutContext& ctx, const velm_wml::WmlParagraph& paragraph,
                                velm_numbering::ListCounters& counters, float width,
                                std::optional<std::uint64_t> body_para = std::nullopt);

std::optional<RestartRequest> flow_paragraph(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                             const velm_wml::WmlParagraph& paragraph, PageCursor& cursor,
                                             const SectionLayout& section, bool is_section_mark);

}  // namespace velm_layout
