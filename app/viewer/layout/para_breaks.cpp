/*
 * Keeps an optional break record per paragraph key; a key past the end and an empty slot both
 * count as nothing kept.
 */
#include "viewer/layout/para_breaks.hpp"

#include <algorithm>

namespace viewer::layout {

const ParaBreaks* KeptBreaks::find(std::uint64_t para) const {
  if (para >= by_para.size() || !by_para[para]) return nullptr;
  return &*by_para[para];
}

// Growing the list may move its slots, so don't hold a pointer from find across this call.
ParaBreaks& KeptBreaks::fill(std::uint64_t para) {
  if (para >= by_para.size()) by_para.resize(para + 1);
  std::optional<ParaBreaks>& slot = by_para[para];
  if (!slot) slot.emplace();
  slot->rows.clear();
  slot->widow_control = false;
  slot->gap.reset();
  return *slot;
}

void KeptBreaks::forget(std::uint64_t para) {
  if (para < by_para.size()) by_para[para].reset();
}

void KeptBreaks::shift(std::uint64_t at, std::int64_t delta) { shift_para_keyed(by_para, at, delta); }

}  // namespace viewer::layout
