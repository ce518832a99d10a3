#include "viewer/update/threads.hpp"

#include <pthread.h>

#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "viewer/update/download.hpp"

namespace viewer::update {

namespace {

// False when the thread could not be started.
bool start_detached(const char* name, std::function<void()> body) {
  try {
    std::thread thread([name, body = std::move(body)] {
      // The system keeps 15 bytes of a thread's name.
      const std::string shown = std::string(name).substr(0, 15);
      (void)::pthread_setname_np(::pthread_self(), shown.c_str());
      body();
    });
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

bool start_check_thread(UpdateSender sender, std::uint32_t cycle, HttpSettings settings) {
  return start_detached("velm-update-check",
                        [sender = std::move(sender), cycle, settings = std::move(settings)] {
                          update_check_worker(sender, cycle, settings);
                        });
}

bool start_download_thread(UpdateSender sender, UpdateInfo info, std::uint32_t cycle, HttpSettings settings) {
  return start_detached("velm-update-download", [sender = std::move(sender), info = std::move(info), cycle,
                                                 settings = std::move(settings)] {
    update_download_worker(sender, info, cycle, settings);
  });
}

bool start_install_thread(UpdateSender sender, InstallJob job, std::uint32_t cycle) {
  return start_detached("velm-update-install", [sender = std::move(sender), job = std::move(job), cycle] {
    InstalledMsg message{cycle, job.version, run_install_job(job)};
    if (sender) (void)sender(UpdateMsg(std::move(message)));
  });
}

}  // namespace viewer::update
