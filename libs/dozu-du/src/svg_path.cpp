#include "dozu_du/svg_path.hpp"

#include <charconv>
#include <cmath>
#include <numbers>

#include "velm_base/ascii.hpp"

namespace dozu_du {
namespace {

bool is_svg_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class PathScanner {
 public:
  explicit PathScanner(std::string_view data) : data_(data) {}

  void skip_space() {
    while (pos_ < data_.size() && is_svg_space(data_[pos_])) ++pos_;
  }
  // White space with at most one comma inside it.
  void skip_separator() {
    skip_space();
    if (pos_ < data_.size() && data_[pos_] == ',') {
      ++pos_;
      skip_space();
    }
  }
  bool at_end() {
    skip_space();
    return pos_ >= data_.size();
  }
  bool at_number_start() {
    skip_space();
    if (pos_ >= data_.size()) return false;
    const char c = data_[pos_];
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
  }
  std::optional<char> command() {
    skip_space();
    if (pos_ >= data_.size()) return std::nullopt;
    return data_[pos_++];
  }

  // One number of the path grammar: sign, digits with an optional fraction
  // (".5" and "5." both read), optional exponent. "1.5.5" is two numbers and
  // "1-2" is two numbers, as the grammar's longest match makes them.
  std::optional<double> number() {
    skip_space();
    const std::size_t start = pos_;
    if (pos_ < data_.size() && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
    const std::size_t digits_start = pos_;
    while (pos_ < data_.size() && velm_base::is_ascii_digit(data_[pos_])) ++pos_;
    bool any_digits = pos_ > digits_start;
    if (pos_ < data_.size() && data_[pos_] == '.') {
      ++pos_;
      const std::size_t fraction_start = pos_;
      while (pos_ < data_.size() && velm_base::is_ascii_digit(data_[pos_])) ++pos_;
      any_digits = any_digits || pos_ > fraction_start;
    }
    if (!any_digits) return std::nullopt;
    if (pos_ < data_.size() && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
      std::size_t p = pos_ + 1;
      if (p < data_.size() && (data_[p] == '+' || data_[p] == '-')) ++p;
      const std::size_t exp_digits = p;
      while (p < data_.size() && velm_base::is_ascii_digit(data_[p])) ++p;
      if (p > exp_digits) pos_ = p;  // an "e" without digits is not part of the number
    }
    std::string_view text = data_.substr(start, pos_ - start);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value past the double range is a path error like any other
    // malformed number: nothing non-finite reaches the geometry.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    skip_separator();
    return value;
  }

  // An arc flag is a single "0" or "1", which may touch the next number.
  std::optional<bool> flag() {
    skip_space();
    if (pos_ >= data_.size() || (data_[pos_] != '0' && data_[pos_] != '1')) return std::nullopt;
    const bool value = data_[pos_] == '1';
    ++pos_;
    skip_separator();
    return value;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

class SegmentWriter {
 public:
  std::vector<SvgSegment> segments;
  SvgPoint current{};
  SvgPoint start{};
  // The second control point of the previous cubic and the control point of
  // the previous quadratic, for the smooth commands' reflections.
  std::optional<SvgPoint> last_cubic_control;
  std::optional<SvgPoint> last_quad_control;

  void move(SvgPoint p) {
    segments.push_back({PathVerb::Move, {p}});
    current = start = p;
  }
  void line(SvgPoint p) {
    segments.push_back({PathVerb::Line, {p}});
    current = p;
  }
  void quad(SvgPoint c, SvgPoint p) {
    segments.push_back({PathVerb::Quad, {c, p}});
    current = p;
  }
  void cubic(SvgPoint c1, SvgPoint c2, SvgPoint p) {
    segments.push_back({PathVerb::Cubic, {c1, c2, p}});
    current = p;
  }
  void close() {
    segments.push_back({PathVerb::Close, {}});
    current = start;
  }
  // False when the arc's geometry leaves the double range.
  [[nodiscard]] bool arc(double rx, double ry, double rotation_deg, bool large, bool sweep, SvgPoint to);
};

bool is_finite(SvgPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The first control point of a smooth curve ('S', 'T'): the previous
// curve's last control point mirrored through the current point, or the
// current point itself after anything else.
SvgPoint reflected_control(SvgPoint from, const std::optional<SvgPoint>& last_control) {
  if (!last_control) return from;
  return SvgPoint{2 * from.x - last_control->x, 2 * from.y - last_control->y};
}

// Elliptical arc from the current point to `to`, by the endpoint-to-centre
// conversion of the SVG implementation notes, as cubic pieces of at most a
// quarter turn each.
bool SegmentWriter::arc(double rx, double ry, double rotation_deg, bool large, bool sweep, SvgPoint to) {
  const SvgPoint from = current;
  if (from == to) return true;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0.0 || ry == 0.0) {
    line(to);
    return true;
  }
  const double phi = rotation_deg * std::numbers::pi / 180.0;
  const double cos_phi = std::cos(phi);
  const double sin_phi = std::sin(phi);
  const double dx = (from.x - to.x) / 2.0;
  const double dy = (from.y - to.y) / 2.0;
  const double x1p = cos_phi * dx + sin_phi * dy;
  const double y1p = -sin_phi * dx + cos_phi * dy;
  // Radii too small to reach the end point grow just enough.
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1.0) {
    const double grow = std::sqrt(lambda);
    rx *= grow;
    ry *= grow;
  }
  const double rx2 = rx * rx;
  const double ry2 = ry * ry;
  const double numerator = rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p;
  const double denominator = rx2 * y1p * y1p + ry2 * x1p * x1p;
  double coefficient = denominator == 0.0 ? 0.0 : std::sqrt(std::max(numerator / denominator, 0.0));
  if (large == sweep) coefficient = -coefficient;
  const double cxp = coefficient * (rx * y1p / ry);
  const double cyp = coefficient * (-ry * x1p / rx);
  const double cx = cos_phi * cxp - sin_phi * cyp + (from.x + to.x) / 2.0;
  const double cy = sin_phi * cxp + cos_phi * cyp + (from.y + to.y) / 2.0;

  const auto angle_of = [](double ux, double uy) { return std::atan2(uy, ux); };
  const double theta1 = angle_of((x1p - cxp) / rx, (y1p - cyp) / ry);
  double delta = angle_of((-x1p - cxp) / rx, (-y1p - cyp) / ry) - theta1;
  constexpr double two_pi = 2.0 * std::numbers::pi;
  if (sweep && delta < 0.0) delta += two_pi;
  if (!sweep && delta > 0.0) delta -= two_pi;
  // Finite numbers can still overflow here (radii whose squares pass the
  // range); such an arc is refused before its angle becomes a piece count.
  if (!std::isfinite(delta) || !std::isfinite(theta1) || !std::isfinite(cx) || !std::isfinite(cy) ||
      !std::isfinite(rx) || !std::isfinite(ry))
    return false;

  const int pieces =
      std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2.0) - 1e-9)));
  const double step = delta / pieces;
  const double handle = 4.0 / 3.0 * std::tan(step / 4.0);
  const auto on_ellipse = [&](double angle) {
    const double ex = rx * std::cos(angle);
    const double ey = ry * std::sin(angle);
    return SvgPoint{cos_phi * ex - sin_phi * ey + cx, sin_phi * ex + cos_phi * ey + cy};
  };
  const auto derivative = [&](double angle) {
    const double ex = -rx * std::sin(angle);
    const double ey = ry * std::cos(angle);
    return SvgPoint{cos_phi * ex - sin_phi * ey, sin_phi * ex + cos_phi * ey};
  };
  double angle = theta1;
  SvgPoint p0 = from;
  for (int i = 0; i < pieces; ++i) {
    const double next = angle + step;
    const SvgPoint d0 = derivative(angle);
    const SvgPoint d1 = derivative(next);
    // The last piece ends exactly on the requested point, not on a rounded
    // copy of it.
    const SvgPoint p1 = i + 1 == pieces ? to : on_ellipse(next);
    cubic({p0.x + handle * d0.x, p0.y + handle * d0.y}, {p1.x - handle * d1.x, p1.y - handle * d1.y}, p1);
    p0 = p1;
    angle = next;
  }
  return true;
}

}  // namespace

std::optional<std::vector<SvgSegment>> parse_svg_path(std::string_view data) {
  PathScanner scan(data);
  SegmentWriter out;
  bool seen_move = false;
  while (!scan.at_end()) {
    const std::optional<char> command = scan.command();
    if (!command) break;
    const char c = *command;
    const bool relative = c >= 'a' && c <= 'z';
    const char upper = relative ? static_cast<char>(c - 'a' + 'A') : c;
    if (!seen_move && upper != 'M') return std::nullopt;
    const auto point = [&]() -> std::optional<SvgPoint> {
      const auto x = scan.number();
      if (!x) return std::nullopt;
      const auto y = scan.number();
      if (!y) return std::nullopt;
      const SvgPoint p = relative ? SvgPoint{out.current.x + *x, out.current.y + *y} : SvgPoint{*x, *y};
      // Relative steps may add up past the double range.
      if (!is_finite(p)) return std::nullopt;
      return p;
    };
    // Every command but Z takes one or more argument groups; the first is
    // required, the rest repeat while numbers follow.
    bool first = true;
    do {
      std::optional<SvgPoint> cubic_control;
      std::optional<SvgPoint> quad_control;
      switch (upper) {
        case 'M': {
          const auto p = point();
          if (!p) return std::nullopt;
          // Pairs after the first of a move are lines.
          if (first) {
            out.move(*p);
            seen_move = true;
          } else {
            out.line(*p);
          }
          break;
        }
        case 'L': {
          const auto p = point();
          if (!p) return std::nullopt;
          out.line(*p);
          break;
        }
        case 'H': {
          const auto x = scan.number();
          if (!x) return std::nullopt;
          const SvgPoint p{relative ? out.current.x + *x : *x, out.current.y};
          if (!is_finite(p)) return std::nullopt;
          out.line(p);
          break;
        }
        case 'V': {
          const auto y = scan.number();
          if (!y) return std::nullopt;
          const SvgPoint p{out.current.x, relative ? out.current.y + *y : *y};
          if (!is_finite(p)) return std::nullopt;
          out.line(p);
          break;
        }
        case 'C': {
          const auto c1 = point();
          const auto c2 = c1 ? point() : std::nullopt;
          const auto p = c2 ? point() : std::nullopt;
          if (!p) return std::nullopt;
          out.cubic(*c1, *c2, *p);
          cubic_control = c2;
          break;
        }
        case 'S': {
          const SvgPoint c1 = reflected_control(out.current, out.last_cubic_control);
          const auto c2 = point();
          const auto p = c2 ? point() : std::nullopt;
          if (!p) return std::nullopt;
          out.cubic(c1, *c2, *p);
          cubic_control = c2;
          break;
        }
        case 'Q': {
          const auto c1 = point();
          const auto p = c1 ? point() : std::nullopt;
          if (!p) return std::nullopt;
          out.quad(*c1, *p);
          quad_control = c1;
          break;
        }
        case 'T': {
          const SvgPoint c1 = reflected_control(out.current, out.last_quad_control);
          const auto p = point();
          if (!p) return std::nullopt;
          out.quad(c1, *p);
          quad_control = c1;
          break;
        }
        case 'A': {
          const auto rx = scan.number();
          const auto ry = rx ? scan.number() : std::nullopt;
          const auto rotation = ry ? scan.number() : std::nullopt;
          const auto large = rotation ? scan.flag() : std::nullopt;
          const auto sweep = large ? scan.flag() : std::nullopt;
          const auto p = sweep ? point() : std::nullopt;
          if (!p) return std::nullopt;
          if (!out.arc(*rx, *ry, *rotation, *large, *sweep, *p)) return std::nullopt;
          break;
        }
        case 'Z':
          out.close();
          break;
        default:
          return std::nullopt;
      }
      out.last_cubic_control = cubic_control;
      out.last_quad_control = quad_control;
      first = false;
    } while (upper != 'Z' && scan.at_number_start());
  }
  // Reflected control points and the arcs' own pieces may still overflow.
  for (const SvgSegment& segment : out.segments) {
    for (std::size_t i = 0; i < path_verb_points(segment.kind); ++i) {
      if (!is_finite(segment.points[i])) return std::nullopt;
    }
  }
  return std::move(out.segments);
}

}  // namespace dozu_du
