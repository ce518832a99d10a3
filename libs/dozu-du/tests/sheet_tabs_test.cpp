/*
 * Runs the sheet tab strip from state to pixels. The behaviour tests build a state with tabs_of,
 * send it events through sheet_tabs_update and compare the returned state and outcome. A rename or
 * a drag lives in the state's mode between events, so several tests depend on the order in which
 * events are sent. The layout and paint tests measure with FixedMeasure, which lets the expected
 * coordinates be worked out by hand, and the paint test takes its expected rectangles from
 * sheet_tabs_layout for the same view and strip.
 */
#include "dozu_du/sheet_tabs.hpp"

#include <gtest/gtest.h>

#include "draw_text.hpp"

namespace dozu_du {
namespace {

using namespace tabs_event;
using namespace tabs_outcome;

// Ids are handed out from 1 in list order, so the third name has id 3; the expected outcomes below
// identify sheets by these ids. The result is dereferenced without a check, so a caller must pass
// a list that sheet_tabs_new accepts. Tabs start out visible, and a test that needs hidden ones
// sets the flag on the finished state.
SheetTabsState tabs_of(std::initializer_list<const char*> names, std::uint16_t active = 0,
                       std::uint16_t visible = 10) {
  std::vector<TabEntry> tabs;
  std::uint64_t id = 1;
  for (const char* name : names) tabs.push_back({name, id++, false, std::nullopt});
  return *sheet_tabs_new(std::move(tabs), active, visible);
}

std::vector<std::string> names(const SheetTabsState& s) {
  std::vector<std::string> out;
  for (const TabEntry& t : s.tabs) out.push_back(t.name);
  return out;
}

using Names = std::vector<std::string>;

TEST(SheetTabs, AddSheetPicksAFreeNameAfterTheActiveTab) {
  struct Case {
    std::initializer_list<const char*> names;
    std::uint16_t active;
    Names expected;
    std::uint16_t new_active;
    std::uint64_t id;
  };
  // The numbers fit a search that starts at the tab count plus one. In the second row Sheet2 is
  // free but is not chosen: 2 + 1 = 3 is taken by " sheet3 ", so the name becomes Sheet4. The id
  // is one past the ids 1 and 2 in use, and the new tab becomes the active one.
  const Case cases[] = {
      {{"Sheet1", "Sheet2"}, 0, {"Sheet1", "Sheet3", "Sheet2"}, 1, 3},
      {{"Sheet1", " sheet3 "}, 1, {"Sheet1", " sheet3 ", "Sheet4"}, 2, 3},  // case and spaces ignored
      {{}, 0, {"Sheet1"}, 0, 1},
  };
  for (const Case& c : cases) {
    auto [s, outcome] = sheet_tabs_update(tabs_of(c.names, c.active), AddSheet{});
    EXPECT_EQ(names(s), c.expected);
    EXPECT_EQ(s.active, c.new_active);
    EXPECT_EQ(outcome, SheetTabsOutcome(Added{c.id}));
  }
}

TEST(SheetTabs, RenameRulesAndOutcomes) {
  struct Case {
    std::string typed;
    SheetTabsOutcome outcome;
    bool still_renaming;
  };
  // A rejected name leaves the rename open so that the user can correct it, while an accepted or
  // unchanged one closes it. The limit is 31 characters: 31 pass and 32 are refused. An apostrophe
  // is refused at the start of a name but accepted inside one, and spaces around "Budget 2026" are
  // trimmed before it is stored.
  const Case cases[] = {
      {"   ", Rejected{TabsRejection::EmptyName}, true},
      {"OTHER", Rejected{TabsRejection::DuplicateName}, true},
      {"First", tabs_outcome::Unchanged{}, false},              // its own name, unchanged
      {"first", NameChanged{"first", 1}, false},  // a change of case alone is a rename
      {"  Budget 2026 ", NameChanged{"Budget 2026", 1}, false},
      {std::string(31, 'x'), NameChanged{std::string(31, 'x'), 1}, false},
      {std::string(32, 'x'), Rejected{TabsRejection::NameTooLong}, true},
      {"Q1/Q2", Rejected{TabsRejection::ForbiddenCharacter}, true},
      {"a[1]", Rejected{TabsRejection::ForbiddenCharacter}, true},
      {"what?", Rejected{TabsRejection::ForbiddenCharacter}, true},
      {"'quoted", Rejected{TabsRejection::EdgeApostrophe}, true},
      {"it's", NameChanged{"it's", 1}, false},
      {"Tổng kết", NameChanged{"Tổng kết", 1}, false},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh state that renames "First", which has id 1. The second tab
    // "Other" is there so that "OTHER" collides when case is ignored.
    auto [s, started] = sheet_tabs_update(tabs_of({"First", "Other"}), StartRename{0});
    // This is a reference into s.mode, so replacing its edit changes the state that CommitRename
    // receives. It must not be used once s has been moved into the next update.
    auto& renaming = std::get<tabs_mode::Renaming>(s.mode);
    EXPECT_EQ(renaming.edit.anchor, 0u);  // the whole name selected
    EXPECT_EQ(renaming.edit.caret, 5u);
    renaming.edit = dedi_rareravu::textline_new(c.typed);
    auto [after, outcome] = sheet_tabs_update(std::move(s), CommitRename{});
    EXPECT_EQ(outcome, c.outcome) << c.typed;
    EXPECT_EQ(std::holds_alternative<tabs_mode::Renaming>(after.mode), c.still_renaming) << c.typed;
  }
}

TEST(SheetTabs, PendingRenameSettlesBeforeOtherEvents) {
  // The state s is passed on without std::move in the steps below, because each of them starts
  // again from the same open rename.
  auto [s, o0] = sheet_tabs_update(tabs_of({"A", "B", "C"}), StartRename{0});
  std::get<tabs_mode::Renaming>(s.mode).edit = dedi_rareravu::textline_new("Z");
  // Select commits the rename first and reports it.
  auto [selected, o1] = sheet_tabs_update(s, Select{2});
  // An update returns one outcome. When a pending rename and a selection both take effect, the
  // rename is the one reported, and the selection shows up in the active index alone.
  EXPECT_EQ(o1, SheetTabsOutcome(NameChanged{"Z", 1}));
  EXPECT_EQ(selected.active, 2u);
  // A rejected name keeps the rename open: the event does not act.
  std::get<tabs_mode::Renaming>(s.mode).edit = dedi_rareravu::textline_new("b");
  // The typed "b" matches the existing "B" because case is ignored. Since the commit fails, the
  // selection is dropped and tab 0 stays active; otherwise the user would leave a tab whose typed
  // name was silently lost.
  auto [blocked, o2] = sheet_tabs_update(s, Select{2});
  EXPECT_EQ(o2, SheetTabsOutcome(Rejected{TabsRejection::DuplicateName}));
  EXPECT_EQ(blocked.active, 0u);
  EXPECT_TRUE(std::holds_alternative<tabs_mode::Renaming>(blocked.mode));
  // EndRename drops it anyway and still reports the rejection.
  auto [ended, o3] = sheet_tabs_update(s, EndRename{});
  // EndRename closes the mode even though the name is refused, so the caller learns of the
  // rejection while the old names stay as they were.
  EXPECT_EQ(o3, SheetTabsOutcome(Rejected{TabsRejection::DuplicateName}));
  EXPECT_TRUE(std::holds_alternative<tabs_mode::Idle>(ended.mode));
  EXPECT_EQ(names(ended), (Names{"A", "B", "C"}));
  // Scrolling leaves a pending rename alone.
  auto [scrolled, o4] = sheet_tabs_update(s, ScrollNext{});
  EXPECT_TRUE(std::holds_alternative<tabs_mode::Renaming>(scrolled.mode));
}

TEST(SheetTabs, DraggingMovesTabsAndActiveFollows) {
  struct Case {
    std::vector<SheetTabsEvent> events;
    Names expected;
    std::uint16_t active;
    SheetTabsOutcome last;
  };
  // Tab "B" at index 1 is active at the start, and the active index follows it wherever it lands.
  // Moving "A" from 0 to 2 shifts "B" down to 0, and moving "C" from 2 to 0 pushes it up to 2.
  // Moved carries the sheet id and the final index, so the first row gives id 1 at index 2. A
  // target equal to the starting index counts as unchanged, also after clamping 9 to 2.
  const Case cases[] = {
      {{BeginDrag{0}, DragOver{2}, Drop{}}, {"B", "C", "A"}, 0, Moved{1, 2}},
      {{BeginDrag{0}, Drop{}}, {"A", "B", "C"}, 1, tabs_outcome::Unchanged{}},  // no DragOver
      {{BeginDrag{1}, DragOver{1}, Drop{}}, {"A", "B", "C"}, 1, tabs_outcome::Unchanged{}},
      {{BeginDrag{2}, DragOver{9}, Drop{}}, {"A", "B", "C"}, 1, tabs_outcome::Unchanged{}},  // clamped to the last index
      {{BeginDrag{2}, DragOver{0}, Drop{}}, {"C", "A", "B"}, 2, Moved{3, 0}},
      {{BeginDrag{0}, DragOver{2}, CancelDrag{}, Drop{}}, {"A", "B", "C"}, 1, tabs_outcome::Unchanged{}},
  };
  for (const Case& c : cases) {
    SheetTabsState s = tabs_of({"A", "B", "C"}, 1);
    SheetTabsOutcome outcome;
    // The state is moved into the call and then assigned from the returned pair, so s is valid
    // again before the next event. The outcome is overwritten on each pass, which leaves that of
    // the last event for the comparison. After CancelDrag the mode is idle, and the Drop that
    // follows reports Unchanged.
    for (const SheetTabsEvent& e : c.events) std::tie(s, outcome) = sheet_tabs_update(std::move(s), e);
    EXPECT_EQ(names(s), c.expected);
    EXPECT_EQ(s.active, c.active);
    EXPECT_EQ(outcome, c.last);
    EXPECT_TRUE(std::holds_alternative<tabs_mode::Idle>(s.mode));
  }
}

TEST(SheetTabs, DeletingKeepsAVisibleActiveTab) {
  struct Case {
    std::initializer_list<const char*> names;
    std::vector<bool> hidden;
    std::uint16_t active;
    std::uint16_t remove;
    SheetTabsOutcome outcome;
    std::uint16_t new_active;
  };
  // Deleted carries the id of the removed sheet, not its index: removing index 2 of three reports
  // id 3. With "C" active at 2, removing index 0 leaves "C" active at 1. In the row with "C"
  // hidden, removing "B" would put the hidden tab at index 1, so the active index goes to 0
  // instead. Index 7 is out of range and changes nothing.
  const Case cases[] = {
      {{"A", "B", "C"}, {false, false, false}, 2, 2, Deleted{3}, 1},  // active last tab
      {{"A", "B", "C"}, {false, false, false}, 2, 0, Deleted{1}, 1},  // same sheet, one lower
      {{"A"}, {false}, 0, 0, Rejected{TabsRejection::LastSheet}, 0},
      // The last visible sheet cannot go, even with hidden ones left.
      {{"A", "B"}, {true, false}, 1, 1, Rejected{TabsRejection::LastSheet}, 1},
      {{"A", "B"}, {true, false}, 1, 0, Deleted{1}, 0},
      // Deleting the active tab never leaves a hidden one active.
      {{"A", "B", "C"}, {false, false, true}, 1, 1, Deleted{2}, 0},
      {{"A", "B", "C"}, {false, false, false}, 0, 7, tabs_outcome::Unchanged{}, 0},
  };
  for (const Case& c : cases) {
    SheetTabsState s = tabs_of(c.names, c.active);
    // The flags are set after construction because tabs_of makes visible tabs. In these rows the
    // active tab is itself visible, so the state starts out consistent without another pass
    // through sheet_tabs_new.
    for (std::size_t i = 0; i < c.hidden.size(); ++i) s.tabs[i].hidden = c.hidden[i];
    auto [after, outcome] = sheet_tabs_update(std::move(s), DeleteSheet{c.remove});
    EXPECT_EQ(outcome, c.outcome) << c.remove;
    EXPECT_EQ(after.active, c.new_active) << c.remove;
  }
  // Selecting a hidden sheet does nothing; a new state moves off a hidden active tab.
  SheetTabsState s = tabs_of({"A", "B", "C"}, 0);
  s.tabs[1].hidden = true;
  EXPECT_EQ(sheet_tabs_update(s, Select{1}).first.active, 0u);
  // This list goes straight to sheet_tabs_new, since its correction of a hidden active tab happens
  // during construction and would be missed by setting the flag later.
  std::vector<TabEntry> hidden_first{{"A", 1, true, std::nullopt}, {"B", 2, false, std::nullopt}};
  EXPECT_EQ(sheet_tabs_new(std::move(hidden_first), 0, 1)->active, 1u);
}

TEST(SheetTabs, TabCountsBeyondTheIndexTypeAreRefused) {
  // The entries share one name and one id; the count is what matters here. One tab over the limit
  // is refused at construction, exactly the limit is accepted, and AddSheet on a full state is
  // refused without changing the number of tabs.
  std::vector<TabEntry> many(kMaxSheetTabs + 1, TabEntry{"x", 1, false, std::nullopt});
  EXPECT_EQ(sheet_tabs_new(many, 0, 1).error(), TabsRejection::TooManySheets);
  many.pop_back();
  auto state = sheet_tabs_new(std::move(many), 0, 1);
  ASSERT_TRUE(state);
  const auto [after, outcome] = sheet_tabs_update(std::move(*state), AddSheet{});
  EXPECT_EQ(outcome, SheetTabsOutcome(Rejected{TabsRejection::TooManySheets}));
  EXPECT_EQ(after.tabs.size(), kMaxSheetTabs);
}

TEST(SheetTabs, SelectAndScrollKeepTheActiveTabInView) {
  // Seven tabs with three visible. Selecting 5 scrolls just far enough to show 3, 4 and 5, so
  // scroll is 5 - 3 + 1 = 3. Selecting 1, which lies left of that window, makes it the first
  // visible tab.
  SheetTabsState s = tabs_of({"A", "B", "C", "D", "E", "F", "G"}, 0, 3);
  s = sheet_tabs_update(std::move(s), Select{5}).first;
  EXPECT_EQ(s.scroll, 3u);  // tab 5 becomes the last visible one
  s = sheet_tabs_update(std::move(s), Select{1}).first;
  EXPECT_EQ(s.scroll, 1u);
  s = sheet_tabs_update(std::move(s), ScrollPrev{}).first;
  // The first ScrollPrev goes from 1 to 0 and this second one stays at 0, so the unsigned value
  // does not wrap around.
  s = sheet_tabs_update(std::move(s), ScrollPrev{}).first;
  EXPECT_EQ(s.scroll, 0u);
  for (int i = 0; i < 9; ++i) s = sheet_tabs_update(std::move(s), ScrollNext{}).first;
  EXPECT_EQ(s.scroll, 4u);  // max_scroll = 7 − 3
}

// Layout with the fixed measure: BodyMedium is 18.67 px, characters 8 px.
TEST(SheetTabsLayout, ButtonsTabsAndRest) {
  const FixedMeasure m;
  const SheetTabsState s = tabs_of({"Sheet1", "Sheet2"}, 0);
  const SheetTabsView view{std::nullopt, s};
  const SheetTabsLayout l = sheet_tabs_layout(view, {0.0f, 0.0f, 600.0f, 32.0f}, m);
  // The buttons are squares of the strip height with 4 px between them, a step of 36. The fourth
  // therefore starts at 3 × 36 = 108 and ends at 140, and the tabs begin 4 px later at 144.
  EXPECT_EQ(l.add, (Rect{0.0f, 0.0f, 32.0f, 32.0f}));
  EXPECT_EQ(l.next, (Rect{108.0f, 0.0f, 140.0f, 32.0f}));
  ASSERT_EQ(l.slots.size(), 2u);
  // Active tab: 2 × 12 + 48 + 18.67 menu; the other 24 + 48.
  EXPECT_FLOAT_EQ(l.slots[0].rect.x0, 144.0f);
  EXPECT_FLOAT_EQ(l.slots[0].rect.width(), 24.0f + 48.0f + 56.0f / 3.0f);
  ASSERT_TRUE(l.slots[0].menu);
  EXPECT_FLOAT_EQ(l.slots[0].menu->width(), 56.0f / 3.0f);
  EXPECT_EQ(l.slots[1].rect.width(), 72.0f);
  EXPECT_FALSE(l.slots[1].menu);
  EXPECT_FLOAT_EQ(l.rest.x0, l.tab_area.x1 + 4.0f);
  // Too low for the font: nothing, the whole strip is the rest.
  const SheetTabsLayout low = sheet_tabs_layout(view, {0.0f, 0.0f, 600.0f, 18.0f}, m);
  EXPECT_TRUE(low.slots.empty());
  EXPECT_FALSE(low.add);
  EXPECT_EQ(low.rest, (Rect{0.0f, 0.0f, 600.0f, 18.0f}));
  // Room for two buttons only.
  const SheetTabsLayout narrow = sheet_tabs_layout(view, {0.0f, 0.0f, 70.0f, 32.0f}, m);
  EXPECT_TRUE(narrow.add && narrow.list);
  EXPECT_FALSE(narrow.prev || narrow.next);
}

TEST(SheetTabsLayout, NarrowViewportDropsTabsWhoseContentIsTooSmall) {
  const FixedMeasure m;
  // Four buttons end at 140 and the tabs start at 144; a strip to 174 leaves
  // avail 30, maxw 19.8: an inactive tab (no room for text, so "…") is 19.8
  // wide, the active one's menu button leaves 1.13.
  const Rect strip{0.0f, 0.0f, 174.0f, 32.0f};
  const SheetTabsState inactive = tabs_of({"A", "B"}, 1);
  // Tab 0 is inactive and gets the one slot. Tab 1 is active and needs its menu button, so it is
  // left out rather than drawn too small.
  const SheetTabsLayout shown = sheet_tabs_layout({std::nullopt, inactive}, strip, m);
  ASSERT_EQ(shown.slots.size(), 1u);
  EXPECT_EQ(shown.slots[0].index, 0u);
  EXPECT_EQ(shown.slots[0].label, "…");
  const SheetTabsState active = tabs_of({"A"}, 0);
  EXPECT_TRUE(sheet_tabs_layout({std::nullopt, active}, strip, m).slots.empty());
  // A long name is fitted with "…".
  const SheetTabsState wide = tabs_of({"Quarterly results for the northern region"}, 0);
  const SheetTabsLayout fitted = sheet_tabs_layout({std::nullopt, wide}, {0.0f, 0.0f, 500.0f, 32.0f}, m);
  ASSERT_EQ(fitted.slots.size(), 1u);
  EXPECT_TRUE(fitted.slots[0].label.ends_with("…"));
}

TEST(SheetTabsLayout, ScrolledToTheEndTheLastTabMeetsTheRightEdge) {
  const FixedMeasure m;
  SheetTabsState s = tabs_of({"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"}, 4, 2);
  // With five tabs and two visible, 5 - 2 = 3 is the largest scroll. Full widths are 4 × 56 +
  // 74.67 = 298.67 px before gaps, more than the 256 px after the buttons, so the tabs cannot be
  // shown whole side by side.
  s.scroll = 3;
  const SheetTabsLayout l = sheet_tabs_layout({std::nullopt, s}, {0.0f, 0.0f, 400.0f, 32.0f}, m);
  ASSERT_FALSE(l.slots.empty());
  EXPECT_EQ(l.slots.back().index, 4u);
  EXPECT_FLOAT_EQ(l.slots.back().rect.x1, l.tab_area.x1);
  for (const TabSlot& slot : l.slots) EXPECT_GE(slot.rect.x0, l.tab_area.x0 - 0.5f);
}

TEST(SheetTabsPaint, DragMarkerRenameFieldAndRegions) {
  const FixedMeasure m;
  // BeginDrag and DragOver are sent without a Drop, so the state is painted in the middle of a
  // drag, with the tabs still in their old order.
  auto [dragging, o] = sheet_tabs_update(tabs_of({"A", "B", "C"}, 0), BeginDrag{0});
  dragging = sheet_tabs_update(std::move(dragging), DragOver{2}).first;
  Frame frame = frame_start(std::nullopt);
  const Rect rest = sheet_tabs_paint({std::nullopt, dragging}, frame, {0.0f, 0.0f, 600.0f, 32.0f}, m);
  const auto commands = testing::commands_text(frame);
  const SheetTabsLayout l = sheet_tabs_layout({std::nullopt, dragging}, {0.0f, 0.0f, 600.0f, 32.0f}, m);
  EXPECT_EQ(rest, l.rest);
  // The marker sits on the right edge of the target tab (moving right).
  const float edge = l.slots[2].rect.x1;
  // The marker is the last command, so it is drawn over the tabs. It is 2 px wide and centred on
  // the edge.
  EXPECT_EQ(commands.back(), fmt::format("Rect [{} 0 {} 32] Accent r=0", edge - 1.0f, edge + 1.0f));
  // The dragged tab is veiled.
  EXPECT_NE(std::find(commands.begin(), commands.end(),
                      fmt::format("StateLayer {} Text Pressed r=0", testing::rect_short(l.slots[0].rect))),
            commands.end());
  std::vector<WidgetId> ids;
  for (const HitRegion& region : frame.regions) ids.push_back(region.id);
  // Regions are recorded from left to right, with a tab before its own menu button. Tab 0 is
  // active and is the one with a Menu region.
  const std::vector<WidgetId> expected = {
      WidgetId::sheet_tab({SheetTabKind::Add, 0}),  WidgetId::sheet_tab({SheetTabKind::List, 0}),
      WidgetId::sheet_tab({SheetTabKind::Prev, 0}), WidgetId::sheet_tab({SheetTabKind::Next, 0}),
      WidgetId::sheet_tab({SheetTabKind::Tab, 0}),  WidgetId::sheet_tab({SheetTabKind::Menu, 0}),
      WidgetId::sheet_tab({SheetTabKind::Tab, 1}),  WidgetId::sheet_tab({SheetTabKind::Tab, 2}),
  };
  EXPECT_EQ(ids, expected);

  auto [renaming, o2] = sheet_tabs_update(tabs_of({"Sheet1"}, 0), StartRename{0});
  Frame rename_frame = frame_start(std::nullopt);
  sheet_tabs_paint({std::nullopt, renaming, nullptr, nullptr, nullptr, nullptr, nullptr, true}, rename_frame,
                   {0.0f, 0.0f, 600.0f, 32.0f}, m);
  const SheetTabsLayout rl = sheet_tabs_layout({std::nullopt, renaming}, {0.0f, 0.0f, 600.0f, 32.0f}, m);
  ASSERT_TRUE(rl.rename_field);
  // The field is one text line of 18.67 px plus 8 px in height.
  EXPECT_FLOAT_EQ(rl.rename_field->height(), 56.0f / 3.0f + 8.0f);
  const auto rename_commands = testing::commands_text(rename_frame);
  EXPECT_NE(
      std::find(rename_commands.begin(), rename_commands.end(),
                fmt::format("Rect {} ElevatedSurfaceBackground r=4", testing::rect_short(*rl.rename_field))),
      rename_commands.end());
  // The field shows the name as text with its selection.
  EXPECT_TRUE(std::any_of(rename_commands.begin(), rename_commands.end(),
                          [](const std::string& c) { return c.find("'Sheet1'") != std::string::npos; }));
}

}  // namespace
}  // namespace dozu_du
