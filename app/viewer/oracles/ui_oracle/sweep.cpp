/*
 * Runs the UI sweep and answers whether it failed. ui_oracle_run builds one painter per appearance
 * and scale, puts every case of the state matrix through ui_invariants, then runs the
 * update-panel, dialog and workbook-scale checks. All of them append text lines to one shared
 * failure list, while the invariants also fill the counters. After the report is printed,
 * guard_line fails the run if some counter stayed at zero, because a check that measured nothing
 * would otherwise pass. A SweepStop ends the run early and counts as failure.
 */
#include "viewer/oracles/ui_oracle/sweep.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "velm_base/env_switch.hpp"
#include "viewer/oracles/ui_oracle/invariants.hpp"
#include "viewer/oracles/ui_oracle/matrix.hpp"
#include "viewer/oracles/ui_oracle/sheets.hpp"
#include "viewer/oracles/ui_oracle/update_demo.hpp"
#include "viewer/sheet/screen.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/ui/chrome/chrome.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::Appearance;
using dozu_du::Frame;
using dozu_du::HitRegion;
using dozu_du::Rect;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using i18n::Lang;
using ui::painter::Painter;

// The four painters of the invariants: light and dark at scales 1 and 2.
struct Painters {
  // Owns the painters. The pointers handed out by find stay valid only while this object lives.
  std::vector<std::unique_ptr<Painter>> all;

  Painters() {
    for (const Appearance look : {Appearance::Light, Appearance::Dark}) {
      for (const float scale : {1.0f, 2.0f})
        all.push_back(std::make_unique<Painter>(sweep_theme(look), scale));
    }
  }

  // Scales are matched within 1e-6, and anything other than 1 or 2 yields null. ui_oracle_run
  // turns a null into a SweepStop; the panel and dialog checks dereference directly, so
  // large_viewports() has to stay with those two scales.
  const Painter* find(Appearance look, float scale) const {
    for (const auto& painter : all) {
      if (painter->theme().appearance == look && std::abs(painter->scale() - scale) < 1e-6f)
        return painter.get();
    }
    return nullptr;
  }
};

// Negative sides and NaN become 0. NaN needs its own test because comparing it with 0 is false and
// would let it through.
Rect window_of(float w, float h) {
  const auto side = [](float v) { return std::isnan(v) || v < 0.0f ? 0.0f : v; };
  return {0.0f, 0.0f, side(w), side(h)};
}

struct LargeCase {
  Lang lang;
  float w;
  float h;
  float s;
};

// Vietnamese cases come first, then English, so the list is twice as long as large_viewports().
std::vector<LargeCase> large_cases() {
  std::vector<LargeCase> out;
  for (const Lang lang : {Lang::Vi, Lang::En}) {
    for (const SweepViewport& v : large_viewports()) out.push_back({lang, v.w, v.h, v.s});
  }
  return out;
}

// The update panel in each of its faces: one dialog inside the window with
// its buttons inside it and large enough, and no button the face lacks.
std::size_t update_panel_axis(const Painters& painters, std::vector<std::string>& failures) {
  // The list of buttons is the full expectation: those in it must be registered, and the other
  // update button must not be.
  struct Variant {
    std::string_view name;
    std::vector<WidgetKind> buttons;
  };
  const std::array<Variant, 4> variants{{{"ready", {WidgetKind::UpdatePrimary, WidgetKind::UpdateSecondary}},
                                         {"whatsnew", {WidgetKind::UpdatePrimary}},
                                         {"about", {WidgetKind::UpdatePrimary, WidgetKind::UpdateSecondary}},
                                         {"installing", {}}}};
  std::size_t cases = 0;
  for (const Variant& variant : variants) {
    for (const LargeCase& c : large_cases()) {
      // Counted before any check can skip the rest, so the total says how many cases were tried,
      // not how many passed.
      ++cases;
      const std::string name = fmt::format("update-panel/{}/{}/{}x{}@{}", variant.name, lang_name(c.lang),
                                           number_text(c.w), number_text(c.h), number_text(c.s));
      const Painter* painter = painters.find(Appearance::Light, c.s);
      ui::UiState ui = shell::ui_state_default();
      set_lang(ui, c.lang);
      ui.home.update_panel = update_panel_demo_state(variant.name, c.lang == Lang::En);
      ui.chrome.update_panel_open = true;
      const Rect window = window_of(c.w, c.h);
      const Frame frame = ui::paint_chrome(ui, window, *painter);
      const std::size_t n = frame.panels.size();
      // Without a panel there is no dialog to measure, and front() below must not be called on an
      // empty list.
      if (n == 0) {
        failures.push_back(fmt::format("{}: panel mở mà 0 overlay_regions", name));
        continue;
      }
      // Extra panels are reported, but checking goes on with the first one as the dialog, so one
      // run shows all the trouble at once.
      if (n != 1) failures.push_back(fmt::format("{}: {} overlay_regions, phải đúng 1 (dialog)", name, n));
      const Rect dialog = frame.panels.front();
      if (!rect_inside(dialog, window)) {
        failures.push_back(fmt::format("{}: dialog {} lọt ra ngoài cửa sổ {}", name,
                                       dozu_du::rect_text(dialog), dozu_du::rect_text(window)));
      }
      for (const WidgetKind kind : variant.buttons) {
        const WidgetId id = WidgetId::plain(kind);
        const auto region = std::find_if(frame.regions.begin(), frame.regions.end(),
                                         [&](const HitRegion& r) { return r.id == id; });
        // A missing button is reported here, and its position and size checks are skipped since
        // there is no rectangle to read.
        if (region == frame.regions.end()) {
          failures.push_back(fmt::format("{}: thiếu vùng bấm {}", name, dozu_du::widget_id_text(id)));
          continue;
        }
        if (!rect_inside(region->rect, dialog)) {
          failures.push_back(fmt::format("{}: {} {} lọt ra ngoài dialog {}", name,
                                         dozu_du::widget_id_text(id), dozu_du::rect_text(region->rect),
                                         dozu_du::rect_text(dialog)));
        }
        // Regions are in device pixels, so dividing by the scale gives logical ones: a button 48
        // pixels wide at scale 2 measures 24 and just passes.
        const float w = region->rect.width() / c.s;
        const float h = region->rect.height() / c.s;
        // Written as a negated test so that a NaN size fails too.
        if (!(w >= 24.0f && h >= 24.0f)) {
          failures.push_back(fmt::format("{}: {} {:.1f}×{:.1f}px logic — dưới mốc {}×{}", name,
                                         dozu_du::widget_id_text(id), w, h, 24, 24));
        }
      }
      // The reverse check. For "whatsnew" it looks for UpdateSecondary, and for "installing",
      // which lists no buttons, it looks for both.
      for (const WidgetKind kind : {WidgetKind::UpdatePrimary, WidgetKind::UpdateSecondary}) {
        if (std::find(variant.buttons.begin(), variant.buttons.end(), kind) != variant.buttons.end())
          continue;
        const WidgetId id = WidgetId::plain(kind);
        if (std::any_of(frame.regions.begin(), frame.regions.end(),
                        [&](const HitRegion& r) { return r.id == id; })) {
          failures.push_back(
              fmt::format("{}: {} đăng ký THỪA (không thuộc thể này)", name, dozu_du::widget_id_text(id)));
        }
      }
    }
  }
  return cases;
}

// The sample-options dialog in each check state: each model id once, no
// other region, no overlaps, every centre hits its own id, one focus ring.
std::size_t dialog_demo_axis(const Painters& painters, std::vector<std::string>& failures) {
  // The complete set of ids the dialog may register; the checks below use it both for what must be
  // there and for what must not.
  const std::array<WidgetId, 7> ids{
      WidgetId::plain(WidgetKind::ConfirmOk),      WidgetId::plain(WidgetKind::ConfirmCancel),
      WidgetId::plain(WidgetKind::Search),         WidgetId::indexed(WidgetKind::ComboItem, 0),
      WidgetId::indexed(WidgetKind::ComboItem, 1), WidgetId::indexed(WidgetKind::ComboItem, 2),
      WidgetId::plain(WidgetKind::RulerTabBox)};
  // Indexed by the check value, so the order of the names has to follow the numbers 0, 1 and 2
  // passed in DemoState.
  const std::array<std::string_view, 3> checks{"Off", "On", "Indeterminate"};
  std::size_t cases = 0;
  for (std::uint8_t check = 0; check < 3; ++check) {
    for (const LargeCase& c : large_cases()) {
      ++cases;
      const std::string name = fmt::format("dialog-demo/{}/{}/{}x{}@{}", checks[check], lang_name(c.lang),
                                           number_text(c.w), number_text(c.h), number_text(c.s));
      const Painter* painter = painters.find(Appearance::Light, c.s);
      const Rect window = window_of(c.w, c.h);
      DemoState state;
      state.check = check;
      // Focus is given to one widget, which is why exactly one focus ring is expected at the end.
      state.focus = WidgetId::plain(WidgetKind::Search);
      state.option = 1;
      state.on = true;
      const Frame frame = paint_dialog_demo(window, c.lang == Lang::En ? 1 : 0, *painter, state);
      for (const WidgetId& id : ids) {
        // A count instead of a search, so an id registered twice fails just as a missing one does.
        const auto count = std::count_if(frame.regions.begin(), frame.regions.end(),
                                         [&](const HitRegion& r) { return r.id == id; });
        if (count != 1)
          failures.push_back(
              fmt::format("{}: {} đăng ký {} lần, phải đúng 1", name, dozu_du::widget_id_text(id), count));
      }
      const auto extra = std::count_if(frame.regions.begin(), frame.regions.end(), [&](const HitRegion& r) {
        return std::find(ids.begin(), ids.end(), r.id) == ids.end();
      });
      if (extra > 0) failures.push_back(fmt::format("{}: {} vùng bấm THỪA ngoài 7 id model", name, extra));
      // Starting j after i compares each pair once and never a region with itself; seven regions
      // make 21 pairs.
      for (std::size_t i = 0; i < frame.regions.size(); ++i) {
        for (std::size_t j = i + 1; j < frame.regions.size(); ++j) {
          if (rect_overlaps(frame.regions[i].rect, frame.regions[j].rect)) {
            failures.push_back(fmt::format("{}: {} chồng {}", name,
                                           dozu_du::widget_id_text(frame.regions[i].id),
                                           dozu_du::widget_id_text(frame.regions[j].id)));
          }
        }
      }
      for (const WidgetId& id : ids) {
        const auto region = std::find_if(frame.regions.begin(), frame.regions.end(),
                                         [&](const HitRegion& r) { return r.id == id; });
        // The count above has already reported a missing id, so it is not reported a second time.
        if (region == frame.regions.end()) continue;
        if (!rect_inside(region->rect, window)) {
          failures.push_back(fmt::format("{}: {} {} lọt ra ngoài cửa sổ {}", name,
                                         dozu_du::widget_id_text(id), dozu_du::rect_text(region->rect),
                                         dozu_du::rect_text(window)));
        }
        // Asks the hit test for the centre of each widget. Finding nothing there fails as well,
        // because an empty result differs from the id.
        const auto hit = hit_at(frame.regions, (region->rect.x0 + region->rect.x1) / 2.0f,
                                (region->rect.y0 + region->rect.y1) / 2.0f);
        if (hit != std::optional(id)) {
          failures.push_back(fmt::format("{}: hit(tâm {}) trả {}, phải trả chính nó", name,
                                         dozu_du::widget_id_text(id),
                                         hit ? dozu_du::widget_id_text(*hit) : std::string("None")));
        }
      }
      const auto rings = std::count_if(
          frame.commands.begin(), frame.commands.end(),
          [](const dozu_du::DrawCmd& d) { return std::holds_alternative<dozu_du::cmd::FocusRing>(d); });
      if (rings != 1) {
        failures.push_back(
            fmt::format("{}: {} FocusRing, phải đúng 1 (id đang focus theo DemoState)", name, rings));
      }
    }
  }
  fmt::print(
      "UI-ORACLE dialog demo: ca kiểm được {} (Off/On/Indeterminate × vi/en × cỡ cửa sổ ≥640×480 × hệ số màn "
      "hình){}\n",
      cases, cases == 0 ? " — 0 CA LÀ THƯỚC HỎNG" : "");
  return cases;
}

// Hidden is a kind of override, so an index with no override is visible.
bool axis_hidden_at(const dozu_du::GridAxis& axis, std::uint32_t index) {
  return std::any_of(axis.overrides.begin(), axis.overrides.end(), [&](const dozu_du::AxisOverride& o) {
    return o.index == index && o.kind == dozu_du::AxisOverrideKind::Hidden;
  });
}

// An index past the end has size 0, the first override with the index wins, and the default size
// applies otherwise. The scan relies on nothing about the order of the overrides.
float axis_size_at(const dozu_du::GridAxis& axis, std::uint32_t index) {
  if (index >= axis.count) return 0.0f;
  for (const dozu_du::AxisOverride& o : axis.overrides) {
    if (o.index == index) return o.size;
  }
  return axis.default_size;
}

// The grids and cell texts of the corpus workbooks at scales 1 and 2.
void sheet_scale_axis(const std::filesystem::path& root, std::vector<std::string>& failures) {
  const std::filesystem::path folder = root / "corpus" / "xlsx";
  std::vector<std::string> lines;
  std::uint64_t files = 0, pairs = 0, changed = 0, texts = 0;
  // Same theme twice, so any difference in measured text comes from the scale alone.
  const Painter light1(sweep_theme(Appearance::Light), 1.0f);
  const Painter light2(sweep_theme(Appearance::Light), 2.0f);
  for (const std::filesystem::path& path : sheet_scale_files(folder)) {
    const std::string label = path.filename().string();
    auto one = sheet::sheet_session_from_file(path, 1.0f);
    auto two = sheet::sheet_session_from_file(path, 2.0f);
    // A workbook that does not load at both scales is left out of the count instead of failing. If
    // that happens to all of them, the files check at the end reports it.
    if (!one || !two) continue;
    ++files;
    const std::array<
        std::pair<std::string_view, std::pair<const dozu_du::GridAxis*, const dozu_du::GridAxis*>>, 2>
        axes{{{"cột", {&one->geometry.columns, &two->geometry.columns}},
              {"hàng", {&one->geometry.rows, &two->geometry.rows}}}};
    for (const auto& [axis_name, pair] : axes) {
      const dozu_du::GridAxis& a1 = *pair.first;
      const dozu_du::GridAxis& a2 = *pair.second;
      if (a1.count == 0) continue;
      // At most the first 200 rows or columns are compared, which bounds the work on large sheets.
      const std::uint32_t n = std::min<std::uint32_t>(a1.count, 200);
      pairs += n;
      for (std::uint32_t i = 0; i < n; ++i) {
        const float size1 = axis_size_at(a1, i);
        const float size2 = axis_size_at(a2, i);
        // A hidden row or column has no size at either scale.
        const float expected = axis_hidden_at(a1, i) ? 0.0f : std::clamp(2.0f * size1, 4.0f, 2000.0f);
        // The expected size is twice the first one, held between 4 and 2000: 20 becomes 40, 1.5
        // would be 3 but becomes 4, and 1500 becomes 2000. Hidden entries skip the clamp, or they
        // would be expected at 4 instead of 0.
        if (std::abs(size2 - expected) > 0.001f) {
          lines.push_back(fmt::format("sheet-scale/{}: {} {} cỡ {} ở hệ số {}, mong {} (= {} × {})", label,
                                      axis_name, i, size2, 2, expected, size1, 2));
        }
        // Counts sizes that differ between the scales. If none do, the doubled geometry was never
        // really exercised, and that is reported below.
        if (std::abs(size2 - size1) > 0.001f) ++changed;
        const double offset1 = sweep_axis_start(a1, i);
        const double offset2 = sweep_axis_start(a2, i);
        const double want = 2.0 * offset1;
        // Offsets add up many sizes, so the tolerance grows with the distance: 0.05 near the
        // origin and 0.15 at an expected offset of 10000.
        if (std::abs(offset2 - want) > std::abs(want) * 1e-5 + 0.05) {
          lines.push_back(fmt::format("sheet-scale/{}: {} mốc {} = {} ở hệ số {}, mong {}", label, axis_name,
                                      i, offset2, 2, want));
        }
      }
    }
    // The sheet is painted once, at scale 1, just to learn which cell texts appear and in which
    // fonts. Each text is then measured with both painters.
    ui::UiState ui = shell::ui_state_default();
    set_lang(ui, Lang::Vi);
    Frame frame = dozu_du::frame_start(std::nullopt);
    const sheet::SheetScreenInput input{.model = *one, .chrome = &ui};
    sheet::paint_sheet_screen(frame, input, {0.0f, 0.0f, 1024.0f, 700.0f}, light1);
    for (const dozu_du::DrawCmd& command : frame.commands) {
      const auto* text = std::get_if<dozu_du::cmd::DocText>(&command);
      if (text == nullptr) continue;
      ++texts;
      // An empty string is given width 0 without being measured, so it falls into the first branch
      // below and is reported.
      const float w1 = text->s.empty() ? 0.0f : ui::painter::measure_doc_run(light1, text->s, text->font);
      const float w2 = text->s.empty() ? 0.0f : ui::painter::measure_doc_run(light2, text->s, text->font);
      if (w1 <= 0.0f) {
        lines.push_back(fmt::format("sheet-scale/{}: chuỗi ô {:?} đo ra {} px", label, text->s, w1));
      } else if (std::abs(w2 - 2.0f * w1) > 0.001f) {
        lines.push_back(fmt::format("sheet-scale/{}: chữ ô {:?} rộng {} px ở hệ số {}, mong {} (= {} × {})",
                                    label, text->s, w2, 2, 2.0f * w1, w1, 2));
      }
    }
  }
  // These three checks look at totals over all workbooks, so they must stay after the loop. They
  // catch a run with no readable file, no text or no size change, each of which would otherwise
  // leave no failure line.
  if (files == 0) {
    lines.push_back(fmt::format(
        "sheet-scale: 0 file xlsx đọc được dưới {} — thước hỏng (chạy --ui-oracle --root <repo có corpus>)",
        folder.string()));
  }
  if (texts == 0) lines.push_back("sheet-scale: 0 chuỗi chữ ô đem so hai hệ số — trục CỠ CHỮ không được đo");
  if (changed == 0) {
    lines.push_back("sheet-scale: KHÔNG cỡ nào đổi khi nhân hệ số 2 — hình học lưới không theo màn hình");
  }
  fmt::print(
      "SHEET-SCALE: {} file corpus · {} cặp cỡ/mốc so giữa hệ số 1 và 2 · {} cặp đổi cỡ · {} chuỗi chữ ô so "
      "bề rộng "
      "(0 ở bất kỳ trục nào = thước hỏng)\n",
      files, pairs, changed, texts);
  // Lines are gathered locally and moved over at the end, so they follow those of the earlier
  // checks in the shared list.
  for (std::string& line : lines) failures.push_back(std::move(line));
}

// The first guard that holds, or none.
std::optional<std::string> guard_line(std::size_t states, const UiCounters& k, std::size_t update_cases) {
  // Each guard names a family of counters that has to be above zero. Only the first one that trips
  // is returned, so fixing it can reveal another on the next run. The text goes to the error
  // stream and is not part of the failure list.
  if (states == 0 || k.sample_points == 0 || k.panels == 0) {
    return fmt::format("UI-ORACLE FAIL: {} ca / {} ô / {} bảng — oracle không đo gì\n", states,
                       k.sample_points, k.panels);
  }
  if (k.tooltip_texts == 0 || k.tooltip_boxes == 0) {
    return fmt::format("UI-ORACLE FAIL: trục chú giải không đo được ({} chữ / {} hộp)\n", k.tooltip_texts,
                       k.tooltip_boxes);
  }
  if (k.format_states == 0 || k.toggles_mixed == 0 || k.picker_rows == 0 || k.enabled_buttons == 0) {
    return fmt::format(
        "UI-ORACLE FAIL: trục định dạng không đo được ({} ca / {} nút lẫn lộn / {} mục bảng chọn / {} nút "
        "bấm "
        "được)\n",
        k.format_states, k.toggles_mixed, k.picker_rows, k.enabled_buttons);
  }
  // Both kinds of thumb are required, since plenty of document thumbs say nothing about the grid.
  if (k.document_thumbs == 0 || k.grid_thumbs == 0) {
    return fmt::format(
        "UI-ORACLE FAIL: trục thanh cuộn không đo đủ ({} thumb Document / {} thumb lưới) — một app không "
        "đăng ký "
        "viewport cuộn thì bất biến `scrollbar` không thấy nó\n",
        k.document_thumbs, k.grid_thumbs);
  }
  if (k.floating_panels == 0)
    return "UI-ORACLE FAIL: 0 nền panel nổi kiểm được — trục bóng đổ không được đo\n";
  if (update_cases == 0) {
    return "UI-ORACLE FAIL: 0 ca panel cập nhật kiểm được — trục Ready/WhatsNew/About/Installing không được "
           "đo\n";
  }
  if (k.tab_stops == 0 || k.tab_walks == 0 || k.focus_rings == 0) {
    return fmt::format("UI-ORACLE FAIL: trục tiêu điểm không đo được ({} chặng Tab / {} vòng / {} ca ring)\n",
                       k.tab_stops, k.tab_walks, k.focus_rings);
  }
  if (k.sheet_screens == 0) return "UI-ORACLE FAIL: 0 ca màn hình Velm Sheet — trục Sheet không được đo\n";
  if (k.overflow_strips == 0)
    return "UI-ORACLE FAIL: 0 ca dải tab TRÀN — bất biến sheet-tabs-overflow không được đo\n";
  if (k.full_sheet_lists == 0)
    return "UI-ORACLE FAIL: 0 ca bảng ≡ đủ hàng — đường đi tới mọi sheet không được đo\n";
  if (k.context_menus == 0) return "UI-ORACLE FAIL: 0 ca menu chuột phải kiểm được — trục H4 không được đo\n";
  if (k.renderer_rows == 0) {
    return fmt::format(
        "UI-ORACLE FAIL: hàng Trình vẽ (PrefId::RendererCpu/RendererGpu) không xuất hiện ở BẤT KỲ case nào "
        "({}) trong "
        "toàn bộ bảng quét — thiếu PrefId là chữ ký I4\n",
        k.renderer_rows);
  }
  return std::nullopt;
}

}  // namespace

// Picks at most four workbooks. A folder that cannot be opened gives an empty list without
// throwing, and a read error halfway keeps the paths found so far.
std::vector<std::filesystem::path> sheet_scale_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return out;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    const std::size_t dot = name.rfind('.');
    // Requires a dot followed by exactly four characters, and something before it: "a.xlsx" has 6
    // characters with the dot at 1, which leaves 5. A bare ".xlsx" is turned away.
    if (dot == std::string::npos || dot == 0 || name.size() - dot != 5) continue;
    std::string ext = name.substr(dot + 1);
    // Lowercased so that "A.XLSX" counts too. Taking unsigned char matters because tolower is
    // undefined for negative values, which bytes of non-ASCII names can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Names starting with "~$" are the lock files office programs leave beside an open workbook.
    if (ext != "xlsx" || name.starts_with("~$")) continue;
    out.push_back(it->path());
  }
  // Directory order is unspecified, so sorting has to come before the cut; otherwise the four
  // chosen files could differ from machine to machine.
  std::sort(out.begin(), out.end());
  if (out.size() > 4) out.resize(4);
  return out;
}

// Computes where an entry begins without adding up all sizes before it. The extra of the last
// override before the index is used alone, not summed, so it must be a running total and the
// overrides must be sorted by index. With a default of 20, index 5 and an extra of 12, the result
// is 20 × 5 + 12 = 112. An index past the end gives the end of the axis.
double sweep_axis_start(const dozu_du::GridAxis& axis, std::uint32_t index) {
  const std::uint32_t upto = std::min(axis.count, index);
  double extra = 0.0;
  for (const dozu_du::AxisOverride& o : axis.overrides) {
    if (o.index < upto) extra = o.extra;
  }
  return static_cast<double>(axis.default_size) * upto + extra;
}

// Shows the first 20 lines and then how many are left: 23 failures print 20 lines and a note for
// the other 3. In a mutant run a closing line says that red is the expected outcome.
std::string failure_listing(const std::vector<std::string>& failures, bool mutant) {
  std::string out;
  for (std::size_t i = 0; i < failures.size() && i < 20; ++i) out += fmt::format("  FAIL {}\n", failures[i]);
  if (failures.size() > 20) out += fmt::format("  … và {} dòng nữa\n", failures.size() - 20);
  if (mutant) out += "  (VELM_UI_ORACLE_MUTANT=1 — ĐỎ ở đây mới là đúng)\n";
  return out;
}

// Returns true when the run failed, not when it passed. The switch read first is handed to
// ui_invariants, and the return value is not inverted for such a run.
bool ui_oracle_run(const std::filesystem::path& root) {
  const bool mutant = velm_base::env_switch_is_one(velm_base::EnvSwitch::UiOracleMutant);
  std::vector<std::string> failures;
  UiCounters counters;
  std::size_t states = 0;
  std::size_t update_cases = 0;
  try {
    const Painters painters;
    // The light painter at scale 1 is the probe with which the state families discover their
    // hoverable widgets, so hover cases are found at that scale.
    const std::vector<UiCase> cases = ui_state_matrix(*painters.find(Appearance::Light, 1.0f));
    states = cases.size();
    for (const UiCase& c : cases) {
      // The painter must match the case's own appearance and scale, or its measurements would not
      // agree with how the case is laid out.
      const Painter* painter = painters.find(c.theme.appearance, c.scale);
      if (painter == nullptr) throw SweepStop(fmt::format("thiếu bút đo cho ca {}", c.name));
      for (std::string& line : ui_invariants(c, mutant, counters, *painter))
        failures.push_back(std::move(line));
    }
    update_cases = update_panel_axis(painters, failures);
    dialog_demo_axis(painters, failures);
  } catch (const SweepStop& stop) {
    // Stopping here skips the workbook check and the whole report, so failure lines gathered up to
    // this point are not printed.
    fmt::print(stderr, "{}\n", stop.what());
    return true;
  }
  sheet_scale_axis(root, failures);
  const UiCounters& k = counters;
  // The counts are printed on success as well, which makes a slow drop in coverage visible before
  // any of them reaches zero and trips a guard.
  fmt::print(
      "UI-ORACLE cases {} · ô kiểm {} · bảng menu {} · mục chưa có {} · mục menu bị cắt ở cửa sổ thấp {} · "
      "hàng "
      "Trang chủ bị cắt {} · FAIL {}\n",
      states, k.sample_points, k.panels, 0, k.menu_rows_cut, k.home_rows_cut, failures.size());
  fmt::print(
      "UI-ORACLE định dạng: ca có định dạng {} · nút BẬT {} · nút LẪN LỘN {} · mục bảng chọn {} · nút BẤM "
      "ĐƯỢC {}\n",
      k.format_states, k.toggles_on, k.toggles_mixed, k.picker_rows, k.enabled_buttons);
  fmt::print("UI-ORACLE chú giải: chữ tra được {} · hộp đã vẽ {}\n", k.tooltip_texts, k.tooltip_boxes);
  fmt::print("UI-ORACLE nền panel nổi: kiểm được {} (mọi cái phải có bóng NGAY TRƯỚC nó)\n",
             k.floating_panels);
  fmt::print(
      "UI-ORACLE tiêu điểm: chặng Tab {} · vòng đi trọn {} · vòng tiêu điểm đã vẽ {} · ca "
      "widget-đang-giữ-bàn-phím {} "
      "· bấm được CHƯA có vai {} (nợ đo được — `ui/focus.rs::role_of`)\n",
      k.tab_stops, k.tab_walks, k.focus_rings, k.focused_widgets, k.roleless_clickables);
  fmt::print(
      "UI-ORACLE panel cập nhật: ca kiểm được {} (Ready/WhatsNew/About/Installing × ngôn ngữ × cỡ cửa sổ × "
      "hệ số màn "
      "hình) · hàng Trình vẽ {} (I4) · menu chuột phải {} (H4)\n",
      update_cases, k.renderer_rows, k.context_menus);
  fmt::print(
      "UI-ORACLE sheet: ca màn hình Velm Sheet {} (6 trạng thái × cỡ × hệ số × ngôn ngữ × chế độ + hover + "
      "chú giải + "
      "menu; S0-UI Task 5)\n",
      k.sheet_screens);
  fmt::print(
      "UI-ORACLE dải tab Sheet: ca dải TRÀN {} (vẽ ít tab hơn model khai ⇒ đòi đủ `≡`/`‹`/`›`) · ca bảng ≡ "
      "đủ một hàng "
      "mỗi sheet {} (S-T8b B2); 0 ở một trong hai là thước hỏng\n",
      k.overflow_strips, k.full_sheet_lists);
  fmt::print(
      "UI-ORACLE thanh cuộn: thumb Document {} · thumb lưới Sheet {} (dọc+ngang × overlay/legacy; SB4)\n",
      k.document_thumbs, k.grid_thumbs);
  fmt::print("{}", failure_listing(failures, mutant));
  // Flushed before the guard writes to the error stream, so the report comes out ahead of the
  // guard's message.
  std::fflush(stdout);
  // Checked even when there are failure lines, and enough to fail the run when there are none.
  if (const auto guard = guard_line(states, k, update_cases)) {
    fmt::print(stderr, "{}", *guard);
    return true;
  }
  return !failures.empty();
}

}  // namespace viewer::ui_oracle
