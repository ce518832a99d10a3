#include "viewer/update/update_error.hpp"

#include <fmt/format.h>

#include "velm_base/debug_text.hpp"

namespace viewer::update {

namespace {

std::string_view kind_name(UpdateErrorKind kind) noexcept {
  switch (kind) {
    case UpdateErrorKind::TooLarge:
      return "TooLarge";
    case UpdateErrorKind::NotJson:
      return "NotJson";
    case UpdateErrorKind::Schema:
      return "Schema";
    case UpdateErrorKind::Version:
      return "Version";
    case UpdateErrorKind::NoPlatform:
      return "NoPlatform";
    case UpdateErrorKind::Url:
      return "Url";
    case UpdateErrorKind::Sha:
      return "Sha";
    case UpdateErrorKind::Size:
      return "Size";
    case UpdateErrorKind::Signature:
      return "Signature";
    case UpdateErrorKind::Http:
      return "Http";
    case UpdateErrorKind::Network:
      return "Network";
    case UpdateErrorKind::SizeMismatch:
      return "SizeMismatch";
    case UpdateErrorKind::ShaMismatch:
      return "ShaMismatch";
    case UpdateErrorKind::Io:
      return "Io";
  }
  return "Io";
}

}  // namespace

std::string display(const UpdateError& error) {
  switch (error.kind) {
    case UpdateErrorKind::Http:
      return fmt::format("Http({})", error.status);
    case UpdateErrorKind::Network:
    case UpdateErrorKind::Io:
      return fmt::format("{}({})", kind_name(error.kind), velm_base::debug_quoted(error.text));
    default:
      return std::string(kind_name(error.kind));
  }
}

}  // namespace viewer::update
