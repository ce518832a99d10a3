#pragma once
// The kinds of a failed document save, on their own so that the messages
// (viewer/i18n) name the same kinds without taking in the file code.

#include <cstdint>

namespace viewer::files {

enum class SaveErrorKind : std::uint8_t {
  Build,
  ReadBack,
  VerifyPartMissing,
  VerifyMismatch,
  VerifyNamespace,
  Staging,
  StagingNameTaken,
  Overwrite,
};

}  // namespace viewer::files
