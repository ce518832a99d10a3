#pragma once
// How widgets measure text and scale lengths. The application's painter
// answers with shaped runs; `NullMeasure` answers 0 (hit-region layout
// only) and `FixedMeasure` gives every character the same advance
// (headless layout and tests); a document run is half its font size wide
// per character.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dozu_du/frame_style.hpp"

namespace dozu_du {

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Width of a UI text run in the style's font; an empty text is 0 wide.
  virtual float ui_text_width(std::string_view text, TextStyle style) const = 0;
  virtual float ui_font_px(TextStyle style) const = 0;
  virtual float ui_ascent_px(TextStyle style) const = 0;
  // A logical length times the UI scale.
  virtual float scale_px(float length) const = 0;
  virtual float doc_text_width(std::string_view text, const DocFont& font) const = 0;
  virtual float doc_line_height(const DocFont& font) const = 0;
  virtual float doc_ascent(const DocFont& font) const = 0;
  // Widths of the text's prefixes ending at each of `byte_ends` (ascending
  // offsets on character starts, at most the text's size), appended to
  // `widths`. A painter that shapes text overrides this with one shaping of
  // the whole text; the default measures the pieces between the offsets and
  // adds them up, exact for measurers without kerning across them. Either
  // way the cost is linear in the text, which keeps long fields responsive.
  virtual void ui_prefix_widths(std::string_view text, TextStyle style,
                                std::span<const std::size_t> byte_ends, std::vector<float>& widths) const;

 protected:
  TextMeasure() = default;
  TextMeasure(const TextMeasure&) = default;
  TextMeasure& operator=(const TextMeasure&) = default;
};

class NullMeasure final : public TextMeasure {
 public:
  float ui_text_width(std::string_view, TextStyle) const override { return 0.0f; }
  float ui_font_px(TextStyle) const override { return 0.0f; }
  float ui_ascent_px(TextStyle) const override { return 0.0f; }
  float scale_px(float) const override { return 0.0f; }
  float doc_text_width(std::string_view, const DocFont&) const override { return 0.0f; }
  float doc_line_height(const DocFont&) const override { return 0.0f; }
  float doc_ascent(const DocFont&) const override { return 0.0f; }
};

// Every character (Unicode scalar value) is `advance` × scale wide; font
// sizes follow the UI roles' nominal sizes at the scale.
class FixedMeasure final : public TextMeasure {
 public:
  explicit FixedMeasure(float scale = 1.0f, float advance = 8.0f) : scale_(scale), advance_(advance) {}
  float ui_text_width(std::string_view text, TextStyle style) const override;
  float ui_font_px(TextStyle style) const override { return ui_font_size(style, scale_); }
  float ui_ascent_px(TextStyle style) const override { return 0.72f * ui_font_px(style); }
  float scale_px(float length) const override { return length * scale_; }
  float doc_text_width(std::string_view text, const DocFont& font) const override;
  float doc_line_height(const DocFont& font) const override { return 1.2f * doc_font_px(font); }
  float doc_ascent(const DocFont& font) const override { return 0.9f * doc_font_px(font); }

 private:
  float doc_font_px(const DocFont& font) const { return font.size_pt * 96.0f / 72.0f * scale_; }

  float scale_;
  float advance_;
};

}  // namespace dozu_du
