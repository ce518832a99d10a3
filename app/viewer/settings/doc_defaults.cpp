/*
 * Turns stored new-document preferences into concrete page, margin, spacing and heading values.
 * resolve_doc_defaults takes custom sizes first and otherwise looks up preset words through the
 * parse functions, which share one search that falls back to row 0 of the table. Heading levels
 * are settled separately, each from its own choice or the shared one. The code keeps no state and
 * reports no error.
 */
#include "viewer/settings/doc_defaults.hpp"

#include <velm_base/ascii.hpp>
#include <velm_base/text_repair.hpp>

namespace viewer::settings {

namespace {

// The fallback index 0 makes the first row of a table its default, so reordering a table changes
// what an unknown word means. With case ignored, " Letter " finds row 4 of kPaperPresets, while
// "b5" gives 0, which is a4.
template <class Presets>
std::size_t find_preset(const Presets& presets, std::string_view word, bool ignore_case) {
  const std::string_view trimmed = velm_base::trim_unicode_white_space(word);
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const bool same =
        ignore_case ? velm_base::ascii_iequals(trimmed, presets[i].word) : trimmed == presets[i].word;
    if (same) return i;
  }
  return 0;
}

// An empty result leaves the font or colour out of the level; `AsShared` also gives one when no
// shared value is set.
std::optional<std::string> choose(const HeadingChoice& choice, const std::optional<std::string>& shared) {
  switch (choice.kind) {
    case HeadingChoice::Kind::AsShared:
      return shared;
    case HeadingChoice::Kind::WordTheme:
      return std::nullopt;
    case HeadingChoice::Kind::Value:
      return choice.value;
  }
  return std::nullopt;
}

}  // namespace

DocDefaultsPrefs default_doc_settings() { return DocDefaultsPrefs{}; }

std::size_t parse_paper_choice(std::string_view word) { return find_preset(kPaperPresets, word, true); }

std::size_t parse_margins_choice(std::string_view word) { return find_preset(kMarginsPresets, word, true); }

std::size_t parse_line_spacing_choice(std::string_view word) {
  return find_preset(kLineSpacingPresets, word, false);
}

std::vector<HeadingLevelDefaults> heading_level_defaults(const DocDefaultsPrefs& prefs) {
  std::vector<HeadingLevelDefaults> levels;
  for (std::size_t i = 0; i < 6; ++i) {
    HeadingLevelDefaults level;
    level.level = static_cast<std::uint8_t>(i + 1);
    level.font = choose(prefs.heading_fonts[i], prefs.heading_font);
    level.color = choose(prefs.heading_colors[i], prefs.heading_color);
    level.size_half_pt = prefs.heading_sizes[i];
    if (level.font || level.color || level.size_half_pt) levels.push_back(std::move(level));
  }
  return levels;
}

ResolvedDocDefaults resolve_doc_defaults(const DocDefaultsPrefs& prefs) {
  ResolvedDocDefaults out;
  if (prefs.paper_custom) {
    out.page_width = (*prefs.paper_custom)[0];
    out.page_height = (*prefs.paper_custom)[1];
  } else {
    const PaperPreset& paper = kPaperPresets[parse_paper_choice(prefs.paper)];
    out.page_width = paper.width;
    out.page_height = paper.height;
    out.paper_code = paper.paper_code;
  }
  // Runs after both branches, so a custom size is turned too. For a4 the result is 16838 by 11906
  // with paper code 9 unchanged.
  if (prefs.landscape) std::swap(out.page_width, out.page_height);
  if (prefs.margins_custom) {
    const auto& m = *prefs.margins_custom;
    out.margin_top = m[0];
    out.margin_right = m[1];
    out.margin_bottom = m[2];
    out.margin_left = m[3];
  } else {
    const MarginsPreset& margins = kMarginsPresets[parse_margins_choice(prefs.margins)];
    out.margin_top = margins.top;
    out.margin_right = margins.right;
    out.margin_bottom = margins.bottom;
    out.margin_left = margins.left;
  }
  out.font = prefs.font;
  out.size_half_pt = prefs.size_half_pt;
  out.line_spacing = kLineSpacingPresets[parse_line_spacing_choice(prefs.line)].factor;
  out.first_line = prefs.first_line;
  out.landscape = prefs.landscape;
  out.headings = heading_level_defaults(prefs);
  return out;
}

}  // namespace viewer::settings
