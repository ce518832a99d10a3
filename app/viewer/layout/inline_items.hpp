#pragma once
// A paragraph's content flattened into one list of inline items for line
// building: texts cut into pieces of one script class and one space flag,
// tabs and breaks, inline pictures, check boxes and float markers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/layout/run_props.hpp"
#include "viewer/layout/script_class.hpp"

namespace viewer::layout {

// ---- Paragraph content as the collector reads it --------------------------
// The caller builds these from the WordprocessingML model: each run with
// its formatting already resolved, each drawing reduced to what placement
// needs and an identifier that leads back to it.

struct SourceDrawing {
  bool is_inline = false;
  std::int64_t width_emu = 0;
  std::int64_t height_emu = 0;
  std::uint64_t drawing_id = 0;  // the caller's handle for image lookup and float placement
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

// Kinds 0 (text) and 1 (space text: U+0020 only).
struct InlineText {
  bool space = false;
  std::uint32_t position = 0;
  std::string text;
  RunProps props;  // with `script` set to the piece's class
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
};

// How many items collecting `content` appends when its texts change script
// class only at spaces (more otherwise): what to make room for at once.
std::size_t expected_inline_items(const std::vector<SourceInline>& content);

// Flattens the paragraph content in document order into `out`.
void collect_inline_items(const std::vector<SourceInline>& content, InlineOutputs& out,
                          std::uint32_t checkbox_size_half_points, PackedRgb checkbox_color);

// Appends one text piece with the run's formatting (or its East-Asian
// variant for Korean, Chinese and Japanese pieces).
void push_text_piece(const RunProps& props, const std::optional<RunProps>& east_asian,
                     std::vector<InlineItem>& items, std::uint32_t position, bool space, ScriptClass script,
                     std::string text);

// Cuts a text into pieces of one space flag and one script class, starting
// at `position`; returns the position after the text.
std::uint32_t push_text_pieces(const RunProps& props, const std::optional<RunProps>& east_asian,
                               std::vector<InlineItem>& items, std::uint32_t position, std::string_view text);

}  // namespace viewer::layout
