// The UI state snapshot: its defaults, what it takes from the application
// state, and a clone that shares the large lists instead of copying them.

#include "viewer/shell/ui_state.hpp"
#include "viewer/shell/toolbar_press.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/colour_picker.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {
namespace {

using ::viewer::shell::shell_tests::kData;
using ::viewer::shell::shell_tests::kNow;

// The default snapshot is made without an application state, so these values are what the
// interface sees before anything is filled in.
TEST(UiStateDefault, EveryFieldAtItsDefault) {
  const ui::UiState state = ui_state_default();
  EXPECT_EQ(state.lang, i18n::Lang::Vi);
  EXPECT_FALSE(state.page);
  EXPECT_FALSE(state.doc_name);
  EXPECT_EQ(state.zoom_percent, 0u);
  EXPECT_EQ(state.facts.document, ui::DocumentState::None);
  EXPECT_TRUE(state.chrome.notices.empty());
  EXPECT_FALSE(state.chrome.confirmation);
  EXPECT_TRUE(state.ruler_visible);
  EXPECT_TRUE(state.canvas_texture);
  EXPECT_FALSE(state.first_frame_done);
  // The shared lists are empty objects and not null pointers, so a reader can use them without a
  // check, as the lines below do.
  ASSERT_TRUE(state.font_families && state.start_lists && state.doc_defaults && state.gpu_info);
  EXPECT_TRUE(state.font_families->empty());
  EXPECT_EQ(*state.doc_defaults, settings::DocDefaultsPrefs{});
  // Addresses are compared: the snapshot points at the one shared profile and does not hold its
  // own copy.
  EXPECT_EQ(state.profile, &document_profile());
  ASSERT_EQ(state.profile->extensions.size(), 1u);
  EXPECT_EQ(state.profile->extensions[0], ".docx");
  EXPECT_EQ(state.profile->save_extension, ".docx");
  EXPECT_EQ(state.profile->templates.size(), 4u);
  EXPECT_TRUE(state.profile->templates[0].blank);
  // Even the blank template carries bytes, since a new document starts from a real file.
  EXPECT_FALSE(state.profile->templates[0].bytes.empty());
  EXPECT_EQ(state.profile->app_icon, 22);
  EXPECT_EQ(sheet_profile().extensions.size(), 5u);
  EXPECT_EQ(sheet_profile().save_extension, ".xlsx");
  EXPECT_TRUE(sheet_profile().templates[0].blank);
  EXPECT_EQ(sheet_profile().templates.size(), 5u);
  // Label accessors read the snapshot's language.
  EXPECT_EQ(document_profile().new_name_label(ui::strings_of(state)),
            i18n::strings_for(i18n::Lang::Vi).home.tpl_blank);
}

class UiStateBuild : public shell_tests::ShellTest {
 protected:
};

TEST_F(UiStateBuild, FromTheApplicationStateAndCloned) {
  // No document is open yet, so this shows the snapshot of an empty window.
  ui::UiState empty = build_ui_state(app, 600);
  EXPECT_EQ(empty.lang, i18n::Lang::En);
  EXPECT_EQ(empty.facts.document, ui::DocumentState::None);

  open_document_tab(app, kData + "/small.docx", kNow);
  ASSERT_TRUE(app.session.doc);
  ui::UiState opened = build_ui_state(app, 600);
  ASSERT_TRUE(opened.doc_name);
  EXPECT_EQ(opened.doc_name->name, "small.docx");
  EXPECT_EQ(opened.facts.document, ui::DocumentState::Editable);
  EXPECT_FALSE(opened.modified);
  ASSERT_TRUE(opened.page);
  EXPECT_EQ(opened.page->page, 1u);
  EXPECT_GE(opened.page->total, opened.page->page);
  EXPECT_GE(opened.zoom_percent, 1u);

  // Typing a single character is enough to turn the modified flag on for the next snapshot.
  ASSERT_TRUE(doc_state::type_text(*app.session.doc, "x"));
  show_info_toast(app.frame, app.chrome, "Saved", kNow);
  show_error_toast(app.frame, app.chrome, "NOT saved", kNow);
  // Put straight into the state, so that both toasts are up whatever the two calls above did to
  // each other's.
  app.chrome.info_toast = Toast{"Saved", kNow};
  const ui::UiState edited = build_ui_state(app, 600);
  EXPECT_TRUE(edited.modified);
  ASSERT_EQ(edited.chrome.notices.size(), 2u);
  // The error comes ahead of the information, though the information was set last; the second
  // field is true for an error.
  EXPECT_EQ(edited.chrome.notices[0], (ui::Notice{"NOT saved", true}));
  EXPECT_EQ(edited.chrome.notices[1], (ui::Notice{"Saved", false}));

  // A clone shares the large lists and copies the rest.
  const ui::UiState clone = edited;
  // Equal pointers mean one shared object, where equal contents would also fit a copy.
  EXPECT_EQ(clone.start_lists, edited.start_lists);
  EXPECT_EQ(clone.doc_defaults, edited.doc_defaults);
  // Just the snapshot and its clone hold the object, so neither the application nor the earlier
  // snapshots share it here.
  EXPECT_EQ(clone.doc_defaults.use_count(), 2);
  EXPECT_EQ(clone.chrome.notices, edited.chrome.notices);
  EXPECT_EQ(clone.page->total, edited.page->total);
  EXPECT_EQ(clone.doc_name->name, edited.doc_name->name);
}

TEST_F(UiStateBuild, BaseStateAndTheSharedListsAndThePicker) {
  app.chrome.font_names =
      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"Arial", "Tahoma"});
  settings::DocDefaultsPrefs prefs;
  prefs.paper = "letter";
  app.prefs.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>(prefs);
  app.chrome.ui.combo.type_ahead.typed = "Ta";
  // The base state is built from the chrome and the preferences alone, without the session, so it
  // has no document facts such as a name.
  const ui::UiState base = base_ui_state(app.chrome, app.prefs);
  EXPECT_EQ(base.combo.typed, "Ta");
  // Pointers are compared here, while the combo box below gets the names as a list of its own.
  EXPECT_EQ(base.font_families, app.chrome.font_names) << "shared, not copied";
  ASSERT_EQ(base.combo.fonts.size(), 2u);
  EXPECT_EQ(base.combo.prefs.paper, "letter");
  EXPECT_FALSE(base.doc_name);

  app.prefs.themes = dozu_du::theme_registry_load("");
  app.prefs.theme_index = 2;
  // Set before the picker opens, so that the snapshot has recent colours to show.
  app.chrome.recent_colours = {"123456"};
  open_color_picker(app, keys::ComboKind::of(keys::Combo::Highlight));
  const ui::UiState state = build_ui_state(app, 0);
  ASSERT_TRUE(state.theme_names);
  EXPECT_EQ(state.theme_names->size(), app.prefs.themes.families.size());
  EXPECT_EQ(state.combo.current_theme, 2u);
  ASSERT_TRUE(state.colour_picker);
  EXPECT_EQ(state.colour_picker->hex.text, "000000");
  EXPECT_EQ(state.colour_picker->recent, app.chrome.recent_colours);
  // The picker hangs on the button it was opened for, here the highlight one.
  EXPECT_EQ(state.colour_picker->anchor, dozu_du::WidgetId::tool(dozu_du::ToolId::Highlight));
  // A kept snapshot does not follow the application.
  app.chrome.colour_picker.reset();
  // The picker is held by value, so closing it in the application leaves this snapshot whole.
  EXPECT_TRUE(state.colour_picker);
}

TEST(ZoomSteps, PresetsAboveAndBelow) {
  // Each step goes to the nearest preset strictly below or above: 110 lies between 100 and 125,
  // and 75, itself a preset, goes to 50 or 100. Beyond the ends the value stays, so 49 down is 49
  // and 301 up is 301, and a step does not move the wrong way.
  const struct {
    std::uint32_t percent, down, up;
  } cases[] = {{110, 100, 125}, {50, 50, 75}, {49, 49, 50},  {300, 200, 300},
               {301, 300, 301}, {1, 1, 50},   {75, 50, 100}, {200, 150, 300}};
  for (const auto& c : cases) {
    EXPECT_EQ(zoom_step_down(c.percent), c.down) << c.percent;
    EXPECT_EQ(zoom_step_up(c.percent), c.up) << c.percent;
  }
}

TEST_F(UiStateBuild, StatusBarPresses) {
  open_document_tab(app, kData + "/small.docx", kNow);
  ASSERT_TRUE(app.session.doc);
  // Without a painted frame there are no regions to hit, so the press is not taken.
  EXPECT_FALSE(toolbar_press(app, 5, 5)) << "no frame yet";
  using dozu_du::StatusId;
  using dozu_du::WidgetId;
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  // The regions are planted in paint order, each 10 wide, with the ruler last so that it covers
  // the right half of zoom-in.
  session.frame.regions = {{{0, 0, 10, 10}, WidgetId::status(StatusId::ZoomOut)},
                           {{10, 0, 20, 10}, WidgetId::status(StatusId::ZoomIn)},
                           {{20, 0, 30, 10}, WidgetId::status(StatusId::Zoom)},
                           {{30, 0, 40, 10}, WidgetId::status(StatusId::FileName)},
                           // A ruler covers the zoom-in button here: the topmost region wins.
                           {{15, 0, 20, 10}, WidgetId::plain(dozu_du::WidgetKind::RulerH)}};
  // 110 % is no preset, so the first press has to find the next one, 125 %, and the press on
  // zoom-out then goes from there to 100 %.
  app.frame.zoom = 1.1f;
  app.frame.manual_zoom = true;
  ASSERT_TRUE(toolbar_press(app, 12, 5));
  EXPECT_FLOAT_EQ(effective_zoom(app.frame, app.session), 1.25f);
  ASSERT_TRUE(toolbar_press(app, 5, 5));
  EXPECT_FLOAT_EQ(effective_zoom(app.frame, app.session), 1.0f);
  // x = 17 is inside both zoom-in (10 to 20) and the ruler (15 to 20).
  EXPECT_FALSE(toolbar_press(app, 17, 5)) << "the ruler lies on top";
  EXPECT_FALSE(toolbar_press(app, 35, 5)) << "the file name is not a button";
  app.frame.zoom = 0.5f;
  // The result tells whether a button took the press, not whether the zoom changed, so it is true
  // at the lowest preset too.
  ASSERT_TRUE(toolbar_press(app, 5, 5));
  EXPECT_FLOAT_EQ(effective_zoom(app.frame, app.session), 0.5f) << "handled, nothing below 50 %";
  // The zoom figure changes nothing itself: it opens the list of zoom values.
  ASSERT_TRUE(toolbar_press(app, 25, 5));
  EXPECT_EQ(app.chrome.ui.combo.open, keys::ComboKind::of(keys::Combo::StatusZoom));
  // With a zoom of 200 % waiting in the queue, zoom-in steps from it.
  app.chrome.ui.combo = {};
  app.chrome.queued_commands.push_back({keys::cmd::zoom_to(2.0f), false});
  ASSERT_TRUE(toolbar_press(app, 12, 5));
  // The window itself is still at 50 %, from which a step would give 75 %. Reaching 300 % shows
  // that the step counted from the waiting 200 %, so quick presses add up.
  EXPECT_FLOAT_EQ(effective_zoom(app.frame, app.session), 3.0f);
}

}  // namespace
}  // namespace viewer::shell
