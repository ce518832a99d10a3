#pragma once
// A reproducible sequence of pseudo-random user operations (typing, keys,
// clicks, copy, cut, paste, a table insertion) driven through the handlers
// the window uses; after each, the paragraph texts are compared with a
// prediction and the caret, the anchor and the lines are checked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/oracles/sel_oracle/sel_report.hpp"

namespace viewer::oracles {

using ParaTexts = std::vector<std::string>;

// One generator step: the state times the multiplier plus one.
std::uint64_t fuzz_draw(std::uint64_t& state);

// CR LF and lone CR become LF, then split; none for a single empty line or
// more than 20000 lines.
std::optional<std::vector<std::string>> split_paste_lines(std::string_view text);

// The texts with [start, end) replaced by `insert` (offsets in characters).
ParaTexts model_splice(const ParaTexts& texts, velm_doc::TextPos start, velm_doc::TextPos end,
                       std::string_view insert);

// The plain text of every editable paragraph in global order.
ParaTexts doc_para_texts(const velm_doc::Doc& doc);

void sel_fuzz_run(doc_state::DocState& state, std::string_view name, std::uint64_t count, std::uint64_t seed,
                  SelReport& report);

// The caret round trip of one position: its caret rectangle clicked at its
// middle must give back the same place; the failure text, or none.
std::optional<std::string> probe_caret_round_trip(const doc_state::DocState& state, std::size_t para,
                                                  std::uint32_t offset);

}  // namespace viewer::oracles
