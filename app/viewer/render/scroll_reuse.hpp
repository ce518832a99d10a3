#pragma once
// Painting a frame of draw commands into a pixmap kept from the previous
// frame, repainting only the tiles whose commands changed. A scrolled area
// (its pixels moved by whole pixels) is moved first and compared against the
// previous commands moved the same way, so a scroll step repaints the strip
// that came into view and whatever else changed (headers, scroll bar,
// selection). The pixels equal a full paint of the new commands from a
// cleared pixmap: a tile is kept only when every command touching it is the
// same, in the same order, as those that painted the kept pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dozu_du/frame.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/render/pixel_box.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::render {

// An area whose content moved: what the previous frame showed at
// (x + dx, y + dy) is at (x, y) now. The area is in whole pixels.
struct ScrolledArea {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

// The scrolled area of a content rectangle whose scroll offsets went from
// `before` to `after` (pixels): none when the step is not a whole number of
// pixels or the rectangle holds no whole pixel.
std::optional<ScrolledArea> scrolled_area(const dozu_du::Rect& content, float before_x, float before_y,
                                          float after_x, float after_y) noexcept;

// Every pixel a command can change when painted by `painter`.
PixelBox command_reach(const dozu_du::DrawCmd& command, const ui::painter::Painter& painter);

// The boxes (not overlapping) of a width × height frame whose pixels can
// differ between painting `before` and painting `now`, each list with the
// reach of its commands.
std::vector<PixelBox> changed_command_boxes(std::span<const dozu_du::DrawCmd> now,
                                            std::span<const PixelBox> now_reach,
                                            std::span<const dozu_du::DrawCmd> before,
                                            std::span<const PixelBox> before_reach, std::uint32_t width,
                                            std::uint32_t height);

// Paints into `cr` every command that meets one of the boxes (which must
// not overlap), square fills cut to the boxes: the boxes' pixels then are
// those of a full paint of the commands, the pixels elsewhere are not.
void paint_commands_over(std::span<const dozu_du::DrawCmd> commands, std::span<const PixelBox> reach,
                         std::span<const PixelBox> boxes, _cairo* cr, const ui::painter::Painter& painter);

// Moves the area's pixels of an image surface so that what was at
// (x + dx, y + dy) is at (x, y); what came into view keeps its old pixels.
void move_surface_pixels(_cairo_surface* surface, const ScrolledArea& area);

// Copies the boxes' pixels between two image surfaces of one size.
void copy_surface_boxes(_cairo_surface* from, _cairo_surface* to, std::span<const PixelBox> boxes);

class ReusedFrame {
 public:
  // Paints `commands` into the kept pixmap (made anew when the size or the
  // painter changed) and returns it. `scrolled` describes what moved since
  // the previous call on this frame.
  FramePixmap* paint(std::span<const dozu_du::DrawCmd> commands, std::uint32_t width, std::uint32_t height,
                     const ui::painter::Painter& painter, const std::optional<ScrolledArea>& scrolled);
  // Forgets the previous frame: the next paint is a full one.
  void reset() noexcept;
  // Pixels repainted by the last paint (for measurements).
  std::size_t last_painted_pixels() const noexcept { return painted_pixels_; }
  // The boxes the last paint after the first repainted; they do not overlap.
  std::span<const PixelBox> last_painted_boxes() const noexcept { return painted_boxes_; }

 private:
  std::optional<FramePixmap> pixmap_;
  std::optional<FramePixmap> scratch_;  // where changed tiles are painted
  std::vector<dozu_du::DrawCmd> commands_;
  std::vector<PixelBox> reach_;  // the pixels each of commands_ could change
  const ui::painter::Painter* painter_ = nullptr;
  std::size_t painted_pixels_ = 0;
  std::vector<PixelBox> painted_boxes_;
};

}  // namespace viewer::render
