// Boxes sent to an X11 window, in the requests and through shared memory,
// are what the X server then holds for it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "velm_test_support/private_display.hpp"
#include "viewer/present/x11_pixels.hpp"

namespace viewer::present {
namespace {

// Wider than high, so a read or write that mixed up the two sides would land on the wrong pixels.
constexpr std::uint32_t kWide = 64;
constexpr std::uint32_t kHigh = 48;

// Packs red, green and blue into one word with the top byte zero. Neighbouring pixels differ, so a
// shifted copy is noticed, and a seed one higher changes red everywhere, so pictures made with
// seeds 1 to 6 agree at no pixel. At x = 1, y = 0, seed = 1 red is 8, green 1 and blue 4:
// 0x080104.
std::uint32_t colour_at(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  return ((x * 7 + seed) & 0xFF) << 16 | ((y * 5 + seed) & 0xFF) << 8 | ((x + y + seed * 3) & 0xFF);
}

// The pixels of the boxes that differ from what `expected(x, y)` gives.
template <typename Expected>
std::size_t differing(const ShownPixels& shown, const std::vector<render::PixelBox>& boxes,
                      Expected expected) {
  std::size_t count = 0;
  for (const render::PixelBox& box : boxes) {
    // The edges are cast to unsigned, so boxes must lie inside the picture: a left edge of -5
    // would become a number above any width here and the inner loop would compare nothing.
    for (auto y = static_cast<std::uint32_t>(box.y0); y < static_cast<std::uint32_t>(box.y1); ++y) {
      for (auto x = static_cast<std::uint32_t>(box.x0); x < static_cast<std::uint32_t>(box.x1); ++x)
        count += shown.words[std::size_t{y} * shown.width + x] != expected(x, y) ? 1 : 0;
    }
  }
  return count;
}

// A kWide × kHigh window and its pixels, once the window is on the screen to
// be read.
void open_readable_window(const char* title, SDL_Window*& window, std::unique_ptr<X11Pixels>& pixels) {
  // A failed ASSERT leaves only the function it stands in, which must return void; callers wrap
  // this one in ASSERT_NO_FATAL_FAILURE so that their own test stops too.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  window = SDL_CreateWindow(title, 0, 0, kWide, kHigh, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  pixels = X11Pixels::open(window);
  ASSERT_TRUE(pixels);
  std::optional<ShownPixels> shown;
  // A new window need not be on the screen yet, so a read may give nothing or another size at
  // first. Events are pumped between reads, and the loop gives up after 200 tries of 10 ms, about
  // two seconds.
  for (int i = 0; i < 200 && !(shown && shown->width == kWide && shown->height == kHigh); ++i) {
    SDL_PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    shown = pixels->read(kWide, kHigh);
  }
  ASSERT_TRUE(shown && shown->width == kWide && shown->height == kHigh);
}

TEST(X11Pixels, BoxesSentInRequestsAndThroughSharedMemoryAreWhatTheWindowHolds) {
  velm_test_support::PrivateDisplay display;
  if (display.display().empty()) GTEST_SKIP() << "no Xvfb";
  SDL_Window* window = nullptr;
  {
    // Lives in an inner scope so that it is gone before SDL_DestroyWindow takes away the window it
    // was opened on.
    std::unique_ptr<X11Pixels> pixels;
    ASSERT_NO_FATAL_FAILURE(open_readable_window("x11 pixels", window, pixels));
    std::optional<ShownPixels> shown;

    // A box in the request path.
    std::vector<std::uint32_t> picture(std::size_t{kWide} * kHigh);
    for (std::uint32_t y = 0; y < kHigh; ++y) {
      for (std::uint32_t x = 0; x < kWide; ++x) picture[std::size_t{y} * kWide + x] = colour_at(x, y, 1);
    }
    // Rows 0 to 7, clear of the shared boxes, which start at row 10, so one later read can judge
    // both paths.
    const std::vector<render::PixelBox> requested = {{0, 0, kWide, 8}};
    pixels->put({picture.data(), kWide, kHigh, kWide}, requested);

    std::optional<std::span<std::uint32_t>> shared = pixels->shared(kWide, kHigh);
    if (!shared) GTEST_SKIP() << "the X server shares no memory with this process";
    ASSERT_EQ(shared->size(), std::size_t{kWide} * kHigh);
    for (std::uint32_t y = 0; y < kHigh; ++y) {
      for (std::uint32_t x = 0; x < kWide; ++x) (*shared)[std::size_t{y} * kWide + x] = colour_at(x, y, 2);
    }
    // The third box hangs over the left and bottom edges and has to be clipped: the 64 by 48
    // window can hold only {0, 44, 10, 48} of it.
    const std::vector<render::PixelBox> first = {{3, 10, 40, 20}, {50, 30, 64, 48}, {-5, 44, 10, 60}};
    pixels->put_shared(first);
    // The words are free again only once the server has taken the boxes:
    // what is written now reaches the window only with the next put.
    shared = pixels->shared(kWide, kHigh);
    ASSERT_TRUE(shared);
    // Fills the whole shared picture with seed 3 while the window must still show seed 2: had the
    // server not yet taken the first boxes, seed 3 would turn up in them below.
    for (std::uint32_t y = 0; y < kHigh; ++y) {
      for (std::uint32_t x = 0; x < kWide; ++x) (*shared)[std::size_t{y} * kWide + x] = colour_at(x, y, 3);
    }
    shown = pixels->read(kWide, kHigh);
    ASSERT_TRUE(shown);
    EXPECT_EQ(differing(*shown, requested, [](auto x, auto y) { return colour_at(x, y, 1); }), 0u);
    const std::vector<render::PixelBox> first_inside = {{3, 10, 40, 20}, {50, 30, 64, 48}, {0, 44, 10, 48}};
    EXPECT_EQ(differing(*shown, first_inside, [](auto x, auto y) { return colour_at(x, y, 2); }), 0u);

    // Lies wholly inside the first box {3, 10, 40, 20}, so seed 3 must replace seed 2 in these 40
    // pixels.
    const std::vector<render::PixelBox> second = {{10, 12, 20, 16}};
    pixels->put_shared(second);
    shown = pixels->read(kWide, kHigh);
    ASSERT_TRUE(shown);
    EXPECT_EQ(differing(*shown, second, [](auto x, auto y) { return colour_at(x, y, 3); }), 0u);
    // Beside it, the first put's pixels stay.
    const std::vector<render::PixelBox> beside = {{3, 10, 10, 20}, {20, 10, 40, 20}, {50, 30, 64, 48}};
    EXPECT_EQ(differing(*shown, beside, [](auto x, auto y) { return colour_at(x, y, 2); }), 0u);
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The server reads the shared picture ahead of its first put without
// showing any of it; the words stay free to be written and the put that
// follows shows them.
TEST(X11Pixels, WarmingTheSharedPictureShowsNothingAndItsPutStillShows) {
  velm_test_support::PrivateDisplay display;
  if (display.display().empty()) GTEST_SKIP() << "no Xvfb";
  SDL_Window* window = nullptr;
  {
    std::unique_ptr<X11Pixels> pixels;
    ASSERT_NO_FATAL_FAILURE(open_readable_window("x11 warm", window, pixels));
    std::optional<ShownPixels> shown;
    const std::vector<render::PixelBox> all = {{0, 0, kWide, kHigh}};
    std::vector<std::uint32_t> picture(std::size_t{kWide} * kHigh);
    for (std::uint32_t y = 0; y < kHigh; ++y) {
      for (std::uint32_t x = 0; x < kWide; ++x) picture[std::size_t{y} * kWide + x] = colour_at(x, y, 4);
    }
    pixels->put({picture.data(), kWide, kHigh, kWide}, all);

    std::optional<std::span<std::uint32_t>> shared = pixels->shared(kWide, kHigh);
    if (!shared) GTEST_SKIP() << "the X server shares no memory with this process";
    for (std::uint32_t y = 0; y < kHigh; ++y) {
      for (std::uint32_t x = 0; x < kWide; ++x) (*shared)[std::size_t{y} * kWide + x] = colour_at(x, y, 5);
    }
    // Shared memory holds seed 5 and the window seed 4, so a warm-up that drew even one pixel
    // would make the count below nonzero.
    pixels->warm_shared();
    shown = pixels->read(kWide, kHigh);
    ASSERT_TRUE(shown);
    EXPECT_EQ(differing(*shown, all, [](auto x, auto y) { return colour_at(x, y, 4); }), 0u)
        << "warming changed the window";

    shared = pixels->shared(kWide, kHigh);
    ASSERT_TRUE(shared);
    // Written after the warm-up, so the put must send the words as they are now: a picture kept
    // from the warm-up would show seed 5.
    for (std::uint32_t y = 0; y < kHigh; ++y) {
      for (std::uint32_t x = 0; x < kWide; ++x) (*shared)[std::size_t{y} * kWide + x] = colour_at(x, y, 6);
    }
    const std::vector<render::PixelBox> boxes = {{0, 0, kWide, 4}, {30, 20, 50, 40}};
    pixels->put_shared(boxes);
    shown = pixels->read(kWide, kHigh);
    ASSERT_TRUE(shown);
    EXPECT_EQ(differing(*shown, boxes, [](auto x, auto y) { return colour_at(x, y, 6); }), 0u);
    // Full-width bands above and below the second box, which covers rows 20 to 39. They keep seed
    // 4 although shared memory holds seed 6 there.
    const std::vector<render::PixelBox> beside = {{0, 4, kWide, 20}, {0, 40, kWide, kHigh}};
    EXPECT_EQ(differing(*shown, beside, [](auto x, auto y) { return colour_at(x, y, 4); }), 0u);
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace viewer::present
