/*
 * Searches copied paragraph texts for a query on a worker thread and hands the hits back through a
 * shared outcome. The constructor copies the texts on the calling thread; the worker gathers hits
 * in a list of its own and publishes it in one step under the mutex, then signals. take() polls
 * for that result, while wait() blocks until it is there.
 */
#include "viewer/shell/find_search.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace viewer::shell {

struct BackgroundFind::Outcome {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<velm_doc::FindResults> hits;
  // Moving the hits out leaves the optional engaged, so this flag is what makes a second take()
  // return nothing.
  bool taken = false;
};

namespace {

// Hits of a match inside the range, the range's ends included.
bool inside(const velm_doc::FindHit& hit, const velm_doc::TextPos& from, const velm_doc::TextPos& to) {
  // For a range from paragraph 2, offset 5 to paragraph 4, offset 3, a hit at 4 to 7 in paragraph
  // 2 is out and one at 1 to 3 in paragraph 4 is in.
  if (hit.para < from.para || hit.para > to.para) return false;
  if (hit.para == from.para && hit.start < from.offset) return false;
  return hit.para != to.para || hit.end <= to.offset;
}

}  // namespace

BackgroundFind::BackgroundFind(const velm_doc::Doc& doc, const velm_find::FindQuery& query,
                               const std::optional<velm_doc::FindSelection>& range,
                               std::function<void()> wake)
    : outcome_(std::make_shared<Outcome>()) {
  std::vector<std::pair<std::size_t, std::string>> texts = velm_doc::body_para_texts(doc);
  std::optional<std::pair<velm_doc::TextPos, velm_doc::TextPos>> limit;
  // Puts the two ends in order, so a selection given end first works too.
  if (range) limit = std::minmax(range->first, range->second);
  worker_ = std::jthread([outcome = outcome_, texts = std::move(texts), query, limit,
                          revision = doc.generation, wake = std::move(wake)](std::stop_token stop) {
    velm_doc::FindResults results;
    results.revision = revision;
    if (const auto matcher = velm_find::build_matcher(query)) {
      for (const auto& [para, text] : texts) {
        // A stopped search leaves without publishing hits or calling wake.
        if (stop.stop_requested()) return;
        if (limit && (para < limit->first.para || para > limit->second.para)) continue;
        for (const velm_find::TextMatch& match : velm_find::find_matches(*matcher, text)) {
          const velm_doc::FindHit hit{para, match.start, match.end};
          if (!limit || inside(hit, limit->first, limit->second)) results.hits.push_back(hit);
        }
      }
    }
    {
      const std::lock_guard lock(outcome->mutex);
      outcome->hits = std::move(results);
    }
    outcome->ready.notify_all();
    // Called after the lock is released, so the callback may itself call take().
    if (wake) wake();
  });
}

BackgroundFind::~BackgroundFind() = default;

std::optional<velm_doc::FindResults> BackgroundFind::take() {
  const std::lock_guard lock(outcome_->mutex);
  if (!outcome_->hits || outcome_->taken) return std::nullopt;
  outcome_->taken = true;
  return std::move(outcome_->hits);
}

velm_doc::FindResults BackgroundFind::wait() {
  std::unique_lock lock(outcome_->mutex);
  outcome_->ready.wait(lock, [&] { return outcome_->hits.has_value(); });
  outcome_->taken = true;
  return std::move(*outcome_->hits);
}

}  // namespace viewer::shell
