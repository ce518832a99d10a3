#include "app_state/update_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "raw_fs.hpp"

namespace app_state {

void update_log(std::string_view message) {
  try {
    std::string line = std::to_string(detail::now_secs());
    line += " | ";
    line += message;
    line += '\n';

    // Rotation and append happen under one lock so two threads never both
    // rotate; other processes are not coordinated.
    static std::mutex rotation;
    const std::lock_guard lock(rotation);
    velm_base::UniqueFd dir_fd = detail::open_private_state_dir();
    if (!dir_fd) return;
    struct stat st {};
    if (::fstatat(dir_fd.get(), "update.log", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) > kUpdateLogRotateBytes) {
      (void)::renameat(dir_fd.get(), "update.log", dir_fd.get(), "update.log.1");
    }
    const velm_base::UniqueFd fd = detail::open_private_append(dir_fd.get(), "update.log");
    dir_fd.reset();
    if (!fd) return;
    (void)detail::write_all(fd.get(), line.data(), line.size());
  } catch (...) {
    // A lost line never reaches the caller.
  }
}

}  // namespace app_state
