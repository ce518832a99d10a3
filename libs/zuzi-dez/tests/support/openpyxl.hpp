#pragma once
// Running the tests' openpyxl scripts (data/*.py) over a saved workbook: the
// independent reader the saves are checked against.

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "velm_opc/raw.hpp"

namespace zuzi_dez::testing {

// Debian's python3 with openpyxl (another one on the path may lack it);
// empty when neither has it.
inline std::string openpyxl_python() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import openpyxl' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

// What `script` (a file of the tests' data folder) prints for the workbook
// `bytes`, given as a file, followed by `arguments`; none when the script
// could not be started.
inline std::optional<std::string> run_openpyxl_script(const std::string& python, std::string_view script,
                                                      const velm_opc::Bytes& bytes,
                                                      std::string_view arguments) {
  namespace fs = std::filesystem;
  static int made = 0;
  const fs::path file = fs::temp_directory_path() / ("zuzi-dez-openpyxl-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(++made) + ".xlsx");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string command = python + " '" + std::string(VELM_TEST_DATA_DIR) + "/" + std::string(script) +
                              "' '" + file.string() + "' " + std::string(arguments);
  std::optional<std::string> output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    output.emplace();
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) *output += buffer.data();
    ::pclose(pipe);
  }
  std::error_code ignored;
  fs::remove(file, ignored);
  return output;
}

}  // namespace zuzi_dez::testing
