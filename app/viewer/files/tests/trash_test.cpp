// Moving a listed file to the trash of a temporary XDG_DATA_HOME: the file
// and its ".trashinfo" land where the freedesktop trash layout puts them.

#include "viewer/files/trash.hpp"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

namespace viewer::files {
namespace {

namespace fs = std::filesystem;

class TrashTest : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // GIO reads the data folder once per process; each test case runs in a
    // process of its own.
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    fs::create_directories(root_ / "data");
  }
};

TEST_F(TrashTest, AListedFileGoesToTheTrashWithItsInfo) {
  const fs::path file = root_ / "docs" / "Báo cáo.docx";
  fs::create_directories(file.parent_path());
  velm_test_support::write_file(file, "report bytes");
  const auto moved = move_to_trash(file);
  ASSERT_TRUE(moved) << display(moved.error());
  EXPECT_FALSE(fs::exists(file));
  const fs::path trash = root_ / "data" / "Trash";
  EXPECT_EQ(velm_test_support::read_file(trash / "files" / "Báo cáo.docx"), "report bytes");
  const auto info =
      velm_test_support::lines_of(velm_test_support::read_file(trash / "info" / "Báo cáo.docx.trashinfo"));
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0], "[Trash Info]");
  // The path is written escaped as a URI path.
  EXPECT_EQ(info[1], "Path=" + (root_ / "docs").string() + "/B%C3%A1o%20c%C3%A1o.docx");
  EXPECT_TRUE(info[2].starts_with("DeletionDate=")) << info[2];
  EXPECT_EQ(info[2].size(), std::string("DeletionDate=2026-01-01T00:00:00").size()) << info[2];
}

TEST_F(TrashTest, AMissingFileIsAnErrorWithTheServiceText) {
  const auto result = move_to_trash(root_ / "gone.docx");
  ASSERT_FALSE(result);
  EXPECT_TRUE(display(result.error()).starts_with("Error during a `trash` operation: "))
      << display(result.error());
  EXPECT_FALSE(result.error().description.empty());
}

}  // namespace
}  // namespace viewer::files
