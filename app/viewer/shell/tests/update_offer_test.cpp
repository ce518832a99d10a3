// The update offer through the application's host, on fake clocks: a
// result of an older check cycle is only logged, "Later" holds the offer
// back for a day, and a later check after that downloads it.

#include "viewer/shell/update_offer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/update/version.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using update::UpdateStatusKind;

const Instant kStart = Instant{} + std::chrono::hours(1000);

update::UpdateInfo offer() {
  update::UpdateInfo info;
  info.version = update::Version{99, 0, 0};
  info.url = "https://127.0.0.1:1/download/v99.0.0/p.tar.gz";
  info.sha256 = std::string(64, 'a');
  info.size = 10;
  info.notes_en = {"English note"};
  info.notes_vi = {"Ghi chú"};
  return info;
}

class UpdateOffer : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    i18n::set_current_lang(i18n::Lang::En);
    app.started_at = kStart;
    app.window = window;
    auto shell_host = std::make_shared<ShellUpdateHost>(app);
    shell_host->monotonic = [this] { return now; };
    shell_host->unix_seconds = [this] { return unix; };
    shell_host->start_check = [this](std::uint32_t cycle) { checks.push_back(cycle); };
    shell_host->start_download = [this](const update::UpdateInfo& info, std::uint32_t cycle) {
      downloads.emplace_back(info.version, cycle);
    };
    app.update_host = shell_host;
  }
  void advance(std::uint64_t secs) {
    now += seconds(secs);
    unix += secs;
  }
  std::string update_log() const {
    std::ifstream in(state() / "update.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // An automatic check that the server answers with the offer.
  void automatic_check_offered() {
    ASSERT_TRUE(update::start_update_check(app.update, update_host(app), false));
    update::handle_update_msg(app.update, update_host(app),
                              update::CheckedMsg{app.update.check_cycle, offer()});
  }

  AppState app;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(800, 600, 1.0f);
  Instant now = kStart;
  std::uint64_t unix = 1700000000;
  std::vector<std::uint32_t> checks;
  std::vector<std::pair<update::Version, std::uint32_t>> downloads;
};

TEST_F(UpdateOffer, AStaleCycleIsOnlyLogged) {
  ASSERT_TRUE(update::start_update_check(app.update, update_host(app), false));
  const std::uint32_t old_cycle = app.update.check_cycle;
  advance(1200);
  ASSERT_TRUE(update::start_update_check(app.update, update_host(app), false));
  EXPECT_EQ(checks, (std::vector<std::uint32_t>{old_cycle, old_cycle + 1}));
  update::handle_update_msg(app.update, update_host(app), update::CheckedMsg{old_cycle, offer()});
  EXPECT_EQ(update::status_kind(app.update.status), UpdateStatusKind::Checking);
  EXPECT_TRUE(downloads.empty());
  EXPECT_FALSE(app.info_toast);
  EXPECT_FALSE(app.error_toast);
  EXPECT_TRUE(app.notices.empty());
  EXPECT_NE(update_log().find("stale message cycle=" + std::to_string(old_cycle) + " dropped"),
            std::string::npos)
      << update_log();
}

TEST_F(UpdateOffer, LaterHoldsTheOfferForADayThenItDownloads) {
  automatic_check_offered();
  ASSERT_EQ(update::status_kind(app.update.status), UpdateStatusKind::Downloading);
  ASSERT_EQ(downloads.size(), 1u);
  const fs::path package = state() / "p.tar.gz";
  std::ofstream(package) << "package";
  update::handle_update_msg(app.update, update_host(app),
                            update::DownloadedMsg{app.update.check_cycle, package});
  ASSERT_EQ(update::status_kind(app.update.status), UpdateStatusKind::Ready);
  EXPECT_TRUE(app.chrome.update_panel_open) << "the ready offer opens its panel";

  // Escape on the panel is "Later".
  ASSERT_TRUE(update::update_panel_key(app.update, update_host(app), true));
  sync_update_flags(app);
  EXPECT_EQ(update::status_kind(app.update.status), UpdateStatusKind::Snoozed);
  EXPECT_FALSE(app.chrome.update_panel_open);
  const auto snooze = settings::load_ui_settings().update_snooze;
  ASSERT_TRUE(snooze);
  EXPECT_EQ(snooze->until_epoch, unix + 86400);

  // An hour later the same offer stays held back.
  advance(3600);
  automatic_check_offered();
  EXPECT_EQ(update::status_kind(app.update.status), UpdateStatusKind::Snoozed);
  EXPECT_EQ(downloads.size(), 1u);

  // Past the day it downloads again.
  advance(90000);
  automatic_check_offered();
  EXPECT_EQ(update::status_kind(app.update.status), UpdateStatusKind::Downloading);
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads.back().second, app.update.check_cycle);
}

TEST_F(UpdateOffer, MenuActionsReachTheUpdateState) {
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::ShowAbout}, now);
  EXPECT_TRUE(app.chrome.update_panel_open);
  ASSERT_TRUE(app.update.update_panel);
  EXPECT_TRUE(std::holds_alternative<update::panel::About>(*app.update.update_panel));

  app.update.update_panel.reset();
  sync_update_flags(app);
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::CheckForUpdates}, now);
  EXPECT_EQ(update::status_kind(app.update.status), UpdateStatusKind::Checking);
  EXPECT_EQ(checks.size(), 1u);
  ASSERT_TRUE(app.info_toast) << "a check the user asked for says so";
  EXPECT_EQ(app.info_toast->text, i18n::strings_for(i18n::Lang::En).update.checking);

  // A second request while one runs does nothing.
  dispatch_command(app, keys::PanelAction{.kind = keys::PanelKind::CheckForUpdates}, now);
  EXPECT_EQ(checks.size(), 1u);
}

}  // namespace
}  // namespace viewer::shell
