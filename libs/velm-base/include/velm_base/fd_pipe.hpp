#pragma once
// A pipe whose two ends are owned: each closes when its owner goes, so a
// failed spawn or an early return leaves no end open.

#include <unistd.h>

#include <optional>

#include "velm_base/unique_fd.hpp"

namespace velm_base {

struct FdPipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// A new pipe made with `flags` (those of pipe2, e.g. O_CLOEXEC); none, with
// errno set, when the system refuses one.
inline std::optional<FdPipe> open_pipe(int flags = 0) noexcept {
  int ends[2];
  if (::pipe2(ends, flags) != 0) return std::nullopt;
  return FdPipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace velm_base
