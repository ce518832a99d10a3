// Direct paragraph formatting.

#include <velm_doc/para_props.hpp>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <velm_base/number.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/styles.hpp>
#include <velm_wml/props_by_name.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/node.hpp>

#include "twips.hpp"

namespace velm_doc {

namespace {

using velm_wml::ParaBorderSide;
using velm_wml::WmlBorder;
using velm_wml::WmlParagraph;
using velm_wml::WmlPPr;

using detail::kMaxTwips;

// Clamping comes before the conversion to whole-number text, so every length written through here
// lies within plus or minus kMaxTwips.
velm_wml::WmlMeasure twips_measure(std::int64_t value) {
  return velm_wml::WmlMeasure::from_whole(clamp_twips(value));
}

// The word an alignment edit writes.
std::string_view jc_text(velm_wml::Justify align) {
  // Start and End are written as the side-naming words "left" and "right". Both leaves the switch
  // for the final return, which also covers a value outside the enumerators.
  switch (align) {
    case velm_wml::Justify::Start:
      return "left";
    case velm_wml::Justify::Center:
      return "center";
    case velm_wml::Justify::End:
      return "right";
    case velm_wml::Justify::Both:
      break;
  }
  return "both";
}

// A style id passed in wins. With none, level 2 gives "Heading2". build_ppr and para_would_change
// both go through here, so the check and the write agree on the id.
std::string style_text(const StyleEdit& edit, const std::optional<std::string>& style_id) {
  return style_id.value_or(fmt::format("Heading{}", edit.level));
}

// The two spacing attributes a line spacing edit writes together. The rule is a view, which is
// sound because line_texts fills it from string literals.
struct LineTexts {
  velm_wml::WmlMeasure line;
  std::string_view rule;
};

// Auto counts in 240ths of a line, while Exact and AtLeast carry a length in twips. The same
// number therefore means something different under each rule, and the value must always be written
// along with its rule.
LineTexts line_texts(const LineSpacing& spacing) {
  switch (spacing.rule) {
    case LineSpacing::Rule::Auto:
      return {velm_wml::WmlMeasure::from_whole(auto_line_value(spacing.multiple)), "auto"};
    case LineSpacing::Rule::Exact:
      return {twips_measure(spacing.twips), "exact"};
    case LineSpacing::Rule::AtLeast:
      return {twips_measure(spacing.twips), "atLeast"};
  }
  // Reached only for a rule outside the enumerators. It yields 240, which is single spacing under
  // "auto".
  return {velm_wml::WmlMeasure::from_whole(240), "auto"};
}

// A border list in which each side is BorderKeep counts as no border edit. Such an edit can then
// pass for empty and leaves any pBdr alone.
bool borders_touched(const ParaPropsEdit& edit) {
  return edit.borders && std::any_of(edit.borders->begin(), edit.borders->end(), [](const BorderEdit& side) {
           return !std::holds_alternative<BorderKeep>(side);
         });
}

bool spacing_touched(const ParaPropsEdit& edit) { return edit.line_spacing || edit.before || edit.after; }
bool ind_touched(const ParaPropsEdit& edit) {
  return edit.left || edit.first_line || edit.right || edit.hanging;
}

// Gives the local names of the paragraph property elements this edit will write. Kept XML children
// are matched against these names, so a new kind of edit has to be added here as well as in
// edit_is_empty, para_would_change and build_ppr.
std::vector<std::string_view> touched_names(const ParaPropsEdit& edit) {
  std::vector<std::string_view> names;
  if (edit.align) names.push_back("jc");
  if (edit.style_edit) names.push_back("pStyle");
  if (spacing_touched(edit)) names.push_back("spacing");
  if (ind_touched(edit)) names.push_back("ind");
  if (borders_touched(edit)) names.push_back("pBdr");
  return names;
}

bool edit_is_empty(const ParaPropsEdit& edit) {
  return !edit.before && !edit.after && !edit.left && !edit.first_line && !edit.right && !edit.hanging &&
         !edit.line_spacing && !edit.style_edit && !edit.align && !borders_touched(edit);
}

// Reads one kept XML child into typed values. A child that can't be read, or that is neither
// spacing, indents nor borders, gives empty values, so absorb then has nothing to copy from it.
KeptPprValues read_kept_child(const velm_xmltree::XmlTree& tree, NodeId node) {
  KeptPprValues values;
  const auto value = velm_wml::read_ppr_child(tree, node);
  if (!value) return values;
  if (const auto* spacing = std::get_if<velm_wml::WmlSpacing>(&*value)) {
    values.spacing = *spacing;
  } else if (const auto* element = std::get_if<velm_wml::PprInd>(&*value)) {
    // "start" and "end", the spellings that name no side, stand for absent
    // "left" and "right".
    values.ind = element->ind;
    if (!values.ind->left) values.ind->left = element->start;
    if (!values.ind->right) values.ind->right = element->end;
  } else if (const auto* borders = std::get_if<velm_wml::WmlParaBorders>(&*value)) {
    // Slot i holds the side kParaBorderSides[i]. absorb and the border edits index the same way,
    // so the order of that table must stay common to all of them.
    for (std::size_t i = 0; i < 6; ++i) values.borders[i] = borders->side(velm_wml::kParaBorderSides[i]);
  }
  return values;
}

// An absent source leaves the target as it was, so merging never erases a value.
template <class T>
void take_if(std::optional<T>& target, const std::optional<T>& source) {
  if (source) target = source;
}

// Merges values read from a kept child into the typed properties, attribute by attribute. A value
// present in the child replaces the typed one; an absent one changes nothing. If two kept children
// set the same attribute, the one absorbed later wins.
void absorb(WmlPPr& ppr, const KeptPprValues& values) {
  if (values.spacing) {
    auto& s = ppr.spacing ? *ppr.spacing : ppr.spacing.emplace();
    const auto& v = *values.spacing;
    take_if(s.before, v.before);
    take_if(s.beforeLines, v.beforeLines);
    take_if(s.beforeAutospacing, v.beforeAutospacing);
    take_if(s.after, v.after);
    take_if(s.afterLines, v.afterLines);
    take_if(s.afterAutospacing, v.afterAutospacing);
    take_if(s.line, v.line);
    take_if(s.lineRule, v.lineRule);
  }
  if (values.ind) {
    auto& s = ppr.ind ? *ppr.ind : ppr.ind.emplace();
    const auto& v = *values.ind;
    take_if(s.left, v.left);
    take_if(s.leftChars, v.leftChars);
    take_if(s.right, v.right);
    take_if(s.rightChars, v.rightChars);
    take_if(s.hanging, v.hanging);
    take_if(s.hangingChars, v.hangingChars);
    take_if(s.firstLine, v.firstLine);
    take_if(s.firstLineChars, v.firstLineChars);
  }
  for (std::size_t i = 0; i < 6; ++i) {
    if (!values.borders[i]) continue;
    auto& group = ppr.pBdr ? *ppr.pBdr : ppr.pBdr.emplace();
    group.side(velm_wml::kParaBorderSides[i]) = values.borders[i];
  }
}

// Compares field by field. A field added to WmlBorder must be added here too, or an edit that
// changes only that field would be taken for no change.
bool border_equal(const WmlBorder& a, const WmlBorder& b) {
  return a.val == b.val && a.sz == b.sz && a.space == b.space && a.color == b.color &&
         a.themeColor == b.themeColor && a.themeTint == b.themeTint && a.themeShade == b.themeShade &&
         a.shadow == b.shadow && a.frame == b.frame;
}

// A value to write counts as a change unless it is there already as written.
bool text_differs(const std::optional<std::string>& present, std::string_view wanted) {
  return !present || *present != wanted;
}
// Compares the written text, not the length it stands for, so the same length in another spelling
// counts as a change.
bool text_differs(const std::optional<velm_wml::WmlMeasure>& present, const velm_wml::WmlMeasure& wanted) {
  return !present || present->text() != wanted.text();
}

using velm_wml::text_of;

}  // namespace

// The clamp runs on the 64-bit value before the cast narrows it, so an oversized input ends at the
// limit instead of wrapping around.
std::int32_t clamp_twips(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -kMaxTwips, kMaxTwips));
}

// Turns a line multiple into 240ths of a line: 1.5 gives 360 and 2 gives 480. Negative multiples
// end at 0 and large ones at kMaxTwips.
std::int32_t auto_line_value(float multiple) {
  const double value = static_cast<double>(multiple) * 240.0;
  // NaN and infinity must be caught before the cast, since converting a NaN to an integer is
  // undefined and std::clamp doesn't remove it.
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(velm_base::round_half_away(value), 0.0, double{kMaxTwips}));
}

// Reports only what the paragraph itself sets, as text; nothing is looked up in its style. A
// paragraph without properties gives a ParaProps with no fields filled in.
ParaProps para_props_of(const WmlParagraph& paragraph) {
  ParaProps props;
  if (!paragraph.ppr) return props;
  const WmlPPr& ppr = *paragraph.ppr;
  props.style_id = ppr.pStyle;
  props.align = ppr.jc ? ppr.jc->value() : std::nullopt;
  if (ppr.spacing) {
    props.before = text_of(ppr.spacing->before);
    props.after = text_of(ppr.spacing->after);
    props.line = text_of(ppr.spacing->line);
    props.line_rule = ppr.spacing->lineRule;
  }
  if (ppr.ind) {
    props.left = text_of(ppr.ind->left);
    props.right = text_of(ppr.ind->right);
    props.hanging = text_of(ppr.ind->hanging);
    // firstLine wins when both attributes are present. Otherwise a hanging indent is reported as a
    // negative first line, so hanging "360" reads as "-360". build_ppr does the reverse for a
    // negative first_line.
    if (ppr.ind->firstLine) {
      props.first_line = ppr.ind->firstLine->text();
    } else if (ppr.ind->hanging) {
      props.first_line = "-" + ppr.ind->hanging->text();
    }
  }
  if (ppr.numPr) {
    props.ilvl = ppr.numPr->ilvl;
    props.num_id = ppr.numPr->numId;
  }
  return props;
}

std::optional<ParaProps> para_props_at(const Doc& doc, std::size_t para) {
  const auto* paragraph = para_at(doc, para);
  if (!paragraph) return std::nullopt;
  return para_props_of(*paragraph);
}

// Adds to out the kept children of paragraphs first to last, both inclusive, whose local name is
// in names. The loop also stops at the end of paras, so last may lie beyond it. Existing entries
// in out stay.
void collect_kept_ppr_children(const velm_xmltree::XmlTree& tree, const std::vector<WmlParagraph>& paras,
                               std::size_t first, std::size_t last,
                               const std::vector<std::string_view>& names, std::unordered_set<NodeId>& out) {
  for (std::size_t p = first; p <= last && p < paras.size(); ++p) {
    if (!paras[p].ppr) continue;
    for (const auto& child : paras[p].ppr->kept) {
      const auto view = velm_xmltree::element_view(tree, child.node);
      if (!view) continue;
      const std::string_view local = velm_xmltree::local_part(view->name);
      if (std::find(names.begin(), names.end(), local) != names.end()) out.insert(child.node);
    }
  }
}

// Maps each kept child that the edit is about to overwrite to the values read from it. A child
// that can't be read still gets an entry, because build_ppr uses the keys to decide which children
// to remove.
KeptPprMap touched_ppr_children(const Doc& doc, const ResolvedRange& range, const ParaPropsEdit& edit) {
  KeptPprMap map;
  const auto names = touched_names(edit);
  // With no names nothing could match, so the walk over the range is skipped.
  if (names.empty()) return map;
  for (const ParaLocation& at : range_paras(doc, range)) {
    const WmlParagraph& paragraph = doc.slots[at.slot].paras[at.index];
    if (!paragraph.ppr) continue;
    for (const auto& child : paragraph.ppr->kept) {
      const auto view = velm_xmltree::element_view(doc.xml, child.node);
      if (!view) continue;
      const std::string_view local = velm_xmltree::local_part(view->name);
      if (std::find(names.begin(), names.end(), local) == names.end()) continue;
      map[child.node] = read_kept_child(doc.xml, child.node);
    }
  }
  return map;
}

// Applies the edit to one paragraph's properties, creating them if absent. The order matters: kept
// values are absorbed first, then the edit is written on top. Attributes the edit doesn't mention
// thus survive from the kept child, and those it does mention take the new value.
void build_ppr(velm_base::HeapOptional<WmlPPr>& slot, const ParaPropsEdit& edit,
               const std::optional<std::string>& style_id, const KeptPprMap& kept) {
  if (!slot) slot.emplace();
  WmlPPr& ppr = *slot;
  for (const auto& child : ppr.kept) {
    if (const auto it = kept.find(child.node); it != kept.end()) absorb(ppr, it->second);
  }
  // The absorbed children have to go, or the same property would exist both as a kept node and as
  // a typed field. This must follow the loop above, which finds them through ppr.kept.
  std::erase_if(ppr.kept, [&](const velm_wml::KeptChild& child) { return kept.contains(child.node); });
  if (edit.align) ppr.jc = std::string(jc_text(*edit.align));
  if (edit.style_edit) {
    if (edit.style_edit->kind == StyleEdit::Kind::Heading) {
      ppr.pStyle = style_text(*edit.style_edit, style_id);
    } else {
      // Any style edit other than Heading clears the paragraph's style reference instead of naming
      // another style.
      ppr.pStyle.reset();
    }
  }
  if (spacing_touched(edit)) {
    auto& spacing = ppr.spacing ? *ppr.spacing : ppr.spacing.emplace();
    if (edit.line_spacing) {
      auto texts = line_texts(*edit.line_spacing);
      spacing.line = std::move(texts.line);
      spacing.lineRule = std::string(texts.rule);
    }
    if (edit.before) {
      spacing.before = twips_measure(*edit.before);
      // In WordprocessingML the Lines and Autospacing forms take precedence over the plain length,
      // so leaving them would hide the value just written. The same holds for the after and Chars
      // attributes cleared below.
      spacing.beforeLines.reset();
      spacing.beforeAutospacing.reset();
    }
    if (edit.after) {
      spacing.after = twips_measure(*edit.after);
      spacing.afterLines.reset();
      spacing.afterAutospacing.reset();
    }
  }
  if (ind_touched(edit)) {
    auto& ind = ppr.ind ? *ppr.ind : ppr.ind.emplace();
    if (edit.left) {
      ind.left = twips_measure(*edit.left);
      ind.leftChars.reset();
    }
    if (edit.right) {
      ind.right = twips_measure(*edit.right);
      ind.rightChars.reset();
    }
    if (edit.first_line) {
      const std::int32_t value = clamp_twips(*edit.first_line);
      // The sign picks the attribute: 360 is written as firstLine 360, and -360 as hanging 360.
      // The other attribute is cleared each time, as the two are alternatives for the same indent.
      if (value >= 0) {
        ind.firstLine = velm_wml::WmlMeasure::from_whole(value);
        ind.firstLineChars.reset();
        ind.hanging.reset();
        ind.hangingChars.reset();
      } else {
        ind.hanging = velm_wml::WmlMeasure::from_whole(-std::int64_t{value});
        ind.hangingChars.reset();
        ind.firstLine.reset();
        ind.firstLineChars.reset();
      }
    }
    if (edit.hanging) {
      // A hanging indent is stored as a non-negative amount, so a negative request becomes 0
      // instead of turning into a first line indent.
      ind.hanging = velm_wml::WmlMeasure::from_whole(std::clamp<std::int64_t>(*edit.hanging, 0, kMaxTwips));
      ind.hangingChars.reset();
      ind.firstLine.reset();
      ind.firstLineChars.reset();
    }
  }
  if (borders_touched(edit)) {
    auto& group = ppr.pBdr ? *ppr.pBdr : ppr.pBdr.emplace();
    for (std::size_t i = 0; i < 6; ++i) {
      const BorderEdit& side = (*edit.borders)[i];
      if (std::holds_alternative<BorderKeep>(side)) continue;
      const ParaBorderSide which = velm_wml::kParaBorderSides[i];
      // Entries for this side leave the order list whether the side is being set or removed, so
      // none from before the edit remains.
      std::erase_if(group.order, [&](const auto& entry) { return entry.kind == which; });
      if (const auto* set = std::get_if<BorderSet>(&side)) {
        group.side(which) = set->border;
      } else {
        group.side(which).reset();
      }
    }
    // Once the last side is removed the whole group is dropped, so no empty border element stays
    // behind.
    if (std::none_of(std::begin(velm_wml::kParaBorderSides), std::end(velm_wml::kParaBorderSides),
                     [&](ParaBorderSide s) { return group.side(s).has_value(); }))
      ppr.pBdr.reset();
  }
}

// Tells whether the edit would alter this paragraph, without touching it. The wanted values come
// from the same helpers and clamps as in build_ppr; if the two drift apart, real edits get dropped
// or idle ones get recorded. It looks at typed fields only, so the caller uses it just when no
// kept child is affected.
bool para_would_change(const ParaPropsEdit& edit, const std::optional<std::string>& style_id,
                       const WmlParagraph& paragraph) {
  // Stands in for missing properties, so the comparisons below see each value as absent and need
  // no separate branch.
  const WmlPPr empty;
  const WmlPPr& ppr = paragraph.ppr ? *paragraph.ppr : empty;
  if (edit.style_edit) {
    if (edit.style_edit->kind == StyleEdit::Kind::Heading) {
      if (text_differs(ppr.pStyle, style_text(*edit.style_edit, style_id))) return true;
    } else if (ppr.pStyle) {
      return true;
    }
  }
  // Alignment is compared by its parsed value, not its word, so another spelling of the same
  // alignment is no change.
  if (edit.align && (!ppr.jc || ppr.jc->value() != edit.align)) return true;
  const velm_wml::WmlSpacing no_spacing;
  const auto& spacing = ppr.spacing ? *ppr.spacing : no_spacing;
  if (edit.line_spacing) {
    const auto texts = line_texts(*edit.line_spacing);
    if (text_differs(spacing.line, texts.line) || text_differs(text_of(spacing.lineRule), texts.rule))
      return true;
  }
  if (edit.before && text_differs(spacing.before, twips_measure(*edit.before))) return true;
  if (edit.after && text_differs(spacing.after, twips_measure(*edit.after))) return true;
  const velm_wml::WmlInd no_ind;
  const auto& ind = ppr.ind ? *ppr.ind : no_ind;
  if (edit.left && text_differs(ind.left, twips_measure(*edit.left))) return true;
  if (edit.right && text_differs(ind.right, twips_measure(*edit.right))) return true;
  if (edit.first_line) {
    const std::int32_t value = clamp_twips(*edit.first_line);
    if (value >= 0 ? text_differs(ind.firstLine, velm_wml::WmlMeasure::from_whole(value))
                   : text_differs(ind.hanging, velm_wml::WmlMeasure::from_whole(-std::int64_t{value})))
      return true;
  }
  if (edit.hanging && text_differs(ind.hanging, velm_wml::WmlMeasure::from_whole(
                                                    std::clamp<std::int64_t>(*edit.hanging, 0, kMaxTwips))))
    return true;
  if (borders_touched(edit)) {
    for (std::size_t i = 0; i < 6; ++i) {
      const BorderEdit& side = (*edit.borders)[i];
      const std::optional<WmlBorder> present =
          ppr.pBdr ? ppr.pBdr->side(velm_wml::kParaBorderSides[i]) : std::nullopt;
      // A side marked BorderKeep matches neither branch and is passed over. Removing a side that
      // isn't there is no change either.
      if (const auto* set = std::get_if<BorderSet>(&side)) {
        if (!present || !border_equal(*present, set->border)) return true;
      } else if (std::holds_alternative<BorderRemove>(side) && present) {
        return true;
      }
    }
  }
  return false;
}

// Applies one edit to each paragraph in the range and returns true only if it was committed. The
// checks that can refuse it all run before the document is modified, so a false return leaves the
// document as it was.
bool apply_para_props(Doc& doc, TextPos a, TextPos b, const ParaPropsEdit& edit, std::uint32_t has_body_size,
                      std::uint32_t body_size) {
  if (edit_is_empty(edit)) return false;
  // Both write the firstLine and hanging attributes and clear each other's, so an edit carrying
  // the two has no single meaning and is refused.
  if (edit.first_line && edit.hanging) return false;
  const auto range = resolve_range(doc, a, b);
  if (!range) return false;
  std::optional<std::string> style_id;
  const bool heading = edit.style_edit && edit.style_edit->kind == StyleEdit::Kind::Heading;
  // Outline levels run 0 to 8, so heading levels 1 to 9.
  if (heading && (edit.style_edit->level < 1 || edit.style_edit->level > 9)) return false;
  // Without a style table the id is formed from the level, so level 3 gives "Heading3".
  if (heading) {
    style_id = doc.styles ? heading_style_id(*doc.styles, edit.style_edit->level)
                          : fmt::format("Heading{}", edit.style_edit->level);
  }
  const KeptPprMap kept = touched_ppr_children(doc, *range, edit);
  const auto places = range_paras(doc, *range);
  // Any affected kept child counts as a change by itself, since build_ppr will fold it into typed
  // fields. Otherwise one differing paragraph is enough to go ahead, and the edit is then written
  // to the whole range.
  if (kept.empty()) {
    const bool changes = std::any_of(places.begin(), places.end(), [&](const ParaLocation& at) {
      return para_would_change(edit, style_id, doc.slots[at.slot].paras[at.index]);
    });
    if (!changes) return false;
  }
  if (heading && doc.styles) {
    DocStyles& styles = *doc.styles;
    const std::uint8_t level = edit.style_edit->level;
    // New style definitions are made only if the style table has neither the id "Heading" plus the
    // level nor an entry for that level in heading_styles.
    if (!style_exists(styles, fmt::format("Heading{}", level)) && !styles.heading_styles.contains(level)) {
      auto defs = heading_style_defs(styles, level, has_body_size != 0,
                                     velm_base::saturating_cast<std::int32_t>(body_size), std::nullopt);
      // The definitions are needed in two places. This insert copies them, so it has to come
      // before the move into doc.pending_styles.
      styles.pending.new_styles.insert(styles.pending.new_styles.end(), defs.begin(), defs.end());
      doc.pending_styles = std::move(defs);
      doc.needs_full_relayout = true;
    }
  }
  // The snapshot must be taken before build_ppr runs, or it would capture the edited paragraphs
  // instead of the earlier ones. commit_ops then takes it once all paragraphs are rewritten.
  auto pending = snapshot_ranges(
      doc, declare_ranges(doc, range->first.slot, range->first.index, range->last.slot, range->last.index));
  for (const ParaLocation& at : places)
    build_ppr(doc.slots[at.slot].paras[at.index].ppr, edit, style_id, kept);
  commit_ops(doc, std::move(pending));
  return true;
}

// Reads the level out of ids such as "Heading3", which gives 3. The prefix is case-sensitive, and
// levels outside 1 to 6 give nothing, so "Heading7" has no level here although apply_para_props
// accepts levels up to 9.
std::optional<std::uint8_t> heading_level_of_id(std::string_view id) {
  constexpr std::string_view kHeading = "Heading";
  if (!id.starts_with(kHeading)) return std::nullopt;
  const auto value = velm_base::parse_unsigned<std::uint8_t>(id.substr(kHeading.size()));
  if (!value || *value < 1 || *value > 6) return std::nullopt;
  return value;
}

}  // namespace velm_doc
