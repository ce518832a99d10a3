/*
 * Turns a caught exception of whatever type into text, and that text into one file's failure line.
 */
#include "viewer/oracles/oracle_runner/fault.hpp"

namespace viewer::oracles {

std::string panic_message(std::exception_ptr fault) {
  try {
    // Rethrowing lets the handlers below choose by type; the pointer must not be null.
    std::rethrow_exception(std::move(fault));
  } catch (const std::exception& error) {
    return error.what();
  } catch (const char* text) {
    return text != nullptr ? std::string(text) : std::string(kPanicWithoutText);
  } catch (const std::string& text) {
    return text;
  } catch (...) {
    return std::string(kPanicWithoutText);
  }
}

std::string panic_line(std::string_view path, std::string_view message) {
  return fmt::format("PANIC {}: {}", path, message);
}

}  // namespace viewer::oracles
