// The Vulkan presenter on a software device in a window of a private X
// server: frames of the picture alone, whole, in a few changed boxes (sent
// inside the requests) and in many (sent through the memory shared with the
// server), in turns, each leaving the window holding exactly the picture,
// and the device's source holding it after them; a picture narrower than
// the window beside the presenter's grey, and the whole picture after it.
// Skips without Xvfb, a Vulkan window or a software Vulkan device.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "velm_test_support/private_display.hpp"
#include "viewer/present/gpu_presenter.hpp"
#include "viewer/present/x11_pixels.hpp"

namespace viewer::present {
namespace {

constexpr std::uint32_t kWindowWide = 640;
constexpr std::uint32_t kWindowHigh = 400;

std::uint32_t window_colour(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  return 0xFF000000u | ((x * 3 + seed * 41) & 0xFF) << 16 | ((y * 7 + seed * 13) & 0xFF) << 8 |
         ((x + y + seed * 5) & 0xFF);
}

// The pixels where the 24 bits of the window's (or the source's) words
// differ from the picture's.
std::size_t pixels_off(std::span<const std::uint32_t> shown, const std::vector<std::uint32_t>& picture) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < picture.size() && i < shown.size(); ++i)
    count += (shown[i] & 0x00FFFFFFu) != (picture[i] & 0x00FFFFFFu) ? 1 : 0;
  return count + (shown.size() != picture.size() ? picture.size() : 0);
}

std::size_t pixels_off(const ShownPixels& shown, const std::vector<std::uint32_t>& picture) {
  return pixels_off(std::span<const std::uint32_t>(shown.words), picture);
}

struct BoxFrame {
  const char* name;
  std::vector<render::PixelBox> boxes;  // empty: the whole picture
};

// The window of a private X server and its Vulkan presenter on a software
// device, made once for the tests of this file; none (with why) where they
// cannot be had.
struct VulkanWindowSetUp {
  GpuPresenter* presenter = nullptr;
  std::string missing;
};

const VulkanWindowSetUp& vulkan_window() {
  static const VulkanWindowSetUp made = [] {
    VulkanWindowSetUp out;
    // The server, the device and its window stay for the life of the
    // process: the loader would otherwise unload the driver before its
    // leftovers can be told apart.
    static velm_test_support::PrivateDisplay server;
    if (server.display().empty()) {
      out.missing = "no Xvfb";
      return out;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      out.missing = std::string("no video: ") + SDL_GetError();
      return out;
    }
    SDL_Window* window = SDL_CreateWindow("vulkan window", 0, 0, kWindowWide, kWindowHigh,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_VULKAN);
    if (window == nullptr) {
      out.missing = std::string("no Vulkan window: ") + SDL_GetError();
      return out;
    }
    auto presenter = gpu_presenter_new(window, false, true);
    if (!presenter) {
      out.missing = "no Vulkan presenter: " + display(presenter.error());
      return out;
    }
    if ((*presenter)->facts.device_type != "Cpu" || (*presenter)->facts.backend != "Vulkan") {
      out.missing = "not a software Vulkan device: " + gpu_adapter_line((*presenter)->facts);
      presenter->release();
      return out;
    }
    out.presenter = presenter->release();
    gpu_reconfigure(*out.presenter, kWindowWide, kWindowHigh);
    return out;
  }();
  return made;
}

// A window-sized picture painted box by box, and its frames.
struct WindowPicture {
  GpuPresenter& presenter;
  std::vector<std::uint32_t> words = std::vector<std::uint32_t>(std::size_t{kWindowWide} * kWindowHigh);

  void paint(std::span<const render::PixelBox> boxes, std::uint32_t seed) {
    for (const render::PixelBox& box : boxes) {
      for (auto y = static_cast<std::uint32_t>(box.y0); y < static_cast<std::uint32_t>(box.y1); ++y) {
        for (auto x = static_cast<std::uint32_t>(box.x0); x < static_cast<std::uint32_t>(box.x1); ++x)
          words[std::size_t{y} * kWindowWide + x] = window_colour(x, y, seed);
      }
    }
  }
  void show(std::optional<std::span<const render::PixelBox>> damage,
            std::optional<render::ScrolledArea> scroll = std::nullopt, std::int32_t x = 0,
            std::int32_t y = 0) {
    present_layers(presenter, {.doc = {words.data(), kWindowWide, kWindowHigh, kWindowWide},
                               .doc_x = x,
                               .doc_y = y,
                               .doc_dirty = true,
                               .doc_damage = damage,
                               .doc_scroll = scroll});
  }
  // Moves the pixels of the area as a scroll does (what was at y + dy goes
  // to y) and paints the band it leaves; that band.
  render::PixelBox move(const render::ScrolledArea& area, std::uint32_t seed) {
    const auto row = [&](std::int32_t y) { return words.begin() + std::int64_t{y} * kWindowWide; };
    for (std::int32_t i = 0; i < area.y1 - area.y0 - std::abs(area.dy); ++i) {
      const std::int32_t y = area.dy > 0 ? area.y0 + i : area.y1 - 1 - i;
      std::copy(row(y + area.dy) + area.x0, row(y + area.dy) + area.x1, row(y) + area.x0);
    }
    const render::PixelBox band = area.dy > 0
                                      ? render::PixelBox{area.x0, area.y1 - area.dy, area.x1, area.y1}
                                      : render::PixelBox{area.x0, area.y0, area.x1, area.y0 - area.dy};
    paint(std::span<const render::PixelBox>(&band, 1), seed);
    return band;
  }
  // The first frame, the whole picture, shown again until the window is on
  // the screen to be read.
  std::optional<ShownPixels> first_frame(std::uint32_t seed) {
    paint(std::vector<render::PixelBox>{{0, 0, static_cast<std::int32_t>(kWindowWide),
                                         static_cast<std::int32_t>(kWindowHigh)}},
          seed);
    std::optional<ShownPixels> shown;
    for (int i = 0; i < 300 && !(shown && pixels_off(*shown, words) == 0); ++i) {
      SDL_PumpEvents();
      show(std::nullopt);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      shown = gpu_shown_pixels(presenter);
    }
    return shown;
  }
};

TEST(VulkanWindow, FramesInFewAndManyBoxesLeaveTheWindowHoldingThePicture) {
  const VulkanWindowSetUp& set_up = vulkan_window();
  if (set_up.presenter == nullptr) GTEST_SKIP() << set_up.missing;
  GpuPresenter& presenter = *set_up.presenter;

  WindowPicture window{presenter};
  std::vector<std::uint32_t>& picture = window.words;
  const auto paint = [&](std::span<const render::PixelBox> boxes, std::uint32_t seed) {
    window.paint(boxes, seed);
  };
  const auto whole = std::vector<render::PixelBox>{
      {0, 0, static_cast<std::int32_t>(kWindowWide), static_cast<std::int32_t>(kWindowHigh)}};
  const auto show = [&](std::optional<std::span<const render::PixelBox>> damage) { window.show(damage); };

  // The first frame, once the window is on the screen to be read.
  std::optional<ShownPixels> shown = window.first_frame(1);
  ASSERT_TRUE(shown) << "the window's pixels cannot be read";
  ASSERT_EQ(pixels_off(*shown, picture), 0u) << "the first frame";

  // Many boxes: more pixels than go inside the requests.
  const std::vector<render::PixelBox> many = {{0, 0, 640, 300}, {600, 350, 640, 400}};
  ASSERT_GT(render::box_pixels(many), kPutPixelsAtMost);
  const std::vector<BoxFrame> frames = {
      {"a few boxes", {{10, 12, 90, 30}, {300, 200, 310, 390}}},
      {"a few boxes again", {{0, 0, 8, 8}, {632, 392, 640, 400}}},
      {"many boxes", many},
      {"a few boxes after many", {{20, 20, 200, 60}, {0, 380, 640, 400}}},
      {"many boxes after a few", many},
      {"many boxes again", {{0, 100, 640, 400}}},
      {"a few boxes last", {{400, 10, 420, 390}}},
  };
  std::uint32_t seed = 2;
  for (const BoxFrame& frame : frames) {
    paint(frame.boxes, seed++);
    show(std::span<const render::PixelBox>(frame.boxes));
    shown = gpu_shown_pixels(presenter);
    ASSERT_TRUE(shown) << frame.name;
    EXPECT_EQ(pixels_off(*shown, picture), 0u) << frame.name << ": window pixels unlike the picture";
  }
  // The frames above went to the window without waiting for the device;
  // its copies still leave the source holding the picture.
  const auto source = presenter.backend->read_source();
  ASSERT_TRUE(source) << display(source.error());
  EXPECT_EQ(pixels_off(*source, picture), 0u) << "the source after the frames";

  // A picture narrower than the window leaves the presenter's grey beside
  // it, drawn by the device; the whole picture again, then in boxes, covers
  // the window once more.
  constexpr std::uint32_t kNarrow = 600;
  std::vector<std::uint32_t> narrow_window = picture;
  for (std::uint32_t y = 0; y < kWindowHigh; ++y) {
    for (std::uint32_t x = kNarrow; x < kWindowWide; ++x)
      narrow_window[std::size_t{y} * kWindowWide + x] = 0xFF505050u;
  }
  present_layers(presenter, {.doc = {picture.data(), kNarrow, kWindowHigh, kWindowWide}, .doc_dirty = true});
  shown = gpu_shown_pixels(presenter);
  ASSERT_TRUE(shown);
  EXPECT_EQ(pixels_off(*shown, narrow_window), 0u) << "a narrower picture";
  const std::vector<BoxFrame> covering = {
      {"the whole picture after a narrower one", {}},
      {"a few boxes over the whole picture", {{590, 10, 640, 40}}},
      {"many boxes over the whole picture", many},
  };
  for (const BoxFrame& frame : covering) {
    if (frame.boxes.empty()) {
      paint(whole, seed++);
      show(std::nullopt);
    } else {
      paint(frame.boxes, seed++);
      show(std::span<const render::PixelBox>(frame.boxes));
    }
    shown = gpu_shown_pixels(presenter);
    ASSERT_TRUE(shown) << frame.name;
    EXPECT_EQ(pixels_off(*shown, picture), 0u) << frame.name << ": window pixels unlike the picture";
  }
}

// Frames whose boxes the window takes straight from the picture leave the
// device alone; a frame the device draws afterwards (the picture away from
// the window's corner) and a read of its source show exactly the picture,
// the boxes and moves of the frames before among it.
TEST(VulkanWindow, FramesLeftToTheWindowThenFramesOfTheDeviceShowExactlyThePicture) {
  const VulkanWindowSetUp& set_up = vulkan_window();
  if (set_up.presenter == nullptr) GTEST_SKIP() << set_up.missing;
  GpuPresenter& presenter = *set_up.presenter;
  WindowPicture window{presenter};
  std::optional<ShownPixels> shown = window.first_frame(20);
  ASSERT_TRUE(shown) << "the window's pixels cannot be read";
  ASSERT_EQ(pixels_off(*shown, window.words), 0u) << "the first frame";

  struct Step {
    const char* name;
    std::vector<render::PixelBox> boxes;
    std::optional<render::ScrolledArea> scroll;
  };
  const std::vector<Step> steps = {
      {"a few boxes", {{30, 50, 120, 70}, {500, 300, 520, 390}}, std::nullopt},
      {"a move up", {}, render::ScrolledArea{0, 40, 640, 400, 0, 24}},
      {"boxes after the move", {{0, 0, 640, 12}, {200, 200, 260, 230}}, std::nullopt},
      {"a move down with a box", {{600, 0, 640, 30}}, render::ScrolledArea{0, 40, 640, 400, 0, -16}},
      {"another move up", {}, render::ScrolledArea{0, 40, 640, 400, 0, 40}},
      {"many boxes", {{0, 60, 640, 300}}, std::nullopt},
      {"a last box", {{100, 380, 140, 400}}, std::nullopt},
  };
  std::uint32_t seed = 21;
  for (const Step& step : steps) {
    std::vector<render::PixelBox> damage = step.boxes;
    window.paint(damage, seed++);
    if (step.scroll) damage.push_back(window.move(*step.scroll, seed++));
    window.show(std::span<const render::PixelBox>(damage), step.scroll);
    shown = gpu_shown_pixels(presenter);
    ASSERT_TRUE(shown) << step.name;
    EXPECT_EQ(pixels_off(*shown, window.words), 0u) << step.name << ": window pixels unlike the picture";
  }

  // The device draws the picture 12 pixels right of the window's corner and
  // 8 down, the presenter's grey beside it: its picture must have taken
  // every box and move above.
  constexpr std::uint32_t kRight = 12;
  constexpr std::uint32_t kDown = 8;
  const std::vector<render::PixelBox> changed = {{300, 10, 340, 30}};
  window.paint(changed, seed++);
  window.show(std::span<const render::PixelBox>(changed), std::nullopt, kRight, kDown);
  std::vector<std::uint32_t> placed(window.words.size(), 0xFF505050u);
  for (std::uint32_t y = kDown; y < kWindowHigh; ++y) {
    for (std::uint32_t x = kRight; x < kWindowWide; ++x)
      placed[std::size_t{y} * kWindowWide + x] =
          window.words[std::size_t{y - kDown} * kWindowWide + x - kRight];
  }
  shown = gpu_shown_pixels(presenter);
  ASSERT_TRUE(shown);
  EXPECT_EQ(pixels_off(*shown, placed), 0u) << "the picture drawn by the device away from the corner";

  // At the corner again, then boxes and a move left to the window; the
  // source read afterwards takes them first.
  window.show(std::nullopt);
  shown = gpu_shown_pixels(presenter);
  ASSERT_TRUE(shown);
  EXPECT_EQ(pixels_off(*shown, window.words), 0u) << "the picture at the corner again";
  const std::vector<render::PixelBox> boxes = {{40, 40, 80, 90}};
  window.paint(boxes, seed++);
  window.show(std::span<const render::PixelBox>(boxes));
  const render::ScrolledArea up{0, 40, 640, 400, 0, 32};
  const std::vector<render::PixelBox> band = {window.move(up, seed++)};
  window.show(std::span<const render::PixelBox>(band), up);
  shown = gpu_shown_pixels(presenter);
  ASSERT_TRUE(shown);
  EXPECT_EQ(pixels_off(*shown, window.words), 0u) << "boxes and a move after the device's frame";
  const auto source = presenter.backend->read_source();
  ASSERT_TRUE(source) << display(source.error());
  EXPECT_EQ(pixels_off(*source, window.words), 0u) << "the source read after frames left to the window";
}

}  // namespace
}  // namespace viewer::present
