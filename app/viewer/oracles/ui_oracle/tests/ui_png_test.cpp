// The interface pictures built from flags: the find-panel and spreadsheet
// demonstrations, the state each flag builds, and the written pictures with
// their sizes, a few telling pixels and the refusals' messages.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "viewer/oracles/ui_oracle/find_demo.hpp"
#include "viewer/oracles/ui_oracle/sheet_demo.hpp"
#include "viewer/oracles/ui_oracle/ui_png.hpp"
#include "viewer/render/image_decode.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::ui_oracle {
namespace {

namespace fs = std::filesystem;
using dozu_du::FindKind;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Being at namespace scope, the path can be used by the captureless lambdas in the tables below,
// which must convert to plain function pointers.
const fs::path kData = VELM_TEST_DATA_DIR;

fs::path temp_png(const std::string& name) { return fs::path(::testing::TempDir()) / name; }

// Gives nothing for a missing, empty or undecodable file, so callers assert on the result before
// reading pixels.
std::optional<render::Pixmap> read_png(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator stop the line from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (bytes.empty()) return std::nullopt;
  auto decoded = render::decode_image(bytes);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

// The language is set explicitly because the tests compare Vietnamese texts and the "light/vi"
// part of the printed line.
UiPngOptions options_to(const std::string& name) {
  UiPngOptions options;
  options.out = temp_png(name).string();
  options.lang = "vi";
  return options;
}

struct RunOutput {
  std::uint8_t status = 0;
  std::string out;
  std::string err;
};

// Deletes the old picture first, so a file found afterwards was written by this run. The tests of
// refused flags rely on that, and so do the tables that reuse one file name for several runs.
RunOutput run_captured(const UiPngOptions& options, float scale = 1.0f) {
  fs::remove(options.out);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  RunOutput result;
  result.status = ui_png_run(options, scale);
  // Pushes buffered text out while both streams are still redirected.
  std::fflush(stdout);
  std::fflush(stderr);
  result.out = ::testing::internal::GetCapturedStdout();
  result.err = ::testing::internal::GetCapturedStderr();
  return result;
}

// Pixels of a rectangle that differ between two pictures of one size.
std::size_t differing_pixels(const render::Pixmap& a, const render::Pixmap& b, std::uint32_t x0,
                             std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  // The right and bottom bounds are exclusive, so 0, 0, 1280, 800 covers a full default picture. A
  // pixel counts once however many of its channels differ, and both pictures must cover the
  // rectangle.
  std::size_t count = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return count;
}

TEST(FindPanelDemo, EachNameHasItsSwitchesFocusAndCounts) {
  struct Case {
    std::string name;
    bool replace_row;
    bool advanced;
    FindKind focus;
    std::uint64_t total;
    std::optional<std::uint64_t> capped;
    bool report;
  };
  // The rows differ in a few switches while the groups and edits checked below stay the same.
  // "capped" is the one with a huge total, 277817, next to a limit of 500; "replaced" is the one
  // that carries a report.
  for (const Case& c :
       {Case{"collapsed", false, false, FindKind::FindField, 12, std::nullopt, false},
        Case{"expanded", true, false, FindKind::FindField, 12, std::nullopt, false},
        Case{"advanced", true, true, FindKind::FindField, 12, std::nullopt, false},
        Case{"replaced", true, false, FindKind::FindField, 12, std::nullopt, true},
        Case{"capped", true, false, FindKind::FindField, 277817, 500, false},
        Case{"focus-button", true, true, FindKind::ScopeSelection, 12, std::nullopt, false}}) {
    const auto panel = find_panel_demo(c.name);
    ASSERT_TRUE(panel.has_value()) << c.name;
    EXPECT_EQ(panel->expanded, c.replace_row) << c.name;
    EXPECT_EQ(panel->advanced, c.advanced) << c.name;
    EXPECT_EQ(panel->focus, c.focus) << c.name;
    EXPECT_EQ(panel->total, c.total) << c.name;
    EXPECT_EQ(panel->capped, c.capped) << c.name;
    EXPECT_EQ(panel->replaced.has_value(), c.report) << c.name;
    // The report is an optional, so it is read only for the name that must have one.
    if (c.report) {
      EXPECT_EQ(*panel->replaced, (ui::ReplaceCounts{11, 12}));
    }
    // Four page groups, twelve hits, the last group folded.
    ASSERT_EQ(panel->groups->size(), 4u) << c.name;
    // Counts the rows of all four groups, including the folded last one: folding hides hits but
    // does not remove them.
    std::size_t hits = 0;
    for (const ui::FindResultGroup& group : *panel->groups) hits += group.rows.size();
    EXPECT_EQ(hits, 12u);
    EXPECT_FALSE(panel->groups->back().expanded);
    EXPECT_TRUE((*panel->groups)[2].expanded);
    EXPECT_EQ(panel->find_edit.text, "hoa");
    EXPECT_EQ(panel->find_edit.selection().start, 0u);
    // The selection 0..2 covers "ho" of "hoa", so the picture can show selected and unselected
    // text in one field.
    EXPECT_EQ(panel->find_edit.selection().end, 2u);
    EXPECT_FALSE(panel->replace_edit.has_selection());
    EXPECT_EQ(panel->replace_edit.caret, 88u);
  }
}

TEST(FindPanelDemo, OnlyExactNamesGiveAPanelAndOthersAreNamed) {
  ::testing::internal::CaptureStderr();
  // No name means the flag was not given, which is silent; an unknown name gives no panel either
  // but is reported.
  EXPECT_FALSE(find_panel_demo(std::nullopt).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Matching is exact: different case, a trailing space, a shortened name and the empty string are
  // all refused.
  for (const std::string name : {"Collapsed", "expanded ", "replace", ""}) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(find_panel_demo(name).has_value()) << name;
    // The refused name is echoed unchanged, so the trailing space of "expanded " shows up in the
    // message.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "--find-panel không hợp lệ: " + name +
                  " (collapsed|expanded|advanced|replaced|capped|focus-button)\n");
  }
  // The header-and-footer hit is hit 8 on page 3.
  const auto panel = find_panel_demo(std::string("expanded"));
  ASSERT_TRUE(panel);
  EXPECT_TRUE((*panel->groups)[2].rows[0].read_only);
  EXPECT_EQ((*panel->groups)[2].rows[0].match_text, "Hoa");
  EXPECT_EQ(panel->hf_count, 1u);
}

TEST(SheetDemo, EveryNameGivesItsSessionAndOthersNone) {
  for (const std::string_view name : {"editing", "cell-editing", "cell-ime", "numbermenu", "chart", "frozen",
                                      "renaming", "toolbar-hidden", "tabs-overflow", "sheet-list"}) {
    const auto session = sheet_demo_session(name);
    ASSERT_TRUE(session.has_value()) << name;
    EXPECT_EQ(session->content_width, 2160.0f) << name;
    EXPECT_EQ(session->content_height, 720.0f) << name;
    // The address is column first and counted from zero: column 3 is D and row 7 is the eighth,
    // hence "D8" in the name box.
    EXPECT_EQ(session->active, (dozu_du::CellAddr{3, 7})) << name;
    EXPECT_EQ(session->name_box.text, "D8") << name;
    // The table's cell stays as it is whatever the demonstration edits.
    const auto d8 = session->cells.display_of(3, 7);
    ASSERT_TRUE(d8) << name;
    EXPECT_EQ(d8->text, "1.055.600.000.000 ₫") << name;
  }
  // Names must match exactly here too; a different case, a trailing space or an underscore for the
  // dash gives no session.
  for (const std::string_view name : {"Editing", "chart ", "", "cell_editing", "tabs"})
    EXPECT_FALSE(sheet_demo_session(name).has_value()) << name;
}

TEST(SheetDemo, TheDemonstrationsChangeWhatTheySay) {
  const auto editing = sheet_demo_session("editing");
  ASSERT_TRUE(editing);
  // "editing" types in the formula bar, so there is no editor cell; "cell-editing" uses the same
  // edit buffer but places it over a cell.
  EXPECT_EQ(editing->formula.edit.text, "=C8*B8");
  EXPECT_EQ(editing->tabs.tabs.size(), 3u);
  // Tabs count from zero, so with three tabs the active one is the last.
  EXPECT_EQ(editing->tabs.active, 2);
  EXPECT_FALSE(editing->editor_cell.has_value());

  const auto typing = sheet_demo_session("cell-editing");
  ASSERT_TRUE(typing && typing->editor_cell);
  EXPECT_EQ(typing->formula.edit.text, "Doanh thu quý IV");
  EXPECT_EQ(typing->formula.edit.caret, 4u);

  const auto ime = sheet_demo_session("cell-ime");
  ASSERT_TRUE(ime && ime->editor_cell);
  EXPECT_TRUE(ime->formula.edit.preedit.has_value());
  // The prefix is plain ASCII, so cutting after 11 bytes cannot split an accented letter.
  EXPECT_EQ(ime->formula.edit.text.substr(0, 11), "Doanh thu q");

  const auto renaming = sheet_demo_session("renaming");
  ASSERT_TRUE(renaming);
  // get_if gives null when the tab strip is in another mode, so the pointer is asserted before the
  // edit is read.
  const auto* mode = std::get_if<dozu_du::tabs_mode::Renaming>(&renaming->tabs.mode);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->edit.text, "Tháng 9 — doanh thu");
  // Offsets count characters, not bytes: the name has 19 characters but takes 22 bytes in UTF-8.
  // The range 7..19 therefore starts after "Tháng 9" and runs to the end.
  EXPECT_EQ(mode->edit.selection().start, 7u);
  EXPECT_EQ(mode->edit.selection().end, 19u);

  const auto frozen = sheet_demo_session("frozen");
  ASSERT_TRUE(frozen);
  EXPECT_EQ(frozen->geometry.frozen_rows, 1u);
  EXPECT_EQ(frozen->geometry.scroll_x, 60.0f);
  EXPECT_EQ(frozen->geometry.scroll_y, 30.0f);

  const auto list = sheet_demo_session("sheet-list");
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->sheet_list_open);
  ASSERT_EQ(list->tabs.tabs.size(), 12u);
  EXPECT_EQ(list->tabs.tabs[4].name, "Công nợ phải thu");
  // The active tab is the one whose name was just checked, the fifth of twelve.
  EXPECT_EQ(list->tabs.active, 4);

  const auto chart = sheet_demo_session("chart");
  ASSERT_TRUE(chart);
  EXPECT_TRUE(chart->chart_selected && chart->inspector_open);
  EXPECT_EQ(chart->chart_bars.size(), 5u);
  EXPECT_EQ(sheet_demo_session("toolbar-hidden")->toolbar_hidden, true);
  EXPECT_EQ(sheet_demo_session("numbermenu")->number_menu_open, true);
}

TEST(UiPng, TooltipNamesAreFoundWhateverTheirCaseAndDashes) {
  // The lookup ignores case, dashes and underscores, so all four spellings reach one widget.
  const std::optional<WidgetId> text_color = WidgetId::tool(ToolId::TextColor);
  for (const std::string_view name : {"text-color", "TextColor", "text_color", "TEXTCOLOR"})
    EXPECT_EQ(tooltip_target(name), text_color) << name;
  EXPECT_EQ(tooltip_target("sheet-hide-toolbar"), WidgetId::tool(ToolId::SheetHideToolbar));
  EXPECT_EQ(tooltip_target("undo"), WidgetId::tool(ToolId::Undo));
  // The lookup also reaches preference widgets, not just tools.
  EXPECT_EQ(tooltip_target("renderer-gpu"), WidgetId::pref({dozu_du::PrefKind::RendererGpu}));
  // Other punctuation is not stripped, so "bold!" is unknown, and an empty name matches nothing.
  EXPECT_EQ(tooltip_target("bold!"), std::nullopt);
  EXPECT_EQ(tooltip_target(""), std::nullopt);
}

TEST(UiPng, StartScreenListsGrowAsAsked) {
  UiPngOptions options;
  options.app = "sheet";
  options.screen = "home";
  options.lang = "en";
  auto scene = ui_png_scene(options, 1.0f);
  ASSERT_TRUE(scene);
  // The .docx row is not a spreadsheet's.
  ASSERT_EQ(scene->ui.start_lists->recent.size(), 3u);
  EXPECT_EQ(scene->ui.start_lists->recent[1].name, "Chi phí vận hành.csv");
  ASSERT_EQ(scene->ui.start_lists->drafts.size(), 1u);
  EXPECT_EQ(scene->ui.start_lists->drafts[0].name,
            i18n::strings_for(i18n::Lang::En).home.draft_stem_sheet + ".xlsx");

  // The built-in rows stay in front and the list is filled up behind them. Each filler is named
  // after its index, so with three built-in rows the first filler is "tai-lieu-3" and ten rows end
  // with "tai-lieu-9".
  options.recent_n = 10;
  scene = ui_png_scene(options, 1.0f);
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->ui.start_lists->recent.size(), 10u);
  EXPECT_EQ(scene->ui.start_lists->recent[3].name, "tai-lieu-3.xlsx");
  EXPECT_EQ(scene->ui.start_lists->recent[9].name, "tai-lieu-9.xlsx");
  // The number asked for is a minimum: 2 is below the three built-in rows, and none of them is
  // dropped.
  options.recent_n = 2;
  EXPECT_EQ(ui_png_scene(options, 1.0f)->ui.start_lists->recent.size(), 3u);

  UiPngOptions document;
  document.screen = "home";
  // One recovered draft is what the list already holds, so nothing is added; asking for 3 adds
  // fillers with the indices 1 and 2.
  document.recovered_n = 1;
  EXPECT_EQ(ui_png_scene(document, 1.0f)->ui.start_lists->drafts.size(), 1u);
  document.recovered_n = 3;
  const auto grown = ui_png_scene(document, 1.0f);
  ASSERT_EQ(grown->ui.start_lists->drafts.size(), 3u);
  EXPECT_EQ(grown->ui.start_lists->drafts[2].name, "nhap-2.docx");
  EXPECT_EQ(grown->ui.start_lists->drafts[2].path, fs::path("/tmp/nhap-2.docx"));
  // The document app keeps one built-in row more than the spreadsheet app, whose list above had
  // three.
  EXPECT_EQ(grown->ui.start_lists->recent.size(), 4u);
  EXPECT_FALSE(grown->ui.document_open);
}

TEST(UiPng, MenusCombosAndDialogsOpenAsTheFlagsSay) {
  // Builds a scene from one changed flag and returns it with whatever it wrote to standard error.
  // Capturing starts and ends within each call, because googletest does not allow two captures of
  // one stream at a time.
  const auto scene_with = [](auto&& set) {
    UiPngOptions options;
    options.lang = "vi";
    set(options);
    ::testing::internal::CaptureStderr();
    auto scene = ui_png_scene(options, 1.0f);
    const std::string err = ::testing::internal::GetCapturedStderr();
    return std::pair{std::move(scene), err};
  };
  // Seven menus: 9 opens nothing; 2.x.1 stops at x.
  EXPECT_FALSE(scene_with([](UiPngOptions& o) { o.menu = "9"; }).first->ui.chrome.menu.open.has_value());
  // Parsing keeps the steps read before the bad part: the menu with index 2 opens at depth 1, and
  // no item is highlighted.
  const auto two = scene_with([](UiPngOptions& o) { o.menu = "2.x.1"; }).first;
  ASSERT_TRUE(two->ui.chrome.menu.open);
  EXPECT_EQ(two->ui.chrome.menu.open->depth, 1);
  EXPECT_EQ(two->ui.chrome.menu.open->idx[0], 2);
  EXPECT_FALSE(two->ui.chrome.menu.highlight.has_value());
  // The second number picks an item, so the highlight is a path of depth 2 while "2" alone would
  // only open the menu.
  const auto item = scene_with([](UiPngOptions& o) { o.menu = "0.1"; }).first;
  ASSERT_TRUE(item->ui.chrome.menu.highlight);
  EXPECT_EQ(item->ui.chrome.menu.highlight->depth, 2);

  // The size field's separator follows the language.
  const auto vi = scene_with([](UiPngOptions& o) { o.combo = "size"; }).first;
  ASSERT_TRUE(vi->ui.chrome.size_box.group);
  EXPECT_EQ(vi->ui.chrome.size_box.group->fields[0].text, "13,5");
  const auto en = scene_with([](UiPngOptions& o) {
                    o.combo = "size";
                    o.lang = "en";
                  }).first;
  EXPECT_EQ(en->ui.chrome.size_box.group->fields[0].text, "13.5");
  const auto picker = scene_with([](UiPngOptions& o) { o.combo = "picker-recent"; }).first;
  ASSERT_TRUE(picker->ui.colour_picker);
  EXPECT_EQ(picker->ui.colour_picker->recent.size(), 8u);
  EXPECT_EQ(picker->ui.colour_picker->hex.text, "#B5179E");

  // This dialog has a Remove button in the place the flag calls "cancel", so that is the button
  // that takes the focus.
  const auto tabs = scene_with([](UiPngOptions& o) { o.dialog = "tabs:cancel"; }).first;
  EXPECT_EQ(tabs->ui.chrome.focus, WidgetId::plain(WidgetKind::TabsDialogRemove));
  ASSERT_TRUE(tabs->ui.tabs_dialog);
  EXPECT_EQ(tabs->ui.tabs_dialog->rows.size(), 2u);
  const auto para = scene_with([](UiPngOptions& o) { o.dialog = "para:ok"; }).first;
  EXPECT_EQ(para->ui.chrome.focus, WidgetId::plain(WidgetKind::ParaDialogOk));
  ASSERT_TRUE(para->ui.chrome.para_dialog);
  // A negative value with a decimal comma, as Vietnamese writes it.
  EXPECT_EQ(para->ui.chrome.para_dialog->fields[3].text, "-0,35");
  // A refused dialog value is only a warning: the scene is still built, with none of the three
  // dialogs open.
  const auto [demo, demo_err] = scene_with([](UiPngOptions& o) { o.dialog = "demo:ok"; });
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo_err, "--dialog demo:ok: không hợp lệ (demo|para|page|tabs[:ok|:cancel])\n");
  EXPECT_FALSE(demo->ui.chrome.para_dialog || demo->ui.chrome.page_dialog || demo->ui.tabs_dialog);

  // The find panel opens the left sidebar on its tab and takes the focus.
  const auto find = scene_with([](UiPngOptions& o) { o.find_panel = "focus-button"; }).first;
  EXPECT_TRUE(find->ui.left.visible);
  EXPECT_EQ(find->ui.chrome.focus, WidgetId::find({FindKind::ScopeSelection, 0}));
  const auto tooltip = scene_with([](UiPngOptions& o) { o.tooltip = "bold"; }).first;
  // The widget is marked as hovered too, so the picture shows it in the state that goes with its
  // tooltip.
  EXPECT_EQ(tooltip->ui.tooltip_target, WidgetId::tool(ToolId::Bold));
  EXPECT_EQ(tooltip->ui.hovered, WidgetId::tool(ToolId::Bold));
}

TEST(UiPng, RefusedFlagsStopWithTheirMessage) {
  struct Case {
    std::string what;
    void (*set)(UiPngOptions&);
    std::string message;
  };
  // Each flag here stops the run, unlike the values that only warn. The checks are status 1, the
  // message first on standard error, nothing on standard output and no picture on disk.
  const Case cases[] = {
      {"panel", [](UiPngOptions& o) { o.panel = "Ready"; },
       "--panel không hợp lệ: Ready (ready|whatsnew|about|installing)\n"},
      {"sheet", [](UiPngOptions& o) { o.sheet = "Chart"; },
       "--sheet không hợp lệ: Chart "
       "(editing|cell-editing|cell-ime|numbermenu|chart|frozen|renaming|toolbar-hidden|"
       "tabs-overflow|sheet-list)\n"},
      {"context", [](UiPngOptions& o) { o.context_menu = "inside"; },
       "--context-menu không hợp lệ: inside (outside|cell|readonly|field|field-sel)\n"},
      {"width 0", [](UiPngOptions& o) { o.width = 0; }, "cỡ ảnh không hợp lệ: 0×800\n"},
      {"height 0", [](UiPngOptions& o) { o.height = 0; }, "cỡ ảnh không hợp lệ: 1280×0\n"},
      {"wide", [](UiPngOptions& o) { o.width = 536870912; }, "cỡ ảnh không hợp lệ: 536870912×800\n"},
      {"tall", [](UiPngOptions& o) { o.height = 4000000000u; }, "cỡ ảnh không hợp lệ: 1280×4000000000\n"},
      {"file", [](UiPngOptions& o) { o.file = (kData / "missing.xlsx").string(); }, "--file "},
  };
  for (const Case& c : cases) {
    UiPngOptions options = options_to("refused.png");
    c.set(options);
    const RunOutput run = run_captured(options);
    EXPECT_EQ(run.status, 1) << c.what;
    // Only the start is compared, because the "--file" row gives just the beginning of its
    // message.
    EXPECT_TRUE(run.err.starts_with(c.message)) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_FALSE(fs::exists(options.out)) << c.what;
  }
}

TEST(UiPng, TheDocumentScreenIsWrittenAtItsSizeAndSaysWhereTheContentIs) {
  UiPngOptions options = options_to("document.png");
  options.width = 900;
  options.height = 600;
  // Both values are wrong on purpose; the run must still end with status 0 and a picture.
  options.toast = "toasty";
  options.scroller = "fancy";
  const RunOutput run = run_captured(options);
  ASSERT_EQ(run.status, 0) << run.err;
  // Unrecognised toast and scroller values only warn.
  EXPECT_NE(run.err.find("--toast không hợp lệ: toasty (success|error)\n"), std::string::npos);
  EXPECT_NE(run.err.find("--scroller không hợp lệ: fancy (overlay|legacy) — dùng overlay\n"),
            std::string::npos);
  // The line names the mode and the language used as well as the size, so it confirms that the
  // flags reached the scene.
  EXPECT_TRUE(run.out.starts_with("UI-PNG " + options.out + " — light/vi 900×600, content Rect(")) << run.out;
  const auto picture = read_png(options.out);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 900u);
  EXPECT_EQ(picture->height(), 600u);
  // The chrome covers the whole window: no transparent pixel at the corners.
  EXPECT_EQ(picture->pixel(2, 2)[3], 255);
  // Two pixels in from the right and bottom edges, mirroring (2, 2): 899 - 2 = 897 and 599 - 2 =
  // 597. Index 3 of a pixel is its alpha.
  EXPECT_EQ(picture->pixel(897, 597)[3], 255);

  // Dark paints other pixels than light.
  UiPngOptions dark = options;
  // The copy keeps the other options, so the mode is the one setting that can explain a different
  // pixel.
  dark.mode = "dark";
  dark.out = temp_png("document-dark.png").string();
  ASSERT_EQ(run_captured(dark).status, 0);
  const auto dark_picture = read_png(dark.out);
  ASSERT_TRUE(dark_picture);
  EXPECT_NE(dark_picture->pixel(2, 2), picture->pixel(2, 2));
}

TEST(UiPng, StatesShowInThePicture) {
  // The picture without extra flags is the baseline that each state below is compared with.
  UiPngOptions plain = options_to("plain.png");
  ASSERT_EQ(run_captured(plain).status, 0);
  const auto base = read_png(plain.out);
  ASSERT_TRUE(base);
  struct Case {
    std::string what;
    void (*set)(UiPngOptions&);
    // The region where the state must change pixels.
    std::uint32_t x0, y0, x1, y1;
  };
  // Each region is where the state is expected to paint, so a change elsewhere in the window does
  // not count. Panel and toast use the whole picture.
  const Case cases[] = {
      {"find panel", [](UiPngOptions& o) { o.find_panel = "expanded"; }, 0, 150, 280, 500},
      {"right sidebar", [](UiPngOptions& o) { o.sidebar = "right"; }, 1000, 150, 1280, 500},
      {"menu", [](UiPngOptions& o) { o.menu = "1"; }, 0, 20, 400, 300},
      {"paper", [](UiPngOptions& o) { o.paper = true; }, 400, 200, 880, 600},
      {"panel", [](UiPngOptions& o) { o.panel = "about"; }, 0, 0, 1280, 800},
      {"toast", [](UiPngOptions& o) { o.toast = "error"; }, 0, 0, 1280, 800},
      {"sheet", [](UiPngOptions& o) { o.sheet = "editing"; }, 0, 100, 1280, 700},
      {"home", [](UiPngOptions& o) { o.screen = "home"; }, 0, 100, 1280, 700},
      {"dialog", [](UiPngOptions& o) { o.dialog = "page"; }, 300, 150, 980, 650},
  };
  for (const Case& c : cases) {
    UiPngOptions options = options_to("state.png");
    c.set(options);
    const RunOutput run = run_captured(options);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
    const auto picture = read_png(options.out);
    ASSERT_TRUE(picture) << c.what;
    // differing_pixels reads up to x = 1279 without checking, so the width is asserted first.
    ASSERT_EQ(picture->width(), 1280u);
    // More than 500 changed pixels means a visible part was painted, not a few edge pixels.
    EXPECT_GT(differing_pixels(*base, *picture, c.x0, c.y0, c.x1, c.y1), 500u) << c.what;
  }
}

TEST(UiPng, CellDocDrawsTheBlocksPageAndCountsItsCells) {
  const std::string doc = (kData / "merged_tables.docx").string();
  struct Case {
    std::string request;
    std::string line;  // the CELL-DOC line's end, or the message
    bool drawn;
  };
  // A request is a path, then optionally "|" and the two corner cells, then optionally a table
  // index from zero. Without corners the block is the first cell. The printed line gives grid
  // cells and highlights separately, since merges make them differ: "0,1,1,2" covers 2×2 grid
  // cells but has 3 highlights, one for the two-column cell in row 0 and two in row 1.
  const Case cases[] = {
      // (1,0) is the top of a two-row merge: the block grows to cover it, one
      // highlight per row the merged cell spans.
      {doc + "|1,0,1,0", "khối r1..=2 c0..=0 = 2×1 ô lưới (2 ô tô)\n", true},
      // (0,1) spans two columns.
      {doc, "khối r0..=0 c0..=0 = 1×1 ô lưới (1 ô tô)\n", true},
      {doc + "|0,1,1,2", "khối r0..=1 c1..=2 = 2×2 ô lưới (3 ô tô)\n", true},
      {doc + "|0,0,0,0,1", "khối r0..=0 c0..=0 = 1×1 ô lưới (1 ô tô)\n", true},
      {doc + "|0,0,0,0,5", "--cell-doc: " + doc + " chỉ có 2 bảng\n", false},
      {doc + "|0,0,0", "--cell-doc: khối phải là 'r0,c0,r1,c1[,bảng]' — nhận 0,0,0\n", false},
      {doc + "|0,0,x,0", "--cell-doc: khối phải là 'r0,c0,r1,c1[,bảng]' — nhận 0,0,x,0\n", false},
      {doc + "|0,0,9,9", "--cell-doc: bảng ", false},
      {(kData / "no_table.docx").string(),
       "--cell-doc: " + (kData / "no_table.docx").string() + " chỉ có 0 bảng\n", false},
      {(kData / "missing.docx").string(),
       "--cell-doc: không mở được " + (kData / "missing.docx").string() + "\n", false},
  };
  for (const Case& c : cases) {
    UiPngOptions options = options_to("cell-doc.png");
    options.cell_doc = c.request;
    const RunOutput run = run_captured(options);
    // A page that cannot be drawn never stops the picture.
    ASSERT_EQ(run.status, 0) << c.request << ": " << run.err;
    // A drawn block is reported on standard output; a refusal goes to standard error and leaves no
    // CELL-DOC line at all.
    if (c.drawn) {
      EXPECT_NE(run.out.find("CELL-DOC " + doc + " bảng "), std::string::npos) << run.out;
      EXPECT_NE(run.out.find(c.line), std::string::npos) << c.request << ": " << run.out;
    } else {
      EXPECT_EQ(run.out.find("CELL-DOC"), std::string::npos) << c.request;
      EXPECT_NE(run.err.find(c.line), std::string::npos) << c.request << ": " << run.err;
    }
  }
}

TEST(UiPng, CellDocReplacesThePaperPageAndDarkPaperOnlyRecolours) {
  const std::string doc = (kData / "merged_tables.docx").string();
  UiPngOptions paper = options_to("paper.png");
  paper.paper = true;
  ASSERT_EQ(run_captured(paper).status, 0);
  // The copy keeps the paper flag set, so this run shows which of the two pages wins.
  UiPngOptions light = paper;
  light.out = temp_png("cells-light.png").string();
  light.cell_doc = doc + "|0,0,1,2";
  const RunOutput light_run = run_captured(light);
  ASSERT_EQ(light_run.status, 0);
  UiPngOptions dark = light;
  dark.out = temp_png("cells-dark.png").string();
  dark.dark_paper = true;
  const RunOutput dark_run = run_captured(dark);
  ASSERT_EQ(dark_run.status, 0);
  // Compares what is printed before the UI-PNG line, which holds the output path and so differs
  // between the runs. Equal text shows that the dark page has the same block and highlights.
  EXPECT_EQ(light_run.out.substr(0, light_run.out.find("UI-PNG")),
            dark_run.out.substr(0, dark_run.out.find("UI-PNG")));
  const auto a = read_png(paper.out);
  const auto b = read_png(light.out);
  const auto c = read_png(dark.out);
  ASSERT_TRUE(a && b && c);
  EXPECT_GT(differing_pixels(*a, *b, 0, 0, 1280, 800), 1000u);
  // The same cells with many changed pixels: the dark page differs in its colours.
  EXPECT_GT(differing_pixels(*b, *c, 0, 0, 1280, 800), 1000u);
}

TEST(UiPng, FindDocSearchesARealDocumentOrGoesOnWithoutAPanel) {
  const std::string doc = (kData / "merged_tables.docx").string();
  UiPngOptions options;
  options.lang = "vi";
  // The three parts are the file, the text to look for and "end", which scrolls the results to the
  // bottom, as the message confirms.
  options.find_doc = doc + "|B|end";
  ::testing::internal::CaptureStderr();
  const auto found = ui_png_scene(options, 1.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "--find-doc " + doc + ": needle B · 5 kết quả · 1 nhóm trang · cuộn tới đáy\n");
  ASSERT_TRUE(found && found->ui.find_panel);
  EXPECT_EQ(found->ui.find_panel->total, 5u);  // "B" also matches the b of "Bảng", twice
  EXPECT_EQ(found->ui.find_panel->replacement, "va");
  EXPECT_TRUE(found->ui.find_panel->expanded);
  EXPECT_EQ(found->ui.chrome.focus, WidgetId::find({FindKind::FindField, 0}));
  // It wins over a demonstration name.
  options.find_panel = "capped";
  // A valid demonstration name is set as well, so the missing panel below proves that a document
  // that fails to open does not fall back to it.
  options.find_doc = (kData / "missing.docx").string();
  ::testing::internal::CaptureStderr();
  const auto missing = ui_png_scene(options, 1.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "--find-doc: không mở được " + *options.find_doc + "\n");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->ui.find_panel.has_value());
  // Without a panel the things that come with it stay away too: no focus and no opened sidebar.
  EXPECT_FALSE(missing->ui.chrome.focus.has_value());
  EXPECT_FALSE(missing->ui.left.visible);
}

TEST(UiPng, RulerDragsANamedHandleAndNamesABadOne) {
  UiPngOptions ruler = options_to("ruler.png");
  ruler.ruler = true;
  const RunOutput plain = run_captured(ruler);
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  // Read at once and compared later; the drag runs write to another file, so this one stays
  // untouched.
  const auto still = read_png(ruler.out);

  UiPngOptions dragging = ruler;
  dragging.out = temp_png("ruler-drag.png").string();
  // Mixed case is accepted in handle names: the run reports nothing.
  dragging.drag = "Left-Indent";
  const RunOutput dragged = run_captured(dragging);
  ASSERT_EQ(dragged.status, 0);
  EXPECT_EQ(dragged.err, "");
  const auto moved = read_png(dragging.out);
  ASSERT_TRUE(still && moved);
  // A moved handle changes a small area, hence a lower threshold than for whole panels.
  EXPECT_GT(differing_pixels(*still, *moved, 0, 0, 1280, 800), 50u);

  dragging.drag = "gutter";
  // A bad handle name is reported, but the comparison covers the message alone.
  EXPECT_EQ(run_captured(dragging).err, "--drag gutter: tên handle không hợp lệ hoặc không áp dụng ở R1\n");
  // Without the ruler the drag is not looked at.
  dragging.ruler = false;
  // The bad name is still set, so the silence shows that the ruler flag is what makes the name
  // count.
  EXPECT_EQ(run_captured(dragging).err, "");
}

}  // namespace
}  // namespace viewer::ui_oracle
