/*
 * Picks what one invocation does by testing the arguments in a fixed order and returning from the
 * first match. Version and help come first, then the oracle modes, then the probes and headless
 * tools; only when none of them applies are the arguments checked for unknown options and turned
 * into the settings of the window. The result of the chosen branch becomes the exit code. Moving a
 * test changes which mode wins when several flags are given.
 */
#include "viewer/lib/run.hpp"

#include <string_view>

#include <fmt/format.h>

#include "viewer/cli.hpp"
#include "viewer/cli/launch_options.hpp"
#include "viewer/cli/usage.hpp"
#include "viewer/lib/dispatch_oracles.hpp"
#include "viewer/lib/flags.hpp"
#include "viewer/lib/perf_probe_cli.hpp"
#include "viewer/lib/png_tool.hpp"
#include "viewer/lib/ui_language.hpp"
#include "viewer/lib/ui_png_args.hpp"
#include "viewer/oracles/sheet_edit_oracle/sheet_edit.hpp"
#include "viewer/oracles/sheet_open_oracle/sheet_open.hpp"
#include "viewer/oracles/ui_oracle/sheets.hpp"
#include "viewer/oracles/ui_oracle/sweep.hpp"
#include "viewer/oracles/ui_oracle/ui_png.hpp"
#include "viewer/present/gpu_start.hpp"
#include "viewer/shell/windowed_run.hpp"
#include "viewer/theme_cli/derive_theme_cli.hpp"

namespace viewer::lib {

namespace {

// --dialog demo draws the dialog demonstration, which ignores `kind`; otherwise the picture is
// made from the options ui_png_options collects. Size and scale have defaults here only for the
// demonstration, 1280 x 800.
std::uint8_t run_ui_png(Args args, std::string out, AppKind kind) {
  if (flag_value(args, "--dialog") == "demo") {
    return ui_oracle::render_dialog_demo({.out = std::move(out),
                                          .mode = flag_value(args, "--mode").value_or("light"),
                                          .lang = flag_value(args, "--lang"),
                                          .width = flag_u32(args, "--w").value_or(1280),
                                          .height = flag_u32(args, "--h").value_or(800),
                                          .scale = ui_scale_arg(args)});
  }
  return ui_oracle::ui_png_run(ui_png_options(args, std::move(out), kind), ui_scale_arg(args));
}

}  // namespace

std::uint8_t run(AppKind kind, std::span<const std::string> args) {
  // Comes before anything is printed, because the usage text and the unknown-option message are
  // chosen by the current language.
  fix_ui_language();
  if (has_flag(args, "-V") || has_flag(args, "--version")) {
    fmt::print("{}\n", kVersion);
    return 0;
  }
  if (cli::help_requested(args)) {
    fmt::print("{}", cli::usage_text(i18n::current_lang()));
    return 0;
  }
  const bool cpu_present = has_flag(args, "--cpu-present");
  // An empty result means no oracle mode took the arguments. A code can also come back for a bad
  // shared option: `--png x.png --workers 0` ends here with 1 and never reaches the PNG tool.
  if (const auto code = dispatch_oracles(args)) return *code;
  // The tool modes in their fixed order; the first selected runs.
  if (flag_value(args, "--perf-probe")) return run_perf_probe(args, cpu_present);
  // Modes tested with flag_value need an argument after the flag; in last place the flag does not
  // select its mode. Those tested with has_flag need none.
  if (const auto out = flag_value(args, "--sheet-save-probe"))
    return oracles::run_sheet_save_probe(*out, flag_value(args, "--root").value_or("."),
                                         flag_value(args, "--only"));
  if (has_flag(args, "--sheet-edit-oracle"))
    return oracles::run_sheet_edit_oracle(flag_value(args, "--root").value_or("."));
  if (has_flag(args, "--sheet-open-oracle"))
    return oracles::run_sheet_open_oracle(flag_value(args, "--root").value_or("."));
  if (has_flag(args, "--ui-oracle")) {
    // The result is reduced to 0 or 1 here, not cast as in the neighbouring modes: true means exit
    // code 1.
    return ui_oracle::ui_oracle_run(flag_value(args, "--root").value_or(".")) ? 1 : 0;
  }
  if (has_flag(args, "--gpu-probe-init")) return static_cast<std::uint8_t>(present::run_gpu_probe_init());
  if (auto out = flag_value(args, "--ui-png")) return run_ui_png(args, std::move(*out), kind);
  if (const auto out = flag_value(args, "--icon-sheet")) {
    return ui_oracle::render_icon_sheet(*out, flag_value(args, "--mode").value_or("light"));
  }
  if (const auto out = flag_value(args, "--widget-sheet")) {
    return ui_oracle::render_widget_sheet(*out, flag_value(args, "--mode").value_or("light"),
                                          flag_value(args, "--kind").value_or("all"));
  }
  // `handled` tells whether the arguments asked for this tool; if not, its exit code is ignored
  // and the search goes on.
  if (const ToolOutcome derived = derive_theme_cli(args); derived.handled) {
    return static_cast<std::uint8_t>(derived.exit_code);
  }
  if (flag_value(args, "--png")) return run_png_tool(args);

  // A mistyped option would otherwise open a window that ignores it.
  if (const auto unknown = cli::unknown_option(args)) {
    fmt::print(stderr, "{}", cli::unknown_option_text(*unknown, i18n::current_lang()));
    return 1;
  }
  cli::LaunchOptions options = cli::parse_launch_options(args);
  shell::WindowedRunOptions windowed;
  windowed.sheet_mode = kind == AppKind::Spreadsheet;
  windowed.file = std::move(options.file);
  // Left unset when no theme was given, so the window run can tell that from a chosen pair.
  if (options.theme) windowed.theme = shell::ThemePair{options.theme->light, options.theme->dark};
  windowed.cpu_present = cpu_present;
  windowed.launch_warnings = std::move(options.warnings);
  windowed.scroller = options.scroller;
  return static_cast<std::uint8_t>(shell::run_windowed_app(windowed));
}

}  // namespace viewer::lib
