/*
 * Opens each corpus workbook through the application's own document path, edits it with key
 * presses and checks what the edits leave behind. Each file goes through one chain of commit,
 * undo, redo, cancelled edit, new cell and formula, where later steps rely on the state left by
 * earlier ones. The bytes read from disk before opening are the reference that the undone workbook
 * must serialize back to. One application state serves all files, so the previous workbook is
 * closed before the next is opened. Outcomes are gathered per file and turned into printed lines,
 * totals and an exit code.
 */
#include "viewer/oracles/sheet_edit_oracle/sheet_edit.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include <dozu_du/grid_geometry.hpp>
#include <velm_base/utf8.hpp>
#include <velm_opc/raw.hpp>
#include <velm_xmltree/space.hpp>
#include <zuzi_dez/model.hpp>
#include <zuzi_dez/save.hpp>

#include "velm_base/env_switch.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/oracle_runner/mutant.hpp"
#include "viewer/oracles/sheet_open_oracle/sheet_corpus.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/sheet_window.hpp"

namespace viewer::oracles {

namespace {

using Clock = std::chrono::steady_clock;

// Needs an open sheet window and does not check for one; select_cell calls session_of first for
// that reason.
sheet::SheetApp& sheet_app(shell::AppState& app) { return app.session.sheet_window->sheet; }

// The open session; its loss in the middle of a file is a broken invariant.
sheet::SheetSession& session_of(shell::AppState& app) {
  if (!app.session.sheet_window || !app.session.sheet_window->sheet.session) {
    fmt::print(stderr, "sheet-edit-oracle: workbook còn mở\n");
    std::abort();
  }
  return *app.session.sheet_window->sheet.session;
}

zuzi_dez::Workbook& workbook_of(shell::AppState& app) { return *session_of(app).load.workbook; }

// A workbook counts as changed as soon as one of its sheets has a nonzero unsourced_cells; the
// undo check needs this to be zero on all of them.
bool any_sheet_dirty(const zuzi_dez::Workbook& workbook) {
  return std::ranges::any_of(workbook.sheets,
                             [](const zuzi_dez::Worksheet& ws) { return ws.unsourced_cells != 0; });
}

void select_cell(shell::AppState& app, std::uint32_t col, std::uint32_t row) {
  // Called only for its check: it aborts with a message if the session is gone, before sheet_app
  // dereferences the window.
  session_of(app);
  select_sheet_cell(sheet_app(app), col, row);
}

// Text for failure messages. A missing cell and a stored empty value both give "Empty", and a
// value that cannot be resolved gives its error text.
std::string value_debug(const std::optional<zuzi_dez::StoredCell>& cell, const zuzi_dez::Workbook& workbook) {
  if (!cell) return "Empty";
  const auto resolved = zuzi_dez::resolve_stored_value(cell->value, workbook.pool);
  if (!resolved) return zuzi_dez::display(resolved.error());
  const zuzi_dez::CellValue& value = *resolved;
  switch (value.kind()) {
    case zuzi_dez::CellValue::Kind::Empty:
      return "Empty";
    case zuzi_dez::CellValue::Kind::Num:
      return fmt::format("Num({})", value.number());
    case zuzi_dez::CellValue::Kind::Str:
      return fmt::format("Str(\"{}\")", value.text());
    case zuzi_dez::CellValue::Kind::Bool:
      return fmt::format("Bool({})", value.truth());
    case zuzi_dez::CellValue::Kind::Err:
      break;
  }
  return "Err";
}

// Looks at the first sheet only. The comparison is exact, which suits the whole numbers used here,
// since a double holds 123 without rounding; a missing cell or a value that is not a number gives
// false.
bool holds_number(const zuzi_dez::Workbook& workbook, std::uint32_t row, std::uint32_t col, double number) {
  const auto cell = zuzi_dez::cell_at(workbook.sheets.front(), row, col);
  if (!cell) return false;
  const auto value = zuzi_dez::resolve_stored_value(cell->value, workbook.pool);
  return value && value->is_num() && value->number() == number;
}

// Prefers what the built grid shows. A cell the grid has no display for is worked out from the
// workbook and its loaded values, so a cell outside the grid can still be checked.
std::optional<std::string> shown_text(shell::AppState& app, std::uint32_t col, std::uint32_t row) {
  sheet::SheetSession& session = session_of(app);
  if (session.grid) {
    if (auto shown = session.grid->cells.display_of(col, row)) return shown->text;
  }
  const sheet::LiveCells live{session.load.workbook, session.load.values, 0};
  if (auto shown = sheet::sheet_cell_display_at(live, col, row)) return shown->text;
  return std::nullopt;
}

std::string shown_debug(const std::optional<std::string>& text) {
  return text ? fmt::format("Some(\"{}\")", *text) : std::string("None");
}

// The cells one commit into (row, col) must change: the cell itself, and
// when it leads a shared formula, every member of the group (same index,
// blank text), which takes its formula as its own so that none is lost.
std::size_t cells_a_commit_changes(const zuzi_dez::Worksheet& sheet, std::uint32_t row, std::uint32_t col) {
  const auto master = zuzi_dez::cell_at(sheet, row, col);
  if (!master || !master->formula || master->formula->kind.tag != zuzi_dez::FormulaKind::Tag::Shared ||
      velm_xmltree::is_xml_space_only(master->formula->text)) {
    // A shared formula with blank text belongs to a member, not to the leader, so a commit there
    // changes just that one cell.
    return 1;
  }
  std::size_t members = 0;
  sheet.cells.for_each_between(zuzi_dez::CellKey{0, 0}, zuzi_dez::CellKey{kLastRow, kLastColumn},
                               [&](const auto& cell) {
                                 // The leader is left out of the scan because the 1 in the result
                                 // already counts it: a leader with three members gives 4.
                                 if (cell.key() != zuzi_dez::CellKey{row, col} && cell.has_formula() &&
                                     cell.formula_tag() == zuzi_dez::FormulaKind::Tag::Shared &&
                                     cell.formula_si() == master->formula->kind.si &&
                                     velm_xmltree::is_xml_space_only(cell.formula_text())) {
                                   members += 1;
                                 }
                               });
  return 1 + members;
}

// What one file leaves for the summary. When the workbook does not open, refused is set and
// edit_checks is not run, so the formula count and the time stay 0.
struct FileOutcome {
  std::vector<std::string> failures;
  std::uint64_t formulas = 0;
  std::uint64_t commit_ms = 0;
  bool refused = false;
};

// The checks on one open workbook whose first sheet has cells.
void edit_checks(shell::AppState& app, const velm_opc::Bytes& original, const zuzi_dez::UsedRange& used,
                 FileOutcome& out) {
  const auto now = Clock::now();
  shell::ShellSheetHost host(app, now);
  sheet::SheetApp& sheet = sheet_app(app);
  const std::uint32_t c0 = std::min(used.first_col, kLastColumn);
  const std::uint32_t r0 = std::min(used.first_row, kLastRow);
  auto fail = [&](std::string text) { out.failures.push_back(std::move(text)); };

  // Counted before the commit, because afterwards the members have formulas of their own and the
  // group can no longer be found.
  const std::size_t changed = cells_a_commit_changes(workbook_of(app).sheets.front(), r0, c0);
  select_cell(app, c0, r0);
  const auto start = Clock::now();
  // With the mutant switched on, 124 is typed while the checks still expect 123, so a working
  // oracle has to report a failure.
  if (!sheet_type_text(sheet, host, mutant_on(kSheetEditMutant) ? "124" : "123"))
    return fail("phím không mở được phiên sửa");
  if (!sheet::sheet_key_press(sheet, host, sheet::SheetKey::Enter, "")) return fail("Enter không được nhận");
  // Covers the three typed characters and the Enter, but not the selection of the cell before
  // them.
  out.commit_ms = whole_ms_since(start);

  {
    // The workbook is fetched anew after each step, so a session lost during the step aborts here
    // instead of being read.
    const zuzi_dez::Workbook& workbook = workbook_of(app);
    if (!holds_number(workbook, r0, c0, 123.0))
      fail(fmt::format("ô đầu vùng dùng ra {}, mong Num(123)",
                       value_debug(zuzi_dez::cell_at(workbook.sheets.front(), r0, c0), workbook)));
    if (workbook.sheets.front().dirty_cells.size() != changed)
      fail(fmt::format("dirty {} ô, mong {}", workbook.sheets.front().dirty_cells.size(), changed));
    // However many cells the commit changed, it must be one undo entry, since the single undo
    // below has to take all of it back.
    if (workbook.undo.size() != 1) fail(fmt::format("undo_depth {}, mong 1", workbook.undo.size()));
    if (!any_sheet_dirty(workbook)) fail("sửa xong mà workbook không bẩn");
  }

  sheet::sheet_undo_redo(sheet, host, false);
  {
    const zuzi_dez::Workbook& workbook = workbook_of(app);
    if (any_sheet_dirty(workbook)) fail("undo xong mà workbook vẫn bẩn");
    // Undo must restore the file, not only the values: the serialized workbook is compared with
    // the original byte for byte. The message gives just the two sizes, which may be equal when
    // the contents differ.
    const auto written = zuzi_dez::write_workbook(workbook);
    if (!written) {
      fail(fmt::format("undo xong serialize lỗi: {}", zuzi_dez::display(written.error())));
    } else if (*written != original) {
      fail(fmt::format("undo xong serialize ra {} byte, gốc {} byte", written->size(), original.size()));
    }
  }

  sheet::sheet_undo_redo(sheet, host, true);
  {
    const zuzi_dez::Workbook& workbook = workbook_of(app);
    if (!holds_number(workbook, r0, c0, 123.0)) fail("redo không trả lại giá trị");
    if (!any_sheet_dirty(workbook)) fail("redo xong mà workbook không bẩn");
  }

  // Taken after the redo, so that any later change of the number comes from the cancelled edit.
  const std::uint64_t generation = workbook_of(app).generation;
  // Selected again so that the typing goes into the cell checked below, wherever the commit, undo
  // and redo left the active cell.
  select_cell(app, c0, r0);
  if (!sheet_type_text(sheet, host, "999")) fail("Esc: phím không mở được phiên sửa");
  sheet::sheet_key_press(sheet, host, sheet::SheetKey::Escape, "");
  if (session_of(app).editor) fail("Esc không đóng phiên sửa");
  if (workbook_of(app).generation != generation) fail("Esc làm revision nhúc nhích");
  if (!holds_number(workbook_of(app), r0, c0, 123.0)) fail("Esc đổi giá trị ô");

  // One column and one row past the used range, so the commit creates a cell: a range ending at
  // column 3, row 9 gives column 4, row 10. The limits keep the position on the sheet when the
  // range already reaches its edge.
  const std::uint32_t new_col = std::min(used.last_col + 1, kLastColumn);
  const std::uint32_t new_row = std::min(used.last_row + 1, kLastRow);
  select_cell(app, new_col, new_row);
  sheet_type_text(sheet, host, "123");
  sheet::sheet_key_press(sheet, host, sheet::SheetKey::Enter, "");
  // Rebuilt so that shown_text reads a grid made after the commit and not an older one.
  sheet::rebuild_sheet_grid(session_of(app));
  // Compares the displayed text, not the stored value. A cell that shows nothing also differs from
  // "123" and is reported as None.
  if (const auto shown = shown_text(app, new_col, new_row); shown != "123")
    fail(fmt::format("ô mới hiện {}, mong \"123\"", shown_debug(shown)));

  select_cell(app, new_col, new_row);
  // Hands over the whole formula as the starting text instead of typing it key by key. It replaces
  // the 123 just entered, and the cell must then show the computed 2. A refused edit here ends the
  // whole program rather than counting as a failure of the file.
  if (!sheet::start_cell_edit(sheet, host, false, "=1+1")) {
    fmt::print(stderr, "assertion failed: shell.sheet_begin_edit(EditEntry::Typed, Some(\"=1+1\"))\n");
    std::abort();
  }
  sheet::sheet_key_press(sheet, host, sheet::SheetKey::Enter, "");
  sheet::rebuild_sheet_grid(session_of(app));
  if (const auto shown = shown_text(app, new_col, new_row); shown != "2")
    fail(fmt::format("`=1+1` hiện {}, mong \"2\"", shown_debug(shown)));
}

// A variable that is set but empty counts as not set.
bool state_dir_set() {
  const char* dir = velm_base::env_switch_value(velm_base::EnvSwitch::StateDir);
  return dir != nullptr && *dir != '\0';
}

// Used only to print a command the user can copy; if the link cannot be read, a plain program name
// takes its place.
std::string own_executable() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("velm-office") : path.string();
}

}  // namespace

// Needs an open session. The scroll comes before the rebuild so that the grid is built for the new
// position, and it is left out when the last frame has no grid viewport to scroll.
void select_sheet_cell(sheet::SheetApp& sheet, std::uint32_t col, std::uint32_t row) {
  col = std::min(col, kLastColumn);
  row = std::min(row, kLastRow);
  sheet::set_active_cell(sheet, col, row);
  if (sheet.last_frame.grid_viewport)
    dozu_du::grid_scroll_to_cell(sheet.session->geometry, *sheet.last_frame.grid_viewport, col, row);
  sheet::rebuild_sheet_grid(*sheet.session);
}

bool sheet_type_text(sheet::SheetApp& app, sheet::SheetHost& host, std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto scalar = velm_base::decode_utf8_at(text, offset);
    // One key press per character, not per byte: "ộ" is three bytes in UTF-8 but one press. A byte
    // that does not decode is sent alone, so the loop still moves forward.
    const std::size_t length = scalar ? scalar->length : 1;
    // Stops at the first press that is not taken; characters sent before it are not withdrawn. An
    // empty text sends nothing and gives true.
    if (!sheet::sheet_key_press(app, host, sheet::SheetKey::Character, text.substr(offset, length)))
      return false;
    offset += length;
  }
  return true;
}

// Returns 2 when the run cannot start, for lack of a state folder or a file list, 1 when something
// failed and 0 otherwise.
std::uint8_t run_sheet_edit_oracle(const std::string& root) {
  if (!state_dir_set()) {
    fmt::print(
        stderr,
        "FAIL: --sheet-edit-oracle mở file qua đường sản phẩm (ghi *Gần đây* + nhật ký).\nĐặt VELM_STATE_DIR "
        "trỏ một thư mục tạm để không đụng ~/.velm-trial:\n\tVELM_STATE_DIR=$(mktemp -d) {} "
        "--sheet-edit-oracle --root <repo>\n",
        own_executable());
    return 2;
  }
  const auto files = list_corpus_workbooks(root);
  if (!files) {
    fmt::print(stderr, "{}", files.error().message);
    return 2;
  }
  std::unique_ptr<shell::AppState> app = shell::app_state_new(true, false, Clock::now());
  std::uint64_t failures = 0;
  std::uint64_t refused = 0;
  std::uint64_t with_formulas = 0;
  std::string slowest_name;
  std::uint64_t slowest_ms = 0;
  for (const std::filesystem::path& path : *files) {
    const std::string name = file_name_text(path);
    // Read separately from the opening below, since these bytes are what the undone workbook is
    // compared with.
    const auto original = doc_state::read_package_file(path);
    if (!original) {
      fmt::print("FAIL {} — đọc: {}\n", path.string(), original.error().detail);
      ++failures;
      continue;
    }
    // Without this, a file that fails to open could leave the previous workbook in place, and
    // workbook_open would then answer for the wrong file.
    shell::close_workbook(app->session);
    shell::open_document_tab(*app, path.string(), Clock::now());
    FileOutcome outcome;
    if (!shell::workbook_open(app->session)) {
      outcome.refused = true;
    } else {
      outcome.formulas = session_of(*app).load.formulas;
      const zuzi_dez::Workbook& workbook = workbook_of(*app);
      const auto used =
          workbook.sheets.empty() ? std::nullopt : zuzi_dez::used_range(workbook.sheets.front());
      // A first sheet without a used range, or a workbook without sheets, is not edited and is
      // listed as ok with 0 ms.
      if (used) edit_checks(*app, *original, *used, outcome);
    }
    if (outcome.formulas > 0) ++with_formulas;
    if (outcome.commit_ms > slowest_ms) {
      slowest_name = name;
      slowest_ms = outcome.commit_ms;
    }
    if (outcome.refused) {
      // A refusal known in advance is counted against the ceiling below; one outside the list is a
      // failure at once.
      if (known_refused_workbook(name)) {
        ++refused;
        fmt::print("REFUSED {} — gói hỏng đã biết\n", name);
      } else {
        ++failures;
        fmt::print("FAIL {} — bị từ chối NGOÀI danh sách đã biết {}\n", name, known_refused_text());
      }
    } else if (outcome.failures.empty()) {
      fmt::print("ok   {:<14} công thức {:>5} · chốt 1 ô {:>3} ms\n", name, outcome.formulas,
                 outcome.commit_ms);
    } else {
      // Counts files, not messages: three broken checks in one workbook print three lines but add
      // 1.
      ++failures;
      for (const std::string& text : outcome.failures) fmt::print("FAIL {} — {}\n", name, text);
    }
  }
  shell::close_workbook(app->session);
  fmt::print("--- sheet-edit-oracle ---\n");
  fmt::print("files {} · FAIL {} · từ chối {} (trần {}) · file CÓ công thức {}\n", files->size(), failures,
             refused, kRefusalCeiling, with_formulas);
  fmt::print("chốt 1 ô lâu nhất: {} {} ms (ghi + tính lại toàn workbook + dựng lại view)\n", slowest_name,
             slowest_ms);
  if (refused > kRefusalCeiling) {
    fmt::print("FAIL: {} file bị từ chối > trần\n", refused);
    ++failures;
  }
  // If no opened workbook had formulas, recalculation was never exercised, so the run fails even
  // when every file passed.
  if (with_formulas == 0) {
    fmt::print("FAIL: 0 file có công thức — nhánh tính-lại KHÔNG được đo, thước hỏng\n");
    ++failures;
  }
  // Reduced to 0 or 1 because the count does not fit the return type: 256 failures cast to eight
  // bits would read as success.
  return failures == 0 ? 0 : 1;
}

}  // namespace viewer::oracles
