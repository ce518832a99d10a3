#pragma once
// Save and Save As of the open workbook: the package is built, read back and
// compared with the workbook before anything touches the disk, then written
// through the staged write.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include <velm_opc/raw.hpp>

#include "viewer/files/staged_write.hpp"
#include "viewer/sheet/host.hpp"

namespace viewer::sheet {

struct SheetSaveError {
  struct Rebuild {
    std::string text;
  };
  struct ReadBack {
    std::string text;
  };
  std::variant<files::SaveError, Rebuild, ReadBack> value;
};

std::string display(const SheetSaveError& error);
// The notice a failed save shows.
std::string sheet_save_error_text(const SheetSaveError& error);

// "Budget" -> "Budget.xlsx"; names ending in .xlsx or .xlsm (any case) stay.
std::filesystem::path xlsx_save_name(const std::filesystem::path& path);

// The package a save of the session writes: built, read back and compared
// with the workbook. Recovery copies are made of the same bytes.
std::expected<velm_opc::Bytes, SheetSaveError> build_workbook_package(const SheetSession& session);

std::expected<void, SheetSaveError> save_workbook_to(SheetApp& app,
                                                     const std::optional<std::filesystem::path>& target);
bool save_sheet_file(SheetApp& app, SheetHost& host);
bool save_workbook_as(SheetApp& app, SheetHost& host);

}  // namespace viewer::sheet
