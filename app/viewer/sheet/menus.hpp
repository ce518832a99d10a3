#pragma once
// The sheet's own pop-ups: the number-format menu of the toolbar's "123"
// button and the statistics chooser of the bottom bar. One is open at a
// time; a press on a row picks it, a press anywhere else closes the menu.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "viewer/sheet/host.hpp"
#include "viewer/sheet/session.hpp"

namespace viewer::sheet {

// The rows of the statistics chooser, top to bottom, in the order the
// bottom bar shows them.
inline constexpr std::array<StatisticKind, 3> kStatisticRows = {StatisticKind::Sum, StatisticKind::Average,
                                                                StatisticKind::Count};

// What a menu row stands for; none for a separator or a row past the end.
struct NumberMenuChoice {
  enum class Kind : std::uint8_t { Preset, MoreCurrencies, Custom };
  Kind kind = Kind::Preset;
  std::uint8_t preset = 0;
};
// `row` is the index the painted rows carry (separators skipped).
std::optional<NumberMenuChoice> number_menu_choice(std::uint32_t row);

bool sheet_menu_open(const SheetApp& app);
// Opens the menu, or closes it when it is open (a second press on its button).
void toggle_number_menu(SheetApp& app, SheetHost& host);
void toggle_stats_menu(SheetApp& app, SheetHost& host);
void close_sheet_menus(SheetApp& app, SheetHost& host);
// A press on the open menu's row `row`: the number-format menu sets the
// preset on the selection and closes; the chooser shows or hides that
// statistic and stays open (the last one shown stays). False when no menu
// is open or the row is none of its rows.
bool press_sheet_menu_row(SheetApp& app, SheetHost& host, std::uint32_t row);

}  // namespace viewer::sheet
