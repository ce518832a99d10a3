#pragma once
// The desktop portal's file dialogs (org.freedesktop.portal.FileChooser) over
// the session bus. Each dialog opens its own connection, so a bus that goes
// away never takes the program with it, and waits for the portal's answer.
// An answer that is not a local file, a missing portal, a bus error or a
// portal that leaves the bus are told apart from a cancel: only a person
// cancels silently.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace viewer::files {

// One entry of the dialog's type list: "Word (*.docx)" for "docx".
struct FileFilter {
  std::string label;
  std::string extension;  // without the dot
};

struct DialogAnswer {
  enum class Kind : std::uint8_t {
    Chosen,         // `path` holds the local file chosen
    Cancelled,      // the person closed the dialog
    NoPortal,       // no session bus, or no file dialog service on it; `detail` says which
    BusError,       // the bus or the portal failed, or the portal left mid-dialog; `detail`
    NotALocalFile,  // the portal answered with another kind of location; `detail` is it
  };
  Kind kind = Kind::Cancelled;
  std::filesystem::path path;
  std::string detail;
};

// The portal's save dialog with the suggested file name and the filters
// (the first one current). Waits for the answer; a stop request ends the
// wait as a cancel ("abandoned") and asks the portal to close the dialog.
DialogAnswer portal_save_dialog(std::string_view title, std::string_view suggested_name,
                                std::span<const FileFilter> filters, std::stop_token stop = {});

// The portal's open dialog for one file.
DialogAnswer portal_open_dialog(std::string_view title, std::span<const FileFilter> filters,
                                std::stop_token stop = {});

}  // namespace viewer::files
