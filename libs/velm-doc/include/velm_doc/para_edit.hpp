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

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// The smaller of the items' length and `bound`, counting no further than
// `bound`: whether a position still fits need not count the whole text.
std::uint32_t runs_char_len_up_to(const InlineItems& items, std::uint32_t bound);
std::uint32_t run_item_char_len(const velm_wml::WmlInline& item);
std::uint32_t run_content_char_len(const velm_wml::WmlRunItem& item);
// Runs in document order, hyperlinks entered.
std::vector<const velm_wml::WmlRun*> collect_runs(const InlineItems& items);

// The run properties text spliced in at `offset` takes.
std::optional<velm_wml::WmlRPr> run_props_at_offset(const velm_wml::WmlParagraph& paragraph,
                                                    std::uint32_t offset);

// Inserts `text` at `offset`: into the text item there when there is one,
// else (and always for a text holding a TAB) as a new run wearing `props`.
void para_insert_str(velm_wml::WmlParagraph& paragraph, std::uint32_t offset, std::string_view text,
                     std::optional<velm_wml::WmlRPr> props);

// Where a text item sits in a paragraph: the item's index at each level,
// hyperlinks entered, the last one the text's index in its run.
inline constexpr std::size_t kTextPathDepth = 6;
struct TextItemPath {
  std::array<std::uint32_t, kTextPathDepth> index{};
  std::uint8_t depth = 0;
};

// An edit that stayed inside one text item: which, from which byte, and the
// item's space-preserving flag before it.
struct TextItemEdit {
  TextItemPath path;
  std::uint32_t byte = 0;
  bool preserve_before = false;
};

enum class TextItemInsert : std::uint8_t { Inserted, NotATextItem, NotReached };
// With `edit` given, a text item nested deeper than a path can name is
// reported as NotATextItem and left as it was.
TextItemInsert insert_in_text_item(InlineItems& items, std::uint32_t offset, std::string_view text,
                                   TextItemEdit* edit = nullptr);
// Removes [start, end) when it lies inside one text item that keeps at
// least one character, giving the removed bytes to `removed`; otherwise
// (and, with `edit` given, for a text item deeper than a path can name)
// false, changing nothing.
bool cut_in_text_item(InlineItems& items, std::uint32_t start, std::uint32_t end,
                      TextItemEdit* edit = nullptr, std::string* removed = nullptr);
// The text item `path` names, or null when it names none.
velm_wml::RunText* text_item_at(InlineItems& items, const TextItemPath& path);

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

// Cuts the runs that straddle characters `start` and `end` (start < end)
// and hands `change` each item between them; the paragraph keeps its
// element, properties and other items. The same as splitting the paragraph
// twice with `para_split_runs`, changing the middle and joining the three,
// without making the two copies.
void para_change_range(velm_wml::WmlParagraph& paragraph, std::uint32_t start, std::uint32_t end,
                       const std::function<void(velm_wml::WmlInline&)>& change);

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
