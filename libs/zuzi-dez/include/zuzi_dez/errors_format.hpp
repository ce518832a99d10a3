#pragma once
// fmt forms of the workbook and engine errors, for code that formats them
// with fmt; kept apart so that the error header stays free of fmt.

#include <string_view>

#include <fmt/format.h>

#include "zuzi_dez/errors.hpp"

template <>
struct fmt::formatter<zuzi_dez::WorkbookError> : fmt::formatter<std::string_view> {
  auto format(const zuzi_dez::WorkbookError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(zuzi_dez::display(error), ctx);
  }
};

template <>
struct fmt::formatter<zuzi_dez::EngineError> : fmt::formatter<std::string_view> {
  auto format(const zuzi_dez::EngineError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(zuzi_dez::display(error), ctx);
  }
};
