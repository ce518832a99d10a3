#pragma once
// The preferences record stored as "ui.json" in the state directory. Nothing
// is cached: each reader loads the file, each change loads, changes one key
// and saves the whole record.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/settings/doc_defaults.hpp"
#include "viewer/settings/error.hpp"
#include "viewer/settings/numbering.hpp"
#include "viewer/settings/recent.hpp"

namespace viewer::settings {

enum class RendererPref : std::uint8_t { Cpu, Gpu };
enum class RulerUnit : std::uint8_t { Cm, Inch, Pt };

// A postponed update offer.
struct Snooze {
  std::string version;
  std::uint64_t until_epoch = 0;
  bool operator==(const Snooze&) const = default;
};

// Fields in the stored key order; the member initialisers are the default
// record.
struct Settings {
  std::optional<std::string> lang;
  std::optional<std::string> theme;
  std::optional<std::string> theme_name;
  std::optional<std::uint32_t> sidebar_left_px;
  std::optional<std::uint32_t> sidebar_right_px;
  std::vector<RecentEntry> recent;
  DocDefaultsPrefs doc_defaults;
  std::optional<bool> canvas_texture;
  std::optional<bool> dark_paper;
  std::optional<std::string> last_seen_version;
  std::optional<Snooze> update_snooze;
  RendererPref renderer = RendererPref::Cpu;
  std::optional<bool> ruler_visible;
  std::optional<std::string> ruler_unit;
  std::optional<std::string> ruler_tab_kind;
  std::optional<bool> autoformat_lists;
  RecentLists recent_lists;

  bool operator==(const Settings&) const = default;
};

inline constexpr std::string_view kSettingsFileName = "ui.json";

// Reads a whole "ui.json" text by the strict rules of the file; the error is
// the first violation found.
std::expected<Settings, SettingsError> parse_settings(std::string_view text);

// The written form: pretty JSON, two-space indent, all 17 keys in order, no
// final line feed.
std::string settings_text(const Settings& settings);

// The record in "ui.json", or the default record for a missing or damaged
// file. Never fails.
Settings load_ui_settings();

// Writes the whole record as "ui.json" (through a synced temporary file and a
// rename). A failure is journalled as "settings_save_failed".
void settings_json(const Settings& settings);

// `ruler_unit` of the saved settings: "pt", "inch", anything else centimetres.
RulerUnit load_ruler_unit();

}  // namespace viewer::settings
