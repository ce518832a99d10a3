// The save dialog on a thread of its own, against the stand-in portal: the
// caller is never held while the person chooses, every answer arrives as
// the blocking call gives it, the waker runs once the answer is there, and a
// dialog given up while open is closed at the portal without waiting for it.

#include "viewer/files/dialog_thread.hpp"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/private_display.hpp>

#include "fake_portal.hpp"

namespace viewer::files {
namespace {

using Kind = DialogAnswer::Kind;

const std::vector<FileFilter> kWordFilters = {{"Word (*.docx)", "docx"}};

TEST(DialogThread, EachAnswerArrivesAndWakesTheCaller) {
  struct Case {
    std::string mode;
    Kind kind;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"uri:file:///tmp/chosen%20here/a.docx", Kind::Chosen, "/tmp/chosen here/a.docx"},
      {"cancel", Kind::Cancelled, ""},
      {"none", Kind::NoPortal, ""},
      {"vanish", Kind::BusError, ""},
      {"crash", Kind::BusError, ""},
      {"uri:smb://server/share/a.docx", Kind::NotALocalFile, ""},
  };
  for (const Case& c : cases) {
    files_test::FakePortal portal;
    if (!portal.start(VELM_FAKE_PORTAL, c.mode,
                      velm_test_support::temp_path("thread-" + std::to_string(&c - cases.data()) + ".jsonl")))
      GTEST_SKIP() << "no private session bus (dbus-run-session)";
    std::atomic<int> wakes{0};
    auto dialog = DialogThread::save("Save the document as", "a.docx", kWordFilters, [&] { ++wakes; });
    dialog->wait();
    // The waker runs after the answer is stored, so a woken loop finds it.
    EXPECT_TRUE(velm_test_support::eventually([&] { return wakes.load() == 1; })) << c.mode;
    std::optional<DialogAnswer> answer = dialog->take();
    ASSERT_TRUE(answer) << c.mode;
    EXPECT_EQ(answer->kind, c.kind) << c.mode << ": " << answer->detail;
    EXPECT_EQ(answer->path.string(), c.path) << c.mode;
    // Given out once.
    EXPECT_FALSE(dialog->take()) << c.mode;
  }
}

TEST(DialogThread, AnOpenDialogLeavesTheCallerFreeAndIsClosedWhenGivenUp) {
  // "hold-late": the portal shows its dialog but its reply has not reached
  // the caller when it gives up; the dialog must still be closed.
  for (const std::string mode : {"hold", "hold-late"}) {
    const auto log = velm_test_support::temp_path("hold-" + mode + ".jsonl");
    files_test::FakePortal portal;
    if (!portal.start(VELM_FAKE_PORTAL, mode, log))
      GTEST_SKIP() << "no private session bus (dbus-run-session)";
    std::atomic<int> wakes{0};
    auto dialog = DialogThread::save("Save the document as", "held.docx", kWordFilters, [&] { ++wakes; });
    // The portal has the call and shows its dialog; the caller is not held.
    ASSERT_TRUE(velm_test_support::eventually([&] { return !velm_test_support::read_file(log).empty(); }))
        << mode;
    EXPECT_FALSE(dialog->take()) << mode;
    dialog.reset();
    EXPECT_EQ(wakes.load(), 1) << mode;
    // The request was closed, so the desktop takes its dialog away. Giving up
    // does not wait for the portal, so its log line may come a little later.
    auto lines = velm_test_support::lines_of(velm_test_support::read_file(log));
    EXPECT_TRUE(velm_test_support::eventually([&] {
      lines = velm_test_support::lines_of(velm_test_support::read_file(log));
      return lines.size() >= 2;
    })) << mode;
    ASSERT_EQ(lines.size(), 2u) << mode;
    EXPECT_EQ(nlohmann::json::parse(lines[0]).at("method"), "SaveFile") << mode;
    EXPECT_EQ(nlohmann::json::parse(lines[1]).at("method"), "Close") << mode;
  }
}

}  // namespace
}  // namespace viewer::files
