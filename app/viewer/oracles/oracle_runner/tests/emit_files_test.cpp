#include "viewer/oracles/oracle_runner/emit_files.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>

namespace viewer::oracles {
namespace {

TEST(EmitFiles, StemsStayPlainNamesInsideTheOutputFolder) {
  struct Case {
    std::string_view path;
    std::string_view stem;
  };
  const Case cases[] = {
      {"docx/a.docx", "a"}, {"docs/a.b.docx", "a.b"}, {"noext", "noext"}, {".hidden", ".hidden"},
      {"d/.x.docx", ".x"},  {"dir/", "x"},            {"..", "x"},        {"a/..", "x"},
      {"a/.", "x"},         {"", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(emit_stem(c.path), c.stem) << c.path;
}

TEST(EmitFiles, EveryIndexLineTakenCountsTowardN) {
  const std::string text =
      "{\"path\":\"a.docx\",\"sha256\":\"abc\"}\r\n\nnot json\n[1]\n{\"path\":3}\n{\"path\":\"b.docx\"}\n";
  const auto lines = emit_index_lines(text, 4);
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_TRUE(lines[0].has_value());
  EXPECT_EQ(lines[0]->path, "a.docx");
  EXPECT_EQ(lines[0]->sha256, "abc");
  EXPECT_FALSE(lines[1] || lines[2] || lines[3]);
  const auto all = emit_index_lines(text);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[5]->path, "b.docx");
  EXPECT_EQ(all[5]->sha256, "");
  EXPECT_TRUE(emit_index_lines(text, 0).empty());
}

TEST(EmitFiles, AnEmptyOutputFolderIsAUsageError) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(prepare_emit_folder("--fmt-emit", ""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "--fmt-emit: thư mục OUT rỗng — cần một thư mục ra (không ghi vào thư mục đang đứng)\n");
  const std::filesystem::path base = velm_test_support::temp_path("emit-folder");
  EXPECT_TRUE(prepare_emit_folder("--fmt-emit", base / "a" / "b"));
  EXPECT_TRUE(std::filesystem::is_directory(base / "a" / "b"));
  velm_test_support::write_file(base / "file", "x");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(prepare_emit_folder("--fmt-emit", base / "file" / "sub"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("tạo " + (base / "file" / "sub").string() + ": ", 0), 0u);
}

}  // namespace
}  // namespace viewer::oracles
