// Exact-byte arithmetic: compiled without floating-point contraction.
// The old street by lantern light: two rows of rooftops and a wire with
// three lanterns in each margin.
#include <algorithm>
#include <cmath>

#include "texture_canvas.hpp"
#include "texture_painters.hpp"

namespace dozu_du {

Pixmap paint_old_quarter(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                         float page_width, float scale) {
  TextureCanvas c(width, height, base, page_left, page_width, scale);
  const float lw = c.lw();
  const float lh = c.lh();
  // Positive amounts darken a channel and negative ones lift it, so the halo and lantern gain red
  // while losing green and blue, a warm glow.
  const Rgba back_roofs = c.tone(21, 28, 44);
  const Rgba front_roofs = c.tone(81, 103, 96);
  const Rgba wire = c.tone(112, 114, 101);
  const Rgba halo = c.tone(-11, 16, 29);
  const Rgba lantern = c.tone(-22, 31, 58);

  // One pass per margin, left then right, with the same proportions.
  for (const float side : {-1.0f, 1.0f}) {
    const bool left = side < 0.0f;
    const float m = left ? c.ml() : c.mr();
    // Turns a distance from the outer edge into an x, which mirrors the right margin.
    const auto at = [&](float p) { return left ? p : lw - p; };
    // Back roofs zigzag between 0.8 and 0.9 of the height. The front row, between 0.9 and 0.94,
    // comes second and covers their lower part.
    c.fill(roofline_path(lw, side, m, 0.9f * lh - 0.1f * lh, 0.9f * lh, lh), back_roofs);
    c.fill(roofline_path(lw, side, m, 0.9f * lh, 0.9f * lh + 0.04f * lh, lh), front_roofs);
    {
      const float x0 = at(0.03f * m);
      const float x1 = at(0.26f * m);
      PathBuilder p;
      p.move_to({x0, 0.56f * lh});
      p.quad_to({(x0 + x1) * 0.5f, 0.56f * lh + 0.08f * lh}, {x1, 0.56f * lh});
      c.stroke(std::move(p).finish(), wire, std::max(std::max(m, 1.0f) * 0.004f, 0.5f), StrokeCap::Butt);
    }
    // This is 1 for a margin of 500 and a height of 1000, and 0 without a margin.
    const float g = std::sqrt(std::max((m / 500.0f) * (lh / 1000.0f), 0.0f));
    const float rg = std::max(34.0f * g, 0.5f);
    const float q = 18.0f * g;
    for (int i = 0; i < 3; ++i) {
      // The lanterns sit at 0.06, 0.15 and 0.24 of the margin.
      const float t = static_cast<float>(i) * 0.09f + 0.06f;
      const float x = at(t * m);
      const float u = std::min(1.0f, t / 0.26f);
      const float y = 0.56f * lh + (1.0f - u) * ((lh * 0.08f) * 4.0f * u);
      {
        PathBuilder p;
        p.move_to({x, y});
        p.line_to({x, y + 0.028f * lh});
        c.stroke(std::move(p).finish(), wire, std::max(std::max(m, 1.0f) * 0.0025f, 0.5f), StrokeCap::Butt);
      }
      const float cy = (y + 0.028f * lh) + 0.022f * lh;
      // The halo goes first so that the body covers its middle.
      c.fill(oval_path(x - rg, cy - rg, 2.0f * rg, 2.0f * rg), halo);
      std::optional<VectorPath> body;
      const float bx = x - 0.75f * q;
      const float by = cy - q;
      const float bw = 1.5f * q;
      const float bh = 2.0f * q;
      const bool valid = std::isfinite(bx) && std::isfinite(by) && std::isfinite(bw) && std::isfinite(bh) &&
                         bw > 0.0f && bh > 0.0f;
      // Without a margin q is 0 and the sized oval would be empty, so a one-unit oval stands in.
      // With a non-finite position none of the paths build, and `fill` skips the body.
      body = valid ? oval_path(bx, by, bw, bh) : oval_path(x, cy, 1.0f, 1.0f);
      if (!body) body = circle_path(x, cy, std::max(q, 0.5f));
      c.fill(body, lantern);
    }
  }
  return std::move(c).finish();
}

}  // namespace dozu_du
