// The start-screen family of the sweep: both editions, both pages, empty,
// short and long lists, the preferences page's combo lists, scrolled lists,
// the recent-row menu and the delete confirmations.

#include <array>
#include <memory>

#include <fmt/format.h>

#include "viewer/oracles/ui_oracle/matrix.hpp"
#include "viewer/shell/ui_state.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::Appearance;
using dozu_du::DocDefaultsKind;
using dozu_du::DocDefaultsPick;
using dozu_du::WidgetId;
using i18n::Lang;

// One start-screen content mix: the two counts say how many rows fixture_ui generates, and the
// name becomes part of the case name, so it has to differ between fixtures.
struct HomeFixture {
  std::string name;
  std::size_t recent = 0;
  std::size_t recovered = 0;
  bool prefs = false;
};

// Yields 2 × 3 × 2 = 12 fixtures, from "start/recent0/rec0" to "prefs/recent20/rec2". The list is
// built once in home_states and reused by the viewport, language and hover loops, so one more
// value here multiplies all three.
std::vector<HomeFixture> home_fixtures() {
  std::vector<HomeFixture> out;
  for (const bool prefs : {false, true}) {
    for (const std::size_t recent : {0u, 3u, 20u}) {
      for (const std::size_t recovered : {0u, 2u}) {
        out.push_back({fmt::format("{}/recent{}/rec{}", prefs ? "prefs" : "start", recent, recovered), recent,
                       recovered, prefs});
      }
    }
  }
  return out;
}

// The two trailing flags follow different cycles, so a list of 20 rows shows every combination:
// row 0 has only the second, row 7 only the first, row 3 both and row 1 neither. The three-row
// fixture stops at row 2 and never sets the first flag.
ui::HomeListRow fixture_recent(std::size_t k) {
  return {fmt::format("bao-cao-tổng-kết-quý-{}-năm-2026-bản-chính-thức.docx", k), "10 phút trước", "1,2 MB",
          k % 4 == 3, k % 3 == 0};
}

// Unlike a recent row, the third text is a path instead of a size, and both flags stay false.
ui::HomeListRow fixture_recovered(std::size_t j) {
  return {fmt::format("Tài liệu trống-{}.docx", j), "2 giờ trước", fmt::format("/tmp/rec-{}.docx", j), false,
          false};
}

// Short, predictable names let the confirmation cases point at a given row: row 0 is
// "tai-lieu-menu-0.docx", the same text that is later passed to confirm_target.
std::vector<ui::HomeListRow> menu_recent_rows(std::size_t n) {
  std::vector<ui::HomeListRow> rows;
  for (std::size_t i = 0; i < n; ++i) {
    rows.push_back({fmt::format("tai-lieu-menu-{}.docx", i), "10 phút trước", "24 KB", false, i % 2 == 0});
  }
  return rows;
}

// The callers pass kind 1 for a recent document and 2 for a recovered draft. The path is the name
// under /tmp, which for drafts equals the path text their row shows.
ui::Confirmation confirm_target(std::uint8_t kind, std::string_view name) {
  return {kind, std::string(name), std::filesystem::path(fmt::format("/tmp/{}", name))};
}

// The edition is recorded in two places, the profile pointer and home.sheet, and both must agree.
// The profile is borrowed from the shell by address, so the state does not own it.
ui::UiState home_ui(bool sheet) {
  ui::UiState ui = shell::ui_state_default();
  ui.profile = sheet ? &shell::sheet_profile() : &shell::document_profile();
  ui.home.sheet = sheet;
  return ui;
}

// Rows are numbered from 0 in each list, so a fixture with 3 recent rows holds exactly the first 3
// rows of the one with 20.
ui::UiState fixture_ui(bool sheet, const HomeFixture& fixture) {
  ui::UiState ui = home_ui(sheet);
  for (std::size_t k = 0; k < fixture.recent; ++k) ui.home.recent.push_back(fixture_recent(k));
  for (std::size_t j = 0; j < fixture.recovered; ++j) ui.home.drafts.push_back(fixture_recovered(j));
  ui.home.prefs_page = fixture.prefs;
  return ui;
}

}  // namespace

// Builds the cases in a fixed order: fixtures of both editions first, then combo lists, scrolled
// lists, row menus and confirmations. The painter only serves to find which widgets can be
// hovered; the cases themselves carry an appearance and a scale.
std::vector<UiCase> home_states(const ui::painter::Painter& probe) {
  std::vector<UiCase> out;
  const std::vector<HomeFixture> fixtures = home_fixtures();
  for (const bool sheet : {false, true}) {
    const std::string_view kind = sheet ? "sheet" : "doc";
    for (const HomeFixture& fixture : fixtures) {
      for (const SweepViewport& v : sweep_viewports()) {
        out.push_back(make_ui_case(fixture_ui(sheet, fixture),
                                   fmt::format("home-{}-{}/{}x{}@{}", kind, fixture.name, number_text(v.w),
                                               number_text(v.h), number_text(v.s)),
                                   Appearance::Light, v.w, v.h, v.s));
      }
    }
    // These are the dark cases of this family. They keep one window size, since the viewport loop
    // above already varies the size in light.
    for (const Lang lang : {Lang::Vi, Lang::En}) {
      for (const HomeFixture& fixture : fixtures) {
        ui::UiState ui = fixture_ui(sheet, fixture);
        set_lang(ui, lang);
        out.push_back(make_ui_case(std::move(ui),
                                   fmt::format("home-lang-{}-{}-{}", kind, lang_name(lang), fixture.name),
                                   Appearance::Dark, 1280, 800, 1));
      }
    }
    for (const HomeFixture& fixture : fixtures) {
      const ui::UiState base = fixture_ui(sheet, fixture);
      // The ids are probed at 1280×800, the same size the hover cases use, because a widget laid
      // out at one size may be absent at another. The number of cases therefore follows what each
      // fixture puts on screen.
      for (const WidgetId& id : probe_ids(base, 1280, 800, probe)) {
        ui::UiState ui = base;
        ui.hovered = id;
        out.push_back(
            make_ui_case(std::move(ui),
                         fmt::format("home-hover-{}-{}/{}", kind, fixture.name, dozu_du::widget_id_text(id)),
                         Appearance::Light, 1280, 800, 1));
      }
    }
  }

  const std::array<std::pair<float, float>, 3> sizes{{{1280, 800}, {1024, 700}, {640, 480}}};
  // The second member is a heading level, and 0 is used for the picks that have none.
  std::vector<std::pair<std::string, DocDefaultsPick>> kinds = {
      {"Paper", {DocDefaultsKind::Paper, 0}},         {"Orientation", {DocDefaultsKind::Orientation, 0}},
      {"Margins", {DocDefaultsKind::Margins, 0}},     {"Font", {DocDefaultsKind::Font, 0}},
      {"Size", {DocDefaultsKind::Size, 0}},           {"LineSpacing", {DocDefaultsKind::LineSpacing, 0}},
      {"FirstLine", {DocDefaultsKind::FirstLine, 0}}, {"HeadingFont", {DocDefaultsKind::HeadingFont, 0}}};
  // Six levels with three picks each add 18 entries to the 8 above, and HeadingColor makes 27.
  // Crossed with three sizes and two highlight settings, that gives 162 combo cases.
  for (std::uint8_t level = 1; level <= 6; ++level) {
    kinds.push_back({fmt::format("HeadingSize({})", level), {DocDefaultsKind::HeadingSize, level}});
    kinds.push_back({fmt::format("HeadingFontLevel({})", level), {DocDefaultsKind::HeadingFontLevel, level}});
    kinds.push_back(
        {fmt::format("HeadingColorLevel({})", level), {DocDefaultsKind::HeadingColorLevel, level}});
  }
  kinds.push_back({"HeadingColor", {DocDefaultsKind::HeadingColor, 0}});
  // The list is filled through a mutable pointer and then shared as const, so all the preference
  // states refer to one list of 120 names instead of building it again.
  auto fonts = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < 120; ++i) fonts->push_back(fmt::format("Font Gia Dinh {}", i));
  const std::shared_ptr<const std::vector<std::string>> shared_fonts = fonts;
  // Starts each combo case from a clean document-edition preferences page. font_families has to be
  // assigned before combo.fonts, which is taken from the list it points to.
  const auto prefs_ui = [&]() {
    ui::UiState ui = home_ui(false);
    ui.home.prefs_page = true;
    ui.font_families = shared_fonts;
    ui.combo.fonts = *ui.font_families;
    return ui;
  };
  for (const auto& [name, pick] : kinds) {
    for (const auto& [w, h] : sizes) {
      // The empty optional covers an open list with no row highlighted; the other value highlights
      // row 2.
      for (const std::optional<std::size_t> row :
           {std::optional<std::size_t>(), std::optional<std::size_t>(2)}) {
        ui::UiState ui = prefs_ui();
        ui.chrome.combo.open = keys::ComboKind::pref_picker(pick);
        ui.chrome.combo.highlight = row;
        out.push_back(make_ui_case(std::move(ui),
                                   fmt::format("pref-combo/{}/{}x{}/hover-{}", name, number_text(w),
                                               number_text(h), optional_row_text(row)),
                                   Appearance::Light, w, h, 1));
      }
    }
  }
  // Seven names, the last one very long so that the list's width handling is put under strain.
  const auto themes = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{"Velm Mặc định", "Giấy Dó", "Vịnh Hạ Long", "Phố Cổ", "Thu Hà Nội", "Sen",
                               "Bảng của người dùng có tên rất dài để đo tràn bề rộng"});
  const auto no_themes = std::make_shared<const std::vector<std::string>>();
  // With the empty list, highlight row 1 points at nothing, so the sweep also covers a highlight
  // beyond the end of the list.
  for (const bool full : {true, false}) {
    for (const auto& [w, h] : sizes) {
      for (const std::optional<std::size_t> row :
           {std::optional<std::size_t>(), std::optional<std::size_t>(1)}) {
        ui::UiState ui = prefs_ui();
        ui.theme_names = full ? themes : no_themes;
        ui.combo.theme_names = *ui.theme_names;
        ui.chrome.combo.open = keys::ComboKind::of(keys::Combo::ColorTheme);
        ui.chrome.combo.highlight = row;
        out.push_back(make_ui_case(std::move(ui),
                                   fmt::format("theme-combo/{}/{}x{}/hover-{}", full ? "full" : "empty",
                                               number_text(w), number_text(h), optional_row_text(row)),
                                   Appearance::Light, w, h, 1));
      }
    }
  }
  for (const auto& [w, h] : {std::pair{1024.0f, 700.0f}, std::pair{1280.0f, 800.0f}}) {
    // With 20 rows, 19 puts the last row first and 25 is cut to 20, one past the last index. The
    // case name keeps the uncut value, so that case reads "top25".
    for (const std::size_t top : {0u, 1u, 5u, 19u, 25u}) {
      ui::UiState ui = home_ui(false);
      for (std::size_t k = 0; k < 20; ++k) {
        ui.home.recent.push_back(
            {fmt::format("bao-cao-cuon-{}.docx", k), "10 phút trước", "1,2 MB", false, false});
      }
      ui.home.recent_first = std::min<std::size_t>(top, 20);
      out.push_back(make_ui_case(
          std::move(ui), fmt::format("home-scroll-recent-top{}/{}x{}", top, number_text(w), number_text(h)),
          Appearance::Light, w, h, 1));
    }
  }
  for (const auto& [w, h] : sizes) {
    // The first and the last of the eight rows, the two ends where a menu placed beside its row
    // has the least room on one side.
    for (const std::uint16_t row : {0, 7}) {
      ui::UiState ui = home_ui(false);
      ui.home.recent = menu_recent_rows(8);
      ui.chrome.recent_menu = row;
      out.push_back(make_ui_case(
          std::move(ui), fmt::format("recent-menu-open/row{}/{}x{}", row, number_text(w), number_text(h)),
          Appearance::Light, w, h, 1));
    }
  }
  // Row 9 does not exist in a list of two, as when a menu stays open while its list shrinks.
  ui::UiState stale = home_ui(false);
  stale.home.recent = menu_recent_rows(2);
  stale.chrome.recent_menu = 9;
  out.push_back(
      make_ui_case(std::move(stale), "recent-menu-open/stale-row", Appearance::Light, 1280, 800, 1));
  for (const auto& [w, h] : {std::pair{1280.0f, 800.0f}, std::pair{640.0f, 480.0f}}) {
    ui::UiState ui = home_ui(false);
    ui.home.recent = menu_recent_rows(3);
    // Names row 0 of the three rows above, so this is a confirmation whose target is in the list.
    ui.chrome.confirmation = confirm_target(1, "tai-lieu-menu-0.docx");
    out.push_back(make_ui_case(std::move(ui),
                               fmt::format("confirm-delete-recent/{}x{}", number_text(w), number_text(h)),
                               Appearance::Light, w, h, 1));
  }
  // The draft counterpart: both the name and the /tmp path of the confirmation match the first of
  // these two rows.
  ui::UiState recovered = home_ui(false);
  for (std::size_t j = 0; j < 2; ++j) {
    recovered.home.drafts.push_back({fmt::format("nhap-menu-{}.docx", j), "2 giờ trước",
                                     fmt::format("/tmp/nhap-menu-{}.docx", j), false, false});
  }
  recovered.chrome.confirmation = confirm_target(2, "nhap-menu-0.docx");
  out.push_back(
      make_ui_case(std::move(recovered), "confirm-delete-recovered", Appearance::Light, 1280, 800, 1));
  // No rows are added, so the confirmation names a document the home lists do not hold. It must
  // still be possible to paint it.
  ui::UiState missing = home_ui(false);
  missing.chrome.confirmation = confirm_target(1, "da-xoa-khoi-danh-sach.docx");
  out.push_back(make_ui_case(std::move(missing), "confirm-delete-target-not-in-model", Appearance::Light,
                             1280, 800, 1));
  return out;
}

}  // namespace viewer::ui_oracle
