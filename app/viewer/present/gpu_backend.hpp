#pragma once
// What the GPU presenter asks of a GPU: a surface to configure and acquire, a
// source texture the scene is rendered into and copied onto the surface, and
// a texture for the document picture. The Vulkan layer implements it; tests
// put a scripted fake in its place.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/present/present_error.hpp"
#include "viewer/present/presenter.hpp"
#include "viewer/render/gpu_scene.hpp"

namespace viewer::present {

// The adapter as the presenter describes it.
struct AdapterFacts {
  std::string name;
  std::string backend;      // "Vulkan" or "Gl"
  std::string device_type;  // "Other", "IntegratedGpu", "DiscreteGpu", "VirtualGpu" or "Cpu"
};

// The renderer's scratch budgets, element counts in this order.
inline constexpr std::size_t kBudgetCount = 7;
using ScratchBudgets = std::array<std::uint32_t, kBudgetCount>;
inline constexpr std::array<std::string_view, kBudgetCount> kBudgetNames = {
    "bin_data", "tiles", "lines", "seg_counts", "segments", "blend_spill", "ptcl"};
inline constexpr std::array<std::uint32_t, kBudgetCount> kBudgetElementBytes = {4, 8, 24, 8, 24, 4, 4};
inline constexpr ScratchBudgets kBudgetCeilings = {262144,  2097152, 2097152, 2097152,
                                                   2097152, 1048576, 8388608};

// What a measured render used of each budget, and whether it ran out of room.
struct ScratchReport {
  ScratchBudgets used{};
  std::uint32_t failed = 0;
};

enum class AcquireOutcome : std::uint8_t {
  Success,
  Suboptimal,
  Timeout,
  Occluded,
  Outdated,
  Lost,
  Validation
};

// The name the renderer goes by in messages and in the probe's stage name.
inline constexpr std::string_view kRendererName = "vkquad";

// The document picture is an image of the renderer's atlas: no side beyond this.
inline constexpr std::uint32_t kMaxDocOverrideDim = 8192;
// The side of the renderer's square image atlas (less where the device's
// texture limit is smaller).
inline constexpr std::uint32_t kAtlasSide = 2048;

class GpuBackend {
 public:
  GpuBackend() = default;
  GpuBackend(const GpuBackend&) = delete;
  GpuBackend& operator=(const GpuBackend&) = delete;
  virtual ~GpuBackend() = default;

  // The device's 2D texture limit (0 is taken as 1 by the caller).
  virtual std::uint32_t max_texture_dim() const = 0;
  virtual std::expected<void, PresentError> configure_surface(std::uint32_t width, std::uint32_t height,
                                                              bool no_vsync) = 0;
  virtual std::expected<void, PresentError> ensure_source(std::uint32_t width, std::uint32_t height) = 0;
  // Makes the document texture this size (a new image for the renderer).
  virtual std::expected<void, PresentError> ensure_doc_texture(std::uint32_t width, std::uint32_t height) = 0;
  // Copies the top-left width × height pixels of the image into it. The
  // image's owner keeps it until the next upload: a backend may read it
  // until then (a software device brings in what changed only when a frame
  // needs it).
  virtual std::expected<void, PresentError> upload_doc(FrameView image, std::uint32_t width,
                                                       std::uint32_t height) = 0;
  // Copies only the boxes of the image into the texture, which holds the
  // rest already; a backend that cannot copies it whole.
  virtual std::expected<void, PresentError> upload_doc_boxes(FrameView image, std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const render::PixelBox> boxes) {
    static_cast<void>(boxes);
    return upload_doc(image, width, height);
  }
  // Moves the pixels of the document texture's area (what was at y + dy
  // goes to y), before the boxes of the next upload; false when the
  // backend cannot, and the picture must go whole.
  virtual bool shift_doc(const render::ScrolledArea& area) {
    static_cast<void>(area);
    return false;
  }
  // The area of the source texture whose pixels the next render moves
  // first (source pixels), before it renders the damaged boxes. A backend
  // that keeps no pixels ignores it, as it does the damage.
  virtual void next_frame_shift(std::optional<render::ScrolledArea> area) { static_cast<void>(area); }
  // What the next render changes in the source texture since the last one
  // (source pixels; the scene beyond them is the last one's): a backend that
  // keeps its pixels renders, copies and presents only those boxes. None:
  // all of it. A backend that cannot keep pixels ignores it.
  virtual void next_frame_damage(std::optional<std::vector<render::PixelBox>> boxes) {
    static_cast<void>(boxes);
  }
  // Renders the scene over the base colour into the source texture; with a
  // report, what the scratch buffers hold (a backend that learns it from
  // the device waits, at most 10 s, for it).
  virtual std::expected<std::optional<ScratchReport>, PresentError> render(const render::GpuScene& scene,
                                                                           const ScratchBudgets& budgets,
                                                                           render::SceneColour base,
                                                                           bool with_report) = 0;
  // Shows the boxes the window lacks straight from the source texture,
  // where that is cheaper than a present and the window allows it (a
  // software device, whose presentation engine sends the whole picture to
  // the window every time); false when the frame must go through
  // `acquire` and `blit_and_present`. `picture`: the document picture the
  // last render copied, at the source's origin; where the source holds
  // nothing but its pixels they go from it, and nothing waits for the device.
  virtual std::expected<bool, PresentError> show_changed_boxes(std::optional<FrameView> picture) {
    static_cast<void>(picture);
    return false;
  }
  virtual AcquireOutcome acquire() = 0;
  // Copies the source texture onto the acquired surface texture and shows it.
  virtual std::expected<void, PresentError> blit_and_present() = 0;
  // The window's pixels as the window system holds them, once the frames
  // presented are shown; none when they cannot be read.
  virtual std::optional<ShownPixels> read_window() { return std::nullopt; }
  // The source texture as 0xAARRGGBB words (waits for the device).
  virtual std::expected<std::vector<std::uint32_t>, PresentError> read_source() = 0;
};

}  // namespace viewer::present
