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

#include "viewer/present/presenter.hpp"
#include "viewer/render/pixel_box.hpp"

struct SDL_Window;

namespace viewer::present {

// Above this many pixels an update is left to the shared-memory path: the
// request would fill the connection's buffer and wait for the server anyway.
inline constexpr std::size_t kPutPixelsAtMost = std::size_t{1} << 17;
// Where the shared memory is put from without waiting for the server (the
// Vulkan presenter's path), more pixels than this go that way: a request
// this big (128 KiB) is about what the connection's socket holds, and a
// bigger one waits for the server to read it.
inline constexpr std::size_t kPutSharedAbove = std::size_t{1} << 15;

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
  void put(FrameView picture, std::span<const render::PixelBox> boxes);
  // A width × height picture in memory the X server shares (MIT-SHM), free
  // to be written: the server is done with what the last `put_shared` sent
  // from it. The words are kept between calls of the same size; the memory
  // starts on a page and runs on to a whole 64 KiB. None when the server
  // shares no memory with this process.
  std::optional<std::span<std::uint32_t>> shared(std::uint32_t width, std::uint32_t height);
  // Sends the boxes of the shared picture at the same place in the window;
  // the server reads them after this returns (the next `shared` waits),
  // except the first put from new memory, which waits for the server.
  void put_shared(std::span<const render::PixelBox> boxes);
  // Has the X server read every page of the shared picture, showing
  // nothing, so that its first put does not wait for the server to map the
  // pages one by one: asked for without waiting, while the first frame is
  // built; the next `shared` waits for it.
  void warm_shared();
  // At most the window's top-left width × height pixels as the X server
  // holds them after every request sent before: the part on the screen
  // (the rest has no pixels); none when they cannot be read.
  std::optional<ShownPixels> read(std::uint32_t width, std::uint32_t height);

  struct State;

 private:
  explicit X11Pixels(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace viewer::present
