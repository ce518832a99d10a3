// A new table as wide as the page's text area, and the theme actions:
// choosing a family, deriving one from a swatch without piling up copies,
// refusing without a state folder, and asking before deleting a user theme.

#include "viewer/shell/table_theme.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_test_constants.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/open_document.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;

using ::viewer::shell::shell_tests::kData;
using ::viewer::shell::shell_tests::kNow;

// Every test gets its own temporary home and an application state with a fake window. The theme
// actions run against real files below the state folder, so the tests check the chosen index, the
// toasts and the files on disk together.
class TableAndThemes : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    // The temporary home comes first, so that what the new application state reads or writes stays
    // inside it.
    TempHomeTest::SetUp();
    i18n::set_current_lang(i18n::Lang::En);
    app = app_state_new(false, true, kNow);
    app->frame.window = window;
  }
  std::size_t theme_files() const {
    std::size_t count = 0;
    std::error_code ignored;
    // With an error code a missing folder gives an empty range and does not throw, so the count is
    // 0 before the first theme is installed. Every entry counts, so a leftover file of another
    // name would show too.
    for (const auto& entry : fs::directory_iterator(state() / "themes", ignored)) {
      (void)entry;
      ++count;
    }
    return count;
  }
  std::unique_ptr<AppState> app;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(800, 600, 1.0f);
};

TEST_F(TableAndThemes, NewTableWidthFromThePageOfTheCaret) {
  open_document_tab(*app, kData + "/small.docx", kNow);
  ASSERT_TRUE(app->session.doc);
  DocState& doc = *app->session.doc;
  ASSERT_FALSE(doc.layout.sections.empty());
  const velm_layout::SectionLayout& section = doc.layout.sections.front();
  velm_doc::NewTableSpec request = new_table_spec(doc, 3, 4);
  EXPECT_EQ(request.rows, 3u);
  EXPECT_EQ(request.cols, 4u);
  // The width is what the two side margins leave of the page, in twips.
  EXPECT_EQ(request.width_twips,
            static_cast<std::uint32_t>(section.page_w - section.margin_left - section.margin_right));

  // An A4 page with the default one-inch margins.
  doc.layout.sections = {velm_layout::SectionLayout{}};
  // The first pages are set together with the sections, one entry for each, because the section is
  // looked up from the caret's page. A4 is 11906 twips wide and each margin is 1440, so 11906 -
  // 2880 = 9026.
  doc.layout.section_first_pages = {0};
  EXPECT_EQ(new_table_spec(doc, 8, 10).width_twips, 9026u);
  // Without a laid-out section the same page is assumed.
  doc.layout.sections.clear();
  doc.layout.section_first_pages.clear();
  EXPECT_EQ(new_table_spec(doc, 8, 10).width_twips, 9026u);
  // Margins wider than the page give no width, not a wrapped one.
  velm_layout::SectionLayout narrow;
  narrow.page_w = 2000;
  doc.layout.sections = {narrow};
  doc.layout.section_first_pages = {0};
  // 2000 - 2880 is -880, which as an unsigned 32-bit number would be 4294966416; the result is
  // held at 0.
  EXPECT_EQ(new_table_spec(doc, 1, 1).width_twips, 0u);
}

TEST_F(TableAndThemes, ChoosingAFamilyIsRemembered) {
  // The test chooses index 1, so at least two families must exist.
  ASSERT_GE(app->prefs.themes.families.size(), 2u);
  store_theme_choice(app->frame, app->prefs, 1);
  EXPECT_EQ(app->prefs.theme_index, 1u);
  // The settings are read back from disk and hold the family's id, not its index, so the choice
  // does not depend on the order of the list.
  EXPECT_EQ(settings::load_ui_settings().theme_name, app->prefs.themes.families[1].id);
  EXPECT_EQ(app->prefs.theme_light, app->prefs.themes.families[1].light);
  store_theme_choice(app->frame, app->prefs,
                     app->prefs.themes.families.size());  // past the families: nothing
  // The number of families is the first index out of range, and the earlier choice stays.
  EXPECT_EQ(app->prefs.theme_index, 1u);
}

TEST_F(TableAndThemes, DerivedThemeIsInstalledOnceAndChosenAgain) {
  // The id is "mix-" followed by the accent in hex. It also names the file, which the rest of the
  // test relies on.
  EXPECT_EQ(derived_theme_id(kDerivePresetAccents[3]), "mix-1a5fb4");
  apply_derive_preset(*app, 3);
  ASSERT_TRUE(fs::exists(state() / "themes" / "mix-1a5fb4.toml"));
  ASSERT_TRUE(app->chrome.info_toast);
  const std::string name(dozu_du::hue_name(kDerivePresetAccents[3]));
  EXPECT_EQ(
      app->chrome.info_toast->text,
      i18n::fill_template(i18n::strings_for(i18n::Lang::En).prefs.theme_derive_saved, {{"name", name}}));
  const std::size_t chosen = app->prefs.theme_index;
  ASSERT_LT(chosen, app->prefs.themes.families.size());
  // A path marks a family that came from a file; built-in ones have none.
  EXPECT_TRUE(app->prefs.themes.families[chosen].path);

  // Again: the identical file is chosen, nothing is written.
  store_theme_choice(app->frame, app->prefs, 0);
  apply_derive_preset(*app, 3);
  EXPECT_EQ(theme_files(), 1u);
  EXPECT_EQ(app->prefs.theme_index, chosen);

  // Index 12 does nothing.
  app->chrome.info_toast.reset();
  apply_derive_preset(*app, 12);
  EXPECT_FALSE(app->chrome.info_toast);
  EXPECT_EQ(theme_files(), 1u);
}

TEST_F(TableAndThemes, ADifferentFileUnderTheNameIsLeftAlone) {
  fs::create_directories(state() / "themes");
  // The stream is a temporary that closes at the end of this statement, so the whole file is on
  // disk before the theme is derived.
  std::ofstream(state() / "themes" / "mix-1a5fb4.toml") << "# somebody else's theme\n";
  apply_derive_preset(*app, 3);
  // The name is taken by different content, so the new theme gets the suffix "-2"; identical
  // content would have been chosen again without writing.
  EXPECT_TRUE(fs::exists(state() / "themes" / "mix-1a5fb4-2.toml"));
  std::ifstream kept(state() / "themes" / "mix-1a5fb4.toml");
  std::string first;
  std::getline(kept, first);
  EXPECT_EQ(first, "# somebody else's theme");
}

TEST_F(TableAndThemes, WithoutAStateFolderNothingIsWrittenAnywhere) {
  const fs::path work = root_ / "work";
  fs::create_directories(work);
  // With no state folder a path could become relative and land in the working folder. Starting in
  // an empty one makes such a file visible.
  fs::current_path(work);
  ::unsetenv("HOME");
  ::unsetenv("XDG_STATE_HOME");
  apply_derive_preset(*app, 3);
  ASSERT_TRUE(app->chrome.error_toast);
  const std::string failed = i18n::strings_for(i18n::Lang::En).prefs.theme_install_failed;
  // The template has a placeholder for the reason, which differs between systems, so just the text
  // ahead of the first brace is compared.
  EXPECT_EQ(app->chrome.error_toast->text.substr(0, failed.find('{')), failed.substr(0, failed.find('{')));
  EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(TableAndThemes, DeletingAskBeforeAUserThemeOnly) {
  app->prefs.theme_index = 0;  // built in
  delete_theme(*app);
  EXPECT_FALSE(app->chrome.ui.confirmation);

  apply_derive_preset(*app, 0);
  // Deriving a theme also chooses it, so the current theme now has a file and deleting it can be
  // asked about.
  ASSERT_TRUE(app->prefs.themes.families[app->prefs.theme_index].path);
  delete_theme(*app);
  ASSERT_TRUE(app->chrome.ui.confirmation);
  EXPECT_EQ(app->chrome.ui.confirmation->kind, ui::Confirmation::kUserTheme);
  // The question carries the path of the file itself, so the answer does not depend on which theme
  // is current by then.
  EXPECT_EQ(app->chrome.ui.confirmation->path, *app->prefs.themes.families[app->prefs.theme_index].path);
  EXPECT_TRUE(fs::exists(app->chrome.ui.confirmation->path)) << "nothing is deleted before the answer";
}

TEST(DeriveFallbackNote, ListsEachAdjustment) {
  // An empty list gives an empty text, not a pair of brackets.
  EXPECT_EQ(derive_fallback_note({}), "");
  const dozu_du::DeriveFallback pair{dozu_du::DeriveFallbackKind::Pair, true, dozu_du::ThemeToken::Accent,
                                     dozu_du::ThemeToken::Accent};
  const dozu_du::DeriveFallback whole{dozu_du::DeriveFallbackKind::WholeFamily, false, {}, {}};
  const std::vector<dozu_du::DeriveFallback> both = {pair, whole};
  // Entries keep the order of the list. Just the pair prints its side and tokens; a reset of the
  // whole family leaves those fields out.
  EXPECT_EQ(derive_fallback_note(both),
            "[TokenPair { is_dark: true, bg: Accent, fg: Accent }, WholeFamilyReset]");
}

}  // namespace
}  // namespace viewer::shell
