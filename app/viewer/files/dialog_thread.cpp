/*
 * Runs the blocking save dialog on a jthread and passes its single answer to the owner through a
 * mutex-guarded state that both sides share. The thread stores the answer, wakes waiters, then
 * calls the callback with the lock released, so the callback may itself call take().
 */
#include "viewer/files/dialog_thread.hpp"

#include <condition_variable>
#include <mutex>

namespace viewer::files {

struct DialogThread::Shared {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<DialogAnswer> answer;
  // Needed beside the optional: moving the answer out leaves the optional engaged, so wait() still
  // returns after take(), while a second take() gives nothing.
  bool taken = false;
};

DialogThread::DialogThread() : shared_(std::make_shared<Shared>()) {}

DialogThread::~DialogThread() {
  // The jthread asks the dialog to stop and joins: the portal's wait wakes
  // at once and closes the dialog it still shows.
  thread_.request_stop();
}

std::unique_ptr<DialogThread> DialogThread::save(std::string_view title, std::string_view suggested_name,
                                                 std::span<const FileFilter> filters,
                                                 std::function<void()> on_answer) {
  std::unique_ptr<DialogThread> dialog(new DialogThread());
  // The captures own copies of title, name and filters, because the caller's views may end before
  // the dialog does.
  dialog->thread_ =
      std::jthread([shared = dialog->shared_, title = std::string(title), name = std::string(suggested_name),
                    list = std::vector<FileFilter>(filters.begin(), filters.end()),
                    on_answer = std::move(on_answer)](std::stop_token stop) {
        DialogAnswer answer = portal_save_dialog(title, name, list, stop);
        {
          const std::lock_guard lock(shared->mutex);
          shared->answer = std::move(answer);
        }
        shared->ended.notify_all();
        if (on_answer) on_answer();
      });
  return dialog;
}

std::optional<DialogAnswer> DialogThread::take() {
  const std::lock_guard lock(shared_->mutex);
  if (!shared_->answer || shared_->taken) return std::nullopt;
  shared_->taken = true;
  return std::move(shared_->answer);
}

void DialogThread::wait() {
  std::unique_lock lock(shared_->mutex);
  shared_->ended.wait(lock, [&] { return shared_->answer.has_value(); });
}

}  // namespace viewer::files
