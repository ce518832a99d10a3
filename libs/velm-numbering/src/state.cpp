/*
 * Supplies the indentation a list level adds to a paragraph and moves the counters behind its
 * label. A paragraph is resolved once to learn its list reference and, if a level is found, again
 * with that level between style and direct formatting. Counters live in the caller's map, so
 * results depend on the order in which paragraphs are passed.
 */
#include "velm_numbering/state.hpp"

#include <algorithm>
#include <limits>

namespace velm_numbering {

std::optional<velm_style::PPrLayer> lookup_level_ppr(const NumberingState& state, std::int64_t num_id,
                                                     std::int64_t ilvl) {
  if (num_id < 0 || ilvl < 0 || ilvl >= static_cast<std::int64_t>(kListLevels)) return std::nullopt;
  const auto id = static_cast<std::uint64_t>(num_id);
  const auto level = static_cast<std::uint8_t>(ilvl);
  // Overrides are checked before instances, so one applies whole, and even for a num_id that has
  // no instance.
  if (const auto it = state.overrides.find({id, level}); it != state.overrides.end()) return it->second;
  const auto instance = state.instances.find(id);
  if (instance == state.instances.end()) return std::nullopt;
  if (const auto it = state.abstract_levels.find({instance->second, level});
      it != state.abstract_levels.end()) {
    return it->second;
  }
  return std::nullopt;
}

NumberedPPr resolve_ppr_with_numbering(const NumberingState& state, const velm_style::StyleSheet& sheet,
                                       std::optional<std::string_view> style_id,
                                       const velm_style::PPrLayer& direct) {
  NumberedPPr result;
  // This pass runs without a level because the list reference itself may come from the style
  // chain.
  result.ppr = velm_style::resolve_ppr(sheet, style_id, nullptr, &direct);
  // numId 0 is the format's way of saying "no list".
  if (!result.ppr.num_id || *result.ppr.num_id < 1) return result;
  const auto layer = lookup_level_ppr(state, *result.ppr.num_id, result.ppr.ilvl.value_or(0));
  if (!layer) return result;
  result.ppr = velm_style::resolve_ppr(sheet, style_id, &*layer, &direct);
  result.level_applied = true;
  return result;
}

CounterValues advance_list_counter(ListCounters& counters, const NumberingDefs& defs, std::uint64_t num_id,
                                   std::uint8_t ilvl) {
  const std::size_t v = std::min<std::size_t>(ilvl, kListLevels - 1);
  auto& list = counters[num_id];

  const NumLevel* reference = nullptr;
  if (!defs.empty()) {
    const auto entry = defs.find(num_id);
    const NumLevels* levels = entry == defs.end() ? nullptr : &entry->second;
    // With v = 0, a level whose restart is 0 is kept (0 <= 0), while a restart of 1 is cleared (1
    // <= 0 fails).
    for (std::size_t deeper = v + 1; deeper < kListLevels; ++deeper) {
      // A deeper level keeps counting only when its restart rule names a
      // level at or above this one's index.
      const bool keep =
          levels && (*levels)[deeper] && (*levels)[deeper]->restart && *(*levels)[deeper]->restart <= v;
      if (!keep) list[deeper].reset();
    }
    if (levels && (*levels)[v]) reference = &*(*levels)[v];
  } else {
    for (std::size_t deeper = v + 1; deeper < kListLevels; ++deeper) list[deeper].reset();
  }

  auto& counter = list[v];
  if (counter) {
    // Stays at the maximum instead of wrapping to 0.
    if (*counter != std::numeric_limits<std::uint32_t>::max()) ++*counter;
  } else if (reference) {
    counter = reference->start_override.value_or(reference->start);
  } else {
    counter = 1;
  }

  CounterValues values{};
  // Absent levels are reported as 0, the same as a counter that stands at 0.
  for (std::size_t i = 0; i < kListLevels; ++i) values[i] = list[i].value_or(0);
  return values;
}

}  // namespace velm_numbering
