#include "viewer/lib/run.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>

#include "viewer/cli.hpp"
#include "viewer/cli/usage.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/lib/perf_probe_cli.hpp"

namespace viewer::lib {
namespace {

const std::string kSample = std::string(VELM_TEST_DATA_DIR) + "/sample.docx";

struct Outcome {
  int code = 0;
  std::string out;
  std::string err;
};

Outcome run_captured(const std::vector<std::string>& args) {
  // Arguments that select no tool start the window: here it must fail at
  // once (no video driver of that name) and journal into a scratch folder,
  // never the user's own state or a display the test happens to have.
  setenv("SDL_VIDEODRIVER", "velm-test-no-video", 1);
  static const std::string state_dir = velm_test_support::temp_path("run-state").string();
  setenv("VELM_STATE_DIR", state_dir.c_str(), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Outcome o;
  o.code = run(AppKind::Document, args);
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

std::string temp_png(std::string_view name) { return velm_test_support::temp_path(name).string(); }

TEST(Run, VersionAnywhereWins) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-V"},
                                               {"--version"},
                                               {"--theme", "dark", "--version"},
                                               {"--version", "--perf-probe", "scroll", "x.docx"},
                                               {"--png", "x.png", "--version"}}) {
    const Outcome o = run_captured(args);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, std::string(kVersion) + "\n");
  }
  // "-v" is not the version flag.
  EXPECT_NE(run_captured({"-v"}).out, std::string(kVersion) + "\n");
}

// `--help` comes right after the version and before every tool; an option
// no mode knows stops a windowed start before it looks for a display.
TEST(Run, HelpAndUnknownOptionsComeBeforeAnyWindow) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  };
  run_captured({"--version"});  // fixes the process's language, as every run does first
  const std::string help = cli::usage_text(i18n::current_lang());
  const std::string unknown = cli::unknown_option_text("--frobnicate", i18n::current_lang());
  const Case cases[] = {
      {{"--help"}, 0, help, ""},
      {{"-h", "doc.docx"}, 0, help, ""},
      {{"--png", "x.png", "--help"}, 0, help, ""},
      {{"--help", "--version"}, 0, std::string(kVersion) + "\n", ""},
      {{"--frobnicate"}, 1, "", unknown},
      {{"doc.docx", "--frobnicate", "--cpu-present"}, 1, "", unknown},
  };
  for (const Case& c : cases) {
    const Outcome o = run_captured(c.args);
    EXPECT_EQ(o.code, c.code) << c.args.front();
    EXPECT_EQ(o.out, c.out) << c.args.front();
    EXPECT_EQ(o.err, c.err) << c.args.front();
  }
  // A tool's option without its tool still starts the window, which fails
  // here for want of a video driver, not for the option.
  const Outcome tool_option = run_captured({"--root", "corpus"});
  EXPECT_EQ(tool_option.code, 1);
  EXPECT_NE(tool_option.err.find("event loop: "), std::string::npos) << tool_option.err;
  EXPECT_EQ(tool_option.err.find("--root"), std::string::npos) << tool_option.err;
}

TEST(Run, DeriveThemeIsTriedAfterTheVersion) {
  const Outcome o = run_captured({"--derive-theme", "#3366CC"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "--derive-theme cần '#RRGGBB' <out.toml>\n");
}

TEST(Run, ToolModesInTheirOrder) {
  // The performance probe comes before the spreadsheet edit oracle.
  EXPECT_EQ(run_captured({"--sheet-edit-oracle", "--perf-probe", "Zoom", "x.docx"}).err,
            "--perf-probe: kịch bản không hợp lệ (scroll|type|zoom|menu|calib-sleep50|startup|home|resize): "
            "Zoom\n");
  // A value flag that is the last argument selects nothing.
  const Outcome last = run_captured({"--ui-png"});
  EXPECT_EQ(last.code, 1);
  EXPECT_EQ(last.err.find("--ui-png"), std::string::npos);
  // --derive-theme comes before --png.
  EXPECT_EQ(run_captured({"--png", "x.png", "--derive-theme", "#3366CC"}).err,
            "--derive-theme cần '#RRGGBB' <out.toml>\n");
}

TEST(PerfProbeDriver, ScenarioFileAndEarlyRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {{"--perf-probe", "type", "--seconds", "10", "a.docx"}, "a.docx"},
      {{"--perf-probe", "type", "--cpu-present", "a.docx"}, "a.docx"},
      {{"--perf-probe", "scroll", "", "b.docx"}, ""},
      {{"--perf-probe", "scroll", "--seconds"}, std::nullopt},
      {{"--perf-probe", "home"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(perf_probe_file(c.args), c.file) << c.args.back();

  const Outcome home = run_captured({"--perf-probe", "home"});
  EXPECT_EQ(home.code, 1);
  EXPECT_EQ(home.err,
            "--perf-probe home: thiếu <file.docx> — cú pháp: --perf-probe home <file.docx> [--seconds N]\n");
  const Outcome empty = run_captured({"--perf-probe", "", "x.docx"});
  EXPECT_EQ(empty.code, 1);
  EXPECT_TRUE(empty.err.starts_with("--perf-probe: kịch bản không hợp lệ")) << empty.err;
  // Without a video driver the window cannot start: an error, never a verdict.
  const Outcome no_video = run_captured({"--perf-probe", "calib-sleep50", "--seconds", "1e300"});
  EXPECT_EQ(no_video.code, 1);
}

TEST(PngTool, MissingFileShowsTheUsage) {
  const Outcome o = run_captured({"--png", "out.png"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err,
            "cần --file <docx> --png out.png [--page N] [--dpi N] | --o5 [--root DIR] | [--file X] (cửa sổ) "
            "[--cpu-present]\n");
  EXPECT_TRUE(o.out.empty());
}

TEST(PngTool, UnreadableAndMalformedFiles) {
  const Outcome missing = run_captured({"--png", temp_png("m.png"), "--file", "/nonexistent/x.docx"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.err.starts_with("io: /nonexistent/x.docx")) << missing.err;

  const Outcome not_zip = run_captured({"--png", temp_png("m.png"), "--file", VELM_TEST_DATA_DIR});
  EXPECT_EQ(not_zip.code, 1);

  const std::string broken_path = std::string(VELM_TEST_DATA_DIR) + "/broken_xml.docx";
  const Outcome broken = run_captured({"--png", temp_png("b.png"), "--file", broken_path});
  EXPECT_EQ(broken.code, 1);
  EXPECT_TRUE(broken.err.starts_with("wml: " + broken_path + ": ")) << broken.err;
  EXPECT_FALSE(std::filesystem::exists(temp_png("b.png")));
}

// Each refusal says why and names the file: an encrypted document or another
// compound file is no package, and a main part that is no document says so.
TEST(PngTool, RefusalsNameTheFileAndTheReason) {
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  std::string encrypted_name;
  for (const char c : std::string_view("EncryptedPackage")) encrypted_name += std::string{c, '\0'};
  const std::string encrypted = velm_test_support::temp_path("locked.docx").string();
  std::ofstream(encrypted, std::ios::binary) << compound << std::string(504, '\0') << encrypted_name;
  const std::string legacy = velm_test_support::temp_path("legacy.docx").string();
  std::ofstream(legacy, std::ios::binary) << compound << std::string(504, '\0');
  const std::string not_wml = std::string(VELM_TEST_DATA_DIR) + "/not_wml.docx";
  struct Case {
    std::string file;
    std::string start;
  };
  const Case cases[] = {
      {encrypted, "package: " + encrypted + ": not a zip package: encrypted (password-protected) document"},
      {legacy, "package: " + legacy + ": not a zip package: compound file"},
      {not_wml, "model: " + not_wml + ": "},
  };
  for (const Case& c : cases) {
    const Outcome o = run_captured({"--png", temp_png("r.png"), "--file", c.file});
    EXPECT_EQ(o.code, 1) << c.file;
    EXPECT_TRUE(o.err.starts_with(c.start)) << o.err;
  }
}

TEST(PngTool, WritesThePageAtTheRequestedResolution) {
  struct Case {
    std::vector<std::string> extra;
    std::uint32_t width;
    std::uint32_t height;
  };
  // The sample is a US Letter page: 12240 × 15840 twips. At 96 dpi the
  // single-precision scale (96 / 1440 rounds up) puts the width a hair past
  // a whole pixel.
  for (const Case& c : {Case{{}, 1224, 1584}, Case{{"--dpi", "96"}, 817, 1056},
                        Case{{"--dpi", "72"}, 612, 792}, Case{{"--dpi", "many"}, 1224, 1584}}) {
    const std::string out = temp_png("page.png");
    std::filesystem::remove(out);
    std::vector<std::string> args{"--png", out, "--file", kSample};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = run_captured(args);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "trang 1/1 → " + out + "\n");
    EXPECT_TRUE(o.err.starts_with("layout: 1 trang trong ")) << o.err;
    // The PNG header holds the size: width at bytes 16..19, height at 20..23.
    std::ifstream in(out, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    const auto be = [&](std::size_t at) {
      return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
             (std::uint32_t{head[at + 2]} << 8) | head[at + 3];
    };
    EXPECT_EQ(be(16), c.width);
    EXPECT_EQ(be(20), c.height);
  }
}

TEST(PngTool, PageIndexIsClampedAndAbsurdDpiRefused) {
  const std::string out = temp_png("clamped.png");
  EXPECT_EQ(run_captured({"--png", out, "--file", kSample, "--page", "99"}).out, "trang 1/1 → " + out + "\n");
  EXPECT_EQ(run_captured({"--png", out, "--file", kSample, "--page", "0"}).out, "trang 1/1 → " + out + "\n");
  for (const std::string dpi : {"0", "-96", "nan", "inf", "1e9"}) {
    const Outcome o = run_captured({"--png", out, "--file", kSample, "--dpi", dpi});
    EXPECT_EQ(o.code, 1) << dpi;
    EXPECT_EQ(o.err, "--dpi không hợp lệ: " + dpi + " (0 < dpi ≤ 4800)\n");
  }
}

TEST(PngTool, UnwritableImageIsAnError) {
  const Outcome o = run_captured({"--png", "/nonexistent/dir/out.png", "--file", kSample});
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(o.err.find("png: /nonexistent/dir/out.png") != std::string::npos) << o.err;
}

TEST(PngTool, TypingDemonstrationAndBenchmark) {
  const std::string out = temp_png("typed.png");
  const Outcome typed = run_captured({"--png", out, "--file", kSample, "--type", "Hi", "--type-para", "500"});
  EXPECT_EQ(typed.code, 0) << typed.err;
  EXPECT_NE(typed.err.find("type-demo: chèn vào đoạn "), std::string::npos) << typed.err;
  EXPECT_NE(typed.err.find(" → true\n"), std::string::npos) << typed.err;

  const Outcome bench = run_captured({"--png", "x", "--file", kSample, "--bench-type", "0"});
  ASSERT_EQ(bench.code, 0) << bench.err;
  EXPECT_TRUE(bench.out.starts_with("bench-type: n=1 pages=1 para=")) << bench.out;
  EXPECT_TRUE(bench.err.find("bench-stages (tb/phím): edit+dirty=") != std::string::npos) << bench.err;
  EXPECT_TRUE(bench.err.find(" · incremental ") != std::string::npos) << bench.err;
  EXPECT_FALSE(std::filesystem::exists("x"));

  const Outcome many =
      run_captured({"--png", "x", "--file", kSample, "--bench-type", "5", "--bench-para", "1"});
  ASSERT_EQ(many.code, 0) << many.err;
  EXPECT_TRUE(many.out.starts_with("bench-type: n=5 pages=1 para=1 p50=")) << many.out;

  // A count that is not a number renders the page instead.
  const std::string rendered = temp_png("not-bench.png");
  EXPECT_EQ(run_captured({"--png", rendered, "--file", kSample, "--bench-type", "lots"}).out,
            "trang 1/1 → " + rendered + "\n");
}

}  // namespace
}  // namespace viewer::lib
