#pragma once
// A file dialog of the desktop portal on a thread of its own: the window
// keeps drawing and answering while the person chooses, and the event loop
// collects the answer when it is there.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "viewer/files/portal.hpp"

namespace viewer::files {

class DialogThread {
 public:
  // Starts the portal's save dialog; `on_answer` (may be empty) runs on the
  // dialog's thread once the answer is there, to wake the event loop.
  static std::unique_ptr<DialogThread> save(std::string_view title, std::string_view suggested_name,
                                            std::span<const FileFilter> filters,
                                            std::function<void()> on_answer = {});
  // Asks a dialog still open to close and waits for its thread.
  ~DialogThread();
  DialogThread(const DialogThread&) = delete;
  DialogThread& operator=(const DialogThread&) = delete;

  // The answer once the dialog has ended, given out once; none before.
  std::optional<DialogAnswer> take();
  // Blocks until the dialog has ended (tests and the end of the program).
  void wait();

 private:
  struct Shared;
  DialogThread();
  std::shared_ptr<Shared> shared_;
  std::jthread thread_;
};

}  // namespace viewer::files
