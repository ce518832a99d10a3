/*
 * Runs install jobs for real on small packages whose script and build are shell stubs, then checks
 * the outcome, the log, the journal and the prefix. A job unpacks the package after matching size
 * and digest, asks the unpacked build for its version, runs the script, asks the installed build
 * again and relaunches it. A failure names the step that stopped it. A prefix the updater may not
 * write to ends in a fallback that opens the build folder instead.
 */
#include "viewer/update/install.hpp"

#include <sys/stat.h>

#include "package_support.hpp"
#include "support.hpp"
#include "viewer/update/download.hpp"
#include "viewer/update/process.hpp"

namespace update_test {
namespace {

using namespace viewer::update;

// With `-e`, a failed command ends the script with an error. The copy goes to a `.new` name first
// and is then renamed, so the old build is replaced in one step and never half written.
constexpr const char* kInstallScript =
    "#!/bin/sh\n"
    "set -e\n"
    "[ \"$1\" = --prefix ] || exit 2\n"
    "mkdir -p \"$2/bin\"\n"
    "cp velm-office \"$2/bin/velm-office.new\"\n"
    "mv \"$2/bin/velm-office.new\" \"$2/bin/velm-office\"\n";

// Reports a version; started without arguments it leaves a mark beside its folder.
std::string stub(std::string_view version_output) {
  // Callers pass `\\n`, so it is the shell's `printf` that makes the newline. The mark is found
  // from `$0`: a build at `prefix/bin/velm-office` writes `prefix/relaunched`.
  return "#!/bin/sh\n"
         "if [ \"$1\" = --version ]; then printf '" +
         std::string(version_output) +
         "'; exit 0; fi\n"
         "echo relaunched > \"$(dirname \"$0\")/../relaunched\"\n";
}

class InstallTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    prefix_ = home() / "prefix";
    fs::create_directories(prefix_ / "bin");
    // The old build says 0.1.7, so any other answer from the prefix means that something was
    // installed.
    write_file(prefix_ / "bin" / "velm-office", stub("0.1.7\\n"), 0755);
    release_ = home() / "release" / "0.1.8";
    fs::create_directories(release_);
  }

  // A package with one build folder holding the script and the new build.
  InstallJob job_for(std::vector<TarEntry> entries) {
    const fs::path package = release_ / "velm-office-0.1.8.tar.gz";
    EXPECT_TRUE(write_package(package, entries));
    InstallJob job;
    job.package = package;
    job.version = Version{0, 1, 8};
    // Size and digest are taken from the file just written, so a job passes these checks until a
    // test spoils one of them.
    job.size = fs::file_size(package);
    job.sha256 = *sha256_file(package);
    job.executable = prefix_ / "bin" / "velm-office";
    job.folder_opener = "true";
    job.script_limit = std::chrono::seconds(60);
    return job;
  }

  InstallJob standard_job(std::string_view new_version_output = "0.1.8\\n",
                          std::string_view script = kInstallScript) {
    // The README lies at the top level on purpose: only folders count when the single build folder
    // is looked for.
    return job_for({
        {.name = "velm-0.1.8/install.sh", .content = std::string(script), .mode = 0755},
        {.name = "velm-0.1.8/velm-office", .content = stub(new_version_output), .mode = 0755},
        {.name = "README.txt", .content = "beside the build folder"},
    });
  }

  fs::path build() const { return release_ / "unpacked" / "velm-0.1.8"; }

  // With another outcome the test is marked failed, but an empty failure is returned so the
  // caller's comparison can still run.
  static InstallFailure failure_of(const InstallOutcome& outcome) {
    const auto* failure = std::get_if<InstallFailure>(&outcome);
    EXPECT_NE(failure, nullptr);
    return failure != nullptr ? *failure : InstallFailure{};
  }

  // Runs the file in the prefix, so the answer comes from the build that would really start.
  std::string installed_version() const {
    return run_command({(prefix_ / "bin" / "velm-office").string(), "--version"}).output;
  }

  fs::path prefix_;
  fs::path release_;
};

TEST_F(InstallTest, InstallsIntoThePrefixAndRelaunches) {
  // The relaunched build runs on its own: it says so through a pipe that the
  // test reads to its end, however long the start takes.
  ASSERT_EQ(::mkfifo((prefix_ / "relaunched").c_str(), 0600), 0);
  // Opening the pipe for writing blocks the relaunched stub until the test reads it further down.
  // That this call returns at all shows the job does not wait for the new build to finish.
  const auto outcome = run_install_job(standard_job());
  ASSERT_TRUE(std::holds_alternative<InstallInstalled>(outcome)) << failure_of(outcome).detail;
  EXPECT_EQ(installed_version(), "0.1.8\n");
  const auto messages = update_log_messages(state());
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "install.sh --prefix " + prefix_.string() + " (cwd " + build().string() + ")");
  EXPECT_EQ(messages[1], "installed 0.1.8 into " + prefix_.string());
  const auto journal = journal_lines(state());
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("\"ev\":\"update_installed\""), std::string::npos);
  EXPECT_NE(journal[0].find("\"version\":\"0.1.8\""), std::string::npos);
  EXPECT_EQ(read_file(prefix_ / "relaunched"), "relaunched\n");
}

TEST_F(InstallTest, PackageChecksBeforeAnythingIsInstalled) {
  {
    auto job = job_for({{.name = "a/velm-office", .content = stub("0.1.8")}, {.name = "b/x"}});
    EXPECT_EQ(failure_of(run_install_job(job)), (InstallFailure{"unpack", "2 top dirs"}));
  }
  {
    // A build file at the top level has no folder around it, so the count is 0.
    auto job = job_for({{.name = "velm-office", .content = stub("0.1.8")}});
    EXPECT_EQ(failure_of(run_install_job(job)), (InstallFailure{"unpack", "0 top dirs"}));
  }
  {
    auto job = job_for({{.name = "../escape", .content = "x"}});
    const auto failure = failure_of(run_install_job(job));
    EXPECT_EQ(failure.step, "unpack");
    EXPECT_NE(failure.detail.find("leaves the unpack folder"), std::string::npos);
  }
  {
    auto job = standard_job();
    job.sha256 = std::string(64, '0');
    EXPECT_EQ(failure_of(run_install_job(job)),
              (InstallFailure{"unpack", "package digest changed since the download"}));
    // Built afresh because the digest of the previous job was spoiled; only the size is wrong this
    // time.
    job = standard_job();
    job.size += 1;
    EXPECT_EQ(failure_of(run_install_job(job)),
              (InstallFailure{"unpack", "package size changed since the download"}));
  }
  // The unpacked build is asked before the script runs, and the trailing newline is dropped before
  // the comparison.
  EXPECT_EQ(failure_of(run_install_job(standard_job("0.1.7\\n"))),
            (InstallFailure{"postcondition", "got \"0.1.7\", want 0.1.8"}));
  // The whole output has to equal the version; containing it is not enough. Had this build been
  // installed, the version check below would read `velm-office 0.1.8` instead of 0.1.7.
  EXPECT_EQ(failure_of(run_install_job(standard_job("velm-office 0.1.8\\n"))),
            (InstallFailure{"postcondition", "got \"velm-office 0.1.8\", want 0.1.8"}));
  // Nothing reached the prefix.
  EXPECT_EQ(installed_version(), "0.1.7\n");
  EXPECT_FALSE(fs::exists(prefix_ / "relaunched"));
}

// A refused package leaves nothing of what was unpacked before the refusal,
// read-only folders included.
TEST_F(InstallTest, ARefusedPackageLeavesNothingUnpacked) {
  const struct {
    const char* what;
    std::vector<TarEntry> entries;
    const char* detail;
  } cases[] = {
      {"an entry climbing out after good ones",
       {{.name = "velm-0.1.8/velm-office", .content = stub("0.1.8"), .mode = 0755},
        {.name = "velm-0.1.8/share/notes.txt", .content = "kept?"},
        {.name = "../escape", .content = "x"}},
       "leaves the unpack folder"},
      {"a device entry after a read-only folder",
       {{.name = "velm-0.1.8/locked", .type = AE_IFDIR, .mode = 0555},
        {.name = "velm-0.1.8/locked/inside.txt", .content = "kept?"},
        {.name = "velm-0.1.8/dev", .type = AE_IFCHR}},
       "device, FIFO or socket"},
      {"two build folders, read-only ones among them",
       {{.name = "a/velm-office", .content = stub("0.1.8")},
        {.name = "b", .type = AE_IFDIR, .mode = 0500},
        {.name = "b/x", .content = "kept?"}},
       "2 top dirs"},
  };
  for (const auto& c : cases) {
    const InstallFailure failure = failure_of(run_install_job(job_for(c.entries)));
    EXPECT_EQ(failure.step, "unpack") << c.what;
    EXPECT_NE(failure.detail.find(c.detail), std::string::npos) << c.what << ": " << failure.detail;
    // Deleting a file needs write permission on its folder, so the cleanup has to lift the 0555
    // and 0500 modes first when it does not run as root.
    EXPECT_FALSE(fs::exists(release_ / "unpacked")) << c.what;
    EXPECT_TRUE(fs::exists(release_ / "velm-office-0.1.8.tar.gz")) << c.what << ": the package itself stays";
  }
}

TEST_F(InstallTest, ScriptFailures) {
  // The doubled word is expected: the step puts "exit " before the status text, which is itself
  // "exit status: 3".
  EXPECT_EQ(failure_of(run_install_job(standard_job("0.1.8\\n", "exit 3\n"))),
            (InstallFailure{"install_sh", "exit exit status: 3"}));
  // `$$` is the shell's own process id, so the script kills itself and ends by a signal, without
  // an exit code.
  EXPECT_EQ(failure_of(run_install_job(standard_job("0.1.8\\n", "kill -9 $$\n"))),
            (InstallFailure{"install_sh", "exit signal: 9 (SIGKILL)"}));
  // A script that succeeds but leaves a build that prints nothing.
  const std::string silent = std::string(kInstallScript) + "printf '#!/bin/sh\\n' > \"$2/bin/velm-office\"\n";
  // The unpacked build is right, so the first version check passes. The script then overwrites the
  // installed file with a bare `#!` line, which runs without error but prints nothing, and only
  // the check after the script notices.
  EXPECT_EQ(failure_of(run_install_job(standard_job("0.1.8\\n", silent))),
            (InstallFailure{"postcondition", "got \"\", want 0.1.8"}));
}

TEST_F(InstallTest, ScriptAndVersionCheckAreBounded) {
  // The sleep is a child of the script's shell, so stopping the shell alone would leave it
  // running. The job still has to come back after the 300 ms limit, not after 30 seconds.
  auto hanging_script = standard_job("0.1.8\\n", "sleep 30 & wait\n");
  hanging_script.script_limit = std::chrono::milliseconds(300);
  EXPECT_EQ(failure_of(run_install_job(hanging_script)), (InstallFailure{"install_sh", "timeout"}));

  const fs::path sleeper = home() / "sleeper";
  write_file(sleeper, "#!/bin/sh\nsleep 30\n", 0755);
  EXPECT_EQ(check_installed_version(sleeper, Version{0, 1, 8}, std::chrono::milliseconds(200)),
            (InstallFailure{"postcondition", "timeout"}));
  // A program that cannot be started is reported as a spawn error, not as a wrong version. The
  // system's own message follows the colon, so only the beginning is compared.
  const auto missing = check_installed_version(home() / "missing", Version{0, 1, 8});
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->detail.starts_with("spawn " + (home() / "missing").string() + ": "))
      << missing->detail;
}

TEST_F(InstallTest, FallbacksOpenTheBuildFolder) {
  auto system_job = standard_job();
  // Only the path matters here: it gives the prefix `/usr/local`, which is turned down by name,
  // before the script is run.
  system_job.executable = "/usr/local/bin/velm-office";
  const auto system_outcome = run_install_job(system_job);
  ASSERT_TRUE(std::holds_alternative<InstallFallback>(system_outcome));
  EXPECT_EQ(std::get<InstallFallback>(system_outcome).build_folder, build());
  EXPECT_EQ(update_log_messages(state()).back(),
            "fallback: /usr/local is a system prefix (updater never sudo), opening " + build().string());

  // No "bin" folder: HOME/.local, whose "bin" does not exist.
  auto home_job = standard_job();
  fs::create_directories(home() / "opt" / "velm");
  home_job.executable = home() / "opt" / "velm" / "velm-office";
  EXPECT_TRUE(std::holds_alternative<InstallFallback>(run_install_job(home_job)));
  EXPECT_EQ(update_log_messages(state()).back(),
            "fallback: " + (home() / ".local").string() + " not writable, opening " + build().string());

  // The prefix is still unwritable, but now the opener cannot be started either, so the fallback
  // itself becomes a failure.
  home_job.folder_opener = (home() / "no-such-opener").string();
  EXPECT_EQ(failure_of(run_install_job(home_job)).step, "spawn");
  EXPECT_EQ(installed_version(), "0.1.7\n");
}

// A parent folder named `bin` makes its own parent the prefix, so `/opt/x/bin/velm-office` gives
// `/opt/x`. Any other place falls back to `.local` under `HOME`.
TEST(InstallPrefix, FromTheExecutablePath) {
  EXPECT_EQ(install_prefix("/opt/x/bin/velm-office"), "/opt/x");
  EXPECT_EQ(install_prefix("/home/u/.local/bin/velm-office"), "/home/u/.local");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(install_prefix("/opt/velm/velm-office"), "/home/u/.local");
  ::setenv("HOME", "", 1);
  // Joining onto an empty path adds no slash, so an empty `HOME` leaves a relative prefix.
  EXPECT_EQ(install_prefix("/opt/velm/velm-office"), ".local");
}

TEST(InstallWaitStatus, UsualRendering) {
  // These are raw wait statuses as Linux packs them: the exit code sits in the second byte, the
  // signal in the low seven bits, and 0x80 marks a core dump. So 3 << 8 is exit code 3, and 11 |
  // 0x80 is signal 11 with a dump.
  EXPECT_EQ(wait_status_text(3 << 8), "exit status: 3");
  EXPECT_EQ(wait_status_text(9), "signal: 9 (SIGKILL)");
  EXPECT_EQ(wait_status_text(11 | 0x80), "signal: 11 (SIGSEGV) (core dumped)");
}

}  // namespace
}  // namespace update_test
