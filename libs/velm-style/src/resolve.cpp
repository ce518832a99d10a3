/*
 * Flattens the sheet's layered styles into effective paragraph, run and table values. The
 * resolvers walk basedOn chains through style_chain, whose ancestor-first order lets later layers
 * overwrite earlier ones; the border lookup walks the same chain backwards and stops at the first
 * hit. Paragraph values stay optional until merging ends, and only then get defaults. Run styles
 * are kept in the sheet's cache, so its styles, defaults and theme have to be settled before the
 * first one is resolved.
 */
#include "velm_style/resolve.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_set>

namespace velm_style {

namespace {

// Real chains are a handful of styles deep: up to this length a repeat is
// found by looking along the chain itself; a longer one (only ever written
// by hand) keeps a set, so its walk stays linear.
constexpr std::size_t kChainScanned = 16;

}  // namespace

// Collects from the style upwards, then reverses. With A based on B and B based on A, asking for A
// collects A and B, meets A again, stops and returns B, A.
std::vector<const StyleDef*> style_chain(const StyleSheet& sheet, std::string_view style_id) {
  std::vector<const StyleDef*> chain;
  chain.reserve(8);
  std::unordered_set<const StyleDef*> long_chain;
  std::string_view current = style_id;
  while (const StyleDef* style = sheet.find(current)) {
    // One id names one style: meeting a style again closes a cycle.
    if (chain.size() < kChainScanned) {
      if (std::ranges::find(chain, style) != chain.end()) break;
    } else {
      // Filled once, from the 16 styles collected so far, so a cycle back to one of them is still
      // caught; the insert below both tests and records.
      if (long_chain.empty()) long_chain.insert(chain.begin(), chain.end());
      if (!long_chain.insert(style).second) break;
    }
    chain.push_back(style);
    if (!style->based_on) break;
    // The id text lives in the style sheet, so the view stays valid.
    current = *style->based_on;
  }
  std::ranges::reverse(chain);
  return chain;
}

namespace {

// An unset source leaves the inherited value; a set one wins even when it holds false or zero.
template <class T>
void take(std::optional<T>& target, const std::optional<T>& source) {
  if (source) target = source;
}

// Entries apply in order, so a later stop also replaces a near one of its own layer. With 720
// inherited, a "clear" at 720.4 lies 0.4 away, removes it and adds nothing.
void merge_tabs(std::vector<TabStopDef>& accumulated, const std::vector<TabStopDef>& source) {
  for (const auto& entry : source) {
    std::erase_if(accumulated,
                  [&](const TabStopDef& old) { return std::fabs(old.pos - entry.pos) <= kTabMatchTwips; });
    if (entry.kind != "clear") accumulated.push_back(entry);
  }
}

// The IEEE total order: -0 before +0, so equal-looking positions still sort
// the same way every time.
std::int32_t total_order_key(float value) noexcept {
  // Flipping the lower 31 bits of a negative float gives larger magnitudes smaller keys: -0
  // becomes -1, just below the 0 of +0.
  const auto bits = std::bit_cast<std::int32_t>(value);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

PPrLayer merged_layers(const StyleSheet& sheet, std::optional<std::string_view> style_id,
                       const PPrLayer* numbering_layer, const PPrLayer* direct_layer) {
  PPrLayer acc;
  merge_ppr_layer(acc, sheet.doc_ppr);
  std::optional<std::string_view> paragraph_style = style_id;
  if (!paragraph_style && sheet.default_paragraph_style) paragraph_style = *sheet.default_paragraph_style;
  if (paragraph_style) {
    for (const StyleDef* style : style_chain(sheet, *paragraph_style)) merge_ppr_layer(acc, style->ppr);
  }
  if (numbering_layer) merge_ppr_layer(acc, *numbering_layer);
  if (direct_layer) merge_ppr_layer(acc, *direct_layer);
  return acc;
}

}  // namespace

void merge_ppr_layer(PPrLayer& acc, const PPrLayer& source) {
  take(acc.ind_left, source.ind_left);
  take(acc.ind_right, source.ind_right);
  take(acc.space_before, source.space_before);
  take(acc.space_after, source.space_after);
  take(acc.jc, source.jc);
  take(acc.num_id, source.num_id);
  take(acc.ilvl, source.ilvl);
  take(acc.before_autospacing, source.before_autospacing);
  take(acc.after_autospacing, source.after_autospacing);
  take(acc.page_break_before, source.page_break_before);
  take(acc.widow_control, source.widow_control);
  take(acc.contextual_spacing, source.contextual_spacing);
  take(acc.drop_cap, source.drop_cap);
  // The pair is copied whole, unset half included: over an inherited first line of 720, a layer
  // with only hanging 360 leaves no first line, where two separate takes would keep both.
  if (source.ind_first_line || source.ind_hanging) {
    acc.ind_first_line = source.ind_first_line;
    acc.ind_hanging = source.ind_hanging;
  }
  // A line without a rule clears the inherited rule, so a number is not read under another layer's
  // rule; a rule without a line is ignored.
  if (source.line) {
    acc.line = source.line;
    acc.line_rule = source.line_rule;
  }
  if (source.borders) {
    if (!acc.borders) acc.borders.emplace();
    merge_borders(*acc.borders, *source.borders);
  }
  if (source.tabs) {
    if (!acc.tabs) acc.tabs.emplace();
    merge_tabs(*acc.tabs, *source.tabs);
  }
}

ResolvedPPr resolve_ppr(const StyleSheet& sheet, std::optional<std::string_view> style_id,
                        const PPrLayer* numbering_layer, const PPrLayer* direct_layer) {
  PPrLayer acc = merged_layers(sheet, style_id, numbering_layer, direct_layer);
  ResolvedPPr out;
  if (acc.tabs) {
    out.tabs = std::move(*acc.tabs);
    std::erase_if(out.tabs,
                  [](const TabStopDef& tab) { return tab.kind.value() && tab.kind.value()->clears(); });
    std::ranges::stable_sort(out.tabs, {}, [](const TabStopDef& tab) { return total_order_key(tab.pos); });
  }
  if (acc.borders) {
    out.borders = std::move(*acc.borders);
    // `None` slots have to last until here: in merging, a nearer `None` must replace an inherited
    // border, and dropping it earlier would let that border show again.
    for (const auto side : velm_wml::kParaBorderSides) {
      auto& slot = out.borders.side(side);
      if (slot && slot->style == BorderStyle::None) slot.reset();
    }
  }
  out.num_id = acc.num_id;
  out.ilvl = acc.ilvl;
  // A jc that is set but does not read also gives Start, not an ancestor's value, which merging
  // has already overwritten.
  out.jc = acc.jc ? acc.jc->value().value_or(ParaJustify::Start) : ParaJustify::Start;
  out.line_rule = std::move(acc.line_rule);
  out.line = acc.line;
  out.ind_left = acc.ind_left.value_or(0.0f);
  out.ind_right = acc.ind_right.value_or(0.0f);
  out.ind_first_line = acc.ind_first_line.value_or(0.0f);
  out.ind_hanging = acc.ind_hanging.value_or(0.0f);
  out.space_before = acc.space_before.value_or(0.0f);
  out.space_after = acc.space_after.value_or(0.0f);
  out.before_autospacing = acc.before_autospacing.value_or(false);
  out.after_autospacing = acc.after_autospacing.value_or(false);
  out.page_break_before = acc.page_break_before.value_or(false);
  out.contextual_spacing = acc.contextual_spacing.value_or(false);
  out.widow_control = acc.widow_control.value_or(true);
  out.drop_cap = acc.drop_cap.value_or(DropCap::None);
  return out;
}

namespace {

struct Toggles {
  std::optional<bool> bold, italic, strike;
};

// Applies a chain's run layers and returns, per toggle, the setting of the
// style nearest to the requested one that sets it.
Toggles apply_chain(const StyleSheet& sheet, std::string_view style_id, ResolvedRunStyle& style) {
  // Kept apart from `style` because combine_toggle must know whether the chain set a toggle at
  // all, which a plain bool cannot tell.
  Toggles last;
  const velm_dml::ThemeFonts* fonts = sheet.theme_fonts ? &*sheet.theme_fonts : nullptr;
  for (const StyleDef* def : style_chain(sheet, style_id)) {
    resolve_run_fonts(style, def->rpr, fonts, sheet.theme_script);
    take(last.bold, def->rpr.bold);
    take(last.italic, def->rpr.italic);
    take(last.strike, def->rpr.strike);
  }
  return last;
}

// With default false, bold in both styles gives false ^ true ^ true = false. With default true and
// no paragraph setting, p is true, so a character style's true stays true and its false gives
// false.
bool combine_toggle(bool doc_default, std::optional<bool> paragraph, std::optional<bool> character) {
  const bool p = paragraph.value_or(doc_default);
  if (!character) return p;
  return doc_default ^ p ^ *character;
}

}  // namespace

ResolvedRunStyle resolve_style(const StyleSheet& sheet, std::optional<std::string_view> paragraph_style_id,
                               std::optional<std::string_view> character_style_id) {
  if (const auto hit = sheet.run_style_cache.find(RunStyleKeyView{paragraph_style_id, character_style_id});
      hit != sheet.run_style_cache.end())
    return hit->second;

  ResolvedRunStyle style;
  const velm_dml::ThemeFonts* fonts = sheet.theme_fonts ? &*sheet.theme_fonts : nullptr;
  resolve_run_fonts(style, sheet.doc_rpr, fonts, sheet.theme_script);
  const bool d_bold = sheet.doc_rpr.bold.value_or(false);
  const bool d_italic = sheet.doc_rpr.italic.value_or(false);
  const bool d_strike = sheet.doc_rpr.strike.value_or(false);

  std::optional<std::string_view> paragraph_style = paragraph_style_id;
  if (!paragraph_style && sheet.default_paragraph_style) paragraph_style = *sheet.default_paragraph_style;
  Toggles p;
  if (paragraph_style) p = apply_chain(sheet, *paragraph_style, style);
  Toggles c;
  if (character_style_id) c = apply_chain(sheet, *character_style_id, style);

  style.bold = combine_toggle(d_bold, p.bold, c.bold);
  style.italic = combine_toggle(d_italic, p.italic, c.italic);
  style.strike = combine_toggle(d_strike, p.strike, c.strike);

  // The key holds the ids as passed, so a missing paragraph id and the default style's own id get
  // separate entries with equal results.
  sheet.run_style_cache.emplace(
      RunStyleKey{paragraph_style_id ? std::optional<std::string>(*paragraph_style_id) : std::nullopt,
                  character_style_id ? std::optional<std::string>(*character_style_id) : std::nullopt},
      style);
  return style;
}

CellMargins table_style_cell_margins(const StyleSheet& sheet,
                                     std::optional<std::string_view> table_style_id) {
  CellMargins margins;
  const auto apply = [&](std::string_view id) {
    for (const StyleDef* style : style_chain(sheet, id)) {
      take(margins.left, style->cell_margin_left);
      take(margins.right, style->cell_margin_right);
    }
  };
  // The sides are independent: when the table's own chain sets only left, right still comes from
  // the default style's chain.
  if (sheet.default_table_style) apply(*sheet.default_table_style);
  if (table_style_id) apply(*table_style_id);
  return margins;
}

const TableStyleBorders* table_style_borders(const StyleSheet& sheet,
                                             std::optional<std::string_view> table_style_id) {
  if (!table_style_id) table_style_id = sheet.default_table_style;
  if (!table_style_id) return nullptr;
  const std::vector<const StyleDef*> chain = style_chain(sheet, *table_style_id);
  // Borders come whole from one style: if the nearest sets only `top`, its ancestors do not fill
  // the other sides. The pointer leads into the sheet, not the local chain.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->table_borders) return &*(*it)->table_borders;
  }
  return nullptr;
}

}  // namespace velm_style
