#pragma once
// A clipboard that holds its text in memory, for commands that copy and paste.

#include <optional>
#include <string>
#include <string_view>

#include "viewer/ui/text_commands.hpp"

namespace viewer::shell {

class HeldClipboard final : public ui::Clipboard {
 public:
  bool set_text(std::string_view text) override {
    held = std::string(text);
    return true;
  }
  std::optional<std::string> get_text() override {
    if (held.empty()) return std::nullopt;
    return held;
  }
  std::string held;
};

}  // namespace viewer::shell
