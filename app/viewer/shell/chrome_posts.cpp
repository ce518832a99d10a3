/*
 * Edits two lists of the Chrome: show_notice leaves exactly one notice, and queued commands start
 * unpainted until mark_commands_painted flags them.
 */
#include "viewer/shell/chrome_posts.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::shell {

void show_notice(Chrome& chrome, std::string text) {
  chrome.notices.clear();
  chrome.notices.push_back(std::move(text));
}

void not_in_this_build(WindowFrame& frame, Chrome& chrome, std::string_view what) {
  app_state::log_event("not_in_this_build", {{"what", std::string(what)}});
  show_notice(chrome, i18n::current_strings().ui.not_in_this_build);
  request_redraw(frame);
}

void queue_command(Chrome& chrome, keys::Command command) {
  chrome.queued_commands.push_back({std::move(command), false});
}

void mark_commands_painted(Chrome& chrome) {
  // Nothing is removed or run here; a command queued afterwards starts at false and waits for the
  // next call.
  for (QueuedCommand& queued : chrome.queued_commands) queued.painted = true;
}

}  // namespace viewer::shell
