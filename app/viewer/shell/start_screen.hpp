#pragma once
// What the start screen lists when no document is open: the recent files of
// the edition with their age and size, and the drafts (recovery copies of
// documents that were never saved). The rows are rebuilt whole and shared
// with the painters, never changed in place.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <app_state/recovery.hpp>

#include "viewer/i18n/strings.hpp"
#include "viewer/settings/doc_defaults.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/ui/start_lists.hpp"

namespace viewer::shell {

using RecentRow = ui::RecentRow;
using DraftRow = ui::DraftRow;
using HomeScreenState = ui::HomeScreenState;

// The extensions each edition lists.
std::span<const std::string_view> document_extensions();
std::span<const std::string_view> sheet_extensions();
// The extensions of the drafts each edition lists: the document edition
// opens workbooks too, so their recovery copies are its drafts as well.
std::span<const std::string_view> draft_extensions(bool sheet_mode);

// "1,023 B", "2 KB", "1.5 MB", "1.0 GB" (Vietnamese swaps the separators).
std::string size_label(std::uint64_t bytes, i18n::Lang lang);

// The recovery copies whose names end in one of the extensions, newest first.
std::vector<app_state::RecoveryCopy> draft_list(std::span<const std::string_view> extensions);

// The rows from the settings' recent files and the recovery folder, at the
// Unix second `now_secs`, keeping the page shown. The drafts are those with
// `drafts` extensions; with none given, the recent files' ones.
std::shared_ptr<const HomeScreenState> build_home_screen(std::span<const std::string_view> extensions,
                                                         std::uint64_t now_secs, i18n::Lang lang,
                                                         std::uint8_t page,
                                                         std::span<const std::string_view> drafts = {});

// Rebuilds `app.chrome.home` for the edition, keeping the page shown and the
// lists' scroll, notes the instant of the refresh and asks for a redraw
// while the start screen shows.
void refresh_recent_files(AppState& app, Instant now);

}  // namespace viewer::shell
