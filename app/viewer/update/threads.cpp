#include "viewer/update/threads.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "viewer/update/download.hpp"
#include "viewer/update/http.hpp"

namespace viewer::update {

namespace {

// The update threads still running. Never destroyed: a thread that outlives
// the end of `main` still counts itself out.
struct RunningThreads {
  std::mutex lock;
  std::condition_variable changed;
  std::size_t running = 0;
  std::size_t installing = 0;
};

RunningThreads& running_threads() {
  static auto* threads = new RunningThreads;
  return *threads;
}

enum class ThreadKind : std::uint8_t { Network, Install };

void count_thread(ThreadKind kind, bool starting) {
  RunningThreads& threads = running_threads();
  {
    const std::lock_guard<std::mutex> held(threads.lock);
    const std::size_t step = starting ? 1 : static_cast<std::size_t>(-1);
    threads.running += step;
    if (kind == ThreadKind::Install) threads.installing += step;
  }
  threads.changed.notify_all();
}

// Counts the thread out however its body ends.
struct ThreadCountedOut {
  ThreadKind kind;
  ~ThreadCountedOut() { count_thread(kind, false); }
};

// False when the thread could not be started.
bool start_detached(const char* name, ThreadKind kind, std::function<void()> body) {
  // Counted in before it starts, so a thread never runs uncounted.
  count_thread(kind, true);
  try {
    std::thread thread([name, kind, body = std::move(body)] {
      const ThreadCountedOut counted{kind};
      // The system keeps 15 bytes of a thread's name.
      const std::string shown = std::string(name).substr(0, 15);
      (void)::pthread_setname_np(::pthread_self(), shown.c_str());
      body();
    });
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    count_thread(kind, false);
    return false;
  }
}

}  // namespace

bool start_check_thread(UpdateSender sender, std::uint32_t cycle, HttpSettings settings) {
  prepare_http_client();
  return start_detached("velm-update-check", ThreadKind::Network,
                        [sender = std::move(sender), cycle, settings = std::move(settings)] {
                          update_check_worker(sender, cycle, settings);
                        });
}

bool start_download_thread(UpdateSender sender, UpdateInfo info, std::uint32_t cycle, HttpSettings settings) {
  prepare_http_client();
  return start_detached(
      "velm-update-download", ThreadKind::Network,
      [sender = std::move(sender), info = std::move(info), cycle, settings = std::move(settings)] {
        update_download_worker(sender, info, cycle, settings);
      });
}

bool start_install_thread(UpdateSender sender, InstallJob job, std::uint32_t cycle) {
  return start_detached("velm-update-install", ThreadKind::Install,
                        [sender = std::move(sender), job = std::move(job), cycle] {
                          InstalledMsg message{cycle, job.version, run_install_job(job)};
                          if (sender) (void)sender(UpdateMsg(std::move(message)));
                        });
}

std::size_t running_update_threads() {
  RunningThreads& threads = running_threads();
  const std::lock_guard<std::mutex> held(threads.lock);
  return threads.running;
}

int settle_update_threads_at_exit(int code, std::chrono::milliseconds network_wait) {
  RunningThreads& threads = running_threads();
  {
    std::unique_lock<std::mutex> held(threads.lock);
    // An installation runs to its end: it has its own time limits, and one
    // cut short would leave its unpacked files and lose its record.
    threads.changed.wait(held, [&] { return threads.installing == 0; });
    if (threads.changed.wait_for(held, network_wait, [&] { return threads.running == 0; })) return code;
  }
  // A request still under way would meet the network libraries torn down
  // beneath it by the exit-time clean-up. The user's files and recovery
  // copies are written by now and a download writes only its own partial
  // file, removed by the next download: end here without that clean-up.
  (void)std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace viewer::update
