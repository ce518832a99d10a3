/*
 * Turns a ShellError into one line of text: some kinds have a fixed sentence and ignore `detail`,
 * Clipboard puts a prefix before it, and the rest return it unchanged.
 */
#include "viewer/shell/shell_error.hpp"

#include <fmt/format.h>

namespace viewer::shell {

std::string display(const ShellError& error) {
  switch (error.kind) {
    case ShellErrorKind::NoWindowSystem:
      return "clipboard: no window system";
    case ShellErrorKind::Clipboard:
      return fmt::format("clipboard: {}", error.detail);
    case ShellErrorKind::NoThemesFolder:
      return "no state folder for the themes";
    case ShellErrorKind::ThemeNotInRegistry:
      return "installed file not found in registry after rescan";
    case ShellErrorKind::ThemeNotSaved:
    case ShellErrorKind::DocumentNotBuilt:
    case ShellErrorKind::WorkbookNotBuilt:
      return error.detail;
  }
  // Reached only with a value outside the enumerators.
  return error.detail;
}

}  // namespace viewer::shell
