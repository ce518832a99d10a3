/*
 * Sets up EGL and OpenGL ES 3 from a library opened at run time, draws a scene into an offscreen
 * source texture and copies that onto the window. The setup steps fill one shared State in a fixed
 * order, since each uses handles or command pointers stored by an earlier one. For a frame,
 * ensure_source must have made the target before render draws into it; blit_and_present then shows
 * it, or read_source brings it back to memory. The context is made current once, in
 * create_context, so later calls belong on that same thread.
 */
#include "viewer/present/gles_gpu.hpp"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <variant>

#include <fmt/format.h>

#include "viewer/present/x11_handles.hpp"

namespace viewer::present {

namespace {

// Kept beside the image textures: more than this and they all go.
constexpr std::size_t kMaxImageTextures = 512;
// Side in pixels of the squares in which render counts the area its primitives touch; it affects
// only the report, not the drawing.
constexpr float kTile = 16.0f;

// Each name listed here becomes both a function pointer in State and a lookup in open_display, so
// a new EGL command needs only one more entry.
#define VELM_EGL_COMMANDS(X)                                                                            \
  X(eglGetError)                                                                                        \
  X(eglGetDisplay)                                                                                      \
  X(eglInitialize)                                                                                      \
  X(eglTerminate) X(eglBindAPI) X(eglChooseConfig) X(eglCreateWindowSurface) X(eglCreatePbufferSurface) \
      X(eglCreateContext) X(eglMakeCurrent) X(eglDestroySurface) X(eglDestroyContext) X(eglSwapBuffers) \
          X(eglSwapInterval) X(eglQuerySurface)

// Works like the EGL list, but these names are looked up in create_context, once a context is
// current. Until then the pointers are null and must not be called.
#define VELM_GL_COMMANDS(X)                                                                                 \
  X(glGetString)                                                                                            \
  X(glGetIntegerv)                                                                                          \
  X(glGetError)                                                                                             \
  X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glTexImage2D) X(glTexSubImage2D)                  \
      X(glTexParameteri) X(glPixelStorei) X(glGenFramebuffers) X(glDeleteFramebuffers) X(glBindFramebuffer) \
          X(glFramebufferTexture2D) X(glCheckFramebufferStatus) X(glViewport) X(glClearColor) X(glClear)    \
              X(glCreateShader) X(glShaderSource) X(glCompileShader) X(glGetShaderiv) X(glGetShaderInfoLog) \
                  X(glDeleteShader) X(glCreateProgram) X(glAttachShader) X(glLinkProgram) X(glGetProgramiv) \
                      X(glGetProgramInfoLog) X(glDeleteProgram) X(glUseProgram) X(glGetUniformLocation)     \
                          X(glUniform1i) X(glUniform2f) X(glUniform4f) X(glActiveTexture) X(glEnable)       \
                              X(glDisable) X(glBlendFunc) X(glDrawArrays) X(glGenVertexArrays)              \
                                  X(glBindVertexArray) X(glDeleteVertexArrays) X(glBlitFramebuffer)         \
                                      X(glReadPixels) X(glFinish)

// Builds the six corners of a quad from gl_VertexID, so no vertex buffer is needed. Positions are
// pixels with y running down: with a height of 100, y = 0 maps to clip +1 and y = 100 to -1.
// Shapes are enlarged by one pixel plus the stroke width, leaving room for the soft edge and the
// outer half of the stroke; images (kind 2) keep their exact rectangle. The #version line must
// stay the very first line, so no newline may precede it.
constexpr const char* kVertexShader = R"(#version 300 es
precision highp float;
uniform vec2 u_size;
uniform vec4 u_rect;
uniform vec4 u_params;
uniform vec4 u_uv;
out vec2 v_pos;
out vec2 v_uv;
void main() {
  vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1), vec2(0, 1));
  vec2 corner = corners[gl_VertexID];
  float grow = u_params.z < 1.5 ? 1.0 + u_params.y : 0.0;
  vec2 p = mix(u_rect.xy - grow, u_rect.zw + grow, corner);
  v_pos = p;
  v_uv = mix(u_uv.xy, u_uv.zw, corner);
  gl_Position = vec4(p.x / u_size.x * 2.0 - 1.0, 1.0 - p.y / u_size.y * 2.0, 0.0, 1.0);
}
)";

// The same shapes as the Vulkan renderer's shader; images arrive as
// cairo's words uploaded as bytes, hence the swizzle.
constexpr const char* kFragmentShader = R"(#version 300 es
precision highp float;
uniform sampler2D u_image;
uniform vec4 u_rect;
uniform vec4 u_colour;
uniform vec4 u_params;
in vec2 v_pos;
in vec2 v_uv;
out vec4 out_colour;
float rounded_rect_distance(vec2 p, vec4 r, float radius) {
  vec2 centre = (r.xy + r.zw) * 0.5;
  vec2 half_size = (r.zw - r.xy) * 0.5;
  vec2 q = abs(p - centre) - half_size + radius;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
float coverage(float d) { return clamp(0.5 - d, 0.0, 1.0); }
void main() {
  float kind = u_params.z;
  float radius = u_params.x;
  if (kind < 0.5) {
    out_colour = u_colour * coverage(rounded_rect_distance(v_pos, u_rect, radius));
  } else if (kind < 1.5) {
    float u = u_params.y * 0.5;
    vec4 outer = u_rect + vec4(-u, -u, u, u);
    vec4 inner = u_rect + vec4(u, u, -u, -u);
    float outer_radius = radius > 0.0 ? radius + u : 0.0;
    float inner_radius = max(radius - u, 0.0);
    float a = coverage(rounded_rect_distance(v_pos, outer, outer_radius));
    if (inner.z > inner.x && inner.w > inner.y) {
      a -= coverage(rounded_rect_distance(v_pos, inner, inner_radius));
    }
    out_colour = u_colour * clamp(a, 0.0, 1.0);
  } else {
    out_colour = texture(u_image, v_uv).bgra;
  }
}
)";

// An id of 0 means that there is no texture; width and height are set only after the storage has
// been allocated.
struct Texture {
  GLuint id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace

// Turns each listed constant into a case that returns its own spelling. A code outside the list
// comes back as hexadecimal, so 0x30FF gives "EGL error 0x30FF".
std::string egl_error_name(int code) {
  switch (code) {
#define VELM_EGL_ERROR(name) \
  case name:                 \
    return #name;
    VELM_EGL_ERROR(EGL_SUCCESS)
    VELM_EGL_ERROR(EGL_NOT_INITIALIZED)
    VELM_EGL_ERROR(EGL_BAD_ACCESS)
    VELM_EGL_ERROR(EGL_BAD_ALLOC)
    VELM_EGL_ERROR(EGL_BAD_ATTRIBUTE)
    VELM_EGL_ERROR(EGL_BAD_CONFIG)
    VELM_EGL_ERROR(EGL_BAD_CONTEXT)
    VELM_EGL_ERROR(EGL_BAD_CURRENT_SURFACE)
    VELM_EGL_ERROR(EGL_BAD_DISPLAY)
    VELM_EGL_ERROR(EGL_BAD_MATCH)
    VELM_EGL_ERROR(EGL_BAD_NATIVE_PIXMAP)
    VELM_EGL_ERROR(EGL_BAD_NATIVE_WINDOW)
    VELM_EGL_ERROR(EGL_BAD_PARAMETER)
    VELM_EGL_ERROR(EGL_BAD_SURFACE)
    VELM_EGL_ERROR(EGL_CONTEXT_LOST)
#undef VELM_EGL_ERROR
    default:
      return fmt::format("EGL error 0x{:04X}", code);
  }
}

// Looks for a software rasteriser's name anywhere in the string, case-sensitively, because drivers
// add details around it: "llvmpipe (256 bits)" gives "Cpu".
std::string gles_device_type(std::string_view renderer) {
  for (const std::string_view software :
       {"llvmpipe", "softpipe", "swrast", "lavapipe", "Software Rasterizer"}) {
    if (renderer.find(software) != std::string_view::npos) return "Cpu";
  }
  return "Other";
}

// Owns every EGL and GL object of the back end. The command pointers carry the names of the real
// functions, so a call such as glDeleteTextures inside this struct goes through the member and
// needs no linking against the library.
struct GlesGpu::State {
  void* library = nullptr;
  decltype(&::eglGetProcAddress) get_proc = nullptr;
  bool has_window = false;
  EGLNativeWindowType native_window = 0;
  EGLConfig config = nullptr;
// decltype takes just the signature from the EGL and GL headers, which creates no reference to the
// symbol itself.
#define VELM_DECLARE(name) decltype(&::name) name = nullptr;
  VELM_EGL_COMMANDS(VELM_DECLARE)
  VELM_GL_COMMANDS(VELM_DECLARE)
#undef VELM_DECLARE
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  // Stays 1 until create_device asks the driver, so make_texture refuses anything larger than 1x1
  // before that step.
  GLint max_texture = 1;
  std::string renderer_name;
  GLuint program = 0;
  GLuint vertex_array = 0;
  // -1 is GL's value for a uniform that was not found, and glUniform calls silently ignore it.
  GLint u_size = -1, u_rect = -1, u_params = -1, u_uv = -1, u_colour = -1, u_image = -1;
  // The target render draws into; source_framebuffer has it attached and must be attached again
  // whenever the texture is replaced.
  Texture source;
  GLuint source_framebuffer = 0;
  Texture doc;
  // Keyed by the image's id and filled by render when an image is first drawn.
  std::unordered_map<std::uint64_t, Texture> images;

  // Also cleans up after a setup that stopped halfway. A handle is non-zero only if the commands
  // that made it were found, so the checks against 0 keep null command pointers from being called.
  ~State() {
    if (display != EGL_NO_DISPLAY) {
      if (context != EGL_NO_CONTEXT) {
        // GL deletes objects of the current context, so this one is made current before any
        // texture, framebuffer or program goes.
        eglMakeCurrent(display, surface, surface, context);
        drop_texture(source);
        drop_texture(doc);
        for (auto& [id, texture] : images) drop_texture(texture);
        if (source_framebuffer != 0) glDeleteFramebuffers(1, &source_framebuffer);
        if (vertex_array != 0) glDeleteVertexArrays(1, &vertex_array);
        if (program != 0) glDeleteProgram(program);
        // A context that is still current is only marked for destruction; releasing it first lets
        // eglDestroyContext take effect at once.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
      }
      if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
      eglTerminate(display);
    }
    // The library stays loaded: drivers it pulled in keep their own state.
  }

  // Resets the record as well as the GL object, so a second call on the same texture does nothing.
  void drop_texture(Texture& texture) {
    if (texture.id != 0) glDeleteTextures(1, &texture.id);
    texture = {};
  }

  // Replaces the texture with new storage of the given size, whose contents are undefined until
  // something is uploaded or drawn. On success the new texture stays bound to GL_TEXTURE_2D, which
  // render relies on for its upload.
  std::expected<void, PresentError> make_texture(Texture& texture, std::uint32_t width,
                                                 std::uint32_t height) {
    // Checked before the old texture is dropped, so a refused size leaves the previous texture
    // usable.
    if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(max_texture) ||
        height > static_cast<std::uint32_t>(max_texture)) {
      return std::unexpected(
          present_error(PresentErrorKind::TooLarge,
                        fmt::format("texture {}x{} beyond the device limit of {} (GL_MAX_TEXTURE_SIZE)",
                                    width, height, max_texture)));
    }
    drop_texture(texture);
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // The default minifying filter expects mipmaps, and a texture with only level 0 would then be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL keeps an error until it is asked for, so this may also pick up one left by an earlier
    // call. Either way the texture is given up and the record is empty again.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
      drop_texture(texture);
      return std::unexpected(gl_failed(fmt::format("glTexImage2D {}x{}", width, height), error));
    }
    texture.width = width;
    texture.height = height;
    return {};
  }

  // On success the caller owns the shader and must delete it; on failure it is deleted here and
  // the driver's log becomes the error text.
  std::expected<GLuint, PresentError> compile(GLenum stage, const char* text) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    // GL ends the text with a zero and cuts it to the buffer, so at most 1023 characters of the
    // log are kept.
    std::array<char, 1024> log{};
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    return std::unexpected(present_error(PresentErrorKind::Shader, log.data()));
  }
};

GlesGpu::GlesGpu() : state_(std::make_unique<State>()) {}
// Defined here rather than in the header because unique_ptr needs the complete State to destroy
// it.
GlesGpu::~GlesGpu() = default;

// Any failing step returns early and drops gpu, whose State destructor releases whatever the
// earlier steps had made.
std::expected<std::unique_ptr<GlesGpu>, PresentError> GlesGpu::create(SDL_Window* window,
                                                                      const char* library) {
  auto gpu = open_display(window, library);
  if (!gpu) return gpu;
  if (auto surface = (*gpu)->create_surface(); !surface) return std::unexpected(surface.error());
  if (auto facts = (*gpu)->create_context(); !facts) return std::unexpected(facts.error());
  if (auto device = (*gpu)->create_device(); !device) return std::unexpected(device.error());
  if (auto blitter = (*gpu)->create_blitter(); !blitter) return std::unexpected(blitter.error());
  if (auto renderer = (*gpu)->create_renderer(); !renderer) return std::unexpected(renderer.error());
  return gpu;
}

// Fills in the library, the EGL commands and an initialised display; no surface or context exists
// yet.
std::expected<std::unique_ptr<GlesGpu>, PresentError> GlesGpu::open_display(SDL_Window* window,
                                                                            const char* library) {
  std::unique_ptr<GlesGpu> gpu(new GlesGpu());
  State& s = *gpu->state_;
  s.library = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (s.library == nullptr) {
    const char* why = ::dlerror();
    return std::unexpected(library_missing(library, why != nullptr ? why : "unknown").within("gles"));
  }
  s.get_proc = reinterpret_cast<decltype(&::eglGetProcAddress)>(::dlsym(s.library, "eglGetProcAddress"));
  if (s.get_proc == nullptr)
    return std::unexpected(command_missing("eglGetProcAddress", library).within("gles"));
// The library's own symbols are tried first, because an EGL library need not hand out its core
// commands through eglGetProcAddress; that lookup is the fallback. The first name missing from
// both ends the setup.
#define VELM_RESOLVE_EGL(name)                                                            \
  s.name = reinterpret_cast<decltype(&::name)>(::dlsym(s.library, #name));                \
  if (s.name == nullptr) s.name = reinterpret_cast<decltype(&::name)>(s.get_proc(#name)); \
  if (s.name == nullptr) return std::unexpected(command_missing(#name, library).within("gles"));
  VELM_EGL_COMMANDS(VELM_RESOLVE_EGL)
#undef VELM_RESOLVE_EGL

  // The window's own X11 display and window; offscreen without a window.
  EGLNativeDisplayType native_display = EGL_DEFAULT_DISPLAY;
  s.has_window = window != nullptr;
  if (window != nullptr) {
    const auto handles = x11_handles(window);
    if (!handles) return std::unexpected(handles.error());
    native_display = handles->display;
    s.native_window = handles->window;
  }
  // The display must belong to the same X11 connection as the window, or the window handle would
  // mean nothing to it.
  s.display = s.eglGetDisplay(native_display);
  if (s.display == EGL_NO_DISPLAY)
    return std::unexpected(egl_failed("eglGetDisplay", s.eglGetError()).within("adapter"));
  if (s.eglInitialize(s.display, nullptr, nullptr) != EGL_TRUE) {
    const int code = s.eglGetError();
    // Cleared so that the destructor does not terminate a display that was never initialised.
    s.display = EGL_NO_DISPLAY;
    return std::unexpected(egl_failed("eglInitialize", code).within("adapter"));
  }
  // The bound API decides what kind of context eglCreateContext makes, and the binding holds per
  // thread, so create_context has to run on this thread.
  if (s.eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
    return std::unexpected(egl_failed("eglBindAPI", s.eglGetError()).within("adapter"));
  }
  return gpu;
}

// Needs the display from open_display. The chosen configuration is stored because create_context
// must build a context that matches this surface.
std::expected<void, PresentError> GlesGpu::create_surface() {
  State& s = *state_;
  const EGLint config_wanted[] = {EGL_SURFACE_TYPE,
                                  s.has_window ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
                                  EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_ES3_BIT,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_NONE};
  EGLint configs = 0;
  // eglChooseConfig also succeeds when nothing matches, so the number of configurations returned
  // is checked as well.
  if (s.eglChooseConfig(s.display, config_wanted, &s.config, 1, &configs) != EGL_TRUE || configs < 1) {
    return std::unexpected(egl_failed("eglChooseConfig", s.eglGetError()).within("adapter"));
  }
  if (s.has_window) {
    s.surface = s.eglCreateWindowSurface(s.display, s.config, s.native_window, nullptr);
  } else {
    // Without a window the surface only serves to make the context current; drawing goes to the
    // source texture, so one pixel is enough.
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    s.surface = s.eglCreatePbufferSurface(s.display, s.config, size);
  }
  if (s.surface == EGL_NO_SURFACE)
    return std::unexpected(egl_failed("eglCreateWindowSurface", s.eglGetError()).within("surface"));
  return {};
}

// Makes the context current and leaves it so; all later GL calls depend on that.
std::expected<AdapterFacts, PresentError> GlesGpu::create_context() {
  State& s = *state_;
  const EGLint context_wanted[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  s.context = s.eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, context_wanted);
  if (s.context == EGL_NO_CONTEXT)
    return std::unexpected(egl_failed("eglCreateContext", s.eglGetError()).within("device"));
  if (s.eglMakeCurrent(s.display, s.surface, s.surface, s.context) != EGL_TRUE) {
    return std::unexpected(egl_failed("eglMakeCurrent", s.eglGetError()).within("device"));
  }
// Looked up only through eglGetProcAddress, as the GL commands come from the driver and not from
// the opened EGL library.
#define VELM_RESOLVE_GL(name)                                      \
  s.name = reinterpret_cast<decltype(&::name)>(s.get_proc(#name)); \
  if (s.name == nullptr) return std::unexpected(command_missing(#name, "the EGL driver").within("gles"));
  VELM_GL_COMMANDS(VELM_RESOLVE_GL)
#undef VELM_RESOLVE_GL

  const auto* renderer = reinterpret_cast<const char*>(s.glGetString(GL_RENDERER));
  // Copied into a string because the text belongs to GL. It has to be set before facts() reads it.
  s.renderer_name = renderer != nullptr ? renderer : "unknown";
  return facts();
}

std::expected<void, PresentError> GlesGpu::create_device() {
  State& s = *state_;
  s.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s.max_texture);
  // Keeps the limit at 1 or more, so the casts to unsigned in make_texture and max_texture_dim
  // cannot turn a negative value into a huge one.
  s.max_texture = std::max(s.max_texture, 1);
  // No attributes are ever set on it: the vertex shader works from gl_VertexID alone.
  s.glGenVertexArrays(1, &s.vertex_array);
  if (const GLenum error = s.glGetError(); error != GL_NO_ERROR)
    return std::unexpected(gl_failed("", error).within("device"));
  return {};
}

std::expected<void, PresentError> GlesGpu::create_blitter() {
  // The copy onto the window reads the source through its framebuffer.
  State& s = *state_;
  // Only the name is made here; ensure_source attaches a texture to it.
  if (s.source_framebuffer == 0) s.glGenFramebuffers(1, &s.source_framebuffer);
  if (const GLenum error = s.glGetError(); error != GL_NO_ERROR)
    return std::unexpected(gl_failed("", error).within("blitter"));
  return {};
}

// Compiles and links the one program that draws all kinds of items, then stores its uniform
// locations for render.
std::expected<void, PresentError> GlesGpu::create_renderer() {
  State& s = *state_;
  auto vertex = s.compile(GL_VERTEX_SHADER, kVertexShader);
  if (!vertex)
    return std::unexpected(std::move(vertex.error()).within("vertex shader").within("gles renderer"));
  auto fragment = s.compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!fragment) {
    // The vertex shader is not attached to a program yet, so nothing else would free it.
    s.glDeleteShader(*vertex);
    return std::unexpected(std::move(fragment.error()).within("fragment shader").within("gles renderer"));
  }
  s.program = s.glCreateProgram();
  s.glAttachShader(s.program, *vertex);
  s.glAttachShader(s.program, *fragment);
  s.glLinkProgram(s.program);
  // GL keeps an attached shader alive until its program goes, so both can be released now, whether
  // or not the link succeeded.
  s.glDeleteShader(*vertex);
  s.glDeleteShader(*fragment);
  GLint linked = GL_FALSE;
  s.glGetProgramiv(s.program, GL_LINK_STATUS, &linked);
  // The failed program stays in State and is deleted by the destructor.
  if (linked != GL_TRUE) {
    std::array<char, 1024> log{};
    s.glGetProgramInfoLog(s.program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return std::unexpected(
        present_error(PresentErrorKind::Shader, log.data()).within("link").within("gles renderer"));
  }
  s.u_size = s.glGetUniformLocation(s.program, "u_size");
  s.u_rect = s.glGetUniformLocation(s.program, "u_rect");
  s.u_params = s.glGetUniformLocation(s.program, "u_params");
  s.u_uv = s.glGetUniformLocation(s.program, "u_uv");
  s.u_colour = s.glGetUniformLocation(s.program, "u_colour");
  s.u_image = s.glGetUniformLocation(s.program, "u_image");
  return {};
}

std::expected<void, PresentError> GlesGpu::wait_idle() {
  State& s = *state_;
  s.glFinish();
  if (const GLenum error = s.glGetError(); error != GL_NO_ERROR)
    return std::unexpected(gl_failed("glFinish", error));
  return {};
}

AdapterFacts GlesGpu::facts() const {
  return {state_->renderer_name, "Gl", gles_device_type(state_->renderer_name)};
}

std::uint32_t GlesGpu::max_texture_dim() const { return static_cast<std::uint32_t>(state_->max_texture); }

// An interval of 0 swaps without waiting, while 1 waits for a vertical refresh. The setting
// applies to the surface of the current context, so create_context must have run.
std::expected<void, PresentError> GlesGpu::configure_surface(std::uint32_t, std::uint32_t, bool no_vsync) {
  // The window surface follows the window's size by itself.
  State& s = *state_;
  if (s.eglSwapInterval(s.display, no_vsync ? 0 : 1) != EGL_TRUE) {
    return std::unexpected(egl_failed("eglSwapInterval", s.eglGetError()));
  }
  return {};
}

// With an unchanged size the texture and its contents are kept, so calling this before every frame
// costs little.
std::expected<void, PresentError> GlesGpu::ensure_source(std::uint32_t width, std::uint32_t height) {
  State& s = *state_;
  if (s.source.id != 0 && s.source.width == width && s.source.height == height) return {};
  if (auto made = s.make_texture(s.source, width, height); !made) return made;
  if (s.source_framebuffer == 0) s.glGenFramebuffers(1, &s.source_framebuffer);
  s.glBindFramebuffer(GL_FRAMEBUFFER, s.source_framebuffer);
  // make_texture has created a new texture, so the framebuffer must be pointed at it even if it
  // had one attached before.
  s.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.source.id, 0);
  if (const GLenum status = s.glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE) {
    return std::unexpected(present_error(PresentErrorKind::Unsupported,
                                         fmt::format("glCheckFramebufferStatus: 0x{:04X}", status)));
  }
  return {};
}

// Always allocates anew, even for the same size, so the earlier picture is lost and upload_doc has
// to follow.
std::expected<void, PresentError> GlesGpu::ensure_doc_texture(std::uint32_t width, std::uint32_t height) {
  return state_->make_texture(state_->doc, width, height);
}

// Writes the top-left width x height part of the image into the document texture; the rest of the
// texture keeps what it held.
std::expected<void, PresentError> GlesGpu::upload_doc(FrameView image, std::uint32_t width,
                                                      std::uint32_t height) {
  State& s = *state_;
  // The part must fit both sides: beyond the texture GL would refuse it, and beyond the image it
  // would read pixels outside the view.
  if (s.doc.id == 0 || width > s.doc.width || height > s.doc.height || width > image.width ||
      height > image.height) {
    return std::unexpected(present_error(PresentErrorKind::NotReady,
                                         "upload_doc: the picture does not fit the document texture"));
  }
  s.glBindTexture(GL_TEXTURE_2D, s.doc.id);
  s.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL counts the row length in pixels, and one word is one pixel. With a stride of 1024 and a
  // width of 1000, the last 24 words of each row are skipped.
  s.glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.stride_words));
  s.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                    GL_RGBA, GL_UNSIGNED_BYTE, image.words);
  // The setting persists in the context, so it goes back to 0, meaning rows without a gap.
  s.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (const GLenum error = s.glGetError(); error != GL_NO_ERROR) {
    return std::unexpected(gl_failed("glTexSubImage2D", error));
  }
  return {};
}

// Clears the source texture and draws the items in scene order, later ones over earlier ones. The
// budgets are ignored. An error in the middle leaves the items before it drawn.
std::expected<std::optional<ScratchReport>, PresentError> GlesGpu::render(const render::GpuScene& scene,
                                                                          const ScratchBudgets&,
                                                                          render::SceneColour base,
                                                                          bool with_report) {
  State& s = *state_;
  if (s.source.id == 0)
    return std::unexpected(present_error(PresentErrorKind::NotReady, "no source texture"));
  const float width = static_cast<float>(s.source.width);
  const float height = static_cast<float>(s.source.height);
  s.glBindFramebuffer(GL_FRAMEBUFFER, s.source_framebuffer);
  s.glViewport(0, 0, static_cast<GLsizei>(s.source.width), static_cast<GLsizei>(s.source.height));
  // Colours are multiplied by their alpha here and below because the blend function expects it:
  // red 1.0 at alpha 0.5 is sent as 0.5.
  s.glClearColor(base.r * base.a, base.g * base.a, base.b * base.a, base.a);
  s.glClear(GL_COLOR_BUFFER_BIT);
  s.glUseProgram(s.program);
  s.glBindVertexArray(s.vertex_array);
  s.glEnable(GL_BLEND);
  s.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  s.glUniform2f(s.u_size, width, height);
  s.glUniform1i(s.u_image, 0);
  s.glActiveTexture(GL_TEXTURE0);

  ScratchReport report;
  std::uint64_t primitives = 0;
  std::uint64_t tiles = 0;
  // Adds one primitive and the tiles its box touches, without clipping to the target. From x = 10
  // to 40 that is ceil(2.5) - floor(0.625) = 3 columns; a box with no extent adds none.
  const auto count = [&](float x0, float y0, float x1, float y1) {
    const auto span = [](float a, float b) {
      return static_cast<std::uint64_t>(std::max(0.0f, std::ceil(b / kTile) - std::floor(a / kTile)));
    };
    ++primitives;
    tiles += span(x0, x1) * span(y0, y1);
  };
  const auto draw_image = [&](GLuint texture, float x, float y, float w, float h) {
    s.glBindTexture(GL_TEXTURE_2D, texture);
    s.glUniform4f(s.u_rect, x, y, x + w, y + h);
    // The third value, 2, selects the shader's image branch, which ignores radius, stroke and
    // colour.
    s.glUniform4f(s.u_params, 0, 0, 2, 0);
    s.glUniform4f(s.u_uv, 0, 0, 1, 1);
    s.glDrawArrays(GL_TRIANGLES, 0, 6);
    count(x, y, x + w, y + h);
  };
  // Checked only before drawing, so one scene can push the map past the limit and the next render
  // clears it. Images still in use are uploaded again as they come up.
  if (s.images.size() > kMaxImageTextures) {
    for (auto& [id, texture] : s.images) s.drop_texture(texture);
    s.images.clear();
  }
  for (const render::SceneItem& item : scene.items) {
    if (const auto* shape = std::get_if<render::SceneRoundedRect>(&item)) {
      const float a = shape->colour.a;
      s.glUniform4f(s.u_rect, shape->r.x0, shape->r.y0, shape->r.x1, shape->r.y1);
      s.glUniform4f(s.u_colour, shape->colour.r * a, shape->colour.g * a, shape->colour.b * a, a);
      // A stroke above 0 selects the outline branch, anything else the fill. The stroke is centred
      // on the edge: with a radius of 8 and a stroke of 2, the outer curve has radius 9 and the
      // inner one 7.
      s.glUniform4f(s.u_params, shape->radius, shape->stroke, shape->stroke > 0.0f ? 1.0f : 0.0f, 0.0f);
      s.glDrawArrays(GL_TRIANGLES, 0, 6);
      const float grow = shape->stroke / 2.0f + 1.0f;
      count(shape->r.x0 - grow, shape->r.y0 - grow, shape->r.x1 + grow, shape->r.y1 + grow);
    } else if (const auto* picture = std::get_if<render::SceneImage>(&item)) {
      const ui::painter::SpritePixels* pixels = picture->image.pixels.get();
      // Skipped because make_texture refuses a size of 0, which would fail the whole frame.
      if (pixels == nullptr || pixels->width == 0 || pixels->height == 0) continue;
      // Creates an empty record for a new id. Pixels are uploaded only while the record is empty,
      // so an id must keep standing for the same pixels as long as its texture is held.
      Texture& texture = s.images[picture->image.id];
      if (texture.id == 0) {
        if (auto made = s.make_texture(texture, pixels->width, pixels->height); !made) {
          // Removes the empty record so that the map holds only real textures.
          s.images.erase(picture->image.id);
          return std::unexpected(made.error());
        }
        s.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        s.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(pixels->width),
                          static_cast<GLsizei>(pixels->height), GL_RGBA, GL_UNSIGNED_BYTE,
                          pixels->words.data());
      }
      draw_image(texture.id, picture->x, picture->y, static_cast<float>(pixels->width),
                 static_cast<float>(pixels->height));
    } else if (const auto* doc = std::get_if<render::SceneDocImage>(&item)) {
      // Nothing is drawn before ensure_doc_texture has run; afterwards the whole texture is drawn,
      // whatever part the last upload covered.
      if (s.doc.id == 0) continue;
      draw_image(s.doc.id, static_cast<float>(doc->x), static_cast<float>(doc->y),
                 static_cast<float>(s.doc.width), static_cast<float>(s.doc.height));
    }
  }
  s.glBindVertexArray(0);
  // GL errors are collected once for the whole frame, so the error does not tell which item caused
  // it.
  if (const GLenum error = s.glGetError(); error != GL_NO_ERROR) {
    return std::unexpected(gl_failed("render", error));
  }
  if (!with_report) return std::optional<ScratchReport>{};
  // The counters are 64 bits wide and the report 32: larger totals stop at 4294967295 instead of
  // wrapping round.
  const auto capped = [](std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX));
  };
  report.used = {capped(primitives), capped(tiles),      capped(primitives),
                 capped(primitives), capped(primitives), 0,
                 capped(tiles * 2)};
  // Only a call that asks for a report waits for the GPU, so the drawing is complete when the
  // report is returned.
  s.glFinish();
  return std::optional<ScratchReport>{report};
}

AcquireOutcome GlesGpu::acquire() {
  // EGL has no acquisition step; a window without area shows nothing.
  State& s = *state_;
  // Starting from 0 makes a failed query count as a window without area.
  EGLint w = 0;
  EGLint h = 0;
  s.eglQuerySurface(s.display, s.surface, EGL_WIDTH, &w);
  s.eglQuerySurface(s.display, s.surface, EGL_HEIGHT, &h);
  return w > 0 && h > 0 ? AcquireOutcome::Success : AcquireOutcome::Occluded;
}

// Copies the source at its own size, without scaling, and shows the result. render or another step
// must have filled the source first.
std::expected<void, PresentError> GlesGpu::blit_and_present() {
  State& s = *state_;
  EGLint w = 0;
  EGLint h = 0;
  s.eglQuerySurface(s.display, s.surface, EGL_WIDTH, &w);
  s.eglQuerySurface(s.display, s.surface, EGL_HEIGHT, &h);
  s.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  s.glViewport(0, 0, w, h);
  // Grey where the source does not reach, as the CPU presenter leaves it.
  s.glClearColor(0x50 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 1.0f);
  // After a swap the back buffer's contents are undefined, so the whole window is painted each
  // time.
  s.glClear(GL_COLOR_BUFFER_BIT);
  s.glBindFramebuffer(GL_READ_FRAMEBUFFER, s.source_framebuffer);
  // With a source of 800x600 in a window of 1000x700, the copy lands on x 0 to 800 and GL rows 100
  // to 700, leaving grey at the right and below. If the source is taller than the window, h - sh
  // is negative and its lower rows are cut off.
  const auto sw = static_cast<GLint>(s.source.width);
  const auto sh = static_cast<GLint>(s.source.height);
  // GL's rows run bottom up: the source's top-left goes to the window's top-left.
  s.glBlitFramebuffer(0, 0, sw, sh, 0, h - sh, sw, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (s.eglSwapBuffers(s.display, s.surface) != EGL_TRUE) {
    return std::unexpected(egl_failed("eglSwapBuffers", s.eglGetError()));
  }
  return {};
}

// Returns the source top row first as 0xAARRGGBB words. glReadPixels makes the CPU wait for the
// drawing, so this is slow.
std::expected<std::vector<std::uint32_t>, PresentError> GlesGpu::read_source() {
  State& s = *state_;
  if (s.source.id == 0)
    return std::unexpected(present_error(PresentErrorKind::NotReady, "no source texture"));
  const std::uint32_t w = s.source.width;
  const std::uint32_t h = s.source.height;
  // The size is widened before multiplying, so large pictures do not overflow 32 bits.
  std::vector<std::uint8_t> bytes(std::size_t{w} * h * 4);
  s.glBindFramebuffer(GL_READ_FRAMEBUFFER, s.source_framebuffer);
  s.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  s.glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
                 bytes.data());
  if (const GLenum error = s.glGetError(); error != GL_NO_ERROR) {
    return std::unexpected(gl_failed("glReadPixels", error));
  }
  std::vector<std::uint32_t> words(std::size_t{w} * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    // GL returns the bottom row first: with h = 3, row 0 of the result comes from row 2 of the
    // bytes.
    const std::uint8_t* row = bytes.data() + std::size_t{h - 1 - y} * w * 4;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = row + std::size_t{x} * 4;
      // Bytes 11 22 33 FF (red, green, blue, alpha) become the word 0xFF112233.
      words[std::size_t{y} * w + x] =
          (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
  return words;
}

}  // namespace viewer::present
