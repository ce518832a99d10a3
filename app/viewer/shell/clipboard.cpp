/*
 * Moves plain text between SDL's clipboard and the program and caps what is read by characters
 * rather than bytes. The free functions report failures as ShellError; SdlClipboard wraps them for
 * the ui::Clipboard interface and keeps the last failure as text.
 */
#include "viewer/shell/clipboard.hpp"

#include <SDL.h>

#include <velm_base/utf8_boundary.hpp>

namespace viewer::shell {

ClipboardText clipboard_limit(std::string text) {
  // A UTF-8 character takes at least one byte, so text within the limit in bytes is within it in
  // characters and needs no scan.
  if (text.size() <= kClipboardMaxChars) return {std::move(text), false};
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (velm_base::is_utf8_continuation(text[i])) continue;
    // This byte starts the first character over the limit, so cutting here leaves the one before
    // it whole.
    if (characters == kClipboardMaxChars) {
      text.resize(i);
      return {std::move(text), true};
    }
    ++characters;
  }
  return {std::move(text), false};
}

std::expected<ClipboardText, ShellError> clipboard_get_text() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    return std::unexpected(ShellError{ShellErrorKind::NoWindowSystem, {}});
  if (SDL_HasClipboardText() == SDL_FALSE) return ClipboardText{};
  char* raw = SDL_GetClipboardText();
  if (raw == nullptr) return std::unexpected(ShellError{ShellErrorKind::Clipboard, SDL_GetError()});
  std::string text(raw);
  SDL_free(raw);
  return clipboard_limit(std::move(text));
}

std::expected<void, ShellError> clipboard_set_text(std::string_view text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    return std::unexpected(ShellError{ShellErrorKind::NoWindowSystem, {}});
  // SDL wants a terminated C string, which a string_view does not promise.
  const std::string owned(text);
  if (SDL_SetClipboardText(owned.c_str()) != 0)
    return std::unexpected(ShellError{ShellErrorKind::Clipboard, SDL_GetError()});
  return {};
}

bool SdlClipboard::set_text(std::string_view text) {
  auto done = clipboard_set_text(text);
  error_ = done ? std::string() : display(done.error());
  return done.has_value();
}

std::optional<std::string> SdlClipboard::get_text() {
  auto read = clipboard_get_text();
  if (!read) {
    error_ = display(read.error());
    return std::nullopt;
  }
  error_.clear();
  // An empty clipboard also gives none, but with the error cleared, which tells it apart from a
  // failed read.
  if (read->text.empty()) return std::nullopt;
  return std::move(read->text);
}

}  // namespace viewer::shell
