// The update panel's demonstration faces: which names give a panel, which
// version and notes each face carries, and the notes' language.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "viewer/oracles/ui_oracle/update_demo.hpp"
#include "viewer/update/update_state.hpp"

namespace viewer::ui_oracle {
namespace {

using Kind = ui::UpdatePanelView::Kind;

// Each face is asked for in both languages, since kind, version and note count must not depend on
// the language.
TEST(UpdatePanelDemo, EachNameGivesItsFaceVersionAndNotes) {
  struct Case {
    std::string_view name;
    Kind kind;
    std::string_view version;
    bool notes;
  };
  // "about" carries neither version nor notes, and "installing" has a version without notes.
  for (const Case& c :
       {Case{"ready", Kind::Ready, "9.9.9", true}, Case{"whatsnew", Kind::WhatsNew, "0.1.7", true},
        Case{"about", Kind::About, "", false}, Case{"installing", Kind::Installing, "9.9.9", false}}) {
    for (const bool english : {false, true}) {
      const auto panel = update_panel_demo_state(c.name, english);
      // The assertion ends the test before an empty panel is dereferenced below.
      ASSERT_TRUE(panel.has_value()) << c.name;
      EXPECT_EQ(panel->kind, c.kind) << c.name;
      EXPECT_EQ(panel->version, c.version) << c.name;
      EXPECT_EQ(panel->first, 0) << c.name;
      // The 7 is the length of the built-in notes list, as the last test ties the two together. A
      // note added there needs this number changed too.
      EXPECT_EQ(panel->notes.size(), c.notes ? 7u : 0u) << c.name;
    }
  }
}

// Matching is exact: other capitals, a space at either end, an inserted hyphen, an empty name and
// the shortened "install" all give no panel.
TEST(UpdatePanelDemo, OnlyTheExactNamesGiveAPanel) {
  for (const std::string_view name :
       {"Ready", "ready ", " ready", "READY", "whats-new", "", "none", "install"}) {
    EXPECT_FALSE(update_panel_demo_state(name, false).has_value()) << '"' << name << '"';
    EXPECT_FALSE(update_panel_demo_state(name, true).has_value()) << '"' << name << '"';
  }
}

TEST(UpdatePanelDemo, TheNotesAreTheRunningVersionsInTheAskedLanguage) {
  const auto vi = update_panel_demo_state("ready", false);
  const auto en = update_panel_demo_state("whatsnew", true);
  ASSERT_TRUE(vi && en);
  const auto builtin_vi = update::builtin_release_notes(i18n::Lang::Vi);
  const auto builtin_en = update::builtin_release_notes(i18n::Lang::En);
  // Equal sizes are asserted first because the loop indexes the built-in lists without a check of
  // its own.
  ASSERT_EQ(vi->notes.size(), builtin_vi.size());
  ASSERT_EQ(en->notes.size(), builtin_en.size());
  for (std::size_t i = 0; i < vi->notes.size(); ++i) {
    EXPECT_EQ(vi->notes[i], builtin_vi[i]) << i;
    EXPECT_EQ(en->notes[i], builtin_en[i]) << i;
    // Without this, two lists in the same language would still pass the comparisons above.
    EXPECT_NE(vi->notes[i], en->notes[i]) << i;
  }
}

}  // namespace
}  // namespace viewer::ui_oracle
