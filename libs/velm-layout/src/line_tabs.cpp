// Tabs in line building: the pen advances to the next explicit stop beyond
// it (aligned by the stop's kind against the text that follows) or to the
// next multiple of the default interval.

#include <algorithm>
#include <cmath>
#include <variant>

#include "line_builder.hpp"
#include "velm_base/utf8.hpp"

namespace velm_layout::line_detail {
namespace {

constexpr float kDefaultTabInterval = 720.0f;
constexpr float kStopMargin = 1.0f;  // a stop must lie this far beyond the pen

struct FollowingText {
  float width = 0;         // W
  float before_comma = 0;  // D
};

// Measures the items after the tab up to the next tab or break.
FollowingText measure_following(LayoutFonts& fonts, std::span<const InlineItem> items) {
  FollowingText out;
  bool comma_found = false;
  for (const InlineItem& item : items) {
    if (std::holds_alternative<InlineTab>(item) || std::holds_alternative<InlineLineBreak>(item) ||
        std::holds_alternative<InlinePageBreak>(item)) {
      break;
    }
    if (const auto* text = std::get_if<InlineText>(&item)) {
      const std::size_t comma = comma_found ? std::string_view::npos : text->text.find(',');
      if (comma != std::string_view::npos) {
        comma_found = true;
        // Widths of earlier items count too: a run of 300 followed by "4,5" whose "4" measures 50
        // gives 350. Only the first comma is taken, so later ones leave this value alone.
        out.before_comma =
            out.width + measured_width(fonts, std::string_view(text->text).substr(0, comma), *text->props);
      }
      out.width += measured_width(fonts, text->text, *text->props);
    } else if (const auto* image = std::get_if<InlineImage>(&item)) {
      out.width += image->width;
    } else if (const auto* box = std::get_if<InlineCheckBox>(&item)) {
      out.width += box->size;
    }
  }
  // Without a comma the whole text sits before the stop, so a decimal stop then aligns as a right
  // one.
  if (!comma_found) out.before_comma = out.width;
  return out;
}

}  // namespace

void Builder::tab_item(std::size_t index, const InlineTab& item) {
  const FollowingText following = measure_following(ctx.fonts, para.items.subspan(index + 1));
  const float p = para.tab_origin + pen;
  float target = 0;
  // The first match in list order wins, which is the nearest stop only if para.tabs ascends by
  // position. Bar stops are skipped here, so the Bar case below is never reached.
  const auto stop = std::find_if(para.tabs.begin(), para.tabs.end(), [&](const TabStop& s) {
    return s.kind != TabKind::Bar && s.position > p + kStopMargin;
  });
  if (stop != para.tabs.end()) {
    switch (stop->kind) {
      case TabKind::Left:
      case TabKind::Bar:
        target = stop->position;
        break;
      case TabKind::Center: {
        const float centred = stop->position - following.width * 0.5f;
        const float limit = para.tab_limit - following.width;
        // With the stop at 3000, 800 of text and a tab_limit of 3200, centring gives 2600 but the
        // text would end at 3400, so 2400 is used. std::min would pass a NaN first argument
        // through, hence the test.
        target = std::isnan(centred) ? limit : std::min(centred, limit);
        break;
      }
      case TabKind::Right:
        target = std::max(p, stop->position - following.width);
        break;
      case TabKind::Decimal:
        target = std::max(p, stop->position - following.before_comma);
        break;
    }
  } else {
    const float interval = ctx.default_tab_stop > 0 ? ctx.default_tab_stop : kDefaultTabInterval;
    // Adding one after the floor moves a pen that is exactly on a multiple: with an interval of
    // 720, both 1440 and 1500 go to 2160.
    target = (std::floor(p / interval) + 1) * interval;
  }
  const float moved = target - para.tab_origin;
  // A centred target can lie behind the pen; the tab then gets zero width instead of pulling back
  // over what is placed. A NaN target also leaves the pen where it is.
  const float new_pen = std::isnan(moved) ? pen : std::max(moved, pen);
  RowPiece piece;
  piece.text = "\t";
  piece.width = new_pen - pen;
  piece.first_char = item.position;
  piece.end_char = item.position + 1;
  piece.is_space = true;
  piece.render_size = para.defaults.render_size;
  piece.nominal_size = para.defaults.render_size;
  pen = new_pen;
  gap_width = 0;
  push_piece(std::move(piece));
}

}  // namespace velm_layout::line_detail
