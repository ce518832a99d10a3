#include "viewer/settings/doc_defaults.hpp"

#include <velm_base/ascii.hpp>

namespace viewer::settings {

namespace {

// Unicode White_Space, as a trim of user text expects.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the scalar ending at `end` (exclusive) or starting at `begin`;
// UTF-8 is self-synchronising, so a step back skips continuation bytes.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t need = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + need > text.size()) need = 1;
  char32_t value = need == 1 ? lead : need == 2 ? (lead & 0x1F) : need == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t i = 1; i < need; ++i)
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  length = need;
  return value;
}

std::string_view trim(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, 0, length))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, start, length))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

template <class Presets>
std::size_t find_preset(const Presets& presets, std::string_view word, bool ignore_case) {
  const std::string_view trimmed = trim(word);
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const bool same =
        ignore_case ? velm_base::ascii_iequals(trimmed, presets[i].word) : trimmed == presets[i].word;
    if (same) return i;
  }
  return 0;
}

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
