/*
 * Checks one document for agreement between the text model, its layout, hit testing, caret drawing
 * and editing. `sel_oracle_check_file` loads and lays out the document, then hands the same state
 * from check to check; findings go into one `SelReport` as failure lines and counters. Because the
 * state is shared, the break check undoes each edit and lays the document out again before the
 * next one. The table walk edits without undoing and so loads its own copy from the file.
 */
#include "viewer/oracles/sel_oracle/sel_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include <fmt/format.h>
#include <velm_doc/breaks.hpp>
#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/selection.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/styles.hpp>

#include "velm_base/env_switch.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/key_commands.hpp"
#include "viewer/keys/key_table.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/oracle_runner/jsonl.hpp"
#include "viewer/oracles/sel_oracle/sel_checkbox.hpp"
#include "viewer/oracles/sel_oracle/sel_fuzz.hpp"

namespace viewer::oracles {

namespace {

using velm_doc::TextPos;

velm_layout::FootnotesPart footnotes_of(const doc_state::DocState& state) { return state.footnotes; }

// A full layout that also leaves the document's change record and the kept
// blocks as a later relayout expects them.
void full_layout(doc_state::DocState& state) {
  // The change record is taken and dropped because everything below is rebuilt from the whole
  // document, whatever the record listed. The blocks must be stored before the layout call, which
  // reads them from the state.
  doc_state::sync_for_relayout(state);
  (void)velm_doc::take_dirty(*state.doc);
  state.doc->needs_full_relayout = false;
  state.blocks = velm_layout::doc_blocks(*state.doc);
  state.layout = velm_layout::layout_doc_blocks(state.ctx, *state.doc, *state.blocks, state.layout_parts(),
                                                footnotes_of(state));
}

// Lines 0, step, 2·step, … with step = max(1, n / 40).
std::vector<std::size_t> sampled_lines(std::size_t n) {
  // Short documents are checked line by line, long ones thinned out: 30 lines give step 1 and 30
  // samples, 1000 lines give step 25 and 40 samples. The count never passes 79, reached at n = 79.
  // The last line may be left out, and n = 0 gives an empty list.
  const std::size_t step = std::max<std::size_t>(1, n / 40);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < n; i += step) out.push_back(i);
  return out;
}

// A block of cells in grid coordinates, with both ends inclusive. The default comparison is what
// the symmetry check relies on.
struct CellRange {
  std::uint64_t table = 0, r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  bool operator==(const CellRange&) const = default;
};

std::string range_text(const std::optional<CellRange>& range) {
  if (!range) return "None";
  return fmt::format("Some(CellRange {{ table: {}, r0: {}, r1: {}, c0: {}, c1: {} }})", range->table,
                     range->r0, range->r1, range->c0, range->c1);
}

// A span of 0 counts as 1. Otherwise `row + span - 1` would wrap around in unsigned arithmetic for
// row 0.
std::uint64_t span_of(std::uint64_t span) { return span == 0 ? 1 : span; }

// Finds the block selected by dragging from one cell to another: the rectangle around both,
// widened until no merged cell crosses its edge. Cells of different tables give no block. For
// example, from (0,0) to (2,0) with a cell at (1,0) spanning two columns, the start is rows 0..2,
// column 0; the merged cell reaches column 1, so the block becomes columns 0..1.
std::optional<CellRange> cell_block(const std::vector<velm_layout::CellBox>& all,
                                    const velm_layout::CellBox& a, const velm_layout::CellBox& b) {
  if (a.table_key != b.table_key) return std::nullopt;
  CellRange r{a.table_key, std::min(a.row, b.row),
              std::max(a.row + span_of(a.row_span) - 1, b.row + span_of(b.row_span) - 1),
              std::min(a.col, b.col),
              std::max(a.col + span_of(a.col_span) - 1, b.col + span_of(b.col_span) - 1)};
  // Widening for one cell can make the edge cut through a cell already passed over, hence the
  // repeated passes. Each widening pass puts at least one more cell inside for good, so
  // `all.size()` such passes plus a final quiet one are enough.
  for (std::size_t pass = 0; pass <= all.size(); ++pass) {
    bool widened = false;
    for (const velm_layout::CellBox& c : all) {
      if (c.table_key != r.table) continue;
      const std::uint64_t rr1 = c.row + span_of(c.row_span) - 1;
      const std::uint64_t cc1 = c.col + span_of(c.col_span) - 1;
      const bool meets = c.row <= r.r1 && rr1 >= r.r0 && c.col <= r.c1 && cc1 >= r.c0;
      const bool inside = c.row >= r.r0 && rr1 <= r.r1 && c.col >= r.c0 && cc1 <= r.c1;
      if (meets && !inside) {
        r.r0 = std::min(r.r0, c.row);
        r.r1 = std::max(r.r1, rr1);
        r.c0 = std::min(r.c0, c.col);
        r.c1 = std::max(r.c1, cc1);
        widened = true;
      }
    }
    if (!widened) break;
  }
  return r;
}

float area(const velm_layout::CellBox& c) { return (c.x1 - c.x0) * (c.y1 - c.y0); }

// The line the caret is drawn on after a click remembered `remembered`.
std::optional<std::size_t> drawn_line(const doc_state::DocState& state, std::size_t remembered) {
  const auto& lines = state.layout.lines;
  const TextPos caret = state.caret;
  if (remembered < lines.size() && lines[remembered].para_key == caret.para &&
      lines[remembered].first_char <= caret.offset && caret.offset <= lines[remembered].end_char) {
    return remembered;
  }
  return caret_line_of(state, caret.para, caret.offset);
}

// A missing or an empty cell path both mean that the paragraph lies outside tables. The result is
// empty when every paragraph sits in a cell, and callers then skip their check.
std::optional<std::size_t> first_top_level_para(const velm_doc::Doc& doc) {
  const std::size_t n = velm_doc::para_count(doc);
  for (std::size_t p = 0; p < n; ++p) {
    const auto cell = velm_doc::cell_of_para(doc, p);
    if (!cell || cell->empty()) return p;
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    // The cast matters for names with non-ASCII bytes: where `char` is signed, they would be
    // sign-extended and disturb the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Compares the text each run draws with the same range of its paragraph in the model. Ranges count
// code points, so paragraphs are decoded into scalars, once each, and kept in `model`. The check
// stops at the first mismatch, since a shifted index would repeat the message for many runs, and
// `identity_files` grows only when no run differed.
void check_layout_identity(const doc_state::DocState& state, std::string_view name, SelReport& report) {
  std::map<std::uint64_t, std::vector<char32_t>> model;
  for (const velm_layout::LineBox& line : state.layout.lines) {
    for (const velm_layout::RunBox& run : line.runs) {
      const std::string_view run_text = line.text_of(run);
      if (run_text.empty()) continue;
      auto found = model.find(line.para_key);
      if (found == model.end()) {
        // A paragraph the model does not know is stored as empty text, so a run that claims
        // characters from it is reported as out of range below.
        found = model
                    .emplace(line.para_key,
                             utf8_scalars(velm_doc::para_text(*state.doc, line.para_key).value_or("")))
                    .first;
      }
      const auto& chars = found->second;
      // Must come before the slice, which relies on the range lying inside the paragraph.
      if (run.end_char > chars.size()) {
        push_failure(report,
                     fmt::format("{} [danh-tính] đoạn {} cp[{}..{}] vượt độ dài {} — chỉ số đoạn của layout "
                                 "KHÔNG khớp velm-doc",
                                 name, line.para_key, run.first_char, run.end_char, chars.size()));
        return;
      }
      // A reversed range would make the unsigned length wrap. It yields empty text instead, which
      // differs from the non-empty run and is reported.
      const std::string text = run.first_char <= run.end_char
                                   ? utf8_slice(chars, run.first_char, run.end_char - run.first_char)
                                   : std::string();
      if (text != run_text) {
        push_failure(report,
                     fmt::format("{} [danh-tính] đoạn {} cp[{}..{}]: layout vẽ {:?} mà model nói {:?}", name,
                                 line.para_key, run.first_char, run.end_char, run_text, text));
        return;
      }
    }
  }
  report.identity_files += 1;
}

// Counts, without failing, neighbouring lines of the layout order that cover each other by more
// than one unit in both directions. With a line at top 10 and height 12, a next line at 20 counts
// (21 < 22) and one at 21.5 does not. Lines side by side, such as those in adjacent cells, drop
// out through the horizontal test.
void check_overlapping_lines(const doc_state::DocState& state, SelReport& report) {
  const auto& lines = state.layout.lines;
  std::uint64_t count = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const velm_layout::LineBox& a = lines[i - 1];
    const velm_layout::LineBox& b = lines[i];
    if (a.page != b.page) continue;
    if (a.x1 - 1 > b.x0 && b.x1 - 1 > a.x0 && b.top + 1 < a.top + a.height) ++count;
  }
  report.overlapping_lines += count;
  if (count > 0) report.files_with_overlap = 1;
}

void check_table_cells(const doc_state::DocState& state, std::string_view name, SelReport& report) {
  const auto& cells = state.layout.cell_boxes;
  std::set<std::uint64_t> tables;
  for (const velm_layout::CellBox& c : cells) tables.insert(c.table_key);
  for (const std::uint64_t table : tables) {
    std::vector<const velm_layout::CellBox*> first;
    for (const velm_layout::CellBox& c : cells) {
      // The cap keeps the pair loop at 24 × 24 = 576 pairs per table, however large the table is.
      if (c.table_key == table && first.size() < 24) first.push_back(&c);
    }
    for (const auto* a : first) {
      for (const auto* b : first) {
        report.cell_pairs += 1;
        // The sample limits only the corners; the block is computed over every cell, because a
        // merged cell outside the sample can still widen it. Dragging either way between the same
        // two cells must give the same block.
        const auto forward = cell_block(cells, *a, *b);
        const auto backward = cell_block(cells, *b, *a);
        if (forward != backward) {
          push_failure(
              report,
              fmt::format("CELL-SYM {} bảng {}: khối({},{})→({},{}) = {} nhưng chiều ngược = {}", name, table,
                          a->row, a->col, b->row, b->col, range_text(forward), range_text(backward)));
        }
      }
    }
    for (const auto* c : first) {
      report.cell_centres += 1;
      const float x = (c->x0 + c->x1) / 2;
      const float y = (c->y0 + c->y1) / 2;
      const velm_layout::CellBox* hit = nullptr;
      for (const velm_layout::CellBox& other : cells) {
        if (other.page != c->page || x < other.x0 || x > other.x1 || y < other.y0 || y > other.y1) continue;
        // The smallest box containing the point wins, so a cell of a nested table is preferred to
        // the outer cell around it. On equal areas the earlier box stays.
        if (hit == nullptr || area(other) < area(*hit)) hit = &other;
      }
      // Compared by table, row and column, not by box, so another box of the same cell passes too.
      const bool same =
          hit != nullptr && hit->table_key == c->table_key && hit->row == c->row && hit->col == c->col;
      // A nested table may cover the centre of its outer cell. A hit in another table is accepted
      // when its box is smaller than the cell being tested.
      const bool nested = hit != nullptr && hit->table_key != c->table_key && area(*hit) < area(*c);
      if (!same && !nested) {
        const std::string seen =
            hit ? fmt::format("Some(({}, {}, {}))", hit->table_key, hit->row, hit->col) : std::string("None");
        push_failure(report, fmt::format("CELL-HIT {} bảng {}: tâm ô ({},{}) trang {} trả về {}", name, table,
                                         c->row, c->col, c->page, seen));
      }
    }
  }
}

void check_caret_round_trips(const doc_state::DocState& state, std::string_view name, SelReport& report) {
  const auto& lines = state.layout.lines;
  for (const std::size_t i : sampled_lines(lines.size())) {
    const velm_layout::LineBox& line = lines[i];
    const std::uint32_t len = line.end_char > line.first_char ? line.end_char - line.first_char : 0;
    for (const std::uint32_t offset :
         {line.first_char, line.first_char + len / 4, line.first_char + len / 2, line.end_char}) {
      report.round_trip_points += 1;
      const auto failure = probe_caret_round_trip(state, line.para_key, offset);
      if (!failure) continue;
      // The trace lists every line and run of the failing paragraph, not just the sampled line,
      // because the caret may have landed on another line of that paragraph.
      if (velm_base::env_switch_set(velm_base::EnvSwitch::SelectionTrace)) {
        const auto hit_para = line.para_key;
        for (std::size_t k = 0; k < lines.size(); ++k) {
          const velm_layout::LineBox& l = lines[k];
          if (l.para_key != hit_para) continue;
          fmt::print("   dòng#{} para {} page {} y {:.1f} h {:.1f} cp [{}..{}] x0 {:.1f} items {}\n", k,
                     l.para_key, l.page, l.top, l.height, l.first_char, l.end_char, l.empty_caret_x,
                     l.runs.size());
          for (const velm_layout::RunBox& run : l.runs) {
            fmt::print("      run cp [{}..{}) x {:.1f} w {:.1f} face {} ({}) \"{}\"\n", run.first_char,
                       run.end_char, run.x, run.width, run.face_key.str(),
                       state.ctx.fonts.shaping_faces.contains(run.face_key.str()) ? "shaped" : "no face",
                       l.text_of(run));
          }
        }
      }
      push_failure(report, fmt::format("{} [round-trip] {}", name, *failure));
    }
  }
}

void check_past_line_end(doc_state::DocState& state, std::string_view name, SelReport& report) {
  // Sampling goes over a copy, so `line` does not depend on the live layout; `state.layout` is
  // read again only for the lines that the click and the caret lead to.
  const std::vector<velm_layout::LineBox> lines = state.layout.lines;
  for (const std::size_t i : sampled_lines(lines.size())) {
    const velm_layout::LineBox& line = lines[i];
    const float end_x = caret_x_on_line(state, line, line.end_char);
    const float y = line.top + line.height * 0.5f;
    // Written as a negated comparison so that a NaN position is skipped as well as a line whose
    // text ends within one unit of its right edge.
    if (!(end_x < line.x1 - 1)) continue;
    for (const float f : {0.25f, 0.5f, 0.75f, 0.98f}) {
      // Points spread over the blank part of the line: with the text ending at 100 and the line at
      // 200, the clicks fall at 125, 150, 175 and 198.
      const float x = end_x + f * (line.x1 - end_x);
      report.past_end_points += 1;
      const auto hit = doc_state::doc_position_at(state, line.page, x, y);
      if (!hit) {
        push_failure(report, fmt::format("{} [past-end] dòng {} bấm x={} KHÔNG ra dòng nào", name, i, x));
        continue;
      }
      // Leaves the state as a click would: caret moved, selection cleared, hit line remembered.
      // This has to come before `drawn_line`, which reads the caret from the state.
      state.caret = hit->pos;
      state.selection = doc_state::TextSelection{};
      state.caret_line = {true, hit->line};
      const auto record = [&](std::string_view check, const std::string& message) {
        push_failure(
            report,
            fmt::format("{} [past-end/{}] bấm ({},{}) trong dòng {} (y {}..{}) {} [hit Some(({}, {}))]", name,
                        check, x, y, i, line.top, line.top + line.height, message, hit->pos.para,
                        hit->pos.offset));
      };
      const velm_layout::LineBox& chosen = state.layout.lines[hit->line];
      // Only the height is compared, with one unit of slack, so another line at the same height is
      // accepted. A line at top 50 with height 12 accepts y from 49 to 63.
      if (!(chosen.top - 1 <= y && y <= chosen.top + chosen.height + 1)) {
        record("chọn dòng", fmt::format("nhưng ra dòng y {}..{}", chosen.top, chosen.top + chosen.height));
      }
      // The click may pick the right line and the caret still be drawn on another, since an offset
      // at a wrap belongs to two lines; hence the second test with its own message.
      const auto drawn = drawn_line(state, hit->line);
      if (!drawn) {
        record("vẽ caret", "KHÔNG tra ra dòng nào");
      } else {
        const velm_layout::LineBox& d = state.layout.lines[*drawn];
        if (!(d.top - 1 <= y && y <= d.top + d.height + 1)) {
          record("vẽ caret", fmt::format("nhưng ra dòng y {}..{}", d.top, d.top + d.height));
        }
      }
    }
  }
}

// The first loop inserts a break inside a paragraph, which must add one character; the second
// splits the paragraph, which must add one paragraph. After both, the new caret position must lie
// on a line that really covers it. Each round looks up the target paragraph again and ends by
// undoing its edit.
void check_break_identity(doc_state::DocState& state, std::string_view name, SelReport& report) {
  using BK = velm_doc::SelectionInsert::BreakKind;
  velm_doc::Doc& doc = *state.doc;
  for (const auto& [kind, at_end] : {std::pair{BK::Line, false}, std::pair{BK::Page, false},
                                     std::pair{BK::Line, true}, std::pair{BK::Page, true}}) {
    const auto k = first_top_level_para(doc);
    if (!k) break;
    const auto len = velm_doc::para_char_len(doc, *k);
    if (!len) break;
    // With 10 characters, the middle case inserts at 5 and the end case at 10; the length must
    // become 11 and the caret position to look for is 6 or 11.
    const std::uint32_t offset = at_end ? *len : *len / 2;
    const char* kind_text = kind == BK::Line ? "Line" : "Page";
    // Both ends of the selection are equal, so nothing is replaced. An insertion that is refused
    // is passed over, neither counted nor reported.
    if (!velm_doc::edit_selection(doc, {*k, offset}, {*k, offset}, velm_doc::SelectionInsert::of_break(kind)))
      continue;
    const std::uint32_t grown = velm_doc::para_char_len(doc, *k).value_or(0);
    if (grown != *len + 1) {
      push_failure(
          report,
          fmt::format("{} [br-danh-tính] {}: insert_break báo true nhưng cp-space đoạn {} {}→{} (phải +1)",
                      name, kind_text, *k, *len, grown));
      // This early exit needs its own undo and layout, or the next round would start from the
      // changed document.
      velm_doc::doc_undo(doc);
      full_layout(state);
      continue;
    }
    full_layout(state);
    bool found = false;
    for (const velm_layout::LineBox& line : state.layout.lines) {
      // The lines are searched directly because `caret_line_of` may fall back to another line of
      // the paragraph, which would hide a position that no line covers.
      found = found || (line.para_key == *k && line.first_char <= offset + 1 && offset + 1 <= line.end_char);
    }
    if (found) {
      report.break_identity_points += 1;
    } else {
      push_failure(
          report, fmt::format("{} [br-danh-tính] {} at_end={}: caret ngay sau break (đoạn {} cp {}) KHÔNG có "
                              "dòng nào thực sự chứa (fallback dòng cuối đoạn không tính)",
                              name, kind_text, at_end, *k, offset + 1));
    }
    // Undo comes first so that the layout matches the restored text when the next round or check
    // reads it.
    velm_doc::doc_undo(doc);
    full_layout(state);
  }
  for (const bool at_end : {false, true}) {
    const auto p = first_top_level_para(doc);
    if (!p) break;
    const std::uint32_t len = velm_doc::para_char_len(doc, *p).value_or(0);
    const std::size_t count = velm_doc::para_count(doc);
    // Splitting at the end leaves an empty new paragraph, and even that one needs a line starting
    // at 0 for the caret to stand on.
    const std::uint32_t offset = at_end ? len : len / 2;
    if (!velm_doc::insert_break(doc, *p, offset)) continue;
    const std::size_t now = velm_doc::para_count(doc);
    // A wrong count is reported but does not end the round: the line search and the undo below
    // still run.
    if (now != count + 1) {
      push_failure(report, fmt::format("{} [pgbr-split] at_end={}: para_count {}→{} (phải +1)", name, at_end,
                                       count, now));
    }
    full_layout(state);
    bool found = false;
    for (const velm_layout::LineBox& line : state.layout.lines)
      found = found || (line.para_key == *p + 1 && line.first_char == 0);
    if (found) {
      report.break_identity_points += 1;
    } else {
      push_failure(
          report,
          fmt::format("{} [pgbr-split] at_end={}: caret đầu đoạn mới ({},0) KHÔNG có dòng nào thực sự chứa",
                      name, at_end, *p + 1));
    }
    velm_doc::doc_undo(doc);
    full_layout(state);
  }
}

namespace {

void press_table_key(doc_state::DocState& state, keys::NamedKey key, bool shift) {
  keys::Mods mods;
  mods.shift = shift;
  // The key goes through the chord table before the command runs, so the walk tests the binding
  // together with its effect. The layout is refreshed even when the chord resolves to nothing.
  if (const auto command = keys::resolve_key_chord(true, keys::LogicalKey::key(key), mods)) {
    doc_state::run_key_command(&state, *command);
  }
  doc_state::relayout(state);
}

void expect_caret_cell(const doc_state::DocState& state, std::uint64_t row, std::uint64_t col,
                       std::string_view name, std::size_t step, SelReport& report) {
  const auto cell = state.doc ? velm_doc::cell_of_para(*state.doc, state.caret.para) : std::nullopt;
  if (!cell || cell->empty()) {
    push_failure(
        report, fmt::format("{} [table-fuzz op{}] caret RA KHỎI mọi Ô, mong ({}, {})", name, step, row, col));
    return;
  }
  // The last entry of the path is the innermost cell, so the test still fits when tables are
  // nested.
  if (cell->back().row != row || cell->back().col != col) {
    push_failure(report, fmt::format("{} [table-fuzz op{}] tại ({}, {}), mong ({}, {})", name, step,
                                     cell->back().row, cell->back().col, row, col));
  }
}

void expect_selected_text(const doc_state::DocState& state, const std::string& expected,
                          std::string_view name, std::size_t step, SelReport& report) {
  // No selection compares equal to empty text. An empty cell therefore passes whether or not the
  // command leaves a selection.
  const std::string actual = doc_state::selected_text(state).value_or("");
  if (actual != expected) {
    push_failure(report, fmt::format("{} [table-fuzz op{}] vùng chọn {:?}, mong {:?} (Q6)", name, step,
                                     actual, expected));
  }
}

}  // namespace

// Walks a fresh 3 × 2 table with Tab, Shift+Tab, Down and Up, while `row`, `col` and `rows` track
// where the caret ought to be. The model is never corrected from the real caret, so one wrong step
// can make later steps fail too; the first reported step is the one to look at.
void check_table_walk(const std::filesystem::path& file, std::string_view name, SelReport& report) {
  auto state = load_and_layout(file, std::string(name));
  if (!state || !state->doc) return;
  velm_doc::Doc& doc = *state->doc;
  const bool grid = doc.styles && velm_doc::style_exists(*doc.styles, "TableGrid");
  const auto inserted = velm_doc::insert_table_block(doc, 0, velm_doc::build_new_table({3, 2, 9000, grid}));
  if (!inserted) return;
  const std::size_t first = inserted->first;
  for (std::uint64_t row = 0; row < 3; ++row) {
    for (std::uint64_t col = 0; col < 2; ++col) {
      // Relies on one paragraph per new cell, laid out row by row after `first`: cell (2,1) is
      // paragraph `first` + 5.
      velm_doc::insert_text(doc, first + 2 * row + col, 0, fmt::format("r{}c{}", row, col));
    }
  }
  state->caret = {first, 0};
  state->selection = doc_state::TextSelection{};
  doc_state::relayout(*state);
  // Seeded from the name, so a document gets the same walk in each run and a failing step can be
  // reproduced.
  std::uint64_t s = fnv1a64(name) ^ 0x7ab1e055ULL;
  std::uint64_t rows = 3;
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  // Only the first three rows were filled; rows added by Tab are expected to be empty.
  const auto cell_text = [&](std::uint64_t r, std::uint64_t c) {
    return r < 3 ? fmt::format("r{}c{}", r, c) : std::string();
  };
  for (std::size_t step = 0; step < 16; ++step) {
    report.table_key_ops += 1;
    s = s * 0x5851f42d4c957f2dULL + 1;
    // Tab and Shift+Tab are always possible, Up and Down only where a row exists. With three rows,
    // the first and last row have three choices and the middle one has four.
    const std::uint64_t choices = 2 + (row > 0 ? 1 : 0) + (row + 1 < rows ? 1 : 0);
    // The low bits of a generator of this kind repeat after short periods, so the pick is taken
    // from higher bits.
    const std::uint64_t pick = (s >> 11) % choices;
    if (pick == 0) {
      // Tab in the last cell adds a row: from (2,1) of three rows the caret goes to (3,0), and
      // `rows` becomes 4.
      if (row == rows - 1 && col == 1) {
        row = rows;
        col = 0;
        rows += 1;
      } else if (col == 0) {
        col = 1;
      } else {
        row += 1;
        col = 0;
      }
      press_table_key(*state, keys::NamedKey::Tab, false);
      expect_caret_cell(*state, row, col, name, step, report);
      expect_selected_text(*state, cell_text(row, col), name, step, report);
    } else if (pick == 1) {
      press_table_key(*state, keys::NamedKey::Tab, true);
      // There is no cell before the first one, so the caret must stay. The selected text is not
      // compared in this case.
      if (row == 0 && col == 0) {
        expect_caret_cell(*state, 0, 0, name, step, report);
        continue;
      }
      if (col == 1) {
        col = 0;
      } else {
        row -= 1;
        col = 1;
      }
      expect_caret_cell(*state, row, col, name, step, report);
      expect_selected_text(*state, cell_text(row, col), name, step, report);
    } else if (pick == 2 && row + 1 < rows) {
      press_table_key(*state, keys::NamedKey::ArrowDown, false);
      row += 1;
      expect_caret_cell(*state, row, col, name, step, report);
    } else {
      // Reached with pick 3 in a middle row, or with pick 2 in the last row, where Down was not
      // among the choices. In both cases `row` is above 0, so the decrement cannot wrap.
      press_table_key(*state, keys::NamedKey::ArrowUp, false);
      row -= 1;
      expect_caret_cell(*state, row, col, name, step, report);
    }
  }
}

// A document that fails to load or has no paragraphs is counted as skipped, not as a failure, and
// leaves `files` at 0.
SelReport sel_oracle_check_file(const std::filesystem::path& root, std::string_view name, std::uint64_t ops,
                                bool fuzz) {
  SelReport report;
  const std::filesystem::path file = corpus_file(root, name);
  auto state = load_and_layout(file, std::string(name));
  if (!state || !state->doc || velm_doc::para_count(*state->doc) == 0) {
    report.skipped = 1;
    return report;
  }
  state->caret = {0, 0};
  report.files = 1;
  check_layout_identity(*state, name, report);
  sel_checkbox_check(*state, name, report);
  check_overlapping_lines(*state, report);
  check_table_cells(*state, name, report);
  check_caret_round_trips(*state, name, report);
  check_past_line_end(*state, name, report);
  if (fuzz) {
    sel_fuzz_run(*state, name, ops, fnv1a64(name), report);
    // Repeated after the fuzzer, whose edits are followed by relayouts: the drawn text must still
    // match the model.
    check_layout_identity(*state, name, report);
  }
  check_break_identity(*state, name, report);
  // Takes the path rather than the state, so nothing the fuzzer did to the document carries over
  // into the walk.
  check_table_walk(file, name, report);
  return report;
}

}  // namespace viewer::oracles
