// The end of the program while an update thread still runs.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <future>

#include <fmt/format.h>
#include <velm_base/unique_fd.hpp>

#include "support.hpp"
#include "viewer/update/threads.hpp"

namespace update_test {
namespace {

using namespace viewer::update;

// Set for the copy of this program that plays the ending program.
constexpr const char* kEndingChildSwitch = "VELM_TEST_UPDATE_ENDING_CHILD";
constexpr int kEndingCode = 23;
constexpr std::string_view kCleanUpLine = "exit-time clean-up ran";

void say_clean_up_ran() {
  const std::string line = std::string(kCleanUpLine) + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// Listens on 127.0.0.1 and never accepts: a client's connection completes
// and then hears nothing, as from a stalled server.
class SilentListener {
 public:
  SilentListener() {
    fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!fd_ || ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_.get(), 4) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  std::uint16_t port() const noexcept { return port_; }
  // True once a client's connection waits to be accepted.
  bool connection_waiting(std::chrono::milliseconds limit) const {
    pollfd waiting{fd_.get(), POLLIN, 0};
    return ::poll(&waiting, 1, static_cast<int>(limit.count())) == 1;
  }

 private:
  velm_base::UniqueFd fd_;
  std::uint16_t port_ = 0;
};

// The ending program: a check is connected to a server that never answers
// (the request would wait 15 s for the secure handshake) when the program
// ends.
TEST(UpdateEndingChild, EndsWhileACheckWaitsOnASilentServer) {
  if (std::getenv(kEndingChildSwitch) == nullptr)
    GTEST_SKIP() << "run by ProgramEndsWithItsStatusWhileACheckWaits in a process of its own";
  const SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  ::setenv("VELM_UPDATE_URL",
           fmt::format("https://127.0.0.1:{}/update/manifest.json", listener.port()).c_str(), 1);
  ASSERT_TRUE(start_check_thread([](const UpdateMsg&) { return true; }, 1));
  ASSERT_TRUE(listener.connection_waiting(std::chrono::seconds(10)));
  ASSERT_EQ(running_update_threads(), 1u);
  ASSERT_EQ(std::atexit(say_clean_up_ran), 0);
  // As the program's `main` returns: the exit-time clean-up runs unless the
  // call ended the process itself.
  std::exit(settle_update_threads_at_exit(kEndingCode, std::chrono::milliseconds(200)));
}

TEST_F(UpdateTest, ProgramEndsWithItsStatusWhileACheckWaits) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  ::setenv(kEndingChildSwitch, "1", 1);
  // Below the 15 s the request would wait: a program that waited for it, or
  // hung in its exit-time clean-up, runs out of time and fails.
  const CommandResult result =
      run_command({self.string(), "--gtest_filter=UpdateEndingChild.*"}, std::chrono::seconds(10));
  ::unsetenv(kEndingChildSwitch);
  EXPECT_EQ(result.exit_code, kEndingCode) << result.output;
  // Ended before the exit-time clean-up could run under the thread.
  EXPECT_EQ(result.output.find(kCleanUpLine), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Sanitizer"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("runtime error"), std::string::npos) << result.output;
}

TEST_F(ServedUpdateTest, EndOfProgramWaitsForACheckThatEnds) {
  publish(manifest_json("0.1.8", server_->url("/download/v0.1.8/p"), std::string(64, 'd'), 9));
  auto reported = std::make_shared<std::promise<void>>();
  auto report = reported->get_future();
  ASSERT_TRUE(start_check_thread(
      [reported](const UpdateMsg&) {
        reported->set_value();
        return true;
      },
      3, http()));
  report.get();
  // The thread ends just after its report: the status comes back (the
  // process went on) once it is counted out.
  EXPECT_EQ(settle_update_threads_at_exit(5, std::chrono::seconds(20)), 5);
  EXPECT_EQ(running_update_threads(), 0u);
  // With none running the status comes back at once.
  EXPECT_EQ(settle_update_threads_at_exit(6, std::chrono::milliseconds(0)), 6);
}

}  // namespace
}  // namespace update_test
