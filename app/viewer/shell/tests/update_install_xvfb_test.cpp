// An update installed from the window: the automatic check finds a signed
// release on a server of the test's own (127.0.0.1), the offer's Install
// button is pressed, the unsaved document is kept in a recovery copy and the
// package's own install script runs.

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "chrome_at_fixed_instant.hpp"
#include "fake_window.hpp"
#include "package_support.hpp"
#include "shell_test_constants.hpp"
#include "support.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/update_offer.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::WindowedRun;

// The centre of the offer's Install button in a window of this size with
// the document open: the same chrome laid out here.
std::optional<std::pair<int, int>> install_button(const fs::path& document, std::uint32_t w,
                                                  std::uint32_t h) {
  AppState probe;
  probe.frame.window = std::make_shared<FakeWindow>(w, h, 1.0f);
  open_document_tab(probe, document.string(), Instant{});
  probe.chrome.update.update_panel = update::panel::Offer{"9.9.9", {"Faster saves"}};
  sync_update_flags(probe.chrome);
  fixed_instant::layout_window_chrome(probe, {0, 0, static_cast<float>(w), static_cast<float>(h)});
  for (const dozu_du::HitRegion& r : chrome_session(probe.chrome, probe.prefs).frame.regions) {
    if (r.id.kind() == dozu_du::WidgetKind::UpdatePrimary)
      return std::pair{static_cast<int>((r.rect.x0 + r.rect.x1) / 2),
                       static_cast<int>((r.rect.y0 + r.rect.y1) / 2)};
  }
  return std::nullopt;
}

TEST_F(WindowedRun, AnInstallFromTheWindowKeepsTheEditsAndReachesItsScript) {
  // The release: a build that answers its version and a script that leaves a
  // mark and stops there, so nothing is installed.
  const fs::path release = root_ / "release";
  fs::create_directories(release);
  const fs::path package = release / "velm-9.9.9.tar.gz";
  ASSERT_TRUE(update_test::write_package(
      package, {{.name = "velm-9.9.9/velm-office", .content = "#!/bin/sh\nprintf '9.9.9\\n'\n", .mode = 0755},
                {.name = "velm-9.9.9/install.sh",
                 .content = "printf '%s\\n' \"$*\" > \"$HOME/install-reached\"\nexit 3\n",
                 .mode = 0755}}));
  const std::string package_bytes = update_test::read_file(package);
  const update_test::TempDir keys;
  const update_test::TestSigner signer(keys.path());
  update_test::TestServer server(nullptr);
  server.serve("/download/v9.9.9/velm-9.9.9.tar.gz", {200, package_bytes});
  const std::string manifest = fmt::format(
      R"({{"schema": 1, "version": "9.9.9", "platforms": {{"linux-x64": {{"url": "{}", "sha256": "{}", "size": {}}}}},
 "notes": {{"en": ["Faster saves"], "vi": ["Lưu nhanh hơn"]}}}})",
      server.url("/download/v9.9.9/velm-9.9.9.tar.gz"), update_test::sha256_hex(package_bytes),
      package_bytes.size());
  server.serve("/update/manifest.json", {200, manifest});
  server.serve("/update/manifest.json.minisig", {200, signer.sign(manifest)});
  ::setenv("VELM_UPDATE_URL", server.url("/update/manifest.json").c_str(), 1);
  ::setenv("VELM_UPDATE_PUBKEY", signer.public_key_file_text().c_str(), 1);
  // The program is not in a "bin" folder: the install goes to ~/.local.
  fs::create_directories(root_ / ".local" / "bin");

  const fs::path document = root_ / "a.docx";
  fs::copy_file(shell_tests::kData + "/small.docx", document);
  const std::string window = launch_on(document);
  ASSERT_FALSE(window.empty());
  xdotool("windowfocus --sync " + window);
  xdotool("type --delay 40 'Kept '");
  const fs::path log = state() / "update.log";
  ASSERT_TRUE(eventually([&] {
    return velm_test_support::read_file(log).find("ready ") != std::string::npos;
  })) << velm_test_support::read_file(log);

  const auto [w, h] = size_of(window);
  const auto button = install_button(document, w, h);
  ASSERT_TRUE(button) << "no Install button in a " << w << "x" << h << " window";
  // The offer shows once a frame painted it; a press before that is the document's.
  ASSERT_TRUE(eventually([&] {
    xdotool("mousemove --window " + window + " " + std::to_string(button->first) + " " +
            std::to_string(button->second) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return velm_test_support::read_file(log).find("install start") != std::string::npos;
  })) << velm_test_support::read_file(log);

  EXPECT_TRUE(eventually([&] { return fs::exists(root_ / "install-reached"); }))
      << "the install script never ran: " << velm_test_support::read_file(log);
  const std::string messages = velm_test_support::read_file(log);
  EXPECT_EQ(messages.find("install failed at recovery"), std::string::npos) << messages;
  EXPECT_NE(messages.find("install.sh --prefix " + (root_ / ".local").string()), std::string::npos)
      << messages;
  // The edit waits in a recovery copy for the restart.
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(state() / "recovery")) {
    if (entry.path().extension() == ".docx") copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  auto copy = doc_state::load_docx_file(copies[0]);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->document.find("Kept Hello"), std::string::npos);
  ::unsetenv("VELM_UPDATE_PUBKEY");
}

}  // namespace
}  // namespace viewer::shell
