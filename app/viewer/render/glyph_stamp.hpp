#pragma once
// Glyph stamps: a shaped run drawn once per colour into a small transparent
// image trimmed to its ink, then copied at whole pixels on every paint. A
// run keeps at most four stamps; a fifth colour is drawn glyph by glyph.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dozu_du/frame.hpp"
#include "viewer/ui/painter/painter.hpp"

struct _cairo;

namespace viewer::render {

// One stamp is at most this many pixels (4 MiB).
inline constexpr std::uint64_t kMaxStampPixels = 1'048'576;

struct InkCrop {
  ui::painter::SpritePixels pixels;
  std::uint32_t x = 0;  // the crop's top-left corner in the source
  std::uint32_t y = 0;
};

// The smallest rectangle holding every pixel whose alpha is not 0; none for
// an image without ink.
std::optional<InkCrop> trim_to_ink(const ui::painter::SpritePixels& image);

// Where a stamp image of a run lies: padding left and right of the run and
// the baseline's row, in whole pixels.
struct StampGeometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pad_left = 0;
  std::uint32_t baseline = 0;
};

// None when the image would be empty, non-finite, larger than
// `kMaxStampPixels`, or wider or taller than the rasteriser allows.
std::optional<StampGeometry> stamp_geometry(float run_width_twips, std::uint32_t size_half_points, float k);

// The stamp of a run in a token (interface runs) or colour (document runs):
// found, or made and kept; none when the run holds four stamps already or
// its image would be refused.
std::optional<std::size_t> ui_run_stamp(ui::painter::TextEngine& engine, std::size_t run,
                                        dozu_du::ThemeToken token, dozu_du::Rgba rgb, std::uint32_t size,
                                        float k);
std::optional<std::size_t> doc_run_stamp(ui::painter::TextEngine& engine, std::size_t run, dozu_du::Rgba rgb,
                                         std::uint32_t size, float k);

// One interface text run with its baseline origin at (x, y).
void paint_ui_text(const ui::painter::Painter& painter, _cairo* cr, std::string_view text,
                   dozu_du::ThemeToken token, dozu_du::TextStyle style, float x, float y);

// One document-font text run, with its underline when the command asks.
void paint_doc_text(const ui::painter::Painter& painter, _cairo* cr, const dozu_du::cmd::DocText& command);

}  // namespace viewer::render
