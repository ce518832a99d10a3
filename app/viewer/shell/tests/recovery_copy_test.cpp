// Recovery copies of an untitled document against the idle turn's own
// clock: written 30 s after the last edit or 120 s after the first, private,
// and never lost to a write that is cut short.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <velm_opc/raw.hpp>
#include <velm_test_support/file_size_limit.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

using ::viewer::shell::shell_tests::kData;
const Instant kStart = Instant{} + seconds(50);

class RecoveryCopy : public shell_tests::ShellTest {
 protected:
  RecoveryCopy() : ShellTest(kStart) {}
  void SetUp() override {
    ShellTest::SetUp();
    open_document_tab(app, kData + "/small.docx", kStart);
    ASSERT_TRUE(app.session.doc);
    // A document that never had a path: the kind the timer keeps safe.
    app.session.doc->file_path.reset();
  }

  std::vector<fs::path> copies() const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(state() / "recovery", error))
      found.push_back(entry.path());
    return found;
  }

  // The main part of the one copy, as text.
  std::string copy_main_part() const {
    const auto all = copies();
    if (all.size() != 1) return fmt::format("<{} copies>", all.size());
    const std::string bytes = velm_test_support::read_file(all[0]);
    auto archive = velm_opc::open_zip(velm_opc::Bytes(bytes.begin(), bytes.end()));
    if (!archive) return "<not a package>";
    auto part = velm_opc::read_part(*archive, app.session.doc->source->main_part);
    return part ? std::string(velm_opc::as_text(*part)) : "<no main part>";
  }

  std::size_t journal_count(std::string_view event) const {
    std::size_t count = 0;
    for (const auto& line :
         velm_test_support::lines_of(velm_test_support::read_file(state() / "events.jsonl")))
      count += nlohmann::json::parse(line).at("ev") == event;
    return count;
  }

  void edit_at(Instant when, std::string_view text) {
    ASSERT_TRUE(doc_state::type_text(*app.session.doc, text));
    on_about_to_wait(app, when);
  }
};

TEST_F(RecoveryCopy, ThirtySecondsAfterTheLastEditWithMode0600) {
  const Instant edited = kStart + seconds(1);
  edit_at(edited, "Quiet ");
  on_about_to_wait(app, edited + milliseconds(29999));
  EXPECT_TRUE(copies().empty());
  on_about_to_wait(app, edited + seconds(30));
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(velm_test_support::mode_of(copies()[0]), 0600u);
  EXPECT_NE(copy_main_part().find("Quiet "), std::string::npos);
  EXPECT_FALSE(app.session.recovery_timer);
  EXPECT_EQ(journal_count("recovery_write"), 1u);
}

TEST_F(RecoveryCopy, OneHundredTwentySecondsAfterTheFirstEditWhileEditsGoOn) {
  const Instant first = kStart + seconds(1);
  edit_at(first, "a");
  // An edit every 20 s keeps pushing the 30 s deadline away.
  for (int step = 1; step <= 5; ++step) edit_at(first + seconds(20 * step), "b");
  on_about_to_wait(app, first + milliseconds(119999));
  EXPECT_TRUE(copies().empty());
  on_about_to_wait(app, first + seconds(120));
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_NE(copy_main_part().find("abbbbb"), std::string::npos) << copy_main_part();
}

// A copy whose write is cut short (the file-size limit standing in for a
// full disk) leaves the last good copy whole, shows one notice however often
// the timer retries, and the next good write replaces the copy.
TEST_F(RecoveryCopy, AWriteCutShortKeepsTheLastGoodCopy) {
  const Instant first = kStart + seconds(1);
  edit_at(first, "Good ");
  on_about_to_wait(app, first + seconds(30));
  const std::string good = copy_main_part();
  ASSERT_NE(good.find("Good "), std::string::npos);
  const fs::path copy = copies().at(0);
  const std::string good_bytes = velm_test_support::read_file(copy);

  const Instant second = first + seconds(40);
  {
    // Below the new copy's size, above the journal's.
    const velm_test_support::FileSizeLimit limit(good_bytes.size() - 1);
    ASSERT_TRUE(limit.active());
    edit_at(second, "Lost? ");
    on_about_to_wait(app, second + seconds(30));
    app.chrome.error_toast.reset();  // the notice was shown; a retry must not show it again
    on_about_to_wait(app, second + seconds(31));
  }

  EXPECT_EQ(velm_test_support::read_file(copy), good_bytes);
  EXPECT_EQ(copies(), std::vector<fs::path>{copy});  // no temporary file left beside it
  EXPECT_EQ(journal_count("recovery_failed"), 2u);
  EXPECT_FALSE(app.chrome.error_toast);
  EXPECT_TRUE(app.session.recovery_timer);  // kept, so the idle turn tries again

  on_about_to_wait(app, second + seconds(32));
  EXPECT_NE(copy_main_part().find("Good Lost? "), std::string::npos) << copy_main_part();
  EXPECT_FALSE(app.session.recovery_timer);
}

TEST_F(RecoveryCopy, TheFirstFailureShowsANotice) {
  const Instant first = kStart + seconds(1);
  {
    const velm_test_support::FileSizeLimit limit(512);
    ASSERT_TRUE(limit.active());
    edit_at(first, "x");
    on_about_to_wait(app, first + seconds(30));
  }
  ASSERT_TRUE(app.chrome.error_toast);
  EXPECT_EQ(app.chrome.error_toast->text, "Could not write the recovery copy: File too large (os error 27)");
}

}  // namespace
}  // namespace viewer::shell
