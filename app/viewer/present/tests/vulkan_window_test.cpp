// The Vulkan presenter on a software device in a window of a private X
// server: frames of the picture alone, whole, in a few changed boxes (sent
// inside the requests) and in many (sent through the memory shared with the
// server), in turns, each leaving the window holding exactly the picture,
// and the device's source holding it after them; a picture narrower than
// the window beside the presenter's grey, and the whole picture after it.
// Skips without Xvfb, a Vulkan window or a software Vulkan device.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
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

TEST(VulkanWindow, FramesInFewAndManyBoxesLeaveTheWindowHoldingThePicture) {
  velm_test_support::PrivateDisplay server;
  if (server.display().empty()) GTEST_SKIP() << "no Xvfb";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window =
      SDL_CreateWindow("vulkan window", 0, 0, kWindowWide, kWindowHigh, SDL_WINDOW_SHOWN | SDL_WINDOW_VULKAN);
  if (window == nullptr) GTEST_SKIP() << "no Vulkan window: " << SDL_GetError();
  auto made = gpu_presenter_new(window, false, true);
  if (!made) GTEST_SKIP() << "no Vulkan presenter: " << display(made.error());
  // The device and its window stay for the life of the process: the loader
  // would otherwise unload the driver before its leftovers can be told apart.
  static GpuPresenter* kept = nullptr;
  kept = made->release();
  GpuPresenter& presenter = *kept;
  if (presenter.facts.device_type != "Cpu" || presenter.facts.backend != "Vulkan")
    GTEST_SKIP() << "not a software Vulkan device: " << gpu_adapter_line(presenter.facts);
  gpu_reconfigure(presenter, kWindowWide, kWindowHigh);

  std::vector<std::uint32_t> picture(std::size_t{kWindowWide} * kWindowHigh);
  const auto paint = [&](std::span<const render::PixelBox> boxes, std::uint32_t seed) {
    for (const render::PixelBox& box : boxes) {
      for (auto y = static_cast<std::uint32_t>(box.y0); y < static_cast<std::uint32_t>(box.y1); ++y) {
        for (auto x = static_cast<std::uint32_t>(box.x0); x < static_cast<std::uint32_t>(box.x1); ++x)
          picture[std::size_t{y} * kWindowWide + x] = window_colour(x, y, seed);
      }
    }
  };
  const auto whole = std::vector<render::PixelBox>{
      {0, 0, static_cast<std::int32_t>(kWindowWide), static_cast<std::int32_t>(kWindowHigh)}};
  const auto show = [&](std::optional<std::span<const render::PixelBox>> damage) {
    present_layers(presenter, {.doc = {picture.data(), kWindowWide, kWindowHigh, kWindowWide},
                               .doc_dirty = true,
                               .doc_damage = damage});
  };

  // The first frame, once the window is on the screen to be read.
  paint(whole, 1);
  std::optional<ShownPixels> shown;
  for (int i = 0; i < 300 && !(shown && pixels_off(*shown, picture) == 0); ++i) {
    SDL_PumpEvents();
    show(std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    shown = gpu_shown_pixels(presenter);
  }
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

}  // namespace
}  // namespace viewer::present
