#pragma once
// The options of a windowed start: the document to open, the theme file
// with what could not be used of it, and the scroll bar style.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <dozu_du/theme.hpp>
#include <dozu_du/theme_file.hpp>
#include <dozu_du/widget_scroll.hpp>

namespace viewer::cli {

struct ThemeOverride {
  dozu_du::Theme light;
  dozu_du::Theme dark;
};

struct LaunchOptions {
  std::vector<std::string> warnings;
  std::optional<std::string> file;
  std::optional<ThemeOverride> theme;
  std::optional<dozu_du::ScrollerStyle> scroller;
};

// True for the window options that take the next argument as their value:
// `--file`, `--theme` and `--scroller`.
bool is_window_value_flag(std::string_view arg);

// The command-line line of a theme warning, without the newline.
std::string theme_warning_text(const dozu_du::ThemeWarning& warning);

// Reads the options; theme warnings and a bad `--scroller` go to standard
// error as well.
LaunchOptions parse_launch_options(std::span<const std::string> args);

}  // namespace viewer::cli
