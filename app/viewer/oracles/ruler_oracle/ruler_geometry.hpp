#pragma once
// The ruler of the caret's paragraph and page for a document area: where the
// visible pages stand, the paragraph's marks, the caret's table columns, the
// section's page width and side margins, and the scale; and the drawable
// items of both bars. This is the least of the chrome's ruler the ruler
// checks need; the chrome's own takes its place when it lands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <dozu_du/frame_ids.hpp>
#include <dozu_du/frame_rect.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/shell/app_state.hpp"

namespace viewer::oracles {

using dozu_du::RulerHandleKind;
using Rect = dozu_du::Rect;

struct RulerPageSlot {
  std::uint64_t page = 0;
  float page_height = 0;
  float top_margin = 0;
  float bottom_margin = 0;
  float top = 0;  // pixels
};

struct RulerTableContext {
  std::vector<float> column_edges;  // twips from the page's left edge
  float cell_left = 0;              // of the cell's text
  float cell_width = 0;
};

struct RulerGeometry {
  std::vector<RulerPageSlot> pages;
  std::optional<doc_state::RulerMarks> marks;
  std::optional<RulerTableContext> table;
  float page_width = 0;
  float margin_left = 0;
  float margin_right = 0;
  float scale = 0;      // pixels per twip
  float page_left = 0;  // pixels
};

std::optional<RulerGeometry> ruler_geometry(const shell::AppState& app, const Rect& area, float extent_left,
                                            float extent_right);

struct RulerHandle {
  RulerHandleKind kind = RulerHandleKind::MarginL;
  std::size_t index = 0;
  bool operator==(const RulerHandle&) const = default;
  auto operator<=>(const RulerHandle&) const = default;
};
// "MarginT(0)"; kinds without a payload print their name alone.
std::string handle_text(const RulerHandle& handle);
bool is_vertical(RulerHandleKind kind);

enum class RulerItemKind : std::uint8_t { HTick, TabMark, HBand, ColBox, Marker, VTick, VPage, VMargin };
struct RulerItem {
  RulerItemKind kind = RulerItemKind::HTick;
  float at = 0;  // x of a horizontal tick or tab mark, y of a vertical tick
  Rect rect;     // bands, boxes, markers and the vertical rectangles
  RulerHandle handle;
};

// The items of both bars in drawing order; what falls outside a bar is left out.
std::vector<RulerItem> vertical_ruler_items(const RulerGeometry& geometry, const Rect& h_bar,
                                            const Rect& v_bar, float offset);

}  // namespace viewer::oracles
