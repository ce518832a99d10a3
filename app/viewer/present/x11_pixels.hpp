#pragma once
// An X11 window's pixels: boxes of a picture sent straight to it with the
// core protocol's PutImage, and what the X server holds for it read back.
// The pixels travel inside the request, so nothing waits for the X server to
// take them (SDL's shared-memory update waits for the server after every
// update, which on a busy machine costs a frame several milliseconds). Kept
// apart: X11's headers define names that clash with ordinary C++ ones.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "viewer/render/pixel_box.hpp"

struct SDL_Window;

namespace viewer::present {

// A picture of 0x00RRGGBB words (the top byte is ignored), rows
// `stride_words` apart.
struct PutPicture {
  const std::uint32_t* words = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride_words = 0;
};

// Above this many pixels an update is left to the shared-memory path: the
// request would fill the connection's buffer and wait for the server anyway.
inline constexpr std::size_t kPutPixelsAtMost = std::size_t{1} << 17;

class X11Pixels {
 public:
  // None when the window is not an X11 one, libX11 is not loaded or the
  // window's pixels are not 24-bit red-green-blue.
  static std::unique_ptr<X11Pixels> open(SDL_Window* window);
  ~X11Pixels();
  X11Pixels(const X11Pixels&) = delete;
  X11Pixels& operator=(const X11Pixels&) = delete;

  // Sends the boxes (cut to the picture) at the same place in the window
  // and flushes the connection without waiting for a reply.
  void put(PutPicture picture, std::span<const render::PixelBox> boxes);
  // The window's top-left width × height pixels as the X server holds them
  // (0x00RRGGBB words, rows of `width`), after every request sent before;
  // none when they cannot be read.
  std::optional<std::vector<std::uint32_t>> read(std::uint32_t width, std::uint32_t height);

  struct State;

 private:
  explicit X11Pixels(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace viewer::present
