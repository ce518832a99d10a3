#pragma once
// What the find panel shows: its two fields, the last query, the grouped
// results, the current hit, the list's scroll and the panel's switches.
// The find host replaces it whole after each search; the sidebar painter
// only reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dedi_rareravu/line_edit.hpp>
#include <dozu_du/frame_ids.hpp>

namespace viewer::ui {

struct FindQuery {
  std::string text;
  bool match_case = false;
  bool whole_word = false;
  bool diacritics = false;
  bool operator==(const FindQuery&) const = default;
};

struct FindResultRow {
  std::string before;
  std::string match_text;
  std::string after;
  std::uint32_t id = 0;
  bool read_only = false;  // headers and footers: a single replace cannot reach it
  bool operator==(const FindResultRow&) const = default;
};

struct FindResultGroup {
  std::vector<FindResultRow> rows;
  std::uint64_t page = 0;
  bool expanded = true;
  bool operator==(const FindResultGroup&) const = default;
};

struct FindPanelState {
  std::optional<std::uint64_t> capped;
  dedi_rareravu::LineEdit find_edit;
  dedi_rareravu::LineEdit replace_edit;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> replaced;  // n, total
  FindQuery query;
  std::string replacement;
  std::vector<FindResultGroup> groups;
  std::optional<std::uint32_t> active_hit;
  std::optional<float> scroll;  // pixels, once the user scrolled the list
  std::optional<dozu_du::FindKind> focus;
  std::uint64_t total = 0;
  bool keep_case = false;
  bool expanded = false;
  bool advanced = false;
  bool caret_visible = true;
  std::uint8_t scope = 0;  // 0 the whole document, 1 the selection, 2 without headers and footers
};

}  // namespace viewer::ui
