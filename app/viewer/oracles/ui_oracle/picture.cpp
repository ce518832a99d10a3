/*
 * Turns a frame's two command lists into pixels on an in-memory pixmap and saves that as a PNG. A
 * mode name separately selects one of the toolkit's two default themes.
 */
#include "viewer/oracles/ui_oracle/picture.hpp"

#include "viewer/render/frame_paint.hpp"
#include "viewer/render/image_decode.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::ui_oracle {

const dozu_du::Theme& mode_theme(std::string_view mode) {
  return mode == "dark" ? dozu_du::defaults().dark : dozu_du::defaults().light;
}

std::expected<void, render::RenderError> write_frame_png(const dozu_du::Frame& frame, std::uint32_t width,
                                                         std::uint32_t height,
                                                         const ui::painter::Painter& painter,
                                                         const std::string& path) {
  auto pixmap = render::Pixmap::create(width, height);
  // A refused size ends here, before anything is painted or written.
  if (!pixmap) return std::unexpected(pixmap.error());
  {
    // The context lives only in this block, so it is released before write_png reads the pixmap.
    const render::CairoContext cr = pixmap->context();
    render::paint_frame_cpu(dozu_du::frame_base_commands(frame), cr.get(), painter);
    render::paint_frame_cpu(dozu_du::frame_overlay_commands(frame), cr.get(), painter);
  }
  return render::write_png(path, *pixmap);
}

}  // namespace viewer::ui_oracle
