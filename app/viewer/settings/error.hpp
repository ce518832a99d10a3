#pragma once
// The one error type of the settings readers: why a "ui.json" text was
// refused, with the facts its sentence names.

#include <cstdint>
#include <string>

namespace viewer::settings {

enum class SettingsErrorKind : std::uint8_t {
  NotJson,         // not a single well-formed JSON value
  InvalidType,     // a value of another kind than the field takes
  InvalidValue,    // a number out of the field's range
  UnknownVariant,  // a name that is none of the field's variants
  DuplicateField,  // a known key twice in one object
  InvalidLength,   // an array of the wrong length
};

struct SettingsError {
  SettingsErrorKind kind = SettingsErrorKind::NotJson;
  // What was found: the value's kind ("integer `5`"), the variant name or the
  // repeated key.
  std::string found;
  // What the field takes ("a string", "struct Settings").
  std::string expected;
  // The out-of-range number or the array's length.
  std::uint64_t number = 0;

  bool operator==(const SettingsError&) const = default;
};

// The one-sentence text ("invalid type: null, expected a string").
std::string display(const SettingsError& error);

}  // namespace viewer::settings
