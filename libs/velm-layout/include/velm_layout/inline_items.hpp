#pragma once
// A paragraph's content flattened into one list of inline items for line
// building: texts cut into pieces of one script class and one space flag,
// tabs and breaks, inline pictures, check boxes and float markers.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "velm_layout/run_props.hpp"
#include "velm_layout/script_class.hpp"

namespace velm_layout {

// ---- Paragraph content as the collector reads it --------------------------
// The caller builds these from the WordprocessingML model: each run with
// its formatting already resolved, each drawing reduced to what placement
// needs and an identifier that leads back to it.

struct SourceDrawing {
  bool is_inline = false;
  std::int64_t width_emu = 0;
  std::int64_t height_emu = 0;
  std::uint64_t drawing_id = 0;  // the caller's handle for image lookup and float placement
  bool operator==(const SourceDrawing&) const = default;
};

struct SourceText {
  // The run's text where the model holds it: the pieces copy what they
  // keep, so the content only has to outlive the collection.
  std::string_view text;
};
struct SourceBreak {
  std::string type;  // the break's type attribute; "page" is a page break
};
struct SourceLineEnd {};  // carriage return or continuation separator
struct SourceTab {};
struct SourceRunDrawing {
  std::optional<SourceDrawing> drawing;  // none when the model holds no readable drawing
};
struct SourceFootnoteRef {
  std::optional<std::uint64_t> id;
};
// A kept element (alternate content, in a run or directly in the
// paragraph): the drawing of its chosen branch, when it has one.
struct SourceKeptElement {
  std::optional<SourceDrawing> anchored;
};

using SourceRunItem = std::variant<SourceText, SourceBreak, SourceLineEnd, SourceTab, SourceRunDrawing,
                                   SourceFootnoteRef, SourceKeptElement>;

struct SourceRun {
  RunProps props;  // resolved from the run, its styles and the defaults
  std::vector<SourceRunItem> items;
};

struct SourceInline;
struct SourceContainer {  // a hyperlink or other container of inline content
  std::vector<SourceInline> content;
};
struct SourceCheckBox {  // a form-field or content-control check box
  bool checked = false;
};
struct SourceOther {};

struct SourceInline
    : std::variant<SourceRun, SourceContainer, SourceCheckBox, SourceKeptElement, SourceOther> {
  using variant::variant;
};

// ---- Inline items ----------------------------------------------------------

// A run's formatting held once and shared by the run's pieces: a paragraph
// holds thousands of pieces, and a copy of the formatting for each cost
// more than cutting them. Compared by value, like the formatting itself.
class SharedRunProps {
 public:
  SharedRunProps() = default;
  explicit SharedRunProps(RunProps props) : props_(std::make_shared<const RunProps>(std::move(props))) {}

  const RunProps& operator*() const { return *props_; }
  const RunProps* operator->() const { return props_.get(); }
  const RunProps* get() const { return props_.get(); }
  bool operator==(const SharedRunProps& other) const {
    return props_ == other.props_ || (props_ && other.props_ && *props_ == *other.props_);
  }

 private:
  std::shared_ptr<const RunProps> props_;
};

// Kinds 0 (text) and 1 (space text: U+0020 only).
struct InlineText {
  bool space = false;
  std::uint32_t position = 0;
  std::string text;
  SharedRunProps props;  // with `script` set to the piece's class; set on every piece made
  bool operator==(const InlineText&) const = default;
};
struct InlineTab {  // kind 2
  std::uint32_t position = 0;
  bool operator==(const InlineTab&) const = default;
};
struct InlineLineBreak {  // kind 3
  std::uint32_t position = 0;
  bool operator==(const InlineLineBreak&) const = default;
};
struct InlinePageBreak {  // kind 4
  std::uint32_t position = 0;
  bool operator==(const InlinePageBreak&) const = default;
};
struct InlineImage {  // kind 5
  float width = 0;    // twips: EMU / 635, unrounded
  float height = 0;
  std::uint32_t position = 0;
  std::uint64_t drawing_id = 0;
  bool operator==(const InlineImage&) const = default;
};
struct InlineCheckBox {  // kind 6
  PackedRgb color = 0;
  bool checked = false;
  float size = 0;  // twips
  std::uint32_t position = 0;
  std::uint64_t ordinal = 0;
  bool operator==(const InlineCheckBox&) const = default;
};
struct InlineFloatMarker {  // kind 7
  std::uint64_t float_index = 0;
  bool operator==(const InlineFloatMarker&) const = default;
};

using InlineItem = std::variant<InlineText, InlineTab, InlineLineBreak, InlinePageBreak, InlineImage,
                                InlineCheckBox, InlineFloatMarker>;

// The kind byte: 0 text, 1 space text, 2 tab, 3 line break, 4 page break,
// 5 inline image, 6 check box, 7 float marker.
std::uint8_t inline_kind(const InlineItem& item);

// An anchored (or zero-width inline) drawing handed to float placement.
struct InlineFloat {
  SourceDrawing drawing;
  std::uint32_t position = 0;
  bool operator==(const InlineFloat&) const = default;
};

struct NoteReference {
  std::uint64_t id = 0;
  std::uint32_t position = 0;
  bool operator==(const NoteReference&) const = default;
};

// Everything one paragraph's collection appends to; the caller creates it
// empty (position 0, ordinal 0) per paragraph.
struct InlineOutputs {
  std::vector<InlineItem> items;
  std::uint32_t position = 0;
  std::vector<NoteReference> note_refs;
  std::vector<InlineFloat> floats;
  std::uint64_t checkbox_ordinal = 0;
  bool operator==(const InlineOutputs&) const = default;
};

// How many items collecting `content` appends when its texts change script
// class only at spaces (more otherwise): what to make room for at once.
std::size_t expected_inline_items(const std::vector<SourceInline>& content);

// Flattens the paragraph content in document order into `out`.
void collect_inline_items(const std::vector<SourceInline>& content, InlineOutputs& out,
                          std::uint32_t checkbox_size_half_points, PackedRgb checkbox_color);

// ---- Collecting an edited paragraph again -----------------------------------
// A keystroke changes one text of a paragraph of hundreds of pieces: the
// paragraph's items are kept with what they were cut from, so the next
// collection cuts again only the stretch that differs and takes the others
// over, moved.

// One text, tab or break of a paragraph and the items it made.
struct ItemSource {
  std::uint8_t kind = 0;    // what it makes: 0 text pieces, 2 tab, 3 line break, 4 page break
  std::uint32_t props = 0;  // a text's formatting, into `ItemSources::props`
  std::uint32_t text = 0;   // a text's bytes, [text, text + size) of `ItemSources::texts`
  std::uint32_t size = 0;
  std::uint32_t first_item = 0;  // its items, [first_item, end_item)
  std::uint32_t end_item = 0;
  std::uint32_t position = 0;  // the position its first item has (or would have)
  bool operator==(const ItemSource&) const = default;
};

// The formatting a paragraph's flow resolved, kept with its items while
// only texts change (paragraph flow defines it).
struct ParagraphFormatting;

// What a paragraph's items were cut from. Only paragraphs of texts, tabs and
// breaks (no drawings, check boxes or note references, which number and
// place outputs of their own) are `plain`: the others are always collected
// whole.
struct ItemSources {
  bool plain = false;
  std::vector<RunProps> props;  // one per run
  std::string texts;
  std::vector<ItemSource> sources;
  std::uint32_t end_position = 0;
  std::shared_ptr<const ParagraphFormatting> formatting;  // none unless the paragraph flow keeps it
  bool operator==(const ItemSources&) const = default;
};

// How a paragraph's items were made from its earlier ones: items before
// `head` are the earlier ones as they were, items from `new_tail` on are
// the earlier ones from `old_tail` on with positions `shift` further on,
// and the items between were cut again in place of `replaced` (the earlier
// items [head, old_tail)). `old_size`: how many items there were.
struct ItemsEdit {
  std::size_t head = 0;
  std::size_t old_tail = 0;
  std::size_t new_tail = 0;
  std::int64_t shift = 0;
  std::size_t old_size = 0;
  std::vector<InlineItem> replaced;
};

// The earlier collection of a paragraph, to be collected again: its items
// and what they were cut from (both taken when they are used: the record's
// storage holds the new one).
struct ItemsReuse {
  std::vector<InlineItem>* items = nullptr;
  ItemSources* sources = nullptr;
  std::optional<ItemsEdit> edit;  // out: set when the new items were made from `items`
};

// `collect_inline_items` into an empty `out` that also records what the
// items were cut from in `sources` and, given earlier items of the same
// paragraph in `reuse`, makes the new items from them where they are the
// same. The items are always exactly what collecting afresh gives.
void collect_inline_items(const std::vector<SourceInline>& content, InlineOutputs& out,
                          std::uint32_t checkbox_size_half_points, PackedRgb checkbox_color,
                          ItemSources& sources, ItemsReuse* reuse);

// The same for a paragraph whose texts alone changed since `reuse` was
// collected: its texts, tabs and breaks and their formatting are the
// earlier record's, `texts` (the new text of each of its texts, in order)
// in place of its texts, so nothing of the paragraph is read again. False,
// nothing changed, when the earlier record is not plain, holds another
// number of texts or does not fit its items.
bool collect_texts_again(std::span<const std::string_view> texts, InlineOutputs& out, ItemSources& sources,
                         ItemsReuse& reuse);

// ---- Telling whether a paragraph's items changed ----------------------------
// A formatting command that changes nothing drawn (an explicit bold-off on
// text that was not bold) still cuts the runs it covers: whether the items
// stayed the same is told from the content before and after without
// cutting the whole paragraph twice.

// One text, tab or break of a paragraph's content, as `PlainContent` holds it.
struct PlainLeaf {
  std::uint8_t kind = 0;    // 0 text, 2 tab, 3 line break, 4 page break (as `ItemSource::kind`)
  std::uint32_t props = 0;  // a text's formatting, into `PlainContent::props`
  std::uint32_t text = 0;   // a text's bytes, [text, text + size) of `PlainContent::texts`
  std::uint32_t size = 0;
};

// A paragraph's texts, tabs and breaks with their formatting, copied out of
// the content so that it outlives an edit of the model it was read from.
struct PlainContent {
  std::vector<RunProps> props;  // one per run with text
  std::string texts;
  std::vector<PlainLeaf> leaves;
};

// The content's texts, tabs and breaks; none when it holds anything else
// that makes an output (drawings, check boxes, note references), whose
// items are numbered and placed apart.
std::optional<PlainContent> plain_content(const std::vector<SourceInline>& content);

// Whether collecting `before` and `after` gives the same outputs. Texts of
// the same formatting cut in other places are cut again only around the
// cuts: a piece never depends on what stands before it, every change
// between a space and another character starts a piece, and a piece reads
// no further than two characters past its end.
bool same_inline_items(const PlainContent& before, const PlainContent& after);

// Appends one text piece with the run's formatting (or its East-Asian
// variant for Korean, Chinese and Japanese pieces).
void push_text_piece(const RunProps& props, const std::optional<RunProps>& east_asian,
                     std::vector<InlineItem>& items, std::uint32_t position, bool space, ScriptClass script,
                     std::string text);

// Cuts a text into pieces of one space flag and one script class, starting
// at `position`; returns the position after the text.
std::uint32_t push_text_pieces(const RunProps& props, const std::optional<RunProps>& east_asian,
                               std::vector<InlineItem>& items, std::uint32_t position, std::string_view text);

}  // namespace velm_layout
