#pragma once
// The editing commands on the open document: caret and selection, caret
// motions and word selection, formatting and typing, copy and paste of plain
// text, and Tab between table cells. Each command returns whether it
// changed something; a refusal changes nothing. Edits refuse while the
// document is shown for reading only; the queries read the layout alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_doc/marks.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/tabs.hpp>

#include "viewer/doc_state/doc_state.hpp"

namespace viewer::doc_state {

// Caret and selection.
void select_whole_document(DocState& state);
void clamp_selection(DocState& state);
void select_cell_block(DocState& state, const CellBlock& block);
void extend_selection_to(DocState& state, TextPos pos);

struct DocHit {
  TextPos pos;
  std::size_t line = 0;
};
std::optional<DocHit> doc_position_at(const DocState& state, std::uint64_t page, float x, float y);

struct CaretRect {
  std::uint64_t page = 0;
  float x = 0;
  float top = 0;
  float height = 0;
};
std::optional<CaretRect> caret_rect(const DocState& state);

bool delete_selected(DocState& state);
bool split_at_caret(DocState& state);
bool undo_or_redo(DocState& state, bool redo);

// The ordered text selection, or none when nothing is selected as text.
std::optional<std::pair<TextPos, TextPos>> text_range(const DocState& state);

// Caret motions.
enum class Motion : std::uint8_t { Char = 0, Word = 1, LineEdge = 2, ParaEdge = 3, DocEdge = 4, Line = 5 };
enum class Direction : std::uint8_t { Prev = 0, Next = 1 };

struct MotionTarget {
  TextPos pos;
  std::optional<std::size_t> line;
};
std::optional<MotionTarget> motion_target(const DocState& state, Motion motion, Direction direction, float x);
bool apply_motion(DocState& state, Motion motion, Direction direction, bool extend);

enum class SelectUnit : std::uint8_t { Word = 1, Paragraph = 2 };
std::optional<std::pair<TextPos, TextPos>> select_word_at(const DocState& state, SelectUnit unit,
                                                          TextPos pos);

// Tab and Shift+Tab in a table: the next or previous cell's content
// selected; Tab in the last cell adds a row below and enters its first cell.
enum class TableNav : std::uint8_t { NotHandled, Unchanged, CaretMoved, Edited };
TableNav table_tab(DocState& state, bool forward);

// Formatting and typing.
bool apply_mark_to_selection(DocState& state, const velm_doc::RunMarks& change);
bool apply_para_format_to_selection(DocState& state, velm_doc::ParaPropsEdit change);
bool apply_alignment(DocState& state, velm_wml::Justify align);
bool set_tabs_on_selection(DocState& state, std::vector<velm_doc::TabSpec> tabs);
std::optional<velm_doc::MarksSummary> selection_format_state(const DocState& state);
bool type_text(DocState& state, std::string_view text);

// What typing may not put into a paragraph: C0 controls but tab, DEL and
// the C1 controls, and the invisible direction and separator marks.
bool dropped_when_typed(char32_t c);

// Inserts typed or committed text at the caret, replacing a text selection:
// characters no document may hold dropped, the rest normalised to NFC; the
// anchor is cleared after any attempt.
bool insert_text_nfc(velm_doc::Doc& doc, TextPos& caret, std::optional<TextPos>& anchor,
                     std::string_view text, const std::optional<velm_doc::RunMarks>& marks);

struct RulerTab {
  float position = 0;
  velm_wml::TabKind kind = velm_wml::TabKind::Left;
  std::optional<std::string> leader;
  bool operator==(const RulerTab&) const = default;
};
struct RulerMarks {
  std::vector<RulerTab> tabs;
  float left = 0;
  float right = 0;
  float first_line = 0;
  bool in_list = false;
  bool operator==(const RulerMarks&) const = default;
};
std::optional<RulerMarks> paragraph_ruler_marks(const DocState& state, std::size_t para, float width);

// Selected text and pasting plain text.
inline constexpr std::size_t kMaxPasteLines = 20000;
// A paste is one edit held whole in the history: past this it is refused.
inline constexpr std::size_t kMaxPasteBytes = std::size_t{8} << 20;

std::optional<std::string> selected_text(const DocState& state);

// Why a paste was refused: the host names the limit in its notice.
enum class PasteResult : std::uint8_t { Pasted, Refused, TooManyLines, TooLarge };
PasteResult paste_plain_text(DocState& state, std::string_view text);
inline bool paste_text(DocState& state, std::string_view text) {
  return paste_plain_text(state, text) == PasteResult::Pasted;
}

}  // namespace viewer::doc_state
