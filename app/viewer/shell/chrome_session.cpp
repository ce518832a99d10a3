/*
 * Creates the window's session state on first use and answers two questions from it: when a
 * waiting tooltip falls due, and which region of the last painted frame lies under a point. Both
 * queries only read the state and give nothing until chrome_session has created it.
 */
#include "viewer/shell/chrome_session.hpp"

#include <vector>

#include "viewer/ui/painter/painter.hpp"

namespace viewer::shell {

// Defined here because the unique_ptr member needs the complete Painter type to delete it, and the
// header only forward-declares that type.
ChromeSession::ChromeSession() = default;
ChromeSession::~ChromeSession() = default;

ChromeSession& chrome_session(Chrome& chrome, Prefs& prefs) {
  if (!chrome.session) {
    chrome.session = std::make_shared<ChromeSession>();
    chrome.session->left.width = prefs.sidebar_left_start;
    chrome.session->right.width = prefs.sidebar_right_start;
  }
  return *chrome.session;
}

std::optional<Instant> tooltip_due_at(const Chrome& chrome, Instant now) {
  if (!chrome.session) return std::nullopt;
  const ChromeSession& session = *chrome.session;
  if (!session.hovered || session.tooltip_suppressed) return std::nullopt;
  const Instant due = session.hovered_since + kTooltipRest;
  if (now >= due) return std::nullopt;
  return due;
}

const dozu_du::HitRegion* topmost_region(const Chrome& chrome, float x, float y) {
  if (!chrome.session) return nullptr;
  const std::vector<dozu_du::HitRegion>& regions = chrome.session->frame.regions;
  // Searches from the back, so where regions overlap the later one wins. Right and bottom edges
  // are exclusive, so a point on a shared edge belongs to one neighbour only.
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    const dozu_du::Rect& r = it->rect;
    if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return &*it;
  }
  return nullptr;
}

}  // namespace viewer::shell
