#pragma once
// The list label of a paragraph: its counters advanced, its level text
// rendered, and what the label run builder needs of it.

#include <cstdint>
#include <optional>

#include <velm_numbering/defs.hpp>
#include <velm_numbering/format.hpp>
#include <velm_numbering/state.hpp>
#include <velm_style/resolve.hpp>

#include "velm_layout/run_shaping.hpp"

namespace velm_layout {

struct ListLabel {
  velm_numbering::NumLevel level;
  std::uint64_t num_id = 0;
  std::uint8_t ilvl = 0;  // 0 to 8
  velm_numbering::LevelText label;
};

// None for a paragraph outside a list, or one whose list or level has no
// definition (the counters then stay as they were); otherwise the level's
// counter advances, and a level text that does not render still gives none.
std::optional<ListLabel> list_label_for_paragraph(const velm_numbering::NumberingDefs& defs,
                                                  velm_numbering::ListCounters& counters,
                                                  const velm_style::ResolvedPPr& ppr);

// The level's run properties as the label run builder reads them.
LevelRunProps level_run_props(const velm_wml::WmlRPr& rpr);

// The label builder's inputs from the label, the paragraph's resolved
// properties and tab stops, its mark's formatting and the default tab stop.
LabelInputs label_inputs(const ListLabel& label, const velm_style::ResolvedPPr& ppr,
                         const RunProps& mark_props, const std::optional<velm_wml::WmlRPr>& mark_rpr,
                         float default_tab_stop);

}  // namespace velm_layout
