/*
 * Covers the recent files list and the recent list styles, both kept in the settings file.
 * Additions, pins and removals change the stored order, while the display order is worked out at
 * reading time by putting pinned entries first and dropping repeats and empty paths. Several cases
 * therefore compare the stored list with the displayed one. The style lists also have an in-memory
 * cache, which the last case tells apart from the file.
 */
#include "viewer/settings/recent.hpp"

#include <nlohmann/json.hpp>

#include "support.hpp"
#include "viewer/settings/numbering.hpp"
#include "viewer/settings/settings.hpp"

namespace settings_test {
namespace {

using namespace viewer::settings;

std::vector<std::string> paths_of(const std::vector<RecentEntry>& entries) {
  std::vector<std::string> paths;
  for (const auto& entry : entries) paths.push_back(entry.path);
  return paths;
}

TEST(RecentDisplay, PinnedFirstThenStoredOrderWithoutRepeats) {
  const std::vector<RecentEntry> stored = {
      {"/A.docx", 4, false}, {"/B.docx", 3, true}, {"/C.docx", 2, false},
      {"/B.docx", 1, false}, {"", 0, true},
  };
  // The first "/B.docx" moves to the front because it is pinned; its later copy is dropped
  // together with its older stamp 1. The empty path is dropped although it is pinned.
  const auto shown = dedup_recent_entries(stored);
  EXPECT_EQ(paths_of(shown), (std::vector<std::string>{"/B.docx", "/A.docx", "/C.docx"}));
  EXPECT_TRUE(shown[0].pinned);
  EXPECT_EQ(shown[0].opened_at, 3u);
}

TEST(RecentDisplay, Extensions) {
  struct Case {
    const char* path;
    bool docx;
    bool sheet;
  };
  // Case is ignored, and only the last component of the path counts: "/x.docx/name" has no
  // extension, while a trailing slash as in "/x/a.docx/" is overlooked. A name that is nothing but
  // ".docx" has no extension either.
  const Case cases[] = {
      {"/x/REPORT.DOCX", true, false}, {"/x/.docx", false, false},
      {"/x/report", false, false},     {"/x/name.", false, false},
      {"/x/data.CSV", false, true},    {"archive.tar.ods", false, true},
      {"/x/..", false, false},         {"", false, false},
      {"/x/a.docx/", true, false},     {"/x.docx/name", false, false},
      {"/x/a.docx.bak", false, false}, {"/x/a.xlsm", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_has_extension(c.path, kDocumentExtensions), c.docx) << c.path;
    EXPECT_EQ(path_has_extension(c.path, kSheetExtensions), c.sheet) << c.path;
  }
  // List items carry their dot, and only the part from the last dot is compared, so ".gz" matches
  // "archive.tar.gz".
  const std::string_view gz[] = {".gz"};
  EXPECT_TRUE(path_has_extension("archive.tar.gz", gz));
}

TEST_F(SettingsTest, AddingMovesToHeadAndKeepsThePin) {
  add_recent_file("/gone/a.docx", 10);
  add_recent_file("/gone/b.docx", 11);
  store_recent_pinned("/gone/a.docx", true);
  add_recent_file("/gone/c.docx", 12);
  add_recent_file("/gone/a.docx", 13);
  const auto stored = load_ui_settings().recent;
  // Adding a.docx a second time gives it the new stamp 13 and the first place, but leaves its pin
  // alone.
  const std::vector<RecentEntry> expected = {
      {"/gone/a.docx", 13, true},
      {"/gone/c.docx", 12, false},
      {"/gone/b.docx", 11, false},
  };
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(paths_of(recent_entries(kDocumentExtensions)), paths_of(expected));
  // Positions count from 0 in the filtered display list, so with three documents position 3 gives
  // no entry.
  EXPECT_EQ(recent_entry_at(2, kDocumentExtensions)->path, "/gone/b.docx");
  EXPECT_FALSE(recent_entry_at(3, kDocumentExtensions));
  EXPECT_TRUE(recent_entries(kSheetExtensions).empty());
}

TEST_F(SettingsTest, ListKeepsTwentyAndPinnedComeFirst) {
  // One addition more than the list holds: /f0.docx drops off the end.
  for (int i = 0; i < 21; ++i)
    add_recent_file("/f" + std::to_string(i) + ".docx", static_cast<std::uint64_t>(i));
  auto stored = load_ui_settings().recent;
  ASSERT_EQ(stored.size(), 20u);
  EXPECT_EQ(stored.front().path, "/f20.docx");
  EXPECT_EQ(stored.back().path, "/f1.docx");  // the oldest went

  // With 20 pinned entries a new unpinned file is not kept at all.
  Settings settings = load_ui_settings();
  for (auto& entry : settings.recent) entry.pinned = true;
  settings_json(settings);
  add_recent_file("/new.docx", 99);
  stored = load_ui_settings().recent;
  ASSERT_EQ(stored.size(), 20u);
  EXPECT_EQ(
      std::count_if(stored.begin(), stored.end(), [](const RecentEntry& e) { return e.path == "/new.docx"; }),
      0);

  // Unpinning moves an entry behind the pinned ones in the display only.
  store_recent_pinned("/f20.docx", false);
  EXPECT_EQ(load_ui_settings().recent.front().path, "/f20.docx");
  EXPECT_EQ(recent_entries(kDocumentExtensions).back().path, "/f20.docx");
}

TEST_F(SettingsTest, PathsAreRecordedByTheirRealPath) {
  const fs::path folder = root_ / "docs";
  fs::create_directories(folder);
  write_file(folder / "doc.docx", "x");
  fs::create_symlink(folder, root_ / "link");
  fs::current_path(folder);
  // The relative path and the path through the symlink lead to the same file, so they share one
  // entry whose stamp becomes 2. A path that does not exist cannot be resolved and is kept as it
  // was given.
  add_recent_file("./doc.docx", 1);
  add_recent_file(root_ / "link" / "doc.docx", 2);
  add_recent_file("relative/missing.docx", 3);
  const std::vector<RecentEntry> expected = {
      {"relative/missing.docx", 3, false},
      {(folder / "doc.docx").string(), 2, false},
  };
  EXPECT_EQ(load_ui_settings().recent, expected);
  add_recent_file("", 4);  // nothing to record
  EXPECT_EQ(load_ui_settings().recent.size(), 2u);
}

TEST_F(SettingsTest, EmptyPathEntryIsNeverShownAndGoesAtTheNextAddition) {
  put_ui_json(R"({"recent": [{"path": ""}, {"path": "/a.docx", "opened_at": 1}]})");
  EXPECT_EQ(paths_of(recent_entries(kDocumentExtensions)), (std::vector<std::string>{"/a.docx"}));
  add_recent_file("/b.docx", 2);
  EXPECT_EQ(paths_of(load_ui_settings().recent), (std::vector<std::string>{"/b.docx", "/a.docx"}));
}

TEST_F(SettingsTest, ForgettingRemovesEveryCopyAndOnlyThenSaves) {
  // This text differs from the form a save would write, so finding it byte for byte shows that no
  // save took place. An unstated pin counts as false, which is why unpinning /b.docx changes
  // nothing.
  const std::string hand_written =
      R"({"recent": [{"path": "/a.docx", "pinned": true}, {"path": "/b.docx"}, ["/a.docx", 5, false]]})";
  put_ui_json(hand_written);
  forget_recent_file("/not/there.docx");
  EXPECT_EQ(read_file(ui_json()), hand_written);  // not rewritten
  store_recent_pinned("/b.docx", false);          // no change: not rewritten either
  EXPECT_EQ(read_file(ui_json()), hand_written);
  // Both copies go, the pinned object form and the array form.
  forget_recent_file("/a.docx");
  EXPECT_EQ(paths_of(load_ui_settings().recent), (std::vector<std::string>{"/b.docx"}));
}

TEST(ListStyles, PushMovesToFrontAndKeepsFive) {
  std::vector<std::string> list = {"n1", "n3", "m2"};
  push_recent_style(list, "n3");
  EXPECT_EQ(list, (std::vector<std::string>{"n3", "n1", "m2"}));
  list = {"n1", "n2", "n3", "n4", "n5"};
  push_recent_style(list, "n6");
  EXPECT_EQ(list, (std::vector<std::string>{"n6", "n1", "n2", "n3", "n4"}));
}

TEST_F(SettingsTest, ListStylesDefaultWithoutWriting) {
  EXPECT_EQ(recent_numbering_styles(), (std::vector<std::string>{"n1"}));
  EXPECT_EQ(recent_bullet_styles(), (std::vector<std::string>{"b1"}));
  EXPECT_FALSE(fs::exists(ui_json()));
}

TEST_F(SettingsTest, RecordedStylesGoToTheirListsAndTheCache) {
  // Styles "m2" and "n1" join the numbering list and "b4" the bullet list, each at the front, so
  // "n1" ends up before "m2".
  record_list_style("m2");
  record_list_style("b4");
  record_list_style("n1");
  const RecentLists expected = {{"n1", "m2"}, {"b4"}};
  EXPECT_EQ(load_ui_settings().recent_lists, expected);
  EXPECT_EQ(load_recent_list_styles(), expected);
  // The cache is not refreshed from the file after its first use.
  put_ui_json(R"({"recent_lists": {"numbering": ["n7"]}})");
  EXPECT_EQ(recent_numbering_styles(), (std::vector<std::string>{"n1", "m2"}));
  EXPECT_EQ(recent_bullet_styles(), (std::vector<std::string>{"b4"}));
}

}  // namespace
}  // namespace settings_test
