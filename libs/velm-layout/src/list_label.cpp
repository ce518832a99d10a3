/*
 * Turns a paragraph's list properties into a rendered label and gathers what is needed to build
 * its run. list_label_for_paragraph comes first: it finds the level, advances the counters and
 * renders the text from the new values. label_inputs then joins that ListLabel with the
 * paragraph's indents and tabs and its mark's formatting, without touching the counters. Those
 * counters belong to the caller and carry over from one paragraph to the next, so the order of
 * calls decides the numbers.
 */
#include "list_label.hpp"

#include <algorithm>

#include "velm_base/ascii.hpp"
#include "velm_layout/para_props.hpp"
#include "velm_layout/run_resolution.hpp"

namespace velm_layout {
namespace {

constexpr std::int64_t kLastLevel = 8;

LabelSuffix label_suffix(velm_numbering::LevelSuffix suffix) {
  switch (suffix) {
    case velm_numbering::LevelSuffix::Tab:
      return LabelSuffix::Tab;
    case velm_numbering::LevelSuffix::Space:
      return LabelSuffix::Space;
    case velm_numbering::LevelSuffix::Nothing:
      return LabelSuffix::Nothing;
  }
  return LabelSuffix::Tab;
}

}  // namespace

std::optional<ListLabel> list_label_for_paragraph(const velm_numbering::NumberingDefs& defs,
                                                  velm_numbering::ListCounters& counters,
                                                  const velm_style::ResolvedPPr& ppr) {
  // Tested while still signed: after the cast below, -1 would be a huge id.
  if (!ppr.num_id || *ppr.num_id < 1) return std::nullopt;
  const auto num_id = static_cast<std::uint64_t>(*ppr.num_id);
  // Clamped before narrowing, or 256 would wrap to level 0. A level of 12 becomes 8 and -2 becomes
  // 0, which keeps the index below in range.
  const auto ilvl = static_cast<std::uint8_t>(std::clamp<std::int64_t>(ppr.ilvl.value_or(0), 0, kLastLevel));
  const auto found = defs.find(num_id);
  if (found == defs.end() || !found->second[ilvl]) return std::nullopt;
  ListLabel label;
  label.level = *found->second[ilvl];
  label.num_id = num_id;
  label.ilvl = ilvl;
  // Changes the caller's counters, so a second call for the same paragraph would advance them
  // again.
  const velm_numbering::CounterValues values =
      velm_numbering::advance_list_counter(counters, defs, num_id, ilvl);
  std::optional<velm_numbering::LevelText> text =
      velm_numbering::render_level_text(defs, num_id, ilvl, values);
  if (!text) return std::nullopt;
  label.label = std::move(*text);
  return label;
}

LevelRunProps level_run_props(const velm_wml::WmlRPr& rpr) {
  LevelRunProps props;
  if (rpr.rFonts) props.ascii_font = rpr.rFonts->ascii;
  props.bold = rpr.b;
  props.italic = rpr.i;
  props.strike = rpr.strike;
  props.size = rpr.sz;
  props.color = rpr.color;
  return props;
}

LabelInputs label_inputs(const ListLabel& label, const velm_style::ResolvedPPr& ppr,
                         const RunProps& mark_props, const std::optional<velm_wml::WmlRPr>& mark_rpr,
                         float default_tab_stop) {
  LabelInputs inputs;
  inputs.text = label.label.text;
  inputs.bullet = label.label.is_bullet;
  inputs.jc = label.label.jc;
  inputs.suffix = label_suffix(label.label.suff);
  inputs.mark_props = mark_props;
  if (mark_rpr) {
    inputs.mark_color = mark_rpr->color;
    // A name for which highlight_rgb gives no colour ends up like "none": mark_highlight keeps its
    // default.
    if (mark_rpr->highlight && !velm_base::ascii_iequals(*mark_rpr->highlight, "none")) {
      if (std::optional<velm_wml::Rgba> rgb = velm_wml::highlight_rgb(*mark_rpr->highlight)) {
        inputs.mark_highlight = packed_rgb(*rgb);
      }
    }
    if (mark_rpr->shd) inputs.mark_shading_fill = mark_rpr->shd->fill;
  }
  if (label.level.rpr) inputs.level = level_run_props(*label.level.rpr);
  inputs.ind_left = ppr.ind_left;
  inputs.ind_first_line = ppr.ind_first_line;
  inputs.ind_hanging = ppr.ind_hanging;
  inputs.tabs = layout_tab_stops(ppr.tabs);
  inputs.default_tab_stop = default_tab_stop;
  return inputs;
}

}  // namespace velm_layout
