#pragma once
// The new-document defaults kept under "doc_defaults" in "ui.json", their
// presets, and what they resolve to for a new document.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::settings {

// What one heading level takes for its font or its colour.
struct HeadingChoice {
  enum class Kind : std::uint8_t { AsShared, WordTheme, Value };
  Kind kind = Kind::AsShared;
  std::string value;  // the font name or RRGGBB colour of `Value`

  static HeadingChoice as_shared() { return {}; }
  static HeadingChoice word_theme() { return {Kind::WordTheme, {}}; }
  static HeadingChoice with_value(std::string text) { return {Kind::Value, std::move(text)}; }
  bool operator==(const HeadingChoice&) const = default;
};

// Fields in declaration order: the written order and the positions of the
// array form. The member initialisers are the defaults.
struct DocDefaultsPrefs {
  std::string paper = "a4";
  bool landscape = false;
  std::string margins = "nd30";
  std::string font = "Times New Roman";
  std::uint32_t size_half_pt = 26;
  std::string line = "single";
  bool first_line = false;
  std::optional<std::string> heading_font;
  std::array<std::optional<std::uint32_t>, 6> heading_sizes{};
  std::optional<std::string> heading_color;
  std::array<HeadingChoice, 6> heading_fonts{};
  std::array<HeadingChoice, 6> heading_colors{};
  std::optional<std::array<std::uint32_t, 2>> paper_custom;    // width, height in twips
  std::optional<std::array<std::uint32_t, 4>> margins_custom;  // top, right, bottom, left in twips

  bool operator==(const DocDefaultsPrefs&) const = default;
};

// The single source of the defaults.
DocDefaultsPrefs default_doc_settings();

struct PaperPreset {
  std::string_view word;
  std::uint32_t width;
  std::uint32_t height;
  std::uint16_t paper_code;
};

struct MarginsPreset {
  std::string_view word;
  std::uint32_t top;
  std::uint32_t right;
  std::uint32_t bottom;
  std::uint32_t left;
};

struct LineSpacingPreset {
  std::string_view word;
  double factor;
};

inline constexpr std::array<PaperPreset, 5> kPaperPresets = {{
    {"a4", 11906, 16838, 9},
    {"a5", 8391, 11906, 11},
    {"a3", 16838, 23811, 8},
    {"a2", 23811, 33676, 66},
    {"letter", 12240, 15840, 1},
}};

inline constexpr std::array<MarginsPreset, 5> kMarginsPresets = {{
    {"nd30", 1134, 1134, 1134, 1701},
    {"normal", 1440, 1440, 1440, 1440},
    {"narrow", 720, 720, 720, 720},
    {"moderate", 1440, 1080, 1440, 1080},
    {"wide", 1440, 2880, 1440, 2880},
}};

inline constexpr std::array<LineSpacingPreset, 5> kLineSpacingPresets = {{
    {"single", 1.0},
    {"1.15", 1.15},
    {"1.25", 1.25},
    {"1.5", 1.5},
    {"double", 2.0},
}};

inline constexpr std::uint32_t kFirstLineIndentTwips = 720;

// Preset index of a word; an unknown word gives 0. Paper and margins words are
// trimmed and compared without ASCII case; line words are trimmed and
// compared exactly.
std::size_t parse_paper_choice(std::string_view word);
std::size_t parse_margins_choice(std::string_view word);
std::size_t parse_line_spacing_choice(std::string_view word);

// One heading level's changes for a new document.
struct HeadingLevelDefaults {
  std::uint8_t level = 1;  // 1 to 6
  std::optional<std::string> font;
  std::optional<std::string> color;
  std::optional<std::uint32_t> size_half_pt;
  bool operator==(const HeadingLevelDefaults&) const = default;
};

// Levels 1 to 6 in order; a level with no font, colour or size is left out.
std::vector<HeadingLevelDefaults> heading_level_defaults(const DocDefaultsPrefs& prefs);

// The concrete values a new document gets.
struct ResolvedDocDefaults {
  std::uint32_t page_width = 0;
  std::uint32_t page_height = 0;
  std::optional<std::uint16_t> paper_code;  // none for a custom size
  std::uint32_t margin_top = 0;
  std::uint32_t margin_right = 0;
  std::uint32_t margin_bottom = 0;
  std::uint32_t margin_left = 0;
  std::string font;
  std::uint32_t size_half_pt = 0;
  double line_spacing = 1.0;  // proportional
  bool first_line = false;    // indent of kFirstLineIndentTwips
  bool landscape = false;
  std::vector<HeadingLevelDefaults> headings;
};

ResolvedDocDefaults resolve_doc_defaults(const DocDefaultsPrefs& prefs);

}  // namespace viewer::settings
