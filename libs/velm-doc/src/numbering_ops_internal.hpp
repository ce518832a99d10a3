#pragma once
// Steps the list commands and the list keys share.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include <velm_doc/doc.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/list_types.hpp>

namespace velm_doc::detail {

// The paragraph's list: its own membership, else its style's.
std::optional<ListInfo> list_info_of(const Doc& doc, const velm_wml::WmlParagraph& paragraph);
// The kept raw w:pPr children of the paragraphs with one of these local names.
std::unordered_set<NodeId> collect_raw_ppr_children(const Doc& doc, std::span<const ParaLocation> paras,
                                                    std::initializer_list<std::string_view> names);
void drop_raw_children(velm_wml::WmlParagraph& paragraph, const std::unordered_set<NodeId>& drop);
// Sets the typed numPr, keeping the rest of an existing one.
void set_list_membership(velm_wml::WmlParagraph& paragraph, std::string ilvl, std::string num_id);
PendingOps snapshot_paras(const Doc& doc, const ParaLocation& first, const ParaLocation& last);

}  // namespace velm_doc::detail
