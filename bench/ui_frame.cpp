// deps: dozu-du
// Cost of one immediate-mode frame: 2,000 widgets (toolbar buttons with icons
// and tooltips, labels, text-field boxes, check boxes and a 40 × 40 grid of
// colour swatches) appended to a fresh frame with the fixed-width measurer,
// then a hit test and the focus order taken from it, as one redraw does.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "dozu_du/frame.hpp"
#include "dozu_du/frame_focus.hpp"
#include "dozu_du/palette.hpp"
#include "dozu_du/widget.hpp"

namespace {

using namespace dozu_du;

std::string_view tooltip(std::uint8_t lang) { return lang == 0 ? "Công cụ" : "Tool"; }

struct Scene {
  std::vector<std::string> labels;
  std::vector<std::string> swatches;
  Scene() {
    for (int i = 0; i < 200; ++i) labels.push_back("Label number " + std::to_string(i) + " of the panel");
    for (const ColourGridEntry& e : colour_grid_entries()) swatches.push_back(e.hex);
  }
};

// 100 buttons + 100 icon buttons + 100 labels + 50 fields + 50 check boxes
// + 1,600 swatches = 2,000 widgets.
void build_frame(Frame& frame, const Scene& scene, const TextMeasure& m) {
  for (int i = 0; i < 100; ++i) {
    ControlSpec button;
    button.id = WidgetId::indexed(WidgetKind::ComboItem, static_cast<std::uint32_t>(i));
    button.content = std::string_view(scene.labels[static_cast<std::size_t>(i)]);
    button.hovered = i == 7;
    button.centred = true;
    const float x = static_cast<float>(i % 10) * 120.0f;
    const float y = static_cast<float>(i / 10) * 32.0f;
    paint_control(frame, button, {x, y, x + 116, y + 28}, m);
  }
  for (int i = 0; i < 100; ++i) {
    ControlSpec icon;
    icon.id = WidgetId::tool(static_cast<ToolId>(i % 60));
    icon.content = static_cast<IconId>(i % 80);
    icon.tooltip = &tooltip;
    icon.state = i % 9 == 0 ? ControlState::On : ControlState::Plain;
    if (i % 5 == 0) icon.swatch = ControlSwatch{"#D93025"};
    const float x = static_cast<float>(i) * 34.0f;
    paint_control(frame, icon, {x, 330, x + 32, 362}, m);
  }
  for (int i = 0; i < 100; ++i) {
    const float y = 370.0f + static_cast<float>(i) * 20.0f;
    paint_label_fitted(
        frame, {scene.labels[static_cast<std::size_t>(i + 100)], ThemeToken::Text, TextStyle::BodyMedium},
        {0, y, 150, y + 20}, "\u2026", m);
  }
  for (int i = 0; i < 50; ++i) {
    // A text field's box: background, border, text and its hit region.
    const float y = 370.0f + static_cast<float>(i) * 28.0f;
    const Rect field{200, y, 400, y + 24};
    frame_push_fill(frame, field, ThemeToken::ControlBackground, m.scale_px(4));
    frame_push_stroke(frame, field, ThemeToken::Border, m.scale_px(1), m.scale_px(4));
    frame_push_text(frame,
                    {scene.labels[static_cast<std::size_t>(i)], ThemeToken::Text, TextStyle::BodyMedium},
                    field, field.x0 + m.scale_px(6), m);
    frame_push_hit(frame, field,
                   WidgetId::indexed(WidgetKind::ParaDialogField, static_cast<std::uint32_t>(i % 4)));
  }
  for (int i = 0; i < 50; ++i) {
    const float y = 370.0f + static_cast<float>(i) * 24.0f;
    paint_checkbox(frame,
                   {WidgetId::pref({PrefKind::DeriveSwatch, {}, static_cast<std::uint8_t>(i)}), "Option",
                    true, false, static_cast<CheckState>(i % 3)},
                   {420, y, 600, y + 24}, m);
  }
  frame_begin_overlay(frame);
  frame_push_shadow(frame, {640, 360, 640 + 40 * 22, 360 + 40 * 22}, m.scale_px(8));
  for (int row = 0; row < 40; ++row) {
    for (int col = 0; col < 40; ++col) {
      const auto index = static_cast<std::size_t>(row * 40 + col);
      const float x = 640.0f + static_cast<float>(col) * 22.0f;
      const float y = 360.0f + static_cast<float>(row) * 22.0f;
      const Rect r{x, y, x + 20, y + 20};
      frame_push_swatch(frame, r, scene.swatches[index % scene.swatches.size()], index == 5, index == 77, m);
      frame_push_hit(frame, r,
                     WidgetId::indexed(WidgetKind::PickerStandard, static_cast<std::uint32_t>(index % 256)));
    }
  }
}

void BM_FrameOf2000Widgets(benchmark::State& state) {
  const Scene scene;
  const FixedMeasure measure(1.0f, 8.0f);
  const OverlayStack overlays{{PopupKind::ColourPicker}, ModalKind::None};
  std::size_t commands = 0;
  // Two frames alternate, as in the application: the one being built and the
  // last one, which answers hit tests meanwhile.
  std::array<Frame, 2> frames;
  std::size_t turn = 0;
  for (auto _ : state) {
    Frame& frame = frames[turn++ % 2];
    frame_restart(frame, WidgetId::plain(WidgetKind::PickerHex));
    build_frame(frame, scene, measure);
    benchmark::DoNotOptimize(frame_topmost_hit(frame, 700, 400));
    std::vector<FocusCandidate> candidates;
    for (const HitRegion& region : frame_overlay_regions(frame)) {
      if (widget_id_in_group(overlays, FocusLayer::Popup, 3, region.id))
        focus_list_add(region.id, candidates);
    }
    benchmark::DoNotOptimize(focus_order_sorted(candidates));
    commands = frame.commands.size();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_FrameOf2000Widgets)->Unit(benchmark::kMicrosecond);

// The same with a new frame every time, which pays for growing its lists.
void BM_FrameOf2000WidgetsFreshFrame(benchmark::State& state) {
  const Scene scene;
  const FixedMeasure measure(1.0f, 8.0f);
  for (auto _ : state) {
    Frame frame = frame_start(WidgetId::plain(WidgetKind::PickerHex));
    build_frame(frame, scene, measure);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_FrameOf2000WidgetsFreshFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
