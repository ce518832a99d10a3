#pragma once
// A frame painted headless and written as a PNG file: the base commands,
// then the overlay's, onto a transparent picture of the given size.

#include <cstdint>
#include <expected>
#include <string>

#include "dozu_du/frame.hpp"
#include "dozu_du/theme.hpp"
#include "viewer/render/pixmap.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::ui_oracle {

// The default family's dark theme for exactly "dark", its light one for
// any other mode.
const dozu_du::Theme& mode_theme(std::string_view mode);

// The error is the writer's text (or the size refused).
std::expected<void, render::RenderError> write_frame_png(const dozu_du::Frame& frame, std::uint32_t width,
                                                         std::uint32_t height,
                                                         const ui::painter::Painter& painter,
                                                         const std::string& path);

}  // namespace viewer::ui_oracle
