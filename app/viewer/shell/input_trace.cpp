/*
 * Turns keyboard and input-method events into single text lines, each ending in a newline, and
 * reads the switch that turns tracing on. Nothing is written or stored here: each builder returns
 * its string and leaves the output to its caller. Text from the user goes through debug quoting,
 * and an absent value prints as None, a present one as Some(...).
 */
#include "viewer/shell/input_trace.hpp"
#include "velm_base/env_switch.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <velm_base/debug_text.hpp>
#include <velm_base/utf8.hpp>

namespace viewer::shell {

namespace {

// Indexed by the numeric value of Key, so the order must follow that enum. A value past the end
// prints as "Other".
constexpr std::string_view kKeyNames[] = {
    "Other", "Character", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home",
    "End",   "Backspace", "Delete",    "Enter",      "Escape",  "Tab",       "Space",  "F2"};

std::string some_or_none(const std::optional<std::string>& text) {
  return text ? fmt::format("Some({})", *text) : "None";
}

}  // namespace

bool input_trace_on() { return velm_base::env_switch_set(velm_base::EnvSwitch::ImeTrace); }

std::string key_trace_line(const KeyPressed& key, std::uint16_t mods, bool composing,
                           std::optional<std::uint64_t> revision) {
  const auto index = static_cast<std::size_t>(key.key);
  const std::string_view name = index < std::size(kKeyNames) ? kKeyNames[index] : "Other";
  std::optional<std::string> text;
  // Only a character key has text; every other key, Space and Enter included, prints text=None.
  if (key.key == Key::Character) {
    std::string utf8;
    velm_base::append_utf8(utf8, key.character);
    text = velm_base::debug_quoted(utf8);
  }
  return fmt::format(
      "KEY {} text={} mods={} composing={} rev={}\n", name, some_or_none(text), mods, composing,
      some_or_none(revision ? std::optional<std::string>(std::to_string(*revision)) : std::nullopt));
}

std::string mods_trace_line(std::uint16_t mods, bool composing) {
  return fmt::format("MODS {} composing={}\n", mods, composing);
}

std::string find_ime_trace_line(const ui::ImeEvent& event, const dedi_rareravu::LineEdit& field) {
  std::string name;
  if (std::holds_alternative<ui::ImeEnabled>(event)) name = "Enabled";
  if (const auto* c = std::get_if<ui::ImeComposition>(&event))
    name = fmt::format("Preedit({})", velm_base::debug_quoted(c->text));
  if (const auto* c = std::get_if<ui::ImeCommit>(&event))
    name = fmt::format("Commit({})", velm_base::debug_quoted(c->text));
  if (std::holds_alternative<ui::ImeDisabled>(event)) name = "Disabled";
  const dedi_rareravu::CharSpan selection = field.selection();
  // A bare caret, where start equals end, prints sel=None; a selection from 2 to 5 prints
  // sel=Some(2..5).
  const std::optional<std::string> sel =
      selection.start == selection.end
          ? std::nullopt
          : std::optional<std::string>(fmt::format("{}..{}", selection.start, selection.end));
  std::optional<std::string> compose;
  if (field.preedit) compose = fmt::format("{}..{}", field.preedit->start, field.preedit->end);
  return fmt::format("FIND-IME {} text={} sel={} compose={}\n", name, velm_base::debug_quoted(field.text),
                     some_or_none(sel), some_or_none(compose));
}

}  // namespace viewer::shell
