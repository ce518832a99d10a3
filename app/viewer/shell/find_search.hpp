#pragma once
// The body search of the find panel, run on a thread of its own over a copy
// of the paragraph texts so that a long document never holds up a frame.
// Dropping the search stops it; a newer search therefore replaces the
// running one without waiting for it to finish.

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <velm_doc/find.hpp>
#include <velm_find/matcher.hpp>

namespace viewer::shell {

class BackgroundFind {
 public:
  // Copies what the search reads from the document and starts it; `wake`,
  // when given, is called on the search's thread once the hits are ready.
  BackgroundFind(const velm_doc::Doc& doc, const velm_find::FindQuery& query,
                 const std::optional<velm_doc::FindSelection>& range, std::function<void()> wake);
  ~BackgroundFind();
  BackgroundFind(const BackgroundFind&) = delete;
  BackgroundFind& operator=(const BackgroundFind&) = delete;

  // The hits once the search has finished; none while it runs.
  std::optional<velm_doc::FindResults> take();
  // Waits for the search to finish and gives its hits.
  velm_doc::FindResults wait();

 private:
  struct Outcome;
  std::shared_ptr<Outcome> outcome_;
  std::jthread worker_;  // last: stopped and joined before the outcome goes
};

}  // namespace viewer::shell
