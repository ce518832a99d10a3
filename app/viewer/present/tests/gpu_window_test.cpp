// The program on a private X server with Vulkan's software driver standing in
// for a GPU: the start-up probe's seven lines, the GPU path showing the same
// picture as the CPU presenter, and the software adapter refused unless
// forced.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/private_display.hpp>
#include <velm_test_support/temp_home.hpp>

namespace viewer::present {
namespace {

namespace fs = std::filesystem;
using velm_test_support::run_command;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

class GpuWindow : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    if (!velm_test_support::tool_exists("xdotool") || !velm_test_support::tool_exists("import")) {
      GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    }
    display_.emplace();
    if (display_->display().empty()) GTEST_SKIP() << "no private X server could be started";
    ::unsetenv("VELM_FORCE_GPU");
  }
  void TearDown() override {
    display_.reset();
    TempHomeTest::TearDown();
  }

  // Runs the program on the document in a fresh state folder, takes a
  // screenshot once its window shows, quits; the journal's text.
  std::string shot(const std::string& name, const std::vector<std::string>& flags, const fs::path& png,
                   const std::string& settings = {}) {
    const fs::path state = root_ / name;
    fs::create_directories(state);
    if (!settings.empty()) velm_test_support::write_file(state / "ui.json", settings);
    ::setenv("VELM_STATE_DIR", state.c_str(), 1);
    std::vector<std::string> argv = {VELM_OFFICE_BINARY};
    argv.insert(argv.end(), flags.begin(), flags.end());
    // The window shell's five-page fixture.
    const fs::path document = fs::path(VELM_TEST_DATA_DIR) / "../../../shell/tests/data/pages.docx";
    argv.insert(argv.end(), {"--file", document.lexically_normal().string()});
    std::optional<pid_t> program =
        velm_test_support::spawn_program(velm_test_support::with_libraries_kept(argv), false);
    EXPECT_TRUE(program.has_value());
    std::string window;
    EXPECT_TRUE(velm_test_support::eventually([&] {
      window = run_command("xdotool search --name 'pages.docx' 2>/dev/null | head -1").out;
      return !window.empty();
    })) << name;
    // The first frame follows the title: the screen is taken once two
    // shots in a row agree and show more than the empty server.
    const std::string again = png.string() + ".again.png";
    EXPECT_TRUE(velm_test_support::eventually([&] {
      run_command("import -window root " + png.string());
      run_command("import -window root " + again);
      const std::string first = velm_test_support::read_file(png);
      return !first.empty() && first == velm_test_support::read_file(again) &&
             run_command("convert " + png.string() + " -format '%k' info:").out != "1";
    })) << name;
    // Sent to the focus, not to the window: a key sent to a window is
    // released to that window, which is gone by then, and xdotool stops on
    // the error with Ctrl and Q still held for the next program.
    run_command("xdotool windowfocus --sync " + window + " key ctrl+q");
    int status = 0;
    velm_test_support::eventually([&] { return ::waitpid(*program, &status, WNOHANG) == *program; });
    if (::kill(*program, 0) == 0) velm_test_support::stop_program(program);
    ::unsetenv("VELM_STATE_DIR");
    return velm_test_support::read_file(state / "events.jsonl");
  }

  std::optional<velm_test_support::PrivateDisplay> display_;
};

TEST_F(GpuWindow, ProbePrintsSevenLinesAndExitsZero) {
  const auto probe = run_command(velm_test_support::libraries_kept_prefix() + VELM_OFFICE_BINARY +
                                 " --gpu-probe-init 2>" + (root_ / "err").string());
  const std::string err = velm_test_support::read_file(root_ / "err");
  if (probe.status != 0 && err.find("--gpu-probe-init: vulkan:") != std::string::npos) {
    GTEST_SKIP() << "no Vulkan loader: " << err;
  }
  ASSERT_EQ(probe.status, 0) << err;
  const std::vector<std::string> lines = lines_of(probe.out);
  ASSERT_EQ(lines.size(), 7u) << probe.out;
  const std::vector<std::string> stages = {"instance",        "adapter",     "device", "blitter",
                                           "vkquad_renderer", "first_frame", "total"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json line = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(line["stage"], stages[i]);
    EXPECT_TRUE(line["ms"].is_number_unsigned());
    EXPECT_TRUE(line["rss_mb"].is_number_unsigned());
    if (i == 0) {
      EXPECT_EQ(line["adapter"], "");
      EXPECT_EQ(line["backend"], "");
      EXPECT_EQ(line["device_type"], "");
    } else if (i < 6) {
      EXPECT_EQ(line["backend"], "Vulkan");
      EXPECT_FALSE(line["adapter"].get<std::string>().empty());
    } else {
      EXPECT_EQ(line["stages"], 6);
    }
  }
  EXPECT_EQ(lines[0].find("{\"adapter\":\"\",\"backend\":\"\",\"device_type\":\"\",\"ms\":"), 0u)
      << "compact, keys in order";
}

// Without a Vulkan adapter start-up takes OpenGL ES, and so does the probe:
// the same six stages on it, then the total.
TEST_F(GpuWindow, WithoutAVulkanAdapterTheProbeRunsItsStagesOnOpenGlEs) {
  const fs::path no_driver = root_ / "no-such-driver.json";
  const auto probe = run_command("VK_ICD_FILENAMES=" + no_driver.string() + " " +
                                 velm_test_support::libraries_kept_prefix() + VELM_OFFICE_BINARY +
                                 " --gpu-probe-init 2>" + (root_ / "err").string());
  const std::string err = velm_test_support::read_file(root_ / "err");
  if (probe.status != 0 && err.find("gles:") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL ES here either: " << err;
  }
  ASSERT_EQ(probe.status, 0) << err << probe.out;
  const std::vector<std::string> lines = lines_of(probe.out);
  ASSERT_EQ(lines.size(), 7u) << probe.out;
  const std::vector<std::string> stages = {"instance",      "adapter",     "device", "blitter",
                                           "gles_renderer", "first_frame", "total"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json line = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(line["stage"], stages[i]) << lines[i];
    if (i == 0) {
      EXPECT_EQ(line["backend"], "") << lines[i];
    } else if (i < 6) {
      EXPECT_EQ(line["backend"], "Gl") << lines[i];
      EXPECT_FALSE(line["adapter"].get<std::string>().empty()) << lines[i];
    } else {
      EXPECT_EQ(line["stages"], 6);
    }
  }
}

TEST_F(GpuWindow, ForcedGpuShowsTheSamePictureAsTheCpuPresenter) {
  const auto probe = run_command(velm_test_support::libraries_kept_prefix() + VELM_OFFICE_BINARY +
                                 " --gpu-probe-init 2>/dev/null");
  if (probe.status != 0) GTEST_SKIP() << "the GPU probe fails here";
  const bool software = probe.out.find("\"device_type\":\"Cpu\"") != std::string::npos;

  const std::string cpu_events = shot("cpu", {"--cpu-present"}, root_ / "cpu.png");
  ::setenv("VELM_FORCE_GPU", "1", 1);
  const std::string gpu_events = shot("gpu", {}, root_ / "gpu.png");
  ::unsetenv("VELM_FORCE_GPU");
  EXPECT_NE(gpu_events.find(R"("ev":"presenter_init","kind":"gpu")"), std::string::npos) << gpu_events;
  EXPECT_NE(cpu_events.find(R"("note":"cpu_present_flag")"), std::string::npos) << cpu_events;
  const auto diff = run_command("compare -metric AE " + (root_ / "gpu.png").string() + " " +
                                (root_ / "cpu.png").string() + " null: 2>&1");
  EXPECT_EQ(diff.out, "0") << "pixels that differ between the GPU and the CPU presenter";

  if (!software) return;
  // Without forcing, the saved renderer choice tries the GPU and refuses the
  // software adapter: the CPU presenter shows the same picture.
  const std::string pref_events = shot("pref", {}, root_ / "pref.png", R"({"renderer":"gpu"})");
  EXPECT_NE(pref_events.find(R"("kind":"cpu-present","note":"software_adapter_rejected")"), std::string::npos)
      << pref_events;
  EXPECT_NE(pref_events.find("cpu-present (adapter từ chối: name="), std::string::npos) << pref_events;
  EXPECT_EQ(pref_events.find("gpu_init_failed"), std::string::npos)
      << "only the first presenter_init is written";
  const auto same = run_command("compare -metric AE " + (root_ / "pref.png").string() + " " +
                                (root_ / "cpu.png").string() + " null: 2>&1");
  EXPECT_EQ(same.out, "0");
}

TEST_F(GpuWindow, WithoutAVulkanAdapterOpenGlEsShowsTheSamePicture) {
  // The Vulkan loader finds no driver: the OpenGL ES back end takes over.
  ::setenv("VK_ICD_FILENAMES", (root_ / "no-such-driver.json").c_str(), 1);
  ::setenv("VELM_FORCE_GPU", "1", 1);
  const std::string gles_events = shot("gles", {}, root_ / "gles.png");
  ::unsetenv("VELM_FORCE_GPU");
  ::unsetenv("VK_ICD_FILENAMES");
  if (gles_events.find(R"("kind":"gpu")") == std::string::npos) {
    GTEST_SKIP() << "no OpenGL ES context here either: " << gles_events;
  }
  EXPECT_NE(gles_events.find("backend=Gl"), std::string::npos) << gles_events;
  const std::string cpu_events = shot("cpu", {"--cpu-present"}, root_ / "cpu.png");
  const auto diff = run_command("compare -metric AE " + (root_ / "gles.png").string() + " " +
                                (root_ / "cpu.png").string() + " null: 2>&1");
  EXPECT_EQ(diff.out, "0") << "pixels that differ between OpenGL ES and the CPU presenter";
}

}  // namespace
}  // namespace viewer::present
