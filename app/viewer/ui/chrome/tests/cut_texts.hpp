#pragma once
// The texts of a painted frame a reader would not see whole: those ending in
// an ellipsis, and those running past the end of the preference row they
// start in, measured as the frame was laid out.

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include <dozu_du/frame.hpp>
#include <dozu_du/frame_measure.hpp>

namespace viewer::ui::chrome_tests {

struct FrameTexts {
  std::size_t count = 0;         // every text painted
  std::vector<std::string> cut;  // those not whole, each with what is wrong
};

inline FrameTexts cut_texts(const dozu_du::Frame& frame, const dozu_du::TextMeasure& measure) {
  FrameTexts out;
  for (const dozu_du::DrawCmd& command : frame.commands) {
    const auto* text = std::get_if<dozu_du::cmd::Text>(&command);
    if (text == nullptr) continue;
    ++out.count;
    if (text->s.ends_with("…") || text->s.ends_with("...")) out.cut.push_back(text->s + " (ellipsis)");
    for (const dozu_du::HitRegion& r : frame.regions) {
      if (r.id.kind() != dozu_du::WidgetKind::Pref || text->at.x < r.rect.x0 || text->at.x >= r.rect.x1 ||
          text->at.y < r.rect.y0 || text->at.y > r.rect.y1)
        continue;
      if (text->at.x + measure.ui_text_width(text->s, text->role) > r.rect.x1 + 0.01f)
        out.cut.push_back(text->s + " (past its row)");
    }
  }
  return out;
}

}  // namespace viewer::ui::chrome_tests
