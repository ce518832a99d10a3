#include "viewer/oracles/para_border_oracle/para_border.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

namespace viewer::oracles {
namespace {

const std::filesystem::path kData = VELM_TEST_DATA_DIR;

velm_layout::DocLayout rects(std::vector<velm_layout::FillRect> list) {
  velm_layout::DocLayout layout;
  layout.pages.emplace_back();
  layout.pages[0].rects = std::move(list);
  return layout;
}

velm_layout::FillRect rect(float x, float y, float w, float h) {
  velm_layout::FillRect r{};
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  return r;
}

TEST(EngineBands, TouchingStayApartOverlappingMerge) {
  // Touching: two bands.
  EXPECT_EQ(engine_bands(rects({rect(0, 20, 100, 20), rect(0, 0, 100, 20)})).size(), 2u);
  // Overlapping by exactly 0.5 twip: still two.
  EXPECT_EQ(engine_bands(rects({rect(0, 0, 100, 20), rect(0, 19.5f, 100, 20)})).size(), 2u);
  // Overlapping by one twip: one band, the lower bottom, both horizontal spans.
  const auto merged = engine_bands(rects({rect(200, 19, 400, 40), rect(0, 0, 100, 20)}));
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_FLOAT_EQ(merged[0].y0, 0.0f);
  EXPECT_FLOAT_EQ(merged[0].y1, 59.0f / 20);
  EXPECT_FLOAT_EQ(merged[0].x0, 0.0f);
  EXPECT_FLOAT_EQ(merged[0].x1, 30.0f);
  EXPECT_TRUE(engine_bands(velm_layout::DocLayout{}).empty());
}

TEST(CompareBands, DetailsInEdgeOrder) {
  // A rule drawn 10 twips lower than the golden one, tolerance 7.
  const std::vector<BorderBand> golden{{100, 101, 72, 500}};
  const std::vector<BorderBand> lower{{100.5f, 101.5f, 72, 500}};
  EXPECT_EQ(compare_bands(lower, golden, 7),
            (std::vector<std::string>{"dải0.y0 +10.0tw", "dải0.y1 +10.0tw"}));
  EXPECT_TRUE(compare_bands(lower, golden, 10).empty());  // exactly the tolerance passes
  const std::vector<BorderBand> three{{100, 101, 72, 500}, {200, 201, 72, 500}, {300, 301, 72, 500}};
  const std::vector<BorderBand> two{{100, 101, 72, 500}, {200, 201, 72, std::nanf("")}};
  EXPECT_EQ(compare_bands(three, two, 7), (std::vector<std::string>{"số dải 3 ≠ Word 2",
                                                                    "dải1.x1 +nan"
                                                                    "tw"}));
}

// A probe folder written for the run: vectors, manifest, documents.
struct ProbeRoot {
  std::filesystem::path root = velm_test_support::temp_path("para-border-probe");
  explicit ProbeRoot(const std::string& vectors, const std::string& manifest = "") {
    const auto folder = root / "golden/probes/hr";
    std::filesystem::create_directories(folder / "root/corpus/files");
    velm_test_support::write_file(folder / "vectors.jsonl", vectors);
    if (!manifest.empty()) velm_test_support::write_file(folder / "manifest.jsonl", manifest);
    std::filesystem::copy_file(kData / "vien-duoi.docx", folder / "root/corpus/files/vien-duoi.docx");
    std::filesystem::copy_file(kData / "khong-vien.docx", folder / "root/corpus/files/hr_tilde.docx");
  }
  ~ProbeRoot() { std::filesystem::remove_all(root); }
};

// The bottom border of the fixture: sz 12 (30 twips), space 1 pt, under the
// second 360-twip line from the top margin 1440, across the text column
// 1440 to 10466 widened by 28.8 twips on each side.
constexpr const char* kVienDuoi =
    R"({"case":"vien-duoi","borders_pt":[{"y0":109,"y1":110.5,"x0":70.56,"x1":524.74}]})"
    "\n";

TEST(RunParaBorderOracle, ProvisionalCasesAndTheExitCode) {
  {
    ProbeRoot probe(std::string(kVienDuoi) + "{\"case\":\"hr_star\"}\nnot json\n{\"case\":3}\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_para_border_oracle(probe.root, {}), 0);  // hr_star's document is missing: PROV
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PASS vien-duoi                dải 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PROV hr_star                  dải 0 · không layout được "), std::string::npos) << out;
    EXPECT_NE(out.find("PARA-BORDER-ORACLE: ca 2 · dải 1 · FAIL 0 · PROV 1 (tol 7tw)\n"), std::string::npos)
        << out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_para_border_oracle(probe.root, {7, true, std::nullopt}), 1);  // strict
    EXPECT_NE(testing::internal::GetCapturedStdout().find("FAIL hr_star"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_para_border_oracle(probe.root, {7, false, "star"}), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ca 1 "), std::string::npos);
  }
  {
    // A provisional case that now matches fails the run; the manifest names its document.
    ProbeRoot probe("{\"case\":\"hr_tilde\",\"borders_pt\":[]}\n",
                    "{\"case\":\"hr_tilde\",\"path\":\"files/hr_tilde.docx\"}\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_para_border_oracle(probe.root, {7.5f, false, std::nullopt}), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        out.find("PASS hr_tilde                 dải 0\nFAIL hr_tilde                 nay KHỚP — gỡ khỏi "
                 "KNOWN_PROVISIONAL\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("FAIL 1 · PROV 0 (tol 7.5tw)"), std::string::npos) << out;
  }
  {
    // A rule shifted 10 twips fails with its details; no case at all is a broken measure.
    ProbeRoot probe(R"({"case":"vien-duoi","borders_pt":[{"y0":109.5,"y1":111,"x0":70.56,"x1":524.74}]})");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_para_border_oracle(probe.root, {}), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("dải 1 · dải0.y0 -10.0tw, dải0.y1 -10.0tw"),
              std::string::npos);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_para_border_oracle(probe.root / "nowhere", {}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PARA-BORDER-ORACLE: ca 0 · dải 0 · FAIL 0 · PROV 0 (tol 7tw)\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "0 ca — thước hỏng (rule ghi-de-file-nguoi-dung §D)\n");
  }
}

}  // namespace
}  // namespace viewer::oracles
