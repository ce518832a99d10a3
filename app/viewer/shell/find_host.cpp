/*
 * Turns the hits of a search into the find panel's rows, grouped by page. `find_host_search` runs
 * the search over the body and hands the hits to `find_host_rows`, which can also be called with
 * hits already at hand. That one cuts the text around each hit, adds the header and footer matches
 * and carries over which groups were folded. A body row's id is its position in the returned hits,
 * so the two must be kept together.
 */
#include "viewer/shell/find_host.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <velm_base/utf8.hpp>

namespace viewer::shell {

using doc_state::HfPart;
using doc_state::SharedBytes;
using DocState = doc_state::DocState;

namespace {

// Byte offsets of every char boundary of one paragraph's text, made once
// for the consecutive hits in it.
class ParaChars {
 public:
  // Keeps a pointer to `text`, which must stay alive and unchanged until the next reset. The other
  // methods need a reset first.
  void reset(const std::string& text) {
    text_ = &text;
    bounds_.clear();
    for (std::size_t at = 0; at < text.size();) {
      bounds_.push_back(at);
      const auto scalar = velm_base::decode_utf8_at(text, at);
      // A byte that does not decode counts as one character, which also keeps the loop moving.
      at += scalar ? scalar->length : 1;
    }
    // The closing bound lets a slice run to the end of the text: "aé" gives 0, 1, 3, so its size
    // is 2 and `slice(1, 2)` returns both bytes of "é".
    bounds_.push_back(text.size());
  }
  std::size_t size() const noexcept { return bounds_.size() - 1; }
  std::string slice(std::size_t from, std::size_t to) const {
    return text_->substr(bounds_[from], bounds_[to] - bounds_[from]);
  }

 private:
  const std::string* text_ = nullptr;
  std::vector<std::size_t> bounds_;
};

// The page of the line holding the hit's start in its paragraph; lines
// are sorted by paragraph.
std::uint64_t page_of_hit(const std::vector<velm_layout::LineBox>& lines, std::size_t para, std::uint32_t start) {
  const auto first =
      std::ranges::lower_bound(lines, static_cast<std::uint64_t>(para), {}, &velm_layout::LineBox::para_key);
  auto last = first;
  while (last != lines.end() && last->para_key == para) ++last;
  // A paragraph without any line is listed under page 0.
  if (first == last) return 0;
  for (auto line = first; line != last; ++line) {
    // Both ends count, so a hit on the boundary shared by two lines goes to the earlier one.
    if (line->first_char <= start && start <= line->end_char) return line->page;
  }
  // A start that no line covers falls back to the paragraph's last line.
  return std::prev(last)->page;
}

std::vector<velm_doc::PartTextEntry> header_footer_texts(const DocState& state) {
  std::vector<velm_doc::PartTextEntry> parts;
  for (const std::vector<HfPart>* list : {&state.headers, &state.footers}) {
    for (const HfPart& part : *list) {
      if (const SharedBytes text = hf_text(state, part)) parts.push_back({part.path, *text});
    }
  }
  return parts;
}

bool previous_expanded(const ui::FindPanelState& previous, std::uint64_t page) {
  const auto found = std::ranges::find(*previous.groups, page, &ui::FindResultGroup::page);
  // Pages not listed before start expanded. `previous.groups` is dereferenced untested, so it must
  // be set.
  return found == previous.groups->end() || found->expanded;
}

}  // namespace

FindHostResult find_host_search(const ui::FindPanelState& previous, const DocState& state,
                                const velm_find::FindQuery& query, FindScope scope,
                                const std::optional<FindRange>& range) {
  if (query.needle.empty() || !state.doc) return {ui::find_results_new(previous, query, scope), std::nullopt};
  // A range passed with another scope is ignored.
  const std::optional<velm_doc::FindSelection> limit =
      scope == FindScope::Selection ? range : std::optional<velm_doc::FindSelection>();
  return find_host_rows(previous, state, query, scope, velm_doc::doc_find_all(*state.doc, query, limit));
}

FindHostResult find_host_rows(const ui::FindPanelState& previous, const DocState& state,
                              const velm_find::FindQuery& query, FindScope scope,
                              velm_doc::FindResults hits) {
  FindHostResult result{ui::find_results_new(previous, query, scope), std::nullopt};
  if (query.needle.empty() || !state.doc) return result;
  const velm_doc::Doc& doc = *state.doc;
  const std::size_t count = velm_doc::para_count(doc);
  // An empty document is handled apart because `count - 1` would wrap around.
  const std::vector<std::string> texts =
      count == 0 ? std::vector<std::string>() : velm_doc::para_texts_range(doc, 0, count - 1);
  const std::vector<std::uint8_t> in_table = velm_doc::para_in_table_flags(doc);

  std::map<std::uint64_t, std::vector<ui::FindResultRow>> by_page;
  std::size_t shown = 0;
  ParaChars chars;
  std::optional<std::size_t> chars_para;
  const std::size_t visited = std::min(hits.hits.size(), kMaxFindRows);
  for (std::size_t i = 0; i < visited; ++i) {
    const velm_doc::FindHit& hit = hits.hits[i];
    if (hit.para >= texts.size()) continue;
    // Hits of one paragraph that follow each other share the bounds; the empty optional differs
    // from any number, so the first hit always fills them.
    if (chars_para != hit.para) {
      chars.reset(texts[hit.para]);
      chars_para = hit.para;
    }
    const std::size_t n = chars.size();
    // Clamped so that start <= end <= n holds for the slices: in a paragraph of 10 characters a
    // hit 8 to 14 becomes 8 to 10, and one at 12 to 14 becomes empty at 10.
    const std::size_t end = std::min<std::size_t>(hit.end, n);
    const std::size_t start = std::min<std::size_t>(hit.start, end);
    ui::FindResultRow row;
    row.page_key = page_of_hit(state.layout.lines, hit.para, hit.start);
    // Subtracting at most `start` keeps the unsigned position from wrapping near the paragraph's
    // beginning.
    row.before = chars.slice(start - std::min(start, kFindContextChars), start);
    row.match_text = chars.slice(start, end);
    row.after = chars.slice(end, std::min(end + kFindContextChars, n));
    // The position in the full list, so ids stay right when an earlier hit was skipped.
    row.id = static_cast<std::uint32_t>(i);
    row.in_table = hit.para < in_table.size() && in_table[hit.para] != 0;
    by_page[row.page_key].push_back(std::move(row));
    ++shown;
  }

  std::size_t hf_count = 0;
  if (scope != FindScope::NoHeadersFooters) {
    const std::vector<velm_doc::AltHit> alt =
        velm_doc::find_in_alt_content(header_footer_texts(state), query);
    hf_count = alt.size();
    for (std::size_t i = 0; i < alt.size(); ++i) {
      ui::FindResultRow row;
      row.before = fmt::format("{}: {}", alt[i].part_name, alt[i].context);
      // Numbered on from the body hits: after 5 of them the first header or footer match gets id
      // 5, which no body hit has.
      row.id = static_cast<std::uint32_t>(hits.hits.size() + i);
      row.read_only = true;
      // These join the first page's group, behind the body rows already in it.
      by_page[0].push_back(std::move(row));
      ++shown;
    }
  }

  ui::FindPanelState& panel = result.panel;
  ui::FindGroups groups;
  // The map is ordered, so the groups come out by ascending page; keys count from 0, the shown
  // pages from 1.
  for (auto& [page_key, rows] : by_page) {
    const std::uint64_t page = page_key + 1;
    groups.push_back({std::move(rows), page, previous_expanded(previous, page)});
  }
  panel.groups = std::make_shared<const ui::FindGroups>(std::move(groups));
  panel.total = hits.hits.size() + hf_count;
  // Set only when rows are missing. The total counts every hit, including those past the row limit
  // or skipped above.
  if (shown < panel.total) panel.capped = shown;
  panel.hf_count = hf_count;
  panel.has_body_hits = !hits.hits.empty();
  // Moved last, since the totals above still read it.
  result.hits = std::move(hits);
  return result;
}

}  // namespace viewer::shell
