/*
 * Keeps line-break records by paragraph number, so that paragraphs can be renumbered without
 * moving the records. `by_para` holds a record's index plus one, or `kNone`; `unused` holds plain
 * indexes of records free for `fill` to take again. A record belongs to one paragraph or to
 * `unused`, never both.
 */
#include "velm_layout/para_breaks.hpp"

#include <algorithm>
#include <limits>

#include <velm_base/fatal.hpp>

namespace velm_layout {

const ParaBreaks* KeptBreaks::find(std::uint64_t para) const {
  if (para >= by_para.size() || by_para[para] == kNone) return nullptr;
  return &records[by_para[para] - 1];
}

ParaBreaks& KeptBreaks::fill(std::uint64_t para) {
  if (para >= by_para.size()) by_para.resize(para + 1, kNone);
  std::uint32_t& slot = by_para[para];
  if (slot == kNone) {
    if (unused.empty()) {
      if (records.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
        velm_base::fatal("more kept paragraph breaks than an index holds");
      records.emplace_back();
      slot = static_cast<std::uint32_t>(records.size());
    } else {
      slot = unused.back() + 1;
      unused.pop_back();
    }
  }
  ParaBreaks& breaks = records[slot - 1];
  // A reused record still holds another paragraph's rows, so it is emptied here.
  breaks.rows.clear();
  breaks.widow_control = false;
  breaks.gap.reset();
  return breaks;
}

void KeptBreaks::forget(std::uint64_t para) {
  if (para >= by_para.size() || by_para[para] == kNone) return;
  unused.push_back(by_para[para] - 1);
  by_para[para] = kNone;
}

void KeptBreaks::shift(std::uint64_t at, std::int64_t delta) {
  if (delta == 0 || at >= by_para.size()) return;
  const auto from = by_para.begin() + static_cast<std::ptrdiff_t>(at);
  if (delta > 0) {
    by_para.insert(from, static_cast<std::size_t>(delta), kNone);
    return;
  }
  // Removal takes the entries just before `at`: with `at` 5 and `delta` -2, paragraphs 3 and 4 go
  // and 5 becomes 3.
  const auto gone = std::min<std::uint64_t>(static_cast<std::uint64_t>(-delta), at);
  const auto first_gone = from - static_cast<std::ptrdiff_t>(gone);
  for (auto it = first_gone; it != from; ++it) {
    if (*it != kNone) unused.push_back(*it - 1);
  }
  by_para.erase(first_gone, from);
}

void KeptBreaks::clear() {
  by_para.clear();
  records.clear();
  unused.clear();
}

}  // namespace velm_layout
