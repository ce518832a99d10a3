// Visual lines, caret and range rectangles, hit tests.
#include <algorithm>
#include <cmath>

#include "dedi_rareravu/cluster.hpp"
#include "dozu_du/text_field.hpp"
#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"

namespace dozu_du {
namespace {

// Byte offsets of the boundaries after the first, and whether each cluster
// consists of white space only, in one walk over the (well-formed) text.
void cluster_facts(std::string_view text, const std::vector<std::uint32_t>& bounds,
                   std::vector<std::size_t>& byte_ends, std::vector<bool>& white) {
  // Both outputs get one entry per cluster, so entry k - 1 describes the cluster between bounds k
  // - 1 and k.
  byte_ends.reserve(bounds.size());
  white.reserve(bounds.size());
  std::size_t at = 0;
  // Boundaries count characters while the measuring needs bytes, so both positions advance
  // together. For a two-byte letter, a space and a one-byte letter, the byte ends are 2, 3 and 4,
  // and only the middle entry is white.
  std::uint32_t chars = 0;
  for (std::size_t k = 1; k < bounds.size(); ++k) {
    bool all_white = true;
    while (chars < bounds[k] && at < text.size()) {
      const auto scalar = velm_base::decode_utf8_at(text, at);
      const char32_t c = scalar ? scalar->value : U'\uFFFD';
      if (!velm_base::is_unicode_white_space(c)) all_white = false;
      // Stepping one byte when decoding fails keeps the walk moving forward.
      at += scalar ? scalar->length : 1;
      ++chars;
    }
    byte_ends.push_back(at);
    white.push_back(all_white);
  }
}

// Both first and last are inclusive indexes into the boundaries, so a line of n clusters has n + 1
// stops. The x values restart at 0 on each line: prefix widths 0, 8, 16, 24 taken from 1 to 3
// become 0, 8, 16.
VisualLine make_line(const std::vector<std::uint32_t>& bounds, const std::vector<float>& prefix,
                     std::size_t first, std::size_t last) {
  VisualLine line;
  line.start = bounds[first];
  line.end = bounds[last];
  line.stops.assign(bounds.begin() + static_cast<std::ptrdiff_t>(first),
                    bounds.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  line.xs.reserve(last - first + 1);
  for (std::size_t k = first; k <= last; ++k) line.xs.push_back(prefix[k] - prefix[first]);
  return line;
}

}  // namespace

// Produces at least one line, also for empty text, and callers index into the lines on that basis.
// Neighbouring lines share a boundary: one line's end is the next one's start.
TextFieldLayout text_field_layout(std::string_view text, TextStyle style, const TextMeasure& measure,
                                  float wrap_width) {
  TextFieldLayout layout;
  layout.line_height = measure.ui_font_px(style);
  // Stays empty for valid text, which is then used in place without a copy. It must outlive
  // source, which may view it.
  const std::string repaired =
      velm_base::is_valid_utf8(text) ? std::string() : velm_base::to_utf8_lossy(text);
  const std::string_view source = repaired.empty() ? text : std::string_view(repaired);
  const std::vector<std::uint32_t> bounds = dedi_rareravu::grapheme_clusters(source);
  std::vector<std::size_t> byte_ends;
  std::vector<bool> white;
  cluster_facts(source, bounds, byte_ends, white);
  // prefix[k]: width of the text up to boundary k, from one measurement.
  std::vector<float> prefix;
  prefix.reserve(bounds.size());
  prefix.push_back(0.0f);
  measure.ui_prefix_widths(source, style, byte_ends, prefix);
  // If fewer widths came back than there are boundaries, the last one fills the gap, so every
  // boundary index has a width.
  prefix.resize(bounds.size(), prefix.back());

  const std::size_t last_bound = bounds.size() - 1;
  // Written as a negated comparison so that a NaN width also means no wrapping.
  if (!(wrap_width > 0.0f)) {
    layout.lines.push_back(make_line(bounds, prefix, 0, last_bound));
    return layout;
  }
  std::size_t first = 0;
  do {
    std::size_t accepted = first;
    std::optional<std::size_t> after_white;  // boundary after the line's last white-space cluster
    bool previous_white = false;
    while (accepted < last_bound) {
      const std::size_t k = accepted + 1;
      const float width = prefix[k] - prefix[first];
      const bool cluster_white = white[k - 1];
      // The first cluster of a line is accepted even if it is too wide, so each line makes
      // progress. One white cluster may hang over the edge, but a second one in a row starts a new
      // line.
      if (width > wrap_width && accepted > first && (!cluster_white || previous_white)) break;
      accepted = k;
      if (cluster_white) after_white = k;
      previous_white = cluster_white;
    }
    // Breaks after the last white space, or inside the word if the line has none. For "ab cd" with
    // clusters 10 wide and a wrap width of 40, "ab c" fits, but the line ends after the space and
    // "cd" moves down whole. If the rest of the text fits, it stays together.
    const std::size_t end = accepted < last_bound && after_white ? *after_white : accepted;
    layout.lines.push_back(make_line(bounds, prefix, first, end));
    first = end;
  } while (first < last_bound);
  return layout;
}

// The result refers to the cache or to scratch, so it holds only until either is laid out again or
// destroyed.
const TextFieldLayout& text_field_layout_for(const TextFieldView& view, const TextMeasure& measure,
                                             float wrap_width, TextFieldLayout& scratch) {
  // Negative and NaN widths become 0 so that the comparison below can match; a stored NaN would
  // never equal itself and the cache would miss on every call.
  const float wrap = wrap_width > 0.0f ? wrap_width : 0.0f;
  TextFieldCache* cache = view.cache;
  if (cache == nullptr) {
    scratch = text_field_layout(view.edit.text, view.style, measure, wrap);
    return scratch;
  }
  // Font size and scale are part of the key because the same measure object can start giving other
  // values while its address stays the same.
  const float font_px = measure.ui_font_px(view.style);
  const float scale = measure.scale_px(1.0f);
  const bool same = cache->layout && cache->measure == &measure && cache->style == view.style &&
                    cache->wrap_width == wrap && cache->font_px == font_px && cache->scale == scale &&
                    cache->text == view.edit.text;
  if (!same) {
    cache->layout = text_field_layout(view.edit.text, view.style, measure, wrap);
    cache->text = view.edit.text;
    cache->style = view.style;
    cache->wrap_width = wrap;
    cache->font_px = font_px;
    cache->scale = scale;
    cache->measure = &measure;
  }
  return *cache->layout;
}

// Line bounds are character indexes, so text has to be the text the layout was made from. A line
// number out of range gives an empty string.
std::string layout_line_text(const TextFieldLayout& layout, std::string_view text, std::size_t line) {
  if (line >= layout.lines.size()) return {};
  const VisualLine& visual = layout.lines[line];
  return dedi_rareravu::textline_char_range(text, visual.start, visual.end);
}

// An index between two stops takes the x of the later one, and one past the end takes the last x.
// With stops 4, 6, 9 at 0, 12, 20, index 5 gives 12 and index 12 gives 20.
float layout_x_at(const VisualLine& line, std::uint32_t index) noexcept {
  if (line.xs.empty()) return 0.0f;
  const auto it = std::lower_bound(line.stops.begin(), line.stops.end(), index);
  if (it == line.stops.end()) return line.xs.back();
  const auto at = static_cast<std::size_t>(it - line.stops.begin());
  return at < line.xs.size() ? line.xs[at] : line.xs.back();
}

// Finds the first line that ends after the caret, so a caret on a wrap boundary belongs to the
// lower line. With lines ending at 3 and 5, caret 3 is on the second line, and caret 5 falls back
// to the last line.
std::size_t layout_caret_line(const TextFieldLayout& layout, std::uint32_t caret) noexcept {
  const auto it =
      std::upper_bound(layout.lines.begin(), layout.lines.end(), caret,
                       [](std::uint32_t value, const VisualLine& line) { return value < line.end; });
  if (it == layout.lines.end()) return layout.lines.empty() ? 0 : layout.lines.size() - 1;
  return static_cast<std::size_t>(it - layout.lines.begin());
}

std::optional<Rect> layout_range_rect(const VisualLine& line, std::uint32_t from, std::uint32_t to, float y,
                                      float height, float x0, float x1) {
  const std::uint32_t a = std::max(from, line.start);
  const std::uint32_t b = std::min(to, line.end);
  if (a >= b) return std::nullopt;
  float left = x0 + layout_x_at(line, a);
  // An edge that is not a number falls back to the matching side of the area.
  left = std::isnan(left) ? x0 : std::max(left, x0);
  float right = x0 + layout_x_at(line, b);
  right = std::isnan(right) ? x1 : std::min(right, x1);
  const Rect rect{left, y, right, y + height};
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(y) || !std::isfinite(y + height)) {
    return std::nullopt;
  }
  // Also drops a range lying wholly right of the area, whose clipped right edge is no longer
  // beyond its left edge.
  if (!(left < right) || !(y < y + height)) return std::nullopt;
  return rect;
}

std::optional<Rect> layout_caret_rect(const TextFieldLayout& layout, const Rect& text_area,
                                      std::uint32_t first_visible, std::uint32_t end_visible,
                                      std::uint32_t caret, const TextMeasure& measure) {
  const std::size_t line = layout_caret_line(layout, caret);
  if (line < first_visible || line >= end_visible || line >= layout.lines.size()) return std::nullopt;
  float x = text_area.x0 + layout_x_at(layout.lines[line], caret);
  // A caret past the right edge is held at that edge, so it stays in view when an unwrapped line
  // is wider than the field.
  x = std::isnan(x) ? text_area.x1 : std::min(x, text_area.x1);
  // fmax ignores a NaN operand, so the caret is at least 1 wide even if the scale is not a number.
  const float width = std::fmax(measure.scale_px(1.0f), 1.0f);
  const float y = text_area.y0 + static_cast<float>(line - first_visible) * layout.line_height;
  const float height = std::fmax(layout.line_height, 0.0f);
  return Rect{x, y, x + width, y + height};
}

Rect text_field_text_area(const Rect& rect, const TextMeasure& measure) noexcept {
  const float pad = measure.scale_px(4.0f);
  // A pad that is not a number takes the largest inset allowed.
  auto inset = [pad](float most) { return std::isnan(pad) ? most : std::min(std::max(pad, 0.0f), most); };
  // The top takes at most half the height and the bottom at most half of what remains, so the area
  // never turns inside out. A rect 30 high with a pad of 4 gives 4 to 26; one 6 high gives 3 to
  // 4.5.
  const float top = rect.y0 + inset(rect.height() / 2.0f);
  const float bottom = rect.y1 - inset((rect.y1 - top) / 2.0f);
  return Rect{rect.x0, top, rect.x1, bottom};
}

}  // namespace dozu_du
