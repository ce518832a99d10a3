// The home screen, its pop-ups and the update panel: the layout rules as
// tables of figures, and the painted frames' regions.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cut_texts.hpp"
#include "fixed_measure.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/home/home_paint.hpp"
#include "viewer/ui/chrome/home/home_view.hpp"

namespace viewer::ui {
namespace {

using dozu_du::FixedMeasure;
using dozu_du::HitRegion;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

using ::viewer::ui::chrome_tests::kMeasure;
constexpr float kRow = 20.0f + 280.0f / 15.0f;
constexpr float kTitle = 24.0f + 336.0f / 15.0f + 8.0f;

std::size_t count_of(const dozu_du::Frame& frame, WidgetKind kind) {
  return static_cast<std::size_t>(std::count_if(frame.regions.begin(), frame.regions.end(),
                                                [&](const HitRegion& r) { return r.id.kind() == kind; }));
}

UiState home_state(std::size_t recent, std::size_t drafts) {
  UiState s;
  s.lang = i18n::Lang::En;
  for (std::size_t i = 0; i < recent; ++i)
    s.home.recent.push_back({"file " + std::to_string(i) + ".docx", "2 days ago", "1.5 MB", false, i == 0});
  for (std::size_t i = 0; i < drafts; ++i)
    s.home.drafts.push_back({"Draft " + std::to_string(i), "now", "", false, false});
  return s;
}

dozu_du::Frame paint(const UiState& state, float width, float height) {
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  frame.notice_area = {0, 0, width, height};
  Rect area{0, 0, width, height};
  paint_home_screen(frame, area, state, kMeasure);
  EXPECT_EQ(area.x1, area.x0);
  EXPECT_EQ(area.y1, area.y0);
  paint_home_popups(frame, state, kMeasure);
  paint_update_panel(frame, state, kMeasure);
  return frame;
}

TEST(HomeLayout, TheSidebarNeedsRoomForTheStartPageBesideIt) {
  struct Case {
    float width;
    float scale;
    float sidebar;
  };
  const Case cases[] = {{559.0f, 1.0f, 0.0f},
                        {560.0f, 1.0f, 240.0f},
                        {1600.0f, 1.0f, 240.0f},
                        {1119.0f, 2.0f, 0.0f},
                        {1120.0f, 2.0f, 480.0f}};
  for (const Case& c : cases) EXPECT_EQ(home_sidebar_width(c.width, c.scale), c.sidebar) << c.width;
  // Painted: no navigation entries below 560 px, all six above.
  EXPECT_EQ(count_of(paint(home_state(2, 0), 559, 800), WidgetKind::Nav), 0u);
  EXPECT_EQ(count_of(paint(home_state(2, 0), 560, 800), WidgetKind::Nav), 6u);
}

TEST(HomeLayout, DraftsAndRecentFilesShareTheHeight) {
  const float drafts_full3 = 3 * kRow + 2 + kTitle + 252.0f / 15.0f;
  const float drafts_min = 2 * kRow + 1 + kTitle + 252.0f / 15.0f;
  const float recent_full20 = kTitle + kRow + 1 + 20 * kRow + 19;
  const float recent_min = kTitle + kRow + 1 + 2 * kRow + 1;
  struct Case {
    const char* what;
    float available;
    std::size_t drafts;
    std::size_t recent;
    SectionHeights want;
  };
  const float rest = 400.0f - drafts_min - recent_min;
  const float drafts_lack = drafts_full3 - drafts_min;
  const float recent_lack = recent_full20 - recent_min;
  const Case cases[] = {
      {"nothing listed", 500, 0, 0, {0, kTitle + kRow}},
      {"room for all", 5000, 3, 20, {drafts_full3, recent_full20}},
      {"minimums, the rest by what each lacks",
       400,
       3,
       20,
       {drafts_min + rest * drafts_lack / (drafts_lack + recent_lack),
        recent_min + rest * recent_lack / (drafts_lack + recent_lack)}},
      {"below the minimums the recent list first", 100, 3, 20, {0, 100}},
      {"the recent minimum, then what is left", 200, 3, 20, {200 - recent_min, recent_min}},
  };
  for (const Case& c : cases) {
    const SectionHeights got = share_home_height(c.available, c.drafts, c.recent, 1.0f);
    EXPECT_NEAR(got.drafts, c.want.drafts, 0.01f) << c.what;
    EXPECT_NEAR(got.recent, c.want.recent, 0.01f) << c.what;
  }
  // Three drafts gain at most their one missing row.
  const SectionHeights short_window = share_home_height(400, 3, 20, 1.0f);
  EXPECT_LE(short_window.drafts, drafts_full3);
  EXPECT_NEAR(short_window.drafts + short_window.recent, 400.0f, 0.01f);
}

TEST(HomeLayout, ConfirmationBodyBreaksAfterTheLastSpaceBeforeTheMiddle) {
  struct Case {
    std::string body;
    float width;  // the body's measured width; the box is 100 wide
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"fits on one line", 90, {"fits on one line"}},
      {"no_space_at_all_even_if_wide", 400, {"no_space_at_all_even_if_wide"}},
      // 26 bytes, middle 13: the last space before it is at 9.
      {"The draft aaaaaaaaa bbbbbb", 400, {"The draft", "aaaaaaaaa bbbbbb"}},
      // No space before the middle: the first one at or after it.
      {"Longwordwithoutspace tail", 400, {"Longwordwithoutspace", "tail"}},
      // The middle inside a two-byte letter moves back to its start.
      {"ab cd \xE1\xBB\x87\xE1\xBB\x87 ef gh", 400, {"ab cd", "\xE1\xBB\x87\xE1\xBB\x87 ef gh"}},
  };
  for (const Case& c : cases) EXPECT_EQ(confirm_body_lines(c.body, c.width, 100), c.lines) << c.body;
}

// Seven notes of two lines each overflow the panel's ten lines: the first
// note is held where the rest still fit, so the last note can be shown, and
// a first note before that shows the start of the list.
TEST(UpdatePanel, WhatsNewScrollsToItsLastNote) {
  std::vector<std::string> notes;
  for (int i = 0; i < 7; ++i) {
    // 70 characters at 8 pixels: two lines in the 400-pixel text width.
    notes.push_back("note" + std::to_string(i) + " " + std::string(30, 'a') + " " + std::string(33, 'z'));
  }
  const Rect window{0, 0, 1200, 800};
  EXPECT_EQ(whats_new_last_first(notes, window, kMeasure), 2u) << "five notes of two lines fill ten";
  EXPECT_EQ(
      whats_new_last_first(std::vector<std::string>(notes.begin(), notes.begin() + 4), window, kMeasure), 0u);
  EXPECT_EQ(whats_new_last_first({}, window, kMeasure), 0u);
  struct Case {
    std::uint16_t first;
    const char* shown;
    const char* hidden;
  };
  for (const Case c :
       {Case{0, "• note0", "note6"}, Case{40, "note6", "• note1"}, Case{2, "note6", "• note1"}}) {
    SCOPED_TRACE(c.first);
    UiState state = home_state(0, 0);
    state.home.update_panel = UpdatePanelView{UpdatePanelView::Kind::WhatsNew, "0.1.7", notes, c.first};
    const dozu_du::Frame frame = paint(state, window.x1, window.y1);
    bool shown = false;
    bool hidden = false;
    for (const dozu_du::DrawCmd& command : frame.commands) {
      const auto* text = std::get_if<dozu_du::cmd::Text>(&command);
      if (text == nullptr) continue;
      shown = shown || text->s.find(c.shown) != std::string::npos;
      hidden = hidden || text->s.find(c.hidden) != std::string::npos;
    }
    EXPECT_TRUE(shown);
    EXPECT_FALSE(hidden);
  }
}

TEST(UpdatePanel, EachFaceItsTextsAndTheNotesShown) {
  const i18n::Strings& en = i18n::strings_for(i18n::Lang::En);
  std::vector<std::string> notes;
  for (int i = 0; i < 25; ++i) notes.push_back("note " + std::to_string(i));
  UpdatePanelView whats_new{UpdatePanelView::Kind::WhatsNew, "0.1.8", notes, 40};
  UpdatePanelModel model = update_panel_model(whats_new, en, "0.1.7");
  ASSERT_EQ(model.body.size(), 10u);
  EXPECT_EQ(model.body.front(), "• note 15");
  EXPECT_EQ(model.body.back(), "• note 24");
  EXPECT_EQ(model.primary, en.update.close);
  EXPECT_FALSE(model.secondary);
  EXPECT_EQ(model.capacity, 10u);

  whats_new.notes.resize(4);
  EXPECT_EQ(update_panel_model(whats_new, en, "0.1.7").body.size(), 4u);

  notes.resize(8);
  model = update_panel_model({UpdatePanelView::Kind::Ready, "0.1.8", notes, 0}, en, "0.1.7");
  EXPECT_EQ(model.body.size(), 6u);
  EXPECT_EQ(model.body[4], "• note 4");
  EXPECT_EQ(model.body[5], "…");
  EXPECT_EQ(model.primary, "Install & restart");
  EXPECT_EQ(model.secondary, "Later");

  model = update_panel_model({UpdatePanelView::Kind::Installing, "0.1.8", {}, 0}, en, "0.1.7");
  EXPECT_TRUE(model.body.empty());
  EXPECT_FALSE(model.primary);

  model = update_panel_model({}, en, "0.1.7");
  ASSERT_EQ(model.body.size(), 2u);
  EXPECT_NE(model.body[0].find("0.1.7"), std::string::npos);
  EXPECT_EQ(model.primary, "Check for updates");
  EXPECT_EQ(model.secondary, "Close");
}

TEST(PreferencesPage, FieldTextsFromTheDefaults) {
  settings::DocDefaultsPrefs custom = settings::default_doc_settings();
  custom.paper_custom = std::array<std::uint32_t, 2>{11906, 16838};
  settings::DocDefaultsPrefs odd = settings::default_doc_settings();
  odd.paper = "tabloid";
  odd.margins = "huge";
  odd.line = "triple";
  odd.size_half_pt = 27;
  struct Case {
    dozu_du::DocDefaultsKind field;
    const settings::DocDefaultsPrefs* prefs;
    i18n::Lang lang;
    std::string value;
  };
  const i18n::Strings& en = i18n::strings_for(i18n::Lang::En);
  const Case cases[] = {
      {dozu_du::DocDefaultsKind::Paper, &odd, i18n::Lang::En, en.prefs.paper_a4},
      {dozu_du::DocDefaultsKind::Margins, &odd, i18n::Lang::En, en.prefs.margin_nd30},
      {dozu_du::DocDefaultsKind::LineSpacing, &odd, i18n::Lang::En, "1"},
      {dozu_du::DocDefaultsKind::Size, &odd, i18n::Lang::En, "13.5"},
      {dozu_du::DocDefaultsKind::Size, &odd, i18n::Lang::Vi, "13,5"},
      {dozu_du::DocDefaultsKind::Size, &custom, i18n::Lang::En, "13"},
      {dozu_du::DocDefaultsKind::HeadingFont, &custom, i18n::Lang::En, en.prefs.heading_font_word},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pref_row_text(c.field, *c.prefs, c.lang).value, c.value) << static_cast<int>(c.field);
  }
  // A custom paper of 11906 × 16838 twips is 21 × 29.7 cm.
  const std::string english = pref_row_text(dozu_du::DocDefaultsKind::Paper, custom, i18n::Lang::En).value;
  EXPECT_NE(english.find("29.7"), std::string::npos) << english;
  EXPECT_NE(english.find("21"), std::string::npos) << english;
  const std::string vi = pref_row_text(dozu_du::DocDefaultsKind::Paper, custom, i18n::Lang::Vi).value;
  EXPECT_NE(vi.find("29,7"), std::string::npos) << vi;
  // The picks that carry a heading level have no field row of their own.
  for (const auto level_pick :
       {dozu_du::DocDefaultsKind::HeadingSize, dozu_du::DocDefaultsKind::HeadingFontLevel,
        dozu_du::DocDefaultsKind::HeadingColorLevel}) {
    EXPECT_EQ(pref_row_text(level_pick, custom, i18n::Lang::En), PrefRowText{})
        << static_cast<int>(level_pick);
  }
}

TEST(PreferencesPage, RendererRowShowsTheRunningBackend) {
  const i18n::Strings& en = i18n::strings_for(i18n::Lang::En);
  const auto with = [&](std::string_view label, std::string_view info) {
    return i18n::fill_template(en.prefs.renderer_selected_with_info, {{"label", label}, {"info", info}});
  };
  EXPECT_EQ(renderer_row_label(true, "GPU", "wgpu backend=Vulkan adapter x", true, en),
            with("GPU", "vulkan"));
  // Any Unicode white space ends the backend's name (here U+2003).
  EXPECT_EQ(renderer_row_label(true, "GPU", "wgpu backend=GL\u2003adapter", true, en), with("GPU", "gl"));
  EXPECT_EQ(renderer_row_label(true, "GPU", "wgpu backend=AVeryLongBackendName", true, en),
            with("GPU", "averylongbac"));
  EXPECT_EQ(renderer_row_label(false, "CPU", "cpu-present(softbuffer) 1x", true, en),
            with("CPU", "cpu-present"));
  EXPECT_EQ(renderer_row_label(false, "CPU", "cpu-present", false, en), "CPU");
  EXPECT_EQ(renderer_row_label(true, "GPU", "", true, en), "GPU");
}

TEST(HomeScreenPaint, RowsTheirButtonsTheRowMenuAndTheConfirmation) {
  UiState s = home_state(3, 2);
  dozu_du::Frame frame = paint(s, 1200, 900);
  EXPECT_EQ(count_of(frame, WidgetKind::Recent), 3u);
  EXPECT_EQ(count_of(frame, WidgetKind::Recovered), 2u);
  EXPECT_EQ(count_of(frame, WidgetKind::Template), 4u);
  EXPECT_EQ(count_of(frame, WidgetKind::RecentMenuIcon), 0u);  // only while hovered or open

  s.hovered = WidgetId::indexed(WidgetKind::Recent, 1);
  frame = paint(s, 1200, 900);
  ASSERT_EQ(count_of(frame, WidgetKind::RecentMenuIcon), 1u);

  s.chrome.recent_menu = 1;
  frame = paint(s, 1200, 900);
  EXPECT_EQ(count_of(frame, WidgetKind::RecentMenuItem), 5u);
  s.chrome.recent_menu = 3;  // the list shrank to three rows
  EXPECT_EQ(count_of(paint(s, 1200, 900), WidgetKind::RecentMenuItem), 0u);

  s.chrome.recent_menu.reset();
  s.chrome.confirmation = Confirmation{2, "Draft 0"};
  frame = paint(s, 1200, 900);
  EXPECT_EQ(count_of(frame, WidgetKind::ConfirmOk), 1u);
  EXPECT_EQ(count_of(frame, WidgetKind::ConfirmCancel), 1u);
  s.document_open = true;  // with a document open no confirmation is drawn
  dozu_du::Frame with_document = dozu_du::frame_start(std::nullopt);
  with_document.notice_area = {0, 0, 1200, 900};
  paint_home_popups(with_document, s, kMeasure);
  EXPECT_EQ(count_of(with_document, WidgetKind::ConfirmOk), 0u);
}

TEST(HomeScreenPaint, AShortWindowScrollsTheRecentList) {
  UiState s = home_state(40, 0);
  dozu_du::Frame frame = paint(s, 1200, 700);
  const std::size_t shown = count_of(frame, WidgetKind::Recent);
  ASSERT_GT(shown, 0u);
  ASSERT_LT(shown, 40u);
  // Scrolled past its end: the last rows show.
  s.home.recent_first = 100;
  frame = paint(s, 1200, 700);
  const auto last = std::find_if(frame.regions.rbegin(), frame.regions.rend(),
                                 [](const HitRegion& r) { return r.id.kind() == WidgetKind::Recent; });
  ASSERT_NE(last, frame.regions.rend());
  EXPECT_EQ(last->id.index(), 39u);
}

TEST(PreferencesPage, EveryPreferenceHasItsRegion) {
  UiState s = home_state(0, 0);
  s.home.prefs_page = true;
  const dozu_du::Frame frame = paint(s, 1400, 1100);
  std::vector<dozu_du::PrefKind> kinds;
  std::size_t picks = 0;
  for (const HitRegion& r : frame.regions) {
    if (r.id.kind() != WidgetKind::Pref) continue;
    kinds.push_back(r.id.pref_id().kind);
    if (r.id.pref_id().kind == dozu_du::PrefKind::Pick) ++picks;
  }
  for (const auto kind :
       {dozu_du::PrefKind::LangVi, dozu_du::PrefKind::LangEn, dozu_du::PrefKind::ThemeLight,
        dozu_du::PrefKind::ThemeDark, dozu_du::PrefKind::ThemeSystem, dozu_du::PrefKind::ColorTheme,
        dozu_du::PrefKind::ThemeInstall, dozu_du::PrefKind::ThemeDelete, dozu_du::PrefKind::DeriveSwatch,
        dozu_du::PrefKind::CanvasTexture, dozu_du::PrefKind::RendererCpu, dozu_du::PrefKind::RendererGpu}) {
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << static_cast<int>(kind);
  }
  // Nine plain fields and three per heading level.
  EXPECT_EQ(picks, 9u + 6u * 3u);
}

// No row of the page cuts its own text in either language while its column
// has the room: a row is as wide as its text needs, the renderer halves and
// the two shared heading fields share a row when both fit, else stand on two.
TEST(PreferencesPage, RowsHoldTheirTextsWholeInBothLanguages) {
  struct Case {
    i18n::Lang lang;
    float width;
    settings::RendererPref renderer;
  };
  // Columns wide enough for the longest value (the margins preset) at this
  // measure's 8 pixels a character, which is wider than the interface font.
  const Case cases[] = {
      {i18n::Lang::En, 1400, settings::RendererPref::Cpu},
      {i18n::Lang::En, 1600, settings::RendererPref::Gpu},
      {i18n::Lang::Vi, 1400, settings::RendererPref::Cpu},
      {i18n::Lang::Vi, 1600, settings::RendererPref::Gpu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.lang) << " " << c.width);
    UiState s = home_state(0, 0);
    s.lang = c.lang;
    s.home.prefs_page = true;
    s.renderer = c.renderer;
    s.home.renderer_info = c.renderer == settings::RendererPref::Gpu ? "wgpu backend=Vulkan adapter=llvmpipe"
                                                                     : "cpu-present (software)";
    static const std::vector<std::string> kThemes{"Velm Default"};
    s.combo.theme_names = kThemes;
    const chrome_tests::FrameTexts texts = chrome_tests::cut_texts(paint(s, c.width, 1000), kMeasure);
    EXPECT_EQ(texts.cut, std::vector<std::string>{});
    EXPECT_GT(texts.count, 20u);
  }
  // A narrow column bounds every row: nothing spills into the other column.
  UiState narrow = home_state(0, 0);
  narrow.lang = i18n::Lang::Vi;
  narrow.home.prefs_page = true;
  const dozu_du::Frame frame = paint(narrow, 900, 1000);
  const float column_right = 240.0f + 24.0f + (900.0f - 240.0f - 48.0f - 16.0f) / 2.0f;
  for (const HitRegion& r : frame.regions) {
    if (r.id.kind() == WidgetKind::Pref && r.rect.x0 < column_right) {
      EXPECT_LE(r.rect.x1, column_right + 0.01f);
    }
  }
}

// At the default window's width (880, the home sidebar beside the page) and
// wider, every text of the page stands whole inside its row in both
// languages: a text its column cannot hold on one line breaks onto more
// lines and its row grows, so nothing ends in an ellipsis or runs past its
// row, and the page still shows every preference.
TEST(PreferencesPage, EveryTextStandsWholeInItsRowFromTheDefaultWidth) {
  struct Case {
    i18n::Lang lang;
    float width;
    float height;
    bool custom;  // long values: a named font per level, custom paper
  };
  const Case cases[] = {
      {i18n::Lang::En, 880, 1000, false}, {i18n::Lang::Vi, 880, 1000, false},
      {i18n::Lang::En, 880, 880, true},   {i18n::Lang::Vi, 880, 880, true},
      {i18n::Lang::En, 1000, 900, true},  {i18n::Lang::Vi, 1240, 900, false},
      {i18n::Lang::Vi, 1600, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.lang) << " " << c.width << "x" << c.height);
    UiState s = home_state(0, 0);
    s.lang = c.lang;
    s.home.prefs_page = true;
    s.home.renderer_info = "cpu-present (software)";
    static const std::vector<std::string> kThemes{"Velm Default"};
    s.combo.theme_names = kThemes;
    s.combo.prefs.margins = "nd30";
    if (c.custom) {
      s.combo.prefs.paper_custom = std::array<std::uint32_t, 2>{11906, 16838};
      s.combo.prefs.heading_font = "Times New Roman";
      for (auto& font : s.combo.prefs.heading_fonts)
        font = {settings::HeadingChoice::Kind::Value, "Noto Serif Display"};
    }
    const dozu_du::Frame frame = paint(s, c.width, c.height);
    const chrome_tests::FrameTexts texts = chrome_tests::cut_texts(frame, kMeasure);
    EXPECT_EQ(texts.cut, std::vector<std::string>{});
    EXPECT_GT(texts.count, 20u);
    std::vector<dozu_du::PrefKind> kinds;
    for (const HitRegion& r : frame.regions)
      if (r.id.kind() == WidgetKind::Pref) kinds.push_back(r.id.pref_id().kind);
    // (The accent swatches need more room at this measure's 8 pixels a
    // character than the interface font takes; the window's own test has
    // them.)
    for (const auto kind :
         {dozu_du::PrefKind::LangVi, dozu_du::PrefKind::ColorTheme, dozu_du::PrefKind::ThemeDelete,
          dozu_du::PrefKind::CanvasTexture, dozu_du::PrefKind::RendererGpu})
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << static_cast<int>(kind);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), dozu_du::PrefKind::Pick), 9 + 6 * 3)
        << "every field shows";
  }
}

}  // namespace
}  // namespace viewer::ui
