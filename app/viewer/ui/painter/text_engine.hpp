#pragma once
// The painter's text engine: interface text and document-font text shaped
// once per (font, text) and kept as runs with their glyph stamps, under hard
// limits that empty a whole list at once; and the metrics of document fonts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "dozu_du/frame_style.hpp"
#include "dozu_du/theme.hpp"
#include "velm_layout/font_resolution.hpp"
#include "velm_layout/page_marks.hpp"
#include "viewer/ui/painter/sprite.hpp"

namespace viewer::ui::painter {

inline constexpr std::size_t kMaxUiRuns = 512;
inline constexpr std::size_t kMaxDocRuns = 4096;
inline constexpr std::size_t kMaxStampsPerRun = 4;
// All stamps together: beyond this the oldest are dropped (and made again
// when next painted), so thousands of runs of large text stay bounded.
inline constexpr std::size_t kStampBudgetBytes = 67'108'864;

// Pixels per twip at a UI scale (15 twips per pixel at scale 1).
inline float pixels_per_twip(float scale) noexcept { return scale * 0.06666667f; }

struct UiFontKey {
  std::uint32_t size = 0;  // half-points
  bool medium = false;
  bool operator==(const UiFontKey&) const = default;
};

// Shaping size (half-points) and face of each interface text style.
UiFontKey ui_font_key(dozu_du::TextStyle style) noexcept;
// The line height of a style in twips: 1.4 times its em.
float ui_line_twips(dozu_du::TextStyle style) noexcept;

struct DocFontKey {
  std::string family;
  std::uint32_t size = 0;  // half-points, 2 to 818 (22 for a size that is not finite)
  bool bold = false;
  bool italic = false;
  bool operator==(const DocFontKey&) const = default;
};

DocFontKey doc_font_key(const dozu_du::DocFont& font);
// The document font's size in twips, the base of every fallback measure.
float doc_font_twips(const dozu_du::DocFont& font) noexcept;

// What a stamp was drawn in: a theme token (interface runs) or an opaque
// colour (document runs).
using StampKey = std::variant<dozu_du::ThemeToken, dozu_du::Rgba>;

// A run drawn once in one colour and trimmed to its ink. No pixels when the
// run has no ink in that colour.
struct GlyphStamp {
  SharedSprite pixels;
  std::optional<GpuImage> gpu;
  std::int32_t left = 0;  // the image's top-left corner from the run origin
  std::int32_t top = 0;
  StampKey key;
};

struct UiRun {
  std::vector<velm_layout::PositionedGlyph> glyphs;  // twips from the origin on the baseline
  std::vector<GlyphStamp> stamps;
  float width = 0;  // twips
};

struct DocRun {
  std::vector<velm_layout::PositionedGlyph> glyphs;
  std::string face_key;  // of the first glyph; empty without glyphs
  std::vector<GlyphStamp> stamps;
  float width = 0;
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

struct UiFontKeyHash {
  std::size_t operator()(const UiFontKey& key) const noexcept {
    return key.size * 2u + (key.medium ? 1u : 0u);
  }
};

struct DocFontKeyHash {
  std::size_t operator()(const DocFontKey& key) const noexcept {
    return std::hash<std::string>{}(key.family) ^ (std::size_t{key.size} << 2) ^ (key.bold ? 1u : 0u) ^
           (key.italic ? 2u : 0u);
  }
};

using RunIndex = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

struct DocMetrics {
  float line_height = 0;  // twips
  float ascent = 0;
};

enum class RunList : std::uint8_t { Ui, Doc };

// A stamp in the order stamps were made, for dropping the oldest.
struct StampRef {
  RunList list = RunList::Ui;
  std::size_t run = 0;
  StampKey key;
  std::size_t bytes = 0;
};

struct TextEngine {
  velm_layout::LayoutFonts fonts;
  std::vector<UiRun> ui_runs;
  std::vector<DocRun> doc_runs;
  // The face map as of the last shaping, for glyph drawing.
  std::unordered_map<std::string, fonts::SharedFontFace> faces;
  std::unordered_map<UiFontKey, RunIndex, UiFontKeyHash> ui_index;
  std::unordered_map<DocFontKey, RunIndex, DocFontKeyHash> doc_index;
  std::unordered_map<DocFontKey, DocMetrics, DocFontKeyHash> doc_metrics;
  std::unordered_set<DocFontKey, DocFontKeyHash> reported_fonts;
  // Stamps with pixels, oldest first, and their total bytes.
  std::deque<StampRef> stamp_order;
  std::size_t stamp_bytes = 0;
  std::size_t stamp_budget = kStampBudgetBytes;
};

// Forgets the stamps of one run list (it is being emptied).
void forget_stamps(TextEngine& engine, RunList list);

// Never fails: text that cannot be shaped gives a run without glyphs.
std::size_t shape_ui_run(TextEngine& engine, std::string_view text, dozu_du::TextStyle style);
// None when no face can be resolved for the font (nothing is cached then).
std::optional<std::size_t> shape_doc_run(TextEngine& engine, std::string_view text,
                                         const dozu_du::DocFont& font);
std::optional<DocMetrics> doc_font_metrics(TextEngine& engine, const dozu_du::DocFont& font);

// The two texts compared for the substitution report: alphabetic and numeric
// characters only, lower-cased.
std::string normalised_font_name(std::string_view name);
// The "[sheet-font]" line for a family drawn with another face, or none when
// the face is the family's own.
std::optional<std::string> font_substitution_line(const DocFontKey& key, std::string_view face_key);

}  // namespace viewer::ui::painter
