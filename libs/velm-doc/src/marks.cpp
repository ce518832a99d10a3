// Character marks.

#include <velm_doc/marks.hpp>

#include <algorithm>

#include <fmt/format.h>

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_doc {

namespace {

using velm_wml::WmlInline;
using velm_wml::WmlInlineBase;
using velm_wml::WmlParagraph;
using velm_wml::WmlRPr;
using velm_wml::WmlRun;

// Element names whose old values the marks replace. A size claims two names because
// rpr_apply_marks writes both fields for it.
std::vector<std::string_view> mark_kinds(const RunMarks& marks) {
  std::vector<std::string_view> kinds;
  if (marks.bold != Toggle::Unchanged) kinds.push_back("b");
  if (marks.italic != Toggle::Unchanged) kinds.push_back("i");
  if (marks.underline != Toggle::Unchanged) kinds.push_back("u");
  if (marks.strike != Toggle::Unchanged) kinds.push_back("strike");
  if (marks.vert_align != VertAlign::Unchanged) kinds.push_back("vertAlign");
  if (marks.color) kinds.push_back("color");
  if (marks.fill) kinds.push_back("shd");
  if (marks.size) {
    kinds.push_back("sz");
    kinds.push_back("szCs");
  }
  if (marks.font) kinds.push_back("rFonts");
  return kinds;
}

// Sorts the children held as raw nodes: those named in kinds go into the drop set, and an rFonts
// child has its eastAsia and hint recorded even when the font isn't changing. Both are keyed by
// node, so rpr_apply_marks can look them up without the tree.
void gather_from_rpr(const velm_xmltree::XmlTree& tree, const WmlRPr& rpr,
                     const std::vector<std::string_view>& kinds, MarkReplacements& out) {
  for (const auto& child : rpr.kept) {
    const auto view = velm_xmltree::element_view(tree, child.node);
    if (!view) continue;
    // Comparing the local part makes the match independent of the namespace prefix.
    const std::string_view local = velm_xmltree::local_part(view->name);
    if (std::find(kinds.begin(), kinds.end(), local) != kinds.end()) out.drop.insert(child.node);
    if (local == "rFonts") {
      out.fonts[child.node] =
          KeptFonts{velm_xmltree::attr_value(*view, "eastAsia"), velm_xmltree::attr_value(*view, "hint")};
    }
  }
}

// Gathers from the whole paragraph, not just the marked range. The extra entries do no harm,
// because a node id matters only when rpr_apply_marks meets it in properties it is changing.
void gather_from_paragraph(const velm_xmltree::XmlTree& tree, const WmlParagraph& paragraph,
                           const std::vector<std::string_view>& kinds, MarkReplacements& out) {
  for (const RunSpan& span : collect_run_spans(paragraph.items)) {
    if (span.end > span.start && span.run->rpr) gather_from_rpr(tree, *span.run->rpr, kinds, out);
  }
  if (paragraph.ppr && paragraph.ppr->rPr) gather_from_rpr(tree, *paragraph.ppr->rPr, kinds, out);
}

// A strike explicitly set to false still counts as content here, because the optional holds a
// value.
bool rpr_is_empty(const WmlRPr& rpr) {
  return !rpr.rFonts && !rpr.b && !rpr.i && !rpr.strike && !rpr.color && !rpr.sz && !rpr.szCs && !rpr.u &&
         !rpr.vertAlign && !rpr.shd && !rpr.highlight && rpr.kept.empty();
}

// Run properties of the paragraph mark count as content, so para_mark_set_marks clears an empty
// rPr before asking this.
bool ppr_is_empty(const velm_wml::WmlPPr& ppr) {
  return !ppr.pStyle && !ppr.jc && !ppr.spacing && !ppr.ind && !ppr.sectPr && !ppr.numPr && !ppr.tabs &&
         !ppr.pBdr && !ppr.rPr && ppr.kept.empty();
}

// The offset is shared through the recursion, so runs inside a link continue the paragraph's
// count. A run of 3, a link holding a run of 2, then a run of 4 give [0,3), [3,5) and [5,9). Other
// inline kinds add no span and don't advance the offset. The spans point into the items and must
// not outlive a change to them.
void collect_spans_into(const InlineItems& items, std::uint32_t& offset, std::vector<RunSpan>& out) {
  for (const auto& [key, item] : items) {
    const WmlInlineBase& value = item;
    if (const auto* run = std::get_if<WmlRun>(&value)) {
      const std::uint32_t length = run_item_char_len(item);
      out.push_back({run, offset, offset + length});
      offset += length;
    } else if (const auto* link = std::get_if<velm_wml::WmlHyperlink>(&value)) {
      collect_spans_into(link->items, offset, out);
    }
  }
}

// The first paragraph is taken whole; after that a field survives only while the paragraphs agree
// on it. A cleared field stays cleared: before values of 120, 240, 120 end empty, because the
// third is compared with nothing. An empty field can therefore mean either unset or differing.
void merge_para(MarksSummary& summary, const ParaProps& props) {
  if (!summary.para) {
    summary.para = props;
    return;
  }
  ParaProps& merged = *summary.para;
  const auto keep = [](auto& field, const auto& other) {
    if (field != other) field.reset();
  };
  keep(merged.style_id, props.style_id);
  keep(merged.line, props.line);
  keep(merged.line_rule, props.line_rule);
  keep(merged.before, props.before);
  keep(merged.after, props.after);
  keep(merged.left, props.left);
  keep(merged.first_line, props.first_line);
  keep(merged.num_id, props.num_id);
  keep(merged.ilvl, props.ilvl);
  keep(merged.right, props.right);
  keep(merged.hanging, props.hanging);
  if (merged.align != props.align) merged.align = std::nullopt;
}

// NoRuns is the starting state. Mixed is final, since the incoming value is only All or None and
// so differs from it.
void merge_state(MarkState& state, bool has) {
  const MarkState value = has ? MarkState::All : MarkState::None;
  if (state == MarkState::NoRuns) {
    state = value;
  } else if (state != value) {
    state = MarkState::Mixed;
  }
}

// Applies the marks to the characters [start, end) of a paragraph, its
// runs cut where the range begins and ends.
void mark_part(WmlParagraph& paragraph, std::uint32_t start, std::uint32_t end, const RunMarks& marks,
               const MarkReplacements& replacements) {
  const std::uint32_t length = runs_char_len(paragraph.items);
  // Full cover marks the items in place with no cutting, which also reaches runs of zero length.
  // For 10 characters, [0,10) goes this way and [2,10) goes through para_change_range.
  if (start == 0 && end >= length) {
    content_set_marks(paragraph.items, marks, replacements);
    return;
  }
  para_change_range(paragraph, start, end,
                    [&](WmlInline& item) { inline_set_marks(item, marks, replacements); });
}

}  // namespace

// These three marks carry caller text into the XML, so a character XML can't hold rejects them. An
// unset mark passes. The other marks are written from fixed words, booleans or a number.
bool marks_writable(const RunMarks& marks) {
  const auto writable = [](const std::optional<std::string>& text) {
    return !text || !velm_xmltree::find_non_xml_char(*text).has_value();
  };
  return writable(marks.font) && writable(marks.color) && writable(marks.fill);
}

// strike_off_removes is not asked about, because it only alters how a strike of Off is written.
bool marks_empty(const RunMarks& marks) {
  return marks.bold == Toggle::Unchanged && marks.italic == Toggle::Unchanged &&
         marks.underline == Toggle::Unchanged && marks.strike == Toggle::Unchanged &&
         marks.vert_align == VertAlign::Unchanged && !marks.font && !marks.color && !marks.fill &&
         !marks.size;
}

// Writes the set marks into the typed fields and leaves unchanged ones as they were. Kept children
// are erased last, because the font step still needs to find its old rFonts node among them.
void rpr_apply_marks(WmlRPr& rpr, const RunMarks& marks, const MarkReplacements& replacements) {
  if (marks.bold != Toggle::Unchanged) rpr.b = marks.bold == Toggle::On;
  if (marks.italic != Toggle::Unchanged) rpr.i = marks.italic == Toggle::On;
  // Off is written as an explicit "none" rather than cleared, so it also overrides an underline
  // coming from a style.
  if (marks.underline != Toggle::Unchanged) rpr.u = marks.underline == Toggle::On ? "single" : "none";
  if (marks.strike == Toggle::On) {
    rpr.strike = true;
  } else if (marks.strike == Toggle::Off) {
    // Removing the property lets the style decide again, while an explicit false overrides a style
    // that strikes.
    if (marks.strike_off_removes) {
      rpr.strike.reset();
    } else {
      rpr.strike = false;
    }
  }
  switch (marks.vert_align) {
    case VertAlign::Baseline:
      rpr.vertAlign = "baseline";
      break;
    case VertAlign::Superscript:
      rpr.vertAlign = "superscript";
      break;
    case VertAlign::Subscript:
      rpr.vertAlign = "subscript";
      break;
    case VertAlign::Unchanged:
      break;
  }
  if (marks.color) rpr.color = *marks.color;
  if (marks.fill) rpr.shd = velm_wml::WmlRunShading{"clear", "auto", *marks.fill};
  if (marks.size) {
    // WordprocessingML counts sizes in half points, so 24 is written as "24" and means 12 points.
    rpr.sz = fmt::format("{}", *marks.size);
    rpr.szCs = rpr.sz;
  }
  if (marks.font) {
    // A new font name must not lose the run's East Asian font or its hint. Typed values win;
    // whatever they lack is taken from the first kept child with recorded fonts, and the search
    // stops there.
    std::optional<std::string> east_asia = rpr.rFonts ? rpr.rFonts->eastAsia : std::nullopt;
    std::optional<std::string> hint = rpr.rFonts ? rpr.rFonts->hint : std::nullopt;
    for (const auto& child : rpr.kept) {
      if (east_asia && hint) break;
      const auto it = replacements.fonts.find(child.node);
      if (it == replacements.fonts.end()) continue;
      if (!east_asia) east_asia = it->second.east_asia;
      if (!hint) hint = it->second.hint;
      break;
    }
    rpr.rFonts = velm_wml::WmlRFonts{*marks.font, *marks.font, east_asia, *marks.font, hint};
  }
  // A replaced property left among the kept children would stand beside the new typed value.
  if (!replacements.drop.empty()) {
    std::erase_if(rpr.kept,
                  [&](const velm_wml::KeptChild& child) { return replacements.drop.contains(child.node); });
  }
}

// Properties are created so there is something to write to, then removed if they came from no node
// and ended up empty. That happens when strike is turned off by removal on a plain run. Properties
// with a source node stay even when empty.
void run_set_marks(WmlRun& run, const RunMarks& marks, const MarkReplacements& replacements) {
  if (!run.rpr) run.rpr.emplace();
  rpr_apply_marks(*run.rpr, marks, replacements);
  if (run.rpr->node.is_none() && rpr_is_empty(*run.rpr)) run.rpr.reset();
}

// Recurses through content_set_marks for links, so runs inside them are marked too. Other inline
// kinds are left alone.
void inline_set_marks(WmlInline& item, const RunMarks& marks, const MarkReplacements& replacements) {
  WmlInlineBase& value = item;
  if (auto* run = std::get_if<WmlRun>(&value)) {
    run_set_marks(*run, marks, replacements);
  } else if (auto* link = std::get_if<velm_wml::WmlHyperlink>(&value)) {
    content_set_marks(link->items, marks, replacements);
  }
}

void content_set_marks(InlineItems& items, const RunMarks& marks, const MarkReplacements& replacements) {
  for (auto& [key, item] : items) inline_set_marks(item, marks, replacements);
}

// Creates the missing levels, applies the marks, then removes what stayed empty from the inside
// out. The inner rPr has to go first, or ppr_is_empty would still see it.
void para_mark_set_marks(WmlParagraph& paragraph, const RunMarks& marks,
                         const MarkReplacements& replacements) {
  if (!paragraph.ppr) paragraph.ppr.emplace();
  auto& ppr = *paragraph.ppr;
  if (!ppr.rPr) ppr.rPr.emplace();
  rpr_apply_marks(*ppr.rPr, marks, replacements);
  if (ppr.rPr->node.is_none() && rpr_is_empty(*ppr.rPr)) ppr.rPr.reset();
  if (ppr.node.is_none() && ppr_is_empty(ppr)) paragraph.ppr.reset();
}

void runs_set_marks(WmlParagraph& paragraph, const MarkSpan& span, const RunMarks& marks,
                    const MarkReplacements& replacements) {
  // One entry per paragraph of the range, with span.index naming this one. With lengths 5, 8, 6, a
  // start of 2 and an end of 4, the parts are [2,5), [0,8) and [0,4), and only the middle
  // paragraph also gets its mark changed.
  const auto& lengths = *span.lengths;
  const std::uint32_t length = lengths[span.index];
  const bool last = span.index + 1 == lengths.size();
  const std::uint32_t s = span.index == 0 ? span.start : 0;
  // An end beyond the last paragraph's text is cut back to its length.
  const std::uint32_t e = last && length >= span.end ? span.end : length;
  if (s < e) mark_part(paragraph, s, e, marks, replacements);
  // An empty paragraph covered from 0 to 0 passes this test though no runs were marked, so its
  // mark still takes the change.
  if (s == 0 && e == length) para_mark_set_marks(paragraph, marks, replacements);
}

std::vector<RunSpan> collect_run_spans(const InlineItems& items) {
  std::vector<RunSpan> spans;
  std::uint32_t offset = 0;
  collect_spans_into(items, offset, spans);
  return spans;
}

MarkReplacements gather_mark_replacements(const Doc& doc, const ResolvedRange& range, const RunMarks& marks) {
  MarkReplacements out;
  const auto kinds = mark_kinds(marks);
  for (const ParaLocation& at : range_paras(doc, range))
    gather_from_paragraph(doc.xml, doc.slots[at.slot].paras[at.index], kinds, out);
  return out;
}

// Returns false with the document unchanged when there is nothing to set, the text can't be
// written or the range doesn't resolve. The positions may come in either order.
bool set_range_marks(Doc& doc, TextPos a, TextPos b, const RunMarks& marks) {
  if (b < a) std::swap(a, b);
  if (marks_empty(marks) || !marks_writable(marks)) return false;
  if (a == b) {
    const auto at = locate_para(doc, a.para);
    // A collapsed range is accepted only in an empty paragraph, where the paragraph mark is the
    // one thing to change.
    if (a.offset != 0 || !at || runs_char_len(doc.slots[at->slot].paras[at->index].items) != 0) return false;
    MarkReplacements replacements;
    gather_from_paragraph(doc.xml, doc.slots[at->slot].paras[at->index], mark_kinds(marks), replacements);
    // The snapshot has to precede the change, since commit_ops receives it as the earlier state.
    auto pending = snapshot_ranges(doc, {{at->slot, at->index, 1}});
    para_mark_set_marks(doc.slots[at->slot].paras[at->index], marks, replacements);
    commit_ops(doc, std::move(pending));
    return true;
  }
  const auto range = resolve_range(doc, a, b);
  if (!range) return false;
  const std::vector<std::uint32_t> lengths = range_para_spans(doc, range);
  const MarkReplacements replacements = gather_mark_replacements(doc, *range, marks);
  // Marks on part of one paragraph restructure its runs alone; the whole
  // paragraph also takes them on its paragraph mark.
  if (range->first == range->last && !(a.offset == 0 && b.offset >= lengths.front())) {
    WmlParagraph& paragraph = doc.slots[range->first.slot].paras[range->first.index];
    // In a paragraph of 10 characters, 3 to 7 comes here and 0 to 10 does not. On this path
    // runs_set_marks can't reach the paragraph mark, so holding the runs is enough. Both the dirty
    // state and the runs must be taken before the change.
    const bool was_dirty = slot_was_dirty(doc, range->first.slot);
    HeldRuns before = hold_runs(paragraph);
    runs_set_marks(paragraph, MarkSpan{&lengths, 0, a.offset, b.offset}, marks, replacements);
    commit_runs_change(doc, range->first.slot, range->first.index, std::move(before), was_dirty);
    return true;
  }
  auto pending = snapshot_ranges(
      doc, declare_ranges(doc, range->first.slot, range->first.index, range->last.slot, range->last.index));
  const auto places = range_paras(doc, *range);
  // The places and lengths cover the same range in the same order, so k indexes both.
  for (std::size_t k = 0; k < places.size(); ++k) {
    runs_set_marks(doc.slots[places[k].slot].paras[places[k].index],
                   MarkSpan{&lengths, k, a.offset, b.offset}, marks, replacements);
  }
  commit_ops(doc, std::move(pending));
  return true;
}

// Builds the run apart from the paragraph, marks it there, then inserts its contents with the
// finished properties. Empty marks fall back to plain insertion, and the checks come before any
// change.
bool insert_text_marked(Doc& doc, TextPos at, std::string_view text, const RunMarks& marks) {
  if (text.empty() || !text_is_insertable(text)) return false;
  if (marks_empty(marks)) return insert_text(doc, at.para, at.offset, text);
  if (!marks_writable(marks)) return false;
  const auto place = locate_para(doc, at.para);
  if (!place) return false;
  WmlParagraph& paragraph = doc.slots[place->slot].paras[place->index];
  if (at.offset > runs_char_len(paragraph.items)) return false;
  // The new text starts from the properties in force at the offset, so marks that aren't set carry
  // on from its surroundings.
  auto props = run_props_at_offset(paragraph, at.offset);
  MarkReplacements replacements;
  // The borrowed properties may hold kept children of this paragraph's runs, so their replacements
  // are gathered here.
  gather_from_paragraph(doc.xml, paragraph, mark_kinds(marks), replacements);
  const bool was_dirty = slot_was_dirty(doc, place->slot);
  HeldRuns before = hold_runs(paragraph);
  WmlRun run = new_run_with_props(text_to_run_content(text), std::move(props));
  run_set_marks(run, marks, replacements);
  std::vector<velm_wml::WmlRunItem> contents;
  // para_insert_run takes bare items, so the keys are left behind.
  for (auto& [key, item] : run.items) contents.push_back(std::move(item));
  para_insert_run(paragraph, at.offset, std::move(contents), std::move(run.rpr));
  commit_runs_change(doc, place->slot, place->index, std::move(before), was_dirty);
  return true;
}

void summary_add_run(MarksSummary& summary, const RunFacts& facts) {
  merge_state(summary.bold, facts.bold);
  merge_state(summary.italic, facts.italic);
  merge_state(summary.underline, facts.underline);
  merge_state(summary.strike, facts.strike);
  merge_state(summary.superscript, facts.superscript);
  merge_state(summary.subscript, facts.subscript);
  // The smallest size skips runs with no resolved size. Sizes 24, 20, 24 leave size empty, as they
  // disagree, and min_size at 20.
  if (facts.sz_half_pt && (!summary.min_size || *summary.min_size > *facts.sz_half_pt))
    summary.min_size = facts.sz_half_pt;
  if (summary.runs == 0) {
    summary.size = facts.sz_half_pt;
    summary.color = facts.color;
    summary.font = facts.font;
    summary.fill = facts.shd_fill ? FillSummary{FillSummary::Kind::Value, *facts.shd_fill}
                                  : FillSummary{FillSummary::Kind::None, {}};
  } else {
    // An emptied value is not filled again by later runs, and a run lacking the value empties it
    // as well.
    if (summary.size && summary.size != facts.sz_half_pt) summary.size.reset();
    if (summary.color && summary.color != facts.color) summary.color.reset();
    if (summary.font && summary.font != facts.font) summary.font.reset();
    switch (summary.fill.kind) {
      case FillSummary::Kind::Mixed:
        break;
      case FillSummary::Kind::None:
        if (facts.shd_fill) summary.fill = FillSummary{FillSummary::Kind::Mixed, {}};
        break;
      case FillSummary::Kind::Value:
        // An empty optional differs from any string, so an unfilled run after a filled one also
        // gives Mixed.
        if (facts.shd_fill != summary.fill.value) summary.fill = FillSummary{FillSummary::Kind::Mixed, {}};
        break;
    }
  }
  ++summary.runs;
}

// Summarises paragraph properties for each paragraph and run facts for the runs the range touches.
// An unresolved range returns the untouched summary.
MarksSummary marks_in_range(const Doc& doc, TextPos a, TextPos b, const RunFactsResolver& resolver) {
  if (b < a) std::swap(a, b);
  MarksSummary summary;
  const auto range = resolve_range(doc, a, b);
  if (!range) return summary;
  const auto places = range_paras(doc, *range);
  const std::size_t count = places.size();
  for (std::size_t t = 0; t < count; ++t) {
    const WmlParagraph& paragraph = doc.slots[places[t].slot].paras[places[t].index];
    ++summary.paras;
    const ParaProps props = para_props_of(paragraph);
    if (props.style_id) summary.has_style = true;
    merge_para(summary, props);
    const std::optional<std::string> style_id = props.style_id;
    if (a == b) {
      // A caret has no characters to inspect, so an empty run with the properties at that offset
      // stands for what typing there would get.
      const WmlRun run = new_run_with_props({}, run_props_at_offset(paragraph, a.offset));
      summary_add_run(summary, resolver(style_id, run));
      continue;
    }
    const std::uint32_t length = runs_char_len(paragraph.items);
    const std::uint32_t s = t == 0 ? a.offset : 0;
    const std::uint32_t e = t + 1 == count && length >= b.offset ? b.offset : length;
    for (const RunSpan& span : collect_run_spans(paragraph.items)) {
      // Both ranges are half open: a run [0,5) is not counted when the selection starts at 5.
      // Zero-length runs are skipped, so an empty paragraph adds to paras but not to runs.
      if (span.end > span.start && span.end > s && span.start < e)
        summary_add_run(summary, resolver(style_id, *span.run));
    }
  }
  return summary;
}

// Unlike marks_in_range, this also passes on runs of zero length, with a length of 0. A paragraph
// that isn't found results in no calls.
void visit_para_runs(const Doc& doc, std::size_t para, const RunVisitor& visitor) {
  const WmlParagraph* paragraph = para_at(doc, para);
  if (!paragraph) return;
  const std::optional<std::string> style_id = paragraph->ppr ? paragraph->ppr->pStyle : std::nullopt;
  for (const RunSpan& span : collect_run_spans(paragraph->items))
    visitor(style_id, *span.run, span.end - span.start);
}

// Gives offsets only when the paragraph has a node in the tree and its tags still point at source
// text; otherwise nothing.
std::optional<SourceSpanOffsets> para_source_span(const Doc& doc, std::size_t para) {
  const auto at = locate_para(doc, para);
  if (!at) return std::nullopt;
  const NodeId node = doc.slots[at->slot].src_node;
  if (node.is_none() || node.value >= doc.xml.nodes.size()) return std::nullopt;
  const velm_xmltree::XmlNode& element = doc.xml.node(node);
  if (!element.start.is_span()) return std::nullopt;
  const auto start = element.start.source_span();
  // The element end starts as the end of the start tag, which holds for an element with no end
  // tag. A start tag at 100 to 120 gives 100, 120, 120; with an end tag at 300 to 306 it gives
  // 100, 120, 306.
  SourceSpanOffsets offsets{start.start, start.end, start.end};
  if (element.end) {
    if (!element.end->is_span()) return std::nullopt;
    offsets.element_end = element.end->source_span().end;
  }
  return offsets;
}

}  // namespace velm_doc
