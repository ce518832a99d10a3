#pragma once
// The second GPU back end: OpenGL ES 3 over EGL, for machines whose Vulkan
// loader or driver is missing. EGL is opened at run time (nothing links
// against it) and every EGL and GL command is looked up by name; what cannot
// be found is named. The scene is drawn by one small program, one draw per
// primitive: rounded rectangles filled or stroked in the fragment shader,
// images from textures kept per image, the document picture from its own
// texture; all into a source texture that is copied onto the window.

#include <expected>
#include <memory>
#include <string>

#include "viewer/present/gpu_backend.hpp"
#include "viewer/present/present_error.hpp"

struct SDL_Window;

namespace viewer::present {

class GlesGpu final : public GpuBackend {
 public:
  // Display, configuration, context and surface for the window (an offscreen
  // 1 × 1 surface without one). Errors: "gles: cannot open …", "gles: … has
  // no command …", "surface: …", "adapter: …", "device: …" with EGL's error
  // name, "gles renderer: …" when the shaders are refused.
  static std::expected<std::unique_ptr<GlesGpu>, PresentError> create(SDL_Window* window,
                                                                      const char* library = "libEGL.so.1");
  ~GlesGpu() override;

  // The steps of `create` one by one, as the start-up probe times them, each
  // failing with the text `create` gives: the EGL library, display and API
  // ("instance"); a configuration and the window's surface; a context made
  // current and the GL commands, naming the adapter; the device's limits;
  // the framebuffer the copy onto the window reads ("blitter"); the shaders
  // ("renderer"). Each step runs once, in this order.
  static std::expected<std::unique_ptr<GlesGpu>, PresentError> open_display(
      SDL_Window* window, const char* library = "libEGL.so.1");
  std::expected<void, PresentError> create_surface();
  std::expected<AdapterFacts, PresentError> create_context();
  std::expected<void, PresentError> create_device();
  std::expected<void, PresentError> create_blitter();
  std::expected<void, PresentError> create_renderer();
  // Waits until the GL has finished all work sent.
  std::expected<void, PresentError> wait_idle();

  // The renderer as the driver names it; device type "Cpu" for Mesa's
  // software rasterisers, else "Other" (GL does not say).
  AdapterFacts facts() const;

  std::uint32_t max_texture_dim() const override;
  std::expected<void, PresentError> configure_surface(std::uint32_t width, std::uint32_t height,
                                                      bool no_vsync) override;
  std::expected<void, PresentError> ensure_source(std::uint32_t width, std::uint32_t height) override;
  std::expected<void, PresentError> ensure_doc_texture(std::uint32_t width, std::uint32_t height) override;
  std::expected<void, PresentError> upload_doc(FrameView image, std::uint32_t width,
                                               std::uint32_t height) override;
  std::expected<std::optional<ScratchReport>, PresentError> render(const render::GpuScene& scene,
                                                                   const ScratchBudgets& budgets,
                                                                   render::SceneColour base,
                                                                   bool with_report) override;
  AcquireOutcome acquire() override;
  std::expected<void, PresentError> blit_and_present() override;
  std::expected<std::vector<std::uint32_t>, PresentError> read_source() override;

  struct State;

 private:
  GlesGpu();
  std::unique_ptr<State> state_;
};

// The device type GL's renderer string stands for.
std::string gles_device_type(std::string_view renderer);

// The name of an EGL error code ("EGL_BAD_MATCH"), or its number.
std::string egl_error_name(int code);

}  // namespace viewer::present
