#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <dozu_du/frame.hpp>

#include "viewer/render/page_repaint.hpp"
#include "viewer/render/pixel_box.hpp"
#include "viewer/render/pixmap.hpp"
#include "viewer/shell/window_port.hpp"

namespace dozu_du {
struct Theme;
}

namespace viewer::shell {

// A page image and the marks it was painted from.
struct CachedPage {
  render::Pixmap image;
  render::PageMarks marks;
};

// Where a page image stands in the window, in whole pixels.
struct ShownPage {
  std::size_t index = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ShownPage&) const = default;
};

// Everything a frame's pixels follow besides the chrome's commands, the
// pages' own pixels and the caret: while it stays, a frame repaints only
// the boxes those changed (the damaged band). `reusable` is false for
// frames painted whole every time (no document, a spreadsheet, a resize, a
// selection or found text tinted over the pages).
struct WindowScene {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Rect view;
  const dozu_du::Theme* theme = nullptr;
  const void* chrome_painter = nullptr;
  float ui_scale = 0.0f;
  std::uint64_t document_number = 0;
  float px_per_twip = 0.0f;
  std::vector<ShownPage> pages;
  bool reusable = false;
  bool operator==(const WindowScene&) const = default;
};

// The damaged-band check (`--perf-probe ... --check`): every frame is also
// painted whole, pages rasterised afresh, into a cleared frame, and compared
// with the frame shown and with what the presenter holds.
struct DamageCheck {
  std::uint64_t frames = 0;
  std::uint64_t damaged_frames = 0;    // frames painted in part (or not at all)
  std::uint64_t repainted_pixels = 0;  // over the damaged frames
  std::uint64_t window_pixels = 0;     // over the damaged frames
  std::uint64_t differing_frames = 0;
  std::uint64_t differing_pixels = 0;
  std::uint64_t presented_frames = 0;  // frames whose presenter pixels could be read
  std::uint64_t presented_differing_pixels = 0;
};

// Page images of the open document at one scale, kept while they stay on
// screen: scrolling repaints from them instead of rasterising again.
struct RedrawCache {
  std::uint64_t document_number = 0;
  std::uint64_t layout_generation = 0;
  float px_per_twip = 0;
  std::map<std::size_t, CachedPage> pages;
  // Images of pages whose layout changed since they were painted: the page
  // is repainted from one where only its changed marks are.
  std::map<std::size_t, CachedPage> stale;
  // The boxes (page pixels) of page images painted since the last frame;
  // none when a whole page was.
  std::map<std::size_t, std::optional<std::vector<render::PixelBox>>> page_damage;
  // The first and last page the last frame showed: the idle turn rasterises
  // the one below and the one above them, so a page that scrolls in is
  // copied, not rasterised, in that frame.
  std::optional<std::pair<std::size_t, std::size_t>> shown;
  std::optional<render::Pixmap> frame;
  // What the frame's pixels were painted from, for the next frame's damage.
  std::optional<WindowScene> scene;
  std::vector<dozu_du::DrawCmd> under;
  std::vector<dozu_du::DrawCmd> over;
  std::optional<render::PixelBox> caret;
  std::optional<render::Pixmap> scratch;  // where damaged boxes are painted
  std::optional<DamageCheck> check;
  std::optional<render::Pixmap> check_whole;  // the check's whole frame of the last redraw
};

}  // namespace viewer::shell
