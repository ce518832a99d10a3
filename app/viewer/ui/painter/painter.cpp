/*
 * Measures interface and document text in pixels for layout. Each width comes from a shaped run
 * kept in the shared text engine, and document text that yields no run or metrics falls back to
 * proportions of the font size. Code that already holds the engine borrow must not call the
 * measuring functions that take their own, because a second borrow is fatal.
 */
#include "app_state/state_dir.hpp"
#include "viewer/ui/painter/painter.hpp"

#include "velm_base/utf8.hpp"

namespace viewer::ui::painter {

Painter::Painter(const dozu_du::Theme& theme, float scale)
    : Painter(theme, scale, velm_layout::load_layout_fonts(app_state::font_index_file())) {}

Painter::Painter(const dozu_du::Theme& theme, float scale, velm_layout::LayoutFonts fonts)
    : engine_(TextEngine{std::move(fonts), {}, {}, {}, {}, {}, {}, {}}), theme_(theme), scale_(scale) {}

float Painter::ui_text_width(std::string_view text, dozu_du::TextStyle style) const {
  if (text.empty()) return 0.0f;
  // Exclusive even in a const method, and held until the width is read, since the run is only an
  // index into the engine's list.
  auto engine = engine_.borrow_mut();
  const std::size_t run = shape_ui_run(*engine, text, style);
  return k() * engine->ui_runs[run].width;
}

float Painter::ui_font_px(dozu_du::TextStyle style) const { return k() * ui_line_twips(style); }

float Painter::ui_ascent_px(dozu_du::TextStyle style) const { return k() * ui_line_twips(style) * 0.72f; }

float Painter::scale_px(float length) const { return length * scale_; }

float Painter::doc_text_width(std::string_view text, const dozu_du::DocFont& font) const {
  // Takes no borrow here because measure_doc_run takes its own.
  return measure_doc_run(*this, text, font);
}

float Painter::doc_line_height(const dozu_du::DocFont& font) const {
  auto engine = engine_.borrow_mut();
  if (const auto metrics = doc_font_metrics(*engine, font)) return k() * metrics->line_height;
  // Without metrics, a 200-twip font gets a 240-twip line, and doc_ascent puts its baseline 180
  // twips down.
  return k() * doc_font_twips(font) * 1.2f;
}

float Painter::doc_ascent(const dozu_du::DocFont& font) const {
  auto engine = engine_.borrow_mut();
  if (const auto metrics = doc_font_metrics(*engine, font)) return k() * metrics->ascent;
  return k() * doc_font_twips(font) * 0.9f;
}

float measure_doc_run(const Painter& painter, std::string_view text, const dozu_du::DocFont& font) {
  if (text.empty()) return 0.0f;
  auto engine = painter.engine().borrow_mut();
  if (const auto run = shape_doc_run(*engine, text, font)) return painter.k() * engine->doc_runs[*run].width;
  // Half an em per character; broken bytes count as one character each.
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const auto decoded = velm_base::decode_utf8_at(text, at);
    // Advancing one byte on a failed decode guarantees the loop ends.
    at += decoded ? decoded->length : 1;
  }
  // Three characters at 200 twips give 300 twips before k() is applied.
  return painter.k() * doc_font_twips(font) * static_cast<float>(count) * 0.5f;
}

}  // namespace viewer::ui::painter
