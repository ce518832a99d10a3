// Mapping a TOML document onto the theme-file record. toml++ is used header
// only and without exceptions, so no exception crosses into callers.
#define TOML_EXCEPTIONS 0
// The settings macros must stand before the toml++ include, since the header reads them while it
// is preprocessed. With exceptions off, toml::parse returns a result that holds either a table or
// an error.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <fmt/format.h>

#include "dozu_du/texture_id.hpp"
#include "dozu_du/theme_file.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/text_repair.hpp"

namespace dozu_du {
namespace {

// Each phrase brings its own article, so it drops straight into messages such as "invalid `story`:
// an integer, expected a string or a table of texts".
std::string_view type_text(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a float";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    default:
      return "nothing";
  }
}

std::string where(const toml::node& node) {
  const toml::source_position at = node.source().begin;
  return fmt::format("line {}, column {}", at.line, at.column);
}

// A required or optional string field of a table; `context` names the table
// in messages ("" for the top level).
std::expected<std::optional<std::string>, std::string> string_field(const toml::table& table,
                                                                    std::string_view key, bool required,
                                                                    std::string_view context) {
  const toml::node* node = table.get(key);
  // Absence is an error only for a required field. An optional one succeeds with an empty inner
  // optional, so a caller may dereference the result twice only when it passed `required` as true.
  if (node == nullptr) {
    if (!required) return std::optional<std::string>{};
    return std::unexpected(fmt::format("missing field `{}`{}", key, context));
  }
  // as_string() gives null for every other node type and nothing is converted: `name = 5` is
  // reported as an integer and does not become "5".
  const std::string* text = node->as_string() ? &node->as_string()->get() : nullptr;
  if (text == nullptr) {
    return std::unexpected(fmt::format("invalid type for `{}`{}: {}, expected a string ({})", key, context,
                                       type_text(*node), where(*node)));
  }
  return std::optional<std::string>{*text};
}

// A plain string becomes the single-text form and a table the per-language form; any other type
// fails. Inside a table the reading is lenient: other languages and non-string values are skipped,
// and if no usable text remains the result is a default ThemeStory.
std::expected<ThemeStory, std::string> read_story(const toml::node& node) {
  if (const toml::value<std::string>* text = node.as_string()) return ThemeStory{text->get()};
  const toml::table* table = node.as_table();
  if (table == nullptr) {
    return std::unexpected(fmt::format("invalid `story`: {}, expected a string or a table of texts ({})",
                                       type_text(node), where(node)));
  }
  ThemeStoryTexts texts;
  bool any = false;
  // The table iterates in ascending byte order of the keys as written, so a
  // later key for the same language replaces an earlier one.
  for (const auto& [key, value] : *table) {
    // Keys match after trimming and without regard to ASCII case, so a quoted " EN " counts as
    // English. If both "EN" and "en" occur, upper case sorts first and the text of "en" stays.
    const std::string_view language = velm_base::trim_unicode_white_space(key.str());
    const toml::value<std::string>* text = value.as_string();
    if (text == nullptr) continue;
    if (velm_base::ascii_iequals(language, "vi")) {
      texts.vi = text->get();
      any = true;
    } else if (velm_base::ascii_iequals(language, "en")) {
      texts.en = text->get();
      any = true;
    }
  }
  if (!any) return ThemeStory{};
  return ThemeStory{std::move(texts)};
}

// Problems fall into two groups. A wrong structure (not a table, a missing or non-string `name` or
// `appearance`, a `style` that is no table) returns an error, which fails the whole file; a bad
// key or value inside is merely counted. `index` is zero-based, and messages add one.
std::expected<ParsedTheme, std::string> read_entry(const toml::node& node, std::size_t index) {
  const toml::table* table = node.as_table();
  if (table == nullptr) {
    return std::unexpected(fmt::format("invalid theme entry {}: {}, expected a table ({})", index + 1,
                                       type_text(node), where(node)));
  }
  const std::string context = fmt::format(" in theme entry {}", index + 1);
  ParsedTheme entry;
  auto name = string_field(*table, "name", true, context);
  if (!name) return std::unexpected(name.error());
  // The outer dereference opens the expected, the inner one the optional, which is filled because
  // the field was requested as required.
  entry.name = std::move(**name);
  auto appearance = string_field(*table, "appearance", true, context);
  if (!appearance) return std::unexpected(appearance.error());
  // The comparison is exact, so "Dark" counts as a bad value. Such an entry is kept and, like
  // "light", leaves the appearance at its initial value.
  if (**appearance == "dark") {
    entry.appearance = Appearance::Dark;
  } else if (**appearance != "light") {
    entry.bad_values = 1;
  }
  if (const toml::node* style_node = table->get("style")) {
    const toml::table* style = style_node->as_table();
    if (style == nullptr) {
      return std::unexpected(fmt::format("invalid type for `style`{}: {}, expected a table ({})", context,
                                         type_text(*style_node), where(*style_node)));
    }
    // With one unknown key, one numeric value and one good colour, this ends with
    // unrecognized_keys raised by 1, bad_values raised by 1 and one slot filled. Slots left empty
    // let the base colour show through in build_theme_family.
    for (const auto& [key, value] : *style) {
      const std::optional<ThemeToken> token = token_from_key(key.str());
      if (!token) {
        ++entry.unrecognized_keys;
        continue;
      }
      const toml::value<std::string>* text = value.as_string();
      const std::optional<Rgba> colour = text ? theme_parse_color(text->get()) : std::nullopt;
      if (!colour) {
        ++entry.bad_values;
        continue;
      }
      entry.slots[token_index(*token)] = colour;
    }
  }
  return entry;
}

std::string syntax_error_text(const toml::parse_error& error) {
  const toml::source_position at = error.source().begin;
  return fmt::format("{} (line {}, column {})", error.description(), at.line, at.column);
}

}  // namespace

// The first error ends the parse, so callers get a full record or a message, not a partial one.
// Only `name` is required; an absent story, texture or themes array leaves that member as
// constructed.
std::expected<ParsedThemeFile, std::string> parse_theme_file(std::string_view text) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) return std::unexpected(syntax_error_text(parsed.error()));
  // `root` and the node pointers taken from it refer into `parsed`, which has to stay alive until
  // the record is filled.
  const toml::table& root = parsed.table();

  ParsedThemeFile file;
  auto name = string_field(root, "name", true, "");
  if (!name) return std::unexpected(name.error());
  file.name = std::move(**name);

  if (const toml::node* story = root.get("story")) {
    auto read = read_story(*story);
    if (!read) return std::unexpected(read.error());
    file.story = std::move(*read);
  }

  auto texture = string_field(root, "canvas_texture", false, "");
  if (!texture) return std::unexpected(texture.error());
  file.canvas_texture = std::move(*texture);

  if (const toml::node* themes_node = root.get("themes")) {
    const toml::array* themes = themes_node->as_array();
    if (themes == nullptr) {
      return std::unexpected(fmt::format("invalid type for `themes`: {}, expected an array of tables ({})",
                                         type_text(*themes_node), where(*themes_node)));
    }
    file.themes.reserve(themes->size());
    for (std::size_t i = 0; i < themes->size(); ++i) {
      auto entry = read_entry(*themes->get(i), i);
      if (!entry) return std::unexpected(entry.error());
      file.themes.push_back(std::move(*entry));
    }
  }
  return file;
}

// Both themes start as copies of the defaults and entries are laid over them in file order. If two
// dark entries set the same token, the later colour wins, while tokens set only by the first one
// remain.
ThemePair build_theme_family(const ParsedThemeFile& file) {
  const ThemePairDefaults& base = defaults();
  ThemePair pair{base.light, base.dark, {}};
  for (const ParsedTheme& entry : file.themes) {
    // The warning does not discard the entry: its valid colours are still applied below.
    if (entry.unrecognized_keys > 0 || entry.bad_values > 0) {
      ThemeWarning warning;
      warning.kind = ThemeWarningKind::Entry;
      warning.theme = entry.name;
      warning.appearance = entry.appearance;
      warning.unrecognized_keys = entry.unrecognized_keys;
      warning.bad_values = entry.bad_values;
      pair.warnings.push_back(std::move(warning));
    }
    Theme& target = entry.appearance == Appearance::Dark ? pair.dark : pair.light;
    for (std::size_t i = 0; i < kThemeTokenCount; ++i) {
      if (entry.slots[i]) target.colors[i] = *entry.slots[i];
    }
  }
  // The texture belongs to the file, so both themes get the same one. An empty result from
  // canonical_texture_id is assigned too and overrides the defaults; without the field the
  // defaults' texture stays.
  if (file.canvas_texture) {
    const std::optional<std::string_view> texture = canonical_texture_id(*file.canvas_texture);
    pair.light.canvas_texture = texture;
    pair.dark.canvas_texture = texture;
  }
  return pair;
}

// Only a failed parse is returned as an error. Faults counted in single entries travel in the
// warnings of a successful pair.
std::expected<ThemePair, ThemeWarning> load_theme_text(std::string_view text) {
  auto parsed = parse_theme_file(text);
  if (!parsed) return std::unexpected(ThemeWarning::parse("", std::move(parsed.error())));
  return build_theme_family(*parsed);
}

}  // namespace dozu_du
