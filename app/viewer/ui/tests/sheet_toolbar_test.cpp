// The spreadsheet toolbar's items and overflow, and the number-format menu.
#include <gtest/gtest.h>

#include "viewer/ui/sheet_toolbar.hpp"

namespace viewer::ui {
namespace {

using dozu_du::ToolId;

// Buttons 28 px, combos their width, separators 1 px (scale 1).
float width_of(std::size_t i) {
  const SheetToolItem& item = sheet_toolbar_items()[i];
  if (std::holds_alternative<SheetToolSeparator>(item)) return 1.0f;
  if (const auto* combo = std::get_if<SheetToolCombo>(&item)) return combo->width;
  const auto& button = std::get<SheetToolButton>(item);
  return button.face == SheetToolFace::TextWithChevron ? 28.0f + 24.0f : 28.0f;
}

float full_width() {
  float x = 0.0f;
  for (std::size_t i = 0; i < kSheetToolCount; ++i) {
    x += width_of(i) + (std::holds_alternative<SheetToolSeparator>(sheet_toolbar_items()[i]) ? 8.0f : 4.0f);
  }
  return x;
}

TEST(SheetToolbar, ThirtyEightItemsInOrder) {
  const auto& items = sheet_toolbar_items();
  ASSERT_EQ(items.size(), 38u);
  EXPECT_EQ(std::get<SheetToolButton>(items[0]).slot, ToolId::SheetUndo);
  EXPECT_TRUE(std::holds_alternative<SheetToolSeparator>(items[3]));
  EXPECT_EQ(std::get<SheetToolCombo>(items[4]).width, 84.0f);
  EXPECT_EQ(std::get<SheetToolButton>(items[6]).text, "₫");
  EXPECT_EQ(std::get<SheetToolButton>(items[10]).face, SheetToolFace::TextWithChevron);
  EXPECT_FALSE(std::get<SheetToolCombo>(items[14]).chevron);
  EXPECT_EQ(std::get<SheetToolButton>(items[37]).slot, ToolId::SheetHideToolbar);
  int separators = 0;
  for (const auto& item : items) separators += std::holds_alternative<SheetToolSeparator>(item) ? 1 : 0;
  EXPECT_EQ(separators, 8);
}

TEST(SheetToolbar, Overflow) {
  struct Case {
    const char* name;
    float inner;
    std::size_t visible;
    std::size_t overflow;
  };
  const float all = full_width();
  const Case cases[] = {
      // The gap after the last item needs no room.
      {"everything fits", all - 4.0f, 38, 0},
      // Short by one pixel: the overflow button takes 28 + 4, the last
      // button leaves and the separator before it does not end the run.
      {"one pixel short", all - 5.0f, 36, 1},
      // Room for Undo, Redo, Print and the separator only: the separator
      // does not end the visible run.
      {"three buttons", 3 * 32.0f + 1.0f + 28.0f + 4.0f + 20.0f, 3, 27},
      {"nothing", 10.0f, 0, 30},
  };
  for (const Case& c : cases) {
    const SheetToolbarFit fit = fit_sheet_toolbar(c.inner, 28.0f, 1.0f, width_of);
    EXPECT_EQ(fit.visible, c.visible) << c.name;
    EXPECT_EQ(fit.overflow.size(), c.overflow) << c.name;
    EXPECT_EQ(fit.overflow_button, c.overflow > 0) << c.name;
    if (!fit.overflow.empty()) {
      EXPECT_EQ(fit.overflow.back(), ToolId::SheetHideToolbar) << c.name;
    }
  }
}

TEST(NumberFormatMenu, ThirteenRows) {
  const auto& rows = number_format_menu_items();
  ASSERT_EQ(rows.size(), 13u);
  const i18n::Strings& en = i18n::strings_for(i18n::Lang::En);
  for (std::uint8_t i = 0; i < 10; ++i) {
    EXPECT_EQ(rows[i].kind, NumberFormatRow::Kind::Preset);
    EXPECT_EQ(rows[i].preset, i);
    EXPECT_EQ(rows[i].example != nullptr, i >= 2) << int(i);
  }
  EXPECT_EQ(rows[0].label(en), en.sheet.num_auto);
  EXPECT_EQ(rows[9].example(en), en.sheet.num_datetime_example);
  EXPECT_EQ(rows[10].kind, NumberFormatRow::Kind::Separator);
  EXPECT_EQ(rows[11].label(en), en.sheet.num_more_currency);
  EXPECT_EQ(rows[12].label(en), en.sheet.num_custom);
}

}  // namespace
}  // namespace viewer::ui
