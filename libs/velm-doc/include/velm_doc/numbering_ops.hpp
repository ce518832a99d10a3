#pragma once
// The list commands: putting paragraphs into a list, taking them out,
// moving them between levels, the Backspace and automatic-list gestures,
// and whether a paragraph is a list item. A paragraph is a list item through
// a w:numPr of its own or of its paragraph style; the commands write only
// the paragraph's own properties and the numbering part, and each
// successful command is one step (true), a refusal none (false).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <velm_doc/doc.hpp>
#include <velm_doc/list_types.hpp>

namespace velm_doc {

std::optional<ListInfo> list_info_at(const Doc& doc, std::size_t para);
bool apply_numbering(Doc& doc, TextPos a, TextPos b, const ListChoice& choice, std::uint8_t level);
bool clear_numbering(Doc& doc, TextPos a, TextPos b);
bool change_list_level(Doc& doc, TextPos a, TextPos b, std::int8_t delta);

// Backspace at offset 0 of a paragraph.
bool list_key_action(Doc& doc, std::size_t para);
// The typed prefix (its length in characters) becomes a new list.
bool autoformat_list(Doc& doc, std::size_t para, std::uint32_t prefix_length, const ListChoice& choice);

// The paragraph's own list membership: (numId, level), numId 0 meaning "not
// in a list", from the typed numPr or a kept raw one (which wins).
std::optional<ListInfo> para_num_pr(const velm_xmltree::XmlTree& tree,
                                    const velm_wml::WmlParagraph& paragraph);
// The w:val of a numPr element's w:ilvl and w:numId children.
std::pair<std::optional<std::string>, std::optional<std::string>> read_num_pr_element(
    const velm_xmltree::XmlTree& tree, NodeId node);
std::optional<NodeId> find_child_local(const velm_xmltree::XmlTree& tree, NodeId node,
                                       std::string_view local);
// The list a paragraph style carries (basedOn chains are not followed).
std::optional<ListInfo> style_num_pr(const Doc& doc, std::string_view style_id);
// Fills `style_lists` from the styles part: for every style id, the first
// of its w:style elements whose w:pPr/w:numPr names a nonzero numId.
void read_style_lists(Doc& doc, std::string_view styles_part);

enum class NumPrMode : std::uint8_t { Remove = 0, Override = 1, Leave = 2 };
void set_para_num_pr(velm_wml::WmlParagraph& paragraph, NumPrMode mode,
                     const std::unordered_set<NodeId>& drop);

}  // namespace velm_doc
