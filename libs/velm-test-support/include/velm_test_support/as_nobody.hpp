#pragma once
// Root writes read-only files and creates files in read-only folders, so a
// test of such a failure run by root acts as the unprivileged "nobody" for
// the scope of this value; the folder it works in is handed to nobody first.
// Header-only, like the other fixtures.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace velm_test_support {

class AsNobody {
 public:
  static constexpr uid_t kNobody = 65534;
  explicit AsNobody(const std::filesystem::path& home) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
      ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    ::lchown(home.c_str(), kNobody, kNobody);
    active_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;
  ~AsNobody() {
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
  }
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace velm_test_support
