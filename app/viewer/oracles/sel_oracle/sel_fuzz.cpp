/*
 * Drives a document with a seeded pseudo-random run of keys, clicks, copies, cuts and pastes, and
 * compares its paragraph texts after each step with a model built on plain strings. Each step
 * draws an operation, records the texts, selection and caret, works out whether an edit is allowed
 * and what it should leave, and only then runs it. The order matters, as both forecasts read the
 * state and clipboard the operation is about to change. Afterwards the texts, the lines of the
 * layout and the caret are checked. The last step inserts a table, which forecasts its own result.
 */
#include "viewer/oracles/sel_oracle/sel_fuzz.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <velm_base/utf8.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/selection.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/styles.hpp>

#include "velm_base/env_switch.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/key_commands.hpp"
#include "viewer/oracles/oracle_runner/jsonl.hpp"
#include "viewer/oracles/oracle_runner/mutant.hpp"

namespace viewer::oracles {

namespace {

using keys::NamedKey;
using velm_doc::TextPos;

// Offsets in this file count Unicode scalar values, not bytes, so a letter that takes three bytes
// in UTF-8 counts as one.
std::size_t char_count(std::string_view text) { return utf8_scalars(text).size(); }

std::string take_chars(std::string_view text, std::size_t n) {
  const auto chars = utf8_scalars(text);
  return utf8_slice(chars, 0, n);
}
std::string skip_chars(std::string_view text, std::size_t n) {
  const auto chars = utf8_scalars(text);
  // The test comes first because chars.size() - n is unsigned and would wrap for an n past the
  // end.
  return n >= chars.size() ? std::string() : utf8_slice(chars, n, chars.size() - n);
}

// Draws are read from bit 11 up because the low bits of this generator are poor: the multiplier
// and the increment are both odd, so the lowest bit merely flips on each draw.
bool bit11(std::uint64_t value) { return ((value >> 11) & 1) != 0; }

// choose never draws Table; sel_fuzz_run sets it for the last step.
enum class OpKind : std::uint8_t { Key, Click, MultiClick, CopyCut, Paste, Table };

struct FuzzOp {
  OpKind kind = OpKind::Key;
  keys::LogicalKey key;
  keys::Mods mods;
  std::optional<std::string> text;  // a typing key's text
  // A raw draw, since the number of lines is not known when it is made; run_fuzz_op reduces it
  // modulo that number.
  std::uint64_t line = 0;
  // Quarters of the clicked line's characters, 0 to 4, so that both ends of the line can be hit.
  std::uint64_t fraction = 0;
  bool flag = false;  // extend / triple / cut
  // Makes check_content skip the comparison of texts, as the model keeps no history.
  bool undo_redo = false;
};

// Indexed by two bits of a draw, so the table must keep four entries unless the mask in choose
// changes too.
const char* const kTyped[] = {"a", "ộ", "x y", "\t"};

keys::LogicalKey named(NamedKey key) { return keys::LogicalKey::key(key); }

// Kinds 0 to 3 type text, 4 to 19 have a case each or share one, and 20 to 22 fall to the default,
// a click. From seed 0 the first draw is 1, which gives kind 0; bits 11 and 12 of the second draw
// are both set, so entry 3, the tab, is typed.
FuzzOp choose(std::uint64_t& s) {
  const std::uint64_t s1 = fuzz_draw(s);
  const std::uint64_t kind = (s1 >> 11) % 23;
  FuzzOp op;
  if (kind <= 3) {
    const std::uint64_t s2 = fuzz_draw(s);
    const char* typed = kTyped[(s2 >> 11) & 3];
    op.key = keys::LogicalKey::character(typed);
    op.text = typed;
    return op;
  }
  // The further draws are made ahead on a copy. Each case then sets s to the last draw it used, or
  // leaves it at s1 if it used none. A case that reads a draw without moving s that far would let
  // the next operation reuse the same bits.
  std::uint64_t t = s1;
  const std::uint64_t s2 = fuzz_draw(t);
  const std::uint64_t s3 = fuzz_draw(t);
  const std::uint64_t s4 = fuzz_draw(t);
  s = s1;
  switch (kind) {
    case 4:
      op.key = named(NamedKey::Backspace);
      break;
    case 5:
      op.key = named(NamedKey::Delete);
      break;
    case 6:
      op.key = named(NamedKey::Enter);
      break;
    case 7:
    case 8: {
      static constexpr NamedKey arrows[] = {NamedKey::ArrowLeft, NamedKey::ArrowRight, NamedKey::ArrowUp,
                                            NamedKey::ArrowDown};
      op.key = named(arrows[(s2 >> 11) & 3]);
      op.mods.shift = !bit11(s3);
      s = s3;
      break;
    }
    case 9:
      op.key = keys::LogicalKey::character("a");
      op.mods.ctrl = true;
      break;
    case 10:
      op.key = keys::LogicalKey::character("z");
      op.mods.ctrl = true;
      // Shift is held on about one draw in three.
      op.mods.shift = (s2 >> 11) % 3 == 0;
      op.undo_redo = true;
      s = s2;
      break;
    case 11:
    case 12:
      // Here the first draw decides shift and the second the direction, the reverse of Home and
      // End below. Swapping them would change what a given seed replays.
      op.key = named(bit11(s3) ? NamedKey::ArrowRight : NamedKey::ArrowLeft);
      op.mods.ctrl = true;
      op.mods.shift = !bit11(s2);
      s = s3;
      break;
    case 13:
      op.key = named(bit11(s2) ? NamedKey::End : NamedKey::Home);
      op.mods.shift = !bit11(s3);
      s = s3;
      break;
    case 14:
      op.key = named(bit11(s2) ? NamedKey::End : NamedKey::Home);
      op.mods.ctrl = true;
      op.mods.shift = !bit11(s3);
      s = s3;
      break;
    case 15:
      op.key = named(bit11(s2) ? NamedKey::ArrowRight : NamedKey::ArrowLeft);
      op.mods.ctrl = true;
      op.mods.shift = true;
      s = s2;
      break;
    case 16:
      op.key = named(NamedKey::Escape);
      break;
    case 17:
      op.kind = OpKind::CopyCut;
      op.flag = !bit11(s2);
      s = s2;
      break;
    case 18:
      op.kind = OpKind::Paste;
      break;
    case 19:
      op.kind = OpKind::MultiClick;
      op.line = s2 >> 11;
      op.fraction = (s3 >> 11) % 5;
      op.flag = !bit11(s4);
      s = s4;
      break;
    default:
      op.kind = OpKind::Click;
      op.line = s2 >> 11;
      op.fraction = (s3 >> 11) % 5;
      op.flag = !bit11(s4);
      s = s4;
      break;
  }
  return op;
}

// The table is indexed by the numeric value of NamedKey, so its order and length have to follow
// that enum.
std::string key_name(const keys::LogicalKey& key) {
  static constexpr const char* names[] = {
      "Character", "Enter", "Tab",      "Space",  "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp",
      "End",       "Home",  "PageDown", "PageUp", "Backspace", "Delete",    "Escape",     "Other"};
  if (key.named == NamedKey::Character) return fmt::format("Character({:?})", key.text);
  return names[static_cast<std::size_t>(key.named)];
}

std::string label(const FuzzOp& op) {
  switch (op.kind) {
    case OpKind::Key:
      return fmt::format("{} mods=Mods {{ cmd: {}, ctrl: {}, alt: {}, shift: {} }}", key_name(op.key),
                         op.mods.cmd, op.mods.ctrl, op.mods.alt, op.mods.shift);
    case OpKind::Click:
      return "click";
    case OpKind::MultiClick:
      return fmt::format("{} click", op.flag ? "triple" : "double");
    case OpKind::CopyCut:
      return fmt::format("Cmd+{}", op.flag ? "X" : "C");
    case OpKind::Paste:
      return "Cmd+V";
    case OpKind::Table:
      return "chèn bảng 2×2";
  }
  return {};
}

std::string pair_text(TextPos pos) { return fmt::format("({}, {})", pos.para, pos.offset); }

std::string present_text(const std::optional<std::string>& text) {
  return text ? fmt::format("Some({:?})", *text) : std::string("None");
}

// The text selection before an operation, ordered; none for a caret.
std::optional<std::pair<TextPos, TextPos>> text_selection(const doc_state::DocState& state) {
  // A selection of another kind counts as none, and so does an anchor equal to the caret. minmax
  // yields references into the state; the return type copies them, so the pair stays as it was
  // once the operation moves the caret.
  const auto* selection = std::get_if<doc_state::TextSelection>(&state.selection);
  if (selection == nullptr || !selection->anchor || *selection->anchor == state.caret) return std::nullopt;
  return std::minmax(*selection->anchor, state.caret);
}

bool editable(const velm_doc::Doc& doc, TextPos a, TextPos b) {
  return velm_doc::selection_is_editable(doc, a, b);
}

bool within_one_slot(const velm_doc::Doc& doc, TextPos a, TextPos b) {
  // Only a flat span that starts and ends in the same slot qualifies; any other kind of span
  // answers no.
  const auto span = velm_doc::selection_span(doc, a.para, a.offset, b.para, b.offset);
  const auto* flat = std::get_if<velm_doc::FlatSpan>(&span);
  return flat != nullptr && flat->start_slot == flat->end_slot;
}

// A paragraph past the end has length 0, so callers need no bounds check of their own.
std::uint32_t len_of(const ParaTexts& texts, std::size_t para) {
  return para < texts.size() ? static_cast<std::uint32_t>(char_count(texts[para])) : 0;
}

void fuzz_relayout(doc_state::DocState& state) {
  doc_state::relayout(state);
  // With the switch set, the layout is replaced by one made from scratch. A failure that goes away
  // under it points to doc_state::relayout.
  if (velm_base::env_switch_set(velm_base::EnvSwitch::SelectionFullRelayout)) {
    state.layout = velm_layout::layout_document(state.ctx, *state.doc, state.layout_parts(), state.footnotes);
  }
}

// Compares by index, so one extra paragraph shows up as a text difference where the shift begins:
// {a, x, b} against {a, b} reports paragraph 1. The count messages appear only when the shorter
// list is the beginning of the longer. Excerpts are cut at 40 characters.
std::string first_difference(const ParaTexts& after, const ParaTexts& predicted) {
  const std::size_t both = std::min(after.size(), predicted.size());
  for (std::size_t i = 0; i < both; ++i) {
    if (after[i] != predicted[i]) {
      const auto a = utf8_scalars(after[i]);
      const auto p = utf8_scalars(predicted[i]);
      return fmt::format("đoạn {}: {:?} ≠ {:?}", i, utf8_slice(a, 0, 40), utf8_slice(p, 0, 40));
    }
  }
  if (after.size() < predicted.size()) return fmt::format("thiếu {} đoạn", predicted.size() - after.size());
  if (after.size() > predicted.size()) return fmt::format("thừa đoạn {}", predicted.size());
  return "(khớp)";
}

// The caret's line and remembered x belong to the old position, so they are cleared together with
// the move.
void place_at(doc_state::DocState& state, TextPos pos) {
  state.caret = pos;
  state.caret_line = {};
  state.remembered_x = {};
}

}  // namespace

// A linear congruential step modulo 2^64, where unsigned overflow is the intended wrap. The whole
// state is returned, and callers in this file shift the weak low bits away.
std::uint64_t fuzz_draw(std::uint64_t& state) {
  state = state * 0x5851f42d4c957f2dULL + 1;
  return state;
}

// Treats CRLF, a lone CR and LF alike as one break: "a\r\nb\rc" gives a, b, c, and "a\n" gives a
// and an empty line. Empty means there is nothing to paste or too much of it.
std::optional<std::vector<std::string>> split_paste_lines(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      joined += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      joined += text[i];
    }
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = joined.find('\n', start);
    lines.push_back(joined.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // Checked after the push, so 20000 lines pass and the next one refuses the whole text.
    if (lines.size() > 20000) return std::nullopt;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Empty text yields one empty line and is refused, while a single line break yields two empty
  // lines and is accepted.
  if (lines.size() == 1 && lines.front().empty()) return std::nullopt;
  return lines;
}

// Replaces the range from start up to end and joins what is left of the two end paragraphs: {abc,
// def, g} from (0,1) to (1,2) with X gives {aXf, g}. A line break in the inserted text is not
// split, so pastes of several lines are modelled in predicted_texts instead.
ParaTexts model_splice(const ParaTexts& texts, TextPos start, TextPos end, std::string_view insert) {
  ParaTexts out;
  for (std::size_t i = 0; i < start.para && i < texts.size(); ++i) out.push_back(texts[i]);
  const std::string head =
      start.para < texts.size() ? take_chars(texts[start.para], start.offset) : std::string();
  const std::string tail = end.para < texts.size() ? skip_chars(texts[end.para], end.offset) : std::string();
  out.push_back(head + std::string(insert) + tail);
  for (std::size_t i = end.para + 1; i < texts.size(); ++i) out.push_back(texts[i]);
  return out;
}

ParaTexts doc_para_texts(const velm_doc::Doc& doc) {
  ParaTexts out;
  const std::size_t count = velm_doc::para_count(doc);
  out.reserve(count);
  // A paragraph that yields no text is kept as an empty string, so that an index in the list
  // remains the paragraph's number.
  for (std::size_t p = 0; p < count; ++p) out.push_back(velm_doc::para_text(doc, p).value_or(""));
  return out;
}

// Clicks at half the height of the caret's rectangle and compares the rectangle of the position
// hit, not the position itself, so two positions drawn in the same place agree. Differences of up
// to 1 pass. An empty result means either agreement or that a rectangle or hit was not to be had.
std::optional<std::string> probe_caret_round_trip(const doc_state::DocState& state, std::size_t para,
                                                  std::uint32_t offset) {
  const auto r = caret_rect_at(state, para, offset);
  if (!r) return std::nullopt;
  auto hit = doc_state::doc_position_at(state, r->page, r->x, r->top + r->height * 0.5f);
  if (!hit) return std::nullopt;
  // A planted error: with this mutant on, the hit is one character off, which the comparison below
  // ought to report.
  if (mutant_on(kSelMutant)) hit->pos.offset += 1;
  const auto r2 = caret_rect_at(state, hit->pos.para, hit->pos.offset);
  if (!r2) return std::nullopt;
  if (r2->page == r->page && std::fabs(r2->x - r->x) <= 1 && std::fabs(r2->top - r->top) <= 1)
    return std::nullopt;
  return fmt::format("para {} cp {} → ({},{:.1f},{:.1f}) bấm lại ra ({},{:.1f},{:.1f}) [hit {}]", para,
                     offset, r->page, r->x, r->top, r2->page, r2->x, r2->top, pair_text(hit->pos));
}

namespace {

// The document as one operation finds it.
struct OpStart {
  // The order of the fields matters: op_start fills them by position, and the functions below
  // unpack them by position.
  ParaTexts before;
  std::optional<std::pair<TextPos, TextPos>> selection;
  TextPos caret;
  TextPos start;  // the selection's first end, or the caret
  TextPos end;    // the selection's second end, or the caret
};

OpStart op_start(const doc_state::DocState& state) {
  // Without a selection both ends are the caret, so a splice from start to end becomes a plain
  // insertion.
  OpStart at{doc_para_texts(*state.doc), text_selection(state), state.caret, state.caret, state.caret};
  if (at.selection) {
    at.start = at.selection->first;
    at.end = at.selection->second;
  }
  return at;
}

// Whether the operation may change the document where it stands: a paste
// of several lines stays within one slot, an inserted table never lands
// before a table, a key at a paragraph's edge reaches into the neighbour.
bool expected_editable(const velm_doc::Doc& doc, const FuzzOp& op, const OpStart& at,
                       const std::optional<std::vector<std::string>>& paste_lines, SelReport& report) {
  const auto& [before, selection, caret, start, end] = at;
  if (op.kind == OpKind::Paste) {
    // A clipboard that cannot be split has no prediction either, so the paste must leave the texts
    // alone.
    if (!paste_lines) return false;
    if (paste_lines->size() == 1) return editable(doc, start, end);
    // Counts the pastes where the two rules part: the range may be edited, but several lines may
    // not go across slots.
    if (editable(doc, start, end) && !within_one_slot(doc, start, end))
      report.multiline_paste_across_table += 1;
    return within_one_slot(doc, start, end);
  }
  if (op.kind == OpKind::Table) {
    const auto body = velm_doc::body_uid_list(doc);
    if (!body) return false;
    // The table goes in at the very front, so only the first block can forbid it, and an empty
    // body has none.
    if (body->empty()) return true;
    const auto kind = body->front().kind;
    return kind != velm_doc::SpanKind::Table && kind != velm_doc::SpanKind::NewTable;
  }
  if (selection) return editable(doc, start, end);
  // Delete at the end of a paragraph joins the next one, so the range asked about runs across the
  // break. In the last paragraph the model expects no change, and check_content then does not
  // consult this answer.
  if (op.kind == OpKind::Key && op.key.named == NamedKey::Delete && !op.mods.ctrl && !op.mods.shift &&
      caret.offset == len_of(before, caret.para)) {
    return editable(doc, caret, TextPos{caret.para + 1, 0});
  }
  if (op.kind == OpKind::Key && op.key.named == NamedKey::Backspace && !op.mods.ctrl && !op.mods.shift &&
      caret.offset == 0) {
    // The test for paragraph 0 has to come first, as the unsigned caret.para - 1 would wrap.
    return caret.para > 0 && editable(doc, TextPos{caret.para - 1, len_of(before, caret.para - 1)}, caret);
  }
  return true;
}

// The paragraph texts the operation should leave, where the model can say.
std::optional<ParaTexts> predicted_texts(const doc_state::DocState& state, const FuzzOp& op,
                                         const OpStart& at,
                                         const std::optional<std::vector<std::string>>& paste_lines) {
  const auto& [before, selection, caret, start, end] = at;
  // If this stays empty, check_content demands unchanged texts, as for arrows, clicks and copying.
  // Undo and redo are exempt there, and a table fills it in later.
  std::optional<ParaTexts> predicted;
  const bool plain = !op.mods.ctrl && !op.mods.cmd && !op.mods.alt;
  if (op.kind == OpKind::Key && plain) {
    if (op.text) {
      predicted = model_splice(before, start, end, *op.text);
    } else if (op.key.named == NamedKey::Enter) {
      // Enter removes the selection first and then splits at its start, which is still a valid
      // offset in the joined paragraph: abcd with bc selected becomes ad, then a and d.
      ParaTexts base = selection ? model_splice(before, start, end, "") : before;
      if (start.para < base.size()) {
        // A copy, because the next statement overwrites the paragraph that both halves are cut
        // from.
        const std::string text = base[start.para];
        base[start.para] = take_chars(text, start.offset);
        base.insert(base.begin() + static_cast<std::ptrdiff_t>(start.para) + 1,
                    skip_chars(text, start.offset));
      }
      predicted = std::move(base);
    } else if (op.key.named == NamedKey::Backspace) {
      if (selection) {
        predicted = model_splice(before, start, end, "");
      } else if (caret.offset > 0) {
        // One scalar value before the caret is expected to go.
        predicted = model_splice(before, TextPos{caret.para, caret.offset - 1}, caret, "");
      } else if (caret.para > 0 && caret.para < before.size()) {
        // At offset 0 the paragraph is appended to the one before: {ab, cd} with the caret at
        // (1,0) gives {abcd}. At the very start of the document nothing is expected to change.
        ParaTexts base = before;
        base[caret.para - 1] += base[caret.para];
        base.erase(base.begin() + static_cast<std::ptrdiff_t>(caret.para));
        predicted = std::move(base);
      } else {
        predicted = before;
      }
    } else if (op.key.named == NamedKey::Delete) {
      if (selection) {
        predicted = model_splice(before, start, end, "");
      } else if (caret.offset < len_of(before, caret.para)) {
        predicted = model_splice(before, caret, TextPos{caret.para, caret.offset + 1}, "");
      } else if (caret.para + 1 < before.size()) {
        // The mirror of Backspace: the next paragraph is pulled up, and the caret's paragraph
        // keeps its index.
        ParaTexts base = before;
        base[caret.para] += base[caret.para + 1];
        base.erase(base.begin() + static_cast<std::ptrdiff_t>(caret.para) + 1);
        predicted = std::move(base);
      } else {
        predicted = before;
      }
    }
  } else if (op.kind == OpKind::CopyCut && op.flag && selection) {
    // run_fuzz_op cuts under the same condition, so a selection without text is expected to change
    // nothing.
    const auto text = doc_state::selected_text(state);
    if (text && !text->empty()) predicted = model_splice(before, start, end, "");
  } else if (op.kind == OpKind::Paste && paste_lines) {
    const auto& lines = *paste_lines;
    if (lines.size() == 1) {
      predicted = model_splice(before, start, end, lines.front());
    } else {
      // The first line joins the text before the selection and the last line the text after it,
      // with the others as paragraphs between. Pasting x, y, z into abcd at offset 2 gives {abx,
      // y, zcd}. Whether the place allows this is left to expected_editable.
      ParaTexts base;
      for (std::size_t p = 0; p < start.para && p < before.size(); ++p) base.push_back(before[p]);
      const std::string head = start.para < before.size() ? take_chars(before[start.para], start.offset) : "";
      const std::string tail = end.para < before.size() ? skip_chars(before[end.para], end.offset) : "";
      base.push_back(head + lines.front());
      for (std::size_t l = 1; l + 1 < lines.size(); ++l) base.push_back(lines[l]);
      base.push_back(lines.back() + tail);
      for (std::size_t p = end.para + 1; p < before.size(); ++p) base.push_back(before[p]);
      predicted = std::move(base);
    }
  }
  return predicted;
}

// Runs the operation on the document. Inserting a table predicts its own
// outcome (blank cells before the old text) and checks the table it made.
void run_fuzz_op(doc_state::DocState& state, const FuzzOp& op, const ParaTexts& before,
                 std::string& clipboard, std::optional<ParaTexts>& predicted,
                 std::vector<std::string>& failures) {
  velm_doc::Doc& doc = *state.doc;
  switch (op.kind) {
    case OpKind::Key: {
      const doc_state::EditOutcome outcome = doc_state::handle_doc_key(
          &state, op.key, op.text ? std::optional<std::string_view>(*op.text) : std::nullopt, op.mods);
      // Keys that only move the caret or the selection leave the layout as it is.
      if (outcome.code == doc_state::OutcomeCode::Edited) fuzz_relayout(state);
      break;
    }
    case OpKind::Click:
    case OpKind::MultiClick: {
      const auto& lines = state.layout.lines;
      // Also keeps the modulo below from dividing by zero.
      if (lines.empty()) break;
      const velm_layout::LineBox line = lines[op.line % lines.size()];
      const std::uint32_t span = line.end_char > line.first_char ? line.end_char - line.first_char : 0;
      // Widened to 64 bits before multiplying so that it cannot overflow. For characters 10 to 20
      // and fraction 3 the result is 10 + (30 >> 2) = 17; fraction 4 gives the end, 20.
      const std::uint32_t offset =
          line.first_char + static_cast<std::uint32_t>((static_cast<std::uint64_t>(span) * op.fraction) >> 2);
      // The offset is turned into a point and put through the hit test, so the position comes from
      // the same lookup that the caret probe uses.
      const float x = caret_x_on_line(state, line, offset);
      const auto hit = doc_state::doc_position_at(state, line.page, x, line.top + line.height * 0.5f);
      if (!hit) break;
      if (op.kind == OpKind::Click) {
        if (op.flag) {
          const auto* text_sel = std::get_if<doc_state::TextSelection>(&state.selection);
          std::optional<TextPos> anchor = text_sel ? text_sel->anchor : std::nullopt;
          // Extending without an anchor starts from the caret as it was, so the selection must be
          // set before place_at moves it.
          if (!anchor) anchor = state.caret;
          state.selection = doc_state::TextSelection{anchor};
        } else {
          state.selection = doc_state::TextSelection{};
        }
        place_at(state, hit->pos);
      } else if (op.flag) {
        // A triple click takes the whole paragraph, from offset 0 to its length.
        state.selection = doc_state::TextSelection{TextPos{hit->pos.para, 0}};
        // An empty word, or none, falls through to a plain click.
        place_at(state, TextPos{hit->pos.para, velm_doc::para_char_len(doc, hit->pos.para).value_or(0)});
      } else if (const auto word = doc_state::select_word_at(state, doc_state::SelectUnit::Word, hit->pos);
                 word && word->first != word->second) {
        state.selection = doc_state::TextSelection{word->first};
        place_at(state, word->second);
      } else {
        state.selection = doc_state::TextSelection{};
        place_at(state, hit->pos);
      }
      break;
    }
    case OpKind::CopyCut: {
      const auto text = doc_state::selected_text(state);
      if (text && !text->empty()) {
        // An empty selection keeps the earlier clipboard. A cut fills it even when the deletion is
        // then refused.
        clipboard = *text;
        if (op.flag && doc_state::delete_selected(state)) fuzz_relayout(state);
      }
      break;
    }
    case OpKind::Paste:
      if (doc_state::paste_text(state, clipboard)) fuzz_relayout(state);
      break;
    case OpKind::Table: {
      velm_doc::NewTableSpec request{2, 2, 9071,
                                     doc.styles && velm_doc::style_exists(*doc.styles, "TableGrid")};
      const auto inserted = velm_doc::insert_table_block(doc, 0, velm_doc::build_new_table(request));
      // Made even if the insertion failed: four blank paragraphs, one per cell, are then expected
      // but missing, and check_content judges that as a refusal.
      ParaTexts base(inserted ? inserted->count : 4, std::string());
      base.insert(base.end(), before.begin(), before.end());
      predicted = std::move(base);
      if (!inserted) break;
      // The table stands before everything else, so the old paragraph numbers grow by the number
      // inserted: with four cells, a caret in paragraph 3 moves to 7. The anchor must move along,
      // or the selection would cover other text.
      state.caret.para += inserted->count;
      if (auto* text_sel = std::get_if<doc_state::TextSelection>(&state.selection)) {
        if (text_sel->anchor) text_sel->anchor->para += inserted->count;
      } else {
        state.selection = doc_state::TextSelection{};
      }
      fuzz_relayout(state);
      const auto cell = velm_doc::cell_of_para(doc, inserted->first);
      if (!cell || cell->empty()) {
        failures.push_back(fmt::format("InsertedRef.first_para={} không nằm trong bảng nào — danh tính vỡ",
                                       inserted->first));
      } else if (cell->back().row != 0 || cell->back().col != 0) {
        failures.push_back(fmt::format("InsertedRef.first_para={} trỏ ô ({},{}), mong (0,0)", inserted->first,
                                       cell->back().row, cell->back().col));
      } else {
        // The new cells are blank, and check_lines_and_caret passes over blank paragraphs, so
        // their lines are looked for here. This needs the relayout above.
        for (std::size_t p = inserted->first; p < inserted->first + inserted->count; ++p) {
          bool has_line = false;
          for (const velm_layout::LineBox& line : state.layout.lines)
            has_line = has_line || line.para_key == p;
          if (!has_line) {
            failures.push_back(
                fmt::format("bảng vừa chèn: đoạn {} không có CaretLine — materialize chưa render đúng", p));
            break;
          }
        }
      }
      break;
    }
  }
}

// The document's texts after the operation against the prediction: an
// operation refused where it was expected to be counts as a valid refusal.
void check_content(const FuzzOp& op, const OpStart& at, const std::optional<ParaTexts>& predicted,
                   bool editable_expected, const ParaTexts& after, bool debug, SelReport& report,
                   std::vector<std::string>& failures) {
  // The model cannot tell what history brings back, so the texts go unchecked; the lines and the
  // caret are still checked.
  if (op.undo_redo) return;
  const auto& [before, selection, caret, start, end] = at;
  bool dump = false;
  if (predicted) {
    if (after != *predicted) {
      // Unchanged texts are a refusal, which is valid only where expected_editable said no. An
      // operation that lands exactly on the prediction passes without that answer being consulted.
      if (after == before) {
        if (!editable_expected) {
          report.valid_refusals += 1;
        } else {
          dump = true;
          failures.push_back("op im lặng KHÔNG làm gì trong khi selection_editable nói vùng này sửa được");
        }
      } else {
        dump = true;
        failures.push_back(fmt::format("nội dung lệch mô hình — {}", first_difference(after, *predicted)));
      }
    }
  } else if (after != before) {
    failures.push_back("op không-sửa lại đổi nội dung");
  }
  if (dump && debug) {
    const auto caret_para_of = [&](const ParaTexts& texts) -> std::optional<std::string> {
      if (texts.empty()) return std::nullopt;
      // The caret is the one from before the operation, and paragraphs may have gone since, so its
      // index is clamped to the last one.
      return texts[std::min(caret.para, texts.size() - 1)];
    };
    const std::string sel_text =
        selection ? fmt::format("Some(({}, {}))", pair_text(start), pair_text(end)) : std::string("None");
    fmt::print("   op: phím {} caret {} chọn {}\n   trước: {}\n   sau  : {}\n   kỳ vọng: {}\n", label(op),
               pair_text(caret), sel_text,
               present_text(caret.para < before.size() ? std::optional(before[caret.para]) : std::nullopt),
               present_text(caret_para_of(after)),
               present_text(predicted ? caret_para_of(*predicted) : std::nullopt));
  }
}

// Every paragraph with text has a line; the caret and the anchor lie in
// the document and the caret survives its round trip.
void check_lines_and_caret(const doc_state::DocState& state, const ParaTexts& after,
                           std::vector<std::string>& failures) {
  // Every paragraph with text has a line.
  for (std::size_t p = 0; p < after.size(); ++p) {
    const std::size_t chars = char_count(after[p]);
    // An empty paragraph is not required to have a line.
    if (chars == 0) continue;
    bool has_line = false;
    for (const velm_layout::LineBox& line : state.layout.lines) has_line = has_line || line.para_key == p;
    if (!has_line) {
      failures.push_back(
          fmt::format("đoạn {} có {} ký tự mà KHÔNG có dòng nào — layout không phát CaretLine", p, chars));
      // One missing line is enough for a report; later ones in the same step are not listed.
      break;
    }
  }
  // Caret and anchor inside the document; the caret's round trip.
  const std::size_t n = after.size();
  const auto* text_sel = std::get_if<doc_state::TextSelection>(&state.selection);
  // The order of the tests matters: the offset is compared only once the paragraph is known to
  // exist, and the round trip is probed only when caret and anchor are within bounds. An offset
  // equal to the length is valid, as the caret may stand after the last character.
  if (state.caret.para >= n) {
    failures.push_back(fmt::format("caret đoạn {} ≥ {} đoạn", state.caret.para, n));
  } else if (state.caret.offset > len_of(after, state.caret.para)) {
    failures.push_back(
        fmt::format("caret cp {} > độ dài đoạn {}", state.caret.offset, len_of(after, state.caret.para)));
  } else if (text_sel && text_sel->anchor &&
             (text_sel->anchor->para >= n ||
              text_sel->anchor->offset > len_of(after, text_sel->anchor->para))) {
    failures.push_back(
        fmt::format("neo ({},{}) ngoài biên tài liệu", text_sel->anchor->para, text_sel->anchor->offset));
  } else if (auto probe = probe_caret_round_trip(state, state.caret.para, state.caret.offset)) {
    failures.push_back(std::move(*probe));
  }
}

}  // namespace

void sel_fuzz_run(doc_state::DocState& state, std::string_view name, std::uint64_t count, std::uint64_t seed,
                  SelReport& report) {
  if (!state.doc) return;
  std::uint64_t s = seed;
  // Lives for the whole run, so a paste uses what an earlier copy or cut left; until then it is
  // empty and a paste should do nothing.
  std::string clipboard;
  const bool debug = velm_base::env_switch_set(velm_base::EnvSwitch::SelectionTrace);
  for (std::uint64_t i = 0; i < count; ++i) {
    FuzzOp op = choose(s);
    // The drawn operation is dropped for the table. With a count of 1 the table is the only step,
    // and with 0 nothing runs.
    if (i + 1 == count) op = FuzzOp{OpKind::Table};
    const OpStart at = op_start(state);
    std::vector<std::string> failures;
    std::optional<std::vector<std::string>> paste_lines;
    if (op.kind == OpKind::Paste) paste_lines = split_paste_lines(clipboard);
    const bool editable_expected = expected_editable(*state.doc, op, at, paste_lines, report);
    // Has to precede run_fuzz_op, since a cut is predicted from the live selection, which the
    // operation removes.
    std::optional<ParaTexts> predicted = predicted_texts(state, op, at, paste_lines);
    run_fuzz_op(state, op, at.before, clipboard, predicted, failures);
    report.fuzz_ops += 1;
    const ParaTexts after = doc_para_texts(*state.doc);
    check_content(op, at, predicted, editable_expected, after, debug, report, failures);
    check_lines_and_caret(state, after, failures);
    // The number is the zero-based step, and the same seed draws the same operation there as long
    // as it is not the last.
    for (const std::string& text : failures)
      push_failure(report, fmt::format("{} [fuzz op{}] {}", name, i, text));
  }
}

}  // namespace viewer::oracles
