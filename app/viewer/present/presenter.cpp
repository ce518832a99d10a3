/*
 * Puts a CPU-painted frame on the window through whichever presenter is still usable. The public
 * entry points give the presenter its size and hand over to show(), which branches on the kind. On
 * the GPU the frame is uploaded as the document image and the fallback policy runs straight after,
 * so the presenter may be a different one when the call returns. On the CPU the frame is written
 * into SDL's window surface; the surface and size of the last whole frame are remembered, so that
 * later damage can be copied box by box. Two process-wide flags keep the start-up event and the
 * dead notice to one appearance.
 */
#include "viewer/present/presenter.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "viewer/present/gpu_presenter.hpp"
#include "viewer/present/x11_pixels.hpp"

namespace viewer::present {

namespace {

// Both flags are claimed with exchange(true), which returns the old value: of several racing
// callers exactly one sees false and goes on. Nothing here sets them back, so they hold for the
// whole process, across presenters.
std::atomic<bool> presenter_init_logged{false};
std::atomic<bool> dead_notice_shown{false};

}  // namespace

void blit_frame(std::span<std::uint32_t> buffer, std::uint32_t width, std::uint32_t height,
                std::size_t pitch_words, FrameView frame) {
  // The last row needs just `width` words, not a full pitch: 4 wide, 3 high and a pitch of 6 take
  // 6 * 2 + 4 = 16 words. The zero tests come first because height - 1 would wrap at height 0.
  if (width == 0 || height == 0 || pitch_words < width ||
      buffer.size() < pitch_words * (height - 1) + width) {
    return;
  }
  // Words between `width` and `pitch_words` are row padding and keep what they held.
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill_n(buffer.data() + y * pitch_words, width, kPresentBackground);
  }
  // A frame without pixels is allowed and leaves plain background.
  if (frame.words == nullptr) return;
  const std::uint32_t rows = std::min(height, frame.height);
  const std::uint32_t columns = std::min(width, frame.width);
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint32_t* in = frame.words + y * frame.stride_words;
    std::uint32_t* out = buffer.data() + y * pitch_words;
    for (std::uint32_t x = 0; x < columns; ++x) out[x] = in[x] & 0x00FFFFFFu;
  }
}

std::expected<CpuPresenter, PresentError> CpuPresenter::create(SDL_Window* window) {
  if (window == nullptr) return std::unexpected(window_failed("", "no window"));
  // On X11, SDL would otherwise load the OpenGL driver and make a context
  // only to ask whether a GL texture should stand in for the framebuffer (a
  // costly part of start-up); our frames are painted on the CPU and go
  // straight into the shared-memory framebuffer. A user's own setting of the
  // hint still wins.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && std::string_view(driver) == "x11")
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // This call creates the framebuffer on first use, so the hint has to be set before it to have
  // any effect.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return std::unexpected(window_failed("", SDL_GetError()));
  CpuPresenter presenter(window);
  presenter.direct_ = X11Pixels::open(window);
  // SDL keeps sizes as int; the lower bound of 0 stops a negative one from turning into a huge
  // unsigned number.
  presenter.width_ = static_cast<std::uint32_t>(std::max(surface->w, 0));
  presenter.height_ = static_cast<std::uint32_t>(std::max(surface->h, 0));
  return presenter;
}

// Records the size and nothing else: present() measures the surface itself on each call, so no
// pixels are touched or reallocated here.
void CpuPresenter::resize(std::uint32_t width, std::uint32_t height) {
  // SDL sizes are ints, so a larger value could not be passed on to it.
  constexpr auto kLimit = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  if (width == 0 || height == 0 || width > kLimit || height > kLimit) return;
  width_ = width;
  height_ = height;
}

void CpuPresenter::present(FrameView frame, std::optional<std::span<const render::PixelBox>> damage) {
  // The surface is fetched again every frame: SDL replaces it when the
  // window's size changes.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  const auto width = static_cast<std::uint32_t>(surface->w);
  const auto height = static_cast<std::uint32_t>(surface->h);
  // Both formats keep red, green and blue in the same bits as a FrameView word, so words can be
  // copied without conversion. The rows are stepped in whole words, which is why the pitch must
  // divide by 4.
  const std::uint32_t format = surface->format->format;
  const bool direct =
      (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && surface->pitch % 4 == 0;
  // Only boxes of a frame the size of the last one, into the surface that
  // holds it, can go alone.
  const bool in_part = damage && direct && shown_surface_ == surface && shown_width_ == width &&
                       shown_height_ == height && frame.width == width && frame.height == height &&
                       frame.words != nullptr;
  // An empty list means that nothing changed, so there is nothing to lock or send. That differs
  // from no list at all, which sends the whole frame.
  if (in_part && damage->empty()) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  std::vector<SDL_Rect> rects;
  if (in_part) {
    const std::size_t pitch_words = static_cast<std::size_t>(surface->pitch) / 4;
    auto* out = static_cast<std::uint32_t*>(surface->pixels);
    for (const render::PixelBox& box : *damage) {
      // Boxes are half open and may reach past the window: columns -5 to 10 in a window 8 wide
      // become 0 to 8. A box wholly outside collapses to equal ends and is skipped below, so the
      // row loops stay inside both buffers.
      const std::int32_t x0 = std::clamp<std::int32_t>(box.x0, 0, static_cast<std::int32_t>(width));
      const std::int32_t x1 = std::clamp<std::int32_t>(box.x1, 0, static_cast<std::int32_t>(width));
      const std::int32_t y0 = std::clamp<std::int32_t>(box.y0, 0, static_cast<std::int32_t>(height));
      const std::int32_t y1 = std::clamp<std::int32_t>(box.y1, 0, static_cast<std::int32_t>(height));
      if (x0 >= x1 || y0 >= y1) continue;
      for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint32_t* in = frame.words + static_cast<std::size_t>(y) * frame.stride_words;
        std::uint32_t* row = out + static_cast<std::size_t>(y) * pitch_words;
        for (std::int32_t x = x0; x < x1; ++x) row[x] = in[x] & 0x00FFFFFFu;
      }
      // SDL wants a corner and a size: columns 2 to 5 become x = 2, w = 3.
      rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
  } else if (direct) {
    const std::size_t pitch_words = static_cast<std::size_t>(surface->pitch) / 4;
    blit_frame({static_cast<std::uint32_t*>(surface->pixels), pitch_words * height}, width, height,
               pitch_words, frame);
  } else {
    // Any other framebuffer format gets the frame converted into it.
    std::vector<std::uint32_t> staging(std::size_t{width} * height);
    // The staging rows are tightly packed, so their pitch is `width` words here and width * 4
    // bytes in the conversion.
    blit_frame(staging, width, height, width, frame);
    SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, staging.data(), surface->w * 4, format,
                      surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (in_part) {
    // Damage of up to kPutPixelsAtMost pixels takes the direct X11 way when there is one; more
    // goes through SDL. The direct way receives the boxes as the caller gave them, SDL the clipped
    // ones, and SDL is not called when clipping left none.
    if (direct_ && render::box_pixels(*damage) <= kPutPixelsAtMost) {
      direct_->put({static_cast<const std::uint32_t*>(surface->pixels), width, height,
                    static_cast<std::size_t>(surface->pitch) / 4},
                   *damage);
    } else if (!rects.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
    // The remembered surface and size need no update: in_part already required them to equal the
    // current ones.
    return;
  }
  SDL_UpdateWindowSurface(window_);
  // Noted only after a whole frame, which is what makes the next damage list usable alone. The
  // pointer serves for comparison and is not dereferenced through this field.
  shown_surface_ = surface;
  shown_width_ = width;
  shown_height_ = height;
}

// Tries two sources in turn: the X11 read-back once a whole frame has been shown, then the words
// in SDL's surface. A failed read-back falls through to the second source instead of ending the
// call.
std::optional<ShownPixels> CpuPresenter::shown_pixels() const {
  // What the X server shows, where the window's pixels can be read back.
  if (direct_ && shown_width_ > 0 && shown_height_ > 0) {
    if (auto shown = direct_->read(shown_width_, shown_height_)) return shown;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0 || surface->pitch % 4 != 0)
    return std::nullopt;
  const std::uint32_t format = surface->format->format;
  // The words are returned without conversion, so any other format gives no result.
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return std::nullopt;
  ShownPixels out{{}, static_cast<std::uint32_t>(surface->w), static_cast<std::uint32_t>(surface->h)};
  out.words.resize(std::size_t{out.width} * out.height);
  const std::size_t pitch_words = static_cast<std::size_t>(surface->pitch) / 4;
  const auto* in = static_cast<const std::uint32_t*>(surface->pixels);
  // Drops the row padding: the result has rows of exactly `width` words whatever the surface's
  // pitch is.
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x)
      out.words[std::size_t{y} * out.width + x] = in[y * pitch_words + x] & 0x00FFFFFFu;
  }
  return out;
}

namespace {

// The common last step of present() and present_in_window(), which have set the size by then. Kind
// and pointer are tested together, so a presenter whose kind has no object behind it lands in the
// dead notice instead of a null dereference.
Presented show(Presenter& presenter, FrameView frame,
               std::optional<std::span<const render::PixelBox>> damage = std::nullopt,
               std::optional<render::ScrolledArea> scrolled = std::nullopt) {
  if (presenter.kind == PresentKind::Gpu && presenter.gpu) {
    // The frame goes up as the document image at the origin, over nothing else.
    const bool uploaded = present_layers(
        *presenter.gpu, {.doc = frame, .doc_dirty = true, .doc_damage = damage, .doc_scroll = scrolled});
    // Has to follow present_layers(), which raises the lost and failed flags this call acts on. It
    // may replace or drop presenter.gpu, so no reference taken before it may be used after it. The
    // result still reports the GPU, which handled this frame.
    present_fallback(presenter);
    return {true, uploaded};
  }
  if (presenter.kind == PresentKind::Cpu && presenter.cpu) {
    // The framebuffer keeps no pixels to move: a scrolled frame goes whole.
    presenter.cpu->present(frame, scrolled ? std::nullopt : damage);
    return {};
  }
  dead_notice_once();
  return {};
}

}  // namespace

// The CPU presenter needs no resize here because it measures its surface while presenting; the GPU
// surface has to be configured before the frame is drawn.
Presented present(Presenter& presenter, FrameView frame,
                  std::optional<std::span<const render::PixelBox>> damage,
                  std::optional<render::ScrolledArea> scrolled) {
  // The frame is the whole window's picture.
  if (presenter.kind == PresentKind::Gpu && presenter.gpu)
    gpu_reconfigure(*presenter.gpu, frame.width, frame.height);
  return show(presenter, frame, damage, scrolled);
}

std::optional<ShownPixels> shown_pixels(Presenter& presenter) {
  if (presenter.kind == PresentKind::Cpu && presenter.cpu) return presenter.cpu->shown_pixels();
  if (presenter.kind == PresentKind::Gpu && presenter.gpu) return gpu_shown_pixels(*presenter.gpu);
  return std::nullopt;
}

// Passes no damage on, so the CPU route repaints the whole surface and old pixels around a small
// frame disappear. The frame's own size plays no part in sizing the window.
Presented present_in_window(Presenter& presenter, std::uint32_t width, std::uint32_t height,
                            FrameView frame) {
  if (presenter.kind == PresentKind::Gpu && presenter.gpu) gpu_reconfigure(*presenter.gpu, width, height);
  if (presenter.kind == PresentKind::Cpu && presenter.cpu) presenter.cpu->resize(width, height);
  return show(presenter, frame);
}

std::string presenter_line(const Presenter& presenter) {
  switch (presenter.kind) {
    case PresentKind::Cpu:
      return "cpu-present";
    case PresentKind::Gpu:
      return presenter.gpu ? gpu_adapter_line(presenter.gpu->facts) : "dead";
    case PresentKind::Dead:
      break;
  }
  return "dead";
}

// A kind other than Gpu is journalled as "cpu-present". Facts given with such a kind describe the
// adapter that was turned down, and they go into the adapter text.
bool log_presenter_init(PresentKind kind, const std::optional<AdapterFacts>& facts,
                        std::optional<std::string_view> note) {
  // Claimed before any text is built, so later calls cost one atomic exchange and their kind,
  // facts and note are dropped.
  if (presenter_init_logged.exchange(true)) return false;
  nlohmann::json fields;
  if (kind == PresentKind::Gpu) {
    fields = {{"kind", "gpu"}, {"adapter", facts ? gpu_adapter_line(*facts) : std::string("gpu")}};
  } else {
    fields = {
        {"kind", "cpu-present"},
        {"adapter", facts ? fmt::format("cpu-present (adapter từ chối: name={} backend={} device_type={})",
                                        facts->name, facts->backend, facts->device_type)
                          : std::string("cpu-present")}};
  }
  if (note) fields["note"] = std::string(*note);
  app_state::log_event("presenter_init", std::move(fields));
  return true;
}

bool log_presenter_init_cpu(std::optional<std::string_view> note) {
  return log_presenter_init(PresentKind::Cpu, std::nullopt, note);
}

bool dead_notice_once() {
  if (dead_notice_shown.exchange(true)) return false;
  fmt::print(
      stderr,
      "present: cả GPU lẫn CPU đều hỏng — cửa sổ sẽ KHÔNG vẽ lại (vĩnh viễn trong phiên này). Tài liệu vẫn "
      "nguyên trong bộ nhớ: lưu lại rồi khởi động lại ứng dụng.\n");
  return true;
}

}  // namespace viewer::present
