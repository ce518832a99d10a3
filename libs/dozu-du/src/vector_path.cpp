/*
 * Builds vector paths as a list of verbs with a parallel list of points, and measures or
 * transforms the result. Move and Line own one point, Quad two, Cubic three and Close none, so
 * both lists must be extended together.
 */
#include "dozu_du/vector_path.hpp"

#include <algorithm>
#include <cmath>

namespace dozu_du {

// Control points are included, so for curves the box may be larger than the drawn shape.
PathBounds VectorPath::bounds() const noexcept {
  if (points_.empty()) return {};
  PathBounds box{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  for (const PathPoint& p : points_) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
  }
  return box;
}

// Works on a copy; one coordinate that overflows or is NaN rejects the whole result.
std::optional<VectorPath> VectorPath::transformed(const Affine& m) const {
  VectorPath out = *this;
  for (PathPoint& p : out.points_) {
    const float x = m.a * p.x + m.c * p.y + m.e;
    const float y = m.b * p.x + m.d * p.y + m.f;
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    p = {x, y};
  }
  return out;
}

// Consecutive moves collapse into the last one, leaving no empty contours between them.
void PathBuilder::move_to(PathPoint p) {
  if (!path_.verbs_.empty() && path_.verbs_.back() == PathVerb::Move) {
    path_.points_.back() = p;
  } else {
    path_.verbs_.push_back(PathVerb::Move);
    path_.points_.push_back(p);
  }
  contour_start_ = p;
  open_contour_ = true;
}

// Drawing after close() starts a new contour at the start point of the closed one.
void PathBuilder::begin_drawing() {
  if (!open_contour_) move_to(contour_start_);
}

void PathBuilder::line_to(PathPoint p) {
  begin_drawing();
  path_.verbs_.push_back(PathVerb::Line);
  path_.points_.push_back(p);
}

void PathBuilder::quad_to(PathPoint control, PathPoint p) {
  begin_drawing();
  path_.verbs_.push_back(PathVerb::Quad);
  path_.points_.insert(path_.points_.end(), {control, p});
}

void PathBuilder::cubic_to(PathPoint c1, PathPoint c2, PathPoint p) {
  begin_drawing();
  path_.verbs_.push_back(PathVerb::Cubic);
  path_.points_.insert(path_.points_.end(), {c1, c2, p});
}

void PathBuilder::close() {
  if (path_.verbs_.empty() || path_.verbs_.back() == PathVerb::Close) return;
  path_.verbs_.push_back(PathVerb::Close);
  open_contour_ = false;
}

// A single verb draws nothing and gives no path. On success the builder's path is moved out.
std::optional<VectorPath> PathBuilder::finish() && {
  if (path_.verbs_.size() < 2) return std::nullopt;
  // Checking every point, not just the box, also catches a NaN that the
  // comparisons of the box would pass over.
  for (const PathPoint& p : path_.points_) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  return std::move(path_);
}

}  // namespace dozu_du
