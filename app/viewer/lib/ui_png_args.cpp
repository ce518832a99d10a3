/*
 * Turns the command line into the options for one UI image. Both functions read through the shared
 * flag helpers and report no error: a number that is missing or unusable falls back to a default
 * or leaves its field unset. The scale is read by a separate function, since it is not part of the
 * options.
 */
#include "viewer/lib/ui_png_args.hpp"

#include <cmath>
#include <utility>

namespace viewer::lib {

float ui_scale_arg(Args args) {
  const std::optional<double> scale = parse_f64_arg(flag_value(args, "--scale"));
  if (!scale || !std::isfinite(*scale) || !(*scale > 0.0)) return 1.0f;
  const auto narrowed = static_cast<float>(*scale);
  // The check is repeated after narrowing because 1e300 is finite as a double but not as a float,
  // and 1e-60 narrows to 0.
  return std::isfinite(narrowed) && narrowed > 0.0f ? narrowed : 1.0f;
}

ui_oracle::UiPngOptions ui_png_options(Args args, std::string out, AppKind kind) {
  ui_oracle::UiPngOptions options;
  options.out = std::move(out);
  options.mode = flag_value(args, "--mode").value_or("light");
  // Pairs each optional text field with its flag. The loop below assigns every one of them, so a
  // default given to such a field beforehand would not survive.
  const std::pair<std::optional<std::string>*, std::string_view> texts[] = {
      {&options.lang, "--lang"},
      {&options.menu, "--menu"},
      {&options.cell_doc, "--cell-doc"},
      {&options.dialog, "--dialog"},
      {&options.scroller, "--scroller"},
      {&options.sidebar, "--sidebar"},
      {&options.screen, "--screen"},
      {&options.tooltip, "--tooltip"},
      {&options.combo, "--combo"},
      {&options.theme, "--theme"},
      {&options.panel, "--panel"},
      {&options.drag, "--drag"},
      {&options.toast, "--toast"},
      {&options.context_menu, "--context-menu"},
      {&options.find_panel, "--find-panel"},
      {&options.find_doc, "--find-doc"},
      {&options.sheet, "--sheet"},
      {&options.file, "--file"}};
  for (const auto& [field, flag] : texts) *field = flag_value(args, flag);
  // An explicit `--app` beats the kind and is taken as given, without a check against known names.
  options.app = flag_value(args, "--app").value_or(kind == AppKind::Spreadsheet ? "sheet" : "document");
  options.recent_n = flag_u64(args, "--recent-n");
  options.recovered_n = flag_u64(args, "--recovered-n");
  // The range is checked before the cast, since 70000 would otherwise wrap to row 4464.
  if (const auto row = flag_u32(args, "--recent-menu"); row && *row <= 0xFFFF)
    options.recent_menu = static_cast<std::uint16_t>(*row);
  options.width = flag_u32(args, "--w").value_or(1280);
  options.height = flag_u32(args, "--h").value_or(800);
  options.paper = has_flag(args, "--paper");
  options.dark_paper = has_flag(args, "--dark-paper");
  options.ruler = has_flag(args, "--ruler");
  options.menu_in_window = has_flag(args, "--menu-in-window");
  return options;
}

}  // namespace viewer::lib
