#pragma once
// The snapshot of the application the painters and the input routing read:
// built fresh from `AppState` for one frame or one event and dropped after
// it. Plain values are copied, texts and lists cloned, and the large shared
// lists handed over as reference-counted handles the snapshot never
// changes. The chrome's own records (menus, combos, dialogs) join it where
// the chrome is painted.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewer/i18n/strings.hpp"
#include "viewer/settings/doc_defaults.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/files_trash.hpp"
#include "viewer/shell/start_screen.hpp"

namespace viewer::shell {

// A text of the string tables, taken from the table of the snapshot's language.
using LabelAccessor = const std::string& (*)(const i18n::Strings&);

struct TemplateEntry {
  std::span<const std::uint8_t> bytes;  // empty: no package of its own
  LabelAccessor label = nullptr;
  bool sheet = false;
  bool blank = false;
};

// What differs between the word processor and the spreadsheet.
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

const AppProfile& document_profile();
const AppProfile& sheet_profile();

enum class DocAccess : std::uint8_t { ViewOnly = 0, Editable = 1, None = 2 };

struct UiNotice {
  std::string text;
  bool error = false;
  bool operator==(const UiNotice&) const = default;
};

struct UiState {
  bool is_en = false;
  // The open document.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> page_info;  // current page, page count
  std::optional<std::string> doc_name;
  std::uint32_t zoom_percent = 0;
  bool modified = false;
  bool view_only = false;
  DocAccess doc_access = DocAccess::None;
  // Notices: the error notice first, then the information notice.
  std::vector<UiNotice> notices;
  std::optional<PendingDelete> pending_delete;
  // View.
  bool ruler_visible = true;
  bool canvas_texture = true;
  bool dark_paper = false;
  bool first_frame_done = false;
  bool scroll_recent = false;
  std::uint64_t recent_scroll = 0;
  std::uint64_t recovered_scroll = 0;
  // Shared lists.
  std::shared_ptr<const std::vector<std::string>> font_families;
  std::shared_ptr<const HomeScreenState> start_lists;
  std::shared_ptr<const settings::DocDefaultsPrefs> doc_defaults;
  std::shared_ptr<const std::string> gpu_info;
  const AppProfile* profile = &document_profile();

  // The strings of the snapshot's language.
  const i18n::Strings& strings() const { return i18n::strings_for(is_en ? i18n::Lang::En : i18n::Lang::Vi); }
};

// Every field at its default, with new empty shared values.
UiState ui_state_default();

// The snapshot of the application state for one frame or event, for a
// document view `view_height` pixels high.
UiState build_ui_state(const AppState& app, float view_height);

}  // namespace viewer::shell
