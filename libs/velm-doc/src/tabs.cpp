// Tab stops.

#include <velm_doc/tabs.hpp>

#include <algorithm>
#include <unordered_set>
#include <variant>

#include <fmt/format.h>

#include <velm_doc/history.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/styles.hpp>
#include <velm_doc/tab_stops.hpp>
#include <velm_doc/view.hpp>
#include <velm_wml/props_by_name.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_doc {

namespace {

using velm_wml::WmlTabStop;

// The change worked out for one paragraph: the full tab list it should hold, and the nodes of kept
// children that are tab lists themselves and must go.
struct Plan {
  std::vector<WmlTabStop> entries;
  std::unordered_set<NodeId> drop;
};

// The order of the stops counts, but the first field of an entry, its place in the list, does not.
bool same_entries(const std::vector<WmlTabStop>& a, const std::vector<WmlTabStop>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.val == y.val && x.pos == y.pos && x.leader == y.leader;
         });
}

// Only ever sets changed to true, so one flag can gather the result over several paragraphs.
Plan para_tabs_plan(const Doc& doc, const velm_wml::WmlParagraph& paragraph,
                    const std::vector<WmlTabStop>& requested, bool& changed) {
  Plan plan;
  const std::set<std::int32_t> inherited = inherited_tab_stops(doc, paragraph);
  std::set<std::string> wanted;
  for (const WmlTabStop& entry : requested) wanted.insert(entry.pos.text());
  // An inherited stop missing from the request must be cleared explicitly, or it would still
  // apply. With 720 and 1440 inherited and only 1440 requested, the list is a clear at 720
  // followed by the stop at 1440.
  for (const std::int32_t position : inherited) {
    const std::string pos = fmt::format("{}", position);
    if (!wanted.contains(pos))
      plan.entries.push_back(
          WmlTabStop{0, "clear", velm_wml::WmlMeasure::from_whole(position), std::nullopt});
  }
  plan.entries.insert(plan.entries.end(), requested.begin(), requested.end());
  const auto& ppr = paragraph.ppr;
  if (!ppr || !ppr->tabs) {
    if (!plan.entries.empty()) changed = true;
  } else if (!same_entries(*ppr->tabs, plan.entries)) {
    changed = true;
  }
  if (ppr) {
    for (const auto& child : ppr->kept) {
      const auto value = velm_wml::read_ppr_child(doc.xml, child.node);
      if (value && std::holds_alternative<velm_wml::PprTabs>(*value)) plan.drop.insert(child.node);
    }
  }
  return plan;
}

}  // namespace

// Gathers the stops a paragraph gets from the document defaults and its style chain. Its own tabs
// are left out.
std::set<std::int32_t> inherited_tab_stops(const Doc& doc, const velm_wml::WmlParagraph& paragraph) {
  std::set<std::int32_t> stops;
  if (!doc.styles) return stops;
  const DocStyles& styles = *doc.styles;
  tab_stops_merge(stops, tab_stops_of(styles.model.doc_defaults.ppr));
  std::optional<std::string> id =
      paragraph.ppr && paragraph.ppr->pStyle ? paragraph.ppr->pStyle : styles.default_para_style;
  std::vector<const velm_wml::WmlStyle*> chain;
  std::set<std::string> visited;
  // A style met twice ends the walk, so styles based on each other in a circle cannot loop
  // forever. An unknown style id ends it too.
  while (id && visited.insert(*id).second) {
    const velm_wml::WmlStyle* style = style_model(styles, *id);
    if (!style) break;
    chain.push_back(style);
    id = style->based_on;
  }
  // The chain was collected from the paragraph's style up to its base. Merging it backwards lets a
  // derived style act on what its base set.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) tab_stops_merge(stops, tab_stops_of((*it)->ppr));
  return stops;
}

// Replaces the tab stops of every paragraph in the range. All input is checked and all plans are
// made before the document is touched. False means the range or a tab was refused, or nothing
// would change.
bool set_tabs(Doc& doc, TextPos a, TextPos b, std::vector<TabSpec> tabs) {
  const auto range = resolve_range(doc, a, b);
  if (!range) return false;
  std::vector<WmlTabStop> requested;
  for (TabSpec& spec : tabs) {
    const auto text = velm_wml::tab_kind_text(spec.kind);
    if (!text || (spec.leader && velm_xmltree::find_non_xml_char(*spec.leader))) return false;
    requested.push_back(WmlTabStop{0, std::string(*text),
                                   velm_wml::WmlMeasure::from_whole(clamp_twips(spec.position)),
                                   std::move(spec.leader)});
  }
  const auto places = range_paras(doc, *range);
  bool changed = false;
  std::vector<Plan> plans;
  for (const ParaLocation& at : places)
    plans.push_back(para_tabs_plan(doc, doc.slots[at.slot].paras[at.index], requested, changed));
  if (!changed) return false;
  // The snapshot has to be taken before the loop below edits the paragraphs, as it holds their
  // earlier state for commit_ops.
  auto pending = snapshot_ranges(
      doc, declare_ranges(doc, range->first.slot, range->first.index, range->last.slot, range->last.index));
  // plans was filled in the order of places, so the same index fits both.
  for (std::size_t i = 0; i < places.size(); ++i) {
    auto& ppr = doc.slots[places[i].slot].paras[places[i].index].ppr;
    if (!ppr) ppr.emplace();
    std::erase_if(ppr->kept,
                  [&](const velm_wml::KeptChild& child) { return plans[i].drop.contains(child.node); });
    if (!plans[i].entries.empty()) {
      ppr->tabs = std::move(plans[i].entries);
    } else {
      // An empty list is stored as no tabs at all, and its entry in the child order goes with it.
      ppr->tabs.reset();
      std::erase_if(ppr->order, [](const auto& entry) { return entry.kind == velm_wml::PPrKind::Tabs; });
    }
  }
  commit_ops(doc, std::move(pending));
  return true;
}

}  // namespace velm_doc
