/*
 * Builds presenter errors and writes them as one line of text. Each helper fills just the fields
 * its kind uses, and `display` picks the wording by kind from those same fields, so a helper and
 * its case in the switch have to change together. On the way up, `within` puts outer steps in
 * front.
 */
#include "viewer/present/present_error.hpp"

#include <fmt/format.h>

#include <utility>

#include "viewer/present/gles_gpu.hpp"
#include "viewer/present/vulkan_gpu.hpp"

namespace viewer::present {

// An error with step "renderer" taken within "device" gets "device: renderer". The object is moved
// from, so the caller must use the result.
PresentError PresentError::within(std::string_view outer) && {
  step = step.empty() ? std::string(outer) : fmt::format("{}: {}", outer, step);
  return std::move(*this);
}

// Works on a copy and leaves the original as it was; the copy is a temporary, so the call picks
// the overload above and does not recurse.
PresentError PresentError::within(std::string_view outer) const& { return PresentError(*this).within(outer); }

PresentError library_missing(std::string_view library, std::string_view why) {
  return {PresentErrorKind::LibraryMissing, std::string(library), std::string(why)};
}

PresentError command_missing(std::string_view command, std::string_view owner) {
  return {PresentErrorKind::CommandMissing, std::string(command), std::string(owner)};
}

PresentError vulkan_failed(std::string_view call, int result) {
  return {PresentErrorKind::VulkanCall, std::string(call), {}, result};
}

PresentError egl_failed(std::string_view call, int code) {
  return {PresentErrorKind::EglCall, std::string(call), {}, code};
}

PresentError gl_failed(std::string_view call, unsigned code) {
  return {PresentErrorKind::GlError, std::string(call), {}, code};
}

PresentError window_failed(std::string_view call, std::string_view message) {
  return {PresentErrorKind::Window, std::string(call), std::string(message)};
}

PresentError present_error(PresentErrorKind kind, std::string detail) {
  return {kind, {}, std::move(detail)};
}

std::string display(const PresentError& error) {
  // Without a subject the text stands alone, with no leading ": ".
  const auto called = [&](std::string what) {
    return error.subject.empty() ? what : fmt::format("{}: {}", error.subject, what);
  };
  std::string text;
  switch (error.kind) {
    case PresentErrorKind::LibraryMissing:
      text = fmt::format("cannot open {} ({})", error.subject, error.detail);
      break;
    case PresentErrorKind::CommandMissing:
      // The owner comes first although it is stored in `detail`.
      text = fmt::format("{} has no command {}", error.detail, error.subject);
      break;
    case PresentErrorKind::VulkanCall:
      text = called(vk_result_name(static_cast<int>(error.code)));
      break;
    case PresentErrorKind::EglCall:
      text = called(egl_error_name(static_cast<int>(error.code)));
      break;
    case PresentErrorKind::GlError:
      // At least four hex digits: code 1282 prints as 0x0502.
      text = called(fmt::format("GL error 0x{:04X}", error.code));
      break;
    case PresentErrorKind::Window:
      text = called(error.detail);
      break;
    case PresentErrorKind::TooLarge:
    case PresentErrorKind::Unsupported:
    case PresentErrorKind::NotReady:
    case PresentErrorKind::Shader:
    case PresentErrorKind::SoftwareRejected:
    case PresentErrorKind::Picture:
      text = error.detail;
      break;
  }
  if (!error.step.empty()) text = fmt::format("{}: {}", error.step, text);
  // Added after the step, which therefore prefixes only this error. Each other error brings its
  // own step and its own `also` list through the recursion.
  for (const PresentError& other : error.also) text += "; " + display(other);
  return text;
}

}  // namespace viewer::present
