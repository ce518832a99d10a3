#pragma once
// The open workbook's commands as the window reaches them.

#include "viewer/keys/panel_action.hpp"
#include "viewer/ui/menu_tree.hpp"

namespace viewer::shell {

// The open workbook's commands, as its host offers them.
class SheetHost {
 public:
  virtual ~SheetHost() = default;
  // Whether this build's workbook host carries out the command.
  virtual bool has(const keys::SheetCommand& command) const = 0;
  virtual void run(const keys::SheetCommand& command) = 0;
  virtual ui::WorkbookFacts facts() const = 0;
};

}  // namespace viewer::shell
