/*
 * Measures only the piece between neighbouring offsets and appends one running total per offset;
 * an offset that goes backwards or past the end is clamped, so `substr` stays in range.
 */
#include "dozu_du/frame_measure.hpp"

#include <algorithm>

namespace dozu_du {

void TextMeasure::ui_prefix_widths(std::string_view text, TextStyle style,
                                   std::span<const std::size_t> byte_ends, std::vector<float>& widths) const {
  widths.reserve(widths.size() + byte_ends.size());
  std::size_t from = 0;
  float total = 0.0f;
  for (const std::size_t end : byte_ends) {
    const std::size_t to = std::min(std::max(end, from), text.size());
    total += ui_text_width(text.substr(from, to - from), style);
    widths.push_back(total);
    from = to;
  }
}

}  // namespace dozu_du
