#pragma once
// Theme files: TOML text naming a family, its story, an optional canvas
// texture and light and dark entries of token colours. Reading is forgiving
// about content (unknown keys and bad colours are counted) and strict about
// structure (not TOML, a missing field or a wrong type refuses the file).

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dozu_du/theme.hpp"

namespace dozu_du {

// Every theme file read or installed is capped at this many bytes.
inline constexpr std::size_t kThemeFileCap = 1048576;

// A story given per language; at most one text each.
struct ThemeStoryTexts {
  std::optional<std::string> vi;
  std::optional<std::string> en;
  bool operator==(const ThemeStoryTexts&) const = default;
};

// No story, one plain text, or texts by language.
using ThemeStory = std::variant<std::monostate, std::string, ThemeStoryTexts>;

struct ParsedTheme {
  std::string name;
  Appearance appearance = Appearance::Light;
  std::array<std::optional<Rgba>, kThemeTokenCount> slots{};
  std::uint32_t unrecognized_keys = 0;
  std::uint32_t bad_values = 0;
};

struct ParsedThemeFile {
  std::string name;
  ThemeStory story;
  std::optional<std::string> canvas_texture;  // as written
  std::vector<ParsedTheme> themes;
};

enum class ThemeWarningKind : std::uint8_t { Read, Parse, Entry };

// Why part of a theme file was not used. `Read` and `Parse` carry `message`;
// `Entry` carries the entry's name, appearance and counts. `path` is the
// display form of the file's path, empty when the text came from elsewhere.
struct ThemeWarning {
  ThemeWarningKind kind = ThemeWarningKind::Read;
  std::string path;
  std::string message;
  std::string theme;
  Appearance appearance = Appearance::Light;
  std::uint32_t unrecognized_keys = 0;
  std::uint32_t bad_values = 0;

  static ThemeWarning read(std::string path, std::string message);
  static ThemeWarning parse(std::string path, std::string message);
  bool operator==(const ThemeWarning&) const = default;
};

// A light and a dark theme with what could not be used to build them.
struct ThemePair {
  Theme light;
  Theme dark;
  std::vector<ThemeWarning> warnings;
};

enum class ThemeFileErrorKind : std::uint8_t {
  Syntax,        // not TOML (`description` is the reader's sentence)
  MissingField,  // a required key is absent
  InvalidType,   // a key holds another kind of value than it takes
  InvalidStory,  // `story` is neither a string nor a table of texts
  InvalidEntry,  // an entry of `themes` is not a table
};

// Why a theme file was refused, with the facts its sentence names.
struct ThemeFileError {
  ThemeFileErrorKind kind = ThemeFileErrorKind::Syntax;
  std::string key;                   // MissingField, InvalidType
  std::optional<std::size_t> entry;  // the theme entry (from 0) the key is in
  std::string_view found;            // the value's kind ("an integer")
  std::string_view expected;         // InvalidType: what the key takes ("a string")
  std::string description;           // Syntax
  std::uint32_t line = 0;            // where the value or the syntax error is
  std::uint32_t column = 0;

  bool operator==(const ThemeFileError&) const = default;
};

// The one sentence naming the missing, repeated or mistyped key and where
// ("missing field `name` in theme entry 2").
std::string display(const ThemeFileError& error);

// Maps the TOML text onto the file record.
std::expected<ParsedThemeFile, ThemeFileError> parse_theme_file(std::string_view text);

// The defaults overlaid with every filled slot of every entry, in file order,
// and one `Entry` warning (empty path) per entry with problems.
ThemePair build_theme_family(const ParsedThemeFile& file);

// `build_theme_family` of the parsed text, or a `Parse` warning with an empty
// path.
std::expected<ThemePair, ThemeWarning> load_theme_text(std::string_view text);

// The message of `Read` and `Parse`; "{} unrecognized keys, {} bad values"
// for `Entry`.
std::string theme_warning_detail(const ThemeWarning& warning);

// The file's bytes, unchecked for UTF-8. Refuses ".json" names, anything but
// a regular file (never waiting on a FIFO or a device) and files above the cap.
// Whether the path's last component ends in ".json" (any case): theme files
// are TOML, and the reader refuses such a name before opening it.
bool theme_path_is_json(const std::filesystem::path& path);

std::expected<std::string, ThemeWarning> theme_read_file(const std::filesystem::path& path);

// The file's theme pair, or the default pair with the warning that stopped it.
ThemePair theme_load_file(const std::filesystem::path& path);

// "invalid utf-8 sequence of {} bytes from index {}" or "incomplete utf-8
// byte sequence from index {}" for the first fault in the bytes; none when
// they are valid UTF-8.
std::optional<std::string> utf8_fault_text(std::string_view bytes);

}  // namespace dozu_du
