#pragma once
// The one error type of the window's own steps: the clipboard, installing a
// theme and building the recovery copy. Failures met in another module keep
// that module's sentence in `detail`.

#include <cstdint>
#include <string>

namespace viewer::shell {

enum class ShellErrorKind : std::uint8_t {
  NoWindowSystem,      // the clipboard without a window system
  Clipboard,           // the window system refused (`detail` is its sentence)
  NoThemesFolder,      // no state folder to install a theme into
  ThemeNotSaved,       // the theme file could not be written (`detail`)
  ThemeNotInRegistry,  // the installed file was not found again
  DocumentNotBuilt,    // the document's package could not be built (`detail`)
  WorkbookNotBuilt,    // the workbook's package could not be built (`detail`)
};

struct ShellError {
  ShellErrorKind kind = ShellErrorKind::NoWindowSystem;
  std::string detail;

  bool operator==(const ShellError&) const = default;
};

// The one sentence ("clipboard: no window system").
std::string display(const ShellError& error);

}  // namespace viewer::shell
