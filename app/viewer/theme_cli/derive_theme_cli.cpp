#include "viewer/theme_cli/derive_theme_cli.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "app_state/state_dir.hpp"
#include "dozu_du/theme.hpp"
#include "dozu_du/theme_derive.hpp"
#include "dozu_du/theme_file.hpp"

namespace viewer {
namespace {

void print_fallback(const dozu_du::DeriveFallback& fallback) {
  if (fallback.kind == dozu_du::DeriveFallbackKind::WholeFamily) {
    fmt::print(stderr,
               "derive-theme: the referee's fallback budget was also exhausted — reset the whole family to "
               "velm-default\n");
    return;
  }
  fmt::print(
      stderr,
      "derive-theme: {} on {} ({}) did not converge within the referee's round budget — fell back to the "
      "bundled velm-default value\n",
      dozu_du::token_name(fallback.foreground), dozu_du::token_name(fallback.background),
      fallback.dark ? "dark" : "light");
}

}  // namespace

ToolOutcome derive_theme_cli(std::span<const std::string> args) {
  const auto flag = std::ranges::find(args, std::string_view("--derive-theme"));
  if (flag == args.end()) return {};
  const auto position = static_cast<std::size_t>(flag - args.begin());
  if (position + 2 >= args.size()) {
    fmt::print(stderr, "--derive-theme cần '#RRGGBB' <out.toml>\n");
    return {true, 1};
  }
  const std::string& colour_text = args[position + 1];
  const std::string& out_path = args[position + 2];
  const std::optional<dozu_du::Rgba> accent = dozu_du::theme_parse_color(colour_text);
  if (!accent) {
    fmt::print(stderr, "--derive-theme: màu không hợp lệ (cần #RRGGBB hoặc #RRGGBBAA): {}\n", colour_text);
    return {true, 1};
  }
  const dozu_du::DerivedThemeText derived =
      dozu_du::derive_theme_text(fmt::format("Derived {}", colour_text), *accent);
  for (const dozu_du::DeriveFallback& fallback : derived.fallbacks) print_fallback(fallback);

  // Written through a synced temporary file and a rename, so an existing file
  // at the path is either the old one or the whole new one.
  const auto written = app_state::replace_file(out_path, derived.text);
  if (!written) {
    fmt::print(stderr, "không ghi được {}: {}\n", out_path, written.error().display());
    return {true, 1};
  }
  // The text is TOML whatever the name; a .json name is still written (a
  // script may rely on it) but --theme refuses that name, so say so.
  if (dozu_du::theme_path_is_json(out_path)) {
    fmt::print(stderr,
               "--derive-theme: {} holds TOML; --theme refuses a .json name — rename it to .toml to use it\n",
               out_path);
  }
  fmt::print("DERIVE-THEME {} — accent {}\n", out_path, colour_text);
  std::fflush(stdout);
  return {true, 0};
}

}  // namespace viewer
