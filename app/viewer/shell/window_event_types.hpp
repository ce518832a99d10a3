#pragma once
// The window's events as the handlers see them, whatever platform delivered
// them: keys, text, the pointer, the wheel, the window's own events.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "viewer/keys/key_table.hpp"
#include "viewer/ui/text_commands.hpp"

namespace viewer::shell {

// Modifier bits of `WindowFrame::modifiers`.
inline constexpr std::uint16_t kModShift = 1;
inline constexpr std::uint16_t kModCtrl = 2;
inline constexpr std::uint16_t kModAlt = 4;
inline constexpr std::uint16_t kModSuper = 8;

// One wheel line scrolls this many pixels.
inline constexpr float kWheelLinePixels = 48.0f;

enum class Key : std::uint8_t {
  Other,
  Character,  // a printable key; its character is in `KeyPressed::character`
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ArrowDown,
  PageUp,
  PageDown,
  Home,
  End,
  Backspace,
  Delete,
  Enter,
  Escape,
  Tab,
  Space,
  F2,
};

struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct CloseRequested {};
struct DroppedFile {
  std::string path;
};
struct FocusChanged {
  bool focused = false;
};
struct KeyPressed {
  Key key = Key::Other;
  char32_t character = 0;  // lower case for letters
};
// Text the keyboard or the input method produced.
struct TextCommitted {
  std::string text;
};
struct ModifiersChanged {
  std::uint16_t modifiers = 0;
};
struct PointerMoved {
  float x = 0;
  float y = 0;
};
struct PointerLeft {};
struct MousePressed {
  float x = 0;
  float y = 0;
  bool right = false;         // the right button, else the left
  std::uint32_t time_ms = 0;  // the platform's time of the press; 0 unknown
};
struct MouseReleased {  // the left button
  float x = 0;
  float y = 0;
};
// A pre-edit, commit or the end of a composition of the input method.
struct InputMethod {
  ui::ImeEvent event;
};
struct MouseWheel {
  float x = 0;  // lines, or pixels when `pixels`
  float y = 0;  // positive: wheel up
  bool pixels = false;
};
struct RedrawRequested {};
// Two fingers moving apart (positive) or together on a touch surface.
struct PinchGesture {
  float delta = 0;  // the change of scale: the zoom becomes (delta + 1) × itself
};

using WindowEvent = std::variant<Resized, CloseRequested, DroppedFile, FocusChanged, KeyPressed,
                                 TextCommitted, ModifiersChanged, PointerMoved, PointerLeft, MouseWheel,
                                 RedrawRequested, MousePressed, MouseReleased, InputMethod, PinchGesture>;

// The key table's modifier set from the window's modifier bits.
keys::Mods mods_of(std::uint16_t bits);
// The logical key of a key press; none for keys the table never names.
std::optional<keys::LogicalKey> logical_key_of(const KeyPressed& key);

}  // namespace viewer::shell
