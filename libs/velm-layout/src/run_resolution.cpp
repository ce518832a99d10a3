/*
 * Turns parsed runs and paragraphs into resolved properties and into the inline items that layout
 * works on. A run's direct properties are parsed, laid over its paragraph and character styles,
 * and reduced to `RunProps` for drawing or `RunFacts` for reporting. For a whole paragraph,
 * `source_content` mirrors the parsed inline tree as `Source...` values carrying resolved
 * properties, and `collect_inline_items` flattens that into `InlineOutputs`. No state is kept here
 * between calls: what a later text-only rebuild needs lives in the caller's `ItemSources` and
 * `ItemsReuse`. The paragraph value queries at the end resolve the paragraph's style and direct
 * layer afresh on each call.
 */
#include "velm_layout/run_resolution.hpp"

#include <cmath>
#include <utility>

#include <velm_style/resolve.hpp>
#include <velm_style/run_props.hpp>

#include "overloaded.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/inline_vector.hpp"
#include "velm_base/number.hpp"
#include "velm_dml/theme.hpp"
#include "velm_layout/run_shaping.hpp"
#include "velm_wml/check_boxes.hpp"

namespace velm_layout {
namespace {

// Stands in when neither the styles nor the direct layer give an ASCII font, so `RunProps::family`
// is set even for an unstyled run.
constexpr std::string_view kDefaultFamily = "Times New Roman";
// Fractions of the nominal size. Superscript and subscript share the reduced size and differ in
// how far, and which way, the baseline moves.
constexpr float kRaisedSize = 0.65f;
constexpr float kSuperscriptShift = 0.35f;
constexpr float kSubscriptShift = 0.076f;

// The run's direct layer over its styles, theme fonts resolved, with the
// three toggles taken from the direct layer when it sets them.
velm_style::ResolvedRunStyle direct_over_styles(const velm_style::StyleSheet& sheet,
                                                std::optional<std::string_view> paragraph_style_id,
                                                const velm_style::DirectRunProps& direct) {
  // Stays empty when the run names no character style; the run is then resolved from the paragraph
  // style and the sheet alone.
  std::optional<std::string_view> character_style;
  if (direct.style_id) character_style = *direct.style_id;
  velm_style::ResolvedRunStyle style = velm_style::resolve_style(sheet, paragraph_style_id, character_style);
  // A pointer into the sheet, not a copy, and null when the sheet has no theme fonts.
  const velm_dml::ThemeFonts* theme = sheet.theme_fonts ? &*sheet.theme_fonts : nullptr;
  std::optional<std::string_view> script;
  if (sheet.theme_script) script = *sheet.theme_script;
  velm_style::resolve_run_fonts(style, direct.layer, theme, script);
  // These assignments come after style resolution so that an explicit false counts too: a run that
  // sets bold off inside a bold style ends up not bold, while an unset toggle leaves the style's
  // value alone.
  if (direct.layer.bold) style.bold = *direct.layer.bold;
  if (direct.layer.italic) style.italic = *direct.layer.italic;
  if (direct.layer.strike) style.strike = *direct.layer.strike;
  return style;
}

// What every run and the paragraph mark derive alike: fonts, toggles,
// underline, size (unscaled), colour, spacing and scale.
RunProps common_props(const velm_style::ResolvedRunStyle& style) {
  // Highlight and baseline shift are left at their defaults here; `resolve_run_props` fills them
  // in for runs, because the paragraph mark does not take them from its style.
  RunProps props;
  props.family = style.font_ascii ? *style.font_ascii : std::string(kDefaultFamily);
  props.east_asian_family = style.font_east_asia;
  props.nominal_size = style.sz.value_or(kDefaultRunSize);
  // Both sizes start equal. `resolve_run_props` later shrinks the render size of raised and
  // lowered text and still computes from the nominal one.
  props.render_size = props.nominal_size;
  props.bold = style.bold;
  props.italic = style.italic;
  props.strike = style.strike;
  // "none" is a value in its own right: it switches off an underline, so having a value is not
  // enough to count as underlined.
  props.underline = style.underline && *style.underline != "none";
  props.color = style.color ? colour_or_black(*style.color) : 0;
  // The style layer holds spacing and scale as fractional numbers, while `RunProps` keeps whole
  // ones.
  props.char_spacing = velm_base::round_to<std::int32_t>(style.char_spacing);
  props.scale = velm_base::round_to<std::int32_t>(style.char_scale);
  props.script = ScriptClass::Other;
  return props;
}

// Picks the colour behind a run: a highlight wins over shading. A highlight of "none", or one
// whose name has no known colour, falls through to the shading fill, so a run with highlight
// "none" and a red fill still gets the red.
std::optional<PackedRgb> background(const velm_style::ResolvedRunStyle& style) {
  if (style.highlight && !velm_base::ascii_iequals(*style.highlight, "none")) {
    if (std::optional<velm_wml::Rgba> rgb = velm_wml::highlight_rgb(*style.highlight))
      return packed_rgb(*rgb);
  }
  // An empty or automatic fill means no background, not black, so both are ruled out before
  // `colour_or_black` could turn them into a colour.
  if (style.shd_fill && !style.shd_fill->text().empty() && !style.shd_fill->is_auto()) {
    return colour_or_black(*style.shd_fill);
  }
  return std::nullopt;
}

// Looks for one byte other than space, tab, carriage return or line feed. A run holding " \t" has
// none, while a no-break space counts as visible because its UTF-8 bytes are not in the set.
bool has_visible_text(const velm_wml::WmlRun& run) {
  for (const auto& [order, item] : run.items) {
    if (const auto* text = std::get_if<velm_wml::RunText>(&item)) {
      if (text->text.find_first_not_of(" \t\r\n") != std::string::npos) return true;
    }
  }
  return false;
}

// Keeps the extent in the anchor's own units, EMU, and carries the node's value as an id so that
// the laid-out item can be traced back to its element.
SourceDrawing source_drawing(const velm_wml::WmlAnchor& anchor) {
  SourceDrawing drawing;
  drawing.is_inline = anchor.inline_;
  drawing.width_emu = anchor.cx;
  drawing.height_emu = anchor.cy;
  drawing.drawing_id = anchor.node.value;
  return drawing;
}

// A selection without a drawing still yields a kept element, with `anchored` empty, so the content
// keeps an entry at that place.
SourceKeptElement source_kept(const velm_wml::AltSelection& selection) {
  SourceKeptElement kept;
  if (selection.drawing) kept.anchored = source_drawing(*selection.drawing);
  return kept;
}

// Properties are resolved once for the run and shared by its items, which are pushed in the order
// they were read. `append_run_texts` walks the same items and depends on that order.
SourceRun source_run(const velm_style::StyleSheet& sheet, std::optional<std::string_view> paragraph_style_id,
                     const velm_wml::WmlRun& run) {
  SourceRun out;
  out.props = resolve_run_props(sheet, paragraph_style_id, run);
  for (const auto& [order, item] : run.items) {
    // The cast hands `std::visit` the variant underneath the item type. There is no catch-all
    // handler, so a new kind of run item needs a handler of its own before this compiles.
    std::visit(
        Overloaded{
            [&](const velm_wml::RunText& text) { out.items.push_back(SourceText{text.text}); },
            [&](const velm_wml::RunBreak& brk) {
              // A break without a type is still emitted, with an empty type name.
              out.items.push_back(SourceBreak{brk.break_type.value_or(std::string())});
            },
            [&](const velm_wml::RunCarriageReturn&) { out.items.push_back(SourceLineEnd{}); },
            [&](const velm_wml::RunContinuationSeparator&) { out.items.push_back(SourceLineEnd{}); },
            [&](const velm_wml::RunTab&) { out.items.push_back(SourceTab{}); },
            [&](const velm_wml::RunDrawing& drawing) {
              out.items.push_back(SourceRunDrawing{source_drawing(*drawing.anchor)});
            },
            [&](const velm_wml::RunFootnoteReference& ref) {
              std::optional<std::uint64_t> id;
              // A negative id is dropped before the cast, because -1 would otherwise become the
              // largest 64-bit number and look like a real footnote id.
              if (ref.id && *ref.id >= 0) id = static_cast<std::uint64_t>(*ref.id);
              // The reference is pushed even without a usable id, so it keeps its place among the
              // run's items.
              out.items.push_back(SourceFootnoteRef{id});
            },
            [&](const velm_wml::AltSelection& selection) { out.items.push_back(source_kept(selection)); },
        },
        static_cast<const velm_wml::WmlRunItemBase&>(item));
  }
  return out;
}

// Mirrors the inline tree. A hyperlink becomes a container whose children are resolved by the same
// call with the same paragraph style, so links within links nest to the same depth. Both kinds of
// check box are reduced to their checked state.
std::vector<SourceInline> source_content(
    const velm_style::StyleSheet& sheet, std::optional<std::string_view> paragraph_style_id,
    const std::vector<std::pair<std::uint32_t, velm_wml::WmlInline>>& items) {
  std::vector<SourceInline> content;
  content.reserve(items.size());
  for (const auto& [order, item] : items) {
    std::visit(
        Overloaded{
            [&](const velm_wml::WmlRun& run) {
              content.emplace_back(source_run(sheet, paragraph_style_id, run));
            },
            [&](const velm_wml::WmlHyperlink& link) {
              content.emplace_back(SourceContainer{source_content(sheet, paragraph_style_id, link.items)});
            },
            [&](const velm_wml::AltSelection& selection) { content.emplace_back(source_kept(selection)); },
            [&](const velm_wml::FormCheckbox& box) { content.emplace_back(SourceCheckBox{box.checked}); },
            [&](const velm_wml::SdtCheckbox& box) { content.emplace_back(SourceCheckBox{box.checked}); },
        },
        static_cast<const velm_wml::WmlInlineBase&>(item));
  }
  return content;
}

}  // namespace

PackedRgb packed_rgb(const velm_wml::Rgba& rgb) { return velm_dml::pack_rgb(rgb); }

// Adds to the common properties what a run has and a paragraph mark does not: raised or lowered
// text and a background.
RunProps resolve_run_props(const velm_style::StyleSheet& sheet,
                           std::optional<std::string_view> paragraph_style_id, const velm_wml::WmlRun& run) {
  const velm_style::DirectRunProps direct = velm_style::parse_run_props(run);
  const velm_style::ResolvedRunStyle style = direct_over_styles(sheet, paragraph_style_id, direct);
  RunProps props = common_props(style);
  const float nominal = static_cast<float>(props.nominal_size);
  if (style.vert_align == "superscript" || style.vert_align == "subscript") {
    // At a nominal 24 half-points this is 15.6 before rounding. The floor of 1 keeps tiny text
    // from rounding down to a size of zero.
    props.render_size = std::max<std::uint32_t>(1, velm_base::round_to<std::uint32_t>(nominal * kRaisedSize));
    // A half-point is ten twips, hence the factor 10. At a nominal 24, superscript moves up 84
    // twips and subscript down 18.24 before rounding; positive means upwards, so the subscript
    // value is negated.
    props.baseline_shift = style.vert_align == "superscript"
                               ? velm_base::round_to<std::int32_t>(nominal * 10.0f * kSuperscriptShift)
                               : -velm_base::round_to<std::int32_t>(nominal * 10.0f * kSubscriptShift);
  }
  props.highlight = background(style);
  return props;
}

// The mark normally follows the paragraph style. When the paragraph consists solely of runs
// without content, the first of them that has properties decides instead. The mark's own font and
// size are applied last and win over both.
RunProps resolve_mark_run_props(const velm_style::StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph,
                                std::optional<std::string_view> paragraph_style_id) {
  const velm_wml::WmlRun* empty_run = nullptr;
  // Starts false for a paragraph with no items, which has no run to borrow from and so goes by its
  // style.
  bool only_empty_runs = !paragraph.items.empty();
  for (const auto& [order, item] : paragraph.items) {
    const auto* run = std::get_if<velm_wml::WmlRun>(&item);
    // Anything that is not a run, such as a hyperlink or check box, ends the search just as a run
    // with content does.
    if (run == nullptr || !run->items.empty()) {
      only_empty_runs = false;
      break;
    }
    // The first empty run with properties is kept, but the loop goes on, since a later item with
    // content still rules it out.
    if (empty_run == nullptr && run->rpr) empty_run = run;
  }
  velm_style::ResolvedRunStyle style;
  if (only_empty_runs && empty_run != nullptr) {
    style = direct_over_styles(sheet, paragraph_style_id, velm_style::parse_run_props(*empty_run));
  } else {
    style = velm_style::resolve_style(sheet, paragraph_style_id, std::nullopt);
  }
  RunProps props = common_props(style);
  if (paragraph.ppr) {
    if (std::optional<velm_wml::WmlRPr> mark = velm_wml::paragraph_mark_rpr(*paragraph.ppr)) {
      const velm_wml::RprFontSize font_size = velm_wml::rpr_font_and_size(*mark);
      // Replaces the render size alone. With a style size of 24 and a mark size of 20, the mark
      // renders at 20 and its nominal size stays 24.
      if (font_size.size_set) props.render_size = font_size.size;
      if (font_size.font) props.family = *font_size.font;
    }
  }
  return props;
}

namespace {

// The size and colour check boxes are drawn in: those of the paragraph's
// first run with visible text, else of its mark; none without check boxes.
std::pair<std::uint32_t, PackedRgb> check_box_look(const velm_style::StyleSheet& sheet,
                                                   std::optional<std::string_view> paragraph_style_id,
                                                   const velm_wml::WmlParagraph& paragraph) {
  // Checked first so that paragraphs without check boxes skip the style resolution below.
  if (!velm_wml::holds_check_box(paragraph.items)) return {0, 0};
  const velm_wml::WmlRun* sample = nullptr;
  for (const auto& [order, item] : paragraph.items) {
    const auto* run = std::get_if<velm_wml::WmlRun>(&item);
    // Looks at the paragraph's direct runs; text inside a hyperlink does not serve as the sample.
    if (run != nullptr && has_visible_text(*run)) {
      sample = run;
      break;
    }
  }
  const RunProps props = sample != nullptr ? resolve_run_props(sheet, paragraph_style_id, *sample)
                                           : resolve_mark_run_props(sheet, paragraph, paragraph_style_id);
  // The render size is used, so boxes whose sample run is superscript come out at the reduced size
  // too.
  return {props.render_size, props.color};
}

}  // namespace

// Builds the items from scratch, for callers that keep nothing for a later rebuild.
InlineOutputs paragraph_inline_items(const velm_style::StyleSheet& sheet,
                                     std::optional<std::string_view> paragraph_style_id,
                                     const velm_wml::WmlParagraph& paragraph) {
  const auto [box_size, box_colour] = check_box_look(sheet, paragraph_style_id, paragraph);
  const std::vector<SourceInline> content = source_content(sheet, paragraph_style_id, paragraph.items);
  InlineOutputs out;
  // Made room for once: grown run by run, every piece would be moved again
  // as later runs came in.
  out.items.reserve(expected_inline_items(content));
  collect_inline_items(content, out, box_size, box_colour);
  return out;
}

// The form for paragraphs that are laid out again and again: `sources` and `reuse` go through to
// `collect_inline_items`, and the content itself is resolved in full as in the other overload.
InlineOutputs paragraph_inline_items(const velm_style::StyleSheet& sheet,
                                     std::optional<std::string_view> paragraph_style_id,
                                     const velm_wml::WmlParagraph& paragraph, ItemSources& sources,
                                     ItemsReuse* reuse) {
  const auto [box_size, box_colour] = check_box_look(sheet, paragraph_style_id, paragraph);
  const std::vector<SourceInline> content = source_content(sheet, paragraph_style_id, paragraph.items);
  InlineOutputs out;
  collect_inline_items(content, out, box_size, box_colour, sources, reuse);
  return out;
}

namespace {

// A typed-in paragraph's texts, asked for at every key: a few are held
// without the heap.
using RunTexts = velm_base::InlineVector<std::string_view, 8>;

// The texts of the runs in the order `source_content` reads them.
void append_run_texts(const std::vector<std::pair<std::uint32_t, velm_wml::WmlInline>>& items,
                      RunTexts& texts) {
  // Must stay in step with `source_content` and `source_run`: same order, same descent into
  // hyperlinks, one entry for each text item. Breaks, tabs, drawings and check boxes add nothing.
  // The entries are views into the paragraph's strings, so the paragraph must not change while
  // they are in use.
  for (const auto& [order, item] : items) {
    if (const auto* run = std::get_if<velm_wml::WmlRun>(&item)) {
      for (const auto& [item_order, run_item] : run->items) {
        if (const auto* text = std::get_if<velm_wml::RunText>(&run_item)) texts.push_back(text->text);
      }
    } else if (const auto* link = std::get_if<velm_wml::WmlHyperlink>(&item)) {
      append_run_texts(link->items, texts);
    }
  }
}

}  // namespace

// The short way after an edit that touched text alone. It takes no style sheet and resolves no
// properties, relying on what `reuse` holds from an earlier build. An empty result means the items
// could not be rebuilt this way, and the caller has to use `paragraph_inline_items`.
std::optional<InlineOutputs> texts_changed_inline_items(const velm_wml::WmlParagraph& paragraph,
                                                        ItemSources& sources, ItemsReuse& reuse) {
  RunTexts texts;
  // The earlier source count is just a size hint; without earlier sources the list starts with its
  // inline room for eight.
  if (reuse.sources != nullptr) texts.reserve(reuse.sources->sources.size());
  append_run_texts(paragraph.items, texts);
  InlineOutputs out;
  if (!collect_texts_again(texts, out, sources, reuse)) return std::nullopt;
  return out;
}

// Resolves the content as a full build does, then lets `plain_content` decide whether the
// paragraph qualifies; the result is empty when it does not.
std::optional<PlainContent> paragraph_plain_content(const velm_style::StyleSheet& sheet,
                                                    std::optional<std::string_view> paragraph_style_id,
                                                    const velm_wml::WmlParagraph& paragraph) {
  return plain_content(source_content(sheet, paragraph_style_id, paragraph.items));
}

// Reports a run's formatting as resolved, without the fallbacks drawing needs: size and font stay
// empty when nothing sets them, where `common_props` would fill in defaults, and superscript text
// keeps its unreduced size.
RunFacts resolve_run_facts(const velm_style::StyleSheet& sheet,
                           std::optional<std::string_view> paragraph_style_id, const velm_wml::WmlRun& run) {
  const velm_style::DirectRunProps direct = velm_style::parse_run_props(run);
  const velm_style::ResolvedRunStyle style = direct_over_styles(sheet, paragraph_style_id, direct);
  RunFacts facts;
  facts.bold = style.bold;
  facts.italic = style.italic;
  facts.underline = style.underline && *style.underline != "none";
  facts.strike = style.strike;
  facts.superscript = style.vert_align == "superscript";
  facts.subscript = style.vert_align == "subscript";
  facts.sz_half_pt = style.sz;
  facts.font = style.font_ascii;
  // The colour is passed on as its written text, not as packed RGB, so an automatic colour is not
  // turned into black.
  if (style.color) facts.color = style.color->text();
  // The same test as in `background`, but the highlight is not consulted: this fact is about
  // shading alone.
  if (style.shd_fill && !style.shd_fill->text().empty() && !style.shd_fill->is_auto()) {
    facts.shd_fill = style.shd_fill->text();
  }
  return facts;
}

namespace {

// Lays the paragraph's direct layer over its named style. The queries below share it, so they
// agree on which layer wins.
velm_style::ResolvedPPr own_para_props(const velm_style::StyleSheet& sheet,
                                       const velm_wml::WmlParagraph& paragraph) {
  const velm_style::DirectParaProps direct = velm_style::parse_paragraph_props(paragraph);
  std::optional<std::string_view> style_id;
  if (direct.style_id) style_id = *direct.style_id;
  return velm_style::resolve_ppr(sheet, style_id, nullptr, &direct.layer);
}

std::int32_t whole(float value) { return velm_base::round_to<std::int32_t>(value); }

}  // namespace

// Line spacing is counted in 240ths of a line, so a paragraph with no line value reports 240,
// single spacing.
std::int32_t para_line_value(const velm_style::StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph) {
  constexpr float kSingleLine = 240.0f;
  return whole(own_para_props(sheet, paragraph).line.value_or(kSingleLine));
}

std::int32_t para_space_before_value(const velm_style::StyleSheet& sheet,
                                     const velm_wml::WmlParagraph& paragraph) {
  return whole(own_para_props(sheet, paragraph).space_before);
}

std::int32_t para_space_after_value(const velm_style::StyleSheet& sheet,
                                    const velm_wml::WmlParagraph& paragraph) {
  return whole(own_para_props(sheet, paragraph).space_after);
}

std::int32_t para_space_value(const velm_style::StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph,
                              SpaceSide side) {
  return side == SpaceSide::Before ? para_space_before_value(sheet, paragraph)
                                   : para_space_after_value(sheet, paragraph);
}

// Folds two settings into one signed number: a first-line indent of 360 gives 360, and a hanging
// indent of 360 gives -360.
std::int32_t para_first_line_value(const velm_style::StyleSheet& sheet,
                                   const velm_wml::WmlParagraph& paragraph) {
  const velm_style::ResolvedPPr ppr = own_para_props(sheet, paragraph);
  return whole(ppr.ind_first_line - ppr.ind_hanging);
}

std::int32_t para_left_value(const velm_style::StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph) {
  return whole(own_para_props(sheet, paragraph).ind_left);
}

}  // namespace velm_layout
