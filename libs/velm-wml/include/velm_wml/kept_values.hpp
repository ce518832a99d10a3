#pragma once
// The children a run's or paragraph's properties keep as written (a repeated
// child, one in another namespace, one carrying an attribute its record has
// no field for), read by local name as `read_rpr_child` and `read_ppr_child`
// read them, once, where the record enters the model: readers on the way to
// the page take these values and never go back to the XML. Each value stands
// beside its child's NodeId, and readers apply only the values of children
// the record still keeps, so an edit that takes a kept child out of its
// record takes its value out with it.

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <velm_wml/props.hpp>
#include <velm_wml/props_by_name.hpp>

namespace velm_wml {

struct WmlKeptRprValues {
  std::vector<std::pair<NodeId, RprChildValue>> children;  // in document order
};

struct WmlKeptPprValues {
  // In document order; `framePr` is the record's `framePr`, not repeated here.
  std::vector<std::pair<NodeId, PprChildValue>> children;
  // Each kept `rPr` as the run properties of the paragraph mark: its element
  // children all kept, in order, with their values.
  std::vector<WmlRPr> mark_rprs;
};

// The values of `kept`, children of a run's or a paragraph's properties in
// `tree`; none when no child gives one.
std::shared_ptr<const WmlKeptRprValues> read_kept_rpr_values(const XmlTree& tree,
                                                             std::span<const KeptChild> kept);
std::shared_ptr<const WmlKeptPprValues> read_kept_ppr_values(const XmlTree& tree,
                                                             std::span<const KeptChild> kept);

// Calls `each(value)` for the value of every child the record still keeps,
// in the record's order.
template <class Record, class Each>
void for_each_kept_value(const Record& record, Each&& each) {
  if (!record.kept_values) return;
  const auto& values = record.kept_values->children;
  for (const KeptChild& kept : record.kept) {
    for (const auto& [node, value] : values) {
      if (node != kept.node) continue;
      each(value);
      break;
    }
  }
}

// The run properties of the paragraph mark: the typed `rPr`, else the first
// kept `rPr` the record still keeps.
std::optional<WmlRPr> paragraph_mark_rpr(const WmlPPr& ppr);

// The size (`sz`) and the font (`rFonts` `ascii`) run properties set, the
// kept children over the typed ones.
RprFontSize rpr_font_and_size(const WmlRPr& rpr);

}  // namespace velm_wml
