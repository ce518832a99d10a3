#pragma once
// Line building: a paragraph's inline items broken into rows of shaped
// pieces, each row filling one free segment of a line band, with its
// character range and unruled vertical metrics. Nothing is positioned on
// the page here; row placement does that.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "velm_layout/float_area.hpp"
#include "velm_layout/font_resolution.hpp"
#include "velm_layout/inline_items.hpp"
#include "velm_layout/run_props.hpp"
#include "velm_layout/tab_stop.hpp"

namespace velm_layout {

// (natural height, inline height) to a line height, in twips.
using LineRuleFn = std::function<float(float natural, float inline_height)>;

// The paragraph geometry line building works in. Lengths in twips.
struct LineFrame {
  LineRuleFn line_rule;  // empty: the natural height
  std::uint64_t page = 0;
  const std::vector<FloatArea>* floats = nullptr;  // the page flow's floats; none when null
  float width = 0;                                 // every line after the first
  float first_width = 0;                           // the first line
  float first_offset = 0;                          // x of the first line from the text area's left edge
  float left = 0;                                  // page x of the text area's left edge
  float top = 0;                                   // page y of the first line
};

struct RowImage {
  std::uint64_t drawing_id = 0;  // the caller's handle for the picture
  float width = 0;
  float height = 0;
  bool operator==(const RowImage&) const = default;
};

struct RowCheckBox {
  std::uint64_t ordinal = 0;
  bool checked = false;
  bool operator==(const RowCheckBox&) const = default;
};

// A piece is one of: text (a tab among them), a picture, a check box. The
// rows of the paragraphs near page breaks stay in memory between layouts,
// some hundred pieces a paragraph, so a piece holds room for one of the
// rare kinds only.
struct RowPiece {
  FaceKey font_key{};  // empty for tabs, images and check boxes
  PieceGlyphs glyphs;
  std::string text;  // "\t" for a tab
  std::variant<std::monostate, RowImage, RowCheckBox> object;
  std::optional<PackedRgb> highlight;
  std::uint32_t render_size = 0;  // half-points, as shaped
  std::int32_t baseline_shift = 0;
  std::uint32_t nominal_size = 0;  // half-points, for line metrics
  float width = 0;
  // The horizontal scale and character spacing its glyphs were placed with.
  float scale = 1;
  float spacing = 0;
  // Where `text` begins in the text that was shaped for it (soft hyphens
  // counted as the hyphen they are shaped as): a long word cut into pieces
  // is shaped once, whole, and the caret reads its pieces' glyphs there.
  std::uint32_t shaped_from = 0;
  std::uint32_t first_char = 0;
  std::uint32_t end_char = 0;
  float inline_height = 0;
  bool underline = false;
  bool strike = false;
  bool is_space = false;  // space text and tabs
  PackedRgb color = 0;
  bool operator==(const RowPiece&) const = default;

  const RowImage* image() const { return std::get_if<RowImage>(&object); }
  const RowCheckBox* check_box() const { return std::get_if<RowCheckBox>(&object); }
};

struct RowPosition {
  std::uint64_t page = 0;
  float y = 0;
  bool operator==(const RowPosition&) const = default;
};

// A free stretch of a line band, x from the text area's left edge.
struct Segment {
  float x = 0;
  float width = 0;
  bool operator==(const Segment&) const = default;
};

struct LineRow {
  // Set on the first row after the band was moved down past floats.
  std::optional<RowPosition> position;
  std::vector<RowPiece> pieces;
  std::uint32_t first_char = 0;
  std::uint32_t end_char = 0;
  float content_width = 0;  // trailing spaces and tabs excluded
  float natural_height = 0;
  float ascent = 0;
  float inline_height = 0;
  Segment segment;
  bool last_row = false;
  bool same_band_next = false;    // the next row lies in the same band
  bool page_break_after = false;  // a page break ended the row
  bool operator==(const LineRow&) const = default;
};

struct FloatAnchorPos {
  std::uint64_t float_index = 0;  // into the paragraph's float list
  float y = 0;                    // the band's top
  float x = 0;                    // page x
  bool operator==(const FloatAnchorPos&) const = default;
};

// What line building reads of the document besides the paragraph: the font
// state (filled as faces are first used) and the default tab interval.
struct LineContext {
  LayoutFonts& fonts;
  float default_tab_stop = 720;
};

struct LineParagraph {
  std::span<const InlineItem> items;
  RunProps defaults;     // the paragraph's default run: its font and size
  float tab_origin = 0;  // tab-stop coordinate of pen x 0
  float tab_limit = 0;   // tab-stop coordinate centred text must not pass
  std::span<const TabStop> tabs;
  bool squeeze = false;  // justified paragraph of a newer document
};

// Breaks the paragraph into rows in reading order and appends the position
// of every float marker to `anchors`. Never fails: text whose face cannot be
// resolved is skipped.
std::vector<LineRow> build_lines(LineContext ctx, const LineParagraph& paragraph, const LineFrame& frame,
                                 std::vector<FloatAnchorPos>& anchors);

// Where a row that begins inside a cut word stands in that word, and what
// of the word the cut before it read: a later building of the word, edited
// only past what was read, cuts it there again and can go on from there.
struct WordCut {
  std::uint32_t byte = 0;         // into the item's text
  std::uint32_t shaped_at = 0;    // into the text as shaped
  std::uint32_t glyph = 0;        // the row's first glyph
  std::uint32_t characters = 0;   // before the row
  float pen = 0;                  // the word's width before the row, as the cut summed it
  std::uint32_t read_bytes = 0;   // the item's text the cuts up to here read: [0, read_bytes)
  std::uint32_t read_glyphs = 0;  // and its glyphs
  float room = 0;                 // the room the word's first piece had
  // The version of the kept long shaping the word was cut by; 0 when it
  // was not a kept one.
  std::uint64_t shaping = 0;
  bool operator==(const WordCut&) const = default;
};

// Where one row began: the line builder's state there, so a later building
// of the paragraph can start again at that row.
struct RowStart {
  std::size_t item = 0;            // the item the row's first piece came from
  std::uint32_t running_char = 0;  // where an empty row would stand
  std::uint64_t line_counter = 0;
  bool clean = true;  // the row began at the item's start (not inside a cut word)
  WordCut cut;        // where in the word it began when not clean
  bool operator==(const RowStart&) const = default;
};

struct BuiltLines {
  std::vector<LineRow> rows;
  std::vector<RowStart> starts;  // one per row
};

// Emptied lists a building fills, kept from one keystroke's building to
// the next so that each key does not take them afresh: the open row's
// pieces, and the rows and starts of the building before the last.
struct BuildStorage {
  std::vector<RowPiece> open;
  std::vector<LineRow> rows;
  std::vector<RowStart> starts;
};

// An earlier building of the same paragraph, in the same frame, with the
// same defaults and tabs and no float anywhere near, whose items were
// changed in one stretch: the new items are the old ones up to the
// stretch, and after it the old ones shifted by `char_shift` characters.
// Rows before `from_row` are kept; from there the rows are built again
// until one ends where an old row ended, shifted, from which on the old
// rows are taken, shifted. `old` is consumed.
struct LineResume {
  BuiltLines old;
  std::size_t from_row = 0;       // its start is clean
  std::size_t old_tail_item = 0;  // first old item of the unchanged tail
  std::size_t new_tail_item = 0;  // the same item among the new ones
  std::int64_t char_shift = 0;    // new position less old position in the tail
  // The first changed item when it is a text item that changed only its
  // text, and the bytes its old and new texts share at their start: where
  // the old building cut it before the edit, it is cut again.
  std::optional<std::size_t> edited_word;
  std::size_t edited_word_kept_bytes = 0;
  // Out: where the building met the old rows, when it did: rows from
  // `joined_row` on are the old rows from `joined_old_row` on, shifted.
  std::optional<std::size_t> joined_row;
  std::size_t joined_old_row = 0;
  // Out: rows [taken_from, taken_to) are the old rows of the same index,
  // taken over whole (the edited word's rows before the edit).
  std::size_t taken_from = 0;
  std::size_t taken_to = 0;
  // Out: the row, when there is one, whose last piece is the old row's of
  // the same index, moved over (the edited word's first piece, as the old
  // building cut it); the old row is left without it.
  std::optional<std::size_t> moved_last_piece;
  // In and out: the storage the building fills (see `BuildStorage`).
  BuildStorage storage;
};

// `build_lines` with the row starts, picking up `resume` when given.
BuiltLines build_lines_from(LineContext ctx, const LineParagraph& paragraph, const LineFrame& frame,
                            std::vector<FloatAnchorPos>& anchors, LineResume* resume = nullptr);

// The two process-wide long-word cut counters, counted only while cut
// counting is on: from the start when the environment holds VELM_CUT_DBG=1,
// or once a caller switched it on (before starting its threads).
struct LongWordCutCounts {
  std::uint64_t true_long = 0;       // wider than the whole segment
  std::uint64_t fits_full_line = 0;  // the segment was wide enough, the rest of it was not
};
LongWordCutCounts long_word_cut_counts();
void set_cut_counting(bool on);
bool cut_counting();

}  // namespace velm_layout
