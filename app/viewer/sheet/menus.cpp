/*
 * Turns presses on buttons and rows into changes of the session's view. Opening and closing go
 * through set_menus, which writes both menu flags, calls rebuild_sheet_grid and asks for a redraw.
 * A row press is read against whichever flag is set: number_menu_choice maps it to a format, while
 * the chooser flips one bit of shown_statistics.
 */
#include "viewer/sheet/menus.hpp"

#include <bit>

#include "viewer/i18n/labels.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/ui/sheet_toolbar.hpp"

namespace viewer::sheet {

namespace {

// The caller must have checked app.session, which is dereferenced at once. Writing both flags
// together makes opening one menu close the other; unchanged flags return early and cost no
// rebuild.
void set_menus(SheetApp& app, SheetHost& host, bool number, bool stats) {
  SheetView& view = app.session->view;
  if (view.number_menu_open == number && view.stats_menu_open == stats) return;
  view.number_menu_open = number;
  view.stats_menu_open = stats;
  rebuild_sheet_grid(*app.session);
  host.request_redraw();
}

}  // namespace

std::optional<NumberMenuChoice> number_menu_choice(std::uint32_t row) {
  using Kind = ui::NumberFormatRow::Kind;
  // Counts only the rows that can be pressed: with items preset, separator, preset, row 1 is the
  // third item.
  std::uint32_t index = 0;
  for (const ui::NumberFormatRow& item : ui::number_format_menu_items()) {
    if (item.kind == Kind::Separator) continue;
    if (index++ != row) continue;
    if (item.kind == Kind::Preset) return NumberMenuChoice{NumberMenuChoice::Kind::Preset, item.preset};
    // Rows that are not presets are told apart by label alone: any label but the custom one means
    // MoreCurrencies.
    return NumberMenuChoice{item.label == i18n::label::sheet_num_custom
                                ? NumberMenuChoice::Kind::Custom
                                : NumberMenuChoice::Kind::MoreCurrencies,
                            0};
  }
  return std::nullopt;
}

bool sheet_menu_open(const SheetApp& app) {
  return app.session && (app.session->view.number_menu_open || app.session->view.stats_menu_open);
}

void toggle_number_menu(SheetApp& app, SheetHost& host) {
  if (!app.session) return;
  set_menus(app, host, !app.session->view.number_menu_open, false);
}

void toggle_stats_menu(SheetApp& app, SheetHost& host) {
  if (!app.session) return;
  set_menus(app, host, false, !app.session->view.stats_menu_open);
}

void close_sheet_menus(SheetApp& app, SheetHost& host) {
  if (!app.session) return;
  set_menus(app, host, false, false);
}

bool press_sheet_menu_row(SheetApp& app, SheetHost& host, std::uint32_t row) {
  if (!app.session) return false;
  SheetView& view = app.session->view;
  if (view.number_menu_open) {
    const std::optional<NumberMenuChoice> choice = number_menu_choice(row);
    if (!choice) return false;
    close_sheet_menus(app, host);
    switch (choice->kind) {
      case NumberMenuChoice::Kind::Preset:
        sheet_set_number_format(app, host, choice->preset);
        break;
      case NumberMenuChoice::Kind::MoreCurrencies:
      case NumberMenuChoice::Kind::Custom:
        // Neither dialog exists in this build: say so rather than do nothing.
        host.report_not_in_build("sheet-number-format-dialog");
        break;
    }
    return true;
  }
  if (view.stats_menu_open) {
    if (row >= kStatisticRows.size()) return false;
    // The bit follows the StatisticKind value, not the row number. XOR toggles it: 0b011 with bit
    // 0b010 leaves 0b001, and pressing that last one gives 0, which is refused below yet still
    // reported as handled.
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(kStatisticRows[row]));
    const auto shown = static_cast<std::uint8_t>(view.shown_statistics ^ bit);
    // A bar without any statistic would lose the chooser too.
    if (std::popcount(shown) == 0) return true;
    view.shown_statistics = shown;
    rebuild_sheet_grid(*app.session);
    host.request_redraw();
    return true;
  }
  return false;
}

}  // namespace viewer::sheet
