#pragma once
// The find panel's one record: its two fields, the query of the last
// search, the results grouped by page with their counts, the hits left out
// of replacing all, the current hit, the report of the last replacement,
// the list's scroll and the panel's switches. The shell owns it and edits
// it; a search replaces its results whole; each frame paints a copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dedi_rareravu/line_edit.hpp>
#include <dozu_du/frame_ids.hpp>
#include <velm_doc/doc.hpp>
#include <velm_find/matcher.hpp>

namespace viewer::ui {

// The find field never holds more than the matcher accepts; the
// replacement field is kept to a size one replacement can sensibly be.
inline constexpr std::uint32_t kFindFieldMaxChars = 255;
inline constexpr std::uint32_t kReplaceFieldMaxChars = 1000;
// The find and replacement fields wrap and show at most this many lines.
inline constexpr std::uint32_t kFindFieldVisibleLines = 5;

enum class FindScope : std::uint8_t { All = 0, Selection = 1, NoHeadersFooters = 2 };

struct FindResultRow {
  std::string before;  // a header or footer row's label
  std::string match_text;
  std::string after;
  std::uint32_t id = 0;        // the hit's index in the search's flat list
  bool read_only = false;      // headers and footers: a single replace cannot reach it
  std::uint64_t page_key = 0;  // zero-based page; 0 for header and footer rows
  bool in_table = false;
  bool operator==(const FindResultRow&) const = default;
};

struct FindResultGroup {
  std::vector<FindResultRow> rows;
  std::uint64_t page = 1;  // one-based
  bool expanded = true;
  bool operator==(const FindResultGroup&) const = default;
};

using FindGroups = std::vector<FindResultGroup>;

struct ReplaceCounts {
  std::uint64_t replaced = 0;
  std::uint64_t total = 0;
  bool operator==(const ReplaceCounts&) const = default;
};

struct FindPanelState {
  std::optional<std::uint64_t> capped;  // rows listed, when fewer than the hits
  dedi_rareravu::LineEdit find_edit;
  dedi_rareravu::LineEdit replace_edit;
  std::optional<ReplaceCounts> replaced;
  // The needle is the find field's text with caret escapes expanded.
  velm_find::FindQuery query;
  std::string replacement;  // as typed
  // Replaced whole by each search, so the copy painted each frame shares it.
  std::shared_ptr<const FindGroups> groups = std::make_shared<const FindGroups>();
  std::vector<std::uint32_t> excluded;  // hits replacing all skips
  std::optional<std::uint32_t> active_hit;
  std::optional<float> scroll;  // pixels, once the user scrolled the list
  // Filled in the painted copy from the keyboard focus and the caret blink.
  std::optional<dozu_du::FindKind> focus;
  std::uint64_t total = 0;     // body hits plus header and footer hits
  std::uint64_t hf_count = 0;  // header and footer hits
  bool keep_case = false;
  bool expanded = false;  // the replace row is shown
  bool advanced = false;  // the advanced box is open
  bool caret_visible = true;
  FindScope scope = FindScope::All;
  std::optional<std::pair<velm_doc::TextPos, velm_doc::TextPos>> scope_range;
  bool has_body_hits = false;
  bool searching = false;  // a search is running in the background
};

// A fresh panel: empty fields, each with its length limit.
FindPanelState find_panel_state_new();

// The panel as a search for `query` over `scope` starts from: fields,
// replacement, switches and excluded-free; no results, no report, no
// current hit, the list unscrolled.
FindPanelState find_results_new(const FindPanelState& panel, velm_find::FindQuery query, FindScope scope);

}  // namespace viewer::ui
