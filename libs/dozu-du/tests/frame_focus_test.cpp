/*
 * Checks how widget ids take part in focus handling, in the reporting of overlapping hit regions
 * and in text output. For focus, ids pass through focus_list_add into a candidate list that
 * focus_order_sorted puts in order, while widget_id_focus_class gives the key of a single id. The
 * layer tests set up an OverlayStack of popups and a modal and ask which ids may hold focus and
 * which layer is on top. The overlap tests hand a region list to frame_regions_in and expect one
 * pair of ids for a reported clash. Fixtures are local to each test, so no state passes between
 * them.
 */
#include "dozu_du/frame_focus.hpp"

#include <gtest/gtest.h>

namespace dozu_du {
namespace {

WidgetId find(FindKind kind) { return WidgetId::find({kind, 0}); }
WidgetId menu(std::uint8_t depth, std::array<std::uint8_t, 4> idx) {
  return WidgetId::menu_item({depth, idx});
}

// The ids are registered far from their sorted order: the zoom slider goes in first and must come
// out last, and the sidebar toggle goes in near the end and must come out first. A result that
// merely kept registration order would fail.
TEST(FocusOrder, BaseLayerSortsSideControlsFindPanelPreferencesAndZoom) {
  std::vector<FocusCandidate> candidates;
  // Where registration order has to decide, the order in this list matters: Pages stands before
  // Outline here and must do so in the result as well. Swapping the two changes what the test
  // expects.
  const std::vector<WidgetId> registered = {
      WidgetId::status(StatusId::ZoomSlider),
      WidgetId::pref({PrefKind::ThemeDark, {}, 0}),
      WidgetId::sidebar_tab(SidebarTabId::Pages),
      find(FindKind::ScopeNoHf),
      find(FindKind::ScopeSelection),
      find(FindKind::ScopeAll),
      find(FindKind::More),
      find(FindKind::ReplaceAll),
      find(FindKind::ToggleKeepCase),
      find(FindKind::ReplaceField),
      find(FindKind::ToggleMarks),
      find(FindKind::ToggleWord),
      find(FindKind::ToggleCase),
      find(FindKind::Expand),
      find(FindKind::FindField),
      WidgetId::pref({PrefKind::LangEn, {}, 0}),
      WidgetId::sidebar_toggle(Side::Right),
      WidgetId::sidebar_tab(SidebarTabId::Outline),
      find(FindKind::Hit),                     // not focusable
      WidgetId::grid({GridHitKind::Cell, 0}),  // not focusable
  };
  // The return value is ignored because refusal shows up in the result: 20 ids are offered, the
  // last two are turned away, and 18 remain to be sorted.
  for (const WidgetId& id : registered) focus_list_add(id, candidates);
  const std::vector<WidgetId> want = {
      WidgetId::sidebar_toggle(Side::Right),
      find(FindKind::FindField),
      find(FindKind::Expand),
      find(FindKind::ToggleCase),
      find(FindKind::ToggleWord),
      find(FindKind::ToggleMarks),
      find(FindKind::ReplaceField),
      find(FindKind::ToggleKeepCase),
      find(FindKind::ReplaceAll),
      find(FindKind::More),
      find(FindKind::ScopeAll),
      find(FindKind::ScopeSelection),
      find(FindKind::ScopeNoHf),
      WidgetId::sidebar_tab(SidebarTabId::Pages),  // registration order among equal keys
      WidgetId::sidebar_tab(SidebarTabId::Outline),
      WidgetId::pref({PrefKind::ThemeDark, {}, 0}),
      WidgetId::pref({PrefKind::LangEn, {}, 0}),
      WidgetId::status(StatusId::ZoomSlider),
  };
  EXPECT_EQ(focus_order_sorted(candidates), want);
}

// focus_list_add answers with the id it stored, or nullopt when it stored nothing, so a caller can
// tell from the result whether the widget became a candidate.
TEST(FocusOrder, AddingRefusesDuplicatesUnfocusableIdsAndNone) {
  std::vector<FocusCandidate> candidates;
  const WidgetId ok = WidgetId::plain(WidgetKind::ConfirmOk);
  EXPECT_EQ(focus_list_add(ok, candidates), ok);
  EXPECT_EQ(focus_list_add(ok, candidates), std::nullopt);
  EXPECT_EQ(focus_list_add(WidgetId::grid({GridHitKind::Cell, 0}), candidates), std::nullopt);
  EXPECT_EQ(focus_list_add(std::nullopt, candidates), std::nullopt);
  // Focusability depends on the id inside a kind, not on the kind alone: the Zoom status item is
  // refused here, while ZoomSlider of the same kind is accepted in the ordering test.
  EXPECT_EQ(focus_list_add(WidgetId::status(StatusId::Zoom), candidates), std::nullopt);
  // This has to be an ASSERT, since the next line indexes the vector and must not run on an empty
  // one. Five adds leave one entry, whose seq is 0 as the first one accepted.
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].seq, 0u);
}

// For an indexed field the third member of the key is the field's own index, so ParaDialogField 3
// gives 3 and PageCustomField 2 gives 2. Buttons have no index and carry a fixed number there,
// such as 5 for ParaDialogCancel. Ids of one dialog agree in the last member: 4 for both paragraph
// dialog ids, 5 for both custom page ids.
TEST(FocusKeys, DialogFieldsTakeTheirIndexAsOrder) {
  struct Case {
    WidgetId id;
    std::optional<FocusKey> want;
  };
  // The last three rows have no key at all: a row of the tabs dialog gets none although the
  // dialog's Remove button does, so being part of a dialog is not enough.
  const Case cases[] = {
      {WidgetId::indexed(WidgetKind::ParaDialogField, 3), FocusKey{0, 1, 3, true, 4}},
      {WidgetId::plain(WidgetKind::ParaDialogCancel), FocusKey{0, 0, 5, true, 4}},
      {WidgetId::indexed(WidgetKind::PageCustomField, 2), FocusKey{0, 1, 2, true, 5}},
      {WidgetId::plain(WidgetKind::PageCustomOk), FocusKey{0, 0, 6, true, 5}},
      {WidgetId::plain(WidgetKind::ComboSearch), FocusKey{1, 1, 0, true, 3}},
      {WidgetId::plain(WidgetKind::TabsDialogRemove), FocusKey{0, 0, 3, true, 6}},
      {WidgetId::plain(WidgetKind::UpdateSecondary), FocusKey{0, 0, 1, true, 7}},
      {WidgetId::plain(WidgetKind::ConfirmCancel), FocusKey{0, 0, 1, true, 8}},
      {WidgetId::indexed(WidgetKind::TabsDialogRow, 1), std::nullopt},
      {WidgetId::tool(ToolId::Bold), std::nullopt},
      {WidgetId::plain(WidgetKind::RulerH), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(widget_id_focus_class(c.id), c.want) << widget_id_text(c.id);
}

// One stack is taken through three states: combo list over dialog, dialog alone, nothing open. The
// order of the mutations matters, because each block of expectations relies on what the previous
// step closed.
TEST(FocusLayers, AComboAboveADialogHoldsTheFocusUntilItCloses) {
  OverlayStack overlays{{PopupKind::ComboList}, ModalKind::ParaDialog};
  const WidgetId field = WidgetId::indexed(WidgetKind::ParaDialogField, 0);
  const WidgetId search = WidgetId::plain(WidgetKind::ComboSearch);
  // widget_id_traits answers whether the id may hold focus under the given stack. While the combo
  // list is open, its search field may, and both the dialog below and the base layer may not.
  EXPECT_TRUE(widget_id_traits(overlays, search));
  EXPECT_FALSE(widget_id_traits(overlays, field));
  EXPECT_FALSE(widget_id_traits(overlays, WidgetId::sidebar_toggle(Side::Left)));
  // widget_id_in_group also takes a layer and is true only when that layer is the top one, so the
  // same dialog field fails here and passes once the popup is gone.
  EXPECT_TRUE(widget_id_in_group(overlays, FocusLayer::Popup, 2, search));
  EXPECT_FALSE(widget_id_in_group(overlays, FocusLayer::Modal, 0, field));
  // Closing the popup hands focus to the dialog and not to the base layer, which stays shut out
  // until the modal is cleared too. The search field loses its right to focus together with its
  // list.
  overlays.popups.clear();
  EXPECT_TRUE(widget_id_traits(overlays, field));
  EXPECT_FALSE(widget_id_traits(overlays, search));
  EXPECT_TRUE(widget_id_in_group(overlays, FocusLayer::Modal, 0, field));
  EXPECT_FALSE(widget_id_in_group(overlays, FocusLayer::Base, 0, WidgetId::sidebar_toggle(Side::Left)));
  overlays.modal = ModalKind::None;
  EXPECT_TRUE(widget_id_traits(overlays, WidgetId::sidebar_toggle(Side::Left)));
  EXPECT_TRUE(widget_id_in_group(overlays, FocusLayer::Base, 0, WidgetId::sidebar_toggle(Side::Left)));
}

// A menu differs from a combo list: it takes no focus itself and does not keep the base layer from
// having it.
TEST(FocusLayers, MenusNeverHoldFocusAndTheTopPopupDecides) {
  const OverlayStack menu_open{{PopupKind::Menu}, ModalKind::None};
  EXPECT_FALSE(widget_id_traits(menu_open, menu(1, {0, 0, 0, 0})));
  // The base layer still accepts focus under a menu, but is not the top layer.
  EXPECT_TRUE(widget_id_traits(menu_open, WidgetId::sidebar_toggle(Side::Left)));
  EXPECT_FALSE(widget_id_in_group(menu_open, FocusLayer::Base, 0, WidgetId::sidebar_toggle(Side::Left)));
  // The two questions part ways here: the menu item belongs to the top layer and still may not
  // hold focus, as the first expectation shows.
  EXPECT_TRUE(widget_id_in_group(menu_open, FocusLayer::Popup, 0, menu(1, {0, 0, 0, 0})));
  // The last element of popups is the topmost one. With the picker listed after the combo list,
  // the picker's hex field may hold focus and the combo's search field may not.
  const OverlayStack picker_over_combo{{PopupKind::ComboList, PopupKind::ColourPicker}, ModalKind::None};
  EXPECT_TRUE(widget_id_traits(picker_over_combo, WidgetId::plain(WidgetKind::PickerHex)));
  EXPECT_FALSE(widget_id_traits(picker_over_combo, WidgetId::plain(WidgetKind::ComboSearch)));
  // Step buttons of a combo's number field belong to the base layer.
  EXPECT_FALSE(widget_id_traits(picker_over_combo, WidgetId::plain(WidgetKind::ComboNumberInc)));
}

TEST(FocusOverlap, AllowedAndReportedPairs) {
  struct Case {
    WidgetId a, b;
    bool reported;
  };
  // Menu items clash when they have the same depth and the same parent: at depth 2, {1, 2} and {1,
  // 3} both hang below entry 1 and are reported, while {1, 2} and {2, 3} are not. A toast may
  // overlap the close button with its own index in either order, but not that of another toast. A
  // context menu item may lie over or under the other control.
  const Case cases[] = {
      {menu(1, {0, 0, 0, 0}), menu(1, {1, 0, 0, 0}), true},
      {menu(1, {0, 0, 0, 0}), menu(2, {0, 3, 0, 0}), false},
      {menu(2, {1, 2, 0, 0}), menu(2, {1, 3, 0, 0}), true},
      {menu(2, {1, 2, 0, 0}), menu(2, {2, 3, 0, 0}), false},
      {WidgetId::indexed(WidgetKind::Toast, 1), WidgetId::indexed(WidgetKind::ToastClose, 2), true},
      {WidgetId::indexed(WidgetKind::Toast, 1), WidgetId::indexed(WidgetKind::ToastClose, 1), false},
      {WidgetId::indexed(WidgetKind::ToastClose, 1), WidgetId::indexed(WidgetKind::Toast, 1), false},
      {WidgetId::indexed(WidgetKind::ContextMenuItem, 0), WidgetId::plain(WidgetKind::UpdatePrimary), false},
      {WidgetId::plain(WidgetKind::ConfirmOk), WidgetId::indexed(WidgetKind::ContextMenuItem, 0), false},
      {WidgetId::plain(WidgetKind::RulerV), WidgetId::ruler_handle({RulerHandleKind::Tab, 2}), false},
      {WidgetId::grid({GridHitKind::Cell, 0}), WidgetId::grid({GridHitKind::ColEdge, 4}), false},
      {WidgetId::indexed(WidgetKind::Floating, 9), WidgetId::grid({GridHitKind::Cell, 0}), false},
      {WidgetId::plain(WidgetKind::ConfirmOk), WidgetId::plain(WidgetKind::ConfirmCancel), true},
  };
  for (const Case& c : cases) {
    // The two rectangles share the square from 5 to 10 on both axes, so geometry is the same in
    // each case and only the ids decide the outcome.
    const std::vector<HitRegion> regions = {{{0, 0, 10, 10}, c.a}, {{5, 5, 15, 15}, c.b}};
    const auto pairs = frame_regions_in(regions, 0, c.a);
    EXPECT_EQ(pairs.size(), c.reported ? 1u : 0u) << widget_id_text(c.a) << " / " << widget_id_text(c.b);
  }
}

// The index argument is 1, so the search starts after region 0. That region covers the same
// rectangle as the one asked about and would add a second pair if it were looked at.
TEST(FocusOverlap, OnlyPositiveAreaOverlapsOfValidLaterRegionsCount) {
  const WidgetId a = WidgetId::plain(WidgetKind::ConfirmOk);
  const WidgetId b = WidgetId::plain(WidgetKind::ConfirmCancel);
  const std::vector<HitRegion> regions = {
      {{0, 0, 10, 10}, b},   // earlier: not looked at
      {{0, 0, 10, 10}, a},   // A
      {{10, 0, 20, 10}, b},  // touching edge
      {{5, 5, 5, 8}, b},     // invalid
      {{9, 9, 30, 30}, b},   // overlapping
  };
  // Only the last region counts: it shares the 1 by 1 square from 9 to 10 with the rectangle asked
  // about. The touching one shares an edge of zero area.
  const auto pairs = frame_regions_in(regions, 1, a);
  ASSERT_EQ(pairs.size(), 1u);
  // The id that was asked about comes first in the pair, the later region's id second.
  EXPECT_EQ(pairs[0], std::make_pair(a, b));
}

TEST(WidgetIds, EqualityAndTextForms) {
  EXPECT_TRUE(widget_id_eq(WidgetId::find({FindKind::Hit, 3}), WidgetId::find({FindKind::Hit, 3})));
  EXPECT_FALSE(widget_id_eq(WidgetId::find({FindKind::Hit, 3}), WidgetId::find({FindKind::Hit, 4})));
  // Equal indexes do not make equal ids; the kind is compared as well.
  EXPECT_FALSE(
      widget_id_eq(WidgetId::indexed(WidgetKind::Toast, 1), WidgetId::indexed(WidgetKind::ToastClose, 1)));
  struct Case {
    WidgetId id;
    const char* text;
  };
  // A number is printed only for kinds that use it: Hit shows its 3, while More drops the stored
  // 0, and HeadingSize(2) stands against a bare Paper. A menu path prints its four entries
  // whatever the depth. Floating 70000 exceeds 65535, so the index must not be narrowed to 16
  // bits.
  const Case cases[] = {
      {WidgetId::tool(ToolId::SheetHideToolbar), "Tool(SheetHideToolbar)"},
      {WidgetId::find({FindKind::Hit, 3}), "Find(Hit(3))"},
      {WidgetId::find({FindKind::More, 0}), "Find(More)"},
      {WidgetId::menu_item({1, {0, 3, 0, 0}}), "MenuItem(MenuPath { depth: 1, idx: [0, 3, 0, 0] })"},
      {WidgetId::pref({PrefKind::Pick, {DocDefaultsKind::HeadingSize, 2}, 0}), "Pref(Pick(HeadingSize(2)))"},
      {WidgetId::pref({PrefKind::Pick, {DocDefaultsKind::Paper, 0}, 0}), "Pref(Pick(Paper))"},
      {WidgetId::pref({PrefKind::DeriveSwatch, {}, 7}), "Pref(DeriveSwatch(7))"},
      {WidgetId::sheet_tab({SheetTabKind::ListItem, 12}), "SheetTab(ListItem(12))"},
      {WidgetId::grid({GridHitKind::Corner, 0}), "Grid(Corner)"},
      {WidgetId::indexed(WidgetKind::Floating, 70000), "Floating(70000)"},
      {WidgetId::plain(WidgetKind::PickerSv), "PickerSv"},
      {WidgetId::splitter(Side::Right), "Splitter(Right)"},
      {WidgetId::inspector({InspectorKind::Swatch, 4}), "Inspector(Swatch(4))"},
      {WidgetId::ruler_handle({RulerHandleKind::MarginL, 0}), "RulerHandle(MarginL)"},
  };
  for (const Case& c : cases) EXPECT_EQ(widget_id_text(c.id), c.text);
  // The pick must survive the trip into the id and back out through pref_id(). The parentheses
  // around the expected value are needed because the preprocessor would otherwise split the macro
  // argument at the comma inside the braces.
  EXPECT_EQ(WidgetId::pref({PrefKind::Pick, {DocDefaultsKind::HeadingColorLevel, 3}, 0}).pref_id().pick,
            (DocDefaultsPick{DocDefaultsKind::HeadingColorLevel, 3}));
}

}  // namespace
}  // namespace dozu_du
