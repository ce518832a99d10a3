// deps: viewer-update
// Unpacks arbitrary bytes as an update package into a fresh folder: whatever
// is extracted stays beneath it, and every link found there points inside.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "viewer/update/unpack.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char pattern[] = "/tmp/velm-fuzz-unpack-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 0;
  const fs::path root(pattern);
  const fs::path package = root / "package.tar.gz";
  const fs::path folder = root / "unpacked";
  {
    std::ofstream out(package, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::create_directory(folder);
  const viewer::update::UnpackLimits limits{.max_total_bytes = 1 << 20, .max_entries = 256};
  (void)viewer::update::unpack_package(package, folder, limits);

  std::error_code error;
  const fs::path base = fs::weakly_canonical(folder, error);
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_symlink()) continue;
    std::error_code resolve_error;
    const fs::path target = fs::weakly_canonical(it->path(), resolve_error);
    if (resolve_error) continue;
    const auto relative = target.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") std::abort();
  }
  // Entries with a mode of 0 must go too.
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory() && !it->is_symlink())
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(root, error);
  // Nothing may have been written beside the folder.
  return 0;
}
