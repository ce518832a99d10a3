/*
 * Checks how list styles are written as short text keys, remembered, and applied from the bullets
 * and numbering buttons. A style, given as family plus index, becomes a key such as "b3"; keys sit
 * newest first in two recent lists; a toggle reads the front key to decide which style to apply.
 * The early tests work on plain values, while the two fixtures go through the stored settings and
 * the last one also edits a real document. In those fixtures each step builds on the state left by
 * the one before, so their order matters.
 */
#include "viewer/ui/list_actions.hpp"

#include <gtest/gtest.h>

#include <velm_test_support/temp_home.hpp>

#include <velm_doc/numbering_ops.hpp>

#include "viewer/settings/settings.hpp"

namespace {

using namespace viewer::ui;
namespace settings = viewer::settings;
using velm_doc::ListFamily;

// A key is one lower-case family letter followed by a decimal index that has to fit in 0 to 255,
// so "m255" parses and "b256" does not. Parsing tolerates a plus sign and leading zeros: "b+12"
// gives index 12 and "m007" gives 7. It does not check that the family has such a style: "b0"
// parses here, yet applying bullet style 0 is refused in the document test below.
TEST(ListStyleKey, Parse) {
  struct Case {
    const char* text;
    std::optional<ListKind> kind;
  };
  // The non-ASCII row is split into two string literals on purpose: a hex escape takes in every
  // hex digit after it, so a "1" in the same literal would become part of the last escape.
  const Case cases[] = {
      {"b0", ListKind{ListFamily::Bullets, 0}},
      {"b+12", ListKind{ListFamily::Bullets, 12}},
      {"m255", ListKind{ListFamily::Multilevel, 255}},
      {"m007", ListKind{ListFamily::Multilevel, 7}},
      {"n3", ListKind{ListFamily::Numbered, 3}},
      {"b256", std::nullopt},
      {"b", std::nullopt},
      {"b-1", std::nullopt},
      {"x3", std::nullopt},
      {"b+", std::nullopt},
      {"b1a", std::nullopt},
      {"", std::nullopt},
      {"B1", std::nullopt},
      {"\xc3\xb1"
       "1",
       std::nullopt},
      {"n 1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_list_style_key(c.text), c.kind) << c.text;
  // The round trip starts from the kind, because several spellings can parse to one kind and text
  // to kind to text need not give the same text back.
  for (const ListKind kind : {ListKind{ListFamily::Numbered, 8}, ListKind{ListFamily::Bullets, 0},
                              ListKind{ListFamily::Multilevel, 255}})
    EXPECT_EQ(parse_list_style_key(list_style_key(kind)), kind);
}

TEST(RecentListStyles, MostRecentFirstWithoutRepeatsAtMostFive) {
  settings::RecentLists lists;
  // Recording 3, 1, 5 gives b5, b1, b3; the second 3 moves the existing entry to the front instead
  // of adding another, leaving b3, b5, b1.
  for (const std::uint8_t n : {3, 1, 5, 3}) lists = with_recent_style(lists, {ListFamily::Bullets, n});
  EXPECT_EQ(lists.bullets, (std::vector<std::string>{"b3", "b5", "b1"}));
  EXPECT_TRUE(lists.numbering.empty());
  // Numbered and multilevel styles share the numbering list and its limit of five. Six numbered
  // styles leave n6 down to n2, then m2 goes in front and pushes n2 out.
  for (const std::uint8_t n : {1, 2, 3, 4, 5, 6}) lists = with_recent_style(lists, {ListFamily::Numbered, n});
  lists = with_recent_style(lists, {ListFamily::Multilevel, 2});
  EXPECT_EQ(lists.numbering, (std::vector<std::string>{"m2", "n6", "n5", "n4", "n3"}));
}

TEST(RecentListStyles, RoundTripThroughUiJson) {
  settings::Settings record;
  record.recent_lists = with_recent_style(record.recent_lists, {ListFamily::Bullets, 4});
  record.recent_lists = with_recent_style(record.recent_lists, {ListFamily::Multilevel, 1});
  // An optional field unrelated to lists is filled too, so the whole-record comparison below also
  // covers a value outside the recent lists.
  record.doc_defaults.paper_custom = std::array<std::uint32_t, 2>{9000, 12000};
  const auto back = settings::parse_settings(settings::settings_text(record));
  // Stops the test on a parse error, since the lines below dereference the result. The message
  // reads the error only when the assertion fails.
  ASSERT_TRUE(back.has_value()) << settings::display(back.error());
  EXPECT_EQ(*back, record);
  EXPECT_EQ(back->recent_lists.bullets, std::vector<std::string>{"b4"});
}

// Adds nothing to its base. The exact one-entry comparisons in its test need settings that start
// without recent styles.
class RecentListFile : public velm_test_support::TempHomeTest {};

TEST_F(RecentListFile, RecordedStyleIsSavedAndReadBack) {
  settings::record_list_style(list_style_key({ListFamily::Bullets, 2}));
  // No settings object is passed between the two calls, so the second has to keep what the first
  // one stored; the loaded record must show both.
  settings::record_list_style(list_style_key({ListFamily::Numbered, 7}));
  const settings::Settings loaded = settings::load_ui_settings();
  EXPECT_EQ(loaded.recent_lists.bullets, std::vector<std::string>{"b2"});
  EXPECT_EQ(loaded.recent_lists.numbering, std::vector<std::string>{"n7"});
  // No list at the caret and the bullets button pressed: the toggle takes the newest stored bullet
  // key, b2, instead of the default bullet style 1.
  const auto toggle = toggle_list_kind(std::nullopt, true, loaded.recent_lists);
  EXPECT_EQ(toggle.kind, ListToggle::Kind::Apply);
  EXPECT_EQ(toggle.style, (ListKind{ListFamily::Bullets, 2}));
}

// The caret state has three values: no list, a bullet level, or a list level that is not a bullet.
// Pressing the button that matches the caret's list gives Remove; otherwise the front key of that
// button's recent list is applied, or style 1 of the family when the list is empty.
TEST(ListToggle, Decisions) {
  settings::RecentLists recent;
  recent.bullets = {"b3"};
  // Newest first, so the numbering button picks the multilevel m2 and leaves n1 alone.
  recent.numbering = {"m2", "n1"};
  struct Case {
    const char* what;
    std::optional<bool> caret_list_is_bullet;
    bool bullets;
    const settings::RecentLists* recent;
    ListToggle result;
  };
  const settings::RecentLists empty;
  settings::RecentLists unreadable;
  // An entry that does not parse as a key. The expected result is a default ListToggle, not the
  // fallback to style 1 that an empty list gets.
  unreadable.numbering = {"q1"};
  const Case cases[] = {
      {"numbering, no list, nothing stored: the library's first numbering",
       std::nullopt,
       false,
       &empty,
       {ListToggle::Kind::Apply, {ListFamily::Numbered, 1}}},
      {"bullets, nothing stored: the library's first bullets",
       false,
       true,
       &empty,
       {ListToggle::Kind::Apply, {ListFamily::Bullets, 1}}},
      {"bullets on a bullet list", true, true, &recent, {ListToggle::Kind::Remove, {}}},
      {"bullets on a numbered list",
       false,
       true,
       &recent,
       {ListToggle::Kind::Apply, {ListFamily::Bullets, 3}}},
      {"numbering on a level without definition", false, false, &recent, {ListToggle::Kind::Remove, {}}},
      {"numbering applies the multilevel style",
       std::nullopt,
       false,
       &recent,
       {ListToggle::Kind::Apply, {ListFamily::Multilevel, 2}}},
      {"unreadable key", std::nullopt, false, &unreadable, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toggle_list_kind(c.caret_list_is_bullet, c.bullets, *c.recent), c.result) << c.what;
}

TEST(ListLibraries, EntriesFromTheListTemplates) {
  const auto numbering = numbering_library_choices();
  // Eight templates behind one default entry, which makes the position of a numbering entry equal
  // to its style index. The bullet library has no such leading entry, so there position k holds
  // style k + 1.
  ASSERT_EQ(numbering.size(), 9u);
  EXPECT_EQ(numbering[0], NumberingLibraryEntry{});
  EXPECT_EQ(numbering[8].style, (ListKind{ListFamily::Numbered, 8}));
  const std::array<std::array<const char*, 3>, 8> markers = {{{"1.", "2.", "3."},
                                                              {"1)", "2)", "3)"},
                                                              {"I.", "II.", "III."},
                                                              {"A.", "B.", "C."},
                                                              {"a)", "b)", "c)"},
                                                              {"a.", "b.", "c."},
                                                              {"i.", "ii.", "iii."},
                                                              {"1.", "2.", "3."}}};
  // markers[0] belongs to numbering[1]. The first and last templates show the same three markers
  // and can only be told apart by their style.
  for (std::size_t k = 0; k < markers.size(); ++k) {
    for (std::size_t n = 0; n < 3; ++n) EXPECT_EQ(numbering[k + 1].markers[n], markers[k][n]) << k;
    EXPECT_EQ(numbering[k + 1].marker_font, std::nullopt);
  }
  const auto bullets = bullet_library();
  ASSERT_EQ(bullets.size(), 7u);
  const std::array<const char*, 7> fonts = {"Symbol",    "Courier New", "Wingdings", "Symbol",
                                            "Wingdings", "Wingdings",   "Wingdings"};
  for (std::size_t k = 0; k < bullets.size(); ++k) {
    EXPECT_EQ(bullets[k].style, (ListKind{ListFamily::Bullets, static_cast<std::uint8_t>(k + 1)}));
    EXPECT_EQ(bullets[k].marker_font, fonts[k]) << k;
    EXPECT_FALSE(bullets[k].markers[0].empty()) << k;
    // Numbering markers count up over the three sample levels or lines, while a bullet repeats, so
    // the first and third have to match.
    EXPECT_EQ(bullets[k].markers[0], bullets[k].markers[2]) << k;
  }
  EXPECT_EQ(bullets[0].markers, bullets[3].markers);
  EXPECT_EQ(bullets[1].markers[0], "o");
}

}  // namespace

namespace {

constexpr std::string_view kTwoParagraphs =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
    "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p></w:body></w:document>";

class ListActionsOnADocument : public velm_test_support::TempHomeTest {};

TEST_F(ListActionsOnADocument, ApplyToggleAndRemember) {
  auto loaded = velm_doc::doc_from_xml(std::string(kTwoParagraphs));
  ASSERT_TRUE(loaded.has_value());
  velm_doc::Doc& doc = *loaded;
  // The range runs from the first paragraph into the second, so one call has to change both; the
  // checks on paragraphs 0 and 1 depend on that.
  const velm_doc::TextPos from{0, 0};
  const velm_doc::TextPos to{1, 2};
  EXPECT_EQ(current_list_style(doc, 0), std::nullopt);
  ASSERT_TRUE(apply_list_style(doc, from, to, 0, {ListFamily::Bullets, 3}));
  EXPECT_EQ(current_list_style(doc, 1), (ListKind{ListFamily::Bullets, 3}));
  const auto info = velm_doc::list_info_at(doc, 0);
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(list_level_is_bullet(doc, info->num_id, 0));
  // List levels run from 0 to 8 in WordprocessingML. A level or a list id that does not exist
  // counts as not a bullet instead of failing.
  EXPECT_FALSE(list_level_is_bullet(doc, info->num_id, 9));
  EXPECT_FALSE(list_level_is_bullet(doc, info->num_id + 100, 0));
  EXPECT_EQ(settings::load_ui_settings().recent_lists.bullets.front(), "b3");

  // The bullets button on a bullet list removes it; again, it applies the
  // most recent bullet style.
  ASSERT_TRUE(toggle_list_kind(doc, from, to, 0, true));
  EXPECT_EQ(velm_doc::list_info_at(doc, 0), std::nullopt);
  EXPECT_EQ(velm_doc::list_info_at(doc, 1), std::nullopt);
  // With the list gone, the style can only come from the stored recent list: b3 comes back, where
  // an empty list would have given bullet style 1.
  ASSERT_TRUE(toggle_list_kind(doc, from, to, 0, true));
  EXPECT_EQ(current_list_style(doc, 0), (ListKind{ListFamily::Bullets, 3}));
  // A style index outside its family changes nothing and is not remembered.
  EXPECT_FALSE(apply_list_style(doc, from, to, 0, {ListFamily::Bullets, 0}));
  // Comparing the whole list also shows that applying b3 a second time through the toggle did not
  // add a second entry.
  EXPECT_EQ(settings::load_ui_settings().recent_lists.bullets, std::vector<std::string>{"b3"});
}

}  // namespace
