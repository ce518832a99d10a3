// Run-level splicing. Every restructuring goes through one merged sequence of
// a container's typed items and kept children in writing order, so that kept
// children behave as zero-width entries: they keep their place, survive cuts
// and go to exactly one side of a split.

#include <velm_doc/para_edit.hpp>

#include <algorithm>
#include <iterator>

#include <velm_base/text_repair.hpp>
#include <velm_base/utf8.hpp>
#include <velm_xmltree/node.hpp>

#include "char_index.hpp"

namespace velm_doc {

namespace {

using velm_wml::KeptChild;
using velm_wml::NodeId;
using velm_wml::WmlHyperlink;
using velm_wml::WmlInline;
using velm_wml::WmlInlineBase;
using velm_wml::WmlParagraph;
using velm_wml::WmlRPr;
using velm_wml::WmlRun;
using velm_wml::WmlRunItem;
using velm_wml::WmlRunItemBase;

// Edits paragraph content by character offset: inserting, cutting, splitting, joining and applying
// a change to a range. merge_children empties a container into one sequence, split_entries divides
// that sequence and goes down into hyperlinks and runs through split_inline, and unmerge fills the
// container again. Inserting text and cutting first try to stay inside a single text item, which
// leaves the runs as they are. Offsets count characters as run_content_char_len defines them, so
// the splitting, cutting and counting functions all depend on that one rule.
const WmlInlineBase& base(const WmlInline& item) { return item; }
WmlInlineBase& base(WmlInline& item) { return item; }
const WmlRunItemBase& base(const WmlRunItem& item) { return item; }
WmlRunItemBase& base(WmlRunItem& item) { return item; }

// One child of a container in writing order: a typed item, or (no item) the
// kept child `node`.
template <class Item>
struct Entry {
  std::uint32_t key = 0;
  std::optional<Item> item;
  // Meaningful when `item` is empty; entries with an item leave it at its default.
  NodeId node{};
};

template <class Item>
using Entries = std::vector<Entry<Item>>;

// Takes the items and kept children out into one sequence ordered as the
// writer orders them (by key, typed items first on equal keys).
template <class Item>
Entries<Item> merge_children(std::vector<std::pair<std::uint32_t, Item>>& items,
                             std::vector<KeptChild>& kept) {
  Entries<Item> out;
  out.reserve(items.size() + kept.size());
  for (auto& [key, item] : items) out.push_back({key, std::move(item), {}});
  for (const auto& child : kept) out.push_back({child.position, std::nullopt, child.node});
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  // Both containers are left empty, so the caller has to unmerge the sequence into something or
  // the content is lost.
  items.clear();
  kept.clear();
  return out;
}

// Puts a sequence back, renumbering keys 0, 1, 2, ... when asked.
template <class Item>
void unmerge(Entries<Item>&& entries, std::vector<std::pair<std::uint32_t, Item>>& items,
             std::vector<KeptChild>& kept, bool renumber) {
  std::uint32_t next = 0;
  for (auto& entry : entries) {
    // Renumbering is needed when a sequence was put together from pieces: the two halves of a
    // divided entry share a key, and a new run comes in with key 0. Keys 0, 3, 3, 7 become 0, 1,
    // 2, 3.
    const std::uint32_t key = renumber ? next++ : entry.key;
    if (entry.item) {
      items.emplace_back(key, std::move(*entry.item));
    } else {
      kept.push_back({key, entry.node});
    }
  }
}

// Either half is none when nothing is left for that side.
template <class Item>
using Halves = std::pair<std::optional<Item>, std::optional<Item>>;

// The split walk: whole entries before the offset go first, the entry that
// straddles it is divided, the rest go second. A zero-width entry right at
// the offset goes second, except a leading one at offset 0.
template <class Item, class Len, class SplitOne>
std::pair<Entries<Item>, Entries<Item>> split_entries(Entries<Item>&& entries, std::uint32_t offset, Len len,
                                                      SplitOne split_one) {
  std::pair<Entries<Item>, Entries<Item>> out;
  out.first.reserve(entries.size() + 1);
  out.second.reserve(entries.size() + 1);
  // For entries of length 3, 0 and 4, offset 5 takes the first two whole and divides the last
  // after 2 characters. Offset 3 ends the walk after the first entry, so the zero-width one goes
  // second.
  std::uint32_t remaining = offset;
  bool examining = true;
  for (auto& entry : entries) {
    if (!examining) {
      out.second.push_back(std::move(entry));
      continue;
    }
    const std::uint32_t n = entry.item ? len(*entry.item) : 0;
    if (remaining < n) {
      // Also called with 0 left, when the first entry with characters stands right at the offset.
      // split_run uses this to leave an empty formatted run in front.
      Halves<Item> halves = split_one(std::move(*entry.item), remaining);
      if (halves.first) out.first.push_back({entry.key, std::move(halves.first), {}});
      if (halves.second) out.second.push_back({entry.key, std::move(halves.second), {}});
      examining = false;
    } else {
      out.first.push_back(std::move(entry));
      remaining -= n;
      if (remaining == 0) examining = false;
    }
  }
  return out;
}

velm_wml::RunText preserved_text(std::string text) {
  velm_wml::RunText out;
  out.text = std::move(text);
  // A cut can leave a space at the edge of a piece, and without the flag a reader of the XML may
  // drop it.
  out.preserve = true;
  return out;
}

Halves<WmlRunItem> split_run_content(WmlRunItem&& item, std::uint32_t at) {
  if (auto* text = std::get_if<velm_wml::RunText>(&base(item))) {
    // Nothing goes first, so the text is moved over whole without looking for a byte position.
    if (at == 0) return {std::nullopt, WmlRunItem(preserved_text(std::move(text->text)))};
    // Offsets are in characters and the text is UTF-8, so the position must be converted; cutting
    // at the raw number could divide a character.
    const std::size_t byte = detail::byte_offset_of_char(text->text, at);
    Halves<WmlRunItem> out;
    if (byte > 0) out.first = WmlRunItem(preserved_text(text->text.substr(0, byte)));
    if (byte < text->text.size()) {
      // The second half keeps the text's storage: a paragraph's text is
      // mostly one long run, cut near its start.
      text->text.erase(0, byte);
      out.second = WmlRunItem(preserved_text(std::move(text->text)));
    }
    return out;
  }
  // Content other than text is at most one character long, so an offset inside it can be nothing
  // but 0 and the item goes second undivided.
  return {std::nullopt, std::move(item)};
}

Halves<WmlInline> split_inline(WmlInline&& item, std::uint32_t at);

std::uint32_t inline_len(const WmlInline& item) { return run_item_char_len(item); }

// `split_run` of a run without kept children whose items stand in key
// order: the items are divided where they stand, keys kept, instead of
// going through the merged sequence and back.
Halves<WmlInline> split_plain_run(WmlRun&& run, std::uint32_t at) {
  // The split walk's: whole items before the offset go first, the one that
  // straddles it is divided, and a zero-width item right at the offset goes
  // second unless it leads at offset 0.
  std::size_t whole = 0;
  std::uint32_t remaining = at;
  bool straddles = false;
  // For items "abc", a tab and "de", offset 4 stops with two whole items and nothing divided.
  // Offset 5 also counts two whole items, then finds that "de" straddles with 1 character to take.
  while (whole < run.items.size()) {
    const std::uint32_t n = run_content_char_len(run.items[whole].second);
    if (remaining < n) {
      straddles = true;
      break;
    }
    ++whole;
    remaining -= n;
    if (remaining == 0) break;
  }
  // The first half is a new run with copied properties. The original object, its node included,
  // becomes the second half.
  WmlRun first;
  first.rpr = run.rpr;
  first.rest = run.rest;
  first.items.reserve(whole + (straddles ? 1 : 0));
  // Stays valid through the steps below because `run.items` does not change size before one of the
  // erases.
  const auto taken = run.items.begin() + static_cast<std::ptrdiff_t>(whole);
  std::move(run.items.begin(), taken, std::back_inserter(first.items));
  if (straddles) {
    const std::uint32_t key = taken->first;
    Halves<WmlRunItem> halves = split_run_content(std::move(taken->second), remaining);
    if (halves.first) first.items.emplace_back(key, std::move(*halves.first));
    if (halves.second) {
      taken->second = std::move(*halves.second);
    } else {
      run.items.erase(taken);
    }
  }
  // The leading `whole` items have been moved from and are empty shells; the start is taken afresh
  // because the erase above may have run.
  run.items.erase(run.items.begin(), run.items.begin() + static_cast<std::ptrdiff_t>(whole));
  Halves<WmlInline> out;
  if (!first.items.empty() || first.rpr) out.first = WmlInline(std::move(first));
  if (!run.items.empty()) out.second = WmlInline(std::move(run));
  return out;
}

Halves<WmlInline> split_run(WmlRun&& run, std::uint32_t at) {
  // The shortcut walks the items as they stand, so it needs them in key order already. Kept
  // children would have to be placed between them, which takes the merged sequence.
  if (run.kept.empty() &&
      std::ranges::is_sorted(run.items, {}, &std::pair<std::uint32_t, WmlRunItem>::first)) {
    return split_plain_run(std::move(run), at);
  }
  auto entries = merge_children(run.items, run.kept);
  auto [front, back] = split_entries(std::move(entries), at, run_content_char_len, split_run_content);
  WmlRun first;
  first.rpr = run.rpr;
  first.rest = run.rest;
  // Keys can stay as they are: the halves of a divided item land in different runs and cannot
  // clash.
  unmerge(std::move(front), first.items, first.kept, false);
  unmerge(std::move(back), run.items, run.kept, false);
  Halves<WmlInline> out;
  // An empty formatted copy survives so that text typed in front of a
  // formatted run keeps its formatting.
  if (!first.items.empty() || !first.kept.empty() || first.rpr) out.first = WmlInline(std::move(first));
  if (!run.items.empty() || !run.kept.empty()) out.second = WmlInline(std::move(run));
  return out;
}

Halves<WmlInline> split_hyperlink(WmlHyperlink&& link, std::uint32_t at) {
  auto entries = merge_children(link.items, link.kept);
  auto [front, back] = split_entries(std::move(entries), at, inline_len, split_inline);
  WmlHyperlink first;
  // Target and attributes are copied, so the text on both sides of the split still leads to the
  // same place.
  first.id = link.id;
  first.anchor = link.anchor;
  first.history = link.history;
  first.rest = link.rest;
  unmerge(std::move(front), first.items, first.kept, true);
  unmerge(std::move(back), link.items, link.kept, true);
  Halves<WmlInline> out;
  // A half with no children is dropped. An empty formatted run that split_run left behind counts
  // as a child and keeps the link.
  if (!first.items.empty() || !first.kept.empty()) out.first = WmlInline(std::move(first));
  if (!link.items.empty() || !link.kept.empty()) out.second = WmlInline(std::move(link));
  return out;
}

Halves<WmlInline> split_inline(WmlInline&& item, std::uint32_t at) {
  if (auto* run = std::get_if<WmlRun>(&base(item))) return split_run(std::move(*run), at);
  if (auto* link = std::get_if<WmlHyperlink>(&base(item))) return split_hyperlink(std::move(*link), at);
  // Other inline kinds have length 0, so no offset falls inside them and the split walks do not
  // get here with one.
  return {std::nullopt, std::move(item)};
}

std::pair<Entries<WmlInline>, Entries<WmlInline>> split_inline_entries(Entries<WmlInline>&& entries,
                                                                       std::uint32_t offset) {
  return split_entries(std::move(entries), offset, inline_len, split_inline);
}

bool zero_width_content(const WmlRunItem& item) {
  // Narrower than having length 0: kinds not named here are dropped from a run that also holds
  // characters, although run_content_char_len counts them as 0.
  return std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, velm_wml::RunText>) return value.text.empty();
        return std::is_same_v<T, velm_wml::RunDrawing> || std::is_same_v<T, velm_wml::RunFootnoteReference> ||
               std::is_same_v<T, velm_wml::AltSelection>;
      },
      base(item));
}

Entries<WmlInline> keep_zero_width(Entries<WmlInline>&& entries);

// What of a run survives a cut: a run holding no character survives whole
// (a picture, or field characters kept unread), otherwise its zero-width
// content and kept children.
std::optional<WmlRun> reduce_run(WmlRun&& run) {
  if (run.items.empty() && run.kept.empty()) return std::nullopt;
  const bool has_chars = std::any_of(run.items.begin(), run.items.end(), [](const auto& entry) {
    return run_content_char_len(entry.second) > 0;
  });
  // A run with just a picture is returned untouched. A run with "ab" and a picture goes on to the
  // next step, where it loses the text and keeps the picture.
  if (!has_chars) return std::move(run);
  std::erase_if(run.items, [](const auto& entry) { return !zero_width_content(entry.second); });
  if (run.items.empty() && run.kept.empty()) return std::nullopt;
  return std::move(run);
}

std::optional<WmlHyperlink> reduce_hyperlink(WmlHyperlink&& link) {
  // Calls back into keep_zero_width for the link's children, so nested links are reduced by the
  // same rules; a link with nothing left disappears.
  auto entries = keep_zero_width(merge_children(link.items, link.kept));
  if (entries.empty()) return std::nullopt;
  unmerge(std::move(entries), link.items, link.kept, true);
  return std::move(link);
}

Entries<WmlInline> keep_zero_width(Entries<WmlInline>&& entries) {
  Entries<WmlInline> out;
  for (auto& entry : entries) {
    if (!entry.item) {
      // Kept children have no characters to cut, so they pass through unchanged.
      out.push_back(std::move(entry));
      continue;
    }
    if (auto* run = std::get_if<WmlRun>(&base(*entry.item))) {
      if (auto kept = reduce_run(std::move(*run)))
        out.push_back({entry.key, WmlInline(std::move(*kept)), {}});
    } else if (auto* link = std::get_if<WmlHyperlink>(&base(*entry.item))) {
      if (auto kept = reduce_hyperlink(std::move(*link))) {
        out.push_back({entry.key, WmlInline(std::move(*kept)), {}});
      }
    } else {
      out.push_back(std::move(entry));
    }
  }
  return out;
}

std::optional<char32_t> first_scalar(std::string_view text) {
  if (auto decoded = velm_base::decode_utf8_at(text, 0)) return decoded->value;
  return std::nullopt;
}

std::optional<char32_t> last_scalar(std::string_view text) {
  std::size_t at = text.size();
  // Steps back over continuation bytes to the start of the last character, at most to the start of
  // the text.
  while (at > 0) {
    --at;
    if (!detail::is_utf8_continuation(text[at])) break;
  }
  // The decoded character must end exactly at the end of the text; a damaged tail gives none
  // instead of an earlier character.
  if (auto decoded = velm_base::decode_utf8_at(text, at); decoded && at + decoded->length == text.size()) {
    return decoded->value;
  }
  return std::nullopt;
}

bool edge_is_white_space(std::string_view text) {
  auto first = first_scalar(text);
  auto last = last_scalar(text);
  return (first && velm_base::is_unicode_white_space(*first)) ||
         (last && velm_base::is_unicode_white_space(*last));
}

// Notes, for an edit that keeps to one text item, item `index` at `depth`;
// false when the path cannot name that deep.
bool note_step(TextItemEdit* edit, std::size_t depth, std::size_t index) {
  // Without an edit to fill in, nesting of any depth is accepted; the limit applies to the
  // recorded path alone.
  if (edit == nullptr) return true;
  if (depth >= kTextPathDepth) return false;
  // The path has one index per level, such as link, run, item. A later step at the same depth
  // overwrites an earlier one, so a link that was searched in vain does not stay in the path.
  edit->path.index[depth] = static_cast<std::uint32_t>(index);
  edit->path.depth = static_cast<std::uint8_t>(depth + 1);
  return true;
}

TextItemInsert insert_in_items(InlineItems& items, std::uint32_t& remaining, std::string_view text,
                               TextItemEdit* edit, std::size_t depth) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    WmlInline& item = items[i].second;
    if (auto* run = std::get_if<WmlRun>(&base(item))) {
      for (std::size_t c = 0; c < run->items.size(); ++c) {
        WmlRunItem& content = run->items[c].second;
        auto* target = std::get_if<velm_wml::RunText>(&base(content));
        std::optional<std::size_t> found;
        if (target != nullptr) {
          std::uint32_t n = 0;
          // Finds the position and measures the text in one pass: when the offset lies beyond this
          // item, `n` is the length to take off.
          found = detail::byte_offset_within(target->text, remaining, n);
          if (!found) {
            remaining -= n;
            continue;
          }
        } else if (const std::uint32_t n = run_content_char_len(content); n < remaining) {
          remaining -= n;
          continue;
        }
        if (!target || !note_step(edit, depth, i) || !note_step(edit, depth + 1, c))
          return TextItemInsert::NotATextItem;
        const std::size_t byte = *found;
        if (edit != nullptr) {
          // Noted before the insert, because the flag may be raised below.
          edit->byte = static_cast<std::uint32_t>(byte);
          edit->preserve_before = target->preserve;
        }
        target->text.insert(byte, text);
        // The edges of the whole text are checked as well as the inserted piece, since white space
        // already there must survive writing too.
        if (text.starts_with(' ') || text.ends_with(' ') || edge_is_white_space(target->text)) {
          target->preserve = true;
        }
        return TextItemInsert::Inserted;
      }
    } else if (auto* link = std::get_if<WmlHyperlink>(&base(item))) {
      if (!note_step(edit, depth, i)) return TextItemInsert::NotATextItem;
      // `remaining` is shared by reference, so after a link that ends before the offset the count
      // goes on from the right place.
      const auto result = insert_in_items(link->items, remaining, text, edit, depth + 1);
      if (result != TextItemInsert::NotReached) return result;
    }
  }
  return TextItemInsert::NotReached;
}

// Removes [start, end) in place when it lies inside one text item that keeps
// at least one character; none of the restructuring of a general cut is
// needed then, and the runs stay as they were.
bool cut_inside_text_item(InlineItems& items, std::uint32_t& start, std::uint32_t end, TextItemEdit* edit,
                          std::string* removed, std::size_t depth) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    WmlInline& item = items[i].second;
    if (auto* run = std::get_if<WmlRun>(&base(item))) {
      for (std::size_t c = 0; c < run->items.size(); ++c) {
        WmlRunItem& content = run->items[c].second;
        const std::uint32_t n = run_content_char_len(content);
        // Both ends move along with each item passed. To cut [4, 6) from "abc" and "defg", the
        // first item turns the range into [1, 3), which takes "ef" out and leaves "dg".
        if (start >= n) {
          start -= n;
          end -= n;
          continue;
        }
        auto* text = std::get_if<velm_wml::RunText>(&base(content));
        // A range that runs past the item, or would empty it, is left to the general cut, which
        // can remove items and runs.
        if (!text || end > n || end - start >= n) return false;
        if (!note_step(edit, depth, i) || !note_step(edit, depth + 1, c)) return false;
        const std::size_t from = detail::byte_offset_of_char(text->text, start);
        const std::size_t to = detail::byte_offset_of_char(text->text, end);
        if (edit != nullptr) {
          edit->byte = static_cast<std::uint32_t>(from);
          edit->preserve_before = text->preserve;
        }
        if (removed != nullptr) removed->assign(text->text, from, to - from);
        text->text.erase(from, to - from);
        return true;
      }
    } else if (auto* link = std::get_if<WmlHyperlink>(&base(item))) {
      const std::uint32_t n = run_item_char_len(item);
      if (start < n) {
        // The cut starts inside this link, so its answer is final; a range that reaches past the
        // link fails the test further in.
        return note_step(edit, depth, i) &&
               cut_inside_text_item(link->items, start, end, edit, removed, depth + 1);
      }
      start -= n;
      end -= n;
    }
  }
  return false;
}

void collect_runs_into(const InlineItems& items, std::vector<const WmlRun*>& out) {
  for (const auto& [key, item] : items) {
    if (const auto* run = std::get_if<WmlRun>(&base(item))) {
      out.push_back(run);
    } else if (const auto* link = std::get_if<WmlHyperlink>(&base(item))) {
      collect_runs_into(link->items, out);
    }
  }
}

std::uint32_t run_chars(const WmlRun& run) {
  std::uint32_t total = 0;
  for (const auto& [key, content] : run.items) total += run_content_char_len(content);
  return total;
}

}  // namespace

void runs_plain_text(const InlineItems& items, std::string& out) { velm_wml::inline_plain_text(items, out); }

std::uint32_t runs_char_len(const InlineItems& items) {
  // Counted item by item, as the plain text would count: building that
  // text copies the whole paragraph.
  std::uint32_t total = 0;
  for (const auto& [key, item] : items) total += run_item_char_len(item);
  return total;
}

namespace {

// Adds the items' characters to `total` until it reaches `bound`; true once
// it has.
bool count_up_to(const InlineItems& items, std::uint32_t bound, std::uint32_t& total) {
  for (const auto& [key, item] : items) {
    if (total >= bound) return true;
    if (const auto* run = std::get_if<WmlRun>(&base(item))) {
      for (const auto& [content_key, content] : run->items) {
        if (total >= bound) return true;
        const auto* text = std::get_if<velm_wml::RunText>(&base(content));
        if (text == nullptr) {
          total += run_content_char_len(content);
          continue;
        }
        std::uint32_t count = 0;
        // Stops reading at the bound, so a long run is not counted to its end just to learn that
        // it is long enough.
        if (detail::byte_offset_within(text->text, bound - total, count)) {
          total = bound;
          return true;
        }
        total += count;
      }
    } else if (const auto* link = std::get_if<WmlHyperlink>(&base(item))) {
      if (count_up_to(link->items, bound, total)) return true;
    }
  }
  return total >= bound;
}

}  // namespace

std::uint32_t runs_char_len_up_to(const InlineItems& items, std::uint32_t bound) {
  std::uint32_t total = 0;
  count_up_to(items, bound, total);
  // A result equal to `bound` means at least that many characters, and a smaller one is the exact
  // length.
  return std::min(total, bound);
}

std::uint32_t run_content_char_len(const WmlRunItem& item) {
  // Text counts its characters; breaks, carriage returns, continuation separators and tabs count
  // one each, the rest nothing. A kind given more than one character here would also need dividing
  // in split_run_content, which divides text alone.
  return std::visit(
      [](const auto& value) -> std::uint32_t {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, velm_wml::RunText>) {
          return detail::char_count(value.text);
        } else if constexpr (std::is_same_v<T, velm_wml::RunBreak> ||
                             std::is_same_v<T, velm_wml::RunCarriageReturn> ||
                             std::is_same_v<T, velm_wml::RunContinuationSeparator> ||
                             std::is_same_v<T, velm_wml::RunTab>) {
          return 1;
        } else {
          return 0;
        }
      },
      base(item));
}

std::uint32_t run_item_char_len(const WmlInline& item) {
  if (const auto* run = std::get_if<WmlRun>(&base(item))) return run_chars(*run);
  if (const auto* link = std::get_if<WmlHyperlink>(&base(item))) {
    std::uint32_t total = 0;
    for (const auto& [key, inner] : link->items) total += run_item_char_len(inner);
    return total;
  }
  return 0;
}

std::vector<const WmlRun*> collect_runs(const InlineItems& items) {
  std::vector<const WmlRun*> out;
  collect_runs_into(items, out);
  return out;
}

std::optional<WmlRPr> run_props_at_offset(const WmlParagraph& paragraph, std::uint32_t offset) {
  const auto runs = collect_runs(paragraph.items);
  const WmlRun* chosen = nullptr;
  const WmlRun* first_with_chars = nullptr;
  std::uint32_t start = 0;
  for (const WmlRun* run : runs) {
    const std::uint32_t n = run_chars(*run);
    if (n > 0) {
      if (!first_with_chars) first_with_chars = run;
      // Ends up as the last run with characters that starts before the offset, the one to the left
      // of the caret. For "abc" and "de", offset 3 gives the first run and offset 4 the second;
      // offset 0 gives neither and falls back to the first run with characters.
      if (start < offset) chosen = run;
    }
    start += n;
  }
  if (!chosen) chosen = first_with_chars;
  // A run that was chosen decides even if it has no properties; the fallbacks below are for
  // paragraphs without characters.
  if (chosen) return chosen->rpr;
  std::optional<WmlRPr> candidate;
  bool editor_made = false;
  for (const WmlRun* run : runs) {
    if (!run->rpr) continue;
    if (!candidate) candidate = run->rpr;
    // A run with no source node was made while editing. Its presence puts run formatting ahead of
    // the paragraph mark's; otherwise the mark is asked first and the runs come last.
    editor_made = editor_made || run->node.is_none();
  }
  if (editor_made) return candidate;
  if (paragraph.ppr) {
    if (auto mark = velm_wml::paragraph_mark_rpr(*paragraph.ppr)) return mark;
  }
  return candidate;
}

TextItemInsert insert_in_text_item(InlineItems& items, std::uint32_t offset, std::string_view text,
                                   TextItemEdit* edit) {
  std::uint32_t remaining = offset;
  return insert_in_items(items, remaining, text, edit, 0);
}

bool cut_in_text_item(InlineItems& items, std::uint32_t start, std::uint32_t end, TextItemEdit* edit,
                      std::string* removed) {
  if (end <= start) return false;
  return cut_inside_text_item(items, start, end, edit, removed, 0);
}

velm_wml::RunText* text_item_at(InlineItems& items, const TextItemPath& path) {
  // The shortest path is a run and an item in it, which makes two steps.
  if (path.depth < 2 || path.depth > kTextPathDepth) return nullptr;
  InlineItems* level = &items;
  // The steps before the last two must be hyperlinks. Path 2, 0, 1 means the link at item 2, the
  // run at its item 0 and the text at that run's item 1; a step that does not fit gives null.
  for (std::size_t d = 0; d + 2 < path.depth; ++d) {
    if (path.index[d] >= level->size()) return nullptr;
    auto* link = std::get_if<WmlHyperlink>(&base((*level)[path.index[d]].second));
    if (link == nullptr) return nullptr;
    level = &link->items;
  }
  const std::uint32_t at = path.index[path.depth - 2];
  if (at >= level->size()) return nullptr;
  auto* run = std::get_if<WmlRun>(&base((*level)[at].second));
  const std::uint32_t content = path.index[path.depth - 1];
  if (run == nullptr || content >= run->items.size()) return nullptr;
  return std::get_if<velm_wml::RunText>(&base(run->items[content].second));
}

std::vector<WmlRunItem> text_to_run_content(std::string_view text) {
  std::vector<WmlRunItem> out;
  std::size_t start = 0;
  // The bound includes the end, so the rest after a final tab is looked at and found empty. "a\tb"
  // gives text, tab, text; a lone tab gives just the tab, and empty text gives nothing.
  while (start <= text.size()) {
    const std::size_t tab = text.find('\t', start);
    const std::size_t end = tab == std::string_view::npos ? text.size() : tab;
    if (end > start) out.emplace_back(preserved_text(std::string(text.substr(start, end - start))));
    if (tab == std::string_view::npos) break;
    out.emplace_back(velm_wml::RunTab{});
    start = tab + 1;
  }
  return out;
}

WmlRun new_run_with_props(std::vector<WmlRunItem> contents, std::optional<WmlRPr> props) {
  WmlRun run;
  std::uint32_t key = 0;
  for (auto& content : contents) run.items.emplace_back(key++, std::move(content));
  run.rpr = std::move(props);
  return run;
}

void para_insert_run(WmlParagraph& paragraph, std::uint32_t offset, std::vector<WmlRunItem> contents,
                     std::optional<WmlRPr> props) {
  auto [front, back] = split_inline_entries(merge_children(paragraph.items, paragraph.kept), offset);
  // The key is a placeholder; the renumbering in unmerge gives the run its place between the two
  // halves.
  front.push_back({0, WmlInline(new_run_with_props(std::move(contents), std::move(props))), {}});
  for (auto& entry : back) front.push_back(std::move(entry));
  unmerge(std::move(front), paragraph.items, paragraph.kept, true);
}

void para_insert_str(WmlParagraph& paragraph, std::uint32_t offset, std::string_view text,
                     std::optional<WmlRPr> props) {
  // A tab is an element of its own in a run, so text with a tab cannot be spliced into a text
  // item. On the in-place path `props` goes unused and the text takes the formatting of the run it
  // lands in.
  if (text.find('\t') == std::string_view::npos &&
      insert_in_text_item(paragraph.items, offset, text) == TextItemInsert::Inserted) {
    return;
  }
  para_insert_run(paragraph, offset, text_to_run_content(text), std::move(props));
}

void para_cut_range(WmlParagraph& paragraph, std::uint32_t start, std::uint32_t end) {
  if (end <= start) return;
  // Must come before the merge, which empties the paragraph's containers.
  if (cut_in_text_item(paragraph.items, start, end)) return;
  auto [head, rest] = split_inline_entries(merge_children(paragraph.items, paragraph.kept), start);
  // `rest` begins at `start`, so the second offset is relative: cutting [2, 5) splits at 2 and
  // then at 3.
  auto [middle, tail] = split_inline_entries(std::move(rest), end - start);
  // What survives of the removed part goes back between the two sides, so pictures and kept
  // children hold their position.
  for (auto& entry : keep_zero_width(std::move(middle))) head.push_back(std::move(entry));
  for (auto& entry : tail) head.push_back(std::move(entry));
  unmerge(std::move(head), paragraph.items, paragraph.kept, true);
}

velm_xmltree::ResolvedElement without_unique_ids(velm_xmltree::ResolvedElement rest) {
  // These two ids have to be unique within a document, so a copied paragraph must not carry them.
  std::erase_if(rest.attrs, [](const velm_xmltree::ResolvedAttr& attr) {
    return attr.uri == velm_wml::kNsW14 && (attr.local == "paraId" || attr.local == "textId");
  });
  return rest;
}

std::pair<WmlParagraph, WmlParagraph> para_split_runs(WmlParagraph source, std::uint32_t offset,
                                                      std::optional<WmlRPr> props) {
  auto [front, back] = split_inline_entries(merge_children(source.items, source.kept), offset);
  WmlParagraph first;
  // The part before the offset is the new paragraph, with copied properties and no ids of its own;
  // the part after it stays in `source` and keeps the ids.
  first.ppr = source.ppr;
  first.rest = without_unique_ids(source.rest);
  unmerge(std::move(front), first.items, first.kept, true);
  // When no characters follow the split, an empty run with the given formatting leads the second
  // paragraph. run_props_at_offset can find it there, so typing goes on in the same style.
  if (props && std::none_of(back.begin(), back.end(), [](const auto& entry) {
        return entry.item && run_item_char_len(*entry.item) > 0;
      })) {
    back.insert(back.begin(), {0, WmlInline(new_run_with_props({}, std::move(props))), {}});
  }
  unmerge(std::move(back), source.items, source.kept, true);
  return {std::move(first), std::move(source)};
}

namespace {

// Divides, in place, the item of `items` from `from` on that straddles
// `offset` characters past it, as `split_entries` divides it; gives the
// index of the first item after the offset.
std::size_t split_items_at(std::vector<std::pair<std::uint32_t, WmlInline>>& items, std::size_t from,
                           std::uint32_t offset) {
  std::uint32_t remaining = offset;
  for (std::size_t i = from; i < items.size(); ++i) {
    const std::uint32_t n = inline_len(items[i].second);
    if (remaining >= n) {
      remaining -= n;
      // Stopping as soon as the count is used up leaves a zero-width item at the offset on the far
      // side, unless it is the first one looked at.
      if (remaining == 0) return i + 1;
      continue;
    }
    Halves<WmlInline> halves = split_inline(std::move(items[i].second), remaining);
    const auto at = items.begin() + static_cast<std::ptrdiff_t>(i);
    if (halves.first && halves.second) {
      const std::uint32_t key = at->first;
      // Written before the emplace, which may move the storage and leave `at` invalid. Both halves
      // share a key until para_change_range renumbers.
      at->second = std::move(*halves.first);
      items.emplace(at + 1, key, std::move(*halves.second));
      return i + 1;
    }
    if (halves.first) {
      at->second = std::move(*halves.first);
      return i + 1;
    }
    if (halves.second) {
      at->second = std::move(*halves.second);
      // Nothing stands before the offset, so the item itself is the first one after it.
      return i;
    }
    items.erase(at);
    return i;
  }
  return items.size();
}

}  // namespace

void para_change_range(WmlParagraph& paragraph, std::uint32_t start, std::uint32_t end,
                       const std::function<void(WmlInline&)>& change) {
  // Without kept children the items are the whole sequence: the runs at
  // the two ends are cut where they stand instead of every item being
  // moved through three sequences and back.
  if (paragraph.kept.empty() &&
      std::ranges::is_sorted(paragraph.items, {}, &std::pair<std::uint32_t, WmlInline>::first)) {
    auto& items = paragraph.items;
    const std::size_t first = split_items_at(items, 0, start);
    // Counted from `first`, after the first split has settled the indexes. For one run "hello" and
    // [1, 3), the splits give "h", "el", "lo" with first 1 and last 2, so just "el" is changed.
    const std::size_t last = split_items_at(items, first, end - start);
    for (std::size_t i = first; i < last; ++i) change(items[i].second);
    std::uint32_t key = 0;
    for (auto& item : items) item.first = key++;
    return;
  }
  auto [before, rest] = split_inline_entries(merge_children(paragraph.items, paragraph.kept), start);
  auto [middle, after] = split_inline_entries(std::move(rest), end - start);
  for (auto& entry : middle) {
    // Kept children in the range stay where they are but are not passed to `change`. A hyperlink
    // is passed as one item, so reaching its runs is up to the callback.
    if (entry.item) change(*entry.item);
  }
  before.reserve(before.size() + middle.size() + after.size());
  std::move(middle.begin(), middle.end(), std::back_inserter(before));
  std::move(after.begin(), after.end(), std::back_inserter(before));
  unmerge(std::move(before), paragraph.items, paragraph.kept, true);
}

std::unordered_set<NodeId> para_sect_ids(const velm_wml::XmlTree& tree, const WmlParagraph& paragraph) {
  std::unordered_set<NodeId> ids;
  if (!paragraph.ppr) return ids;
  for (const auto& child : paragraph.ppr->kept) {
    // Ids that point to no node of this tree are skipped before the lookup.
    if (child.node.is_none() || child.node.value >= tree.nodes.size()) continue;
    const auto view = velm_xmltree::element_view(tree, child.node);
    if (!view) continue;
    const auto colon = view->name.rfind(':');
    const std::string_view local = colon == std::string::npos
                                       ? std::string_view(view->name)
                                       : std::string_view(view->name).substr(colon + 1);
    if (local == "sectPr") ids.insert(child.node);
  }
  // The typed section property is listed beside the raw ones, so one set serves strip_sect_props
  // for both forms.
  if (paragraph.ppr->sectPr) ids.insert(paragraph.ppr->sectPr->node);
  return ids;
}

void strip_sect_props(WmlParagraph& paragraph, const std::unordered_set<NodeId>& ids) {
  if (!paragraph.ppr || ids.empty()) return;
  std::erase_if(paragraph.ppr->kept, [&](const KeptChild& child) { return ids.contains(child.node); });
  // Removed only when its node is in the set, so section properties that come from another node
  // stay.
  if (paragraph.ppr->sectPr && ids.contains(paragraph.ppr->sectPr->node)) paragraph.ppr->sectPr.reset();
}

void join_paras_items(WmlParagraph& target, WmlParagraph source) {
  auto entries = merge_children(target.items, target.kept);
  // Each side is put in order by itself before they are joined, because their keys overlap. Keys
  // 0, 1, 2 followed by 0, 1 are then renumbered 0 to 4. The target keeps its own paragraph
  // properties and those of the source are dropped.
  for (auto& entry : merge_children(source.items, source.kept)) entries.push_back(std::move(entry));
  unmerge(std::move(entries), target.items, target.kept, true);
}

}  // namespace velm_doc
