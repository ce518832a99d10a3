#pragma once
// The use guard of the per-paragraph word counts: a second use while one is
// open is a broken invariant.

#include <velm_base/fatal.hpp>
#include <velm_doc/doc.hpp>

namespace velm_doc::detail {

class ParaWordsUse {
 public:
  explicit ParaWordsUse(WordCounts& counts) : counts_(counts) {
    if (counts_.para_words_in_use) velm_base::fatal("per-paragraph word counts used while in use");
    counts_.para_words_in_use = true;
  }
  ParaWordsUse(const ParaWordsUse&) = delete;
  ParaWordsUse& operator=(const ParaWordsUse&) = delete;
  ~ParaWordsUse() { counts_.para_words_in_use = false; }

 private:
  WordCounts& counts_;
};

}  // namespace velm_doc::detail
