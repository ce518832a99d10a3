#pragma once
// What the spreadsheet needs of the window around it, and the sheet's part
// of the application state: the open session and what the last painted frame
// left for pointer routing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dozu_du/frame_rect.hpp>

#include "viewer/sheet/session.hpp"

namespace viewer::sheet {

class SheetHost {
 public:
  virtual ~SheetHost() = default;
  virtual void request_redraw() = 0;
  virtual void show_error_toast(std::string text) = 0;
  virtual void show_info_toast(std::string text) = 0;
  // The notice list becomes this one entry.
  virtual void replace_notices(std::string text) = 0;
  virtual void restart_caret_blink() = 0;
  virtual void report_not_in_build(std::string_view feature) = 0;
  virtual bool modal_open() const = 0;
  // The save dialog: none when cancelled.
  virtual std::optional<std::filesystem::path> ask_save_path(const std::string& suggested_name) = 0;
  virtual void refresh_recent_files() = 0;
  // Every overlay closed and the notices cleared.
  virtual void close_overlays_and_notices() = 0;
  // The workbook was written to its path: a recovery copy of it is no longer
  // needed.
  virtual void workbook_saved() {}
};

struct SheetFrameFacts {
  std::vector<dozu_du::HitRegion> regions;
  std::optional<dozu_du::Rect> grid_viewport;  // the cells area
};

struct Mods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super = false;
};

struct SheetApp {
  std::optional<SheetSession> session;
  SheetFrameFacts last_frame;
  Mods mods;
};

}  // namespace viewer::sheet
