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

// Maps the TOML text onto the file record; the error is the reader's message,
// which names the missing, repeated or mistyped key.
std::expected<ParsedThemeFile, std::string> parse_theme_file(std::string_view text);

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
