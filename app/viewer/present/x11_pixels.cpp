#include "viewer/present/x11_pixels.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace viewer::present {

#if defined(SDL_VIDEO_DRIVER_X11)

// libX11 is the one SDL loaded; its commands are looked up, not linked.
struct X11Pixels::State {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  int depth = 0;
  decltype(&XFreeGC) free_gc = nullptr;
  decltype(&XPutImage) put_image = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XInitImage) init_image = nullptr;
  decltype(&XGetImage) get_image = nullptr;
  decltype(&XGetWindowAttributes) attributes = nullptr;
  decltype(&XTranslateCoordinates) translate = nullptr;
};

std::unique_ptr<X11Pixels> X11Pixels::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return nullptr;
  auto state = std::make_unique<State>();
  state->display = info.info.x11.display;
  state->window = info.info.x11.window;
  const auto create_gc = reinterpret_cast<decltype(&XCreateGC)>(::dlsym(x11, "XCreateGC"));
  state->attributes = reinterpret_cast<decltype(&XGetWindowAttributes)>(::dlsym(x11, "XGetWindowAttributes"));
  state->translate =
      reinterpret_cast<decltype(&XTranslateCoordinates)>(::dlsym(x11, "XTranslateCoordinates"));
  const auto attributes = state->attributes;
  state->free_gc = reinterpret_cast<decltype(&XFreeGC)>(::dlsym(x11, "XFreeGC"));
  state->put_image = reinterpret_cast<decltype(&XPutImage)>(::dlsym(x11, "XPutImage"));
  state->flush = reinterpret_cast<decltype(&XFlush)>(::dlsym(x11, "XFlush"));
  state->init_image = reinterpret_cast<decltype(&XInitImage)>(::dlsym(x11, "XInitImage"));
  state->get_image = reinterpret_cast<decltype(&XGetImage)>(::dlsym(x11, "XGetImage"));
  if (create_gc == nullptr || attributes == nullptr || state->free_gc == nullptr ||
      state->put_image == nullptr || state->flush == nullptr || state->init_image == nullptr ||
      state->get_image == nullptr || state->translate == nullptr)
    return nullptr;
  XWindowAttributes seen{};
  if (attributes(state->display, state->window, &seen) == 0 || seen.visual == nullptr) return nullptr;
  // Only the usual true-colour window: red, green and blue bytes of a 32-bit word.
  if (seen.depth != 24 || seen.visual->red_mask != 0xFF0000 || seen.visual->green_mask != 0xFF00 ||
      seen.visual->blue_mask != 0xFF)
    return nullptr;
  state->depth = seen.depth;
  XGCValues values{};
  values.graphics_exposures = False;
  state->gc = create_gc(state->display, state->window, GCGraphicsExposures, &values);
  if (state->gc == nullptr) return nullptr;
  return std::unique_ptr<X11Pixels>(new X11Pixels(std::move(state)));
}

X11Pixels::~X11Pixels() {
  if (state_ && state_->gc != nullptr) state_->free_gc(state_->display, state_->gc);
}

void X11Pixels::put(FrameView picture, std::span<const render::PixelBox> boxes) {
  if (picture.words == nullptr || picture.width == 0 || picture.height == 0 || boxes.empty()) return;
  XImage image{};
  image.width = static_cast<int>(picture.width);
  image.height = static_cast<int>(picture.height);
  image.format = ZPixmap;
  // The words as they lie in memory.
  image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(picture.words));
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = state_->depth;
  image.bytes_per_line = static_cast<int>(picture.stride_words * 4);
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  if (state_->init_image(&image) == 0) return;
  const auto width = static_cast<std::int32_t>(picture.width);
  const auto height = static_cast<std::int32_t>(picture.height);
  for (const render::PixelBox& box : boxes) {
    const std::int32_t x0 = std::clamp(box.x0, 0, width);
    const std::int32_t x1 = std::clamp(box.x1, 0, width);
    const std::int32_t y0 = std::clamp(box.y0, 0, height);
    const std::int32_t y1 = std::clamp(box.y1, 0, height);
    if (x0 >= x1 || y0 >= y1) continue;
    state_->put_image(state_->display, state_->window, state_->gc, &image, x0, y0, x0, y0,
                      static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0));
  }
  state_->flush(state_->display);
}

std::optional<ShownPixels> X11Pixels::read(std::uint32_t width, std::uint32_t height) {
  // Only what lies on the screen can be read: the window's part there.
  XWindowAttributes seen{};
  if (state_->attributes(state_->display, state_->window, &seen) == 0 || seen.screen == nullptr)
    return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = 0;
  if (state_->translate(state_->display, state_->window, seen.root, 0, 0, &x, &y, &child) == 0 || x < 0 ||
      y < 0)
    return std::nullopt;
  const auto fit = [](std::uint32_t wanted, int window, int room) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(wanted, 0, std::min(window, room)));
  };
  width = fit(width, seen.width, WidthOfScreen(seen.screen) - x);
  height = fit(height, seen.height, HeightOfScreen(seen.screen) - y);
  if (width == 0 || height == 0) return std::nullopt;
  XImage* image = state_->get_image(state_->display, state_->window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::optional<ShownPixels> shown;
  if (image->bits_per_pixel == 32 && image->width == static_cast<int>(width) &&
      image->height == static_cast<int>(height)) {
    shown.emplace(ShownPixels{std::vector<std::uint32_t>(std::size_t{width} * height), width, height});
    const bool swapped =
        image->byte_order != (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (std::uint32_t row = 0; row < height; ++row) {
      const char* in = image->data + static_cast<std::size_t>(image->bytes_per_line) * row;
      for (std::uint32_t column = 0; column < width; ++column) {
        std::uint32_t word = 0;
        std::memcpy(&word, in + std::size_t{column} * 4, 4);
        shown->words[std::size_t{row} * width + column] =
            (swapped ? std::byteswap(word) : word) & 0x00FFFFFFu;
      }
    }
  }
  XDestroyImage(image);
  return shown;
}

#else

struct X11Pixels::State {};

std::unique_ptr<X11Pixels> X11Pixels::open(SDL_Window*) { return nullptr; }

X11Pixels::~X11Pixels() = default;

void X11Pixels::put(FrameView, std::span<const render::PixelBox>) {}

std::optional<ShownPixels> X11Pixels::read(std::uint32_t, std::uint32_t) { return std::nullopt; }

#endif

X11Pixels::X11Pixels(std::unique_ptr<State> state) : state_(std::move(state)) {}

}  // namespace viewer::present
