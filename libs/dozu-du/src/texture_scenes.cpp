// Exact-byte arithmetic: compiled without floating-point contraction.
// The bay, autumn-lake and lotus-pond scenes: flat shapes in tones of the
// base colour, faded into the plain base toward the page column.
#include <algorithm>
#include <array>
#include <cmath>

#include "texture_canvas.hpp"
#include "texture_painters.hpp"

namespace dozu_du {

namespace {

// Grows with the margin and (less) with the canvas height.
float size_factor(float margin, float lh) noexcept {
  // A margin of 500 and a height of 1000 give 1, and a margin of 125 at that height gives 0.5.
  // Without a margin it is 0, and shapes sized by it collapse.
  return std::sqrt(std::max((margin / 500.0f) * (lh / 1000.0f), 0.0f));
}

// `f` is the centre's distance from the outer edge as a share of the margin; `w` (half-width) and
// `h` are logical units at size factor 1.
struct IslandSpec {
  float f = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

// With a margin of 500 these centres fall at 75, 225 and 400.
constexpr std::array<IslandSpec, 3> kLeftFar = {
    {{0.15f, 95.0f, 200.0f}, {0.45f, 100.0f, 240.0f}, {0.8f, 70.0f, 150.0f}}};
constexpr std::array<IslandSpec, 2> kLeftNear = {{{0.15f, 90.0f, 170.0f}, {0.55f, 85.0f, 210.0f}}};
constexpr std::array<IslandSpec, 2> kRightFar = {{{0.16f, 100.0f, 210.0f}, {0.44f, 59.0f, 120.0f}}};
constexpr std::array<IslandSpec, 1> kRightNear = {{{0.155f, 95.0f, 160.0f}}};

std::optional<VectorPath> karsts(std::span<const IslandSpec> specs, bool left, float margin, float lw,
                                 float g, float base_y) {
  // Room for three islands, the longest table above; a longer table needs a larger array here, as
  // the loop doesn't check.
  std::array<Island, 3> islands{};
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const float offset = specs[i].f * margin;
    // The right margin counts inwards from the canvas's right edge.
    islands[i] = {left ? offset : lw - offset, specs[i].w * g, specs[i].h * g};
  }
  return karst_path(std::span<const Island>(islands.data(), specs.size()), base_y);
}

// A shallow curve across the margin: start, control and end x with the
// line's y `b`.
std::optional<VectorPath> swell_path(float x0, float x1, float b) {
  PathBuilder path;
  path.move_to({x0, b});
  // The control point rises by 1% of `b` and the end sinks by 0.2%, with floors that keep a bend
  // on tiny canvases: b = 900 gives 891 and 901.8.
  path.quad_to({(x0 + x1) * 0.5f, b - std::max(0.01f * b, 1.0f)}, {x1, b + std::max(0.002f * b, 0.5f)});
  return std::move(path).finish();
}

}  // namespace

// Paints from back to front: water, far and near islands, boat, wave, birds. Shapes are placed by
// shares of the margins and height, so the scene follows the canvas size.
Pixmap paint_ha_long_bay(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                         float page_width, float scale) {
  TextureCanvas c(width, height, base, page_left, page_width, scale);
  const float lw = c.lw();
  const float lh = c.lh();
  const float ml = c.ml();
  const float mr = c.mr();
  const float y = 0.86f * lh;
  const Rgba water = c.tone(23, 13, 15);
  const Rgba far = c.tone(36, 21, 24);
  const Rgba near = c.tone(83, 61, 63);
  const Rgba sail = c.tone(116, 98, 100);
  const Rgba hull = c.tone(131, 113, 115);
  const Rgba wave = c.tone(41, 26, 28);

  // The band runs under the page column too; `finish` restores the plain base there.
  c.fill_band(water, y, lw, lh - y);
  const float gl = size_factor(ml, lh);
  // Far islands go before near ones, which overlap them in a stronger tone; both stand on the
  // waterline y.
  c.fill(karsts(kLeftFar, true, ml, lw, gl, y), far);
  c.fill(karsts(kLeftNear, true, ml, lw, gl, y), near);
  const float gr = size_factor(mr, lh);
  c.fill(karsts(kRightFar, false, mr, lw, gr, y), far);
  c.fill(karsts(kRightNear, false, mr, lw, gr, y), near);

  // Since y is 0.86 of the height, u comes to 0.09 of it: 90 on a height of 1000. The boat is
  // sized by u alone, not by the margin.
  const float u = std::max(y, 1.0f) * 0.09f / 0.86f;
  const float x0 = 0.085f * ml;
  {
    PathBuilder p;
    p.move_to({x0, y - u});
    // One curved edge; closing the path adds the straight one.
    p.quad_to({x0 + 0.5f * u, y - 0.55f * u}, {x0 + 0.1f * u, y - 0.1f * u});
    p.close();
    c.fill(std::move(p).finish(), sail);
  }
  {
    // The deck is 1.6a wide and lies 0.14u above the waterline, the keel 0.02u below it. Painted
    // after the sail, the hull covers the sail's foot.
    const float a = 0.35f * u;
    PathBuilder p;
    p.move_to({x0 - 0.6f * a, y - 0.14f * u});
    p.line_to({x0 + a, y - 0.14f * u});
    p.line_to({x0 + 0.7f * a, y + 0.02f * u});
    p.line_to({x0 - 0.3f * a, y + 0.02f * u});
    p.close();
    c.fill(std::move(p).finish(), hull);
  }
  c.stroke(swell_path(0.05f * ml, 0.85f * ml, 0.9f * lh), wave, std::max(std::max(ml, 1.0f) * 0.003f, 0.5f),
           StrokeCap::Round);
  const float e = std::max(mr, 1.0f) * 0.02f;
  // Each anchor is a bird's left wing tip, measured back from the right edge.
  const std::array<PathPoint, 2> birds = {{{lw - 0.6f * mr, 0.22f * lh}, {lw - 0.54f * mr, 0.232f * lh}}};
  for (const PathPoint& anchor : birds) {
    PathBuilder p;
    p.move_to(anchor);
    // The open curve rises 0.3e at its middle, half of the control point's offset.
    p.quad_to({anchor.x + 0.5f * e, anchor.y - 0.6f * e}, {anchor.x + e, anchor.y});
    c.stroke(std::move(p).finish(), sail, std::max(std::max(mr, 1.0f) * 0.0025f, 0.5f), StrokeCap::Round);
  }
  return std::move(c).finish();
}

namespace {

// `a` sets the height on the canvas and `b` the droop, both as shares of the canvas height; `c` is
// the reach as a share of the right margin.
struct Branch {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
};
constexpr std::array<Branch, 4> kBranches = {
    {{0.11f, 0.05f, 0.22f}, {0.05f, 0.035f, 0.15f}, {0.02f, 0.02f, 0.10f}, {0.07f, 0.03f, 0.18f}}};

// One stream per draw, so a leaf's side, distance and height don't follow each other. The
// constants are fixed, so the leaves fall in the same places on every paint.
constexpr std::uint32_t kLeafSideStream = 0xD3CD6E2Bu;
constexpr std::uint32_t kLeafAcrossStream = 0xEDB0D8E4u;
constexpr std::uint32_t kLeafDownStream = 0x29AD5F9Du;

// One tier of the tower: walls and a pointed roof.
void add_tier(PathBuilder& p, float cx, float w, float h, float y) {
  // `y` is the tier's foot and the roof tip lies 1.35h above it. The outline is added to the
  // caller's path, so several tiers can share one fill.
  p.move_to({cx - w, y});
  p.line_to({cx - w, y - h});
  p.line_to({cx, y - h - 0.35f * h});
  p.line_to({cx + w, y - h});
  p.line_to({cx + w, y});
  p.close();
}

}  // namespace

// The lake and tower fill the left margin, the leaf pile and branches the right, and loose leaves
// fall in both.
Pixmap paint_hanoi_autumn(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                          float page_width, float scale) {
  TextureCanvas c(width, height, base, page_left, page_width, scale);
  const float lw = c.lw();
  const float lh = c.lh();
  const float ml = c.ml();
  const float mr = c.mr();
  const Rgba lake = c.tone(17, 17, 24);
  const Rgba ripple = c.tone(36, 38, 47);
  const Rgba islet = c.tone(58, 70, 92);
  const Rgba tower = c.tone(101, 117, 127);
  const Rgba pile = c.tone(22, 46, 95);
  const Rgba leaf1 = c.tone(38, 86, 131);
  const Rgba leaf2 = c.tone(63, 110, 146);

  // The lake ends at the left margin's inner edge.
  c.fill_band(lake, 0.82f * lh, ml, lh - 0.82f * lh);
  c.stroke(swell_path(ml * 0.04f, 0.94f * ml, lh * 0.905f), ripple, std::max(std::max(ml, 1.0f) * 0.003f, 0.5f),
           StrokeCap::Round);
  const float kl = size_factor(ml, lh);
  const float u = 96.0f * kl;
  const float cx = 0.12f * ml;
  const float y0 = 0.82f * lh;
  {
    PathBuilder p;
    p.move_to({cx - 100.0f * kl, y0});
    // The islet rises 12 times `kl` at its middle, half of the control offset.
    p.quad_to({cx, y0 - 24.0f * kl}, {cx + 100.0f * kl, y0});
    p.close();
    c.fill(std::move(p).finish(), islet);
  }
  // The second tier's foot, used again for the upper arch.
  const float y1 = y0 - 0.8f * u;
  {
    PathBuilder p;
    // Each tier starts where the walls below end, so it overlaps the lower roof; all outlines turn
    // the same way and merge under the winding rule. Wall heights of 0.8, 0.55 and 0.4 plus a 0.3
    // spire make 2.05u, about 197 units at `kl` 1.
    add_tier(p, cx, 0.5f * u, 0.8f * u, y0);
    add_tier(p, cx, 0.68f * u * 0.5f, 0.55f * u, y1);
    const float y2 = y1 - 0.55f * u;
    add_tier(p, cx, 0.5f * u * 0.36f, 0.4f * u, y2);
    const float y3 = y2 - 0.4f * u;
    p.move_to({cx - 0.04f * u, y3});
    p.line_to({cx - 0.04f * u, y3 - 0.3f * u});
    p.line_to({cx + 0.04f * u, y3 - 0.3f * u});
    p.line_to({cx + 0.04f * u, y3});
    p.close();
    c.fill(std::move(p).finish(), tower);
  }
  // Painted in the base colour after the tower, so the arches look like openings in it.
  c.fill(arch_path(cx, y0, 0.1f * u, 0.28f * u), c.base());
  c.fill(arch_path(cx, y1, 0.06f * u, 0.16f * u), c.base());

  const float kr = size_factor(mr, lh);
  {
    const float t = lh - 40.0f * kr;
    PathBuilder p;
    p.move_to({lw - mr, lh});
    p.line_to({lw - mr, t});
    // At `kr` 1 the pile is 40 high at its sides and 48 in the middle.
    p.quad_to({(lw + (lw - mr)) * 0.5f, -0.4f * (40.0f * kr) + t}, {lw, t});
    p.line_to({lw, lh});
    p.close();
    c.fill(std::move(p).finish(), pile);
  }
  const float r = 0.012f * std::max(mr, 1.0f);
  c.fill(leaf_path(lw - 0.28f * mr, 0.965f * lh, r), leaf2);
  c.fill(leaf_path(lw - 0.62f * mr, 0.955f * lh, r), leaf2);
  for (const Branch& branch : kBranches) {
    const float xe = lw - branch.c * mr;
    PathBuilder p;
    // Every branch starts at the right edge and sinks towards its tip. The first goes from 0.022
    // to 0.19 of the height and reaches 22% into the margin.
    p.move_to({lw, 0.2f * (branch.a * lh)});
    p.quad_to({(lw + xe) * 0.5f, branch.a * lh + branch.b * lh},
              {xe, branch.a * lh + 1.6f * (branch.b * lh)});
    c.stroke(std::move(p).finish(), tower, std::max(std::max(mr, 1.0f) * 0.006f, 0.5f), StrokeCap::Round);
  }
  for (std::uint32_t j = 0; j < 14; ++j) {
    // The index j replaces lattice coordinates, so each leaf's place depends on its number and the
    // margins, not on earlier draws.
    const bool left = rand01(j, j, kLeafSideStream) < 0.5f;
    const float m = left ? ml : mr;
    // Leaves stay between 3% and 29% of the margin from the outer edge.
    const float q = rand01(j, 0, kLeafAcrossStream) * 0.26f * m + m * 0.03f;
    const float x = left ? q : lw - q;
    // Heights run from 0.1 to 0.95 of the canvas.
    const float y = rand01(0, j, kLeafDownStream) * 0.85f * lh + 0.1f * lh;
    c.fill(leaf_path(x, y, std::max(m, 1.0f) * 0.014f), j % 2 == 0 ? leaf1 : leaf2);
  }
  return std::move(c).finish();
}

namespace {

// A stem curving slightly right between two heights at x.
std::optional<VectorPath> stem_path(float x, float ya, float yb) {
  PathBuilder p;
  p.move_to({x, ya});
  // A stem 240 long gets a control point 12 to the right and so bows out by 6.
  p.quad_to({(yb - ya) * 0.05f + x, (ya + yb) * 0.5f}, {x, yb});
  return std::move(p).finish();
}

}  // namespace

// Paints pads first, then stem, petals and pod of the open flower, then the right margin; later
// shapes cover earlier ones.
Pixmap paint_lotus(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                   float page_width, float scale) {
  TextureCanvas c(width, height, base, page_left, page_width, scale);
  const float lw = c.lw();
  const float lh = c.lh();
  const float ml = c.ml();
  const float mr = c.mr();
  const float kl = size_factor(ml, lh);
  const float kr = size_factor(mr, lh);
  const Rgba pale = c.tone(30, 25, 34);
  const Rgba dark = c.tone(120, 113, 120);
  const Rgba outer = c.tone(-2, 88, 26);
  const Rgba inner = c.tone(31, 135, 60);
  const Rgba pod = c.tone(91, 85, 93);

  // The lower edge of the canvas cuts both pads off. The floor of 0.5 keeps the radius positive
  // without a margin, so the circle still builds.
  c.fill(circle_path(0.06f * ml, lh * 0.995f, std::max(130.0f * kl, 0.5f)), pale);
  c.fill(circle_path(0.13f * ml, 1.015f * lh, std::max(185.0f * kl, 0.5f)), dark);
  const float x0 = ml * 0.1f;
  const float y0 = lh * 0.62f;
  // Drawn before the petals, which hide its upper end.
  c.stroke(stem_path(x0, y0, 0.24f * lh + y0), dark, std::max(std::max(ml, 1.0f) * 0.006f, 0.5f),
           StrokeCap::Round);
  // Six long petals at 60 degree steps, then five at 72 degrees and 55% of the length on top, so
  // the rings don't line up.
  for (const float angle : {0.0f, 60.0f, 120.0f, 180.0f, 240.0f, 300.0f}) {
    c.fill(petal_path(x0, y0, 0.35f * (0.1f * lh), 0.1f * lh, angle), outer);
  }
  for (const float angle : {0.0f, 72.0f, 144.0f, 216.0f, 288.0f}) {
    c.fill(petal_path(x0, y0, 0.2f * (0.1f * lh), 0.1f * lh * 0.55f, angle), inner);
  }
  {
    // On a height of 1000, p is 14: the pod is 28 wide at the foot, 22.4 at the top and 25.2 high.
    const float p = 0.014f * lh;
    PathBuilder b;
    b.move_to({x0 - p, y0});
    b.line_to({x0 + p, y0});
    b.line_to({x0 + 0.8f * p, y0 - 1.8f * p});
    b.line_to({x0 - 0.8f * p, y0 - 1.8f * p});
    b.close();
    c.fill(std::move(b).finish(), pod);
  }
  // A single upright petal makes a bud, with its tip at 0.29 of the height.
  c.fill(petal_path(0.22f * ml, 0.42f * lh, std::max(ml, 1.0f) * 0.024f, 0.13f * lh, 0.0f), inner);
  const float xr = lw - 0.1f * mr;
  c.fill(petal_path(xr, 0.42f * lh, 0.024f * std::max(mr, 1.0f), 0.13f * lh, 0.0f), inner);
  c.stroke(stem_path(xr, 0.55f * lh, 0.86f * lh), dark, std::max(std::max(mr, 1.0f) * 0.006f, 0.5f),
           StrokeCap::Round);
  // Both centres lie beyond the right edge, so just the left parts of these pads show.
  c.fill(circle_path(0.08f * mr + lw, 0.82f * lh, std::max(130.0f * kr, 0.5f)), pale);
  c.fill(circle_path(lw + 0.04f * mr, 0.92f * lh, std::max(200.0f * kr, 0.5f)), dark);
  return std::move(c).finish();
}

}  // namespace dozu_du
