#pragma once
// Our own small Vulkan layer: the loader opened at run time (nothing links
// against it), every command looked up by name, one pipeline that draws
// rounded rectangles in a fragment shader and images from an atlas, a source
// texture rendered into and blitted onto the window's swapchain. Steps are
// separate so the start-up probe can time each one.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "viewer/present/gpu_backend.hpp"
#include "viewer/present/present_error.hpp"

struct SDL_Window;

namespace viewer::present {

class VulkanGpu final : public GpuBackend {
 public:
  // "instance": the loader and an instance with the window's surface
  // extensions (none without a window: offscreen use). The loader's file
  // name is Vulkan's own unless a test names another.
  static std::expected<std::unique_ptr<VulkanGpu>, PresentError> create_instance(
      SDL_Window* window, const char* loader = "libvulkan.so.1");
  ~VulkanGpu() override;

  // "surface: {}" on failure.
  std::expected<void, PresentError> create_surface();
  // "adapter: {}" on failure; hardware adapters before software ones.
  std::expected<AdapterFacts, PresentError> pick_adapter();
  // "device: {}" on failure; also picks the surface format.
  std::expected<void, PresentError> create_device();
  std::expected<void, PresentError> create_blitter();
  // "vkquad renderer: {}" on failure.
  std::expected<void, PresentError> create_renderer();
  // On a software device that sends frames to the window through the
  // memory it shares with the X server: that memory, at the window's size,
  // taken by the device and its pages read by the server while the first
  // frame is built. Nothing on other devices.
  void prepare_window_pixels();
  // Waits for all submitted work, at most `limit`.
  std::expected<void, PresentError> wait_idle(std::chrono::milliseconds limit);

  std::uint32_t max_texture_dim() const override;
  std::expected<void, PresentError> configure_surface(std::uint32_t width, std::uint32_t height,
                                                      bool no_vsync) override;
  std::expected<void, PresentError> ensure_source(std::uint32_t width, std::uint32_t height) override;
  std::expected<void, PresentError> ensure_doc_texture(std::uint32_t width, std::uint32_t height) override;
  std::expected<void, PresentError> upload_doc(FrameView image, std::uint32_t width,
                                               std::uint32_t height) override;
  std::expected<void, PresentError> upload_doc_boxes(FrameView image, std::uint32_t width,
                                                     std::uint32_t height,
                                                     std::span<const render::PixelBox> boxes) override;
  void next_frame_damage(std::optional<std::vector<render::PixelBox>> boxes) override;
  bool shift_doc(const render::ScrolledArea& area) override;
  void next_frame_shift(std::optional<render::ScrolledArea> area) override;
  std::expected<std::optional<ScratchReport>, PresentError> render(const render::GpuScene& scene,
                                                                   const ScratchBudgets& budgets,
                                                                   render::SceneColour base,
                                                                   bool with_report) override;
  std::expected<bool, PresentError> show_changed_boxes(std::optional<FrameView> picture) override;
  AcquireOutcome acquire() override;
  std::expected<void, PresentError> blit_and_present() override;
  std::expected<std::vector<std::uint32_t>, PresentError> read_source() override;
  std::optional<ShownPixels> read_window() override;

  struct State;

 private:
  VulkanGpu();
  std::unique_ptr<State> state_;
};

// The name of a Vulkan result code ("VK_ERROR_DEVICE_LOST"), or its number.
std::string vk_result_name(int result);

}  // namespace viewer::present
