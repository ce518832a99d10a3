#include "viewer/present/x11_pixels.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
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
  decltype(&XSync) sync = nullptr;
  decltype(&XSetErrorHandler) set_error_handler = nullptr;
  // Shared memory (libXext), when the server offers it.
  decltype(&XShmQueryExtension) shm_query = nullptr;
  decltype(&XShmAttach) shm_attach = nullptr;
  decltype(&XShmDetach) shm_detach = nullptr;
  decltype(&XShmPutImage) shm_put = nullptr;
  decltype(&XCreatePixmap) create_pixmap = nullptr;
  decltype(&XFreePixmap) free_pixmap = nullptr;
  XShmSegmentInfo shm_info{};
  std::uint32_t* shm_words = nullptr;
  std::uint32_t shm_width = 0;
  std::uint32_t shm_height = 0;
  bool shm_refused = false;
  // The server may still be reading the shared words.
  bool shm_pending = false;
  // A put from the segment was waited for since it was attached.
  bool shm_read = false;
};

namespace {

// Set by the error handler while an attach of shared memory is waited for.
bool x11_shm_attach_refused = false;

int note_refused_shm(Display*, XErrorEvent*) {
  x11_shm_attach_refused = true;
  return 0;
}

// The picture's words as an image of the window's true-colour format.
std::optional<XImage> picture_image(const X11Pixels::State& s, FrameView picture) {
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
  image.depth = s.depth;
  image.bytes_per_line = static_cast<int>(picture.stride_words * 4);
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  if (s.init_image(&image) == 0) return std::nullopt;
  return image;
}

// Calls `send(x, y, width, height)` for each box cut to a width × height picture.
template <typename Send>
void each_box_inside(std::uint32_t width, std::uint32_t height, std::span<const render::PixelBox> boxes,
                     Send send) {
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  for (const render::PixelBox& box : boxes) {
    const std::int32_t x0 = std::clamp(box.x0, 0, w);
    const std::int32_t x1 = std::clamp(box.x1, 0, w);
    const std::int32_t y0 = std::clamp(box.y0, 0, h);
    const std::int32_t y1 = std::clamp(box.y1, 0, h);
    if (x0 >= x1 || y0 >= y1) continue;
    send(x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0));
  }
}

// A segment of `bytes` attached on both sides; false (nothing kept) when
// the server refuses it, as a server on another machine does.
bool attach_shared(X11Pixels::State& s, std::size_t bytes) {
  if (s.shm_query == nullptr || s.shm_query(s.display) == False) return false;
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = ::shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    ::shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  s.shm_info = {};
  s.shm_info.shmid = id;
  s.shm_info.shmaddr = static_cast<char*>(address);
  s.shm_info.readOnly = False;
  // A refusal arrives as an error, caught while the attach is waited for.
  x11_shm_attach_refused = false;
  const auto previous = s.set_error_handler(note_refused_shm);
  const Status attached = s.shm_attach(s.display, &s.shm_info);
  s.sync(s.display, False);
  s.set_error_handler(previous);
  // The segment goes once both sides have let it go.
  ::shmctl(id, IPC_RMID, nullptr);
  if (attached == False || x11_shm_attach_refused) {
    ::shmdt(address);
    s.shm_info = {};
    return false;
  }
  s.shm_words = static_cast<std::uint32_t*>(address);
  return true;
}

void detach_shared(X11Pixels::State& s) {
  if (s.shm_words == nullptr) return;
  s.shm_detach(s.display, &s.shm_info);
  s.sync(s.display, False);
  ::shmdt(s.shm_info.shmaddr);
  s.shm_info = {};
  s.shm_words = nullptr;
  s.shm_width = s.shm_height = 0;
  s.shm_pending = false;
  s.shm_read = false;
}

}  // namespace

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
  state->sync = reinterpret_cast<decltype(&XSync)>(::dlsym(x11, "XSync"));
  state->set_error_handler = reinterpret_cast<decltype(&XSetErrorHandler)>(::dlsym(x11, "XSetErrorHandler"));
  state->create_pixmap = reinterpret_cast<decltype(&XCreatePixmap)>(::dlsym(x11, "XCreatePixmap"));
  state->free_pixmap = reinterpret_cast<decltype(&XFreePixmap)>(::dlsym(x11, "XFreePixmap"));
  if (create_gc == nullptr || attributes == nullptr || state->free_gc == nullptr ||
      state->put_image == nullptr || state->flush == nullptr || state->init_image == nullptr ||
      state->get_image == nullptr || state->translate == nullptr || state->sync == nullptr ||
      state->set_error_handler == nullptr)
    return nullptr;
  // Shared memory through SDL's libXext, else none.
  void* xext = ::dlopen("libXext.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xext != nullptr) {
    state->shm_query = reinterpret_cast<decltype(&XShmQueryExtension)>(::dlsym(xext, "XShmQueryExtension"));
    state->shm_attach = reinterpret_cast<decltype(&XShmAttach)>(::dlsym(xext, "XShmAttach"));
    state->shm_detach = reinterpret_cast<decltype(&XShmDetach)>(::dlsym(xext, "XShmDetach"));
    state->shm_put = reinterpret_cast<decltype(&XShmPutImage)>(::dlsym(xext, "XShmPutImage"));
    if (state->shm_attach == nullptr || state->shm_detach == nullptr || state->shm_put == nullptr)
      state->shm_query = nullptr;
  }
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
  if (!state_) return;
  detach_shared(*state_);
  if (state_->gc != nullptr) state_->free_gc(state_->display, state_->gc);
}

void X11Pixels::put(FrameView picture, std::span<const render::PixelBox> boxes) {
  if (picture.words == nullptr || picture.width == 0 || picture.height == 0 || boxes.empty()) return;
  std::optional<XImage> image = picture_image(*state_, picture);
  if (!image) return;
  State& s = *state_;
  each_box_inside(picture.width, picture.height, boxes, [&](int x, int y, unsigned w, unsigned h) {
    s.put_image(s.display, s.window, s.gc, &*image, x, y, x, y, w, h);
  });
  s.flush(s.display);
}

std::optional<std::span<std::uint32_t>> X11Pixels::shared(std::uint32_t width, std::uint32_t height) {
  State& s = *state_;
  if (s.shm_refused || width == 0 || height == 0) return std::nullopt;
  const std::size_t words = std::size_t{width} * height;
  if (s.shm_words == nullptr || s.shm_width != width || s.shm_height != height) {
    detach_shared(s);
    // Whole 64 KiB pieces: a device may take the memory as its own.
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    if (!attach_shared(s, (words * 4 + kPiece - 1) / kPiece * kPiece)) {
      s.shm_refused = true;
      return std::nullopt;
    }
    s.shm_width = width;
    s.shm_height = height;
  } else if (s.shm_pending) {
    // The reply comes once the server has done the puts before it.
    s.sync(s.display, False);
  }
  s.shm_pending = false;
  return std::span<std::uint32_t>(s.shm_words, words);
}

void X11Pixels::put_shared(std::span<const render::PixelBox> boxes) {
  State& s = *state_;
  if (s.shm_words == nullptr || boxes.empty()) return;
  std::optional<XImage> image =
      picture_image(s, {s.shm_words, s.shm_width, s.shm_height, std::size_t{s.shm_width}});
  if (!image) return;
  image->obdata = reinterpret_cast<char*>(&s.shm_info);
  each_box_inside(s.shm_width, s.shm_height, boxes, [&](int x, int y, unsigned w, unsigned h) {
    s.shm_put(s.display, s.window, s.gc, &*image, x, y, x, y, w, h, False);
  });
  if (!s.shm_read) {
    // The server's first reading of a segment maps each of its pages in
    // turn, which takes it longer than a frame: that first put is waited
    // for, as SDL's shared-memory update waits for every put, rather than
    // left to hold up the next frame's puts.
    s.sync(s.display, False);
    s.shm_read = true;
    return;
  }
  s.flush(s.display);
  s.shm_pending = true;
}

void X11Pixels::warm_shared() {
  State& s = *state_;
  if (s.shm_words == nullptr || s.shm_read || s.shm_pending || s.create_pixmap == nullptr ||
      s.free_pixmap == nullptr)
    return;
  std::optional<XImage> image =
      picture_image(s, {s.shm_words, s.shm_width, s.shm_height, std::size_t{s.shm_width}});
  if (!image) return;
  image->obdata = reinterpret_cast<char*>(&s.shm_info);
  // Columns of one pixel, the first and the last of the rows among them,
  // under 2 KiB apart: every row's bytes and the next row's are read at
  // least once in every 4 KiB, so every page of the picture is.
  constexpr std::size_t kReadEvery = 2048;
  const std::size_t gaps = std::size_t{s.shm_width} * 4 / kReadEvery + 1;
  const auto columns = static_cast<unsigned>(std::min<std::size_t>(gaps + 1, s.shm_width));
  const Pixmap aside =
      s.create_pixmap(s.display, s.window, columns, s.shm_height, static_cast<unsigned>(s.depth));
  for (unsigned j = 0; j < columns; ++j) {
    const auto x = static_cast<int>(columns == 1 ? 0 : std::size_t{j} * (s.shm_width - 1) / (columns - 1));
    s.shm_put(s.display, aside, s.gc, &*image, x, 0, static_cast<int>(j), 0, 1, s.shm_height, False);
  }
  s.free_pixmap(s.display, aside);
  s.flush(s.display);
  s.shm_pending = true;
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

std::optional<std::span<std::uint32_t>> X11Pixels::shared(std::uint32_t, std::uint32_t) {
  return std::nullopt;
}

void X11Pixels::put_shared(std::span<const render::PixelBox>) {}

void X11Pixels::warm_shared() {}

std::optional<ShownPixels> X11Pixels::read(std::uint32_t, std::uint32_t) { return std::nullopt; }

#endif

X11Pixels::X11Pixels(std::unique_ptr<State> state) : state_(std::move(state)) {}

}  // namespace viewer::present
