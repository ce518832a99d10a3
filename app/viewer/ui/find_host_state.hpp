#pragma once
// What the find panel shows: its two fields, the search toggles and scope,
// the results of the last search grouped by page with their counts, the
// hits excluded from replacing all, the selected hit and the report of the
// last replacement. The shell keeps it and fills it; the painter reads it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dedi_rareravu/line_edit.hpp>
#include <velm_doc/doc.hpp>

namespace viewer::ui {

// The find field never holds more than the matcher accepts; the
// replacement field is kept to a size one replacement can sensibly be.
inline constexpr std::uint32_t kFindFieldMaxChars = 255;
inline constexpr std::uint32_t kReplaceFieldMaxChars = 1000;

enum class FindScope : std::uint8_t { All = 0, Selection = 1, NoHeadersFooters = 2 };

struct FindRow {
  std::uint64_t page_key = 0;  // zero-based page; 0 for header and footer rows
  std::string before;          // a header or footer row's label
  std::string matched;
  std::string after;
  std::uint32_t hit_index = 0;
  bool in_table = false;
  bool is_hf = false;
  bool operator==(const FindRow&) const = default;
};

struct FindGroup {
  std::vector<FindRow> rows;
  std::uint64_t page = 1;  // one-based
  bool expanded = true;
  bool operator==(const FindGroup&) const = default;
};

struct FindResultsContent {
  std::vector<FindGroup> groups;  // ascending pages
  bool truncated = false;
  std::size_t shown = 0;
  std::size_t total = 0;
  std::size_t hf_count = 0;
  bool has_body_hits = false;
};

struct ReplaceCounts {
  std::size_t replaced = 0;
  std::size_t total = 0;
  bool operator==(const ReplaceCounts&) const = default;
};

struct FindHostState {
  dedi_rareravu::LineEdit find_field;
  dedi_rareravu::LineEdit replace_field;
  std::string needle;       // the find field's text with caret escapes expanded
  std::string replacement;  // as typed
  bool match_case = false;
  bool whole_word = false;
  bool marks = false;  // diacritics count
  bool keep_case = false;
  FindScope scope = FindScope::All;
  std::optional<std::pair<velm_doc::TextPos, velm_doc::TextPos>> scope_range;
  // Replaced whole by each search, so a snapshot shares it.
  std::shared_ptr<const FindResultsContent> results = std::make_shared<const FindResultsContent>();
  std::vector<std::uint32_t> excluded;
  std::optional<ReplaceCounts> report;
  std::optional<std::uint32_t> current_hit;
  bool searching = false;  // a search is running in the background
};

// Fresh fields, each with its length limit.
FindHostState find_host_state_new();

}  // namespace viewer::ui
