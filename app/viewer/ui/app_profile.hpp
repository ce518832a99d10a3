#pragma once
// What differs between the word processor and the spreadsheet on the start
// screen and in the file choosers: labels, templates, file kinds and icon.
// The shell owns the two tables; the painters read the one in force.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "viewer/i18n/strings.hpp"

namespace viewer::ui {

// A text of the string tables, taken from the table of the snapshot's language.
using LabelAccessor = const std::string& (*)(const i18n::Strings&);

struct TemplateEntry {
  std::span<const std::uint8_t> bytes;  // empty: no package of its own
  LabelAccessor label = nullptr;
  bool sheet = false;
  bool blank = false;
};

struct AppProfile {
  LabelAccessor app_label = nullptr;
  LabelAccessor subtitle_label = nullptr;
  std::span<const TemplateEntry> templates;
  std::span<const std::string_view> extensions;
  LabelAccessor new_name_label = nullptr;
  std::string_view save_extension;
  LabelAccessor recovered_label = nullptr;
  std::uint16_t app_icon = 0;
};

}  // namespace viewer::ui
