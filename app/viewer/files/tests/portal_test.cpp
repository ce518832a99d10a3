// The portal's file dialogs against a stand-in portal on a private bus: a
// chosen file, a cancel, no portal, a portal that leaves mid-dialog and an
// answer that is not a local file each come back as what they are.

#include "viewer/files/portal.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <velm_test_support/files.hpp>

#include "fake_portal.hpp"

namespace viewer::files {
namespace {

using Kind = DialogAnswer::Kind;

const std::vector<FileFilter> kWord = {{"Word (*.docx)", "docx"}};

TEST(PortalSaveDialog, EachAnswerOfThePortal) {
  struct Case {
    std::string mode;
    Kind kind;
    std::string path;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"uri:file:///tmp/some%20folder/a.txt", Kind::Chosen, "/tmp/some folder/a.txt", ""},
      {"cancel", Kind::Cancelled, "", ""},
      {"none", Kind::NoPortal, "", "no file dialog service (desktop portal) on the session bus"},
      {"vanish", Kind::BusError, "", "the file dialog service stopped"},
      // The bus itself may be seen to go first or the portal's name: either way a failure.
      {"crash", Kind::BusError, "", "*"},
      {"uri:https://example.com/a.docx", Kind::NotALocalFile, "", "https://example.com/a.docx"},
  };
  for (const Case& c : cases) {
    const auto log = velm_test_support::temp_path("portal-" + std::to_string(&c - cases.data()) + ".jsonl");
    files_test::FakePortal portal;
    if (!portal.start(VELM_FAKE_PORTAL, c.mode, log))
      GTEST_SKIP() << "no private session bus (dbus-run-session)";
    const DialogAnswer answer = portal_save_dialog("Save As", "notes.docx", kWord);
    EXPECT_EQ(answer.kind, c.kind) << c.mode << ": " << answer.detail;
    EXPECT_EQ(answer.path.string(), c.path) << c.mode;
    if (c.detail != "*") {
      EXPECT_EQ(answer.detail, c.detail) << c.mode;
    }
    if (c.mode == "cancel") {
      const auto lines = velm_test_support::lines_of(velm_test_support::read_file(log));
      ASSERT_EQ(lines.size(), 1u);
      const auto call = nlohmann::json::parse(lines[0]);
      EXPECT_EQ(call.at("method"), "SaveFile");
      EXPECT_EQ(call.at("title"), "Save As");
      EXPECT_EQ(call.at("current_name"), "notes.docx");
      const std::string filters = R"j([["Word (*.docx)",[[0,"*.docx"]]]])j";
      EXPECT_EQ(call.at("filters").dump(), filters);
    }
  }
}

TEST(PortalSaveDialog, NoSessionBusIsNoPortal) {
  files_test::FakePortal portal;  // restores the address afterwards
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velm-bus", 1);
  const DialogAnswer answer = portal_save_dialog("Save As", "a.docx", kWord);
  EXPECT_EQ(answer.kind, Kind::NoPortal);
  EXPECT_TRUE(answer.detail.starts_with("cannot reach the session bus: ")) << answer.detail;
}

TEST(PortalOpenDialog, ChosenFile) {
  const auto log = velm_test_support::temp_path("portal-open.jsonl");
  files_test::FakePortal portal;
  if (!portal.start(VELM_FAKE_PORTAL, "uri:file:///tmp/b.docx", log))
    GTEST_SKIP() << "no private session bus";
  const DialogAnswer answer = portal_open_dialog("Open", kWord);
  EXPECT_EQ(answer.kind, Kind::Chosen) << answer.detail;
  EXPECT_EQ(answer.path, "/tmp/b.docx");
  const auto call =
      nlohmann::json::parse(velm_test_support::lines_of(velm_test_support::read_file(log)).at(0));
  EXPECT_EQ(call.at("method"), "OpenFile");
  EXPECT_TRUE(call.at("current_name").is_null());
}

}  // namespace
}  // namespace viewer::files
