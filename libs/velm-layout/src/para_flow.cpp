// Paragraph flow on pages: the paragraph's properties, its border group, the
// spacing collapsed with the previous paragraph, its lines built at the spot
// they will start from, then placed page by page with widow and orphan
// control and the footnote space their references need.

#include "para_flow.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include <fmt/format.h>

#include <velm_base/fatal.hpp>
#include <velm_style/para_props.hpp>

#include "drawing_place.hpp"
#include "layout_grid.hpp"
#include "list_label.hpp"
#include "row_placement.hpp"
#include "velm_base/env_switch.hpp"
#include "velm_layout/line.hpp"
#include "velm_layout/line_reuse.hpp"
#include "velm_layout/para_breaks.hpp"
#include "velm_layout/para_props.hpp"
#include "velm_layout/prev_para_spacing.hpp"
#include "velm_layout/run_resolution.hpp"

namespace velm_layout {
namespace {

// Lines are never narrower than this, however narrow the column.
constexpr float kMinLineWidth = 60.0f;
// Room a border box keeps beside the text besides the edge itself.
constexpr float kBorderPad = 28.8f;

// The tracing switches are read from the environment once: the edited
// paragraph is flowed again at every key.
bool tracing_flow() {
  static const bool on = velm_base::env_switch_set(velm_base::EnvSwitch::FlowTrace);
  return on;
}
bool tracing_images() {
  static const bool on = velm_base::env_switch_set(velm_base::EnvSwitch::FlowImageTrace);
  return on;
}

float side_extent(const std::optional<velm_style::BorderSpec>& edge) {
  return edge ? adjusted_edge_width(*edge) + edge->space + kBorderPad : kBorderPad;
}

struct LineHeights {
  float advance = 0;  // what the line moves the cursor by
  float needed = 0;   // what must fit above the bottom
};

LineHeights line_heights(const LineSpacing& spacing, const LineRow& row) {
  LineHeights h;
  h.advance = on_layout_grid(apply_line_rule(spacing, row.natural_height, row.inline_height));
  const bool exact = exact_line(spacing);
  h.needed = exact ? h.advance : std::min(h.advance, std::max(row.natural_height, row.inline_height));
  return h;
}

struct RowFacts {
  LineHeights heights;
  bool page_break_after = false;
  bool exempt = false;  // never moved on for lack of room
  float footnotes = 0;  // footnote space its references ask for
};

// Whether a border group goes on with the paragraph.
bool joins_group(const BorderGroup& group, const velm_style::ParaBorders& borders,
                 const velm_style::ResolvedPPr& ppr, float x_left, float x_right) {
  return borders.top == group.borders.top && borders.left == group.borders.left &&
         borders.bottom == group.borders.bottom && borders.right == group.borders.right &&
         ppr.ind_left == group.ind_left && ppr.ind_right == group.ind_right && x_left == group.x_left &&
         x_right == group.x_right && group.auto_color == 0;
}

// Draws the open side segment down to y on its page and restarts it there.
void restart_segment(BorderGroup& group, PageGeometry& g, std::vector<LayoutPage>& pages) {
  if (group.page == g.page && g.page < pages.size()) {
    draw_side_rules(pages[g.page], group, group.auto_color, group.x_left, group.x_right, group.seg_top, g.y);
  }
  group.page = g.page;
  group.seg_top = g.y;
}

void continue_or_close_group(PageCursor& cursor, const velm_style::ResolvedPPr& ppr, float x_left,
                             float x_right) {
  if (!cursor.border_group) return;
  BorderGroup& group = *cursor.border_group;
  PageGeometry& g = cursor.geometry;
  if (!joins_group(group, ppr.borders, ppr, x_left, x_right)) {
    close_border_group(cursor.border_group, g, cursor.pages);
    return;
  }
  restart_segment(group, g, cursor.pages);
  if (group.between && ppr.borders.between) {
    const velm_style::BorderSpec& edge = *ppr.borders.between;
    g.y += edge.space;
    restart_segment(group, g, cursor.pages);
    const float thickness =
        g.page < cursor.pages.size()
            ? draw_edge_rule(cursor.pages[g.page], edge, group.auto_color, group.x_left, group.x_right, g.y)
            : adjusted_edge_width(edge);
    g.y += edge.space + thickness;
    restart_segment(group, g, cursor.pages);
  }
  group.between = ppr.borders.between;
}

void open_group(PageCursor& cursor, const velm_style::ResolvedPPr& ppr, float x_left, float x_right) {
  if (cursor.border_group || !ppr.borders.any()) return;
  PageGeometry& g = cursor.geometry;
  BorderGroup group;
  group.borders = ppr.borders;
  group.ind_left = ppr.ind_left;
  group.ind_right = ppr.ind_right;
  group.between = ppr.borders.between;
  group.x_left = x_left;
  group.x_right = x_right;
  group.page = g.page;
  group.seg_top = g.y;
  if (const auto& top = ppr.borders.top) {
    const float thickness = g.page < cursor.pages.size()
                                ? draw_edge_rule(cursor.pages[g.page], *top, 0, x_left, x_right, g.y)
                                : adjusted_edge_width(*top);
    group.seg_top = g.y + thickness;
    g.y = group.seg_top + top->space;
  }
  cursor.border_group = std::move(group);
}

// The marks appended to `page` from the counts in `from` on, laid out with
// their line's top at 0, moved onto the grid and down to `top`.
struct MarkCounts {
  std::size_t glyphs = 0;
  std::size_t rects = 0;
  std::size_t images = 0;
};
MarkCounts mark_counts(const LayoutPage& page) {
  return MarkCounts{page.glyphs.size(), page.rects.size(), page.images.size()};
}
void move_marks_to(LayoutPage& page, const MarkCounts& from, float top) {
  // A row's glyphs mostly stand on one baseline: each run of equal ones is
  // put on the grid once.
  float last = std::numeric_limits<float>::quiet_NaN();
  float moved = 0;
  for (std::size_t i = from.glyphs; i < page.glyphs.size(); ++i) {
    float& y = page.glyphs[i].y;
    if (!(y == last)) {
      last = y;
      moved = top + on_layout_grid(y);
    }
    y = moved;
  }
  for (std::size_t i = from.rects; i < page.rects.size(); ++i) {
    page.rects[i].y = top + on_layout_grid(page.rects[i].y);
  }
  for (std::size_t i = from.images; i < page.images.size(); ++i) {
    page.images[i].y = top + on_layout_grid(page.images[i].y);
  }
}

// Places a body row at `geometry.top` (on the grid) so that its marks are
// the same, moved, wherever on a page the row stands.
void place_body_row(const LineRow& row, velm_style::ParaJustify jc, LayoutPage& page,
                    const LineRecordTarget& record, RowGeometry geometry) {
  const float top = geometry.top;
  const MarkCounts before = mark_counts(page);
  const std::size_t lines = record.lines != nullptr ? record.lines->size() : 0;
  geometry.top = 0;
  geometry.glyphs_to = top;
  place_row(row, jc, page, record, geometry);
  move_marks_to(page, MarkCounts{page.glyphs.size(), before.rects, before.images}, top);
  if (record.lines != nullptr && record.lines->size() > lines) record.lines->back().top = top;
}

std::string optional_text(const std::optional<float>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}
std::string optional_text(const std::optional<std::string>& value) {
  return value ? fmt::format("Some(\"{}\")", *value) : std::string("None");
}

// Takes a line's footnote demand from the bottom of the page.
void take_footnotes(float demand, float y, float& bottom, float& used, float separator) {
  if (!(demand > 0)) return;
  const float take = std::min(demand + (used <= 0 ? separator : 0.0f), std::max(bottom - y, 0.0f));
  bottom -= take;
  used += take;
}

}  // namespace

float paragraph_gap(const PrevParaSpacing& previous, const std::optional<std::string>& style_id,
                    const ParagraphSpacingIn& own, bool at_top) {
  float before = own.before_autospacing ? (at_top ? 0.0f : kAutoSpacing) : own.space_before;
  float after = previous.space_after;
  if (previous.present && previous.numbered && own.numbered) {
    if (previous.after_autospacing) after = 0;
    if (own.before_autospacing) before = 0;
  }
  const bool same_style = previous.present && style_id == previous.style_id;
  return (own.contextual && same_style ? 0.0f : std::max(before - after, 0.0f)) +
         (previous.contextual && same_style ? 0.0f : after);
}

std::size_t lines_to_place(std::size_t fitting, std::size_t left, bool widow_control, bool& new_page_first) {
  new_page_first = false;
  if (fitting >= left) return left;
  if (!widow_control) {
    if (fitting == 0) new_page_first = true;
    return fitting;
  }
  std::size_t count = fitting;
  if (left - count == 1 && count > 0) count -= 1;
  if (count <= 1) new_page_first = true;
  return count;
}

std::optional<std::size_t> rows_for_this_page(PageGeometry& geometry, std::vector<LayoutPage>& pages,
                                              std::size_t fitting, std::size_t left, bool widow_control) {
  bool page_first = false;
  const std::size_t count = lines_to_place(fitting, left, widow_control, page_first);
  if (!page_first) return count;
  if (geometry.y > geometry.top) {
    new_page(geometry, pages);
    return std::nullopt;
  }
  return std::max<std::size_t>(count, 1);
}

namespace {

// The kept lines of a body paragraph, in a relayout that reuses them.
CachedLines* kept_lines(LineCache& cache, std::optional<std::uint64_t> body_para) {
  if (!body_para || !cache.reuse || *body_para >= cache.by_para.size() || !cache.by_para[*body_para]) {
    return nullptr;
  }
  return &*cache.by_para[*body_para];
}

// The formatting kept with the paragraph's lines when it still holds: the
// same paragraph, resolved at a generation from which on only texts changed.
const ParagraphFormatting* formatting_still_held(const LayoutContext& ctx, const CachedLines* kept,
                                                 const velm_wml::WmlParagraph& paragraph) {
  if (kept == nullptr || !kept->sources.formatting || !ctx.doc_generations) return nullptr;
  const ParagraphFormatting& held = *kept->sources.formatting;
  const DocGenerations& generations = *ctx.doc_generations;
  if (held.paragraph != &paragraph || held.generation < generations.texts_only_since ||
      held.generation > generations.now) {
    return nullptr;
  }
  return &held;
}

// What the opening keeps for the next key: the formatting it was given, or
// the one it resolved when the edit being laid out typed in the paragraph
// (only a paragraph typed in is opened again with its texts alone changed).
void keep_formatting(const LayoutContext& ctx, const velm_wml::WmlParagraph& paragraph,
                     std::uint64_t body_para, std::shared_ptr<const ParagraphFormatting> held,
                     ParagraphOpening& o) {
  if (held) {
    o.item_sources.formatting = std::move(held);
    return;
  }
  const LineCache& cache = ctx.line_cache;
  if (!ctx.doc_generations || !o.item_sources.plain || body_para < cache.edited_first ||
      body_para >= cache.edited_end) {
    return;
  }
  const DocGenerations& generations = *ctx.doc_generations;
  if (generations.texts_only_since >= generations.now) return;
  o.item_sources.formatting = std::make_shared<const ParagraphFormatting>(
      ParagraphFormatting{&paragraph, generations.now, o.props(), o.mark()});
}

#ifndef NDEBUG
// Kept formatting and the items made from it must be what reading the
// paragraph afresh gives.
void check_kept_formatting(const LayoutContext& ctx, const velm_wml::WmlParagraph& paragraph,
                           const ParagraphOpening& o) {
  const ResolvedParaProps props = resolve_para_props(ctx.numbering_state, ctx.styles, paragraph);
  if (!(props.ppr == o.props().ppr) || props.style_id != o.props().style_id ||
      props.level_applied != o.props().level_applied) {
    velm_base::fatal("kept paragraph properties differ from the paragraph's");
  }
  const std::optional<std::string_view> own_style =
      props.style_id ? std::optional<std::string_view>(*props.style_id) : std::nullopt;
  if (!(resolve_mark_run_props(ctx.styles, paragraph, own_style) == o.mark())) {
    velm_base::fatal("kept paragraph mark formatting differs from the paragraph's");
  }
  if (!(paragraph_inline_items(ctx.styles, own_style, paragraph) == o.inline_items)) {
    velm_base::fatal("items collected from kept formatting differ from a fresh collection");
  }
}
#endif

}  // namespace

ParagraphOpening open_paragraph(LayoutContext& ctx, const velm_wml::WmlParagraph& paragraph,
                                velm_numbering::ListCounters& counters, float width,
                                std::optional<std::uint64_t> body_para) {
  ParagraphOpening o;
  CachedLines* kept = kept_lines(ctx.line_cache, body_para);
  // Typing changes only texts: the formatting resolved at the first key
  // serves the next ones.
  const ParagraphFormatting* held = formatting_still_held(ctx, kept, paragraph);
  o.held = held;
  if (held == nullptr) o.own_props = resolve_para_props(ctx.numbering_state, ctx.styles, paragraph);
  const ResolvedParaProps& props = o.props();
  const velm_style::ResolvedPPr& ppr = props.ppr;
  const std::optional<std::string_view> own_style =
      props.style_id ? std::optional<std::string_view>(*props.style_id) : std::nullopt;
  o.style_id = props.style_id ? props.style_id : ctx.styles.default_paragraph_style;
  o.jc = ppr.jc;
  if (held == nullptr) o.own_mark = resolve_mark_run_props(ctx.styles, paragraph, own_style);
  o.numbered = ppr.num_id.has_value();
  if (o.numbered) {
    if (const auto list_label = list_label_for_paragraph(ctx.numbering_defs, counters, ppr)) {
      const auto mark_rpr =
          paragraph.ppr ? velm_wml::paragraph_mark_rpr(*paragraph.ppr) : std::optional<velm_wml::WmlRPr>{};
      o.label = build_label_run(ctx.fonts,
                                label_inputs(*list_label, ppr, o.mark(), mark_rpr, ctx.default_tab_stop));
    }
  }

  const float available = std::max(width - kMinLineWidth, 0.0f);
  o.left = std::min(std::max(ppr.ind_left, 0.0f), available);
  o.right = std::min(std::max(ppr.ind_right, 0.0f), available - o.left);
  o.text_width = std::max(width - o.left - o.right, kMinLineWidth);
  o.first_width = o.text_width;
  if (o.label) {
    o.first_offset = std::max(o.label->text_start - o.left, 0.0f);
    o.first_width = std::max(o.text_width - o.first_offset, kMinLineWidth);
  } else if (!o.numbered) {
    o.first_width =
        std::max(o.text_width + (ppr.ind_hanging > 0 ? ppr.ind_hanging : -ppr.ind_first_line), kMinLineWidth);
    o.first_offset = o.text_width - o.first_width;
  }

  if (body_para) {
    ItemsReuse reuse;
    if (kept != nullptr) {
      reuse.items = &kept->items;
      reuse.sources = &kept->sources;
    }
    std::optional<InlineOutputs> again;
    if (held != nullptr) again = texts_changed_inline_items(paragraph, o.item_sources, reuse);
    o.inline_items =
        again ? std::move(*again)
              : velm_layout::paragraph_inline_items(ctx.styles, own_style, paragraph, o.item_sources, &reuse);
    o.items_edit = std::move(reuse.edit);
#ifndef NDEBUG
    if (held != nullptr) check_kept_formatting(ctx, paragraph, o);
#endif
    keep_formatting(ctx, paragraph, *body_para,
                    held != nullptr ? std::move(kept->sources.formatting) : nullptr, o);
  } else {
    o.inline_items = velm_layout::paragraph_inline_items(ctx.styles, own_style, paragraph);
  }
  o.spacing = line_spacing_of(ppr);
  o.tabs = layout_tab_stops(ppr.tabs);
  o.squeeze = ctx.compat15 && o.jc == velm_style::ParaJustify::Both;
  return o;
}

namespace {

struct LineStart {
  std::uint64_t page = 0;
  float y = 0;
};

// Where the paragraph's first line will start (`ahead`: its top border and
// the space before it), so lines are built around the floats that are there.
LineStart first_line_start(const PageCursor& cursor, const velm_style::ResolvedPPr& ppr, float ahead,
                           bool is_section_mark) {
  const PageGeometry& g = cursor.geometry;
  LineStart start{g.page, g.y};
  if (ppr.page_break_before && g.y > g.top) {
    start = LineStart{g.page + 1, g.top};
  } else if (cursor.pending_mandatory) {
    start.y = g.y + std::max(ahead, 0.0f);
  } else if (ahead > 0 && g.y > g.top) {
    start.y = g.y + ahead;
    if (!is_section_mark && start.y > g.bottom) start = LineStart{g.page + 1, g.top};
  }
  return start;
}

// Places the paragraph's anchored drawings where their anchors fell; the
// lines are built once more around the areas they take when they ask.
DrawingOutcome place_anchors(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                             const velm_wml::WmlParagraph& paragraph, const ParagraphOpening& opening,
                             const SectionLayout& section, PageCursor& cursor, LineStart start,
                             const std::vector<FloatAnchorPos>& anchors, const LineParagraph& line_paragraph,
                             const LineFrame& frame, ParagraphLines& built) {
  std::vector<LineRow>& rows = built.lines.rows;
  AnchorFrame anchor_frame;
  anchor_frame.section = &section;
  anchor_frame.column_x = cursor.text_left;
  anchor_frame.column_width = cursor.text_width;
  anchor_frame.first_page = start.page;
  anchor_frame.first_y = start.y;
  anchor_frame.first_line_height = rows.empty() ? 0.0f : line_heights(opening.spacing, rows.front()).advance;
  DrawingOutcome drawn = place_anchored_drawings(ctx, tree, opening.inline_items.floats,
                                                 paragraph_anchors(paragraph), anchors, anchor_frame, cursor);
  if (drawn.rebuild_lines) {
    std::vector<FloatAnchorPos> again;
    rows = build_lines(LineContext{ctx.fonts, ctx.default_tab_stop}, line_paragraph, frame, again);
    built.inputs.reset();
  }
  return drawn;
}

// What each line needs: its heights, its page break, its footnotes (the
// footnotes the paragraph references that no earlier one placed).
std::vector<RowFacts> row_facts(const LayoutContext& ctx, PageCursor& cursor, std::span<const LineRow> rows,
                                const LineSpacing& spacing, const std::vector<NoteReference>& note_refs,
                                bool is_section_mark) {
  std::vector<RowFacts> facts(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LineRow& row = rows[i];
    facts[i].heights = line_heights(spacing, row);
    facts[i].page_break_after = row.page_break_after;
    // Whether the row is blank matters only before a page break: the walk
    // over its pieces is skipped for every other row.
    const auto blank = [&row] {
      return std::all_of(row.pieces.begin(), row.pieces.end(), [](const RowPiece& piece) {
        return piece.is_space && piece.text != "\t" && piece.width == 0;
      });
    };
    facts[i].exempt = is_section_mark || (facts[i].page_break_after && blank());
  }
  for (const NoteReference& ref : note_refs) {
    const auto id = static_cast<std::int64_t>(ref.id);
    if (!cursor.placed_footnotes.insert(id).second || rows.empty()) continue;
    std::size_t line = rows.size() - 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].end_char >= ref.position) {
        line = i;
        break;
      }
    }
    const auto it = ctx.footnote_heights.find(id);
    facts[line].footnotes += it == ctx.footnote_heights.end() ? 0.0f : it->second;
  }
  return facts;
}

void trace_flow(const PageCursor& cursor, const velm_style::ResolvedPPr& ppr, float gap, std::size_t rows) {
  std::fputs(fmt::format("FLOW p=Some({}) y={:.0f} gap={:.0f} lines={} befe={:.0f} aft={:.0f} line={}/{}\n",
                         cursor.para_no, cursor.geometry.y, gap, rows, ppr.space_before, ppr.space_after,
                         optional_text(ppr.line),
                         optional_text(ppr.line_rule ? std::optional(ppr.line_rule->text()) : std::nullopt))
                 .c_str(),
             stderr);
}

// The space before the paragraph: taken whole after a mandatory break, at
// a page top not at all, and where it does not fit a new page instead.
void take_space_before(PageCursor& cursor, float gap, bool is_section_mark) {
  PageGeometry& g = cursor.geometry;
  if (cursor.pending_mandatory) {
    cursor.pending_mandatory = false;
    if (gap > 0) g.y += gap;
  } else if (gap > 0 && g.y > g.top) {
    if (is_section_mark || g.y + gap <= g.bottom) {
      g.y += gap;
    } else {
      new_page(g, cursor.pages);
    }
  }
}

// How many of the rows from `next` fit onto the current page, with their
// footnotes, and whether a page break ended them.
struct FittingRows {
  std::size_t count = 0;
  bool ended_by_break = false;
};
FittingRows fitting_rows(const LayoutContext& ctx, const PageGeometry& g, std::span<const LineRow> rows,
                         std::span<const RowFacts> facts, std::size_t next) {
  FittingRows fit;
  float y = g.y;
  float bottom = g.bottom;
  float used = g.reserved;
  for (std::size_t i = next; i < rows.size(); ++i) {
    const LineRow& row = rows[i];
    const bool continues = i > 0 && rows[i - 1].same_band_next;
    if (continues) {
      ++fit.count;
      continue;
    }
    if (row.position && row.position->page == g.page) y = std::max(y, row.position->y);
    if (!facts[i].exempt && y + facts[i].heights.needed > bottom && y > g.top) break;
    y += facts[i].heights.advance;
    take_footnotes(facts[i].footnotes, y, bottom, used, ctx.footnote_sep);
    ++fit.count;
    if (facts[i].page_break_after) {
      fit.ended_by_break = true;
      break;
    }
  }
  return fit;
}

// Where row `i` goes on the current page (moving on to a new page when it
// does not fit), advancing the cursor past it.
float row_top(PageCursor& cursor, std::span<const LineRow> rows, std::span<const RowFacts> facts,
              std::size_t i) {
  PageGeometry& g = cursor.geometry;
  const LineRow& row = rows[i];
  const bool continues = i > 0 && rows[i - 1].same_band_next;
  const bool rest_after_break =
      i > 0 && i + 1 == rows.size() && facts[i - 1].page_break_after && row.pieces.empty();
  if (rest_after_break) {
    // The empty rest of a paragraph after its page break only holds the
    // caret: it takes no room on the new page.
    return g.y;
  }
  if (continues && !cursor.lines.empty()) return cursor.lines.back().top;
  if (row.position && row.position->page == g.page) g.y = std::max(g.y, row.position->y);
  if (!facts[i].exempt && g.y + facts[i].heights.needed > g.bottom && g.y > g.top) {
    new_page(g, cursor.pages);
  }
  const float top = g.y;
  g.y = top + facts[i].heights.advance;
  return top;
}

// Places the list label beside the first row at `top`.
void place_label(PageCursor& cursor, const LabelRun& label, const LineRow& row, float x0, float top) {
  LayoutPage& page = cursor.pages[cursor.geometry.page];
  const MarkCounts before = mark_counts(page);
  const PlacedLabel placed =
      place_label_run(label, page.glyphs, page.rects, x0, 0, row.ascent, row.natural_height);
  move_marks_to(page, before, top);
  cursor.list_markers.push_back(ListMarkerBox{
      cursor.para_no, cursor.geometry.page, placed.text, placed.family, placed.highlight, placed.x0,
      placed.x1, placed.text_start, top + on_layout_grid(placed.top), top + on_layout_grid(placed.baseline)});
}

// Placing rounds: each deals the rows that fit onto the current page, with
// widow and orphan control, and `place`s them; rows no round could place
// still go out, one per page, so no text is lost. Returns whether the
// rounds dealt every row.
template <typename Place>
bool deal_rows(const LayoutContext& ctx, PageCursor& cursor, std::span<const LineRow> rows,
               std::span<const RowFacts> facts, bool widow_control, const std::optional<LabelRun>& label,
               float x0, const Place& place) {
  PageGeometry& g = cursor.geometry;
  const std::size_t n = rows.size();
  std::size_t next = 0;
  const bool debug_images = tracing_images();
  for (std::size_t round = 0; round < 2 * n + 4 && next < n; ++round) {
    const FittingRows fit = fitting_rows(ctx, g, rows, facts, next);
    // Lines ended by a page break all stay: widow and orphan control is about
    // lines the page has no room for, never about a break the author made.
    const std::optional<std::size_t> count =
        fit.ended_by_break ? fit.count
                           : rows_for_this_page(g, cursor.pages, fit.count, n - next, widow_control);
    if (!count) continue;
    for (std::size_t i = next; i < next + *count; ++i) {
      const LineRow& row = rows[i];
      const float top = row_top(cursor, rows, facts, i);
      if (debug_images && row.inline_height > 0) {
        std::fputs(fmt::format("\tIMG page={} y={:.0f} adv={:.0f} img_h={:.0f} limit={:.0f} top={:.0f}\n",
                               g.page + 1, top, facts[i].heights.advance, row.inline_height, g.bottom, g.top)
                       .c_str(),
                   stderr);
      }
      place(i, top);
      if (i == 0 && label) place_label(cursor, *label, row, x0, top);
      take_footnotes(facts[i].footnotes, g.y, g.bottom, g.reserved, ctx.footnote_sep);
      if (facts[i].page_break_after && g.y > g.top) new_page(g, cursor.pages);
    }
    next += *count;
  }
  const bool all_dealt = next == n;
  if (next < n) {
    std::fputs(fmt::format("para_flow: paragraph {} placed {} leftover lines one per page\n", cursor.para_no,
                           n - next)
                   .c_str(),
               stderr);
    for (; next < n; ++next) {
      if (g.y > g.top) new_page(g, cursor.pages);
      place(next, g.y);
      g.y += facts[next].heights.advance;
    }
  }
  return all_dealt;
}

// Keeps the paragraph's rows for dealing again elsewhere from their
// heights and marks when they were dealt by height alone, each placed where
// it was dealt; forgets what was kept for it otherwise.
void keep_breaks(LayoutContext& ctx, const PageCursor& cursor, const velm_style::ResolvedPPr& ppr,
                 std::span<const LineRow> rows, std::span<const RowFacts> facts,
                 std::span<const RowMarks> row_marks, std::optional<float> gap, bool dealt_by_height) {
  if (!dealt_by_height) {
    ctx.breaks.forget(cursor.para_no);
    return;
  }
  ParaBreaks& breaks = ctx.breaks.fill(cursor.para_no);
  breaks.widow_control = ppr.widow_control;
  if (gap) {
    breaks.gap = *gap;
    breaks.gap_after = cursor.prev_style;
  }
  breaks.rows.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    breaks.rows.push_back(BrokenRow{facts[i].heights.needed, facts[i].heights.advance, rows[i].first_char,
                                    rows[i].end_char, row_marks[i]});
  }
}

// What the next paragraph's spacing collapses with.
void note_spacing_after(PageCursor& cursor, const velm_style::ResolvedPPr& ppr,
                        const std::optional<std::string>& style_id, bool numbered) {
  cursor.prev_style.style_id = style_id;
  cursor.prev_style.space_after = ppr.after_autospacing ? kAutoSpacing : ppr.space_after;
  cursor.prev_style.contextual = ppr.contextual_spacing;
  cursor.prev_style.present = true;
  cursor.prev_style.after_autospacing = ppr.after_autospacing;
  cursor.prev_style.numbered = numbered;
}

}  // namespace

std::optional<RestartRequest> flow_paragraph(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                             const velm_wml::WmlParagraph& paragraph, PageCursor& cursor,
                                             const SectionLayout& section, bool is_section_mark) {
  const float x0 = cursor.text_left;
  const float width = cursor.text_width;
  ParagraphOpening opening = open_paragraph(ctx, paragraph, cursor.list_counters, width, cursor.para_no);
  const velm_style::ResolvedPPr& ppr = opening.props().ppr;
  const velm_style::ParaJustify jc = opening.jc;
  const std::optional<LabelRun>& label = opening.label;
  const InlineOutputs& inline_items = opening.inline_items;
  PageGeometry& g = cursor.geometry;
  while (g.page >= cursor.pages.size()) cursor.pages.emplace_back();

  // The border box.
  const float left = opening.left;
  const float text_x = x0 + left;
  const float text_width = opening.text_width;
  const float box_left = text_x - std::max(ppr.ind_hanging, 0.0f) - side_extent(ppr.borders.left);
  const float box_right = text_x + text_width + side_extent(ppr.borders.right);

  continue_or_close_group(cursor, ppr, box_left, box_right);
  const float top_extent = !cursor.border_group && ppr.borders.top
                               ? adjusted_edge_width(*ppr.borders.top) + ppr.borders.top->space
                               : 0.0f;

  const ParagraphSpacingIn own{ppr.space_before, ppr.before_autospacing, ppr.contextual_spacing,
                               opening.numbered};
  const float gap =
      on_layout_grid(paragraph_gap(cursor.prev_style, opening.style_id, own, cursor.pending_mandatory));
  const LineStart start = first_line_start(cursor, ppr, top_extent + gap, is_section_mark);

  const LineSpacing& spacing = opening.spacing;
  LineFrame frame;
  frame.line_rule = [&spacing](float natural, float inline_height) {
    return apply_line_rule(spacing, natural, inline_height);
  };
  frame.page = start.page;
  frame.floats = &cursor.floats;
  frame.width = text_width;
  frame.first_width = opening.first_width;
  frame.first_offset = opening.first_offset;
  frame.left = text_x;
  frame.top = start.y;
  std::vector<FloatAnchorPos> anchors;
  const LineParagraph line_paragraph{inline_items.items, opening.mark(), left, width,
                                     opening.tabs,       opening.squeeze};
  ParagraphLines built = paragraph_lines(
      ctx.line_cache, cursor.para_no, LineContext{ctx.fonts, ctx.default_tab_stop}, line_paragraph, frame,
      spacing.line, spacing.rule, anchors, opening.items_edit ? &*opening.items_edit : nullptr);
  std::vector<LineRow>& rows = built.lines.rows;
  const DrawingOutcome drawn = anchors.empty() ? DrawingOutcome{}
                                               : place_anchors(ctx, tree, paragraph, opening, section, cursor,
                                                               start, anchors, line_paragraph, frame, built);

  // Walked once, and only when asked: most paragraphs need neither answer.
  // Items cut from plain texts, tabs and breaks make neither pictures nor
  // check boxes, so a typed-in paragraph's rows need no walk.
  std::optional<RowsHold> hold_found;
  const auto hold = [&] {
    if (!hold_found) {
      hold_found = opening.item_sources.plain ? RowsHold{} : rows_hold(rows);
#ifndef NDEBUG
      if (*hold_found != rows_hold(rows))
        velm_base::fatal("a plain paragraph's rows hold a picture or check box");
#endif
    }
    return *hold_found;
  };
  // An unchanged paragraph whose rows came whole from the kept lines: each
  // row's old marks are moved to where it goes instead of placing it again.
  std::optional<KeptRows> kept;
  if (OldPlacement* old = ctx.line_cache.reuse ? ctx.line_cache.old_placement : nullptr;
      old != nullptr && old->para == cursor.para_no && built.inputs && !label && anchors.empty() &&
      !cursor.border_group && !ppr.borders.any() && cursor.floats.empty() && old->text_left == x0 &&
      old->text_width == width &&
      std::ranges::none_of(rows, [](const LineRow& row) { return row.position.has_value(); })) {
    kept = KeptRows::find(*old, rows, built.old, jc, hold());
  }
  std::vector<RowMarks> row_marks(rows.size());
  const auto place = [&](std::size_t i, float top) {
    LayoutPage& page = cursor.pages[g.page];
    if (kept && kept->move_row(i, top, page, g.page, cursor.para_no, cursor.lines)) {
      row_marks[i] = kept->marks(i);
      return;
    }
    const LineRow& row = rows[i];
    const MarkCounts before = mark_counts(page);
    place_body_row(
        row, jc, page, LineRecordTarget{cursor.para_no, g.page, &cursor.lines, &ctx.spare_marks.line_storage},
        capital_row_geometry(ppr.drop_cap, row,
                             RowGeometry{text_x + row.segment.x, row.segment.width, top, x0, x0 + width}));
    row_marks[i] = RowMarks{static_cast<std::uint32_t>(page.glyphs.size() - before.glyphs),
                            static_cast<std::uint32_t>(page.rects.size() - before.rects)};
  };

  const std::vector<RowFacts> facts =
      row_facts(ctx, cursor, rows, spacing, inline_items.note_refs, is_section_mark);
  if (ppr.page_break_before) {
    if (g.y > g.top) new_page(g, cursor.pages);
    cursor.prev_style = PrevParaSpacing{};
  }
  if (tracing_flow()) trace_flow(cursor, ppr, gap, rows.size());
  const bool mandatory_before = cursor.pending_mandatory;
  take_space_before(cursor, gap, is_section_mark);
  open_group(cursor, ppr, box_left, box_right);
  const bool all_dealt = deal_rows(ctx, cursor, rows, facts, ppr.widow_control, label, x0, place);

  const float last_advance = facts.empty() ? 0.0f : facts.back().heights.advance;
  const bool near_page_break = g.page != start.page || g.bottom - g.y < kNearBreakLines * last_advance;
  // Rows dealt by height alone, each placed where it was dealt, can be
  // dealt again elsewhere from their heights and marks.
  const bool dealt_by_height =
      all_dealt && !label && anchors.empty() && !ppr.borders.any() && !ppr.page_break_before &&
      !cursor.border_group && cursor.floats.empty() && inline_items.note_refs.empty() &&
      std::ranges::none_of(facts, [](const RowFacts& f) { return f.exempt || f.page_break_after; }) &&
      std::ranges::none_of(
          rows, [](const LineRow& row) { return row.position.has_value() || row.same_band_next; }) &&
      !hold().images;
  keep_breaks(ctx, cursor, ppr, rows, facts, row_marks, mandatory_before ? std::nullopt : std::optional(gap),
              dealt_by_height);
  note_spacing_after(cursor, ppr, opening.style_id, opening.numbered);
  built.marks = std::move(row_marks);
  built.jc = jc;
  keep_paragraph_lines(ctx.line_cache, cursor.para_no, std::move(built),
                       std::move(opening.inline_items.items), near_page_break,
                       std::move(opening.item_sources));
  return drawn.restart;
}

}  // namespace velm_layout
