#pragma once
// A filled vector outline: contours of move, line, quadratic, cubic and close
// steps with 32-bit float points, built through `PathBuilder` so that every
// stored path is well formed. The icon outlines are kept in this form and the
// painters fill them with the non-zero rule.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dozu_du {

struct PathPoint {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const PathPoint&) const = default;
};

enum class PathVerb : std::uint8_t { Move, Line, Quad, Cubic, Close };

// Points each verb consumes: the end point last, control points first.
constexpr std::size_t path_verb_points(PathVerb verb) noexcept {
  switch (verb) {
    case PathVerb::Move:
    case PathVerb::Line:
      return 1;
    case PathVerb::Quad:
      return 2;
    case PathVerb::Cubic:
      return 3;
    case PathVerb::Close:
      return 0;
  }
  return 0;
}

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float e = 0.0f;
  float f = 0.0f;
};

struct PathBounds {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
};

class VectorPath {
 public:
  std::span<const PathVerb> verbs() const noexcept { return verbs_; }
  std::span<const PathPoint> points() const noexcept { return points_; }
  // The box of every point, control points included.
  PathBounds bounds() const noexcept;
  // The path with every point mapped; none when a result is not finite.
  std::optional<VectorPath> transformed(const Affine& map) const;

  bool operator==(const VectorPath&) const = default;

 private:
  friend class PathBuilder;
  std::vector<PathVerb> verbs_;
  std::vector<PathPoint> points_;
};

class PathBuilder {
 public:
  // A move right after a move replaces the earlier one's point.
  void move_to(PathPoint p);
  void line_to(PathPoint p);
  void quad_to(PathPoint control, PathPoint p);
  void cubic_to(PathPoint c1, PathPoint c2, PathPoint p);
  // Added only when the previous step is not already a close; the next
  // drawing step then starts a new contour at the closed contour's start.
  void close();
  // None for a path of fewer than two steps or with non-finite bounds.
  std::optional<VectorPath> finish() &&;

 private:
  void begin_drawing();

  VectorPath path_;
  PathPoint contour_start_{};
  bool open_contour_ = false;  // a move has started the current contour
};

}  // namespace dozu_du
