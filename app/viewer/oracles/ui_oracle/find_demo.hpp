#pragma once
// The find panel in six fixed states over twelve hits of "hoa" on four
// pages, so that its look can be painted and checked without a document or
// a search.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/ui/chrome/find_panel_state.hpp"

namespace viewer::ui_oracle {

// The replace report of the "replaced" state: `replaced` of `total`.
struct DemoReplaceReport {
  std::uint64_t replaced = 0;
  std::uint64_t total = 0;
};

// The content every state shares, with its replace row, advanced box and
// report as given; the query field focused.
ui::FindPanelState find_panel_demo_build(bool replace_row, bool advanced,
                                         std::optional<DemoReplaceReport> report);

// One result row: hit `number` counts from 1.
ui::FindResultRow find_hit_row(std::uint32_t number, std::string_view before, std::string_view match,
                               std::string_view after, bool header_footer);

// "collapsed", "expanded", "advanced", "replaced", "capped" or
// "focus-button"; no name gives none silently, any other name prints why on
// standard error and gives none.
std::optional<ui::FindPanelState> find_panel_demo(const std::optional<std::string>& name);

}  // namespace viewer::ui_oracle
