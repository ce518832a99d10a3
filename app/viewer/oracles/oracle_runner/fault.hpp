#pragma once
// Faults inside one corpus file's check: the check throws, the job wrapper
// catches whatever it threw and turns it into that file's "PANIC" line, and
// the run goes on. Oracle code reaches into lists through `checked_at`, so a
// broken expectation of its own becomes such a line instead of a crash.

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace viewer::oracles {

// The exception every internal check of the oracles throws.
struct OracleFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kPanicWithoutText = "panic không có thông điệp &str/String";

// The text of a caught fault: a standard exception's message, a thrown C
// string or string, else `kPanicWithoutText`.
std::string panic_message(std::exception_ptr fault);

// The one failure line of a faulted file.
std::string panic_line(std::string_view path, std::string_view message);

// Element `index` of a list, or an `OracleFault` naming `what`.
template <class List>
decltype(auto) checked_at(List& list, std::size_t index, std::string_view what) {
  if (index >= std::size(list)) {
    throw OracleFault(fmt::format("{}: chỉ số {} ngoài {} phần tử", what, index, std::size(list)));
  }
  return list[index];
}

// Runs one file's check; a fault becomes `faulted(line)` after the line went
// to standard error.
template <class Check, class Faulted>
auto run_contained(std::string_view path, Check&& check, Faulted&& faulted) -> decltype(check()) {
  try {
    return check();
  } catch (...) {
    std::string line = panic_line(path, panic_message(std::current_exception()));
    fmt::print(stderr, "{}\n", line);
    return faulted(std::move(line));
  }
}

}  // namespace viewer::oracles
