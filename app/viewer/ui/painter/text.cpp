/*
 * Maps UI text styles to font keys and line heights, and keeps the shaped UI runs. A lookup goes
 * by font key, then by text, and yields a position in the run list. That position holds only until
 * the list is emptied at its limit.
 */
#include <algorithm>
#include <array>

#include "velm_layout/run_shaping.hpp"
#include "viewer/ui/painter/text_engine.hpp"

namespace viewer::ui::painter {

namespace {

// 36 half-points are 360 twips, and 1.4 times that is 504.
struct StyleRow {
  std::uint32_t size;  // half-points
  bool medium;
  float line_twips;  // 1.4 em
};

// Indexed by `TextStyle`.
constexpr std::array<StyleRow, 5> kStyles = {{
    {36, true, 504.0f},
    {24, true, 336.0f},
    {20, true, 280.0f},
    {20, false, 280.0f},
    {18, true, 252.0f},
}};

const StyleRow& style_row(dozu_du::TextStyle style) noexcept {
  const auto index = static_cast<std::size_t>(style);
  // A value outside the table falls back to row 3, the regular face at 20 half-points.
  return kStyles[index < kStyles.size() ? index : 3];
}

}  // namespace

UiFontKey ui_font_key(dozu_du::TextStyle style) noexcept {
  const StyleRow& row = style_row(style);
  return {row.size, row.medium};
}

float ui_line_twips(dozu_du::TextStyle style) noexcept { return style_row(style).line_twips; }

void forget_stamps(TextEngine& engine, RunList list) {
  std::erase_if(engine.stamp_order, [&](const StampRef& ref) {
    if (ref.list != list) return false;
    // Capped so that the unsigned total cannot wrap below zero.
    engine.stamp_bytes -= std::min(engine.stamp_bytes, ref.bytes);
    return true;
  });
}

std::size_t shape_ui_run(TextEngine& engine, std::string_view text, dozu_du::TextStyle style) {
  const UiFontKey key = ui_font_key(style);
  if (const auto inner = engine.ui_index.find(key); inner != engine.ui_index.end()) {
    if (const auto hit = inner->second.find(text); hit != inner->second.end()) return hit->second;
  }
  if (engine.ui_runs.size() >= kMaxUiRuns) {
    // The index stores positions in the run list, so both are cleared together, and the stamps'
    // bytes leave the total with them.
    forget_stamps(engine, RunList::Ui);
    engine.ui_runs.clear();
    engine.ui_index.clear();
  }
  velm_layout::PositionedRun shaped = velm_layout::shape_ui_text(engine.fonts, text, key.size, key.medium, 0);
  engine.faces = velm_layout::snapshot_font_faces(engine.fonts);
  const std::size_t index = engine.ui_runs.size();
  engine.ui_runs.push_back(UiRun{std::move(shaped.glyphs), {}, shaped.width});
  engine.ui_index[key].emplace(std::string(text), index);
  return index;
}

}  // namespace viewer::ui::painter
