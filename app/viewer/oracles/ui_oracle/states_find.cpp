// The find-panel family of the sweep: each demonstration panel at every
// large viewport, in the left sidebar's find tab.

#include <array>
#include <memory>

#include <fmt/format.h>

#include "viewer/oracles/ui_oracle/matrix.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::FindKind;

constexpr std::array<std::string_view, 6> kFindDemos = {"collapsed", "expanded", "advanced",
                                                        "replaced",  "capped",   "focus-button"};

// The twelve hits in four page groups the demonstration panels list. A
// minimal stand-in for the find-panel demo's states until they join.
std::optional<ui::FindPanelState> sweep_find_demo(std::string_view name) {
  if (std::find(kFindDemos.begin(), kFindDemos.end(), name) == kFindDemos.end()) return std::nullopt;
  ui::FindPanelState panel;
  panel.find_edit = dedi_rareravu::textline_new("hoa");
  panel.find_edit.anchor = 0;
  panel.find_edit.caret = 2;
  panel.replace_edit = dedi_rareravu::textline_new(
      "bông hoa đào nở rộ khắp phố phường mùa xuân năm nay, ai cũng thấy vui và ấm áp lạ thường");
  panel.query.needle = "hoa";
  panel.replacement = "bông";
  struct Hit {
    std::uint64_t page;
    std::string_view before, match, after;
    bool hf;
  };
  const std::array<Hit, 12> hits{{{1, "…mùa xuân ", "hoa", " đào nở rộ…", false},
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
                                  {4, "…", "hoa", "…", false}}};
  ui::FindGroups groups;
  for (std::uint32_t i = 0; i < hits.size(); ++i) {
    const Hit& hit = hits[i];
    if (groups.empty() || groups.back().page != hit.page) groups.push_back({{}, hit.page, hit.page != 4});
    groups.back().rows.push_back({std::string(hit.before), std::string(hit.match), std::string(hit.after), i,
                                  hit.hf, hit.page - 1, false});
  }
  panel.groups = std::make_shared<const ui::FindGroups>(std::move(groups));
  panel.total = 12;
  panel.hf_count = 1;
  panel.has_body_hits = true;
  panel.expanded = name != "collapsed";
  panel.advanced = name == "advanced" || name == "focus-button";
  if (name == "replaced") panel.replaced = ui::ReplaceCounts{11, 12};
  if (name == "capped") {
    panel.capped = 500;
    panel.total = 277817;
  }
  panel.focus = name == "focus-button" ? FindKind::ScopeSelection : FindKind::FindField;
  return panel;
}

}  // namespace

std::vector<UiCase> find_panel_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  for (const std::string_view name : kFindDemos) {
    std::optional<ui::FindPanelState> demo = sweep_find_demo(name);
    if (!demo) throw SweepStop("bốn tên trên đều hợp lệ");
    for (const SweepViewport& v : large_viewports()) {
      ui::UiState ui = base;
      ui.find_panel = *demo;
      ui.chrome.focus =
          demo->focus ? std::optional(dozu_du::WidgetId::find({*demo->focus, 0})) : std::nullopt;
      ui.chrome.find_tab_shown = true;
      ui.chrome.find_replace_open = demo->expanded;
      ui.chrome.find_advanced_open = demo->advanced;
      ui.left = {280.0f, true};
      ui.right = {280.0f, false};
      ui.left_tab = 2;
      out.push_back(make_ui_case(
          std::move(ui),
          fmt::format("find-panel-{}/{}x{}@{}", name, number_text(v.w), number_text(v.h), number_text(v.s)),
          dozu_du::Appearance::Light, v.w, v.h, v.s));
    }
  }
  return out;
}

}  // namespace viewer::ui_oracle
