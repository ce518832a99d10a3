/*
 * Runs dispatch_oracles on argument lists and checks its exit code and what it prints, then checks
 * the small parsers it relies on. Each row of the table goes through dispatch, which captures both
 * output streams around the call. The rows share one temporary root whose index lists two
 * documents; modes that must fail early are pointed at a folder below it that does not exist.
 */
#include "viewer/lib/dispatch_oracles.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>

namespace viewer::lib {
namespace {

struct Dispatched {
  std::optional<std::uint8_t> code;
  std::string out;
  std::string err;
};

// Both captures start before the call and both are collected after it, so the text printed by one
// row cannot leak into the next.
Dispatched dispatch(const std::vector<std::string>& args) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Dispatched d;
  d.code = dispatch_oracles(args);
  d.out = testing::internal::GetCapturedStdout();
  d.err = testing::internal::GetCapturedStderr();
  return d;
}

TEST(DispatchOracles, OptionsAndModeOrder) {
  const std::filesystem::path root = velm_test_support::temp_path("dispatch-root");
  std::filesystem::create_directories(root / "corpus");
  // Only a.docx carries a tag, which is where "1/2" for tables and "0/2" for images,maps come from
  // in the rows below.
  velm_test_support::write_file(root / "corpus" / "index.jsonl",
                                "{\"path\":\"a.docx\",\"features\":[\"tables\"]}\n{\"path\":\"b.docx\"}\n");
  const std::string r = root.string();
  // An empty `code` means that no mode took the arguments and the caller should go on. `out` is
  // only the expected beginning of stdout.
  struct Case {
    std::vector<std::string> args;
    std::optional<std::uint8_t> code;
    std::string out;
    std::string err;
  };
  // The --workers rows show that the option is checked even when no oracle mode is present: "+3"
  // passes, while 0, -3 and x end with code 1. In the --tol rows "abc" falls back to 2, and 3.5 is
  // taken as given.
  const Case cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--png", "x.png"}, std::nullopt, "", ""},
      {{"--png", "x.png", "--workers", "0"}, 1, "", "oracle: --workers 0 không hợp lệ (phải ≥1)\n"},
      {{"--workers", "+3"}, std::nullopt, "", ""},
      {{"--workers", "-3"}, 1, "", "oracle: --workers -3 không phải số nguyên ≥1\n"},
      {{"--workers", "x"}, 1, "", "oracle: --workers x không phải số nguyên ≥1\n"},
      {{"--find-oracle", "--workers"}, 1, "", "oracle: --workers thiếu giá trị đi kèm\n"},
      // A tag list made of commas and blanks announces nothing.
      {{"--features", " , ,", "--root", r}, std::nullopt, "", ""},
      {{"--features", "tables", "--root", r}, std::nullopt, "chọn 1/2 file theo features=tables\n", ""},
      {{"--features", "images,maps", "--root", r},
       1,
       "chọn 0/2 file theo features=images,maps\n",
       "--features images,maps: 0 file khớp — thước hỏng (rule ghi-de-file-nguoi-dung §D)\n"},
      // The first mode in the fixed order runs.
      {{"--fmt-oracle", "--defaults-oracle", "--root", r + "/nowhere"},
       1,
       "",
       "không đọc được corpus/index.jsonl\n"},
      // An emit mode with an empty output folder is a usage error and writes nothing.
      {{"--fmt-emit", "", "--root", r},
       1,
       "",
       "--fmt-emit: thư mục OUT rỗng — cần một thư mục ra (không ghi vào thư mục đang đứng)\n"},
      {{"--defaults-emit", "", "--defaults-oracle", "--root", r},
       1,
       "",
       "--defaults-emit: thư mục OUT rỗng — cần một thư mục ra (không ghi vào thư mục đang đứng)\n"},
      {{"--save-emit", "", "--root", r},
       1,
       "",
       "--save-emit: thư mục OUT rỗng — cần một thư mục ra (không ghi vào thư mục đang đứng)\n"},
      {{"--fmt-oracle", "--incr-oracle", "--root", r + "/nowhere"},
       1,
       "",
       "không đọc được corpus/index.jsonl\n"},
      {{"--fmt-oracle", "--o5", "--root", r + "/nowhere"}, 1, "", "không đọc được corpus/index.jsonl\n"},
      {{"--num-oracle", "--root", r + "/nowhere"}, 1, "", "không đọc được corpus/index.jsonl\n"},
      // The probe modes read their own folders, not the index.
      {{"--float-oracle", "--root", r, "--tol", "abc"},
       1,
       "float-oracle: cases 0 · PASS 0/0 (0.0%) tol 2tw edge 6tw ·  · ngưỡng 90%\n",
       ""},
      {{"--para-border-oracle", "--root", r, "--tol", "3.5"},
       1,
       "PARA-BORDER-ORACLE: ca 0 · dải 0 · FAIL 0 · PROV 0 (tol 3.5tw)\n",
       "0 ca — thước hỏng (rule ghi-de-file-nguoi-dung §D)\n"},
      // A valued mode flag in last place is no mode: the search goes on.
      {{"--root", r, "--find-oracle", "--save-emit"}, 1, "", ""},
  };
  for (const Case& c : cases) {
    const Dispatched d = dispatch(c.args);
    EXPECT_EQ(d.code, c.code) << testing::PrintToString(c.args);
    // Cutting the output to the expected length compares a prefix, so a row with an empty `out`
    // accepts whatever is printed.
    EXPECT_EQ(d.out.substr(0, c.out.size()), c.out) << testing::PrintToString(c.args);
    // stderr is compared exactly, except in rows that expect code 1 and leave `err` empty, such as
    // the last one; there the message is left open.
    if (c.code != 1 || !c.err.empty()) {
      EXPECT_EQ(d.err, c.err) << testing::PrintToString(c.args);
    }
  }
}

TEST(DispatchOracles, FeatureFlagParsing) {
  // Blanks around a tag are trimmed and empty entries dropped, so " a ,b,,c " gives three tags.
  EXPECT_EQ(parse_features_flag(std::vector<std::string>{"--features", " a ,b,,c "}),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(parse_features_flag(std::vector<std::string>{"--features"}).empty());
  // The first --root wins, and its value counts even though it begins with a dash.
  EXPECT_EQ(oracle_flag_value(std::vector<std::string>{"--root", "-x", "--root", "y"}, "--root"), "-x");
  EXPECT_EQ(default_root(), ".");
}

}  // namespace
}  // namespace viewer::lib
