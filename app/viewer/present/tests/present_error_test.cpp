// Each kind of presenter error keeps the text it was shown and logged with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/present/present_error.hpp"

namespace viewer::present {
namespace {

// Runs a table of errors, each built by one of the helper functions, and compares the rendered
// text in full, so a change to wording, punctuation or step order fails here.
TEST(PresentError, EachKindKeepsItsText) {
  // One case: the error as built, and the exact text it must give.
  struct Row {
    PresentError error;
    const char* text;
  };
  // The rows cover the edge cases as well as the plain ones. An empty call name drops its "name: "
  // part, so code 2 alone gives "VK_TIMEOUT". A result with no known name falls back to its
  // number, as in "VkResult -77", and GL errors print as four hex digits. Where within() is
  // chained, the last call ends up leftmost: "vertex shader" then "gles renderer" reads "gles
  // renderer: vertex shader: ...".
  const std::vector<Row> rows = {
      {library_missing("libvulkan.so.1", "no such file").within("vulkan"),
       "vulkan: cannot open libvulkan.so.1 (no such file)"},
      {command_missing("vkCreateInstance", "libz.so.1").within("vulkan"),
       "vulkan: libz.so.1 has no command vkCreateInstance"},
      {command_missing("vkQueueSubmit", "the Vulkan driver").within("device"),
       "device: the Vulkan driver has no command vkQueueSubmit"},
      {vulkan_failed("vkCreateDevice", -3).within("device"),
       "device: vkCreateDevice: VK_ERROR_INITIALIZATION_FAILED"},
      {vulkan_failed("vkQueuePresentKHR", -1000001004), "vkQueuePresentKHR: VK_ERROR_OUT_OF_DATE_KHR"},
      {vulkan_failed("", 2), "VK_TIMEOUT"},
      {vulkan_failed("vkWaitForFences", -77), "vkWaitForFences: VkResult -77"},
      {egl_failed("eglInitialize", 0x3001).within("adapter"), "adapter: eglInitialize: EGL_NOT_INITIALIZED"},
      {gl_failed("glTexImage2D 4x2", 0x0505), "glTexImage2D 4x2: GL error 0x0505"},
      {gl_failed("", 0x0502).within("blitter"), "blitter: GL error 0x0502"},
      {window_failed("SDL_Vulkan_GetInstanceExtensions", "no driver"),
       "SDL_Vulkan_GetInstanceExtensions: no driver"},
      {window_failed("", "no window").within("surface"), "surface: no window"},
      {present_error(PresentErrorKind::TooLarge,
                     "texture 9000x10 outside the device's limit of 8192 pixels a side"),
       "texture 9000x10 outside the device's limit of 8192 pixels a side"},
      {present_error(PresentErrorKind::Unsupported, "cannot create its fences").within("blitter"),
       "blitter: cannot create its fences"},
      {present_error(PresentErrorKind::NotReady, "no source texture"), "no source texture"},
      {present_error(PresentErrorKind::Shader, "0:1: syntax error")
           .within("vertex shader")
           .within("gles renderer"),
       "gles renderer: vertex shader: 0:1: syntax error"},
      {present_error(PresentErrorKind::SoftwareRejected, "cpu-present (adapter từ chối: name=llvmpipe)"),
       "cpu-present (adapter từ chối: name=llvmpipe)"},
      {present_error(PresentErrorKind::Picture, "pixmap 0x0 refused"), "pixmap 0x0 refused"},
      {present_error(PresentErrorKind::Unsupported, "vkCreateShaderModule failed").within("vkquad renderer"),
       "vkquad renderer: vkCreateShaderModule failed"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(display(row.error), row.text);
    // Formatting the error directly must give the same text as display(), with the characters
    // around the placeholder left intact.
    EXPECT_EQ(fmt::format("({})", row.error), fmt::format("({})", row.text));
  }
}

// Covers an error that carries further failures in its also list, then checks what within() keeps
// when applied twice.
TEST(PresentError, TheOtherWaysTriedFollowInOrder) {
  PresentError vulkan =
      present_error(PresentErrorKind::Unsupported, "none of the 0 Vulkan devices can draw").within("adapter");
  // Each entry carries its own step: "gles" prefixes only this one, and the next, with no step,
  // shows its bare message. Entries are joined with "; " after the main error, in the order they
  // were pushed.
  vulkan.also.push_back(library_missing("libEGL.so.1", "gone").within("gles"));
  vulkan.also.push_back(window_failed("", "no window"));
  EXPECT_EQ(
      display(vulkan),
      "adapter: none of the 0 Vulkan devices can draw; gles: cannot open libEGL.so.1 (gone); no window");
  // Stepping inside names the outer step first and keeps the kind.
  const PresentError inner = vulkan_failed("vkCreateFramebuffer", -2).within("source");
  const PresentError outer = inner.within("vkquad renderer");
  // Kind and code are checked apart from the text, since code that branches on them needs them to
  // survive every added step.
  EXPECT_EQ(outer.kind, PresentErrorKind::VulkanCall);
  EXPECT_EQ(outer.code, -2);
  EXPECT_EQ(display(outer), "vkquad renderer: source: vkCreateFramebuffer: VK_ERROR_OUT_OF_DEVICE_MEMORY");
  // within() returns a new error, so the one it was called on must still read without the outer
  // step.
  EXPECT_EQ(display(inner), "source: vkCreateFramebuffer: VK_ERROR_OUT_OF_DEVICE_MEMORY");
}

}  // namespace
}  // namespace viewer::present
