#pragma once
// The presenter that shows the window's frames: on the GPU (a Vulkan
// surface, see gpu_presenter.hpp) or on the CPU (frames painted on the CPU go
// into the window's framebuffer surface). A presenter that cannot show
// anything any more is `Dead`.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/present/present_error.hpp"
#include "viewer/render/pixel_box.hpp"
#include "viewer/render/scroll_reuse.hpp"

struct SDL_Window;

namespace viewer::present {

class X11Pixels;

// What the framebuffer shows where the frame does not reach.
inline constexpr std::uint32_t kPresentBackground = 0x00505050;

// A frame painted on the CPU: one 32-bit word per pixel with red in bits
// 16-23, green in 8-15 and blue in 0-7 (the top byte is ignored), rows
// `stride_words` apart.
struct FrameView {
  const std::uint32_t* words = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride_words = 0;
};

// Fills the buffer (width × height words, rows `pitch_words` apart) with the
// background and copies the top-left overlap of the frame into it, top byte
// cleared: a smaller frame leaves grey at the right and bottom, a larger one
// is cropped there.
void blit_frame(std::span<std::uint32_t> buffer, std::uint32_t width, std::uint32_t height,
                std::size_t pitch_words, FrameView frame);

// What the presenter shows now, 0x00RRGGBB words in rows of `width` (for the
// damaged-band check): the window's own pixels where the X server lets them
// be read, else what the presenter holds for it; none when neither can be.
struct ShownPixels {
  std::vector<std::uint32_t> words;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
enum class PresentKind : std::uint8_t { Cpu, Gpu, Dead };

// The window's software framebuffer. It keeps no pixels of its own.
class CpuPresenter {
 public:
  // Fails with SDL's text when the window has no framebuffer surface.
  static std::expected<CpuPresenter, PresentError> create(SDL_Window* window);
  // The size frames are shown at; sizes the surface cannot have are refused
  // and the previous size stays.
  void resize(std::uint32_t width, std::uint32_t height);
  // Shows the frame; failures of the surface drop this frame silently.
  // With `damage`, only those boxes changed since the last frame shown: they
  // alone are copied and sent, unless the surface is not the one that
  // frame went to. A few boxes go to an X11 window in requests of their own,
  // without waiting for the server.
  void present(FrameView frame, std::optional<std::span<const render::PixelBox>> damage = std::nullopt);
  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  std::optional<ShownPixels> shown_pixels() const;

 private:
  explicit CpuPresenter(SDL_Window* window) : window_(window) {}
  SDL_Window* window_ = nullptr;
  std::shared_ptr<X11Pixels> direct_;    // none: every update through SDL
  const void* shown_surface_ = nullptr;  // the surface the last frame went to
  std::uint32_t shown_width_ = 0;
  std::uint32_t shown_height_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

class GpuPresenter;
struct GpuPresenterDeleter {
  void operator()(GpuPresenter* presenter) const noexcept;
};
using GpuPresenterBox = std::unique_ptr<GpuPresenter, GpuPresenterDeleter>;

struct Presenter {
  PresentKind kind = PresentKind::Dead;
  std::optional<CpuPresenter> cpu;
  GpuPresenterBox gpu;
};

// How a frame went to the screen: composed by the GPU presenter, and whether
// the picture was uploaded to it.
struct Presented {
  bool gpu_composed = false;
  bool uploaded = false;
};

// Shows a CPU frame through whatever the presenter is: a GPU presenter
// uploads it and presents it as a GPU frame (then applies the fallback
// policy). A dead presenter says once per process why nothing is drawn.
// `damage` (none: everything) is what changed since the previous frame
// presented: the presenter copies or uploads only that when it can. With
// `scrolled`, the area's pixels moved first (what the previous frame showed
// at y + dy is at y now) and `damage` names what changed besides: a GPU
// presenter moves the pixels it keeps and sends only the boxes.
Presented present(Presenter& presenter, FrameView frame,
                  std::optional<std::span<const render::PixelBox>> damage = std::nullopt,
                  std::optional<render::ScrolledArea> scrolled = std::nullopt);

std::optional<ShownPixels> shown_pixels(Presenter& presenter);

// Sizes the presenter to the window's inner size (width × height) and shows
// the frame at the top left: what it does not cover is the background grey.
Presented present_in_window(Presenter& presenter, std::uint32_t width, std::uint32_t height, FrameView frame);

// The line naming the presenter in use: "cpu-present", "gpu name={}
// backend={} device_type={}" or "dead".
std::string presenter_line(const Presenter& presenter);

// Writes the journal event "presenter_init" for the CPU presenter (adapter
// "cpu-present", the note when given); only the first call of the process
// writes. True when this call wrote it.
bool log_presenter_init_cpu(std::optional<std::string_view> note);

// The dead presenter's notice on standard error, first call only; true when
// this call printed it.
bool dead_notice_once();

}  // namespace viewer::present
