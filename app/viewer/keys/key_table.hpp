#pragma once
// The key table: the one source of keyboard shortcuts. A pure function from a
// logical key and its modifiers to the command it gives, if any.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/keys/command.hpp"

namespace viewer::keys {

// The window system's modifier state at a key press; `cmd` is Super.
struct Mods {
  bool cmd = false;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool operator==(const Mods&) const = default;
};

// The named keys the table knows; every other named key is `Other`.
// `Character` is a key that produces text.
enum class NamedKey : std::uint8_t {
  Character,
  Enter,
  Tab,
  Space,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  End,
  Home,
  PageDown,
  PageUp,
  Backspace,
  Delete,
  Escape,
  Other,
};

struct LogicalKey {
  NamedKey named = NamedKey::Character;
  std::string text;  // Character only: the text the key produces
  static LogicalKey character(std::string_view text) { return {NamedKey::Character, std::string(text)}; }
  static LogicalKey key(NamedKey named) { return {named, {}}; }
  bool operator==(const LogicalKey&) const = default;
};

// `primary_is_ctrl` is true on X11 and Wayland (the primary shortcut
// modifier is Ctrl); false makes Super the primary modifier, with the few
// chords that change with it.
std::optional<Command> resolve_key_chord(bool primary_is_ctrl, const LogicalKey& key, const Mods& mods);

}  // namespace viewer::keys
