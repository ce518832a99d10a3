#pragma once
// A path under construction in pixels, fed by font outline walks and shape
// outlines, then handed to cairo in one go.

#include <cstdint>
#include <vector>

#include <cairo.h>

#include <dozu_du/vector_path.hpp>

namespace viewer::render {

using dozu_du::PathPoint;
using dozu_du::PathVerb;

struct PathCommand {
  PathVerb verb = PathVerb::Move;
  PathPoint p[3]{};
};

class PathPen {
 public:
  // A move right after a move replaces it; a close right after a close is
  // dropped.
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void close();

  const std::vector<PathCommand>& commands() const noexcept { return commands_; }
  bool empty() const noexcept;  // nothing but moves
  bool all_finite() const noexcept;

  // Replaces cairo's current path with this one, every coordinate kept in
  // cairo's fixed-point range.
  void emit(cairo_t* cr) const;

 private:
  std::vector<PathCommand> commands_;
};

}  // namespace viewer::render
