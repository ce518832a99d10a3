#pragma once
// What went wrong in a presenter: the kind of failure and what a user or
// developer needs to find it (the call and the code it returned, the
// library that could not be opened, the step it happened in), written as
// one line of text by `display`.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace viewer::present {

enum class PresentErrorKind : std::uint8_t {
  LibraryMissing,    // `subject`: the library; `detail`: the loader's reason
  CommandMissing,    // `subject`: the command; `detail`: who lacks it
  VulkanCall,        // `subject`: the call (may be empty); `code`: its VkResult
  EglCall,           // `subject`: the call; `code`: the EGL error
  GlError,           // `subject`: the call (may be empty); `code`: the GL error
  Window,            // `subject`: the call (may be empty); `detail`: the window system's text
  TooLarge,          // `detail`: the size and the limit it passes
  Unsupported,       // `detail`: what the device or the window cannot do
  NotReady,          // `detail`: what a step needs and does not have yet
  Shader,            // `detail`: the compiler's log
  SoftwareRejected,  // `detail`: the notice naming the refused adapter
  Picture,           // `detail`: why a picture could not be made
};

struct PresentError {
  PresentErrorKind kind = PresentErrorKind::NotReady;
  std::string subject;
  std::string detail;
  std::int64_t code = 0;
  // The steps it happened in, outermost first, each followed by ": ".
  std::string step;
  // The errors of the other ways tried after this one, in order.
  std::vector<PresentError> also;

  // The same error inside a step of its own ("device", "vkquad renderer").
  PresentError within(std::string_view outer) &&;
  PresentError within(std::string_view outer) const&;
  bool operator==(const PresentError&) const = default;
};

PresentError library_missing(std::string_view library, std::string_view why);
PresentError command_missing(std::string_view command, std::string_view owner);
PresentError vulkan_failed(std::string_view call, int result);
PresentError egl_failed(std::string_view call, int code);
PresentError gl_failed(std::string_view call, unsigned code);
PresentError window_failed(std::string_view call, std::string_view message);
PresentError present_error(PresentErrorKind kind, std::string detail);

// The error as one line: "step: " before the failure itself, and "; "
// before each other way's error.
std::string display(const PresentError& error);

}  // namespace viewer::present

// Formatted as `display` writes it.
template <>
struct fmt::formatter<viewer::present::PresentError> : fmt::formatter<std::string_view> {
  auto format(const viewer::present::PresentError& error, format_context& context) const {
    return fmt::formatter<std::string_view>::format(viewer::present::display(error), context);
  }
};
