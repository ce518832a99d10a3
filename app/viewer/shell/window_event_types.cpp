/*
 * Translates the window's key events into the terms of the key table: modifier bits become a
 * `keys::Mods`, and a pressed key becomes a named key or a character. Both functions depend only
 * on their argument.
 */
#include "viewer/shell/window_event_types.hpp"

#include <string>

#include <velm_base/utf8.hpp>

namespace viewer::shell {

// Bits are tested one by one, so combinations carry over: 5 gives shift and alt.
keys::Mods mods_of(std::uint16_t bits) {
  return keys::Mods{.cmd = (bits & kModSuper) != 0,
                    .ctrl = (bits & kModCtrl) != 0,
                    .alt = (bits & kModAlt) != 0,
                    .shift = (bits & kModShift) != 0};
}

std::optional<keys::LogicalKey> logical_key_of(const KeyPressed& key) {
  using keys::LogicalKey;
  using keys::NamedKey;
  switch (key.key) {
    case Key::Other:
    case Key::F2:  // the spreadsheet's own; the document's key table has none
      return std::nullopt;
    case Key::Character: {
      std::string text;
      // The table's characters are UTF-8 text, so the single code point is encoded first.
      velm_base::append_utf8(text, key.character);
      return LogicalKey::character(text);
    }
    case Key::ArrowLeft:
      return LogicalKey::key(NamedKey::ArrowLeft);
    case Key::ArrowRight:
      return LogicalKey::key(NamedKey::ArrowRight);
    case Key::ArrowUp:
      return LogicalKey::key(NamedKey::ArrowUp);
    case Key::ArrowDown:
      return LogicalKey::key(NamedKey::ArrowDown);
    case Key::PageUp:
      return LogicalKey::key(NamedKey::PageUp);
    case Key::PageDown:
      return LogicalKey::key(NamedKey::PageDown);
    case Key::Home:
      return LogicalKey::key(NamedKey::Home);
    case Key::End:
      return LogicalKey::key(NamedKey::End);
    case Key::Backspace:
      return LogicalKey::key(NamedKey::Backspace);
    case Key::Delete:
      return LogicalKey::key(NamedKey::Delete);
    case Key::Enter:
      return LogicalKey::key(NamedKey::Enter);
    case Key::Escape:
      return LogicalKey::key(NamedKey::Escape);
    case Key::Tab:
      return LogicalKey::key(NamedKey::Tab);
    case Key::Space:
      return LogicalKey::key(NamedKey::Space);
  }
  // Reached only by a value outside the enumeration. With no `default` above, a compiler can warn
  // when a new `Key` has no case.
  return std::nullopt;
}

}  // namespace viewer::shell
