/*
 * Turns the argument list of a windowed start into LaunchOptions. Each flag is looked up by name
 * in a search of its own, so the order of flags does not matter and an unknown one is passed over
 * here. A bad theme file or scroller style never stops the start: it is reported and the remaining
 * options are still read.
 */
#include "viewer/cli/launch_options.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace viewer::cli {

namespace {

// The first occurrence of the name counts. The argument after it is taken as it stands, even when
// it begins with a dash; a flag in last place has no value and gives nothing.
std::optional<std::string> value_after(std::span<const std::string> args, std::string_view name) {
  const auto it = std::ranges::find(args, name);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

// An empty argument counts as a file name, so it is returned as an empty string and not as
// nothing.
bool candidate(std::string_view arg) { return arg.empty() || !arg.starts_with('-'); }

std::optional<std::string> positional_file(std::span<const std::string> args) {
  if (args.empty()) return std::nullopt;
  if (candidate(args.front())) return args.front();
  // Starts at 1 because each step looks at the argument before. In `--scroller overlay doc.docx`,
  // "overlay" follows a value flag and is skipped, so "doc.docx" is the file.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (candidate(args[i]) && !is_window_value_flag(args[i - 1])) return args[i];
  }
  return std::nullopt;
}

}  // namespace

bool is_window_value_flag(std::string_view arg) {
  return arg == "--file" || arg == "--theme" || arg == "--scroller";
}

std::string theme_warning_text(const dozu_du::ThemeWarning& warning) {
  switch (warning.kind) {
    case dozu_du::ThemeWarningKind::Read:
      return fmt::format("theme: không đọc được file --theme {} ({}) — dùng giao diện mặc định", warning.path,
                         warning.message);
    case dozu_du::ThemeWarningKind::Parse:
      return fmt::format("theme: file --theme {} không phải TOML hợp lệ ({}) — dùng giao diện mặc định",
                         warning.path, warning.message);
    case dozu_du::ThemeWarningKind::Entry:
      return fmt::format(
          "theme: --theme {} · theme \"{}\" ({}): {} khoá không nhận diện được · {} giá trị màu hỏng — các "
          "khoá đó "
          "giữ giá trị mặc định",
          warning.path, warning.theme, warning.appearance == dozu_du::Appearance::Dark ? "Dark" : "Light",
          warning.unrecognized_keys, warning.bad_values);
  }
  return warning.message;
}

LaunchOptions parse_launch_options(std::span<const std::string> args) {
  LaunchOptions options;
  const std::optional<std::string> theme_path = value_after(args, "--theme");
  const std::optional<std::string> positional = positional_file(args);
  if (theme_path) {
    dozu_du::ThemePair pair = dozu_du::theme_load_file(*theme_path);
    for (const dozu_du::ThemeWarning& warning : pair.warnings) {
      std::string line = theme_warning_text(warning);
      fmt::print(stderr, "{}\n", line);
      options.warnings.push_back(std::move(line));
    }
    // Set even when the file gave warnings, so a present theme does not mean the file was read.
    options.theme = ThemeOverride{std::move(pair.light), std::move(pair.dark)};
  }
  if (const auto scroller = value_after(args, "--scroller")) {
    if (*scroller == "overlay") {
      options.scroller = dozu_du::ScrollerStyle::Overlay;
    } else if (*scroller == "legacy") {
      options.scroller = dozu_du::ScrollerStyle::Legacy;
    } else {
      fmt::print(stderr, "--scroller không hợp lệ: {} (overlay|legacy) — theo hệ điều hành\n", *scroller);
    }
  }
  options.file = value_after(args, "--file");
  // The flag wins over a bare file name wherever the two stand.
  if (!options.file) options.file = positional;
  return options;
}

}  // namespace viewer::cli
