/*
 * Reads and writes the settings file. Loading goes from the file's bytes through parse_strict_json
 * to a JSON tree; read_record then walks a field table for each record, and a table row stores one
 * checked value into its member. The first error stops the reading and travels up as a
 * SettingsError, which load_ui_settings turns into plain defaults. Saving builds an ordered tree
 * under the same keys, dumps it and replaces the file. A new setting therefore needs both a table
 * row and a writer line with the same key.
 */
#include "viewer/settings/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <span>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "app_state/state_dir.hpp"
#include "viewer/settings/strict_json.hpp"

namespace viewer::settings {

namespace {

using detail::JsonDocument;
using nlohmann::json;

using Status = std::expected<void, SettingsError>;

// Gives the `found` half of an invalid type message. Scalars show their value, as in "integer
// `-5`", while arrays and objects show only their kind, so a large value cannot flood the message.
std::string kind_text(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::string:
      // dump() adds the quotes and escapes, so control characters in the text stay visible as
      // escapes.
      return fmt::format("string {}", value.dump());
    case json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    // Covers the library's binary and discarded kinds, which JSON text has no notation for.
    default:
      return "value";
  }
}

std::unexpected<SettingsError> invalid_type(const json& value, std::string_view expected) {
  return std::unexpected(
      SettingsError{SettingsErrorKind::InvalidType, kind_text(value), std::string(expected)});
}

std::unexpected<SettingsError> unknown_variant(std::string_view name, std::string_view expected) {
  return std::unexpected(
      SettingsError{SettingsErrorKind::UnknownVariant, std::string(name), std::string(expected)});
}

// The length travels in `number` and `found` stays empty, because display() builds this message
// from the number alone.
std::unexpected<SettingsError> invalid_length(std::size_t length, std::string expected) {
  return std::unexpected(SettingsError{SettingsErrorKind::InvalidLength, {}, std::move(expected), length});
}

// ---- value readers -------------------------------------------------------

std::expected<std::string, SettingsError> read_string(const json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

std::expected<bool, SettingsError> read_bool(const json& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

// Only plain non-negative integer literals: a sign, fraction or exponent is
// refused (the parser keeps such numbers as signed or floating values).
std::expected<std::uint64_t, SettingsError> read_u64(const json& value) {
  if (!value.is_number_unsigned()) return invalid_type(value, "u64");
  return value.get<std::uint64_t>();
}

// Works in two steps so that the two failures read differently. A value of -5 is an invalid type,
// while 5000000000 is an integer of the right kind above 4294967295 and becomes an invalid value
// carrying the number.
std::expected<std::uint32_t, SettingsError> read_u32(const json& value) {
  if (!value.is_number_unsigned()) return invalid_type(value, "u32");
  // Fetched as 64 bits first; asking the library for 32 bits would narrow a large number before
  // the range check could see it.
  const auto number = value.get<std::uint64_t>();
  if (number > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(SettingsError{SettingsErrorKind::InvalidValue, {}, "u32", number});
  }
  return static_cast<std::uint32_t>(number);
}

// Null means "not set" and succeeds with an empty optional; other values go to `read`, whose error
// is passed on unchanged. An error and an empty optional are thus distinct results.
template <class T, class Reader>
std::expected<std::optional<T>, SettingsError> read_optional(const json& value, Reader read) {
  if (value.is_null()) return std::optional<T>{};
  auto inner = read(value);
  if (!inner) return std::unexpected(inner.error());
  return std::optional<T>(std::move(*inner));
}

// All or nothing: one element that is not a string refuses the whole list. An empty array is valid
// and gives an empty list.
std::expected<std::vector<std::string>, SettingsError> read_string_list(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::string> list;
  for (const auto& element : value) {
    auto text = read_string(element);
    if (!text) return std::unexpected(text.error());
    list.push_back(std::move(*text));
  }
  return list;
}

// A unit variant given as its name, or as an object {"name": null}.
std::expected<std::string, SettingsError> read_unit_variant(const JsonDocument& doc, const json& value,
                                                            std::span<const std::string_view> names,
                                                            std::string_view expected) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && !doc.repeated(value, value.begin().key())) {
    // The size test ahead of this makes begin() valid. The repeat test is needed as well, because
    // the tree holds one entry per key, so {"gpu": null, "gpu": null} also has size 1.
    name = value.begin().key();
    if (!value.begin().value().is_null()) return invalid_type(value.begin().value(), "unit");
  } else {
    return invalid_type(value, expected);
  }
  // Comparison is exact, so "GPU" does not match "gpu" and ends as an unknown variant.
  for (const auto candidate : names) {
    if (candidate == name) return name;
  }
  return unknown_variant(name, expected);
}

// ---- records -------------------------------------------------------------

template <class T>
struct Field {
  // Looked up in the object form and named in a duplicate field error. The array form ignores it
  // and goes by the row's position in the table.
  std::string_view key;
  Status (*read)(const JsonDocument&, const json&, T&);
};

// A record as an object (keys in any order, unknown keys skipped, a known key
// twice refused) or as its positional array (missing trailing fields keep
// their defaults, extra elements refused).
template <class T>
Status read_record(const JsonDocument& doc, const json& value, std::span<const Field<T>> fields, T& out,
                   std::string_view description) {
  // The loop runs over the table, not over the object, so unknown keys are never visited. With
  // several bad fields the error reported is the one earliest in the table, whatever the order in
  // the text. Fields without a key keep what `out` held on entry, so the caller must pass a record
  // already filled with defaults.
  if (value.is_object()) {
    for (const auto& field : fields) {
      const auto found = value.find(field.key);
      if (found == value.end()) continue;
      // The tree has room for one value per key, so a repetition can only be learned from the
      // document. It is tested before the value is read, so a repeated key is reported as a
      // duplicate even when its value is bad too.
      if (doc.repeated(value, field.key))
        return std::unexpected(SettingsError{SettingsErrorKind::DuplicateField, std::string(field.key), {}});
      // Earlier fields are already stored in `out` when this returns an error. Callers in this
      // code drop the record in that case and pass on only the error.
      if (auto status = field.read(doc, *found, out); !status) return status;
    }
    return {};
  }
  if (value.is_array()) {
    // Checked before the loop, which indexes `fields` by the array position and would otherwise
    // run past the table. A four-element RecentEntry gives "invalid length 4, expected fewer
    // elements in struct RecentEntry".
    if (value.size() > fields.size()) {
      return invalid_length(value.size(), fmt::format("fewer elements in {}", description));
    }
    // Position decides the field: ["/a.docx", 5] sets path and opened_at of a RecentEntry and
    // leaves pinned false. An empty array is accepted and changes nothing.
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto status = fields[i].read(doc, value[i], out); !status) return status;
    }
    return {};
  }
  return invalid_type(value, description);
}

// Assigns the result of a reader to a member, or passes its error on.
template <class V>
Status assign(std::expected<V, SettingsError> result, V& target) {
  // On an error the target is left untouched, so it keeps its default.
  if (!result) return std::unexpected(std::move(result.error()));
  target = std::move(*result);
  return {};
}

// One row of a record's field table: the key (the member's name) and a
// reader that stores into the member.
// clang-format off
#define VELM_FIELD(Record, member, expr)                                      \
  Field<Record> {                                                             \
    #member,                                                                  \
    [](const JsonDocument& doc, const json& value, Record& out) -> Status {   \
      (void)doc;                                                              \
      return assign(expr, out.member);                                        \
    }                                                                         \
  }
// clang-format on

// HeadingChoice: "as_shared", "word_theme", {"as_shared": null},
// {"word_theme": null} or {"value": "text"}.
std::expected<HeadingChoice, SettingsError> read_heading_choice(const JsonDocument& doc, const json& value) {
  // Used only for names that match none of the variants; a value of the wrong JSON kind gets the
  // shorter text at the end of the function.
  static constexpr std::string_view kExpected = "one of `as_shared`, `word_theme`, `value`";
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (name == "as_shared") return HeadingChoice::as_shared();
    if (name == "word_theme") return HeadingChoice::word_theme();
    // "value" is a known name but needs a text with it, so the bare string is refused as a wrong
    // type and not as an unknown variant. The message reads "invalid type: unit variant, expected
    // newtype variant".
    if (name == "value")
      return std::unexpected(
          SettingsError{SettingsErrorKind::InvalidType, "unit variant", "newtype variant"});
    return unknown_variant(name, kExpected);
  }
  // An object must have exactly one key, written once. {} and {"as_shared": null, "value":
  // "Arial"} both fall through to the invalid type error below, described as "map".
  if (value.is_object() && value.size() == 1 && !doc.repeated(value, value.begin().key())) {
    const auto& name = value.begin().key();
    const auto& inner = value.begin().value();
    if (name == "as_shared" || name == "word_theme") {
      if (!inner.is_null()) return invalid_type(inner, "unit");
      return name == "as_shared" ? HeadingChoice::as_shared() : HeadingChoice::word_theme();
    }
    if (name == "value") {
      // The text is taken as it is, even when empty; whether it is a usable font name or colour is
      // not checked at this point.
      auto text = read_string(inner);
      if (!text) return std::unexpected(text.error());
      return HeadingChoice::with_value(std::move(*text));
    }
    return unknown_variant(name, kExpected);
  }
  return invalid_type(value, "variant identifier");
}

// Unlike read_record, this demands exactly N elements, with no defaults for missing ones.
// `length_text` serves both errors: null gives "invalid type: null, expected an array of length
// 6", and five elements give "invalid length 5, expected an array of length 6".
template <std::size_t N, class T, class Reader>
std::expected<std::array<T, N>, SettingsError> read_fixed_array(const json& value, Reader read,
                                                                std::string_view length_text) {
  if (!value.is_array()) return invalid_type(value, length_text);
  if (value.size() != N) return invalid_length(value.size(), std::string(length_text));
  std::array<T, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto element = read(value[i]);
    if (!element) return std::unexpected(element.error());
    out[i] = std::move(*element);
  }
  return out;
}

// The lambda carries `doc` along because read_heading_choice needs it to detect repeated keys,
// while read_fixed_array hands its reader only the element.
std::expected<std::array<HeadingChoice, 6>, SettingsError> read_heading_choice_array(const JsonDocument& doc,
                                                                                     const json& value) {
  return read_fixed_array<6, HeadingChoice>(
      value, [&doc](const json& element) { return read_heading_choice(doc, element); },
      "an array of length 6");
}

// Null is allowed for a single element but not for the whole array. [null, 28, null, null, null,
// null] sets a size for level 2 only.
std::expected<std::array<std::optional<std::uint32_t>, 6>, SettingsError> read_optional_size_array(
    const json& value) {
  return read_fixed_array<6, std::optional<std::uint32_t>>(
      value, [](const json& element) { return read_optional<std::uint32_t>(element, read_u32); },
      "an array of length 6");
}

// Null stands for "no custom size". Otherwise all N numbers must be present and fit 32 bits, so a
// half-filled size is refused and never mixed with a preset.
template <std::size_t N>
std::expected<std::optional<std::array<std::uint32_t, N>>, SettingsError> read_optional_u32_tuple(
    const json& value, std::string_view length_text) {
  if (value.is_null()) return std::optional<std::array<std::uint32_t, N>>{};
  auto tuple = read_fixed_array<N, std::uint32_t>(value, read_u32, length_text);
  if (!tuple) return std::unexpected(tuple.error());
  return std::optional<std::array<std::uint32_t, N>>(*tuple);
}

// Row order is part of the file format, since the array form goes by position: paper is element 0
// and margins_custom element 13. A new field belongs at the end; inserting one earlier shifts the
// meaning of existing arrays. The macro makes the member's name the key, so renaming a member
// changes the key that is read.
constexpr Field<DocDefaultsPrefs> kDocDefaultsFields[] = {
    VELM_FIELD(DocDefaultsPrefs, paper, read_string(value)),
    VELM_FIELD(DocDefaultsPrefs, landscape, read_bool(value)),
    VELM_FIELD(DocDefaultsPrefs, margins, read_string(value)),
    VELM_FIELD(DocDefaultsPrefs, font, read_string(value)),
    VELM_FIELD(DocDefaultsPrefs, size_half_pt, read_u32(value)),
    VELM_FIELD(DocDefaultsPrefs, line, read_string(value)),
    VELM_FIELD(DocDefaultsPrefs, first_line, read_bool(value)),
    VELM_FIELD(DocDefaultsPrefs, heading_font, read_optional<std::string>(value, read_string)),
    VELM_FIELD(DocDefaultsPrefs, heading_sizes, read_optional_size_array(value)),
    VELM_FIELD(DocDefaultsPrefs, heading_color, read_optional<std::string>(value, read_string)),
    VELM_FIELD(DocDefaultsPrefs, heading_fonts, read_heading_choice_array(doc, value)),
    VELM_FIELD(DocDefaultsPrefs, heading_colors, read_heading_choice_array(doc, value)),
    VELM_FIELD(DocDefaultsPrefs, paper_custom, read_optional_u32_tuple<2>(value, "a tuple of size 2")),
    VELM_FIELD(DocDefaultsPrefs, margins_custom, read_optional_u32_tuple<4>(value, "a tuple of size 4")),
};

std::expected<DocDefaultsPrefs, SettingsError> read_doc_defaults(const JsonDocument& doc, const json& value) {
  // Starting from the defaults is what lets a partial object work: {"paper": "a5"} changes the
  // paper and keeps the font, margins and the rest.
  DocDefaultsPrefs prefs = default_doc_settings();
  if (auto status =
          read_record<DocDefaultsPrefs>(doc, value, kDocDefaultsFields, prefs, "struct DocDefaultsPrefs");
      !status) {
    return std::unexpected(status.error());
  }
  return prefs;
}

// All three rows may be absent from an entry; the member initialisers of RecentEntry then apply.
// An entry without a path is therefore read as one with an empty path, which dedup_recent_entries
// later skips.
constexpr Field<RecentEntry> kRecentEntryFields[] = {
    VELM_FIELD(RecentEntry, path, read_string(value)),
    VELM_FIELD(RecentEntry, opened_at, read_u64(value)),
    VELM_FIELD(RecentEntry, pinned, read_bool(value)),
};

// One malformed entry refuses the whole list, and through read_record the whole settings text.
// Duplicates, order and length are not checked here, as that is left to dedup_recent_entries.
std::expected<std::vector<RecentEntry>, SettingsError> read_recent_entries(const JsonDocument& doc,
                                                                           const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<RecentEntry> entries;
  for (const auto& element : value) {
    // Declared inside the loop so that each entry starts from defaults and inherits nothing from
    // the one before.
    RecentEntry entry;
    if (auto status = read_record<RecentEntry>(doc, element, kRecentEntryFields, entry, "struct RecentEntry");
        !status) {
      return std::unexpected(status.error());
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Positions count here as well: the first array element is `numbering`, the second `bullets`.
constexpr Field<RecentLists> kRecentListsFields[] = {
    VELM_FIELD(RecentLists, numbering, read_string_list(value)),
    VELM_FIELD(RecentLists, bullets, read_string_list(value)),
};

// The lists are taken as written; the limit of kRecentStylesMax is applied by push_recent_style
// when a key is added, not while reading.
std::expected<RecentLists, SettingsError> read_recent_lists(const JsonDocument& doc, const json& value) {
  RecentLists lists;
  if (auto status = read_record<RecentLists>(doc, value, kRecentListsFields, lists, "struct RecentLists");
      !status) {
    return std::unexpected(status.error());
  }
  return lists;
}

constexpr Field<Snooze> kSnoozeFields[] = {
    VELM_FIELD(Snooze, version, read_string(value)),
    VELM_FIELD(Snooze, until_epoch, read_u64(value)),
};

std::expected<Snooze, SettingsError> read_snooze(const JsonDocument& doc, const json& value) {
  Snooze snooze;
  if (auto status = read_record<Snooze>(doc, value, kSnoozeFields, snooze, "struct Snooze"); !status) {
    return std::unexpected(status.error());
  }
  return snooze;
}

// Written out by hand because read_optional calls its reader with the value alone, and read_snooze
// also needs `doc`.
std::expected<std::optional<Snooze>, SettingsError> read_optional_snooze(const JsonDocument& doc,
                                                                         const json& value) {
  if (value.is_null()) return std::optional<Snooze>{};
  auto snooze = read_snooze(doc, value);
  if (!snooze) return std::unexpected(snooze.error());
  return std::optional<Snooze>(std::move(*snooze));
}

// read_unit_variant returns only names from kNames, so a name other than "gpu" must be "cpu" in
// the last line. A third renderer needs a new name and also a change to that test, or it would
// silently become Cpu.
std::expected<RendererPref, SettingsError> read_renderer_pref(const JsonDocument& doc, const json& value) {
  static constexpr std::string_view kNames[] = {"cpu", "gpu"};
  auto name = read_unit_variant(doc, value, kNames, "variant identifier");
  if (!name) return std::unexpected(name.error());
  return *name == "gpu" ? RendererPref::Gpu : RendererPref::Cpu;
}

// The top-level table, subject to the same position rule as the others: lang is element 0 and
// recent_lists element 16. Most rows accept null as "not set", but recent, doc_defaults, renderer
// and recent_lists do not; for those, leaving the key out is the way to get the default.
constexpr Field<Settings> kSettingsFields[] = {
    VELM_FIELD(Settings, lang, read_optional<std::string>(value, read_string)),
    VELM_FIELD(Settings, theme, read_optional<std::string>(value, read_string)),
    VELM_FIELD(Settings, theme_name, read_optional<std::string>(value, read_string)),
    VELM_FIELD(Settings, sidebar_left_px, read_optional<std::uint32_t>(value, read_u32)),
    VELM_FIELD(Settings, sidebar_right_px, read_optional<std::uint32_t>(value, read_u32)),
    VELM_FIELD(Settings, recent, read_recent_entries(doc, value)),
    VELM_FIELD(Settings, doc_defaults, read_doc_defaults(doc, value)),
    VELM_FIELD(Settings, canvas_texture, read_optional<bool>(value, read_bool)),
    VELM_FIELD(Settings, dark_paper, read_optional<bool>(value, read_bool)),
    VELM_FIELD(Settings, last_seen_version, read_optional<std::string>(value, read_string)),
    VELM_FIELD(Settings, update_snooze, read_optional_snooze(doc, value)),
    VELM_FIELD(Settings, renderer, read_renderer_pref(doc, value)),
    VELM_FIELD(Settings, ruler_visible, read_optional<bool>(value, read_bool)),
    VELM_FIELD(Settings, ruler_unit, read_optional<std::string>(value, read_string)),
    VELM_FIELD(Settings, ruler_tab_kind, read_optional<std::string>(value, read_string)),
    VELM_FIELD(Settings, autoformat_lists, read_optional<bool>(value, read_bool)),
    VELM_FIELD(Settings, recent_lists, read_recent_lists(doc, value)),
};

#undef VELM_FIELD

// ---- writer --------------------------------------------------------------

using ordered = nlohmann::ordered_json;

// Writes null for an unset value instead of dropping the key, so the saved file shows every
// setting. read_optional turns the null back into an empty optional.
template <class T>
ordered optional_value(const std::optional<T>& value) {
  return value ? ordered(*value) : ordered(nullptr);
}

// Mirrors read_heading_choice: the two plain kinds become bare strings and a value becomes an
// object such as {"value": "Arial"}. The object form also keeps a font that happens to be called
// "word_theme" apart from the variant of that name.
ordered heading_choice_value(const HeadingChoice& choice) {
  switch (choice.kind) {
    case HeadingChoice::Kind::AsShared:
      return "as_shared";
    case HeadingChoice::Kind::WordTheme:
      return "word_theme";
    case HeadingChoice::Kind::Value:
      break;
  }
  ordered object = ordered::object();
  object["value"] = choice.value;
  return object;
}

// Keys are spelled out here and not taken from kDocDefaultsFields, so the two must be changed
// together. A key that differs from its row would be skipped as unknown on the next load and the
// setting would return to its default.
ordered doc_defaults_value(const DocDefaultsPrefs& prefs) {
  ordered out = ordered::object();
  out["paper"] = prefs.paper;
  out["landscape"] = prefs.landscape;
  out["margins"] = prefs.margins;
  out["font"] = prefs.font;
  out["size_half_pt"] = prefs.size_half_pt;
  out["line"] = prefs.line;
  out["first_line"] = prefs.first_line;
  out["heading_font"] = optional_value(prefs.heading_font);
  ordered sizes = ordered::array();
  // All six sizes are written, with null for an unset one, because the reader refuses an array of
  // another length.
  for (const auto& size : prefs.heading_sizes) sizes.push_back(optional_value(size));
  out["heading_sizes"] = std::move(sizes);
  out["heading_color"] = optional_value(prefs.heading_color);
  ordered fonts = ordered::array();
  for (const auto& choice : prefs.heading_fonts) fonts.push_back(heading_choice_value(choice));
  out["heading_fonts"] = std::move(fonts);
  ordered colors = ordered::array();
  for (const auto& choice : prefs.heading_colors) colors.push_back(heading_choice_value(choice));
  out["heading_colors"] = std::move(colors);
  // A set size becomes a plain array such as [11906, 16838], in the width, height order that
  // resolve_doc_defaults relies on.
  out["paper_custom"] = prefs.paper_custom ? ordered(*prefs.paper_custom) : ordered(nullptr);
  out["margins_custom"] = prefs.margins_custom ? ordered(*prefs.margins_custom) : ordered(nullptr);
  return out;
}

// The ordered JSON type keeps keys in insertion order, so the order of these statements is the
// order in the file. It follows the rows of kSettingsFields.
ordered settings_value(const Settings& settings) {
  ordered out = ordered::object();
  out["lang"] = optional_value(settings.lang);
  out["theme"] = optional_value(settings.theme);
  out["theme_name"] = optional_value(settings.theme_name);
  out["sidebar_left_px"] = optional_value(settings.sidebar_left_px);
  out["sidebar_right_px"] = optional_value(settings.sidebar_right_px);
  ordered recent = ordered::array();
  // Entries are written as they stand in the list, without another pass through
  // dedup_recent_entries.
  for (const auto& entry : settings.recent) {
    ordered item = ordered::object();
    item["path"] = entry.path;
    item["opened_at"] = entry.opened_at;
    item["pinned"] = entry.pinned;
    recent.push_back(std::move(item));
  }
  out["recent"] = std::move(recent);
  out["doc_defaults"] = doc_defaults_value(settings.doc_defaults);
  out["canvas_texture"] = optional_value(settings.canvas_texture);
  out["dark_paper"] = optional_value(settings.dark_paper);
  out["last_seen_version"] = optional_value(settings.last_seen_version);
  // An absent snooze is null, which read_optional_snooze accepts. An empty object would instead
  // come back as a present snooze made of defaults.
  if (settings.update_snooze) {
    ordered snooze = ordered::object();
    snooze["version"] = settings.update_snooze->version;
    snooze["until_epoch"] = settings.update_snooze->until_epoch;
    out["update_snooze"] = std::move(snooze);
  } else {
    out["update_snooze"] = nullptr;
  }
  // The renderer has no unset state, and its reader refuses null, so one of the two names is
  // written in each case.
  out["renderer"] = settings.renderer == RendererPref::Gpu ? "gpu" : "cpu";
  out["ruler_visible"] = optional_value(settings.ruler_visible);
  out["ruler_unit"] = optional_value(settings.ruler_unit);
  out["ruler_tab_kind"] = optional_value(settings.ruler_tab_kind);
  out["autoformat_lists"] = optional_value(settings.autoformat_lists);
  ordered lists = ordered::object();
  lists["numbering"] = settings.recent_lists.numbering;
  lists["bullets"] = settings.recent_lists.bullets;
  out["recent_lists"] = std::move(lists);
  return out;
}

void journal_save_failure(std::string_view error) {
  app_state::log_event("settings_save_failed", json{{"err", std::string(error)}});
}

}  // namespace

// Each kind uses only some of the error's fields, so whoever builds an error must fill the ones
// named in its case. Reading 5000000000 into sidebar_left_px gives "invalid value: integer
// `5000000000`, expected u32".
std::string display(const SettingsError& error) {
  switch (error.kind) {
    case SettingsErrorKind::NotJson:
      return "not a single well-formed JSON value";
    case SettingsErrorKind::InvalidType:
      return fmt::format("invalid type: {}, expected {}", error.found, error.expected);
    case SettingsErrorKind::InvalidValue:
      return fmt::format("invalid value: integer `{}`, expected {}", error.number, error.expected);
    case SettingsErrorKind::UnknownVariant:
      return fmt::format("unknown variant `{}`, expected {}", error.found, error.expected);
    case SettingsErrorKind::DuplicateField:
      return fmt::format("duplicate field `{}`", error.found);
    case SettingsErrorKind::InvalidLength:
      return fmt::format("invalid length {}, expected {}", error.number, error.expected);
  }
  // Reached only by a kind outside the enumerators, for example from a cast.
  return {};
}

// The result is either complete settings or one error, never a partly filled record. The text {}
// is valid and gives the defaults, while a root that is neither object nor array is an invalid
// type against "struct Settings".
std::expected<Settings, SettingsError> parse_settings(std::string_view text) {
  const auto document = detail::parse_strict_json(text);
  if (!document) return std::unexpected(SettingsError{SettingsErrorKind::NotJson, {}, {}});
  Settings settings;
  if (auto status =
          read_record<Settings>(*document, document->root, kSettingsFields, settings, "struct Settings");
      !status) {
    return std::unexpected(status.error());
  }
  return settings;
}

std::string settings_text(const Settings& settings) {
  // Indents by two spaces and leaves non-ASCII characters unescaped. The replace handler matters
  // for paths and names holding invalid UTF-8: those bytes become U+FFFD, where the library's
  // default handler would throw and the save would fail.
  return settings_value(settings).dump(2, ' ', false, json::error_handler_t::replace);
}

// The whole file as bytes; none when it is missing, not a regular file (a
// planted FIFO must not block the reader) or unreadable.
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO for reading would wait until some process opens it for
  // writing. With the flag the open returns and the file type test below can turn the FIFO away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat st {};
  // Asks about the open descriptor and not the path, so the file tested is the same one that is
  // read, even if the path is replaced in between.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    text.emplace();
    char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        // Drops what was read so far: a truncated text must not be taken for the whole file.
        // Leaving the loop by break still reaches the close below.
        text.reset();
        break;
      }
      if (got == 0) break;
      text->append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return text;
}

// Does not report failure: no state directory, an unreadable file, a refused text and an exception
// all give default settings. One bad field therefore resets every setting in the returned value,
// not just its own. The file is read anew on each call, which is why per-frame code keeps its own
// copy.
Settings load_ui_settings() {
  try {
    const auto dir = app_state::state_dir();
    if (!dir) return Settings{};
    const auto text = read_regular_file(*dir / kSettingsFileName);
    if (!text) return Settings{};
    auto settings = parse_settings(*text);
    return settings ? std::move(*settings) : Settings{};
  } catch (...) {
    return Settings{};
  }
}

// Saves the settings, whatever the name suggests, and returns nothing: failures go to the journal
// as "settings_save_failed" and the caller cannot tell. The text is built in full before
// replace_file is called, so an exception while building it leaves the file as it was.
void settings_json(const Settings& settings) {
  try {
    const auto dir = app_state::state_dir();
    if (!dir) {
      journal_save_failure("khong xac dinh duoc $HOME");
      return;
    }
    const std::string text = settings_text(settings);
    if (auto written = app_state::replace_file(*dir / kSettingsFileName, text); !written) {
      journal_save_failure(written.error().display());
    }
  } catch (const std::exception& error) {
    journal_save_failure(error.what());
  }
}

// An unset unit compares unequal to both words, so it ends as centimetres together with unknown
// words. The match is exact: "inch" gives Inch, but "Inch" gives Cm.
RulerUnit load_ruler_unit() {
  const auto unit = load_ui_settings().ruler_unit;
  if (unit == "pt") return RulerUnit::Pt;
  if (unit == "inch") return RulerUnit::Inch;
  return RulerUnit::Cm;
}

}  // namespace viewer::settings
