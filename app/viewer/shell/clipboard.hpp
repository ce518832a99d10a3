#pragma once
// Plain text to and from the desktop clipboard (X11's CLIPBOARD selection or
// Wayland's), through the window shell's video subsystem.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/shell/shell_error.hpp"
#include "viewer/ui/text_commands.hpp"

namespace viewer::shell {

inline constexpr std::size_t kClipboardMaxChars = 5000000;
// A text this long in bytes holds more characters than the limit allows.
inline constexpr std::size_t kClipboardCountlessBytes = 20000000;

struct ClipboardText {
  std::string text;
  bool truncated = false;
};

// The text whole, or its first `kClipboardMaxChars` characters with
// `truncated` set; a character is never split.
ClipboardText clipboard_limit(std::string text);

// The clipboard's text (empty when it holds none).
std::expected<ClipboardText, ShellError> clipboard_get_text();
std::expected<void, ShellError> clipboard_set_text(std::string_view text);

// The desktop clipboard for the document and the chrome's text fields.
class SdlClipboard final : public ui::Clipboard {
 public:
  bool set_text(std::string_view text) override;
  std::optional<std::string> get_text() override;
  std::string last_error() const override { return error_; }

 private:
  std::string error_;
};

}  // namespace viewer::shell
