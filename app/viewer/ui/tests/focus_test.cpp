/*
 * Tests how keyboard focus moves through the chrome and how open overlays take it over. Each test
 * fills a `ChromeState` by hand and, where Tab order matters, pairs it with a made-up frame of hit
 * regions; no window or painter is involved. The focus ring is worked out from both: the frame
 * says which elements exist, and the state says which layer may hold the keyboard. The later tests
 * cover the overlay stack, closing everything at once and leaving a text field. `home_screen` is
 * true by default, so tests of a document screen switch it off first.
 */
#include "viewer/ui/focus.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace viewer::ui;
using dozu_du::HitRegion;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Every region is a 10 by 10 box; callers space them 10 apart so that none overlap.
HitRegion region(WidgetId id, float x) { return {{x, 0, x + 10, 10}, id}; }

WidgetId plain(WidgetKind kind) { return WidgetId::plain(kind); }
WidgetId indexed(WidgetKind kind, std::uint32_t index) { return WidgetId::indexed(kind, index); }
WidgetId tool(dozu_du::ToolId id) { return WidgetId::tool(id); }

const WidgetId kLeftToggle = WidgetId::sidebar_toggle(dozu_du::Side::Left);
const WidgetId kRightToggle = WidgetId::sidebar_toggle(dozu_du::Side::Right);
const WidgetId kSlider = WidgetId::status(dozu_du::StatusId::ZoomSlider);

// A document screen: toolbar tools (never focusable), two sidebar toggles
// and the zoom slider; then the dialogs' and a menu's elements.
std::vector<HitRegion> base_frame() {
  // The left toggle appears twice, and the right one comes first, so that the ring has something
  // to sort out: it must keep the frame's order and list a repeated element once.
  return {region(tool(dozu_du::ToolId::Bold), 0),
          region(kRightToggle, 10),
          region(kLeftToggle, 20),
          region(kSlider, 30),
          region(kLeftToggle, 40),
          region(WidgetId::status(dozu_du::StatusId::Zoom), 50)};
}

std::vector<HitRegion> with_page_dialog(std::vector<HitRegion> frame) {
  // Six fields, then OK and Cancel, make the eight stops that the dialog tests count on.
  for (std::uint32_t k = 0; k < 6; ++k)
    frame.push_back(region(indexed(WidgetKind::PageCustomField, k), 100 + k * 10.0f));
  frame.push_back(region(plain(WidgetKind::PageCustomOk), 200));
  frame.push_back(region(plain(WidgetKind::PageCustomCancel), 210));
  return frame;
}

TEST(FocusRing, TabWrapsAndShiftTabStartsAtTheEnd) {
  ChromeState state;
  state.home_screen = false;
  const auto frame = base_frame();
  const auto ring = focus_ring(state, frame);
  EXPECT_EQ(ring, (std::vector<WidgetId>{kRightToggle, kLeftToggle, kSlider}));

  ChromeState backward = state;
  // With nothing focused yet, a backward step starts at the end of the ring.
  focus_step(backward, frame, true);
  const WidgetId last = *focused_element(backward);
  // Forward from the last element wraps to the first.
  ChromeState forward = state;
  std::vector<WidgetId> visited;
  // The ring has three elements, so the fourth step must land on the first one again.
  for (int k = 0; k < 4; ++k) {
    focus_step(forward, frame, false);
    visited.push_back(*focused_element(forward));
  }
  EXPECT_EQ(visited[0], visited[3]);
  EXPECT_EQ(visited[2], last);
  EXPECT_NE(visited[0], visited[1]);
  EXPECT_NE(visited[1], visited[2]);
}

TEST(FocusRing, NothingToFocus) {
  ChromeState state;
  focus_step(state, {}, false);
  EXPECT_EQ(state.focus, std::nullopt);
  // An open menu takes no keyboard: its layer has no focusable element.
  state.home_screen = false;
  dozu_du::MenuPath path;
  path.depth = 1;
  state.menu.open = path;
  auto frame = base_frame();
  frame.push_back(region(WidgetId::menu_item(path), 300));
  // The frame still contains the toggles and the slider, but they lie beneath the menu, so the
  // ring is empty and a step leaves the focus unset.
  EXPECT_TRUE(focus_ring(state, frame).empty());
  focus_step(state, frame, false);
  EXPECT_EQ(focused_element(state), std::nullopt);
}

TEST(FocusRing, DialogsHoldTheKeyboard) {
  ChromeState state;
  state.home_screen = false;
  // The focus is left on a toolbar tool to show that an open dialog overrides it: the focused
  // element is then read from the dialog's own current field.
  state.focus = tool(dozu_du::ToolId::Bold);
  state.page_dialog = custom_page_group({2, 2, 3, 2, 21, 29.7}, '.');
  const auto frame = with_page_dialog(base_frame());
  EXPECT_EQ(focused_element(state), indexed(WidgetKind::PageCustomField, 0));
  // A base element may not take the keyboard under a modal.
  set_focus(state, kLeftToggle, true);
  EXPECT_EQ(focused_element(state), indexed(WidgetKind::PageCustomField, 0));
  EXPECT_EQ(focus_ring(state, frame).size(), 8u);
  // Starting on field 0, five steps reach field 5 and the sixth reaches OK. Two more pass Cancel
  // and wrap back to field 0.
  for (int k = 0; k < 6; ++k) focus_step(state, frame, false);
  EXPECT_EQ(focused_element(state), plain(WidgetKind::PageCustomOk));
  focus_step(state, frame, false);
  focus_step(state, frame, false);
  EXPECT_EQ(focused_element(state), indexed(WidgetKind::PageCustomField, 0));
  // An index beyond the six fields wraps around instead of being clamped to the last: 9 mod 6 is
  // 3.
  set_focus(state, indexed(WidgetKind::PageCustomField, 9), true);
  EXPECT_EQ(state.page_dialog->focused, 3u);
}

TEST(FocusRing, ParagraphDialogFieldIsTheFocusUntilAButtonIsTabbedTo) {
  ChromeState state;
  state.home_screen = false;
  state.focus = tool(dozu_du::ToolId::Bold);
  state.para_dialog = para_options_group({1, 0, 0, 0}, '.');
  // The helper takes the group by value and returns the changed one, so the result has to be
  // stored back in the state.
  state.para_dialog = para_dialog_focus_field(std::move(*state.para_dialog), 2);
  EXPECT_EQ(focused_element(state), indexed(WidgetKind::ParaDialogField, 2));
  set_focus(state, plain(WidgetKind::ParaDialogOk), false);
  EXPECT_EQ(focused_element(state), plain(WidgetKind::ParaDialogOk));
}

TEST(Overlays, HomeScreenOverlaysCountOnlyOnTheHomeScreen) {
  ChromeState state;
  state.recent_menu = 2;
  state.confirmation = Confirmation{1, "a.docx"};
  auto stack = open_overlays(state);
  EXPECT_EQ(stack.popups, std::vector<dozu_du::PopupKind>{dozu_du::PopupKind::RecentMenu});
  EXPECT_EQ(stack.modal, dozu_du::ModalKind::Confirm);
  // A document opened over them: they no longer hold or block the keyboard.
  state.home_screen = false;
  stack = open_overlays(state);
  EXPECT_TRUE(stack.popups.empty());
  EXPECT_EQ(stack.modal, dozu_du::ModalKind::None);
  set_focus(state, kLeftToggle, true);
  EXPECT_EQ(focused_element(state), kLeftToggle);
  EXPECT_EQ(focus_ring(state, base_frame()).size(), 3u);
}

TEST(Overlays, OrderBottomToTop) {
  ChromeState state;
  dozu_du::MenuPath path;
  path.depth = 1;
  state.menu.open = path;
  state.context_menu_open = true;
  state.color_picker_open = true;
  state.combo.open = viewer::keys::ComboKind::of(viewer::keys::Combo::TextColor);
  state.recent_menu = 0;
  // Two modal panels are open together, but the stack has room for one: the tabs dialog wins over
  // the update panel.
  state.tabs_dialog_open = true;
  state.update_panel_open = true;
  using dozu_du::PopupKind;
  const auto stack = open_overlays(state);
  // The list runs from the bottom popup to the top one. The colour picker comes last, above the
  // combo list, whatever order the fields were set in.
  EXPECT_EQ(stack.popups,
            (std::vector<PopupKind>{PopupKind::Menu, PopupKind::ContextMenu, PopupKind::ComboList,
                                    PopupKind::RecentMenu, PopupKind::ColourPicker}));
  EXPECT_EQ(stack.modal, dozu_du::ModalKind::TabsDialog);
}

TEST(Overlays, CloseAllClearsEveryNoticeAndKeepsAnInstall) {
  ChromeState state;
  state.notices = {{"one", true}, {"two", false}, {"three", false}, {"four", true}};
  state.combo.open = viewer::keys::ComboKind::of(viewer::keys::Combo::Size);
  state.combo.highlight = 4;
  state.size_box.group = font_size_group(24, '.');
  // An edit in progress, "30" typed over the starting size, is dropped along with the box and its
  // preview.
  state.size_box.group->fields[0] = dedi_rareravu::textline_new("30");
  state.size_box.preview.active = true;
  state.para_dialog = para_options_group({1, 0, 0, 0}, '.');
  state.para_line_rule = "exact";
  state.confirmation = Confirmation{};
  state.ruler_drag = true;
  // A waiting update install is the one idle command shown to survive closing; the waiting save
  // further down is cleared.
  state.idle_command = viewer::keys::cmd::plain(viewer::keys::CommandKind::InstallUpdate);
  close_all_overlays(state);
  EXPECT_TRUE(state.notices.empty());
  EXPECT_EQ(state.combo.open, std::nullopt);
  EXPECT_EQ(state.combo.highlight, std::nullopt);
  EXPECT_FALSE(state.size_box.group.has_value());
  EXPECT_FALSE(state.size_box.preview.active);
  EXPECT_FALSE(state.para_dialog.has_value());
  EXPECT_FALSE(state.para_line_rule.has_value());
  EXPECT_FALSE(state.confirmation.has_value());
  EXPECT_FALSE(state.ruler_drag);
  EXPECT_TRUE(state.idle_command.has_value());
  state.idle_command = viewer::keys::cmd::plain(viewer::keys::CommandKind::Save);
  close_all_overlays(state);
  EXPECT_FALSE(state.idle_command.has_value());
}

TEST(Focus, LeavingAFieldCollapsesItsSelectionUnlessKept) {
  ChromeState state;
  state.size_box.group = font_size_group(24, '.');
  dedi_rareravu::textline_select_all(state.size_box.group->fields[0]);
  // The copy starts from the same full selection, so the last argument is the only difference
  // between the two calls.
  ChromeState kept = state;
  leave_focus(kept, plain(WidgetKind::ComboNumberField), true);
  EXPECT_TRUE(kept.size_box.group->fields[0].has_selection());
  leave_focus(state, plain(WidgetKind::ComboNumberField), false);
  EXPECT_FALSE(state.size_box.group->fields[0].has_selection());
  state.home_screen = false;
  set_focus(state, kSlider, true);
  EXPECT_EQ(state.focus_resume, kSlider);
  // Clearing also forgets the element to resume, so the old focus cannot come back later.
  clear_focus(state);
  EXPECT_EQ(state.focus, std::nullopt);
  EXPECT_EQ(state.focus_resume, std::nullopt);
}

}  // namespace
