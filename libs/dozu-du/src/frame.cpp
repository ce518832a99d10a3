/*
 * Builds and queries a frame, the record of one painting pass: draw commands in paint order, hit
 * regions, panels and scroll areas. The push functions append, so later entries lie above earlier
 * ones, and frame_topmost_hit searches the regions from the back to match. frame_begin_overlay
 * notes the length of the command and region lists, and the base and overlay getters split them
 * there. The focused widget has to be set before hit regions are pushed, because the focus ring is
 * drawn as the matching region arrives.
 */
#include "dozu_du/frame.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "dozu_du/palette.hpp"

namespace dozu_du {

// Demands a positive width and height as well as finite edges, so an empty or inverted rect fails.
bool rect_is_valid(const Rect& rect) noexcept {
  return std::isfinite(rect.x0) && std::isfinite(rect.y0) && std::isfinite(rect.x1) &&
         std::isfinite(rect.y1) && rect.x0 < rect.x1 && rect.y0 < rect.y1;
}

std::string rect_text(const Rect& rect) {
  return fmt::format("Rect({}, {}, {}\u00d7{})", rect.x0, rect.y0, rect.width(), rect.height());
}

Frame frame_start(std::optional<WidgetId> focused) {
  Frame frame;
  frame.focused = focused;
  return frame;
}

// Resets a frame in place for another pass. A container added to Frame has to be cleared here too,
// or entries of the previous pass would remain.
void frame_restart(Frame& frame, std::optional<WidgetId> focused) {
  frame.overlay_mark.reset();
  frame.focused = focused;
  frame.regions.clear();
  frame.commands.clear();
  frame.panels.clear();
  frame.scroll_areas.clear();
  frame.content_heights.clear();
  frame.content_widths.clear();
  frame.scroll_thumbs.clear();
  frame.combo_codes.clear();
  frame.tooltips.clear();
  frame.icon_controls.clear();
  frame.notice_area = {};
  frame.content_area = {};
  // Left set, this would suppress the focus ring for the whole next pass.
  frame.focus_ring_drawn = false;
}

void frame_push_fill(Frame& frame, const Rect& rect, ThemeToken token, float radius) {
  frame.commands.emplace_back(cmd::Rect{rect, token, radius});
}

void frame_push_stroke(Frame& frame, const Rect& rect, ThemeToken token, float width, float radius) {
  frame.commands.emplace_back(cmd::Border{rect, token, width, radius});
}

void frame_push_tinted_fill(Frame& frame, const Rect& rect, ThemeToken token, InteractionState state,
                            float radius) {
  frame.commands.emplace_back(cmd::StateLayer{rect, token, state, radius});
}

void frame_push_pattern(Frame& frame, const Rect& rect, ThemeToken token) {
  frame.commands.emplace_back(cmd::DottedRule{rect, token});
}

void frame_push_icon(Frame& frame, const Rect& rect, IconId icon, ThemeToken token) {
  frame.commands.emplace_back(cmd::Icon{rect, icon, token});
}

void frame_push_command(Frame& frame, DrawCmd command) { frame.commands.push_back(std::move(command)); }

void frame_push_state_fill(Frame& frame, const Rect& rect, bool on, bool hovered, ThemeToken token,
                           float radius) {
  if (on) {
    // The caller's token serves only the hovered, switched-off state; a switched-on element uses
    // fixed tokens, and one that is neither on nor hovered pushes nothing.
    frame_push_fill(frame, rect, hovered ? ThemeToken::ElementSelected : ThemeToken::ElementActive, radius);
  } else if (hovered) {
    frame_push_fill(frame, rect, token, radius);
  }
}

void frame_push_swatch(Frame& frame, const Rect& rect, std::optional<std::string_view> colour_text,
                       bool selected, bool hovered, const TextMeasure& measure) {
  // A missing text and one that does not parse both leave the colour empty; the swatch is pushed
  // either way.
  const std::optional<Rgba> colour = colour_text ? parse_hex_color(*colour_text) : std::nullopt;
  frame.commands.emplace_back(cmd::Swatch{rect, colour, selected});
  frame_push_stroke(frame, rect, ThemeToken::Border, measure.scale_px(1.0f), measure.scale_px(4.0f));
  if (hovered) frame_push_fill(frame, rect, ThemeToken::ElementHover, measure.scale_px(4.0f));
}

void frame_push_shadow(Frame& frame, const Rect& rect, float radius) {
  frame.commands.emplace_back(cmd::Shadow{rect, radius});
  // The panel's background follows its shadow at once, so content pushed after this call lies on
  // top of both.
  frame_push_fill(frame, rect, ThemeToken::MenuBackground, radius);
  frame.panels.push_back(rect);
}

bool frame_push_focus_ring_for(Frame& frame, const Rect& rect, const WidgetId& id) {
  // A frame gets at most one ring: if several regions carry the focused id, the first one pushed
  // has it. The result tells whether this call drew it.
  if (frame.focus_ring_drawn || !frame.focused || !widget_id_eq(*frame.focused, id)) return false;
  frame.focus_ring_drawn = true;
  frame.commands.emplace_back(cmd::FocusRing{rect});
  return true;
}

Rect frame_push_hit(Frame& frame, const Rect& rect, const WidgetId& id) {
  frame_push_focus_ring_for(frame, rect, id);
  frame.regions.push_back({rect, id});
  return rect;
}

void frame_push_scroll_area(Frame& frame, ScrollId id, const Rect& rect) {
  frame.scroll_areas.emplace_back(id, rect);
}

void frame_push_scroll_viewport(Frame& frame, ScrollId id, ScrollAxis axis, const Rect& thumb) {
  frame.scroll_thumbs.push_back({axis, id, thumb});
}

void frame_begin_overlay(Frame& frame) {
  // The first call fixes the mark; later ones leave it, so everything pushed since the first
  // belongs to the overlay.
  if (!frame.overlay_mark) frame.overlay_mark = OverlayMark{frame.regions.size(), frame.commands.size()};
}

std::optional<float> scroll_entry_lookup(const Frame& frame, ScrollId id) {
  for (const auto& [entry_id, height] : frame.content_heights) {
    if (entry_id == id) return height;
  }
  return std::nullopt;
}

namespace {

bool contains(const Rect& r, float x, float y) {
  // Left and top edges count as inside, right and bottom do not, so a point on the shared edge of
  // two neighbours belongs to one of them only. Empty rects contain nothing.
  return r.x0 < r.x1 && r.y0 < r.y1 && r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}

}  // namespace

std::optional<ScrollId> scroll_area_at(std::span<const std::pair<ScrollId, Rect>> areas, float x, float y) {
  // The first match in list order wins, the reverse of frame_topmost_hit.
  for (const auto& [id, rect] : areas) {
    if (contains(rect, x, y)) return id;
  }
  return std::nullopt;
}

std::optional<WidgetId> frame_topmost_hit(const Frame& frame, float x, float y) {
  for (auto it = frame.regions.rbegin(); it != frame.regions.rend(); ++it) {
    if (contains(it->rect, x, y)) return it->id;
  }
  return std::nullopt;
}

std::span<const DrawCmd> frame_base_commands(const Frame& frame) {
  // The minimum keeps the span within the list should it be shorter than when the mark was set;
  // first() with a larger count is undefined.
  const std::size_t end = frame.overlay_mark ? std::min(frame.overlay_mark->commands, frame.commands.size())
                                             : frame.commands.size();
  return std::span<const DrawCmd>(frame.commands).first(end);
}

std::span<const DrawCmd> frame_overlay_commands(const Frame& frame) {
  if (!frame.overlay_mark) return {};
  return std::span<const DrawCmd>(frame.commands)
      .subspan(std::min(frame.overlay_mark->commands, frame.commands.size()));
}

std::span<const HitRegion> frame_overlay_regions(const Frame& frame) {
  if (!frame.overlay_mark) return {};
  return std::span<const HitRegion>(frame.regions)
      .subspan(std::min(frame.overlay_mark->regions, frame.regions.size()));
}

SwatchMarker swatch_marker(const cmd::Swatch& swatch) {
  const Rect& r = swatch.r;
  const float width = r.width();
  const float height = r.height();
  // The inset follows the width on both axes: a 20 by 20 swatch gets 4.4 on each side and a marker
  // of 11.2. A swatch 4 wide gets the minimum inset of 2, and the marker is held at 1 pixel.
  const float u = std::max(0.22f * width, 2.0f);
  SwatchMarker marker;
  marker.r = {r.x0 + u, r.y0 + u, r.x0 + u + std::max(width - 2 * u, 1.0f),
              r.y0 + u + std::max(height - 2 * u, 1.0f)};
  marker.col = ThemeToken::Text;
  if (swatch.rgb) {
    const double luma = 0.299 * swatch.rgb->r + 0.587 * swatch.rgb->g + 0.114 * swatch.rgb->b;
    // Dark colours get the background token and light ones keep the text token: pure red has a
    // luma of about 76 and switches, pure green about 150 and does not. A swatch without a colour
    // keeps the text token.
    if (!(luma > 140.0)) marker.col = ThemeToken::WindowBackground;
  }
  return marker;
}

std::vector<Rect> dotted_rule_squares(const Rect& rect) {
  std::vector<Rect> out;
  if (!rect_is_valid(rect)) return out;
  const bool horizontal = rect.width() >= rect.height();
  const float e = horizontal ? rect.height() : rect.width();
  const float length = horizontal ? rect.width() : rect.height();
  // Each square is followed by a gap twice its size. The validity test above makes e positive, so
  // the division below is sound.
  const float pitch = 3.0f * e;
  const auto most = static_cast<std::size_t>(std::floor(length / pitch)) + 1;
  for (std::size_t i = 0; i < most; ++i) {
    const float offset = static_cast<float>(i) * pitch;
    // The count is an upper bound, and a square that would stick out is dropped: at thickness 1 a
    // length of 10 holds squares at 0, 3, 6 and 9, while a length of 9 holds only three.
    if (offset + e > length) break;
    out.push_back(horizontal ? Rect{rect.x0 + offset, rect.y0, rect.x0 + offset + e, rect.y0 + e}
                             : Rect{rect.x0, rect.y0 + offset, rect.x0 + e, rect.y0 + offset + e});
  }
  return out;
}

// Centres the largest square that fits: in a rect of 30 by 20 the side is 20 and the square starts
// 5 from the left.
Rect icon_square(const Rect& rect) {
  const float side = std::min(rect.width(), rect.height());
  const float x = rect.x0 + (rect.width() - side) / 2.0f;
  const float y = rect.y0 + (rect.height() - side) / 2.0f;
  return {x, y, x + side, y + side};
}

}  // namespace dozu_du
