/*
 * Paints one interface case and checks the resulting frame against rules on layout, pointer reach,
 * keyboard focus, menus, tooltips and scrollbars. Each broken rule becomes one line of text, so an
 * empty result means that none was broken; running tallies go into counters the caller shares
 * between cases. The checker paints first, splits the regions and commands at the overlay mark,
 * and then runs its checks in a fixed order over that stored frame. Sampling by cells and the
 * rectangle helpers at the end supply the geometry, with points tested half-open so that touching
 * areas never share one.
 */
#include "viewer/oracles/ui_oracle/invariants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "dozu_du/frame_focus.hpp"
#include "dozu_du/widget_scroll.hpp"
#include "velm_base/env_switch.hpp"
#include "viewer/sheet/screen.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/combo_rows.hpp"
#include "viewer/ui/list_actions.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/toolbar_slots.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::DrawCmd;
using dozu_du::Frame;
using dozu_du::HitRegion;
using dozu_du::Rect;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
namespace cmd = dozu_du::cmd;

// The rectangle of a drawn shape the window must hold: fills, outlines,
// swatches, tinted fills, patterns and icons.
std::optional<Rect> shape_rect(const DrawCmd& command, bool with_icons) {
  // Commands that match none of these kinds, such as text, shadows and focus rings, give no
  // rectangle and so escape both the window check and the partition check.
  if (const auto* c = std::get_if<cmd::Rect>(&command)) return c->r;
  if (const auto* c = std::get_if<cmd::Border>(&command)) return c->r;
  if (const auto* c = std::get_if<cmd::Swatch>(&command)) return c->r;
  if (const auto* c = std::get_if<cmd::StateLayer>(&command)) return c->r;
  if (const auto* c = std::get_if<cmd::DottedRule>(&command)) return c->r;
  // Icons must stay inside the window, but partition leaves them out, so an icon alone does not
  // make its place count as chrome.
  if (with_icons) {
    if (const auto* c = std::get_if<cmd::Icon>(&command)) return c->r;
  }
  return std::nullopt;
}

// Describes a command for the message of a missing shadow. Shadows and fills show their rectangle
// and radius, the two values that check compares; other kinds are named by kind alone.
std::string command_text(const DrawCmd& command) {
  if (const auto* c = std::get_if<cmd::Shadow>(&command)) {
    return fmt::format("Shadow {{ r: {}, radius: {} }}", dozu_du::rect_text(c->r), c->radius);
  }
  if (const auto* c = std::get_if<cmd::Rect>(&command)) {
    return fmt::format("Rect {{ r: {}, radius: {} }}", dozu_du::rect_text(c->r), c->radius);
  }
  return fmt::format("command kind {}", dozu_du::draw_cmd_kind(command));
}

// The cells of `sample_cells` with the region painted topmost in each, found
// by painting every region's cell range in order instead of a hit test per
// point (the same answer: a point's region is the last that holds it).
struct CellGrid {
  // Cell centres along each axis, in ascending order. The binary searches in for_cells depend on
  // that order. Both stay empty when the window is empty or not finite.
  std::vector<float> cx;
  std::vector<float> cy;

  // Cuts the window along every rectangle edge and keeps the middle of each strip. With a window
  // from 0 to 100 and a rectangle from 20 to 50, the edges are 0, 20, 50 and 100 and the centres
  // 10, 35 and 75. No edge runs through a cell, so its centre speaks for the whole cell.
  CellGrid(const Rect& window, std::span<const Rect> rects) {
    const std::vector<dozu_du::WindowPx> none;
    std::vector<float> xs;
    std::vector<float> ys;
    if (!(std::isfinite(window.x0) && std::isfinite(window.y0) && std::isfinite(window.x1) &&
          std::isfinite(window.y1)) ||
        !rect_nonempty(window)) {
      return;
    }
    xs = {window.x0, window.x1};
    ys = {window.y0, window.y1};
    for (const Rect& r : rects) {
      xs.push_back(r.x0);
      xs.push_back(r.x1);
      ys.push_back(r.y0);
      ys.push_back(r.y1);
    }
    const auto keep = [](std::vector<float>& v, float lo, float hi) {
      // Values that are not finite must go before the sort, because NaN has no place in an
      // ordering and would make the sort undefined. Edges outside the window go too, so no cell
      // lies beyond it. Removing duplicates afterwards avoids strips of zero width.
      std::erase_if(v, [&](float x) { return !std::isfinite(x) || x < lo || x > hi; });
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    keep(xs, window.x0, window.x1);
    keep(ys, window.y0, window.y1);
    // Written as i + 1 < size so that an empty list gives no rounds; size() - 1 would wrap round
    // to a huge count.
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) cx.push_back((xs[i] + xs[i + 1]) / 2.0f);
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) cy.push_back((ys[i] + ys[i + 1]) / 2.0f);
  }

  std::size_t size() const { return cx.size() * cy.size(); }

  // The cell ranges whose centres the rectangle holds (half-open).
  template <typename F>
  void for_cells(const Rect& r, F&& f) const {
    if (!rect_nonempty(r)) return;
    // Searching for both edges with lower_bound takes the centres from x0 up to but not including
    // x1. For centres 10, 35 and 75 and a rectangle from 20 to 50 that is index 1 up to 2, so only
    // the centre 35.
    const auto x_from = std::lower_bound(cx.begin(), cx.end(), r.x0) - cx.begin();
    const auto x_to = std::lower_bound(cx.begin(), cx.end(), r.x1) - cx.begin();
    const auto y_from = std::lower_bound(cy.begin(), cy.end(), r.y0) - cy.begin();
    const auto y_to = std::lower_bound(cy.begin(), cy.end(), r.y1) - cy.begin();
    for (auto y = y_from; y < y_to; ++y) {
      // Cells are numbered row by row, y times the number of columns plus x. Callers size their
      // arrays by size(), and partition rebuilds the same number when it reads them back.
      for (auto x = x_from; x < x_to; ++x)
        f(static_cast<std::size_t>(y) * cx.size() + static_cast<std::size_t>(x));
    }
  }
};

// When this switch is on, focus() leaves the first focusable region out of the candidate list on
// purpose, which shows whether the check notices a control that Tab cannot reach.
bool focus_mutant() { return velm_base::env_switch_is_one(velm_base::EnvSwitch::UiOracleFocusMutant); }

std::size_t count_kind(const Frame& frame, WidgetKind kind) {
  return static_cast<std::size_t>(std::count_if(frame.regions.begin(), frame.regions.end(),
                                                [&](const HitRegion& r) { return r.id.kind() == kind; }));
}

std::string_view lang_word(const ui::UiState& state) { return state.lang == i18n::Lang::En ? "En" : "Vi"; }

std::size_t focus_ring_count(const Frame& frame) {
  return static_cast<std::size_t>(
      std::count_if(frame.commands.begin(), frame.commands.end(),
                    [](const DrawCmd& c) { return std::holds_alternative<cmd::FocusRing>(c); }));
}

// The checks of one painted case.
class Checker {
 public:
  Checker(const UiCase& c, bool mutant, UiCounters& counters, const ui::painter::Painter& painter)
      : c_(c), ui_(c.ui), counters_(counters), painter_(painter), mutant_(mutant) {}

  // Runs once per object, since the collected lines are moved out at the end. Painting comes first
  // because the checks read frame_, window_, content_ and the two base counts, which have no
  // useful value before.
  std::vector<std::string> run() {
    frame_ = paint_case_frame(ui_, c_.viewport, painter_);
    window_ = c_.viewport;
    if (ui_.sheet_screen) ++counters_.sheet_screens;
    // The marks are used as lengths when the lists are split. A mark beyond the end of its list
    // would make those spans invalid, so the case stops here with this single line.
    if (frame_.overlay_mark && (frame_.overlay_mark->regions > frame_.regions.size() ||
                                frame_.overlay_mark->commands > frame_.commands.size())) {
      fail("khung có mốc overlay vượt quá danh sách của chính nó");
      return std::move(lines_);
    }
    content_ = frame_.content_area;
    // Mutant mode bends the content area on purpose, to give the later checks something to find. A
    // height of 500 becomes 497, which leaves a strip of 3 pixels outside the content; an empty
    // area becomes a 3 by 3 patch instead. The max keeps a height below 3 from turning negative.
    if (mutant_) {
      if (!rect_nonempty(content_)) {
        content_.x1 = content_.x0 + 3.0f;
        content_.y1 = content_.y0 + 3.0f;
      } else {
        content_.y1 = content_.y0 + std::max(content_.height() - 3.0f, 0.0f);
      }
    }
    // Without an overlay mark the whole frame counts as base, and overlay() is empty.
    base_regions_ = frame_.overlay_mark ? frame_.overlay_mark->regions : frame_.regions.size();
    base_commands_ = frame_.overlay_mark ? frame_.overlay_mark->commands : frame_.commands.size();
    inside_window();
    centres();
    overlaps();
    floating_panels();
    menus();
    reachable();
    toasts();
    start_screen();
    toolbar();
    pickers();
    tooltips();
    shadows();
    hit_floor();
    context_menu();
    focus();
    scrollbars();
    sheet_tabs();
    renderer_rows();
    partition();
    return std::move(lines_);
  }

 private:
  // Puts the case name in front of each line, so lines from several cases can be told apart once
  // they are collected together.
  template <typename... Args>
  void fail(fmt::format_string<Args...> format, Args&&... args) {
    lines_.push_back(fmt::format("{}: {}", c_.name, fmt::format(format, std::forward<Args>(args)...)));
  }

  // base() and overlay() split one region list into two adjoining views without copying. Each call
  // makes a new span over the same vector, so iterators from separate calls can still be paired
  // and compared.
  std::span<const HitRegion> base() const { return std::span(frame_.regions).first(base_regions_); }
  std::span<const HitRegion> overlay() const { return std::span(frame_.regions).subspan(base_regions_); }
  bool start_screen_shown() const { return !ui_.sheet_screen && !ui_.document_open && !ui_.workbook_open; }

  // No tolerance applies: a shape may touch the window's edge but not pass it by a fraction of a
  // pixel. A coordinate that is NaN fails as well, since its comparisons are false.
  void inside_window() {
    for (const DrawCmd& command : frame_.commands) {
      if (const auto r = shape_rect(command, true); r && !rect_inside(*r, window_)) {
        fail("rect {} lọt ra ngoài cửa sổ", dozu_du::rect_text(*r));
      }
    }
    for (const HitRegion& region : frame_.regions) {
      if (!rect_inside(region.rect, window_))
        fail("rect {} lọt ra ngoài cửa sổ", dozu_du::rect_text(region.rect));
    }
    if (!rect_inside(content_, window_)) fail("content {} ra ngoài cửa sổ", dozu_du::rect_text(content_));
  }

  void centres() {
    for (const HitRegion& region : frame_.regions) {
      const float x = (region.rect.x0 + region.rect.x1) / 2.0f;
      const float y = (region.rect.y0 + region.rect.y1) / 2.0f;
      const std::optional<WidgetId> hit = hit_at(frame_.regions, x, y);
      // Another region on top of the centre is accepted, because expected then takes the id that
      // was hit. A line appears only when nothing at all holds the centre, as with an empty
      // rectangle that no other region covers.
      const WidgetId expected = hit.value_or(region.id);
      if (hit != std::optional(expected)) {
        fail("tâm {} trả {}, chờ {}", dozu_du::rect_text(region.rect), optional_id_text(hit),
             dozu_du::widget_id_text(expected));
      }
    }
  }

  void overlaps() {
    // Each layer is compared within itself, since an overlay is meant to lie over the base and
    // would otherwise be reported for every control beneath it.
    for (const std::span<const HitRegion> layer : {base(), overlay()}) {
      for (std::size_t i = 0; i < layer.size(); ++i) {
        for (const auto& [a, b] : dozu_du::frame_regions_in(layer, i, layer[i].id)) {
          fail("{} đè {}", dozu_du::widget_id_text(a), dozu_du::widget_id_text(b));
        }
      }
    }
  }

  void floating_panels() {
    counters_.panels += frame_.panels.size();
    for (const Rect& panel : frame_.panels) {
      if (!rect_inside(panel, window_)) fail("bảng {} thò ra ngoài cửa sổ", dozu_du::rect_text(panel));
    }
    for (const HitRegion& region : overlay()) {
      // One single panel has to hold the whole region; lying partly in each of two neighbouring
      // panels does not count.
      const bool held = std::any_of(frame_.panels.begin(), frame_.panels.end(),
                                    [&](const Rect& panel) { return rect_inside(region.rect, panel); });
      if (!held)
        fail("{} ở {} nằm ngoài mọi bảng", dozu_du::widget_id_text(region.id),
             dozu_du::rect_text(region.rect));
    }
  }

  void menus() {
    const auto& open = ui_.chrome.menu.open;
    // With the menu bar hidden the window should not build the menu itself, so an open menu
    // together with an overlay mark is reported. The row counts below do not apply in that case.
    if (ui_.menu_bar_hidden) {
      if (frame_.overlay_mark && open) fail("menu hệ thống mà cửa sổ vẫn dựng {} bảng", frame_.panels.size());
      return;
    }
    if (!open) return;
    const std::span<const ui::MenuRow> tree = ui_.sheet_screen ? ui::sheet_menu_bar() : ui::menu_bar();
    const ui::MenuRow* row = ui::menu_item_at_path(tree, *open);
    // Stays 0 when the open path leads to no row or to one without a submenu. Separators are left
    // out because they are not counted as items that can be picked.
    std::size_t expected = 0;
    if (row != nullptr && row->kind == ui::MenuRowKind::Submenu) {
      expected = static_cast<std::size_t>(
          std::count_if(row->rows.begin(), row->rows.end(),
                        [](const ui::MenuRow& r) { return r.kind != ui::MenuRowKind::Separator; }));
    }
    std::size_t shown = 0;
    for (const HitRegion& region : frame_.regions) {
      if (region.id.kind() != WidgetKind::MenuItem) continue;
      dozu_du::MenuPath parent = region.id.menu_path();
      // A path of depth 0 has no parent, and taking 1 from it would wrap the small unsigned depth
      // to 255 and index far outside idx.
      if (parent.depth == 0) continue;
      // Drops the last step to get the panel the item belongs to. An item at depth 2 with idx 1, 3
      // becomes depth 1 with idx 1, 0, which can then be compared with the open path; clearing the
      // dropped slot removes the item's own position.
      parent.depth = static_cast<std::uint8_t>(parent.depth - 1);
      parent.idx[parent.depth] = 0;
      if (parent == *open) ++shown;
    }
    // From 640 by 480 pixels up, the panel must show exactly the expected rows. In a smaller
    // window missing rows are only tallied.
    if (window_.width() >= 640.0f && window_.height() >= 480.0f) {
      if (shown != expected) {
        fail("bảng MenuPath {{ depth: {}, idx: [{}, {}, {}, {}] }} hiện {}/{} mục — rụng mất", open->depth,
             open->idx[0], open->idx[1], open->idx[2], open->idx[3], shown, expected);
      }
    } else if (expected > shown) {
      counters_.menu_rows_cut += expected - shown;
    }
  }

  // Finds which regions a pointer can reach somewhere in the window, not just at their centres.
  // Each region's cells are painted in list order, so the index left in a cell is that of the
  // topmost region there. A tested region passes if its id is left on top in at least one cell.
  void reachable() {
    std::vector<Rect> rects;
    rects.reserve(frame_.regions.size());
    for (const HitRegion& region : frame_.regions) rects.push_back(region.rect);
    const CellGrid grid(window_, rects);
    // No cells means no point to press, so every tested region is reported directly.
    if (grid.size() == 0) {
      for (const HitRegion& region : tested_for_pointer()) {
        fail("{} ở {} không bấm được", dozu_du::widget_id_text(region.id), dozu_du::rect_text(region.rect));
      }
      return;
    }
    std::vector<std::int32_t> top(grid.size(), -1);
    for (std::size_t i = 0; i < frame_.regions.size(); ++i) {
      grid.for_cells(frame_.regions[i].rect,
                     [&](std::size_t cell) { top[cell] = static_cast<std::int32_t>(i); });
    }
    std::vector<WidgetId> named;
    std::vector<bool> seen(frame_.regions.size(), false);
    for (const std::int32_t index : top) {
      // A region usually tops many cells, so its id is taken once. A negative index marks a cell
      // that no region covers.
      if (index < 0 || seen[static_cast<std::size_t>(index)]) continue;
      seen[static_cast<std::size_t>(index)] = true;
      named.push_back(frame_.regions[static_cast<std::size_t>(index)].id);
    }
    for (const HitRegion& region : tested_for_pointer()) {
      if (std::find(named.begin(), named.end(), region.id) == named.end()) {
        fail("{} ở {} không bấm được", dozu_du::widget_id_text(region.id), dozu_du::rect_text(region.rect));
      }
    }
  }

  // With an overlay open only its own regions have to be reachable, because it may cover base
  // controls. All regions still take part in the painting, so the answer reflects the full stack.
  std::span<const HitRegion> tested_for_pointer() const {
    return frame_.overlay_mark ? overlay() : std::span<const HitRegion>(frame_.regions);
  }

  void toasts() {
    const std::size_t t = ui_.chrome.notices.size();
    const std::size_t n = frame_.panels.size();
    // The toasts are taken to be the last panels of the frame. With fewer panels than notices that
    // slice does not exist, and n - t would wrap.
    if (t < 1 || t > n) return;
    // With 5 panels and 2 notices, panels 3 and 4 are each held against 0 to 2. Toasts are not
    // compared with each other.
    for (std::size_t i = n - t; i < n; ++i) {
      for (std::size_t j = 0; j < n - t; ++j) {
        if (rect_overlaps(frame_.panels[i], frame_.panels[j])) {
          fail("toast {} chồng lên panel khác đang mở {}", dozu_du::rect_text(frame_.panels[i]),
               dozu_du::rect_text(frame_.panels[j]));
        }
      }
    }
  }

  // The rows a start-screen list has room for in its viewport.
  std::size_t capacity(dozu_du::ScrollId kind, bool recent) const {
    const auto area = std::find_if(frame_.scroll_areas.begin(), frame_.scroll_areas.end(),
                                   [&](const auto& entry) { return entry.first == kind; });
    if (area == frame_.scroll_areas.end()) return 0;
    const float s = painter_.scale();
    // At scale 1 a row is 20 + 280 / 15, about 38.67 pixels, and the head 8 + 22.4 + 24 = 54.4.
    // The recent list gives up one more row and its gap, the recovered list a further 16.8.
    const float row = 20.0f * s + 280.0f * s / 15.0f;
    const float head = 8.0f * s + 336.0f * s / 15.0f + 24.0f * s;
    const float h = area->second.height();
    const float available = recent ? h - head - (row + s) : h - head - 252.0f * s / 15.0f;
    // Besides the case where not even one row fits, this turns away values that are not finite,
    // since converting those to an integer is undefined.
    if (!(std::isfinite(s) && std::isfinite(row) && std::isfinite(available) && row > 0.0f &&
          row <= available)) {
      return 0;
    }
    // Rows are separated by gaps of one scaled pixel, with none after the last, hence the extra s.
    // For a recent list 400 high at scale 1, available is about 305.9 and 306.9 / 39.67 gives 7
    // rows. The 0.001 keeps a row that fits exactly from being lost to rounding.
    return static_cast<std::size_t>(std::floor((available + s + 0.001f) / (row + s)));
  }

  void start_screen() {
    if (!start_screen_shown()) return;
    const float s = c_.scale;
    const bool large = window_.width() >= 1280.0f * s && window_.height() >= 800.0f * s;
    // Too many items fail at any size, but too few fail only in a window of at least 1280 by 800
    // scaled pixels, since a smaller one may have no room for them.
    const auto rule = [&](std::string_view words, std::size_t count, std::size_t expected) {
      if (count != expected && (count > expected || large)) fail("{} hiện {}/{}", words, count, expected);
    };
    const bool prefs = ui_.home.prefs_page;
    rule("mục rail", count_kind(frame_, WidgetKind::Nav), 6);
    const std::size_t templates = prefs || ui_.profile == nullptr ? 0 : ui_.profile->templates.size();
    rule("thẻ mẫu", count_kind(frame_, WidgetKind::Template), templates);
    const std::size_t recent_model = prefs ? 0 : ui_.home.recent.size();
    const std::size_t recovered_model = prefs ? 0 : ui_.home.drafts.size();
    const std::size_t recent_capacity = capacity(dozu_du::ScrollId::HomeRecent, true);
    const std::size_t recovered_capacity = capacity(dozu_du::ScrollId::HomeRecovered, false);
    if (const auto row = ui_.chrome.recent_menu) {
      const std::size_t first = ui_.home.recent_first;
      // The row menu is expected only while its row exists and is scrolled into view. With first
      // row 3 and room for 7, that means rows 3 to 9.
      if (*row < recent_model && *row >= first && *row < first + recent_capacity) {
        const std::size_t items = count_kind(frame_, WidgetKind::RecentMenuItem);
        if (items != 5) fail("menu hàng Gần đây hiện {}/{} mục", items, 5);
      }
    }
    if (ui_.chrome.confirmation) {
      for (const WidgetKind kind : {WidgetKind::ConfirmOk, WidgetKind::ConfirmCancel}) {
        if (count_kind(frame_, kind) == 0)
          fail("hộp xác nhận thiếu {}", dozu_du::widget_id_text(WidgetId::plain(kind)));
      }
    }
    // Rows beyond the model fail first, as they show something that does not exist. Otherwise the
    // count must equal the smaller of room and model: with room for 7 and 12 entries, 7 must be
    // shown and the other 5 are tallied as cut.
    const auto list = [&](std::string_view words, std::size_t shown, std::size_t model, std::size_t cap) {
      if (shown > model) {
        fail("{} hiện {}/{} — THỪA hàng không có trong model", words, shown, model);
        return;
      }
      if (model == 0) return;
      const std::size_t expected = std::min(cap, model);
      if (shown != expected) {
        fail("{} hiện {}/{} (sức chứa tầm nhìn {}, model {}) — lệch sức chứa tầm nhìn thật", words, shown,
             expected, cap, model);
      } else if (cap < model) {
        counters_.home_rows_cut += model - shown;
      }
    };
    list("hàng Gần đây", count_kind(frame_, WidgetKind::Recent), recent_model, recent_capacity);
    list("hàng Khôi phục", count_kind(frame_, WidgetKind::Recovered), recovered_model, recovered_capacity);
  }

  void toolbar() {
    if (ui_.toolbar) {
      ++counters_.format_states;
      for (const std::uint8_t mark : ui_.toolbar->marks) {
        // Mark 0 is tallied as on and 2 as mixed; other values are not tallied.
        if (mark == 0) ++counters_.toggles_on;
        if (mark == 2) ++counters_.toggles_mixed;
      }
    }
    const bool editable = ui_.facts.document == ui::DocumentState::Editable;
    for (const HitRegion& region : base()) {
      if (region.id.kind() != WidgetKind::Tool) continue;
      const ToolId tool = region.id.tool_id();
      const keys::MenuAction action = ui::toolbar_slot_command(tool);
      const auto* command = std::get_if<keys::Command>(&action);
      // Slots whose action is not a plain command have no enabled state to judge here.
      if (command == nullptr) continue;
      if (ui::command_enabled(action, ui_.facts)) {
        ++counters_.enabled_buttons;
        continue;
      }
      using keys::CommandKind;
      const CommandKind kind = command->kind;
      // Undo, redo, the clipboard commands and select all may be off even in an editable document,
      // so only other disabled buttons are reported.
      const bool edit_flag = kind == CommandKind::Undo || kind == CommandKind::Redo ||
                             kind == CommandKind::Copy || kind == CommandKind::Cut ||
                             kind == CommandKind::Paste || kind == CommandKind::SelectAll;
      if (editable && !edit_flag) fail("nút {} TẮT trong khi tài liệu sửa được", dozu_du::tool_id_name(tool));
    }
  }

  void pickers() {
    // Counted in the overlay alone, because an open picker's rows belong there and not among the
    // base controls.
    const std::size_t drawn =
        static_cast<std::size_t>(std::count_if(overlay().begin(), overlay().end(), [](const HitRegion& r) {
          return r.id.kind() == WidgetKind::ComboItem;
        }));
    counters_.picker_rows += drawn;
    const auto& open = ui_.chrome.combo.open;
    if (!open || ui_.sheet_screen) return;
    const std::optional<WidgetId> anchor = ui::combo_anchor_id(*open);
    const WidgetId overflow = WidgetId::tool(ToolId::Overflow);
    // A picker needs something to hang from: its own control, or the overflow button when that
    // control has been folded away. With neither in the base layer the expected length stays 0, so
    // any drawn row is reported as surplus.
    const bool anchored = std::any_of(base().begin(), base().end(), [&](const HitRegion& r) {
      return (anchor && r.id == *anchor) || r.id == overflow;
    });
    std::size_t length = 0;
    if (anchored) {
      std::vector<ToolId> hidden;
      for (const std::uint8_t code : frame_.combo_codes) hidden.push_back(static_cast<ToolId>(code));
      if (open->combo == keys::Combo::NumberingLib) {
        length = ui::numbering_library_choices().size();
      } else if (open->combo == keys::Combo::BulletLib) {
        length = ui::bullet_library().size();
      } else {
        length = ui::combo_rows(ui_.combo, *open, hidden).size();
      }
    }
    if (length > 0 && drawn == 0) {
      // A window at most 300 pixels high may have no room for even one row, so an empty picker is
      // accepted there. Fewer rows than the list holds is never a failure, as long as one is
      // drawn.
      if (window_.height() > 300.0f) fail("bảng chọn {} mở mà không vẽ được mục nào", combo_name(*open));
    } else if (drawn > length) {
      fail("bảng chọn vẽ {} mục mà danh sách chỉ có {}", drawn, length);
    }
  }

  static std::string combo_name(const keys::ComboKind& kind) {
    // Looked up by the numeric value of the enum, so the order here has to follow it. A value past
    // the end gives a question mark instead of reading outside the table.
    static constexpr std::array<std::string_view, 14> kNames = {
        "Font", "Size",       "TextColor",  "Highlight",  "ParaStyle",    "LineSpacing", "Overflow",
        "Pref", "ColorTheme", "StatusLang", "StatusZoom", "NumberingLib", "BulletLib",   "TableSize"};
    const auto index = static_cast<std::size_t>(kind.combo);
    return std::string(index < kNames.size() ? kNames[index] : "?");
  }

  void tooltips() {
    const i18n::Strings& strings = i18n::strings_for(ui_.lang);
    // Goes through slots 0 to 59 whether or not they are in the painted frame, so a label missing
    // in the case's language shows up even for a button that is folded away. A slot numbered 60 or
    // higher is not looked at.
    for (std::size_t slot = 0; slot < 60; ++slot) {
      const auto tool = static_cast<ToolId>(slot);
      const auto label = ui::toolbar_slot_label(tool, strings, true);
      if (label && !trimmed_empty(*label)) {
        ++counters_.tooltip_texts;
      } else {
        fail("nút {} không tra ra chú giải ({})", dozu_du::tool_id_name(tool), lang_word(ui_));
      }
    }
    for (const auto& [id, has_key] : frame_.icon_controls) {
      std::optional<std::string> key_text;
      if (has_key) {
        // A control may claim a key while the frame holds no entry for it, or an entry without a
        // function. Both leave key_text unset, and the widget's own text then has to serve.
        const auto entry = std::find_if(frame_.tooltips.begin(), frame_.tooltips.end(),
                                        [&](const auto& t) { return t.first == id; });
        if (entry != frame_.tooltips.end() && entry->second != nullptr) {
          key_text = std::string(entry->second(ui_.lang == i18n::Lang::En ? 1 : 0));
        }
      }
      const std::optional<std::string> widget_text = ui::element_tooltip_text(id, ui_, strings);
      // Where both sources give a text they must agree; otherwise the tooltip would depend on
      // which path drew it.
      if (key_text && widget_text && *key_text != *widget_text) {
        fail(
            "nút chỉ-icon {} — TooltipKey ({}) và text_for_widget ({}) KHÁC NHAU, một trong hai sẽ câm tuỳ "
            "đường vẽ "
            "thắng ({})",
            dozu_du::widget_id_text(id), *key_text, *widget_text, lang_word(ui_));
      }
      const std::optional<std::string> text = key_text ? key_text : widget_text;
      if (text && !trimmed_empty(*text)) {
        ++counters_.tooltip_texts;
      } else {
        fail("nút chỉ-icon {} không tra ra chú giải ở đường nào ({})", dozu_du::widget_id_text(id),
             lang_word(ui_));
      }
    }
    if (!ui_.tooltip_target) return;
    const auto element = std::find_if(base().begin(), base().end(),
                                      [&](const HitRegion& r) { return r.id == *ui_.tooltip_target; });
    // A target outside the base layer has no rectangle to compare with, so the check ends quietly.
    if (element == base().end()) return;
    // Every panel of the frame is treated as a tooltip box while a target is set.
    for (const Rect& box : frame_.panels) {
      ++counters_.tooltip_boxes;
      if (rect_overlaps(box, element->rect)) {
        fail("hộp chú giải {} CHE nút {} {}", dozu_du::rect_text(box), dozu_du::widget_id_text(element->id),
             dozu_du::rect_text(element->rect));
      }
    }
  }

  // Text made up only of spaces, tabs and line breaks counts as empty, so a blank label does not
  // pass for a tooltip.
  static bool trimmed_empty(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  }

  void shadows() {
    for (std::size_t i = 0; i < frame_.commands.size(); ++i) {
      const auto* fill = std::get_if<cmd::Rect>(&frame_.commands[i]);
      if (fill == nullptr || fill->fill != dozu_du::ThemeToken::MenuBackground) continue;
      ++counters_.floating_panels;
      // The shadow must be the command directly before the fill, with exactly the same rectangle
      // and radius and no tolerance, so both have to be built from the same values. The first
      // command has no predecessor and is reported if it is such a fill.
      const cmd::Shadow* shadow = i > 0 ? std::get_if<cmd::Shadow>(&frame_.commands[i - 1]) : nullptr;
      if (shadow != nullptr && shadow->r == fill->r && shadow->radius == fill->radius) continue;
      fail("nền panel ở lệnh {} (r={}, radius={}) không có bóng khớp NGAY TRƯỚC nó — prev={}", i,
           dozu_du::rect_text(fill->r), fill->radius,
           i > 0 ? fmt::format("Some({})", command_text(frame_.commands[i - 1])) : std::string("None"));
    }
  }

  void hit_floor() {
    constexpr float kFloor = 10.0f;
    for (const HitRegion& region : frame_.regions) {
      const WidgetKind kind = region.id.kind();
      // Splitters, floating objects and the column and row edges of the grid are exempt from the
      // floor, so thin strips of these kinds pass.
      if (kind == WidgetKind::Splitter || kind == WidgetKind::Floating) continue;
      if (kind == WidgetKind::Grid) {
        const auto hit = region.id.grid_hit().kind;
        if (hit == dozu_du::GridHitKind::ColEdge || hit == dozu_du::GridHitKind::RowEdge) continue;
      }
      const float w = region.rect.width();
      const float h = region.rect.height();
      if (kind == WidgetKind::RulerHandle) {
        using dozu_du::RulerHandleKind;
        const RulerHandleKind handle = region.id.ruler_handle_id().kind;
        // A ruler handle is measured only along the axis it is dragged on. One 12 wide and 6 high
        // passes if it moves sideways but fails if it is a top margin, bottom margin or row
        // handle.
        const bool vertical = handle == RulerHandleKind::MarginT || handle == RulerHandleKind::MarginB ||
                              handle == RulerHandleKind::Row;
        if (!((vertical ? h : w) >= kFloor)) {
          fail("{} ở {} dưới sàn bấm được {}px (trục {} — trục kéo thật)", dozu_du::widget_id_text(region.id),
               dozu_du::rect_text(region.rect), kFloor, vertical ? "Y" : "X");
        }
        continue;
      }
      // Written as a negated test so that a size of NaN is reported too; w < kFloor would let it
      // through.
      if (!(w >= kFloor && h >= kFloor)) {
        fail("{} ở {} dưới sàn bấm được {}px", dozu_du::widget_id_text(region.id),
             dozu_du::rect_text(region.rect), kFloor);
      }
    }
  }

  void context_menu() {
    if (!ui_.context_menu.open) return;
    ++counters_.context_menus;
    const std::vector<ui::ContextMenuRow> rows = ui::context_menu_items(ui_);
    // Only enabled items should catch the pointer, so separators and disabled rows must not have
    // registered regions.
    const std::size_t model =
        static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const auto& r) {
          return r.kind == ui::ContextRowKind::Item && r.enabled;
        }));
    std::vector<Rect> registered;
    for (const HitRegion& region : frame_.regions) {
      if (region.id.kind() == WidgetKind::ContextMenuItem) registered.push_back(region.rect);
    }
    if (registered.size() != model) {
      fail("menu chuột phải đăng ký {} vùng bắt chuột, model nói {} mục bấm được", registered.size(), model);
    }
    const bool field = ui_.context_menu.text_field;
    // A menu opened on a text field may use the whole window, while any other has to stay within
    // the content area.
    const Rect bound = field ? window_ : content_;
    for (const HitRegion& region : frame_.regions) {
      if (region.id.kind() != WidgetKind::ContextMenuItem || rect_inside(region.rect, bound)) continue;
      fail("{} ({}) lọt ra ngoài {} {}", dozu_du::widget_id_text(region.id), dozu_du::rect_text(region.rect),
           field ? "cửa sổ" : "content", dozu_du::rect_text(bound));
    }
    if (registered.empty()) return;
    const Rect* panel = nullptr;
    for (const Rect& candidate : frame_.panels) {
      const bool all = std::all_of(registered.begin(), registered.end(),
                                   [&](const Rect& r) { return rect_inside(r, candidate); });
      if (all &&
          (panel == nullptr || candidate.width() * candidate.height() < panel->width() * panel->height())) {
        panel = &candidate;
      }
    }
    if (panel == nullptr) {
      fail("không bảng nào chứa trọn các mục menu chuột phải");
      return;
    }
    const float px = ui_.context_menu.x;
    const float py = ui_.context_menu.y;
    // Distance from the pressed point to the panel, 0 when the point lies inside. With the panel
    // from 100 to 300 and the press at x 95, dx is 5 and passes if dy is 0. A gap of 6 both ways
    // gives about 8.5 and is reported.
    const float dx = std::max({panel->x0 - px, 0.0f, px - panel->x1});
    const float dy = std::max({panel->y0 - py, 0.0f, py - panel->y1});
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance > 8.0f) {
      fail("bảng {} cách điểm bấm WindowPx {{ x: {}, y: {} }} tới {:.1f} px (> {})",
           dozu_du::rect_text(*panel), px, py, distance, 8);
    }
  }

  void focus() {
    std::vector<dozu_du::FocusCandidate> candidates;
    // Starts as already skipped unless the mutant switch is on, so a normal run leaves no region
    // out.
    bool skipped = !focus_mutant();
    for (const HitRegion& region : frame_.regions) {
      if (!skipped && dozu_du::widget_id_focus_class(region.id)) {
        skipped = true;
        continue;
      }
      dozu_du::focus_list_add(region.id, candidates);
    }
    const std::vector<WidgetId> stops = dozu_du::focus_order_sorted(candidates);
    const std::size_t n = stops.size();
    counters_.tab_stops += n;
    for (const HitRegion& region : frame_.regions) {
      // Regions without a focus class can be clicked but are not meant for Tab, so they are only
      // tallied. Every other region must appear among the sorted stops.
      if (!dozu_du::widget_id_focus_class(region.id)) {
        ++counters_.roleless_clickables;
      } else if (std::find(stops.begin(), stops.end(), region.id) == stops.end()) {
        fail("{} bấm được và có vai tiêu điểm nhưng Tab không tới được", dozu_du::widget_id_text(region.id));
      }
    }
    if (n > 0) {
      ++counters_.tab_walks;
      std::vector<WidgetId> visited{stops.front()};
      std::size_t at = 0;
      // Steps through the stops until the walk returns to the start, so it finds an id that occurs
      // twice. For stops A, B, A it reports the second A and then also that 2 of 3 stops were
      // visited. A single stop returns at once and passes.
      for (std::size_t step = 0; step < n; ++step) {
        const std::size_t next = (at + 1) % n;
        if (next == 0) break;
        if (std::find(visited.begin(), visited.end(), stops[next]) != visited.end()) {
          fail("vòng Tab lặp lại {} trước khi đi hết", dozu_du::widget_id_text(stops[next]));
          break;
        }
        visited.push_back(stops[next]);
        at = next;
      }
      if (visited.size() != n) fail("vòng Tab thăm {} chặng trên tổng {}", visited.size(), n);
    }
    const std::size_t rings = focus_ring_count(frame_);
    counters_.focus_rings += rings;
    if (rings > 1) fail("{} vòng tiêu điểm trong MỘT khung hình (tối đa 1)", rings);
    const auto& focused = ui_.chrome.focus;
    // A ring is required only if the focused widget has a focus class and a region in this frame;
    // a widget that is not present in the frame cannot show one.
    if (focused && dozu_du::widget_id_focus_class(*focused) &&
        std::any_of(frame_.regions.begin(), frame_.regions.end(),
                    [&](const HitRegion& r) { return r.id == *focused; })) {
      ++counters_.focused_widgets;
      if (rings == 0) {
        fail(
            "{} đang giữ bàn phím nhưng KHÔNG vẽ vòng tiêu điểm (người dùng bàn phím không thấy mình đang ở "
            "đâu)",
            dozu_du::widget_id_text(*focused));
      }
    }
  }

  std::optional<float> registered_length(dozu_du::ScrollId kind, bool vertical) const {
    const auto& list = vertical ? frame_.content_heights : frame_.content_widths;
    const auto entry = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == kind; });
    if (entry == list.end()) return std::nullopt;
    return entry->second;
  }

  // Gives 0 for other scroll areas, for states without a scroll position and for values that are
  // not finite, so the clamp in scrollbars() never receives NaN.
  float scroll_offset(dozu_du::ScrollId kind, bool vertical) const {
    float offset = 0.0f;
    if (kind == dozu_du::ScrollId::Document && ui_.scroll) {
      offset = vertical ? ui_.scroll->offset_y : ui_.scroll->offset_x;
    } else if (kind == dozu_du::ScrollId::Grid && ui_.sheet_screen) {
      offset = vertical ? ui_.sheet_screen->geometry.scroll_y : ui_.sheet_screen->geometry.scroll_x;
    }
    return std::isfinite(offset) ? offset : 0.0f;
  }

  void scrollbars() {
    using dozu_du::ScrollAxis;
    using dozu_du::ScrollId;
    const float s = c_.scale;
    // Bars are 10 pixels thick and thumbs at least 18 long before scaling; the same figures return
    // in the expected values below.
    const dozu_du::ScrollbarSizes sizes{10.0f * s, 10.0f * s, 18.0f * s};
    for (const auto& [kind, rect] : frame_.scroll_areas) {
      if (kind != ScrollId::Document && kind != ScrollId::Grid) continue;
      const std::string_view kind_name = kind == ScrollId::Document ? "Document" : "Grid";
      const dozu_du::ScrollbarGeometry g = dozu_du::scrollbar_geometry(rect, ui_.scroller, sizes);
      for (const bool vertical : {true, false}) {
        if (vertical ? !g.vertical_present : !g.horizontal_present) continue;
        const Rect band = vertical ? g.vertical : g.horizontal;
        const std::string_view axis_name = vertical ? "Vertical" : "Horizontal";
        const float thickness = vertical ? band.width() : band.height();
        if (!(std::abs(thickness - 10.0f * s) <= 0.05f)) {
          fail(
              "dải {} của {} rộng {} ≠ {} ({} điểm × hệ số {} — dải rộng hơn là dải NUỐT cú bấm của tài "
              "liệu, hẹp hơn "
              "là dải không bấm trúng)",
              axis_name, kind_name, thickness, 10.0f * s, 10, s);
        }
        const ScrollAxis axis = vertical ? ScrollAxis::Vertical : ScrollAxis::Horizontal;
        std::vector<Rect> thumbs;
        for (const dozu_du::ScrollThumb& t : frame_.scroll_thumbs) {
          if (t.id == kind && t.axis == axis) thumbs.push_back(t.thumb);
        }
        // Overlay scrollbars are shown only just after scrolling, so at other times any thumb is
        // an error.
        if (ui_.scroller == dozu_du::ScrollerStyle::Overlay && !ui_.recently_scrolled) {
          if (!thumbs.empty())
            fail("{}/{} overlay đang ẨN mà vẽ {} thumb", kind_name, axis_name, thumbs.size());
          continue;
        }
        // An area that registered no content length yields NaN, fails the finite test below and is
        // treated as one that cannot scroll.
        const float content = registered_length(kind, vertical).value_or(std::nanf(""));
        const float view = vertical ? rect.height() : rect.width();
        const float track = vertical ? band.height() : band.width();
        // Passing this test means the content is longer than the view, which keeps the divisor
        // content - view above zero.
        if (!(std::isfinite(content) && std::isfinite(view) && std::isfinite(track)) || view <= 0.0f ||
            track <= 0.0f || content <= view) {
          if (!thumbs.empty())
            fail("{}/{} không cuộn được mà vẽ {} thumb", kind_name, axis_name, thumbs.size());
          continue;
        }
        (kind == ScrollId::Document ? counters_.document_thumbs : counters_.grid_thumbs) += 1;
        const float offset = scroll_offset(kind, vertical);
        // With track and view 400, content 1600 and offset 300 at scale 1, fraction is 300 / 1200
        // = 0.25 and length 400 * 400 / 1600 = 100. The thumb starts 300 * 0.25 = 75 into the
        // band. The min keeps the 18 pixel floor from making a thumb longer than a short track.
        const float fraction = std::clamp(offset / (content - view), 0.0f, 1.0f);
        const float length = std::min(track, std::max(18.0f * s, track * view / content));
        const float start = (vertical ? band.y0 : band.x0) + std::max(track - length, 0.0f) * fraction;
        const Rect standard = vertical ? Rect{band.x0, start, band.x1, start + length}
                                       : Rect{start, band.y0, start + length, band.y1};
        // The later comparisons need exactly one thumb, and front() on an empty list would be
        // undefined.
        if (thumbs.size() != 1) {
          fail("{}/{} phải có ĐÚNG 1 thumb, đếm {}", kind_name, axis_name, thumbs.size());
          continue;
        }
        const Rect& t = thumbs.front();
        if (std::abs(t.x0 - standard.x0) > 0.05f || std::abs(t.y0 - standard.y0) > 0.05f ||
            std::abs(t.x1 - standard.x1) > 0.05f || std::abs(t.y1 - standard.y1) > 0.05f) {
          fail("{}/{} thumb {} ≠ hình học chuẩn {}", kind_name, axis_name, dozu_du::rect_text(t),
               dozu_du::rect_text(standard));
        }
        const float own = vertical ? t.height() : t.width();
        // Length and track are tested separately from the exact position, so one misplaced thumb
        // can produce several lines that show in which way it is off.
        if (std::abs(own - length) > 1.0f) {
          fail("{}/{} thumb dài {}, chờ {} (sàn {} = {} điểm × hệ số {}, ±1px)", kind_name, axis_name, own,
               length, 18.0f * s, 18, s);
        }
        const Rect wide{band.x0 - 0.05f, band.y0 - 0.05f, band.x1 + 0.05f, band.y1 + 0.05f};
        if (!rect_inside(t, wide))
          fail("{}/{} thumb {} lòi khỏi track {}", kind_name, axis_name, dozu_du::rect_text(t),
               dozu_du::rect_text(band));
      }
    }
  }

  void sheet_tabs() {
    if (!ui_.sheet_screen) return;
    using dozu_du::SheetTabKind;
    const auto has = [&](SheetTabKind kind) {
      return std::any_of(frame_.regions.begin(), frame_.regions.end(), [&](const HitRegion& r) {
        return r.id.kind() == WidgetKind::SheetTab && r.id.sheet_tab_id().kind == kind;
      });
    };
    // The add button serves as the sign that the tab strip was drawn at all; without it nothing
    // here is judged.
    if (!has(SheetTabKind::Add)) return;
    const dozu_du::SheetTabsState& tabs = ui_.sheet_screen->tabs;
    std::vector<std::size_t> drawn;
    std::vector<std::size_t> items;
    for (const HitRegion& r : frame_.regions) {
      if (r.id.kind() != WidgetKind::SheetTab) continue;
      const auto tab = r.id.sheet_tab_id();
      if (tab.kind == SheetTabKind::Tab) drawn.push_back(tab.index);
      if (tab.kind == SheetTabKind::ListItem) items.push_back(tab.index);
    }
    // Sorted because regions need not come in tab order, while the list of visible tabs is
    // ascending by construction.
    std::sort(drawn.begin(), drawn.end());
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < tabs.tabs.size(); ++i) {
      if (!tabs.tabs[i].hidden) visible.push_back(i);
    }
    if (!drawn.empty()) {
      // The drawn tabs must be one unbroken run of those not hidden. With tabs 0 to 5 and tab 2
      // hidden, drawing 1, 3, 4 passes, but 1, 4 fails because 3 was left out.
      const auto at = std::search(visible.begin(), visible.end(), drawn.begin(), drawn.end());
      if (at == visible.end())
        fail("dải vẽ tab {} — không phải một lát liên tục của {}", list_text(drawn), list_text(visible));
      const std::size_t first = tabs.scroll;
      // A hidden tab cannot be drawn, so the scroll position is excused from the range test when
      // it points at one.
      const bool hidden_first = first < tabs.tabs.size() && tabs.tabs[first].hidden;
      if (!hidden_first && !(drawn.front() <= first && first <= drawn.back())) {
        fail("dải vẽ {} KHÔNG chứa first_visible={}", list_text(drawn), first);
      }
    }
    if (drawn.size() > visible.size())
      fail("vẽ {} tab / model khai {} tab không ẩn", drawn.size(), visible.size());
    // When some tabs do not fit, the list button and both arrows must be there, as they are what
    // leads to the rest.
    if (drawn.size() < visible.size()) {
      ++counters_.overflow_strips;
      for (const auto& [kind, word] :
           {std::pair{SheetTabKind::List, "List"}, std::pair{SheetTabKind::Prev, "Prev"},
            std::pair{SheetTabKind::Next, "Next"}}) {
        if (!has(kind)) fail("dải tràn ({}/{} tab) mà thiếu nút {}", drawn.size(), visible.size(), word);
      }
    }
    if (ui_.sheet_screen->sheet_list_open && has(SheetTabKind::List)) {
      // The list rows must read 0, 1, 2 and so on in the order drawn, so rows may be missing only
      // at the end. Their number is held against all tabs, hidden ones included.
      std::vector<std::size_t> expected(items.size());
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
      if (items != expected)
        fail("bảng ≡ vẽ hàng {}, chờ {} (rụng phải từ CUỐI)", list_text(items), list_text(expected));
      if (items.size() == tabs.tabs.size()) ++counters_.full_sheet_lists;
      if (items.size() > tabs.tabs.size())
        fail("bảng ≡ vẽ {} hàng / {} sheet", items.size(), tabs.tabs.size());
    }
  }

  static std::string list_text(const std::vector<std::size_t>& values) {
    return fmt::format("[{}]", fmt::join(values, ", "));
  }

  // Reports nothing; it only tallies frames that offer both renderer choices.
  void renderer_rows() {
    const auto has = [&](dozu_du::PrefKind kind) {
      return std::any_of(frame_.regions.begin(), frame_.regions.end(), [&](const HitRegion& r) {
        return r.id.kind() == WidgetKind::Pref && r.id.pref_id().kind == kind;
      });
    };
    if (has(dozu_du::PrefKind::RendererCpu) && has(dozu_du::PrefKind::RendererGpu)) ++counters_.renderer_rows;
  }

  // Checks that each point of the window belongs either to the content area or to painted chrome,
  // never to both or neither. In a window of 100 by 100 with a bar down to y 20 and content from
  // 20 to 97, the point (50, 98.5) belongs to nothing and is reported. Overlay commands are left
  // out, since they may cover the content.
  void partition() {
    std::vector<Rect> chrome;
    const std::span<const DrawCmd> base_commands = std::span(frame_.commands).first(base_commands_);
    for (std::size_t i = 0; i < base_commands.size(); ++i) {
      const auto r = shape_rect(base_commands[i], false);
      if (!r) continue;
      // A first shape equal to the window is its background; counted as chrome, it would claim
      // every cell.
      if (i == 0 && *r == window_) continue;
      chrome.push_back(*r);
    }
    std::vector<Rect> rects = chrome;
    // The content's edges must cut the grid too, or a cell could lie half inside it and be judged
    // by its centre alone.
    rects.push_back(content_);
    const CellGrid grid(window_, rects);
    counters_.sample_points += grid.size();
    if (grid.size() == 0) return;
    std::vector<bool> in_chrome(grid.size(), false);
    for (const Rect& r : chrome) grid.for_cells(r, [&](std::size_t cell) { in_chrome[cell] = true; });
    std::vector<bool> in_content(grid.size(), false);
    grid.for_cells(content_, [&](std::size_t cell) { in_content[cell] = true; });
    for (std::size_t y = 0; y < grid.cy.size(); ++y) {
      for (std::size_t x = 0; x < grid.cx.size(); ++x) {
        const std::size_t cell = y * grid.cx.size() + x;
        if (in_chrome[cell] == in_content[cell]) {
          fail("điểm ({},{}) {}", grid.cx[x], grid.cy[y],
               in_chrome[cell] ? "thuộc CẢ HAI content lẫn chrome" : "không thuộc ai");
        }
      }
    }
  }

  // The case, the counters and the painter are held by reference and must outlive the checker.
  const UiCase& c_;
  const ui::UiState& ui_;
  UiCounters& counters_;
  const ui::painter::Painter& painter_;
  bool mutant_;
  Frame frame_;
  Rect window_;
  // May differ from the frame's own content area in mutant mode, so checks read this copy.
  Rect content_;
  // How many regions, and below how many commands, come before the overlay.
  std::size_t base_regions_ = 0;
  std::size_t base_commands_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace

// False for reversed edges and for NaN as well as for zero size, which lets callers use it as a
// general test for a usable rectangle.
bool rect_nonempty(const Rect& r) noexcept { return r.x0 < r.x1 && r.y0 < r.y1; }

// Shared edges count as inside. The test does not ask for a size, so an empty rectangle within the
// outer one passes.
bool rect_inside(const Rect& inner, const Rect& outer) noexcept {
  return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

// Rectangles that only share an edge do not overlap, and an empty one overlaps nothing.
bool rect_overlaps(const Rect& a, const Rect& b) noexcept {
  return rect_nonempty(a) && rect_nonempty(b) && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not. Of two
// neighbours from 0 to 10 and 10 to 20, only the second holds 10.
bool rect_holds(const Rect& r, float x, float y) noexcept {
  return rect_nonempty(r) && r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}

std::optional<WidgetId> hit_at(std::span<const HitRegion> regions, float x, float y) {
  // Searches from the back because later regions lie on top of earlier ones.
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    if (rect_holds(it->rect, x, y)) return it->id;
  }
  return std::nullopt;
}

std::string optional_id_text(const std::optional<WidgetId>& id) {
  return id ? fmt::format("Some({})", dozu_du::widget_id_text(*id)) : std::string("None");
}

// Returns the points column by column, x outside and y inside, which differs from the row by row
// numbering of the cells.
std::vector<dozu_du::WindowPx> sample_cells(const Rect& window, std::span<const Rect> rects) {
  const CellGrid grid(window, rects);
  std::vector<dozu_du::WindowPx> points;
  points.reserve(grid.size());
  for (const float x : grid.cx) {
    for (const float y : grid.cy) points.push_back({x, y});
  }
  return points;
}

std::vector<std::string> ui_invariants(const UiCase& c, bool mutant, UiCounters& counters,
                                       const ui::painter::Painter& painter) {
  return Checker(c, mutant, counters, painter).run();
}

// A spreadsheet state is painted by its own screen function into a new frame; any other goes
// through the ordinary chrome painter.
dozu_du::Frame paint_case_frame(const ui::UiState& state, const Rect& window,
                                const ui::painter::Painter& painter) {
  if (!state.sheet_screen) return ui::paint_chrome(state, window, painter);
  Frame frame = dozu_du::frame_start(state.chrome.focus);
  frame.notice_area = window;
  const sheet::SheetScreenInput input{.model = *state.sheet_screen,
                                      .hovered = state.hovered,
                                      .focused = state.chrome.focus,
                                      .english = state.lang == i18n::Lang::En,
                                      .caret_on = true,
                                      .legacy_scrollbars = state.scroller == dozu_du::ScrollerStyle::Legacy,
                                      .recently_scrolled = state.recently_scrolled,
                                      .chrome = &state};
  const sheet::SheetScreenResult result = sheet::paint_sheet_screen(frame, input, window, painter);
  // The spreadsheet screen paints its cells into the frame itself: all of
  // it is chrome, with no document area for the shell to fill.
  (void)result;
  // An area of zero size at the window's corner still counts as inside the window but holds no
  // cell, so partition requires chrome to cover the whole screen.
  frame.content_area = {window.x0, window.y0, window.x0, window.y0};
  return frame;
}

}  // namespace viewer::ui_oracle
