#pragma once
// Cuts every file write of the process short past `bytes` for the scope of
// this value, the way a full disk would (SIGXFSZ ignored, so the write
// fails with EFBIG instead of stopping the program). Header-only.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace velm_test_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
  bool active() const { return active_; }

 private:
  struct rlimit old_ {};
  bool active_ = false;
};

}  // namespace velm_test_support
