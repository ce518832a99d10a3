// deps: viewer-render viewer-ui-painter dozu-du
// One full 1920 × 1080 frame of a typical screen painted on the CPU: a
// canvas texture behind the page, the page, a toolbar of 40 icons, a side
// panel with tabs and a splitter, 200 labels and a pop-up menu with its
// shadow. The steady state is what a redraw costs (stamps, sprites and the
// texture cached); the first frame pays for shaping and making them. For
// comparison the same frame with every label drawn glyph by glyph, as a
// painter without stamps would.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dozu_du/frame.hpp"
#include "dozu_du/texture.hpp"
#include "dozu_du/texture_id.hpp"
#include "fonts/font_db.hpp"
#include "viewer/render/canvas_texture_cache.hpp"
#include "viewer/render/frame_geometry.hpp"
#include "viewer/render/frame_paint.hpp"
#include "viewer/render/glyph_raster.hpp"
#include "viewer/ui/painter/panel_chrome.hpp"

namespace {

using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
namespace cmd = dozu_du::cmd;
namespace painter_ns = viewer::ui::painter;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr float kPageLeft = 552.0f;
constexpr float kPageWidth = 816.0f;

painter_ns::Painter make_painter() {
  dozu_du::Theme theme = dozu_du::defaults().light;
  theme.canvas_texture = dozu_du::canonical_texture_id("ha-long-bay");
  velm_layout::LayoutFonts fonts;
  fonts.font_db = fonts::load_font_files({});
  return painter_ns::Painter(theme, 1.0f, std::move(fonts));
}

std::vector<dozu_du::DrawCmd> typical_screen(const painter_ns::Painter& painter) {
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  const auto push = [&](dozu_du::DrawCmd c) { dozu_du::frame_push_command(frame, std::move(c)); };
  push(cmd::DocRect{{kPageLeft, 90.0f, kPageLeft + kPageWidth, 1080.0f}, dozu_du::Rgba{255, 255, 255}});
  // Toolbar with 40 icons.
  push(cmd::Rect{{0.0f, 0.0f, 1920.0f, 56.0f}, ThemeToken::ElevatedSurfaceBackground, 0.0f});
  push(cmd::Rect{{0.0f, 56.0f, 1920.0f, 57.0f}, ThemeToken::BorderSubtle, 0.0f});
  for (int i = 0; i < 40; ++i) {
    const float x = 12.0f + static_cast<float>(i) * 44.0f;
    if (i % 9 == 0) push(cmd::StateLayer{{x - 4, 8.0f, x + 36, 48.0f}, ThemeToken::Text, {}, 6.0f});
    push(cmd::Icon{{x, 12.0f, x + 32.0f, 44.0f},
                   static_cast<dozu_du::IconId>(i * 2 % dozu_du::kIconCount),
                   ThemeToken::Text});
  }
  // Side panel with tabs and its splitter.
  push(cmd::Rect{{0.0f, 57.0f, 320.0f, 1080.0f}, ThemeToken::PanelBackground, 0.0f});
  Rect cursor{0.0f, 57.0f, 320.0f, 1080.0f};
  const painter_ns::TabItem tabs[] = {
      {dozu_du::WidgetId::sidebar_tab(dozu_du::SidebarTabId::Outline), "Outline"},
      {dozu_du::WidgetId::sidebar_tab(dozu_du::SidebarTabId::Pages), "Pages"},
      {dozu_du::WidgetId::sidebar_tab(dozu_du::SidebarTabId::Find), "Find"}};
  painter_ns::paint_tab_row(frame, cursor, tabs, 0, {}, painter);
  painter_ns::paint_splitter_handle(frame, {314.0f, 57.0f, 320.0f, 1080.0f}, dozu_du::Side::Left, {},
                                    painter);
  // 200 labels: 100 in the panel's two columns, 100 over the page.
  for (int i = 0; i < 200; ++i) {
    const bool panel = i < 100;
    const float x = panel ? 16.0f + static_cast<float>(i % 2) * 150.0f : kPageLeft + 60.0f + (i % 2) * 360.0f;
    const float y = panel ? 120.0f + static_cast<float>(i / 2) * 19.0f
                          : 140.0f + static_cast<float>((i - 100) / 2) * 18.0f;
    push(cmd::Text{{x, y},
                   (panel ? "Heading " : "Paragraph text ") + std::to_string(i),
                   i % 7 == 0 ? ThemeToken::TextMuted : ThemeToken::Text,
                   panel ? TextStyle::BodyMedium : TextStyle::LabelLarge});
  }
  // A pop-up menu.
  dozu_du::frame_begin_overlay(frame);
  dozu_du::frame_push_shadow(frame, {900.0f, 300.0f, 1140.0f, 520.0f}, 8.0f);
  push(cmd::FocusRing{{908.0f, 312.0f, 1132.0f, 340.0f}});
  return std::move(frame.commands);
}

void paint_once(const std::vector<dozu_du::DrawCmd>& commands, viewer::render::FramePixmap& target,
                const painter_ns::Painter& painter) {
  target.clear(0xFFE6E2DCu);
  if (const auto texture =
          viewer::render::paint_canvas_texture(painter, kWidth, kHeight, kPageLeft, kPageWidth)) {
    viewer::render::draw_sprite(target.cairo(), **texture, 0, 0);
  }
  viewer::render::paint_frame_cpu(commands, target, painter);
}

void BM_TypicalFrameSteady(benchmark::State& state) {
  const painter_ns::Painter painter = make_painter();
  const std::vector<dozu_du::DrawCmd> commands = typical_screen(painter);
  auto target = viewer::render::FramePixmap::make(kWidth, kHeight);
  paint_once(commands, *target, painter);
  for (auto _ : state) {
    paint_once(commands, *target, painter);
    benchmark::DoNotOptimize(target->words().data());
  }
  state.counters["commands"] = static_cast<double>(commands.size());
}
BENCHMARK(BM_TypicalFrameSteady)->Unit(benchmark::kMillisecond);

void BM_TypicalFrameFirst(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const painter_ns::Painter painter = make_painter();
    const std::vector<dozu_du::DrawCmd> commands = typical_screen(painter);
    auto target = viewer::render::FramePixmap::make(kWidth, kHeight);
    state.ResumeTiming();
    paint_once(commands, *target, painter);
    benchmark::DoNotOptimize(target->words().data());
  }
}
BENCHMARK(BM_TypicalFrameFirst)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same frame with every label's glyphs filled on every paint.
void BM_TypicalFrameGlyphByGlyph(benchmark::State& state) {
  const painter_ns::Painter painter = make_painter();
  std::vector<dozu_du::DrawCmd> commands = typical_screen(painter);
  std::vector<cmd::Text> labels;
  std::erase_if(commands, [&](const dozu_du::DrawCmd& c) {
    if (const auto* text = std::get_if<cmd::Text>(&c)) {
      labels.push_back(*text);
      return true;
    }
    return false;
  });
  auto target = viewer::render::FramePixmap::make(kWidth, kHeight);
  std::vector<std::size_t> runs;
  {
    auto engine = painter.engine().borrow_mut();
    for (const cmd::Text& label : labels)
      runs.push_back(painter_ns::shape_ui_run(*engine, label.s, label.role));
  }
  paint_once(commands, *target, painter);
  for (auto _ : state) {
    paint_once(commands, *target, painter);
    auto engine = painter.engine().borrow();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const dozu_du::Rgba c = painter.theme().color(labels[i].col);
      const viewer::render::Paint paint{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
      viewer::render::fill_glyphs(target->cairo(), engine->faces, engine->ui_runs[runs[i]].glyphs, paint,
                                  painter.k(), labels[i].at.x, labels[i].at.y);
    }
    benchmark::DoNotOptimize(target->words().data());
  }
}
BENCHMARK(BM_TypicalFrameGlyphByGlyph)->Unit(benchmark::kMillisecond);

// Painting one texture for the full frame, as a theme change or a resize
// does once.
void BM_TexturePaint(benchmark::State& state) {
  const std::string_view id = dozu_du::kCanvasTextureIds[static_cast<std::size_t>(state.range(0))];
  const auto paint = *dozu_du::texture_painter(id);
  for (auto _ : state) {
    dozu_du::Pixmap pixmap = paint(kWidth, kHeight, 0xFFDCE2E6u, kPageLeft, kPageWidth, 1.0f);
    benchmark::DoNotOptimize(pixmap.rgba.data());
  }
  state.SetLabel(std::string(id));
}
BENCHMARK(BM_TexturePaint)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
