#include "viewer/render/scroll_reuse.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "viewer/render/frame_paint.hpp"
#include "viewer/ui/painter/text_engine.hpp"

namespace viewer::render {

namespace {

using dozu_du::DrawCmd;

// Comparing commands per tile costs more than painting a few more pixels:
// on the scrolled 1280 x 800 sheet, 64 x 16 tiles took 19 % more
// instructions than painting the whole frame, 256 x 48 7 % fewer and
// 320 x 64 9 % fewer (a third of the pixels repainted either way).
constexpr std::int32_t kTileWidth = 320;
constexpr std::int32_t kTileHeight = 64;
// A changed tile is compared again in bands this size: a row's text that
// came or went then repaints about its own lines, not the tiles it touches.
// On the scrolled million-cell sheet, parts 64 wide repainted 30.1 % of the
// pixels for 18.0 M instructions a frame, bands as wide as the tile 31.3 %
// for 17.1 M (tiles alone: 43.3 %).
constexpr std::int32_t kPartWidth = kTileWidth;
constexpr std::int32_t kPartHeight = 8;
constexpr std::int32_t kUnbounded = std::numeric_limits<std::int32_t>::max() / 4;

using Box = PixelBox;

constexpr Box kEverywhere{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};

std::int32_t clamp_floor(float v) noexcept {
  return static_cast<std::int32_t>(
      std::clamp(std::floor(v), -static_cast<float>(kUnbounded), static_cast<float>(kUnbounded)));
}
std::int32_t clamp_ceil(float v) noexcept {
  return static_cast<std::int32_t>(
      std::clamp(std::ceil(v), -static_cast<float>(kUnbounded), static_cast<float>(kUnbounded)));
}

// The pixels a rectangle grown by `margin` can touch.
Box grown(const dozu_du::Rect& r, float margin) noexcept {
  if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1) ||
      !std::isfinite(margin))
    return kEverywhere;
  return {clamp_floor(std::min(r.x0, r.x1) - margin), clamp_floor(std::min(r.y0, r.y1) - margin),
          clamp_ceil(std::max(r.x0, r.x1) + margin), clamp_ceil(std::max(r.y0, r.y1) + margin)};
}

// A text's run reaches from its anchor to its measured width, with an em to
// spare either side for overhanging ink; rows are bounded by two ems either
// side of its anchor (a line is 1.4 ems), whether the anchor is a baseline
// or a top.
// `k` is pixels per twip; a half-point is ten twips.
Box text_reach(const dozu_du::WindowPx& at, float width, float half_points, float k) noexcept {
  const float em = 10.0f * half_points * k;
  const float reach = 2.0f * em + 4.0f;
  if (!std::isfinite(at.y) || !std::isfinite(reach)) return kEverywhere;
  Box box{-kUnbounded, clamp_floor(at.y - reach), kUnbounded, clamp_ceil(at.y + reach)};
  if (std::isfinite(at.x) && std::isfinite(width) && width >= 0.0f) {
    box.x0 = clamp_floor(at.x - em - 2.0f);
    box.x1 = clamp_ceil(at.x + width + em + 2.0f);
  }
  return box;
}

// Printable ASCII advances less than an em and a half a character in any
// face a text falls back to; other texts are measured (a look-up by string,
// which would cost more than the comparison it bounds).
std::optional<float> ascii_width_bound(std::string_view text, float half_points, float k) noexcept {
  for (const char ch : text) {
    if (ch < 0x20 || ch > 0x7e) return std::nullopt;
  }
  return 1.5f * 10.0f * half_points * k * static_cast<float>(text.size());
}

}  // namespace

PixelBox command_reach(const DrawCmd& command, const ui::painter::Painter& painter) {
  const float k = painter.k();
  const float scale = std::max(painter.scale(), 1.0f);
  const float pad = 2.0f * scale + 2.0f;
  return std::visit(
      [&](const auto& c) -> Box {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, dozu_du::cmd::Text>) {
          const auto half_points = static_cast<float>(ui::painter::ui_font_key(c.role).size);
          const std::optional<float> bound = ascii_width_bound(c.s, half_points, k);
          return text_reach(c.at, bound ? *bound : painter.ui_text_width(c.s, c.role), half_points, k);
        } else if constexpr (std::is_same_v<T, dozu_du::cmd::DocText>) {
          const auto half_points = static_cast<float>(dozu_du::doc_font_half_points(c.font.size_pt));
          const std::optional<float> bound = ascii_width_bound(c.s, half_points, k);
          return text_reach(c.at, bound ? *bound : painter.doc_text_width(c.s, c.font), half_points, k);
        } else if constexpr (std::is_same_v<T, dozu_du::cmd::Border>) {
          return grown(c.r, std::abs(c.w) + pad);
        } else if constexpr (std::is_same_v<T, dozu_du::cmd::Shadow>) {
          return grown(c.r, std::abs(c.radius) + 64.0f * scale);
        } else if constexpr (std::is_same_v<T, dozu_du::cmd::FocusRing>) {
          return grown(c.r, 4.0f * scale + pad);
        } else {
          return grown(c.r, pad);
        }
      },
      command);
}

namespace {

Box shifted(const Box& b, std::int32_t ox, std::int32_t oy) noexcept {
  const auto add = [](std::int32_t v, std::int32_t o) {
    return v <= -kUnbounded || v >= kUnbounded ? v : std::clamp(v + o, -kUnbounded, kUnbounded);
  };
  return {add(b.x0, ox), add(b.y0, oy), add(b.x1, ox), add(b.y1, oy)};
}

// The same command moved by (ox, oy).
DrawCmd moved(const DrawCmd& command, float ox, float oy) {
  DrawCmd out = command;
  std::visit(
      [&](auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, dozu_du::cmd::Text> || std::is_same_v<T, dozu_du::cmd::DocText>) {
          c.at.x += ox;
          c.at.y += oy;
        } else {
          c.r.x0 += ox;
          c.r.x1 += ox;
          c.r.y0 += oy;
          c.r.y1 += oy;
        }
      },
      out);
  return out;
}

// A square-cornered fill changes a tile's pixels only through its part over
// the tile, so the parts are compared: a column rule or a background that
// spans the scrolled area then matches its moved former self.
std::optional<dozu_du::Rect> square_fill(const DrawCmd& command) noexcept {
  if (const auto* r = std::get_if<dozu_du::cmd::Rect>(&command); r != nullptr && r->radius == 0.0f)
    return r->r;
  if (const auto* r = std::get_if<dozu_du::cmd::DocRect>(&command)) return r->r;
  return std::nullopt;
}

// A text moved with its area lands where the new frame computes its anchor
// to within float rounding (the row's offset is added in another order).
// Text is drawn from a stamp at the anchor's whole pixel; the glyphs drawn
// without one go through cairo's 1/256-pixel grid: anchors equal on both
// draw the same pixels.
bool same_anchor(const dozu_du::WindowPx& a, const dozu_du::WindowPx& b) noexcept {
  if (a == b) return true;
  const auto same = [](float u, float v) {
    if (!std::isfinite(u) || !std::isfinite(v) || std::abs(u - v) > 1.0f / 1024.0f) return false;
    return std::lround(u) == std::lround(v) && std::lround(u * 256.0f) == std::lround(v * 256.0f);
  };
  return same(a.x, b.x) && same(a.y, b.y);
}

// `b` as it lands moved by (ox, oy): the same float sums as moving the
// command itself, without copying it.
dozu_du::WindowPx moved_anchor(const dozu_du::WindowPx& at, float ox, float oy) noexcept {
  dozu_du::WindowPx out = at;
  out.x += ox;
  out.y += oy;
  return out;
}

bool same_text(const dozu_du::cmd::Text& a, const dozu_du::cmd::Text& b, float ox, float oy) {
  return same_anchor(a.at, moved_anchor(b.at, ox, oy)) && a.col == b.col && a.role == b.role && a.s == b.s;
}

bool same_text(const dozu_du::cmd::DocText& a, const dozu_du::cmd::DocText& b, float ox, float oy) {
  return same_anchor(a.at, moved_anchor(b.at, ox, oy)) && a.rgb == b.rgb && a.underline == b.underline &&
         a.s == b.s && a.font == b.font;
}

// Whether `a` changes the tile's pixels as `b` moved by (ox, oy) did.
bool same_over(const DrawCmd& a, const DrawCmd& b, const Box& tile, float ox, float oy) {
  if (a.index() != b.index()) return false;
  if (const auto* t = std::get_if<dozu_du::cmd::DocText>(&a))
    return same_text(*t, std::get<dozu_du::cmd::DocText>(b), ox, oy);
  if (const auto* t = std::get_if<dozu_du::cmd::Text>(&a))
    return same_text(*t, std::get<dozu_du::cmd::Text>(b), ox, oy);
  const std::optional<dozu_du::Rect> fa = square_fill(a);
  std::optional<dozu_du::Rect> fb = square_fill(b);
  if (!fa || !fb) return ox == 0.0f && oy == 0.0f ? a == b : a == moved(b, ox, oy);
  fb->x0 += ox;
  fb->x1 += ox;
  fb->y0 += oy;
  fb->y1 += oy;
  const auto finite = [](const dozu_du::Rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
  };
  if (!finite(*fa) || !finite(*fb)) return ox == 0.0f && oy == 0.0f ? a == b : a == moved(b, ox, oy);
  const bool same_paint =
      std::holds_alternative<dozu_du::cmd::Rect>(a)
          ? std::get<dozu_du::cmd::Rect>(a).fill == std::get<dozu_du::cmd::Rect>(b).fill
          : std::get<dozu_du::cmd::DocRect>(a).rgb == std::get<dozu_du::cmd::DocRect>(b).rgb;
  if (!same_paint) return false;
  // Two pixels beyond the tile keep the rounding of the edges the same.
  const float x0 = static_cast<float>(tile.x0 - 2);
  const float y0 = static_cast<float>(tile.y0 - 2);
  const float x1 = static_cast<float>(tile.x1 + 2);
  const float y1 = static_cast<float>(tile.y1 + 2);
  // Square fills are drawn on whole pixels (their edges rounded first).
  const auto cut = [&](const dozu_du::Rect& r) {
    return dozu_du::Rect{std::clamp(std::round(r.x0), x0, x1), std::clamp(std::round(r.y0), y0, y1),
                         std::clamp(std::round(r.x1), x0, x1), std::clamp(std::round(r.y1), y0, y1)};
  };
  return cut(*fa) == cut(*fb);
}

// The cut positions of one axis: the frame's edges, the given ones (the
// scrolled area's edges and where what came into view starts) and a tile
// step inside each stretch.
std::vector<std::int32_t> cuts(std::int32_t length, std::initializer_list<std::int32_t> at_least,
                               std::int32_t step) {
  std::vector<std::int32_t> fixed{0, length};
  for (const std::int32_t v : at_least) {
    if (v > 0 && v < length) fixed.push_back(v);
  }
  std::sort(fixed.begin(), fixed.end());
  fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i + 1 < fixed.size(); ++i) {
    for (std::int32_t at = fixed[i]; at < fixed[i + 1]; at += step) out.push_back(at);
  }
  out.push_back(length);
  return out;
}

struct Indexed {
  std::vector<Box> reach;
  std::vector<std::vector<std::uint32_t>> by_band;  // commands meeting each band, in order
};

Indexed index_commands(std::vector<Box> reach, const std::vector<std::int32_t>& rows) {
  Indexed out;
  out.reach = std::move(reach);
  out.by_band.resize(rows.size() - 1);
  for (std::size_t i = 0; i < out.reach.size(); ++i) {
    const Box& box = out.reach[i];
    const auto first = std::upper_bound(rows.begin(), rows.end(), box.y0);
    std::size_t band = first == rows.begin() ? 0 : static_cast<std::size_t>(first - rows.begin()) - 1;
    for (; band + 1 < rows.size() && rows[band] < box.y1; ++band) {
      out.by_band[band].push_back(static_cast<std::uint32_t>(i));
    }
  }
  return out;
}

// The commands meeting each tile of one band, in painting order.
void tile_lists(const Indexed& index, std::size_t band, const std::vector<std::int32_t>& columns,
                std::vector<std::vector<std::uint32_t>>& out) {
  out.resize(columns.size() - 1);
  for (std::vector<std::uint32_t>& list : out) list.clear();
  for (const std::uint32_t i : index.by_band[band]) {
    const Box& box = index.reach[i];
    const auto first = std::upper_bound(columns.begin(), columns.end(), box.x0);
    std::size_t col = first == columns.begin() ? 0 : static_cast<std::size_t>(first - columns.begin()) - 1;
    for (; col + 1 < columns.size() && columns[col] < box.x1; ++col) out[col].push_back(i);
  }
}

// One side of a comparison: the commands, where each reaches, and the
// offset that moves them to where they are compared.
struct Side {
  std::span<const DrawCmd> commands;
  std::span<const Box> reach;
  float ox = 0.0f;
  float oy = 0.0f;
};

bool tile_unchanged(const Side& now, const std::vector<std::uint32_t>& a, const Side& before,
                    const std::vector<std::uint32_t>& b, const Box& tile) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_over(now.commands[a[i]], before.commands[b[i]], tile, before.ox, before.oy)) return false;
  }
  return true;
}

// The same over a part of a tile: only the listed commands that reach
// the part count.
bool part_unchanged(const Side& now, const std::vector<std::uint32_t>& a, const Side& before,
                    const std::vector<std::uint32_t>& b, const Box& part) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (i < a.size() && !now.reach[a[i]].meets(part)) ++i;
    while (j < b.size() && !before.reach[b[j]].meets(part)) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (!same_over(now.commands[a[i]], before.commands[b[j]], part, before.ox, before.oy)) return false;
    ++i;
    ++j;
  }
}

void move_pixels(FramePixmap& pixmap, const ScrolledArea& area) {
  move_surface_pixels(cairo_get_target(pixmap.cairo()), area);
}

// The boxes whose pixels can differ between `before` (moved by the area's
// step inside it) and `now`, before they are joined.
std::vector<Box> dirty_boxes(std::span<const DrawCmd> commands, const std::vector<Box>& reach,
                             std::span<const DrawCmd> before_commands, const std::vector<Box>& before_reach,
                             std::int32_t w, std::int32_t h, const std::optional<ScrolledArea>& area) {
  // Where the pixels moved in from inside the area end: tiles on the near
  // side of it are compared, the others are new.
  const auto exposed_edge = [](std::int32_t lo, std::int32_t hi, std::int32_t d) {
    return d > 0 ? hi - d : d < 0 ? lo - d : lo;
  };
  const std::vector<std::int32_t> columns =
      area ? cuts(w, {area->x0, area->x1, exposed_edge(area->x0, area->x1, area->dx)}, kTileWidth)
           : cuts(w, {}, kTileWidth);
  const std::vector<std::int32_t> rows =
      area ? cuts(h, {area->y0, area->y1, exposed_edge(area->y0, area->y1, area->dy)}, kTileHeight)
           : cuts(h, {}, kTileHeight);
  const Indexed now_index = index_commands(reach, rows);
  const Indexed before_index = index_commands(before_reach, rows);
  Indexed moved_index;
  if (area) {
    std::vector<Box> moved_reach;
    moved_reach.reserve(before_reach.size());
    for (const Box& box : before_reach) moved_reach.push_back(shifted(box, -area->dx, -area->dy));
    moved_index = index_commands(std::move(moved_reach), rows);
  }
  const Side now_side{commands, now_index.reach};
  const Side kept_side{before_commands, before_index.reach};
  Side moved_side{before_commands, moved_index.reach};
  if (area) {
    moved_side.ox = -static_cast<float>(area->dx);
    moved_side.oy = -static_cast<float>(area->dy);
  }

  // A tile whose commands changed is looked at again in small parts, so a
  // row's text that appeared or went repaints about that row and not the
  // tiles it touches.
  std::vector<Box> dirty;
  std::vector<std::vector<std::uint32_t>> now_lists;
  std::vector<std::vector<std::uint32_t>> before_lists;
  std::vector<std::vector<std::uint32_t>> moved_lists;
  for (std::size_t band = 0; band + 1 < rows.size(); ++band) {
    tile_lists(now_index, band, columns, now_lists);
    tile_lists(before_index, band, columns, before_lists);
    if (area) tile_lists(moved_index, band, columns, moved_lists);
    for (std::size_t col = 0; col + 1 < columns.size(); ++col) {
      const Box tile{columns[col], rows[band], columns[col + 1], rows[band + 1]};
      const bool inside =
          area && tile.x0 >= area->x0 && tile.x1 <= area->x1 && tile.y0 >= area->y0 && tile.y1 <= area->y1;
      if (inside && !(tile.x0 + area->dx >= area->x0 && tile.x1 + area->dx <= area->x1 &&
                      tile.y0 + area->dy >= area->y0 && tile.y1 + area->dy <= area->y1)) {
        dirty.push_back(tile);  // came into view
        continue;
      }
      const Side& before = inside ? moved_side : kept_side;
      const std::vector<std::uint32_t>& before_list = inside ? moved_lists[col] : before_lists[col];
      if (tile_unchanged(now_side, now_lists[col], before, before_list, tile)) continue;
      for (std::int32_t y = tile.y0; y < tile.y1; y += kPartHeight) {
        for (std::int32_t x = tile.x0; x < tile.x1; x += kPartWidth) {
          const Box part{x, y, std::min(x + kPartWidth, tile.x1), std::min(y + kPartHeight, tile.y1)};
          if (!part_unchanged(now_side, now_lists[col], before, before_list, part)) dirty.push_back(part);
        }
      }
    }
  }
  return dirty;
}

}  // namespace

void paint_commands_over(std::span<const DrawCmd> commands, std::span<const PixelBox> reach,
                         std::span<const PixelBox> boxes, cairo_t* cr, const ui::painter::Painter& painter) {
  if (boxes.empty()) return;
  std::int32_t bottom = 0;
  for (const Box& b : boxes) bottom = std::max(bottom, b.y1);
  const std::vector<std::int32_t> rows = cuts(bottom, {}, kTileHeight);
  // The repainted boxes listed under each band they cross, to find the
  // ones a command meets without trying them all.
  std::vector<std::vector<std::uint32_t>> boxes_by_band(rows.size() - 1);
  const auto first_band = [&](std::int32_t y) {
    const auto after = std::upper_bound(rows.begin(), rows.end(), y);
    return after == rows.begin() ? std::size_t{0} : static_cast<std::size_t>(after - rows.begin()) - 1;
  };
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t band = first_band(boxes[i].y0); band + 1 < rows.size() && rows[band] < boxes[i].y1;
         ++band)
      boxes_by_band[band].push_back(static_cast<std::uint32_t>(i));
  }
  std::vector<DrawCmd> touching;
  std::vector<std::uint32_t> met;
  std::vector<char> seen(boxes.size(), 0);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Box& r = reach[i];
    met.clear();
    for (std::size_t band = first_band(r.y0); band + 1 < rows.size() && rows[band] < r.y1; ++band) {
      for (const std::uint32_t d : boxes_by_band[band]) {
        if (!seen[d] && boxes[d].meets(r)) {
          seen[d] = 1;
          met.push_back(d);
        }
      }
    }
    for (const std::uint32_t d : met) seen[d] = 0;
    if (met.empty()) continue;
    // A square fill covers whole pixels, so only its parts over the
    // repainted boxes are painted: a background behind the whole frame
    // then costs the boxes, not the frame. The boxes do not overlap, so
    // no pixel is filled twice.
    const std::optional<dozu_du::Rect> fill = square_fill(commands[i]);
    if (!fill || !std::isfinite(fill->x0) || !std::isfinite(fill->y0) || !std::isfinite(fill->x1) ||
        !std::isfinite(fill->y1)) {
      touching.push_back(commands[i]);
      continue;
    }
    std::sort(met.begin(), met.end());
    for (const std::uint32_t d : met) {
      const Box& over = boxes[d];
      const auto cut = [](float v, std::int32_t lo, std::int32_t hi) {
        return std::clamp(std::round(v), static_cast<float>(lo), static_cast<float>(hi));
      };
      const dozu_du::Rect part{cut(fill->x0, over.x0, over.x1), cut(fill->y0, over.y0, over.y1),
                               cut(fill->x1, over.x0, over.x1), cut(fill->y1, over.y0, over.y1)};
      if (!(part.x0 < part.x1 && part.y0 < part.y1)) continue;
      touching.push_back(commands[i]);
      std::visit(
          [&](auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, dozu_du::cmd::Rect> || std::is_same_v<T, dozu_du::cmd::DocRect>)
              c.r = part;
          },
          touching.back());
    }
  }
  paint_frame_cpu(touching, cr, painter);
}

void copy_surface_boxes(cairo_surface_t* source, cairo_surface_t* target, std::span<const PixelBox> boxes) {
  cairo_surface_flush(source);
  cairo_surface_flush(target);
  const unsigned char* in = cairo_image_surface_get_data(source);
  unsigned char* out = cairo_image_surface_get_data(target);
  const int in_stride = cairo_image_surface_get_stride(source);
  const int out_stride = cairo_image_surface_get_stride(target);
  if (in == nullptr || out == nullptr) return;
  for (const Box& b : boxes) {
    const std::size_t bytes = static_cast<std::size_t>(b.x1 - b.x0) * 4;
    for (std::int32_t y = b.y0; y < b.y1; ++y) {
      std::memcpy(out + static_cast<std::ptrdiff_t>(y) * out_stride + static_cast<std::ptrdiff_t>(b.x0) * 4,
                  in + static_cast<std::ptrdiff_t>(y) * in_stride + static_cast<std::ptrdiff_t>(b.x0) * 4,
                  bytes);
    }
  }
  cairo_surface_mark_dirty(target);
}

std::vector<PixelBox> changed_command_boxes(std::span<const DrawCmd> now, std::span<const PixelBox> now_reach,
                                            std::span<const DrawCmd> before,
                                            std::span<const PixelBox> before_reach, std::uint32_t width,
                                            std::uint32_t height) {
  std::vector<Box> dirty =
      dirty_boxes(now, std::vector<Box>(now_reach.begin(), now_reach.end()), before,
                  std::vector<Box>(before_reach.begin(), before_reach.end()),
                  static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), std::nullopt);
  join_boxes(dirty);
  return dirty;
}

void move_surface_pixels(cairo_surface_t* surface, const ScrolledArea& area) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (data == nullptr) return;
  const std::int32_t x_from = std::max(area.x0, area.x0 - area.dx);
  const std::int32_t x_to = std::min(area.x1, area.x1 - area.dx);
  const std::int32_t y_from = std::max(area.y0, area.y0 - area.dy);
  const std::int32_t y_to = std::min(area.y1, area.y1 - area.dy);
  if (x_from < x_to && y_from < y_to) {
    const std::size_t bytes = static_cast<std::size_t>(x_to - x_from) * 4;
    const auto row = [&](std::int32_t y) {
      unsigned char* to =
          data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x_from) * 4;
      const unsigned char* from = data + static_cast<std::ptrdiff_t>(y + area.dy) * stride +
                                  static_cast<std::ptrdiff_t>(x_from + area.dx) * 4;
      std::memmove(to, from, bytes);
    };
    if (area.dy > 0) {
      for (std::int32_t y = y_from; y < y_to; ++y) row(y);
    } else {
      for (std::int32_t y = y_to - 1; y >= y_from; --y) row(y);
    }
  }
  cairo_surface_mark_dirty(surface);
}

std::optional<ScrolledArea> scrolled_area(const dozu_du::Rect& content, float before_x, float before_y,
                                          float after_x, float after_y) noexcept {
  const float sx = after_x - before_x;
  const float sy = after_y - before_y;
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx != std::round(sx) || sy != std::round(sy))
    return std::nullopt;
  if (!std::isfinite(content.x0) || !std::isfinite(content.y0) || !std::isfinite(content.x1) ||
      !std::isfinite(content.y1))
    return std::nullopt;
  ScrolledArea area{clamp_ceil(content.x0),
                    clamp_ceil(content.y0),
                    clamp_floor(content.x1),
                    clamp_floor(content.y1),
                    static_cast<std::int32_t>(std::clamp(sx, -1e6f, 1e6f)),
                    static_cast<std::int32_t>(std::clamp(sy, -1e6f, 1e6f))};
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return std::nullopt;
  return area;
}

void ReusedFrame::reset() noexcept {
  commands_.clear();
  reach_.clear();
  painter_ = nullptr;
  pixmap_.reset();
  scratch_.reset();
  painted_boxes_.clear();
}

FramePixmap* ReusedFrame::paint(std::span<const DrawCmd> commands, std::uint32_t width, std::uint32_t height,
                                const ui::painter::Painter& painter,
                                const std::optional<ScrolledArea>& scrolled) {
  const bool fresh =
      !pixmap_ || pixmap_->width() != width || pixmap_->height() != height || painter_ != &painter;
  if (fresh) {
    pixmap_.reset();
    pixmap_ = FramePixmap::make(width, height);
    if (!pixmap_) {
      reset();
      return nullptr;
    }
    paint_frame_cpu(commands, *pixmap_, painter);
    commands_.assign(commands.begin(), commands.end());
    reach_.clear();
    for (const DrawCmd& c : commands_) reach_.push_back(command_reach(c, painter));
    painter_ = &painter;
    painted_pixels_ = static_cast<std::size_t>(width) * height;
    painted_boxes_.assign(1, Box{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
    return &*pixmap_;
  }

  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  std::optional<ScrolledArea> area = scrolled;
  if (area) {
    area->x0 = std::clamp(area->x0, 0, w);
    area->x1 = std::clamp(area->x1, 0, w);
    area->y0 = std::clamp(area->y0, 0, h);
    area->y1 = std::clamp(area->y1, 0, h);
    if (area->x1 <= area->x0 || area->y1 <= area->y0 || (area->dx == 0 && area->dy == 0)) area.reset();
  }
  std::vector<Box> reach;
  reach.reserve(commands.size());
  for (const DrawCmd& c : commands) reach.push_back(command_reach(c, painter));
  if (area) move_pixels(*pixmap_, *area);
  std::vector<Box> dirty = dirty_boxes(commands, reach, commands_, reach_, w, h, area);
  join_boxes(dirty);
  painted_boxes_ = dirty;
  painted_pixels_ = 0;
  if (!dirty.empty()) {
    // Painted without a clip into a frame of its own, then copied: cairo
    // antialiases a path under a clip a little differently from the same
    // path unclipped, and the kept pixels were painted unclipped.
    if (!scratch_ || scratch_->width() != width || scratch_->height() != height) {
      scratch_ = FramePixmap::make(width, height);
      if (!scratch_) {
        reset();
        return nullptr;
      }
    }
    cairo_t* cr = scratch_->cairo();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr);
    for (const Box& d : dirty) cairo_rectangle(cr, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
    cairo_fill(cr);
    cairo_restore(cr);
    painted_pixels_ = box_pixels(dirty);
    paint_commands_over(commands, reach, dirty, cr, painter);
    copy_surface_boxes(cairo_get_target(scratch_->cairo()), cairo_get_target(pixmap_->cairo()), dirty);
  }
  commands_.assign(commands.begin(), commands.end());
  reach_ = std::move(reach);
  return &*pixmap_;
}

}  // namespace viewer::render
