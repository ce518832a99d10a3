/*
 * Builds workbooks in memory, opens them as sheet sessions and stands in for the window, so that
 * sheet commands can be tested without a screen. Sheet data, as rows in spreadsheet XML, is zipped
 * into workbook bytes and opened for a fixed day into an app, on which tests then run commands
 * with a recording host. Afterwards they read the app's model for what the grid shows and the
 * host's fields for what was asked of the window.
 */
#pragma once
// Small workbooks built in memory and a host that records what the sheet
// asked of the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zip_builder.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/host.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/session.hpp"

namespace viewer::sheet::testing {

inline constexpr std::int64_t kToday = 46369;  // 2026-12-13

// Errors, infos and suggestions pile up in call order, while notices hold only the latest text,
// since each new one replaces the list and closing the overlays empties it. A test steers the
// answers by setting modal and save_path before it runs a command; left alone, no dialog is open
// and no save path is given.
struct RecordingHost final : SheetHost {
  void request_redraw() override { ++redraws; }
  void show_error_toast(std::string text) override { errors.push_back(std::move(text)); }
  void show_info_toast(std::string text) override { infos.push_back(std::move(text)); }
  void replace_notices(std::string text) override { notices = {std::move(text)}; }
  void restart_caret_blink() override {}
  void report_not_in_build(std::string_view feature) override { not_in_build.emplace_back(feature); }
  bool modal_open() const override { return modal; }
  std::optional<std::filesystem::path> ask_save_path(const std::string& suggested) override {
    suggestions.push_back(suggested);
    return save_path;
  }
  void refresh_recent_files() override {}
  void close_overlays_and_notices() override { notices.clear(); }

  int redraws = 0;
  bool modal = false;
  std::vector<std::string> errors;
  std::vector<std::string> infos;
  std::vector<std::string> notices;
  std::vector<std::string> not_in_build;
  std::vector<std::string> suggestions;
  std::optional<std::filesystem::path> save_path;
};

inline velm_opc::Bytes workbook_bytes(std::vector<std::pair<std::string, std::string>> sheets,
                                      std::string shared_strings = {}) {
  zuzi_dez::testing::WorkbookParts parts;
  parts.sheets = std::move(sheets);
  parts.shared_strings = std::move(shared_strings);
  return zuzi_dez::testing::workbook_zip(parts).build();
}

// The bytes must be a workbook that opens. A refusal is reported but does not stop the test, and
// app.session then stays null, which shown() and most callers read through. The path only names
// the session; the content comes from the bytes.
inline SheetApp open_app(velm_opc::Bytes bytes, const std::filesystem::path& path = "book.xlsx") {
  auto load = open_workbook_session(std::move(bytes), kToday);
  EXPECT_TRUE(load.has_value());
  SheetApp app;
  if (load) app.session = sheet_session_new(std::move(*load), path);
  return app;
}

// A styles part of one font (Calibri 11) and one cell style, enough for the
// format commands to work on.
inline constexpr std::string_view kOneFontStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(</styleSheet>)";

// A workbook of one sheet "S" with these rows and a styles part.
inline SheetApp open_styled_book(std::string_view sheet_data, std::string_view styles = kOneFontStyles) {
  zuzi_dez::testing::WorkbookParts parts;
  parts.sheets = {{"S", std::string(sheet_data)}};
  parts.styles = std::string(styles);
  return open_app(zuzi_dez::testing::workbook_zip(parts).build());
}

// The text the grid shows at a cell of the active sheet.
inline std::string shown(const SheetApp& app, std::uint32_t col, std::uint32_t row) {
  const auto display = app.session->grid->cells.display_of(col, row);
  return display ? display->text : std::string("<none>");
}

inline void type(SheetApp& app, SheetHost& host, std::string_view text) {
  sheet_key_press(app, host, SheetKey::Character, text);
}

// Keep it in a named local: the language is put back when the object is destroyed, so an unnamed
// one would restore it at once.
struct LangScope {
  explicit LangScope(i18n::Lang lang) : saved(i18n::current_lang()) { i18n::set_current_lang(lang); }
  ~LangScope() { i18n::set_current_lang(saved); }
  i18n::Lang saved;
};

}  // namespace viewer::sheet::testing
