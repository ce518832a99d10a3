#pragma once
// The window as the handlers see it, whatever platform made it: the port
// they ask for redraws, sizes and the pointer's shape through, and the
// rectangles a painted frame leaves behind.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace viewer::shell {

// One monitor as the window shell knows it, in physical pixels.
struct MonitorArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const MonitorArea&) const = default;
};

// The colour scheme the desktop asks applications for, where it says one.
enum class SystemTheme : std::uint8_t { Light, Dark };

// What the handlers need of the window; the platform adapter implements it
// and tests use a recording stand-in.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Asks for one RedrawRequested event; requests before it are merged.
  virtual void request_redraw() = 0;
  // The inner size in physical pixels.
  virtual std::pair<std::uint32_t, std::uint32_t> inner_size() const = 0;
  virtual float scale_factor() const = 0;
  virtual void set_title(std::string_view title) = 0;
  // The pointer's shape: 0 default, 1 column resize, 2 row resize, 3 pointer.
  virtual void set_cursor(std::uint8_t /*shape*/) {}
  // The monitors, in the platform's order; none where it names none.
  virtual std::vector<MonitorArea> monitors() const { return {}; }
  // Moves the window's outer top-left corner (ignored where the platform
  // does not let windows place themselves).
  virtual void set_outer_position(std::int32_t /*x*/, std::int32_t /*y*/) {}
  // Asks for an inner size in physical pixels; true when the size was
  // applied at once and no resize event will report it.
  virtual bool request_inner_size(std::uint32_t /*width*/, std::uint32_t /*height*/) { return false; }
  // The desktop's colour scheme; none where the platform reports none.
  virtual std::optional<SystemTheme> system_theme() const { return std::nullopt; }
};

struct Rect {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  float width() const noexcept { return x1 - x0; }
  float height() const noexcept { return y1 - y0; }
  bool contains(float x, float y) const noexcept { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  bool operator==(const Rect&) const = default;
};

// What the last painted frame left for pointer routing and the viewport.
struct LastFrame {
  Rect view_rect;  // the document view
  Rect area_rect;  // the whole window
};

}  // namespace viewer::shell
