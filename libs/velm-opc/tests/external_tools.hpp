#pragma once
// Runs the system's own zip checkers over packages the tests write, when they
// are installed: an archive they accept is one other programs can read.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "velm_opc/raw.hpp"

extern char** environ;

namespace velm_opc::testing {

// Exit status of the program, or none when it cannot be started. No shell is
// involved: the arguments reach the program as given. Standard output goes to
// `output_path` when one is given.
inline std::optional<int> run_program(const std::vector<std::string>& arguments,
                                      const std::string& output_path = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  if (WEXITSTATUS(status) == 127) return std::nullopt;
  return WEXITSTATUS(status);
}

inline std::filesystem::path write_temp_file(const std::string& stem, const Bytes& bytes) {
  const auto path =
      std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()) + ".zip");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

struct ToolVerdicts {
  std::optional<int> unzip;   // none when unzip is not installed
  std::optional<int> python;  // none when python3 is not installed
};

// `unzip -t` and `python3 -m zipfile -t` over the bytes; 0 means accepted.
inline ToolVerdicts check_with_tools(const std::string& stem, const Bytes& bytes) {
  const auto path = write_temp_file(stem, bytes);
  ToolVerdicts verdicts;
  verdicts.unzip = run_program({"unzip", "-tqq", path.string()});
  // zipfile -t reports a corrupted member on standard output and still exits 0.
  const std::string report = path.string() + ".txt";
  verdicts.python = run_program({"python3", "-m", "zipfile", "-t", path.string()}, report);
  if (verdicts.python && *verdicts.python == 0) {
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("corrupted") != std::string::npos || text.find("Done testing") == std::string::npos) {
      verdicts.python = 1;
    }
  }
  std::filesystem::remove(report);
  std::filesystem::remove(path);
  return verdicts;
}

}  // namespace velm_opc::testing
