#pragma once
// What layout needs of lists besides their definitions: the level
// indentations through which numbered paragraphs resolve (`NumberingState`),
// and the running counters of one layout pass (`ListCounters`).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <velm_style/resolve.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_wml/numbering.hpp>

#include "velm_numbering/defs.hpp"
#include "velm_numbering/format.hpp"

namespace velm_numbering {

// (numId or abstract key, ilvl 0 to 8).
using LevelKey = std::pair<std::uint64_t, std::uint8_t>;

struct LevelKeyHash {
  std::size_t operator()(const LevelKey& key) const noexcept {
    return std::hash<std::uint64_t>{}(key.first * 16u + key.second);
  }
};

// Level indentations of one numbering part; never changed once built.
struct NumberingState {
  std::unordered_map<std::uint64_t, std::uint64_t> instances;                        // numId to abstract key
  std::unordered_map<LevelKey, velm_style::PPrLayer, LevelKeyHash> overrides;        // (numId, ilvl)
  std::unordered_map<LevelKey, velm_style::PPrLayer, LevelKeyHash> abstract_levels;  // (abstract key, ilvl)
  friend bool operator==(const NumberingState&, const NumberingState&) = default;
};

// The running counters of one layout pass: numId to nine optional counters.
// Two instances of one abstract definition count apart.
using ListCounters = std::unordered_map<std::uint64_t, std::array<std::optional<std::uint32_t>, kListLevels>>;

// The state from a numbering model already read.
NumberingState numbering_state_from_model(const XmlTree& tree, const velm_wml::WmlNumbering& numbering);

// Both views of one numbering part, what `numbering_state_from_model` and
// `parse_numbering` give, from a single read where the part is taken in (at
// load, and after an edit of the part). Never fails: empty bytes (no part)
// give empty views; a part that does not read gives them too and one line
// on the diagnostic channel.
struct NumberingViews {
  NumberingState state;
  NumberingDefs defs;
};
NumberingViews read_numbering_views(std::string_view bytes);

// The two steps of `read_numbering_views`, for a loader that hands the read
// part on to the editor: the part read into its model (none for empty bytes,
// and for a part that does not read, with the same diagnostic line), and
// the views of a part read.
std::optional<velm_wml::WmlNumberingPart> read_numbering_model(std::string_view bytes);
NumberingViews numbering_views_of(const velm_wml::WmlNumberingPart& part);

// The indentation layer of (numId, ilvl): the instance's override level
// first, else its abstract definition's level. An ilvl outside 0 to 8 finds
// nothing.
std::optional<velm_style::PPrLayer> lookup_level_ppr(const NumberingState& state, std::int64_t num_id,
                                                     std::int64_t ilvl);

struct NumberedPPr {
  velm_style::ResolvedPPr ppr;
  bool level_applied = false;  // a list level's indentation took part
};

// Resolves a paragraph, then, when it belongs to a list (numId 1 or more,
// from its own properties or its style chain), again with the list level's
// indentation between the styles and the paragraph's own layer.
NumberedPPr resolve_ppr_with_numbering(const NumberingState& state, const velm_style::StyleSheet& sheet,
                                       std::optional<std::string_view> style_id,
                                       const velm_style::PPrLayer& direct);

// Counts one paragraph of (numId, ilvl): deeper levels restart unless their
// restart rule keeps them, the level itself advances or starts (start
// override, else start, else 1). An ilvl above 8 counts as 8. Returns the
// nine counters of the list, 0 for a level without one.
CounterValues advance_list_counter(ListCounters& counters, const NumberingDefs& defs, std::uint64_t num_id,
                                   std::uint8_t ilvl);

}  // namespace velm_numbering
