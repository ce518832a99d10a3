// The program's entry: arguments become UTF-8 strings and go to the driver.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "velm_base/fatal.hpp"
#include "velm_base/huge_pages.hpp"
#include "velm_base/utf8.hpp"
#include "viewer/lib/run.hpp"

int main(int argc, char** argv) {
  // Before anything fills the heap: opening a document touches tens of
  // megabytes for the first time.
  velm_base::prefer_huge_pages();
  std::vector<std::string> args;
  args.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) {
    std::string arg(argv[i]);
    if (!velm_base::is_valid_utf8(arg)) {
      velm_base::fatal(fmt::format("đối số {} không phải UTF-8 hợp lệ", i));
    }
    args.push_back(std::move(arg));
  }
  return viewer::lib::run(viewer::lib::AppKind::Document, args);
}
