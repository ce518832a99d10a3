/*
 * Builds a fixed, ordered list of named edits for one document, plus the paragraph indexes they
 * aim at. prepare_script_state picks the targets from the unedited document; edit_script joins the
 * paragraph edits, the table commands and a closing group. Order matters: undo entries act on the
 * history left by earlier ones, and many entries work on paragraphs an earlier entry added, filled
 * or numbered. The operations defined here read the shared state without changing it, so its
 * indexes can go stale, and several compare them with the current para_count first.
 */
#include "viewer/oracles/incr_oracle/edit_script.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <velm_doc/breaks.hpp>
#include <velm_doc/checkbox.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/find.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/list_types.hpp>
#include <velm_doc/move_para.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/selection.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/styles.hpp>
#include <velm_doc/tabs.hpp>
#include <velm_doc/view.hpp>
#include <velm_find/matcher.hpp>

#include "viewer/oracles/oracle_runner/doc_helpers.hpp"

namespace viewer::oracles {

namespace {

using velm_doc::Doc;
using velm_doc::TextPos;

// The first numbered-list template: decimal, lowerLetter, lowerRoman.
const velm_doc::ListChoice kFirstNumbered = velm_doc::TemplateChoice{velm_doc::ListFamily::Numbered, 1};

TextPos at(std::size_t para, std::uint32_t offset = 0) { return {para, offset}; }

// Start and end are the same position, so the break is inserted without replacing any text.
bool line_break_at(Doc& doc, std::size_t para, std::uint32_t offset,
                   velm_doc::SelectionInsert::BreakKind kind) {
  return velm_doc::edit_selection(doc, at(para, offset), at(para, offset),
                                  velm_doc::SelectionInsert::of_break(kind));
}

// An index without a readable length counts as 0 and looks like an empty paragraph, so the callers
// of clear_text compare with para_count first.
std::uint32_t char_len(const Doc& doc, std::size_t para) {
  return velm_doc::para_char_len(doc, para).value_or(0);
}

// Empties a paragraph's text; false when the deletion was refused.
bool clear_text(Doc& doc, std::size_t para) {
  const std::uint32_t len = char_len(doc, para);
  return len == 0 || velm_doc::delete_text(doc, para, 0, len);
}

// The global index of the first paragraph of the first slot that is the
// paragraph `uid` or lies in a table, row or cell of that identity.
std::optional<std::size_t> first_para_of_uid(const Doc& doc, velm_doc::Uid uid) {
  // Counts paragraphs of visible slots only. With visible slots of 2 and 3 paragraphs ahead of the
  // hit the result is 5; a hidden slot between them adds nothing and cannot be the hit.
  std::size_t before = 0;
  for (const velm_doc::Slot& slot : doc.slots) {
    if (!velm_doc::slot_is_visible(doc, slot)) continue;
    bool hit = slot.id.uid == uid;
    for (const velm_doc::CellRefs& refs : slot.cell_uids) {
      hit = hit || refs.table.uid == uid || refs.row.uid == uid || refs.cell.uid == uid;
    }
    if (hit) return before;
    before += slot.paras.size();
  }
  return std::nullopt;
}

// Takes the first table of the view with an unmerged nested table whose uid leads to a visible
// paragraph. If the uid leads nowhere, the search goes on with the next table.
std::optional<std::size_t> nested_table_start(const Doc& doc) {
  const velm_doc::DocView view = velm_doc::build_view(doc);
  for (const velm_doc::ViewItem& item : view.items) {
    const bool table =
        item.kind == velm_doc::ViewItemKind::TableRef || item.kind == velm_doc::ViewItemKind::TableOwned;
    if (!table || item.table == nullptr) continue;
    const NestedTablePick pick = find_unmerged_nested_table(*item.table, 0);
    if (!pick.found) continue;
    if (const auto para = first_para_of_uid(doc, pick.uid)) return para;
  }
  return std::nullopt;
}

std::optional<std::size_t> picked(const TablePick& pick) {
  return pick.found ? std::optional<std::size_t>(pick.para) : std::nullopt;
}

std::vector<ScriptOp> ops_before_tables() {
  using BK = velm_doc::SelectionInsert::BreakKind;
  // Entries lean on their neighbours: split-mid breaks the middle paragraph and merge-mid joins it
  // again, and two undos followed by one redo leave a net of one step back. An entry put between
  // them changes what they act on.
  return {
      {"ins-mid", [](Doc& d, ScriptState& s) { return velm_doc::insert_text(d, s.mid, 0, "a"); }},
      {"ins-mid2",
       [](Doc& d, ScriptState& s) {
         // mid_len was taken before ins-mid added its one character. With that in place the length
         // is mid_len + 1 and the offset cannot pass the end: mid_len 0 gives offset 1, and 5
         // gives 3.
         return velm_doc::insert_text(d, s.mid, std::min<std::uint32_t>(s.mid_len, 2) + 1, "xin chào ");
       }},
      {"split-mid", [](Doc& d, ScriptState& s) { return velm_doc::split_para(d, s.mid, 1); }},
      {"merge-mid", [](Doc& d, ScriptState& s) { return velm_doc::join_para_with_prev(d, s.mid + 1); }},
      {"del-first", [](Doc& d, ScriptState&) { return velm_doc::delete_text(d, 0, 0, 1); }},
      {"undo1", [](Doc& d, ScriptState&) { return velm_doc::doc_undo(d); }},
      {"undo2", [](Doc& d, ScriptState&) { return velm_doc::doc_undo(d); }},
      {"redo1", [](Doc& d, ScriptState&) { return velm_doc::doc_redo(d); }},
      {"ins-p0", [](Doc& d, ScriptState&) { return velm_doc::insert_text(d, 0, 0, "Z"); }},
      {"ins-last",
       [](Doc& d, ScriptState& s) { return velm_doc::insert_text(d, s.last, s.last_len, " cuối"); }},
      {"ins-br", [](Doc& d, ScriptState& s) { return line_break_at(d, s.mid, 0, BK::Line); }},
      {"ins-pgbr",
       [](Doc& d, ScriptState& s) { return line_break_at(d, s.mid, s.mid_len > 0 ? 1 : 0, BK::Page); }},
      {"pgbr-split",
       [](Doc& d, ScriptState& s) { return velm_doc::insert_break(d, s.mid, s.mid_len > 0 ? 1 : 0); }},
      {"batch-2edits",
       [](Doc& d, ScriptState&) {
         // Both edits run before the result is formed, so a refused first one does not stop the
         // second. The count is read after the first edit, and its zero test keeps count - 1 from
         // wrapping.
         const bool first = velm_doc::insert_text(d, 0, 0, "B");
         const std::size_t count = velm_doc::para_count(d);
         const bool second = count > 0 && velm_doc::insert_text(d, count - 1, 0, "E");
         return first || second;
       }},
      {"paste-grow",
       [](Doc& d, ScriptState& s) {
         // Six lines go in at s.mid to give later entries room: they address s.mid + 2 up to s.mid
         // + 11, while s.mid itself stays put.
         std::vector<std::string> lines;
         for (int i = 0; i < 6; ++i) lines.push_back(fmt::format("dong dan {}", i));
         return velm_doc::paste_lines(d, at(s.mid), at(s.mid), lines);
       }},
      {"ins-in-grown", [](Doc& d, ScriptState& s) { return velm_doc::insert_text(d, s.mid + 3, 0, "q"); }},
      {"del-in-grown", [](Doc& d, ScriptState& s) { return velm_doc::delete_text(d, s.mid + 4, 0, 1); }},
      {"undo-in-grown", [](Doc& d, ScriptState&) { return velm_doc::doc_undo(d); }},
      {"split-in-grown", [](Doc& d, ScriptState& s) { return velm_doc::split_para(d, s.mid + 2, 1); }},
      {"ins-br-in-grown", [](Doc& d, ScriptState& s) { return line_break_at(d, s.mid + 3, 0, BK::Line); }},
      {"ins-pgbr-in-grown", [](Doc& d, ScriptState& s) { return line_break_at(d, s.mid + 4, 0, BK::Page); }},
      {"apply-num-in-grown",
       [](Doc& d, ScriptState& s) {
         if (s.mid + 7 >= velm_doc::para_count(d)) return false;
         return velm_doc::apply_numbering(d, at(s.mid + 7), at(s.mid + 7), kFirstNumbered, 0);
       }},
      {"change-level",
       [](Doc& d, ScriptState& s) {
         // Relies on apply-num-in-grown having numbered this paragraph; if it is in no list,
         // nothing is changed.
         if (!velm_doc::list_info_at(d, s.mid + 7)) return false;
         return velm_doc::change_list_level(d, at(s.mid + 7), at(s.mid + 7), 1);
       }},
      {"enter-empty-item",
       [](Doc& d, ScriptState& s) {
         const std::size_t p = s.mid + 8;
         // The range test must come first, since clear_text would take a missing paragraph for an
         // empty one. The item is then numbered at level 1 so that the -1 step has a level to move
         // up to. A false from a later step does not bring the cleared text back.
         if (p >= velm_doc::para_count(d) || !clear_text(d, p)) return false;
         if (!velm_doc::apply_numbering(d, at(p), at(p), kFirstNumbered, 1)) return false;
         return velm_doc::change_list_level(d, at(p), at(p), -1);
       }},
      {"autoformat-1.",
       [](Doc& d, ScriptState& s) {
         const std::size_t p = s.mid + 9;
         if (p >= velm_doc::para_count(d) || !clear_text(d, p)) return false;
         if (!velm_doc::insert_text(d, p, 0, "1. ")) return false;
         // The 3 is the caret position just after the three characters of "1. ", which stand alone
         // because the paragraph was emptied first.
         return velm_doc::autoformat_list(d, p, 3, kFirstNumbered);
       }},
      {"ruler-indent",
       [](Doc& d, ScriptState& s) {
         velm_doc::ParaPropsEdit edit;
         edit.left = 567;
         return velm_doc::apply_para_props(d, at(s.mid + 3), at(s.mid + 3), edit, 0, 0);
       }},
      {"ruler-hanging",
       [](Doc& d, ScriptState& s) {
         velm_doc::ParaPropsEdit edit;
         edit.left = 850;
         edit.hanging = 283;
         return velm_doc::apply_para_props(d, at(s.mid + 4), at(s.mid + 4), edit, 0, 0);
       }},
      {"ruler-margin",
       [](Doc& d, ScriptState&) {
         return velm_doc::set_sect_margins(d, 0, {1080, 1080, 1080, 1080});
       }},
      {"ruler-tab",
       [](Doc& d, ScriptState& s) {
         if (s.mid + 5 >= velm_doc::para_count(d)) return false;
         std::vector<velm_doc::TabSpec> tabs{{velm_doc::TabKind::Center, 2268, std::nullopt},
                                             {velm_doc::TabKind::Decimal, 5040, std::string("dot")}};
         return velm_doc::set_tabs(d, at(s.mid + 5), at(s.mid + 5), std::move(tabs));
       }},
      {"ins-checkbox",
       [](Doc& d, ScriptState& s) {
         if (s.mid + 10 >= velm_doc::para_count(d)) return false;
         return velm_doc::insert_checkbox(d, s.mid + 10);
       }},
      {"toggle-checkbox-on",
       [](Doc& d, ScriptState& s) { return velm_doc::toggle_checkbox(d, s.mid + 10, 0); }},
      {"split-checkbox",
       [](Doc& d, ScriptState& s) {
         // The length is read now, not taken from the state, and halved rounding down: 9
         // characters split at 4. The second half is then expected at s.mid + 11, the target of
         // the next two entries.
         return velm_doc::split_checkbox_para(d, s.mid + 10, char_len(d, s.mid + 10) / 2);
       }},
      {"toggle-checkbox-second-para",
       [](Doc& d, ScriptState& s) { return velm_doc::toggle_checkbox(d, s.mid + 11, 0); }},
      {"remove-checkbox-second-para",
       [](Doc& d, ScriptState& s) { return velm_doc::remove_checkbox(d, s.mid + 11); }},
      {"toggle-checkbox-off",
       [](Doc& d, ScriptState& s) { return velm_doc::toggle_checkbox(d, s.mid + 10, 0); }},
      {"toggle-checkbox-range",
       [](Doc& d, ScriptState& s) {
         // Testing the higher index covers both ends of the range.
         if (s.mid + 11 >= velm_doc::para_count(d)) return false;
         return velm_doc::toggle_checkboxes_in_range(d, at(s.mid + 10), at(s.mid + 11));
       }},
      {"undo-checkbox", [](Doc& d, ScriptState&) { return velm_doc::doc_undo(d); }},
  };
}

std::vector<ScriptOp> ops_after_tables() {
  return {
      {"move-para-down",
       [](Doc& d, ScriptState& s) {
         if (s.mid + 2 >= velm_doc::para_count(d)) return false;
         return velm_doc::move_para(d, s.mid + 1, true);
       }},
      {"move-para-up",
       [](Doc& d, ScriptState& s) {
         const std::size_t count = velm_doc::para_count(d);
         // s.last dates from before the script, so it may no longer exist or be the last
         // paragraph, and a single paragraph has nothing to move past.
         if (s.last >= count || count <= 1) return false;
         return velm_doc::move_para(d, s.last, false);
       }},
      {"ins-table-at-caret-mid",
       [](Doc& d, ScriptState& s) {
         if (s.last >= velm_doc::para_count(d)) return false;
         const auto cell = velm_doc::cell_of_para(d, s.last);
         // A paragraph inside a table cell is passed over, so the new table is not nested in
         // another one.
         if (cell && !cell->empty()) return false;
         const std::uint32_t len = char_len(d, s.last);
         // More than three characters leaves at least two on each side of the insertion point: 4
         // gives 2 and 2, 5 gives 2 and 3.
         if (len <= 3) return false;
         velm_doc::NewTableSpec request{1, 1, 5000, has_table_grid_style(d)};
         return velm_doc::insert_table_at(d, s.last, len / 2, false, request).has_value();
       }},
      {"undo-table-at-caret", [](Doc& d, ScriptState&) { return velm_doc::doc_undo(d); }},
      {"replace-all-va-to-va-khong-dau",
       [](Doc& d, ScriptState&) {
         velm_find::FindQuery query;
         query.needle = "và";
         const velm_doc::FindResults hits = velm_doc::doc_find_all(d, query, std::nullopt);
         // The hits describe the document as it stands now, so no edit may come between the search
         // and the replacement. Without a hit there is nothing to replace and the operation
         // reports false.
         if (hits.hits.empty()) return false;
         return velm_doc::replace_all(d, hits, "va", false, query).has_value();
       }},
  };
}

}  // namespace

// A document without a style table has no grid style either; the null test has to come before the
// dereference.
bool has_table_grid_style(const velm_doc::Doc& doc) {
  return doc.styles && velm_doc::style_exists(*doc.styles, "TableGrid");
}

// Must run before the script, since the indexes and lengths describe the unedited document. Five
// paragraphs give mid 2 and last 4; one gives 0 for both, and so does none, where n - 1 would
// wrap. source_a and source_b start out equal, as both come from the same search of the same const
// document.
ScriptState prepare_script_state(const velm_doc::Doc& doc) {
  ScriptState state;
  state.source_a = picked(find_unmerged_table(doc));
  state.nested = nested_table_start(doc);
  state.source_b = picked(find_unmerged_table(doc));
  const std::size_t n = velm_doc::para_count(doc);
  state.mid = n / 2;
  state.last = n == 0 ? 0 : n - 1;
  state.mid_len = char_len(doc, state.mid);
  state.last_len = char_len(doc, state.last);
  const auto body = velm_doc::body_uid_list(doc);
  state.body_count = body ? body->size() : 0;
  return state;
}

std::vector<ScriptOp> edit_script() {
  // The table commands sit in the middle, so they meet a document the first group has already
  // changed, and the closing group meets the result of both.
  std::vector<ScriptOp> script = ops_before_tables();
  for (ScriptOp& op : table_command_ops()) script.push_back(std::move(op));
  for (ScriptOp& op : ops_after_tables()) script.push_back(std::move(op));
  return script;
}

}  // namespace viewer::oracles
