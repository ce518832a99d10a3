#pragma once
// The application's one painting object: the text engine (shaped runs and
// their glyph stamps), the drop-shadow sprites, the canvas textures, a copy
// of the theme and the UI scale. It answers the toolkit's text measuring;
// the frame painters draw through it. A painter never changes its theme or
// scale: a new theme or scale gets a new painter, so nothing cached outlives
// what it was made for.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "dozu_du/frame_measure.hpp"
#include "dozu_du/theme.hpp"
#include "viewer/ui/painter/borrow_cell.hpp"
#include "viewer/ui/painter/sprite.hpp"
#include "viewer/ui/painter/text_engine.hpp"

namespace viewer::ui::painter {

inline constexpr std::size_t kShadowBudgetBytes = 16'777'216;
inline constexpr std::size_t kTextureBudgetBytes = 67'108'864;

struct ShadowKey {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t radius = 0;  // quarter pixels
  std::uint32_t blur = 32;
  std::uint32_t colour = 0;  // 0xRRGGBBAA
  bool operator==(const ShadowKey&) const = default;
};

struct ShadowKeyHash {
  std::size_t operator()(const ShadowKey& k) const noexcept {
    std::size_t h = k.width;
    for (const std::uint32_t v : {k.height, k.radius, k.blur, k.colour}) h = h * 0x9E3779B97F4A7C15ull + v;
    return h;
  }
};

struct ShadowSprite {
  SharedSprite pixels;
  GpuImage gpu;
};

struct ShadowCache {
  std::unordered_map<ShadowKey, ShadowSprite, ShadowKeyHash> sprites;
  std::size_t bytes = 0;
};

struct TextureKey {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t page_left = 0;
  std::int32_t page_width = 0;
  std::uint32_t base = 0;
  std::string_view texture;  // one of the static texture ids
  bool operator==(const TextureKey&) const = default;
};

struct TextureKeyHash {
  std::size_t operator()(const TextureKey& k) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(k.texture);
    for (const std::uint32_t v : {k.width, k.height, static_cast<std::uint32_t>(k.page_left),
                                  static_cast<std::uint32_t>(k.page_width), k.base}) {
      h = h * 0x9E3779B97F4A7C15ull + v;
    }
    return h;
  }
};

struct TextureCache {
  std::unordered_map<TextureKey, SharedSprite, TextureKeyHash> textures;
  std::size_t bytes = 0;
};

class Painter final : public dozu_du::TextMeasure {
 public:
  // Builds the font state over the installed fonts.
  Painter(const dozu_du::Theme& theme, float scale);
  // Over a font state already loaded (scanning the font folders is costly).
  Painter(const dozu_du::Theme& theme, float scale, velm_layout::LayoutFonts fonts);

  const dozu_du::Theme& theme() const noexcept { return theme_; }
  float scale() const noexcept { return scale_; }
  // Pixels per twip.
  float k() const noexcept { return pixels_per_twip(scale_); }

  BorrowCell<TextEngine>& engine() const noexcept { return engine_; }
  BorrowCell<ShadowCache>& shadows() const noexcept { return shadows_; }
  BorrowCell<TextureCache>& textures() const noexcept { return textures_; }

  float ui_text_width(std::string_view text, dozu_du::TextStyle style) const override;
  float ui_font_px(dozu_du::TextStyle style) const override;
  float ui_ascent_px(dozu_du::TextStyle style) const override;
  float scale_px(float length) const override;
  float doc_text_width(std::string_view text, const dozu_du::DocFont& font) const override;
  float doc_line_height(const dozu_du::DocFont& font) const override;
  float doc_ascent(const dozu_du::DocFont& font) const override;

 private:
  mutable BorrowCell<TextEngine> engine_;
  mutable BorrowCell<ShadowCache> shadows_;
  mutable BorrowCell<TextureCache> textures_;
  dozu_du::Theme theme_;
  float scale_ = 1.0f;
};

// The width in pixels of a document-font text: its shaped width, or half an
// em per character when the font cannot be shaped.
float measure_doc_run(const Painter& painter, std::string_view text, const dozu_du::DocFont& font);

}  // namespace viewer::ui::painter
