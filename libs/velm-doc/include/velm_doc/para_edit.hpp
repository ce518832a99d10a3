#pragma once
// Run-level editing of one paragraph addressed by character offsets. Offsets
// count Unicode scalar values of the paragraph's plain text: a tab, a break,
// a carriage return and a continuation separator count one each; drawings,
// footnote references, alternate content and check boxes count none.
//
// Children the model keeps without typing them (bookmarks, tracked changes,
// fields, content controls, smart tags; in runs field characters, symbols)
// count no characters and keep their place among the typed items: an edit
// that restructures a list of items renumbers items and kept children
// together in their current order. A split gives each kept child to exactly
// one half, and the half that is a copy has no element of its own.
// Nothing here touches the history; callers snapshot first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_doc {

using InlineItems = std::vector<std::pair<std::uint32_t, velm_wml::WmlInline>>;
using RunContent = std::vector<std::pair<std::uint32_t, velm_wml::WmlRunItem>>;

void runs_plain_text(const InlineItems& items, std::string& out);
std::uint32_t runs_char_len(const InlineItems& items);
std::uint32_t run_item_char_len(const velm_wml::WmlInline& item);
std::uint32_t run_content_char_len(const velm_wml::WmlRunItem& item);
// Runs in document order, hyperlinks entered.
std::vector<const velm_wml::WmlRun*> collect_runs(const InlineItems& items);

// The run properties text spliced in at `offset` takes.
std::optional<velm_wml::WmlRPr> run_props_at_offset(const velm_wml::XmlTree& tree,
                                                    const velm_wml::WmlParagraph& paragraph,
                                                    std::uint32_t offset);

// Inserts `text` at `offset`: into the text item there when there is one,
// else (and always for a text holding a TAB) as a new run wearing `props`.
void para_insert_str(velm_wml::WmlParagraph& paragraph, std::uint32_t offset, std::string_view text,
                     std::optional<velm_wml::WmlRPr> props);

enum class TextItemInsert : std::uint8_t { Inserted, NotATextItem, NotReached };
TextItemInsert insert_in_text_item(InlineItems& items, std::uint32_t offset, std::string_view text);

// Texts between TABs (spaces preserved) and one tab item per TAB.
std::vector<velm_wml::WmlRunItem> text_to_run_content(std::string_view text);
velm_wml::WmlRun new_run_with_props(std::vector<velm_wml::WmlRunItem> contents,
                                    std::optional<velm_wml::WmlRPr> props);
void para_insert_run(velm_wml::WmlParagraph& paragraph, std::uint32_t offset,
                     std::vector<velm_wml::WmlRunItem> contents, std::optional<velm_wml::WmlRPr> props);

// Removes the characters [start, end); what counts no characters survives.
void para_cut_range(velm_wml::WmlParagraph& paragraph, std::uint32_t start, std::uint32_t end);

// Splits at `offset`: the first paragraph is a copy (no element, no unique
// paragraph ids), the second the source itself. When the second holds no
// character and `props` is given, it gets an empty run wearing them.
std::pair<velm_wml::WmlParagraph, velm_wml::WmlParagraph> para_split_runs(
    velm_wml::WmlParagraph source, std::uint32_t offset, std::optional<velm_wml::WmlRPr> props);

// The section properties elements the paragraph carries.
std::unordered_set<velm_wml::NodeId> para_sect_ids(const velm_wml::XmlTree& tree,
                                                   const velm_wml::WmlParagraph& paragraph);
void strip_sect_props(velm_wml::WmlParagraph& paragraph, const std::unordered_set<velm_wml::NodeId>& ids);

// Appends the source's items and kept children after the target's; the
// source's paragraph properties and attributes are dropped.
void join_paras_items(velm_wml::WmlParagraph& target, velm_wml::WmlParagraph source);

// The copy of an element's kept attributes without the ids that must stay
// unique in a part (w14:paraId, w14:textId).
velm_xmltree::ResolvedElement without_unique_ids(velm_xmltree::ResolvedElement rest);

}  // namespace velm_doc
