#pragma once
// The numbering trace file that every worker appends its file's block to.
// A block is written whole under the lock; a write that fails part way
// leaves the file ending in a half line, so the sink then marks itself
// broken and every later writer reports that instead of writing after it.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::oracles {

class TraceSink {
 public:
  TraceSink() = default;
  // Creates or truncates `file`; a sink without a file when that fails.
  explicit TraceSink(const std::filesystem::path& file);
  // Writes through the given stream instead (tests hand in a failing one).
  explicit TraceSink(std::FILE* stream);
  ~TraceSink();
  TraceSink(const TraceSink&) = delete;
  TraceSink& operator=(const TraceSink&) = delete;

  bool has_file() const { return stream_ != nullptr; }

  enum class Outcome { Written, NoFile, Broken, Failed };
  // Appends one block; `Failed` for the write that broke the sink,
  // `Broken` for every write after it.
  Outcome write_block(std::string_view block);

  // Closes the file; false when the close reported an error.
  bool close();

 private:
  std::mutex mutex_;
  std::FILE* stream_ = nullptr;
  bool owned_ = false;
  bool broken_ = false;
};

}  // namespace viewer::oracles
