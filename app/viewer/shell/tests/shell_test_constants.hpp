#pragma once
// What most shell tests share: the folder of their data files and the fixed
// instant they act at (any point well after the clock's epoch; no test reads
// the real clock).

#include <chrono>
#include <string>

namespace viewer::shell::shell_tests {

inline const std::string kData = VELM_TEST_DATA_DIR;
inline const std::chrono::steady_clock::time_point kNow =
    std::chrono::steady_clock::time_point{} + std::chrono::seconds(50);

}  // namespace viewer::shell::shell_tests
