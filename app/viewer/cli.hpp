#pragma once
// The program's version, printed by -V / --version: the project version the
// build defines.

namespace viewer {

inline constexpr const char* kVersion = VELM_VERSION;

}  // namespace viewer
