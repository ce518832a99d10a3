#pragma once
// The per-redraw display list of the immediate-mode toolkit: screens and
// widgets append draw commands (in paint order) and hit regions (later ones
// above earlier ones) to one `Frame`; the renderer paints the commands, and
// the frame of the last redraw routes pointer input and focus until the next.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dozu_du/colour.hpp"
#include "dozu_du/frame_ids.hpp"
#include "dozu_du/frame_measure.hpp"
#include "dozu_du/frame_rect.hpp"
#include "dozu_du/frame_style.hpp"
#include "dozu_du/icon.hpp"
#include "dozu_du/theme.hpp"

namespace dozu_du {

// The eleven draw command kinds, in their fixed order. Colours are theme
// tokens resolved when painting, or optional opaque colours where noted.
namespace cmd {
struct Rect {
  dozu_du::Rect r;
  ThemeToken fill = ThemeToken::Text;
  float radius = 0.0f;
  bool operator==(const Rect&) const = default;
};
struct Border {
  dozu_du::Rect r;
  ThemeToken col = ThemeToken::Border;
  float w = 1.0f;
  float radius = 0.0f;
  bool operator==(const Border&) const = default;
};
// A colour sample; no colour draws only the marker when selected.
struct Swatch {
  dozu_du::Rect r;
  std::optional<Rgba> rgb;
  bool selected = false;
  bool operator==(const Swatch&) const = default;
};
struct StateLayer {
  dozu_du::Rect r;
  ThemeToken on = ThemeToken::Text;
  InteractionState state = InteractionState::Hover;
  float radius = 0.0f;
  bool operator==(const StateLayer&) const = default;
};
struct Text {
  WindowPx at;
  std::string s;
  ThemeToken col = ThemeToken::Text;
  TextStyle role = TextStyle::BodyMedium;
  bool operator==(const Text&) const = default;
};
struct DottedRule {
  dozu_du::Rect r;
  ThemeToken col = ThemeToken::Text;
  bool operator==(const DottedRule&) const = default;
};
struct Icon {
  dozu_du::Rect r;
  IconId icon = IconId::Check;
  ThemeToken col = ThemeToken::Text;
  bool operator==(const Icon&) const = default;
};
struct Shadow {
  dozu_du::Rect r;
  float radius = 0.0f;
  bool operator==(const Shadow&) const = default;
};
struct FocusRing {
  dozu_du::Rect r;
  bool operator==(const FocusRing&) const = default;
};
// No colour means the `DocumentText` token.
struct DocText {
  WindowPx at;
  std::string s;
  DocFont font;
  std::optional<Rgba> rgb;
  bool underline = false;
  bool operator==(const DocText&) const = default;
};
struct DocRect {
  dozu_du::Rect r;
  std::optional<Rgba> rgb;
  bool operator==(const DocRect&) const = default;
};
}  // namespace cmd

using DrawCmd = std::variant<cmd::Rect, cmd::Border, cmd::Swatch, cmd::StateLayer, cmd::Text, cmd::DottedRule,
                             cmd::Icon, cmd::Shadow, cmd::FocusRing, cmd::DocText, cmd::DocRect>;

// The kind number of a command (0 `Rect` to 10 `DocRect`).
constexpr std::size_t draw_cmd_kind(const DrawCmd& command) noexcept { return command.index(); }

// Returns a tooltip's text in the language given (0 Vietnamese, otherwise
// English); the application's label accessors have this shape.
using LabelAccessor = std::string_view (*)(std::uint8_t lang);

struct OverlayMark {
  std::size_t regions = 0;
  std::size_t commands = 0;
  bool operator==(const OverlayMark&) const = default;
};

struct ScrollThumb {
  ScrollAxis axis = ScrollAxis::Vertical;
  ScrollId id = ScrollId::Document;
  Rect thumb;
};

struct Frame {
  std::optional<OverlayMark> overlay_mark;
  std::optional<WidgetId> focused;
  std::vector<HitRegion> regions;
  std::vector<DrawCmd> commands;
  std::vector<Rect> panels;
  std::vector<std::pair<ScrollId, Rect>> scroll_areas;
  std::vector<std::pair<ScrollId, float>> content_heights;
  std::vector<std::pair<ScrollId, float>> content_widths;
  std::vector<ScrollThumb> scroll_thumbs;
  std::vector<std::uint8_t> combo_codes;
  std::vector<std::pair<WidgetId, LabelAccessor>> tooltips;
  std::vector<std::pair<WidgetId, bool>> icon_controls;  // (id, has a tooltip)
  Rect notice_area;                                      // invalid when unset
  Rect content_area;                                     // invalid when unset
  bool focus_ring_drawn = false;
};

// An empty frame whose focus is the application's current focus.
Frame frame_start(std::optional<WidgetId> focused);
// Empties a frame for the next redraw but keeps its lists' storage, so an
// application that alternates two frames (one being built, the last one
// answering hit tests) allocates nothing once both have grown.
void frame_restart(Frame& frame, std::optional<WidgetId> focused);

void frame_push_fill(Frame& frame, const Rect& rect, ThemeToken token, float radius);
void frame_push_stroke(Frame& frame, const Rect& rect, ThemeToken token, float width, float radius);
void frame_push_tinted_fill(Frame& frame, const Rect& rect, ThemeToken token, InteractionState state,
                            float radius);
void frame_push_pattern(Frame& frame, const Rect& rect, ThemeToken token);
void frame_push_icon(Frame& frame, const Rect& rect, IconId icon, ThemeToken token);
void frame_push_command(Frame& frame, DrawCmd command);
// On: `ElementSelected` when hovered, else `ElementActive`; off and hovered:
// `token`; otherwise nothing.
void frame_push_state_fill(Frame& frame, const Rect& rect, bool on, bool hovered, ThemeToken token,
                           float radius);
// The sample (colour from a hex text, none when absent or unreadable), its
// border and, when hovered, the hover veil.
void frame_push_swatch(Frame& frame, const Rect& rect, std::optional<std::string_view> colour_text,
                       bool selected, bool hovered, const TextMeasure& measure);
// The shadow, the menu background over it, and the panel record.
void frame_push_shadow(Frame& frame, const Rect& rect, float radius);
// Registers a hit region; the first region of the focused id in a frame is
// preceded by the focus ring. Returns the rectangle.
Rect frame_push_hit(Frame& frame, const Rect& rect, const WidgetId& id);
// Pushes the focus ring when `id` is focused and no ring was drawn yet, for
// widgets that draw their own focus target.
bool frame_push_focus_ring_for(Frame& frame, const Rect& rect, const WidgetId& id);
void frame_push_scroll_area(Frame& frame, ScrollId id, const Rect& rect);
void frame_push_scroll_viewport(Frame& frame, ScrollId id, ScrollAxis axis, const Rect& thumb);
// Records the mark before an overlay's first push; later calls keep it.
void frame_begin_overlay(Frame& frame);

std::optional<float> scroll_entry_lookup(const Frame& frame, ScrollId id);
std::optional<ScrollId> scroll_area_at(std::span<const std::pair<ScrollId, Rect>> areas, float x, float y);
// The last region containing the point (right and bottom edges outside).
std::optional<WidgetId> frame_topmost_hit(const Frame& frame, float x, float y);

std::span<const DrawCmd> frame_base_commands(const Frame& frame);
std::span<const DrawCmd> frame_overlay_commands(const Frame& frame);
std::span<const HitRegion> frame_overlay_regions(const Frame& frame);

// `f(rect)` when the rectangle is valid and taller than `height`.
template <typename F>
auto rect_taller_than(const Rect& rect, float height, F&& f) -> std::optional<decltype(f(rect))> {
  if (!rect_is_valid(rect) || !(rect.height() > height)) return std::nullopt;
  return f(rect);
}

// Painter rules shared by every painter.
// The swatch marker: inset rectangle and whether it uses `Text` (else
// `WindowBackground`).
struct SwatchMarker {
  Rect r;
  ThemeToken col = ThemeToken::Text;
};
SwatchMarker swatch_marker(const cmd::Swatch& swatch);
// The squares of a dotted rule, in order along its longer side.
std::vector<Rect> dotted_rule_squares(const Rect& rect);
// The square an icon fills: side min(width, height), centred.
Rect icon_square(const Rect& rect);

}  // namespace dozu_du
