#pragma once
// The window's first inner size, from the primary monitor when the platform
// can name one before the window exists.

#include <cstdint>
#include <optional>

namespace viewer::shell {

struct MonitorInfo {
  std::uint32_t width = 0;  // physical pixels
  std::uint32_t height = 0;
  double scale = 1.0;
};

struct LogicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const LogicalSize&) const = default;
};

inline constexpr LogicalSize kDefaultWindowSize{880, 1000};
inline constexpr LogicalSize kMinInitialWindowSize{480, 360};

// Monitor size / scale less 80 by 120, raised to 480 by 360, then lowered to
// 880 by 1000; 880 by 1000 without a monitor or when a quotient is not finite.
LogicalSize initial_inner_size(std::optional<MonitorInfo> monitor);

}  // namespace viewer::shell
