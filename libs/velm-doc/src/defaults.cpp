// Document defaults and the styles rebuild.

#include <velm_doc/defaults.hpp>

#include <algorithm>

#include <fmt/format.h>

#include <velm_base/number.hpp>
#include <velm_doc/element_merge.hpp>
#include <velm_doc/history.hpp>
#include <velm_wml/serialize.hpp>

#include "twips.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlSection;

// Turns a request for document-wide font, size, spacing, indent, page and heading settings into
// edits of the styles part and the section properties, recorded as one history step. Small
// builders make attribute patches, patch_styles merges them into a working copy of the pending
// style edits, and rebuild_doc_defaults checks the request, compares results with the current
// state and only then writes to the document. That order matters: a refused or ineffective request
// returns false before anything is changed. The two functions at the end read the results back, as
// styles XML and as heading levels.
constexpr std::uint32_t kMaxSize = 3276;
using detail::kMaxTwips;

// One font goes to all four script slots. The theme attributes are listed separately because in
// WordprocessingML a theme font takes precedence over the plain name beside it.
LeafPatch rfonts_patch(const std::string& font) {
  return LeafPatch{
      {{"ascii", font}, {"eastAsia", font}, {"hAnsi", font}, {"cs", font}},
      "rFonts",
      {"hint", "ascii", "hAnsi", "eastAsia", "cs", "asciiTheme", "hAnsiTheme", "eastAsiaTheme", "cstheme"},
      {"asciiTheme", "eastAsiaTheme", "hAnsiTheme", "cstheme", "hint"}};
}

std::vector<LeafPatch> size_patches(std::uint32_t size) {
  // Sizes are in half-points, so 24 means 12 pt. The clamp keeps the value in 1 to kMaxSize: 0 is
  // written as 1 and 5000 as 3276.
  const std::string value = fmt::format("{}", std::clamp<std::uint32_t>(size, 1, kMaxSize));
  return {LeafPatch{{{"val", value}}, "sz", {}, {}}, LeafPatch{{{"val", value}}, "szCs", {}, {}}};
}

LeafPatch spacing_patch(const LineSpacing& line) {
  std::string value;
  std::string rule;
  switch (line.rule) {
    case LineSpacing::Rule::Auto:
      // WordprocessingML counts an auto line value in fractions of a line but exact and atLeast
      // values in twips, hence the different conversion and the need to write lineRule together
      // with line.
      value = fmt::format("{}", auto_line_value(line.multiple));
      rule = "auto";
      break;
    case LineSpacing::Rule::Exact:
      value = fmt::format("{}", clamp_twips(line.twips));
      rule = "exact";
      break;
    case LineSpacing::Rule::AtLeast:
      value = fmt::format("{}", clamp_twips(line.twips));
      rule = "atLeast";
      break;
  }
  return LeafPatch{{{"line", value}, {"lineRule", rule}},
                   "spacing",
                   {"before", "beforeLines", "beforeAutospacing", "after", "afterLines", "afterAutospacing",
                    "line", "lineRule"},
                   {}};
}

// The value is unsigned, so only the upper bound needs a limit. The last list holds the attributes
// that would otherwise outrank firstLine: a hanging indent and the character-unit forms.
LeafPatch ind_patch(std::uint32_t first_line) {
  return LeafPatch{
      {{"firstLine", fmt::format("{}", std::min(first_line, static_cast<std::uint32_t>(kMaxTwips)))}},
      "ind",
      {"start", "startChars", "end", "endChars", "left", "leftChars", "right", "rightChars", "hanging",
       "hangingChars", "firstLine", "firstLineChars"},
      {"hanging", "firstLineChars", "hangingChars"}};
}

struct DefaultPatches {
  std::vector<LeafPatch> run;
  std::vector<LeafPatch> para;
};

// Each list stays empty when the request names nothing for it, and patch_styles relies on that to
// avoid touching elements nobody asked about.
DefaultPatches default_patches(const DefaultsRequest& request) {
  DefaultPatches patches;
  if (request.font) patches.run.push_back(rfonts_patch(*request.font));
  if (request.size_half_pt) {
    for (auto& leaf : size_patches(*request.size_half_pt)) patches.run.push_back(std::move(leaf));
  }
  if (request.line) patches.para.push_back(spacing_patch(*request.line));
  if (request.first_line) patches.para.push_back(ind_patch(*request.first_line));
  return patches;
}

std::vector<LeafPatch> heading_leaves(const HeadingDefaults& heading) {
  std::vector<LeafPatch> leaves;
  if (heading.font) leaves.push_back(rfonts_patch(*heading.font));
  if (heading.size_half_pt) {
    for (auto& leaf : size_patches(*heading.size_half_pt)) leaves.push_back(std::move(leaf));
  }
  if (heading.color) {
    // A theme colour would win over val, so the theme attributes are named here along with the new
    // colour.
    leaves.push_back(
        LeafPatch{{{"val", *heading.color}}, "color", {}, {"themeColor", "themeShade", "themeTint"}});
  }
  return leaves;
}

ElementPatch rpr_patch(std::vector<LeafPatch> leaves) {
  return ElementPatch{"rPr", std::move(leaves), {}, &velm_wml::rpr_rank};
}
ElementPatch ppr_patch(std::vector<LeafPatch> leaves) {
  return ElementPatch{"pPr", std::move(leaves), {}, &velm_wml::ppr_rank};
}

// Applies the style side of a request to a working copy of the pending
// edits.
void patch_styles(const DocStyles& styles, const DefaultsRequest& request, bool fallback_has_size,
                  std::uint32_t fallback_size, StylesEdit& work) {
  // Merges below read styles.tree, not the pending text, and then assign over any earlier pending
  // entry for the same node. A second request therefore rebuilds the element from the tree instead
  // of stacking on the first.
  const DefaultPatches patches = default_patches(request);
  if (!patches.run.empty() || !patches.para.empty()) {
    ElementPatch defaults{"docDefaults", {}, {}, &doc_defaults_child_rank};
    if (!patches.run.empty())
      defaults.children.push_back(
          ElementPatch{"rPrDefault", {}, {rpr_patch(patches.run)}, &rpr_default_child_rank});
    if (!patches.para.empty())
      defaults.children.push_back(
          ElementPatch{"pPrDefault", {}, {ppr_patch(patches.para)}, &ppr_default_child_rank});
    if (styles.doc_defaults) {
      work.replaced[*styles.doc_defaults] =
          merge_element(styles.tree, styles.doc_defaults, styles.prefix, "docDefaults", defaults);
    } else {
      // With no docDefaults node in the tree, the element is a new root child. Dropping an earlier
      // pending one first keeps repeated requests from adding a second docDefaults.
      std::erase_if(work.new_root_children, [](const auto& entry) { return entry.first == "docDefaults"; });
      work.new_root_children.emplace_back(
          "docDefaults", merge_element(styles.tree, std::nullopt, styles.prefix, "docDefaults", defaults));
    }
    // Properties set in a style override docDefaults, so the default paragraph style gets the same
    // patches; otherwise its own font or spacing would hide the new defaults.
    if (styles.default_para_style) {
      ElementPatch style{"style", {}, {}, &style_child_rank};
      if (!patches.para.empty()) style.children.push_back(ppr_patch(patches.para));
      if (!patches.run.empty()) style.children.push_back(rpr_patch(patches.run));
      for (const NodeId node : style_get(styles, *styles.default_para_style))
        work.replaced[node] = merge_element(styles.tree, node, styles.prefix, "style", style);
    }
  }
  // Headings without a style to patch are set aside and created after the loop. The pointers refer
  // into request.headings, which stays unchanged for the whole call.
  std::vector<const HeadingDefaults*> missing;
  for (const HeadingDefaults& heading : request.headings) {
    const std::string id = heading_style_id(styles, heading.level);
    const auto nodes = style_get(styles, id);
    if (!style_exists(styles, id) || nodes.empty()) {
      missing.push_back(&heading);
      continue;
    }
    const ElementPatch style{"style", {}, {rpr_patch(heading_leaves(heading))}, &style_child_rank};
    for (const NodeId node : nodes)
      work.replaced[node] = merge_element(styles.tree, node, styles.prefix, "style", style);
    // A linked style is the character-style partner of the heading, so it takes the same run
    // properties to keep the pair looking alike.
    if (const auto link = styles.links.find(id); link != styles.links.end()) {
      for (const NodeId node : style_get(styles, link->second))
        work.replaced[node] = merge_element(styles.tree, node, styles.prefix, "style", style);
    }
  }
  // The body size the new heading styles compare their own sizes with.
  const bool has_body_size = request.size_half_pt.has_value() || fallback_has_size;
  // A size in this request wins over the caller's fallback: with 24 requested and a fallback of
  // 22, new headings are compared with 24.
  const std::uint32_t body_size = request.size_half_pt ? *request.size_half_pt : fallback_size;
  for (const HeadingDefaults* heading : missing) {
    for (auto& def : heading_style_defs(styles, heading->level, has_body_size,
                                        velm_base::saturating_cast<std::int32_t>(body_size), *heading)) {
      // A definition already pending under the same id is replaced where it stands, so repeating a
      // request neither duplicates the style nor reorders the list.
      const auto same = std::find_if(work.new_styles.begin(), work.new_styles.end(),
                                     [&](const StyleDef& entry) { return entry.first == def.first; });
      if (same != work.new_styles.end()) {
        same->second = std::move(def.second);
      } else {
        work.new_styles.push_back(std::move(def));
      }
    }
  }
}

// An override is the newest text of a section, so it is preferred to serializing the section as it
// was read.
std::string current_text(const Doc& doc, const WmlSection& section) {
  if (const auto* text = velm_xmltree::override_text(doc.replacements, section.node)) return *text;
  return sect_pr_text(doc.xml, section);
}

// An empty result means the node had no override at all, which the history step must keep distinct
// from an override with some text.
std::optional<std::string> entry_of(const Doc& doc, NodeId node) {
  if (const auto* text = velm_xmltree::override_text(doc.replacements, node)) return *text;
  return std::nullopt;
}

}  // namespace

// False covers both a refused request and one that would change nothing. Everything up to the
// comparison works on local copies, so the document is untouched in either case.
bool rebuild_doc_defaults(Doc& doc, const DefaultsRequest& request, bool fallback_has_size,
                          std::uint32_t fallback_size) {
  // These strings end up in XML, which cannot carry some control characters even when escaped. An
  // absent value passes.
  const auto writable = [](const std::optional<std::string>& text) {
    return !text || !velm_xmltree::find_non_xml_char(*text).has_value();
  };
  if (!writable(request.font)) return false;
  for (const HeadingDefaults& heading : request.headings) {
    if (heading.level < 1 || heading.level > 6 || !writable(heading.font) || !writable(heading.color))
      return false;
  }
  const bool run_or_para = request.font || request.size_half_pt || request.line || request.first_line;
  if (!run_or_para && !request.page && request.headings.empty()) return false;
  std::optional<WmlSection> old_final;
  std::optional<WmlSection> new_final;
  struct ParaChange {
    ParaSection at;
    WmlSection next;
  };
  std::vector<ParaChange> para_changes;
  if (request.page) {
    old_final = final_section(doc);
    // A page request needs a final section to start from; without one the whole request is
    // refused, including its font and heading parts.
    if (!old_final) return false;
    new_final = with_page_setup(doc.xml, *old_final, *request.page);
    for (ParaSection& at : collect_sect_props(doc.slots)) {
      WmlSection next = with_page_setup(doc.xml, at.section, *request.page);
      para_changes.push_back({std::move(at), std::move(next)});
    }
  }
  if ((run_or_para || !request.headings.empty()) && !doc.styles) return false;
  std::optional<StylesEdit> work;
  if (doc.styles && (run_or_para || !request.headings.empty())) {
    // Working on a copy allows the comparison with the pending edits below and leaves them intact
    // if the call returns early.
    work = doc.styles->pending;
    patch_styles(*doc.styles, request, fallback_has_size, fallback_size, *work);
  }
  const bool styles_changed = work && *work != doc.styles->pending;
  // Sections are compared as serialized text, with an existing override counted as the current
  // state, so asking again for the same page setup is no change.
  const bool body_changed = new_final && sect_pr_text(doc.xml, *new_final) != current_text(doc, *old_final);
  const bool paras_changed =
      std::any_of(para_changes.begin(), para_changes.end(), [&](const ParaChange& change) {
        return sect_pr_text(doc.xml, change.at.section) != sect_pr_text(doc.xml, change.next);
      });
  if (!styles_changed && !body_changed && !paras_changed) return false;

  Step step;
  if (new_final) {
    const std::string text = sect_pr_text(doc.xml, *new_final);
    // The change must be built before the two writes below, since it captures the old body section
    // and the old override.
    BodySectChange change{doc.body_sect, entry_of(doc, old_final->node), *new_final, text};
    // A section without a node has no key in replacements; its new state is held by body_sect
    // alone.
    if (!old_final->node.is_none()) doc.replacements[old_final->node] = text;
    doc.body_sect = *new_final;
    step.body_sect_change = std::move(change);
  }
  // Once anything differs, each collected paragraph section is recorded and rewritten, even one
  // whose text stays the same.
  for (const ParaChange& change : para_changes) {
    const std::string text = sect_pr_text(doc.xml, change.next);
    step.sect_changes.push_back(SectChange{change.at.section, entry_of(doc, change.at.section.node),
                                           doc.slots[change.at.slot].id, change.at.para, change.next, text});
    if (!change.at.section.node.is_none()) doc.replacements[change.at.section.node] = text;
    set_para_sect_pr(doc, change.at.slot, change.at.para, change.next);
  }
  if (doc.styles) {
    // Taken before the move, so the step holds the pending edits from both sides. A page-only
    // request stores two equal snapshots.
    step.parts_before = PartsSnapshot{std::nullopt, doc.styles->pending};
    if (work) doc.styles->pending = std::move(*work);
    step.parts_after = PartsSnapshot{std::nullopt, doc.styles->pending};
  }
  const bool keep = doc.keep_redo;
  // keep_redo is off only while this step is pushed; the caller's setting is put back right after.
  doc.keep_redo = false;
  push_step(doc, std::move(step));
  doc.keep_redo = keep;
  // Defaults can affect paragraphs anywhere, which the per-block dirty record does not describe.
  // The flag also makes take_dirty drop its remembered starting point.
  doc.needs_full_relayout = true;
  return true;
}

std::optional<std::string> styles_part_xml(const Doc& doc) {
  // No pending edits gives no text, so a caller can tell an unchanged part from a rewritten one.
  if (!doc.styles || doc.styles->pending == StylesEdit{}) return std::nullopt;
  return styles_apply_xml(*doc.styles);
}

std::optional<std::uint8_t> heading_level_of_style(const Doc& doc, std::string_view style_id) {
  if (doc.styles) {
    // The document's own heading map is asked first. An entry outside levels 1 to 6 is skipped,
    // and the search may still end at the id-based rule below.
    for (const auto& [level, id] : doc.styles->heading_styles) {
      if (id == style_id && level >= 1 && level <= 6) return level;
    }
  }
  return heading_level_of_id(style_id);
}

}  // namespace velm_doc
