#pragma once
// The spreadsheet toolbar's 38 items in their order, how many fit a width
// (the rest go to the overflow list), and the rows of the number-format menu
// behind the "123" button.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <dozu_du/frame_ids.hpp>
#include <dozu_du/icon.hpp>

#include "viewer/i18n/labels.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::ui {

enum class SheetToolFace : std::uint8_t { Icon, Text, TextWithChevron };

struct SheetToolButton {
  dozu_du::ToolId slot = dozu_du::ToolId::SheetUndo;
  SheetToolFace face = SheetToolFace::Icon;
  dozu_du::IconId icon = dozu_du::IconId::Bold;
  std::string_view text;
};
// The combo's text comes from the view (zoom, font name, size).
enum class SheetComboText : std::uint8_t { Zoom, FontName, SizeText };
struct SheetToolCombo {
  dozu_du::ToolId slot = dozu_du::ToolId::SheetZoomCombo;
  float width = 0.0f;  // unscaled
  SheetComboText text = SheetComboText::Zoom;
  bool chevron = true;
};
struct SheetToolSeparator {};
using SheetToolItem = std::variant<SheetToolButton, SheetToolCombo, SheetToolSeparator>;

inline constexpr std::size_t kSheetToolCount = 38;
const std::array<SheetToolItem, kSheetToolCount>& sheet_toolbar_items();

struct SheetToolbarFit {
  std::size_t visible = kSheetToolCount;
  std::vector<dozu_du::ToolId> overflow;  // hidden slots in order, separators left out
  bool overflow_button = false;
};

// `item_width(i)` is item i's width in pixels; `side` the button side; `s`
// the UI scale.
template <typename Width>
SheetToolbarFit fit_sheet_toolbar(float inner_width, float side, float s, Width&& item_width) {
  const auto& items = sheet_toolbar_items();
  const auto count_fitting = [&](float available) {
    float x = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float width = item_width(i);
      if (x + width > available) return i;
      x += width + (std::holds_alternative<SheetToolSeparator>(items[i]) ? 8.0f * s : 4.0f * s);
    }
    return items.size();
  };
  SheetToolbarFit fit;
  if (count_fitting(inner_width) == items.size()) return fit;
  std::size_t n = count_fitting(inner_width - side - 4.0f * s);
  while (n > 0 && std::holds_alternative<SheetToolSeparator>(items[n - 1])) --n;
  fit.visible = n;
  fit.overflow_button = true;
  for (std::size_t i = n; i < items.size(); ++i) {
    if (const auto* button = std::get_if<SheetToolButton>(&items[i])) fit.overflow.push_back(button->slot);
    if (const auto* combo = std::get_if<SheetToolCombo>(&items[i])) fit.overflow.push_back(combo->slot);
  }
  return fit;
}

// One row of the number-format menu: a preset 0..9, a row with a label of
// its own, or the separator.
struct NumberFormatRow {
  enum class Kind : std::uint8_t { Preset, Labelled, Separator };
  Kind kind = Kind::Preset;
  std::uint8_t preset = 0;
  std::string_view (*label)(const i18n::Strings&) noexcept = nullptr;
  std::string_view (*example)(const i18n::Strings&) noexcept = nullptr;
};

inline constexpr std::size_t kNumberFormatRows = 13;
const std::array<NumberFormatRow, kNumberFormatRows>& number_format_menu_items();

}  // namespace viewer::ui
