/*
 * Builds canned find panel states from constant hits, without running a search. A state name
 * selects the flags; the shared builder then fills both edit lines, groups the hit table by page
 * and publishes the groups as a shared read-only list. The capped and focus-button states start
 * from that common result and overwrite single fields afterwards, so a change in the builder
 * reaches every named state.
 */
#include "viewer/oracles/ui_oracle/find_demo.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "dedi_rareravu/line_edit.hpp"
#include "velm_base/utf8.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::FindKind;

constexpr std::string_view kQuery = "hoa";
constexpr std::string_view kReplaceSentence =
    "bông hoa đào nở rộ khắp phố phường mùa xuân năm nay, ai cũng thấy vui và ấm áp lạ thường";

struct Hit {
  std::uint64_t page;
  std::string_view before;
  std::string_view match;
  std::string_view after;
  bool header_footer;
};

// Hits of one page must stay next to each other: the grouping loop compares a hit only with the
// last group, so a page that came back later would get a second group.
constexpr std::array<Hit, 12> kHits = {{
    {1, "…mùa xuân ", "hoa", " đào nở rộ…", false},
    {1, "…khoa ", "hoa", " học tự nhiên…", false},
    {1, "…vườn ", "hoa", " thành phố…", false},
    {2, "…tặng ", "Hoa", " một cành mai…", false},
    {2, "…giá ", "hoa", " hồng: 20.000đ…", false},
    {2, "…mua ", "hoa", " ngày Tết…", false},
    {2, "…chợ ", "hoa", " xuân…", false},
    {3, "…Công ty ", "Hoa", " Sen…", true},
    {3, "…logo ", "hoa", " sen…", false},
    {4, "…", "hoa", "…", false},
    {4, "…", "hoa", "…", false},
    {4, "…", "hoa", "…", false},
}};

// Counts Unicode scalars, not bytes, because Vietnamese letters take several bytes in UTF-8 and
// the caret positions below are bounded by characters.
std::uint32_t char_count(std::string_view text) {
  return static_cast<std::uint32_t>(velm_base::count_scalars(text));
}

}  // namespace

ui::FindResultRow find_hit_row(std::uint32_t number, std::string_view before, std::string_view match,
                               std::string_view after, bool header_footer) {
  ui::FindResultRow row;
  row.before = std::string(before);
  row.match_text = std::string(match);
  row.after = std::string(after);
  // Ids count from 0 while hit numbers count from 1, so hit 12 gets id 11. The test for 0 keeps
  // the unsigned subtraction from wrapping round to the largest value.
  row.id = number == 0 ? 0 : number - 1;
  row.read_only = header_footer;
  return row;
}

ui::FindPanelState find_panel_demo_build(bool replace_row, bool advanced,
                                         std::optional<DemoReplaceReport> report) {
  ui::FindPanelState panel = ui::find_panel_state_new();
  panel.find_edit = dedi_rareravu::textline_new(kQuery);
  panel.find_edit.max_chars = ui::kFindFieldMaxChars;
  dedi_rareravu::textline_move_caret_to(panel.find_edit, 0, false);
  // The caret goes to 0 first and then to 2 with the last argument true. The bound by the query's
  // length matters only if the query gets shorter than two characters.
  dedi_rareravu::textline_move_caret_to(panel.find_edit, std::min<std::uint32_t>(2, char_count(kQuery)),
                                        true);
  panel.replace_edit = dedi_rareravu::textline_new(kReplaceSentence);
  panel.replace_edit.max_chars = ui::kReplaceFieldMaxChars;
  dedi_rareravu::textline_move_caret_to(panel.replace_edit,
                                        std::min<std::uint32_t>(88, char_count(kReplaceSentence)), false);
  panel.query.needle = std::string(kQuery);
  panel.replacement = "bông";

  ui::FindGroups groups;
  for (std::size_t i = 0; i < kHits.size(); ++i) {
    const Hit& hit = kHits[i];
    if (groups.empty() || groups.back().page != hit.page) {
      // The last page's group starts folded, so its hits are listed only
      // once it is opened.
      groups.push_back({{}, hit.page, hit.page != 4});
    }
    ui::FindResultRow row =
        find_hit_row(static_cast<std::uint32_t>(i + 1), hit.before, hit.match, hit.after, hit.header_footer);
    // Page keys count from 0, so a body hit on page 3 gets key 2. A header or footer hit gets key
    // 0 whatever its page, though it still sits in the group of the page it was listed under.
    row.page_key = hit.header_footer ? 0 : hit.page - 1;
    groups.back().rows.push_back(std::move(row));
    if (hit.header_footer) ++panel.hf_count;
  }
  panel.groups = std::make_shared<const ui::FindGroups>(std::move(groups));
  panel.total = kHits.size();
  panel.has_body_hits = true;
  panel.expanded = replace_row;
  panel.advanced = advanced;
  if (report) panel.replaced = ui::ReplaceCounts{report->replaced, report->total};
  panel.focus = FindKind::FindField;
  return panel;
}

std::optional<ui::FindPanelState> find_panel_demo(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  if (*name == "collapsed") return find_panel_demo_build(false, false, std::nullopt);
  if (*name == "expanded") return find_panel_demo_build(true, false, std::nullopt);
  if (*name == "advanced") return find_panel_demo_build(true, true, std::nullopt);
  // 11 of 12 fits the hit table, where one of the twelve hits is marked read-only.
  if (*name == "replaced") return find_panel_demo_build(true, false, DemoReplaceReport{11, 12});
  if (*name == "capped") {
    ui::FindPanelState panel = find_panel_demo_build(true, false, std::nullopt);
    // Only the cap and the total change; the groups still hold the twelve listed hits.
    panel.capped = 500;
    panel.total = 277817;
    return panel;
  }
  if (*name == "focus-button") {
    ui::FindPanelState panel = find_panel_demo_build(true, true, std::nullopt);
    panel.focus = FindKind::ScopeSelection;
    return panel;
  }
  fmt::print(stderr,
             "--find-panel không hợp lệ: {} (collapsed|expanded|advanced|replaced|capped|focus-button)\n",
             *name);
  return std::nullopt;
}

}  // namespace viewer::ui_oracle
