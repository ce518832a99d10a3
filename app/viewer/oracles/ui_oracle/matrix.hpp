#pragma once
// The interface sweep's states: every family the sweep paints and checks,
// built as data (no window, no event loop, no document file), in the fixed
// order the sweep reports them.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/oracles/ui_oracle/sweep_case.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::ui_oracle {

// A fault in the sweep's own fixed data: the run ends with its message and
// no verdict.
struct SweepStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SweepViewport {
  float w = 0.0f;
  float h = 0.0f;
  float s = 1.0f;
};

// The seven sizes from 2560 × 1440 down to 1 × 1, each at scale 1 then 2.
std::vector<SweepViewport> sweep_viewports();
// Those at least 640 wide and 480 high.
std::vector<SweepViewport> large_viewports();

// The document-status samples: "no-doc", "clean", "dirty", "read-only".
struct DocStatusSample {
  std::string_view name;
  bool present = false;
  std::uint64_t page = 0;
  std::uint64_t pages = 0;
  std::string_view file;
  std::uint32_t zoom = 0;
  bool dirty = false;
  bool read_only = false;
};
std::vector<DocStatusSample> doc_status_samples();
void apply_doc_status(ui::UiState& state, const DocStatusSample& sample);

// The state most families start from: a dirty, editable document in
// Vietnamese.
ui::UiState sweep_base_state();
void set_lang(ui::UiState& state, i18n::Lang lang);

// Every state of the sweep, in order. `probe` is the light painter at scale
// 1 the families paint their probes with.
std::vector<UiCase> ui_state_matrix(const ui::painter::Painter& probe);

// The families.
std::vector<UiCase> menu_states(const ui::UiState& base);
std::vector<UiCase> sidebar_states(const ui::UiState& base, const ui::painter::Painter& probe);
std::vector<UiCase> scrollbar_states();
std::vector<UiCase> home_states(const ui::painter::Painter& probe);
std::vector<UiCase> find_panel_states(const ui::UiState& base);
std::vector<UiCase> sheet_states(const ui::painter::Painter& probe);
std::vector<UiCase> focus_states(std::span<const UiCase> cases, const ui::painter::Painter& probe);

// A spreadsheet case's state: the screen of `session` in the language, with
// an editable document's command facts.
ui::UiState sheet_ui_state(i18n::Lang lang, const sheet::SheetSession& session);

// The widget ids of every hit region the state paints, in push order.
std::vector<dozu_du::WidgetId> probe_ids(const ui::UiState& state, float w, float h,
                                         const ui::painter::Painter& probe);

}  // namespace viewer::ui_oracle
