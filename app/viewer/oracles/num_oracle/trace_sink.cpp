/*
 * Opens, writes and closes the trace stream, with writes and closing serialised by one mutex.
 */
#include "viewer/oracles/num_oracle/trace_sink.hpp"

namespace viewer::oracles {

TraceSink::TraceSink(const std::filesystem::path& file) {
  stream_ = std::fopen(file.c_str(), "wb");
  owned_ = stream_ != nullptr;
}

TraceSink::TraceSink(std::FILE* stream) : stream_(stream) {}

TraceSink::~TraceSink() { close(); }

TraceSink::Outcome TraceSink::write_block(std::string_view block) {
  const std::lock_guard lock(mutex_);
  if (stream_ == nullptr) return Outcome::NoFile;
  if (broken_) return Outcome::Broken;
  const std::size_t written = std::fwrite(block.data(), 1, block.size(), stream_);
  // Flushing each block makes a buffered write error show in the call that caused it.
  if (written != block.size() || std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
    broken_ = true;
    return Outcome::Failed;
  }
  return Outcome::Written;
}

bool TraceSink::close() {
  const std::lock_guard lock(mutex_);
  if (stream_ == nullptr) return true;
  // A borrowed stream stays open for its owner. Clearing the pointer makes the destructor's close
  // harmless after an explicit one.
  const bool ok = !owned_ || std::fclose(stream_) == 0;
  stream_ = nullptr;
  return ok;
}

}  // namespace viewer::oracles
