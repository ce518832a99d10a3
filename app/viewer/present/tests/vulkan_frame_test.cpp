// The Vulkan layer on whatever Vulkan device the machine has (lavapipe
// where there is no GPU), and the OpenGL ES back end (llvmpipe): a frame of
// every draw command kind rendered on the GPU against the same frame painted
// on the CPU, offscreen. Skips when no device or context can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "../../render/tests/render_fixture.hpp"
#include "viewer/present/gles_gpu.hpp"
#include "viewer/present/vulkan_gpu.hpp"

// Mesa's drivers keep a few allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\nleak:libLLVM\nleak:libvulkan.so\nleak:libdbus-1.so\n"
         "leak:libEGL_mesa.so\nleak:libgallium\nleak:libglapi.so\nleak:libEGL.so\nleak:swrast_dri.so\n";
}

namespace viewer::present {
namespace {

using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
namespace cmd = dozu_du::cmd;

// One device for the whole test program, never released: the loader would
// otherwise unload the driver before its leftovers can be told apart.
VulkanGpu* offscreen_gpu(std::string& why) {
  static VulkanGpu* gpu = nullptr;
  static std::string error;
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto made = VulkanGpu::create_instance(nullptr);
    if (!made) {
      error = display(made.error());
    } else if (auto facts = (*made)->pick_adapter(); !facts) {
      error = display(facts.error());
    } else if (auto device = (*made)->create_device(); !device) {
      error = display(device.error());
    } else if (auto blitter = (*made)->create_blitter(); !blitter) {
      error = display(blitter.error());
    } else if (auto renderer = (*made)->create_renderer(); !renderer) {
      error = display(renderer.error());
    } else {
      gpu = made->release();
    }
  }
  why = error;
  return gpu;
}

std::vector<dozu_du::DrawCmd> sample_frame() {
  return {
      cmd::Rect{{0.0f, 0.0f, 220.0f, 300.0f}, ThemeToken::PanelBackground, 0.0f},
      cmd::Text{{16.0f, 40.0f}, "Headings", ThemeToken::Text, TextStyle::TitleSmall},
      cmd::StateLayer{{8.0f, 50.0f, 206.0f, 74.0f}, ThemeToken::Text, dozu_du::InteractionState::Hover, 4.0f},
      cmd::DottedRule{{16.0f, 90.0f, 200.0f, 92.0f}, ThemeToken::BorderSubtle},
      cmd::Rect{{230.5f, 8.0f, 630.0f, 48.0f}, ThemeToken::ElevatedSurfaceBackground, 8.0f},
      cmd::Border{{230.0f, 8.0f, 630.0f, 48.0f}, ThemeToken::Border, 1.0f, 8.0f},
      cmd::Icon{{238.0f, 14.0f, 266.0f, 42.0f}, dozu_du::IconId::Bold, ThemeToken::Text},
      cmd::FocusRing{{238.0f, 14.0f, 266.0f, 42.0f}},
      cmd::Swatch{{430.0f, 16.0f, 454.0f, 40.0f}, dozu_du::Rgba{255, 221, 0}, true},
      cmd::Text{{530.0f, 34.0f}, "Save", ThemeToken::Accent, TextStyle::LabelLarge},
      cmd::DocRect{{300.0f, 70.0f, 560.0f, 290.0f}, dozu_du::Rgba{255, 255, 255}},
      cmd::DocText{{320.0f, 110.0f},
                   "Quarterly total",
                   dozu_du::DocFont{"Inter 18pt", 14.0f, true},
                   std::nullopt,
                   true},
      cmd::Shadow{{420.0f, 150.0f, 620.0f, 280.0f}, 8.0f},
      cmd::Rect{{420.0f, 150.0f, 620.0f, 280.0f}, ThemeToken::ElevatedSurfaceBackground, 8.0f},
      cmd::Text{{436.0f, 180.0f}, "Copy", ThemeToken::Text, TextStyle::BodyMedium},
  };
}

// The frame of every command kind rendered by `gpu` against the CPU painter:
// both pictures go to the test folder; the differing pixels are counted.
void compare_with_the_cpu_painter(GpuBackend& gpu, const char* name) {
  constexpr std::uint32_t kW = 640;
  constexpr std::uint32_t kH = 300;
  const auto painter = render::testing::interface_painter(1.0f);
  const std::vector<dozu_du::DrawCmd> commands = sample_frame();
  const dozu_du::Rgba desk = painter.theme().color(ThemeToken::DocumentCanvas);

  render::FramePixmap cpu = render::testing::frame(kW, kH);
  cpu.clear(0xFF000000u | (std::uint32_t{desk.r} << 16) | (std::uint32_t{desk.g} << 8) | desk.b);
  render::paint_frame_cpu(commands, cpu, painter);

  render::GpuScene scene;
  std::vector<dozu_du::DrawCmd> fallback;
  render::build_gpu_scene(scene, commands, painter, fallback);
  EXPECT_TRUE(fallback.empty());
  ASSERT_TRUE(gpu.ensure_source(kW, kH));
  const ScratchBudgets budgets = kBudgetCeilings;
  const auto rendered =
      gpu.render(scene, budgets, {desk.r / 255.0f, desk.g / 255.0f, desk.b / 255.0f, 1.0f}, true);
  ASSERT_TRUE(rendered) << display(rendered.error());
  ASSERT_TRUE(rendered->has_value());
  EXPECT_EQ((*rendered)->used[4], scene.items.size()) << "one primitive per scene item";
  EXPECT_EQ((*rendered)->failed, 0u);
  const auto words = gpu.read_source();
  ASSERT_TRUE(words) << display(words.error());

  // Both pictures go to the test folder for looking at.
  render::FramePixmap shown = render::testing::frame(kW, kH);
  render::draw_sprite(shown.cairo(), ui::painter::SpritePixels{kW, kH, *words}, 0, 0);
  render::testing::write_png(shown, fmt::format("{}_frame_gpu.png", name));
  render::testing::write_png(cpu, fmt::format("{}_frame_cpu.png", name));
  const std::vector<std::uint32_t>& reference = cpu.words();
  std::size_t differing = 0;
  std::uint32_t worst = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    std::uint32_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((reference[i] >> shift) & 0xFF);
      const int b = static_cast<int>(((*words)[i] >> shift) & 0xFF);
      d = std::max<std::uint32_t>(d, static_cast<std::uint32_t>(std::abs(a - b)));
    }
    worst = std::max(worst, d);
    if (d > 8) ++differing;
  }
  ::testing::Test::RecordProperty("differing_pixels", static_cast<int>(differing));
  ::testing::Test::RecordProperty("worst_channel_difference", static_cast<int>(worst));
  std::printf("%s GPU vs CPU: %zu of %zu pixels differ by more than 8 (worst %u)\n", name, differing,
              reference.size(), worst);
  // Shapes' edges and corners are estimated, not traced: a thin line of
  // pixels around curves may differ; flat areas, images and text are equal.
  EXPECT_LT(differing, reference.size() / 200) << "more than 0.5 % of the pixels differ";
  EXPECT_EQ((*words)[std::size_t{200} * kW + 400], reference[std::size_t{200} * kW + 400]) << "page interior";
  EXPECT_EQ((*words)[std::size_t{5} * kW + 5], reference[std::size_t{5} * kW + 5]) << "panel";
}

TEST(VulkanFrame, MatchesTheCpuPainterWithinAntiAliasing) {
  std::string why;
  VulkanGpu* gpu = offscreen_gpu(why);
  if (gpu == nullptr) GTEST_SKIP() << "no usable Vulkan device: " << why;
  compare_with_the_cpu_painter(*gpu, "vulkan");
}

// A frame of damaged boxes over a picture that changed there (a box with a
// rounded rectangle over it, one of the picture alone, one where nothing is
// drawn but the base colour) comes out as the whole frame rendered afresh;
// an empty list of boxes keeps every pixel.
TEST(VulkanFrame, DamagedBoxesRenderAsTheWholeFrame) {
  std::string why;
  VulkanGpu* gpu = offscreen_gpu(why);
  if (gpu == nullptr) GTEST_SKIP() << "no usable Vulkan device: " << why;
  constexpr std::uint32_t kSide = 96;
  ASSERT_TRUE(gpu->ensure_source(kSide, kSide));
  ASSERT_TRUE(gpu->ensure_doc_texture(64, 64));
  std::vector<std::uint32_t> picture(64 * 64);
  for (std::uint32_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | (i * 2654435761u >> 8);
  const auto scene_over = [] {
    render::GpuScene scene;
    scene.items.emplace_back(render::SceneDocImage{8, 8});
    render::scene_fill_rounded_rect(scene, {20.0f, 20.0f, 50.0f, 40.0f}, {0.2f, 0.4f, 0.9f, 0.5f}, 6.0f);
    return scene;
  };
  const render::SceneColour base{0.3f, 0.3f, 0.3f, 1.0f};
  const auto render_whole = [&] {
    gpu->next_frame_damage(std::nullopt);
    EXPECT_TRUE(gpu->render(scene_over(), kBudgetCeilings, base, false));
    const auto words = gpu->read_source();
    EXPECT_TRUE(words);
    return words.value_or(std::vector<std::uint32_t>{});
  };
  ASSERT_TRUE(gpu->upload_doc({picture.data(), 64, 64, 64}, 64, 64));
  render_whole();
  // The picture changes in two boxes (its pixels), the window in those and
  // in one outside the picture.
  const std::vector<render::PixelBox> changed{{10, 10, 40, 30}, {48, 50, 64, 64}};
  for (const render::PixelBox& box : changed) {
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
      for (std::int32_t x = box.x0; x < box.x1; ++x)
        picture[static_cast<std::size_t>(y) * 64 + x] ^= 0x00FFFFFFu;
    }
  }
  ASSERT_TRUE(gpu->upload_doc_boxes({picture.data(), 64, 64, 64}, 64, 64, changed));
  gpu->next_frame_damage(std::vector<render::PixelBox>{{18, 18, 48, 38}, {56, 58, 72, 72}, {80, 2, 94, 20}});
  ASSERT_TRUE(gpu->render(scene_over(), kBudgetCeilings, base, false));
  const auto in_part = gpu->read_source();
  ASSERT_TRUE(in_part) << display(in_part.error());
  gpu->next_frame_damage(std::vector<render::PixelBox>{});
  ASSERT_TRUE(gpu->render(scene_over(), kBudgetCeilings, base, false));
  const auto unchanged = gpu->read_source();
  ASSERT_TRUE(unchanged) << display(unchanged.error());
  const std::vector<std::uint32_t> whole = render_whole();
  ASSERT_EQ(in_part->size(), whole.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) differing += (*in_part)[i] != whole[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u) << "pixels of the frame of boxes that differ from the whole frame";
  EXPECT_EQ(*unchanged, *in_part) << "a frame with no damaged box changes nothing";
}

// A scrolled picture (its area moved up, then down, by whole pixels) moved
// in the document texture and in the source, with only what came into view
// and a changed box sent and rendered, comes out as the new picture
// uploaded and rendered whole; a move the texture cannot make is refused.
TEST(VulkanFrame, AScrolledPictureMovedOnTheDeviceEqualsTheWholeFrame) {
  std::string why;
  VulkanGpu* gpu = offscreen_gpu(why);
  if (gpu == nullptr) GTEST_SKIP() << "no usable Vulkan device: " << why;
  constexpr std::uint32_t kW = 80;
  constexpr std::uint32_t kH = 72;
  ASSERT_TRUE(gpu->ensure_source(kW, kH));
  ASSERT_TRUE(gpu->ensure_doc_texture(kW, kH));
  // A tall page of distinct pixels; the window shows rows from `top` in an
  // area between two fixed bands (rows 0-7 and 64-71).
  std::vector<std::uint32_t> tall(std::size_t{kW} * 400);
  for (std::uint32_t i = 0; i < tall.size(); ++i) tall[i] = 0xFF000000u | (i * 2654435761u >> 8);
  const render::ScrolledArea band{0, 8, static_cast<std::int32_t>(kW), 64, 0, 0};
  const auto picture_at = [&](std::int32_t top, std::uint32_t mark) {
    std::vector<std::uint32_t> picture(std::size_t{kW} * kH, 0xFF405060u ^ mark);
    for (std::int32_t y = band.y0; y < band.y1; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x)
        picture[static_cast<std::size_t>(y) * kW + x] =
            tall[static_cast<std::size_t>(y - band.y0 + top) * kW + x];
    }
    return picture;
  };
  const render::SceneColour base{0.3f, 0.3f, 0.3f, 1.0f};
  render::GpuScene scene;
  scene.items.emplace_back(render::SceneDocImage{0, 0});
  const auto whole_render = [&](const std::vector<std::uint32_t>& picture) {
    EXPECT_TRUE(gpu->upload_doc({picture.data(), kW, kH, kW}, kW, kH));
    gpu->next_frame_shift(std::nullopt);
    gpu->next_frame_damage(std::nullopt);
    EXPECT_TRUE(gpu->render(scene, kBudgetCeilings, base, false));
    return gpu->read_source().value_or(std::vector<std::uint32_t>{});
  };
  std::int32_t top = 100;
  whole_render(picture_at(top, 0));
  struct Step {
    const char* name;
    std::int32_t dy;
  };
  const Step steps[] = {{"down 13", 13}, {"down 40", 40}, {"up 7", -7}, {"up 55", -55}};
  std::uint32_t mark = 0;
  for (const Step& step : steps) {
    top += step.dy;
    mark ^= 0x00101010u;  // the fixed bands change too
    const std::vector<std::uint32_t> picture = picture_at(top, mark);
    render::ScrolledArea area = band;
    area.dy = step.dy;
    std::vector<render::PixelBox> boxes{
        {0, 0, static_cast<std::int32_t>(kW), band.y0},
        {0, band.y1, static_cast<std::int32_t>(kW), static_cast<std::int32_t>(kH)}};
    boxes.push_back(step.dy > 0
                        ? render::PixelBox{0, band.y1 - step.dy, static_cast<std::int32_t>(kW), band.y1}
                        : render::PixelBox{0, band.y0, static_cast<std::int32_t>(kW), band.y0 - step.dy});
    ASSERT_TRUE(gpu->shift_doc(area)) << step.name;
    ASSERT_TRUE(gpu->upload_doc_boxes({picture.data(), kW, kH, kW}, kW, kH, boxes)) << step.name;
    gpu->next_frame_shift(area);
    gpu->next_frame_damage(boxes);
    ASSERT_TRUE(gpu->render(scene, kBudgetCeilings, base, false)) << step.name;
    const auto moved = gpu->read_source();
    ASSERT_TRUE(moved) << display(moved.error());
    const std::vector<std::uint32_t> whole = whole_render(picture);
    ASSERT_EQ(moved->size(), whole.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differing += (*moved)[i] != whole[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << step.name << ": pixels of the moved frame that differ from the whole one";
  }
  render::ScrolledArea outside = band;
  outside.y1 = static_cast<std::int32_t>(kH) + 1;
  outside.dy = 4;
  EXPECT_FALSE(gpu->shift_doc(outside)) << "an area past the texture's edge";
}

// One OpenGL ES context for the test program, offscreen (Mesa's surfaceless
// platform: no display needed), never released, as for Vulkan.
GlesGpu* offscreen_gles(std::string& why) {
  static GlesGpu* gpu = nullptr;
  static std::string error;
  static bool tried = false;
  if (!tried) {
    tried = true;
    ::setenv("EGL_PLATFORM", "surfaceless", 0);
    auto made = GlesGpu::create(nullptr);
    if (made) {
      gpu = made->release();
    } else {
      error = display(made.error());
    }
  }
  why = error;
  return gpu;
}

TEST(GlesFrame, MatchesTheCpuPainterWithinAntiAliasing) {
  std::string why;
  GlesGpu* gpu = offscreen_gles(why);
  if (gpu == nullptr) GTEST_SKIP() << "no usable OpenGL ES context: " << why;
  EXPECT_EQ(gpu->facts().backend, "Gl");
  compare_with_the_cpu_painter(*gpu, "gles");
}

TEST(GlesFrame, DocumentPictureLandsTopLeftAndReadsBackTopDown) {
  std::string why;
  GlesGpu* gpu = offscreen_gles(why);
  if (gpu == nullptr) GTEST_SKIP() << "no usable OpenGL ES context: " << why;
  ASSERT_TRUE(gpu->ensure_source(64, 48));
  // A 16 × 8 picture, its top half red and bottom half blue, in rows 20 words apart.
  std::vector<std::uint32_t> picture(20 * 8, 0xFF00FF00);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) picture[y * 20 + x] = y < 4 ? 0xFFFF0000 : 0xFF0000FF;
  }
  ASSERT_TRUE(gpu->ensure_doc_texture(16, 8));
  ASSERT_TRUE(gpu->upload_doc({picture.data(), 16, 8, 20}, 16, 8));
  render::GpuScene scene;
  scene.items.emplace_back(render::SceneDocImage{30, 10});
  render::scene_fill_rounded_rect(scene, {0.0f, 0.0f, 8.0f, 4.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_TRUE(gpu->render(scene, kBudgetCeilings, {1.0f, 1.0f, 1.0f, 1.0f}, false));
  const auto words = gpu->read_source();
  ASSERT_TRUE(words) << display(words.error());
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return (*words)[std::size_t{y} * 64 + x]; };
  EXPECT_EQ(at(2, 1), 0xFF000000u) << "the black bar at the top-left";
  EXPECT_EQ(at(2, 40), 0xFFFFFFFFu) << "the base colour below it";
  EXPECT_EQ(at(31, 11), 0xFFFF0000u) << "the picture's top row";
  EXPECT_EQ(at(45, 17), 0xFF0000FFu) << "its bottom row";
  EXPECT_EQ(at(47, 12), 0xFFFFFFFFu) << "the row padding is not drawn";
}

TEST(GlesLoader, AMissingLibraryOrCommandIsNamed) {
  const auto absent = GlesGpu::create(nullptr, "libEGL-absent.so.1");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind, PresentErrorKind::LibraryMissing);
  EXPECT_EQ(display(absent.error()).find("gles: cannot open libEGL-absent.so.1 ("), 0u) << display(absent.error());
  const auto not_egl = GlesGpu::create(nullptr, "libz.so.1");
  ASSERT_FALSE(not_egl);
  EXPECT_EQ(not_egl.error().kind, PresentErrorKind::CommandMissing);
  EXPECT_EQ(display(not_egl.error()), "gles: libz.so.1 has no command eglGetProcAddress");
}

TEST(GlesDevice, SoftwareRasterisersAreCpuAdapters) {
  struct Row {
    const char* renderer;
    const char* type;
  };
  const Row rows[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", "Cpu"},
                      {"softpipe", "Cpu"},
                      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Other"},
                      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", "Other"}};
  for (const Row& row : rows) EXPECT_EQ(gles_device_type(row.renderer), row.type) << row.renderer;
}

TEST(EglErrorName, KnownCodesByNameOthersByNumber) {
  EXPECT_EQ(egl_error_name(0x3009), "EGL_BAD_MATCH");
  EXPECT_EQ(egl_error_name(0x300E), "EGL_CONTEXT_LOST");
  EXPECT_EQ(egl_error_name(0x1234), "EGL error 0x1234");
}

TEST(VulkanFrame, TooManyPrimitivesForTheBudgetAreReportedNotOverrun) {
  std::string why;
  VulkanGpu* gpu = offscreen_gpu(why);
  if (gpu == nullptr) GTEST_SKIP() << "no usable Vulkan device: " << why;
  ASSERT_TRUE(gpu->ensure_source(64, 64));
  render::GpuScene scene;
  for (int i = 0; i < 40; ++i) {
    render::scene_fill_rounded_rect(scene, {static_cast<float>(i), 0.0f, static_cast<float>(i + 1), 64.0f},
                                    {1.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  }
  ScratchBudgets budgets = kBudgetCeilings;
  budgets[4] = 16;  // room for 16 primitives
  const auto rendered = gpu->render(scene, budgets, {1.0f, 1.0f, 1.0f, 1.0f}, true);
  ASSERT_TRUE(rendered) << display(rendered.error());
  ASSERT_TRUE(rendered->has_value());
  EXPECT_EQ((*rendered)->used[4], 40u);
  const auto words = gpu->read_source();
  ASSERT_TRUE(words);
  EXPECT_EQ((*words)[10], 0xFFFF0000u) << "drawn within the budget";
  EXPECT_EQ((*words)[30], 0xFFFFFFFFu) << "beyond the budget: left out, nothing overrun";
}

}  // namespace
}  // namespace viewer::present

namespace viewer::present {
namespace {

TEST(VulkanLoader, AMissingLoaderOrCommandIsNamed) {
  const auto absent = VulkanGpu::create_instance(nullptr, "libvulkan-absent.so.1");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind, PresentErrorKind::LibraryMissing);
  EXPECT_EQ(display(absent.error()).find("vulkan: cannot open libvulkan-absent.so.1 ("), 0u)
      << display(absent.error());
  // A library that is not a Vulkan loader lacks its first command.
  const auto not_vulkan = VulkanGpu::create_instance(nullptr, "libz.so.1");
  ASSERT_FALSE(not_vulkan);
  EXPECT_EQ(not_vulkan.error().kind, PresentErrorKind::CommandMissing);
  EXPECT_EQ(display(not_vulkan.error()), "vulkan: libz.so.1 has no command vkGetInstanceProcAddr");
}

}  // namespace
}  // namespace viewer::present
