/*
 * Checks the crash report file and the journal event written with it. The first tests call the
 * report writer inside the test process; the later ones spawn a helper that dies for real by fatal
 * error, signal or uncaught exception. Both kinds then read the state folder back and compare the
 * report's head, the file's mode and the journal line. Journal lines are rebuilt with journal_line
 * from the expected or parsed fields, so that their encoding is compared byte for byte.
 */
#include "app_state/crash.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "app_state/state_dir.hpp"
#include "test_support.hpp"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace app_state_test {
namespace {

using nlohmann::json;

// The plain name for a second; when it is taken, reports add a counter before the extension, as in
// "crash-1700000000-1.log".
std::string fmt_name(std::uint64_t secs) { return "crash-" + std::to_string(secs) + ".log"; }

// A folder that cannot be opened gives an empty list instead of an exception. Sorting is needed
// because directory order is unspecified.
std::vector<fs::path> crash_files(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().starts_with("crash-")) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The report's fixed head; the backtrace after it is the platform's.
void expect_report(const fs::path& file, std::string_view message, std::string_view location_start) {
  const std::string text = read_file(file);
  const std::string head = "panic: " + std::string(message) + "\nat: ";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // The search starts after the head, so line breaks inside the message cannot be mistaken for the
  // blank line that ends the location.
  const auto at_end = text.find("\n\n", head.size());
  ASSERT_NE(at_end, std::string::npos);
  EXPECT_EQ(text.substr(head.size(), location_start.size()), location_start);
  EXPECT_GT(text.size(), at_end + 2);  // some backtrace
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("   0: "), std::string::npos);
  EXPECT_EQ(mode_of(file), 0600u);
}

TEST_F(StateTest, ReportFileAndJournalLine) {
  const auto before = app_state::unix_now_secs();
  app_state::write_crash_report("index out of range\nwith detail", "src/x.cpp:12:7");
  const auto files = crash_files(state());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  // "crash-" takes 6 characters and ".log" takes 4, so size - 10 leaves the digits. stoull would
  // stop quietly at a counter such as "-1", which is why the whole name is compared below.
  const auto secs = std::stoull(name.substr(6, name.size() - 10));
  EXPECT_GE(secs, before);
  EXPECT_EQ(name, "crash-" + std::to_string(secs) + ".log");
  expect_report(files[0], "index out of range\nwith detail", "src/x.cpp:12:7\n\n");

  const auto lines = lines_of(read_file(state() / "events.jsonl"));
  ASSERT_EQ(lines.size(), 1u);
  // The time passed in comes from the file name, so this also proves that the report and its event
  // carry the same second.
  EXPECT_EQ(
      lines[0] + "\n",
      app_state::journal_line(
          "crash", json{{"msg", "index out of range\nwith detail"}, {"at", "src/x.cpp:12:7"}, {"log", name}},
          secs));
}

TEST_F(StateTest, ReportsOfTheSameSecondNeverOverwriteEachOther) {
  ASSERT_TRUE(app_state::state_dir());
  constexpr std::uint64_t kSecond = 1700000000;
  write_file(state() / fmt_name(kSecond), "earlier");  // the plain name is taken
  app_state::write_crash_report_at("second crash", "a.cpp:1:1", kSecond);
  std::string fresh;
  // Skips the older file and insists on a single other one. Had the report overwritten the old
  // file, fresh would hold the plain name and the comparison below would fail.
  for (const auto& file : crash_files(state())) {
    if (read_file(file) == "earlier") continue;
    ASSERT_TRUE(fresh.empty());
    fresh = file.filename().string();
  }
  EXPECT_EQ(fresh, "crash-1700000000-1.log");
  const auto line = json::parse(lines_of(read_file(state() / "events.jsonl")).at(0));
  EXPECT_EQ(line.at("log"), fresh);
}

TEST_F(StateTest, ReportWithoutStateFolderWritesNothing) {
  ::unsetenv("HOME");
  app_state::write_crash_report("x", "y:1:1");
  // An empty root shows that no other place under it was used instead.
  EXPECT_TRUE(fs::is_empty(root_));
}

// When no report file can be made (here: every name of these seconds is
// taken) the journal event is still written, naming the plain file name.
TEST_F(StateTest, ReportThatCannotBeCreatedIsStillJournalled) {
  ASSERT_TRUE(app_state::state_dir());
  constexpr std::uint64_t kSecond = 1700000000;
  write_file(state() / fmt_name(kSecond), "earlier");
  // Counters 1 to 999 plus the plain name fill 1000 names, the count expected again below.
  for (int counter = 1; counter <= 999; ++counter) {
    write_file(state() / ("crash-" + std::to_string(kSecond) + "-" + std::to_string(counter) + ".log"),
               "earlier");
  }
  app_state::write_crash_report_at("no room", "y:1:1", kSecond);
  const auto line = json::parse(lines_of(read_file(state() / "events.jsonl")).at(0));
  // Unchanged contents show that no existing file was truncated or reused for the new report.
  for (const auto& file : crash_files(state())) ASSERT_EQ(read_file(file), "earlier") << file;
  EXPECT_EQ(crash_files(state()).size(), 1000u);
  EXPECT_EQ(line.at("msg"), "no room");
  EXPECT_EQ(line.at("ts"), kSecond);
  EXPECT_EQ(line.at("log"), fmt_name(kSecond));
}

// Holds the raw waitpid status, to be read with the WIF macros and not as an exit code.
struct HelperRun {
  int status = 0;
};

// Runs the helper in one mode and waits for it to end. Inherited variables that could lead it to a
// real state folder are dropped, and HOME is put back only when with_home is true; otherwise the
// home argument has no effect.
HelperRun run_helper(const char* mode, const fs::path& home, bool with_home = true) {
  std::vector<std::string> env_text;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view item(*entry);
    if (item.starts_with("HOME=") || item.starts_with("VELM_STATE_DIR=") ||
        item.starts_with("USERPROFILE=")) {
      continue;
    }
    env_text.emplace_back(item);
  }
  if (with_home) env_text.push_back("HOME=" + home.string());
  // Pointers are taken only once env_text is complete, since a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> envp;
  for (auto& item : env_text) envp.push_back(item.data());
  envp.push_back(nullptr);
  // posix_spawn takes arguments as non-const char pointers, hence the writable copies.
  std::string program = VELM_CRASH_HELPER;
  std::string mode_text = mode;
  char* argv[] = {program.data(), mode_text.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps what the dying helper prints to standard error out of the test output.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  HelperRun run;
  EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(::waitpid(pid, &run.status, 0), pid);
  return run;
}

// Accepts death by signal or any nonzero exit, for tests that do not fix the way the process ends.
bool died(int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); }

// Expects exactly one report and one event in the folder, naming each other. at_start is only a
// prefix, so an empty one accepts any location.
void expect_crash_journal(const fs::path& state_folder, std::string_view message, std::string_view at_start) {
  const auto files = crash_files(state_folder);
  ASSERT_EQ(files.size(), 1u);
  const auto lines = lines_of(read_file(state_folder / "events.jsonl"));
  ASSERT_EQ(lines.size(), 1u);
  const auto line = json::parse(lines[0]);
  EXPECT_EQ(line.at("ev"), "crash");
  EXPECT_EQ(line.at("msg"), message);
  EXPECT_TRUE(line.at("at").get<std::string>().starts_with(at_start));
  EXPECT_EQ(line.at("log"), files[0].filename().string());
  // Byte-exact against the journal's own encoding.
  EXPECT_EQ(lines[0] + "\n",
            app_state::journal_line(
                "crash", json{{"msg", line.at("msg")}, {"at", line.at("at")}, {"log", line.at("log")}},
                line.at("ts").get<std::uint64_t>()));
  expect_report(files[0], message, at_start);
}

TEST_F(StateTest, HelperFatalErrorLeavesReportAndJournalLine) {
  const auto run = run_helper("fatal", root_);
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGABRT) << run.status;
  // The source path depends on the build, so no location prefix is given here; the file name is
  // searched for below.
  expect_crash_journal(state(), "bất biến bị phá: \"quote\"\ttab\nsecond line", "");
  const auto at = json::parse(lines_of(read_file(state() / "events.jsonl"))[0]).at("at").get<std::string>();
  EXPECT_NE(at.find("crash_helper.cpp:"), std::string::npos) << at;
  // file:line:column
  EXPECT_EQ(std::count(at.begin(), at.end(), ':'), 2) << at;
  // Frames are named where the executable exports their symbols.
  const std::string report = read_file(crash_files(state()).at(0));
  EXPECT_NE(report.find("(main+0x"), std::string::npos) << report;
}

TEST_F(StateTest, HelperFatalSignalLeavesReport) {
  const auto run = run_helper("signal", root_);
  EXPECT_TRUE(died(run.status)) << run.status;
  // A signal brings no source position, so the location is the fixed placeholder. The message
  // carries the signal's name and number.
  expect_crash_journal(state(), "fatal signal SIGSEGV (11)", "<unknown>:0:0");
}

TEST_F(StateTest, HelperUncaughtExceptionLeavesReport) {
  const auto run = run_helper("terminate", root_);
  EXPECT_TRUE(died(run.status)) << run.status;
  // The exception's what() text becomes the message, again without a source position.
  expect_crash_journal(state(), "uncaught in helper", "<unknown>:0:0");
}

// Having nowhere to write must not keep the process from dying.
TEST_F(StateTest, HelperWithoutStateFolderStillDies) {
  const auto run = run_helper("fatal", root_, /*with_home=*/false);
  EXPECT_TRUE(died(run.status));
  EXPECT_TRUE(fs::is_empty(root_));
}

// The control case: installing the hook without a crash leaves no report.
TEST_F(StateTest, HelperThatDoesNotCrashWritesNothing) {
  const auto run = run_helper("none", root_);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
  EXPECT_TRUE(crash_files(state()).empty());
}

}  // namespace
}  // namespace app_state_test
