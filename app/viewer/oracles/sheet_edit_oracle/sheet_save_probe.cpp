/*
 * Types a marker and a formula into copies of a few corpus workbooks and saves them through the
 * sheet's own save call, leaving files an outside program can read back. For each picked file an
 * edited copy and an untouched control go to the output folder; the copy is opened, edited just
 * past the used cells of its first sheet, and saved. One application state serves the whole run,
 * so each file starts by closing the workbook before it. The edited cells of saved copies are
 * listed in marks.tsv, written last.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <velm_base/number.hpp>
#include <zuzi_dez/addr.hpp>
#include <zuzi_dez/model.hpp>

#include "velm_base/env_switch.hpp"
#include "viewer/oracles/sheet_edit_oracle/sheet_edit.hpp"
#include "viewer/oracles/sheet_open_oracle/sheet_corpus.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/save.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/sheet_window.hpp"

namespace viewer::oracles {

namespace {

using Clock = std::chrono::steady_clock;

bool ends_with_xlsx(std::string_view name) {
  // Keeps size() - 5 below from wrapping on a short name.
  if (name.size() < 5) return false;
  std::string ext(name.substr(name.size() - 5));
  std::ranges::transform(ext, ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
  return ext == ".xlsx";
}

// The name with every trailing ".xlsx" (lower case only) removed.
std::string stem_of(std::string name) {
  while (name.ends_with(".xlsx")) name.resize(name.size() - 5);
  return name;
}

struct ProbeList {
  std::vector<std::filesystem::path> files;
  std::optional<std::string> error;
};

// Picks the first `count` files in path order, so an unchanged corpus gives the same picks. Unlike
// is_workbook_name it takes no .xlsm, and it drops the packages known to be damaged.
ProbeList probe_list(const std::string& root, std::uint64_t count) {
  const std::filesystem::path folder = std::filesystem::path(root) / "corpus" / "xlsx";
  ProbeList out;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = file_name_text(it->path());
    if (name.starts_with("~$") || !ends_with_xlsx(name) || known_refused_workbook(name)) continue;
    out.files.push_back(it->path());
  }
  // Covers both a folder that cannot be opened and a step that fails midway, since either ends the
  // loop with `error` set.
  if (error) {
    out.error = fmt::format("FAIL: không đọc được {}: {}\n", folder.string(), error.message());
    return out;
  }
  std::ranges::sort(out.files);
  if (out.files.size() > count) out.files.resize(count);
  return out;
}

}  // namespace

std::uint8_t run_sheet_save_probe(const std::string& out, const std::string& root,
                                  std::optional<std::string> only) {
  const char* state = velm_base::env_switch_value(velm_base::EnvSwitch::StateDir);
  if (state == nullptr || *state == '\0') {
    fmt::print(stderr, "FAIL: đặt VELM_STATE_DIR (xem --sheet-edit-oracle)\n");
    return 2;
  }
  std::uint64_t count = kSheetSaveProbeDefaultCount;
  // Text that does not parse falls back to 3; a parsed 0 empties the list and ends in status 2
  // below.
  if (only) count = velm_base::parse_unsigned_u64(*only).value_or(kSheetSaveProbeDefaultCount);
  const ProbeList list = probe_list(root, count);
  if (list.error) {
    fmt::print(stderr, "{}", *list.error);
    return 2;
  }
  if (list.files.empty()) {
    fmt::print(stderr, "FAIL: 0 file — thước hỏng\n");
    return 2;
  }
  const std::filesystem::path out_dir(out);
  std::error_code error;
  std::filesystem::create_directories(out_dir, error);
  if (error) {
    fmt::print(stderr, "FAIL: không tạo được {}: {}\n", out, error.message());
    return 2;
  }
  std::unique_ptr<shell::AppState> app = shell::app_state_new(true, false, Clock::now());
  std::string marks;
  std::uint64_t saved = 0;
  for (const std::filesystem::path& path : list.files) {
    const std::string name = file_name_text(path);
    const std::filesystem::path copy = out_dir / name;
    const std::filesystem::path control = out_dir / fmt::format("{}.control.xlsx", stem_of(name));
    std::error_code copy_error;
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, copy_error);
    if (!copy_error)
      std::filesystem::copy_file(path, control, std::filesystem::copy_options::overwrite_existing,
                                 copy_error);
    if (copy_error) {
      fmt::print("FAIL {} — không chép được sang {}\n", name, out);
      continue;
    }
    // Closed first so that workbook_open below answers for this copy and not for the file before
    // it.
    shell::close_workbook(app->session);
    shell::open_document_tab(*app, copy.string(), Clock::now());
    if (!shell::workbook_open(app->session)) {
      fmt::print("FAIL {} — mở bản chép không được\n", name);
      continue;
    }
    sheet::SheetApp& sheet = app->session.sheet_window->sheet;
    const zuzi_dez::Workbook& workbook = *sheet.session->load.workbook;
    const auto used = workbook.sheets.empty() ? std::nullopt : zuzi_dez::used_range(workbook.sheets.front());
    // A first sheet with no used cells is passed over without a message and is not counted as
    // saved.
    if (!used) continue;
    const std::string sheet_name = workbook.sheets.front().name;
    // Keys are row first. A used range ending at row 9, column 3 puts the marker at row 10, column
    // 4 and the formula at row 11, column 4.
    const zuzi_dez::CellKey marker{std::min(used->last_row + 1, kLastRow),
                                   std::min(used->last_col + 1, kLastColumn)};
    const zuzi_dez::CellKey formula{std::min(used->last_row + 1, kLastRow - 1) + 1, marker.col};
    shell::ShellSheetHost host(*app, Clock::now());
    select_sheet_cell(sheet, marker.col, marker.row);
    sheet_type_text(sheet, host, kSheetSaveMarker);
    sheet::sheet_key_press(sheet, host, sheet::SheetKey::Enter, "");
    // Selected outright, so the formula's place does not depend on where Enter leaves the active
    // cell.
    select_sheet_cell(sheet, formula.col, formula.row);
    sheet::start_cell_edit(sheet, host, false, "=1+1");
    sheet::sheet_key_press(sheet, host, sheet::SheetKey::Enter, "");
    // Drops notices left by opening and editing; any notice found after the save then counts as a
    // save error.
    app->chrome.notices.clear();
    if (!sheet::save_sheet_file(sheet, host)) {
      fmt::print("FAIL {} — đường lưu Sheet không nhận ⌘S\n", name);
      continue;
    }
    if (!app->chrome.notices.empty()) {
      fmt::print("FAIL {} — lưu báo lỗi: [{}]\n", name, fmt::join(app->chrome.notices, ", "));
      continue;
    }
    const std::string a = zuzi_dez::format_a1(marker);
    const std::string b = zuzi_dez::format_a1(formula);
    // Added only once the save went through without a notice, so marks.tsv names no copy that
    // failed.
    marks += fmt::format("{}\t{}\t{}\t{}\n", name, sheet_name, a, b);
    ++saved;
    fmt::print("emit {} — {}!{} = {} · {} = =1+1\n", name, sheet_name, a, kSheetSaveMarker, b);
  }
  shell::close_workbook(app->session);
  // One saved copy is enough for status 0; files that failed on the way only print their line.
  if (saved == 0) {
    fmt::print(stderr, "FAIL: 0 bản đã sửa — thước hỏng\n");
    return 2;
  }
  const std::filesystem::path marks_path = out_dir / "marks.tsv";
  {
    std::ofstream file(marks_path, std::ios::binary | std::ios::trunc);
    file << marks;
    // The stream buffers, so without the flush a failed write could pass the test below and
    // surface only on closing.
    file.flush();
    if (!file) {
      fmt::print(stderr, "FAIL: ghi {}: {}\n", marks_path.string(), "không ghi được");
      return 2;
    }
  }
  fmt::print("--- sheet-save-probe --- {} bản đã sửa + đối chứng ở {} (mốc {}, công thức ra {})\n", saved,
             out, kSheetSaveMarker, 2);
  return 0;
}

}  // namespace viewer::oracles
