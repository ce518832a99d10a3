// A frame holding every draw command kind, over a canvas texture, painted in
// the light and the dark default theme and written as PNG files to the test
// temporary folder for looking at.
#include <gtest/gtest.h>

#include "dozu_du/texture_id.hpp"
#include "render_fixture.hpp"
#include "viewer/render/canvas_texture_cache.hpp"
#include "viewer/ui/painter/panel_chrome.hpp"

namespace viewer::render {
namespace {

using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
namespace cmd = dozu_du::cmd;

// Builds the command list that paint_sheet draws. The order of the pushes is the order of
// painting, so backgrounds come before what lies on them. Several positions here are probed pixel
// by pixel in paint_sheet and must be moved together with those checks.
std::vector<dozu_du::DrawCmd> every_kind(const ui::painter::Painter& painter) {
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  // Side panel with tabs and its splitter.
  dozu_du::frame_push_fill(frame, {0.0f, 0.0f, 220.0f, 480.0f}, ThemeToken::PanelBackground, 0.0f);
  Rect cursor{0.0f, 0.0f, 220.0f, 480.0f};
  const ui::painter::TabItem tabs[] = {
      {dozu_du::WidgetId::sidebar_tab(dozu_du::SidebarTabId::Outline), "Outline"},
      {dozu_du::WidgetId::sidebar_tab(dozu_du::SidebarTabId::Pages), "Pages"},
      {dozu_du::WidgetId::sidebar_tab(dozu_du::SidebarTabId::Find), "Find"}};
  // Index 1 selects the middle tab. paint_sheet looks for its accent underline at x = 110, halfway
  // across the 220-pixel panel.
  ui::painter::paint_tab_row(frame, cursor, tabs, 1, {}, painter);
  ui::painter::paint_splitter_handle(frame, {214.0f, 0.0f, 220.0f, 480.0f}, dozu_du::Side::Left,
                                     {dozu_du::WidgetId::splitter(dozu_du::Side::Left), std::nullopt},
                                     painter);
  const auto push = [&](dozu_du::DrawCmd command) { dozu_du::frame_push_command(frame, std::move(command)); };
  push(cmd::Text{{16.0f, 70.0f}, "Headings", ThemeToken::Text, TextStyle::TitleSmall});
  push(cmd::Text{{16.0f, 96.0f}, "Introduction — Giới thiệu", ThemeToken::TextMuted, TextStyle::BodyMedium});
  push(cmd::StateLayer{
      {8.0f, 104.0f, 206.0f, 128.0f}, ThemeToken::Text, dozu_du::InteractionState::Hover, 4.0f});
  push(cmd::Text{{16.0f, 121.0f}, "Method", ThemeToken::Text, TextStyle::BodyMedium});
  push(cmd::DottedRule{{16.0f, 140.0f, 200.0f, 142.0f}, ThemeToken::BorderSubtle});
  // Toolbar: icons, a selected control, swatches.
  push(cmd::Rect{{230.0f, 8.0f, 630.0f, 48.0f}, ThemeToken::ElevatedSurfaceBackground, 8.0f});
  push(cmd::Border{{230.0f, 8.0f, 630.0f, 48.0f}, ThemeToken::Border, 1.0f, 8.0f});
  const dozu_du::IconId icons[] = {dozu_du::IconId::Bold, dozu_du::IconId::Italic, dozu_du::IconId::Underline,
                                   dozu_du::IconId::AlignCenter, dozu_du::IconId::Search};
  // Icons are 28 wide with a gap of 8, starting at 238, 274, 310, 346 and 382. The last ends at
  // 410, short of the first swatch at 430.
  float x = 238.0f;
  for (const dozu_du::IconId icon : icons) {
    push(cmd::Icon{{x, 14.0f, x + 28.0f, 42.0f}, icon, ThemeToken::Text});
    x += 36.0f;
  }
  // Same rectangle as the first icon, so the ring goes round that one.
  push(cmd::FocusRing{{238.0f, 14.0f, 266.0f, 42.0f}});
  // A light sample, a dark one and none at all, so that each way of choosing the mark's colour is
  // on the sheet.
  push(cmd::Swatch{{430.0f, 16.0f, 454.0f, 40.0f}, dozu_du::Rgba{255, 221, 0}, true});
  push(cmd::Swatch{{460.0f, 16.0f, 484.0f, 40.0f}, dozu_du::Rgba{20, 40, 120}, true});
  push(cmd::Swatch{{490.0f, 16.0f, 514.0f, 40.0f}, std::nullopt, true});
  push(cmd::Text{{530.0f, 34.0f}, "Save", ThemeToken::Accent, TextStyle::LabelLarge});
  // A page with cell text in document fonts.
  push(cmd::DocRect{{300.0f, 70.0f, 560.0f, 460.0f}, dozu_du::Rgba{255, 255, 255}});
  // This text leaves its colour unset and the next one sets its own, so both forms are painted.
  push(cmd::DocText{
      {320.0f, 110.0f}, "Quarterly total", dozu_du::DocFont{"Inter 18pt", 14.0f, true}, std::nullopt, false});
  push(cmd::DocText{{320.0f, 140.0f},
                    "1 234,56 ₫",
                    dozu_du::DocFont{"Inter 18pt", 11.0f},
                    dozu_du::Rgba{180, 30, 30},
                    true});
  // One pixel high and without a colour, this is a thin rule in the theme's document text colour.
  push(cmd::DocRect{{320.0f, 150.0f, 540.0f, 151.0f}, std::nullopt});
  // A pop-up menu with its shadow.
  dozu_du::frame_begin_overlay(frame);
  // The shadow is pushed before the menu's texts so that they lie over it. Its lower edge, 330, is
  // what the shadow check in paint_sheet is measured from.
  dozu_du::frame_push_shadow(frame, {420.0f, 200.0f, 620.0f, 330.0f}, 8.0f);
  push(cmd::Text{{436.0f, 230.0f}, "Cut", ThemeToken::Text, TextStyle::BodyMedium});
  push(cmd::Text{{436.0f, 262.0f}, "Copy", ThemeToken::Text, TextStyle::BodyMedium});
  // Pushed between "Copy" and "Paste", so the layer lies under the text of the row it marks.
  push(cmd::StateLayer{
      {424.0f, 270.0f, 616.0f, 296.0f}, ThemeToken::Text, dozu_du::InteractionState::Dragged, 4.0f});
  push(cmd::Text{{436.0f, 289.0f}, "Paste", ThemeToken::Text, TextStyle::BodyMedium});
  push(cmd::Text{{436.0f, 318.0f}, "Select all", ThemeToken::TextDisabled, TextStyle::LabelSmall});
  // A member of a local is not moved by a plain return, so without std::move the whole list would
  // be copied.
  return std::move(frame.commands);
}

// Paints one theme's sheet from the back forwards: desk colour, canvas texture, then the commands.
// It returns void because ASSERT_TRUE can only be used in such a function.
void paint_sheet(const dozu_du::Theme& base_theme, const std::string& name) {
  // A copy, so that setting the texture leaves the shared default theme as it was. The texture is
  // set before the painter is built from the theme.
  dozu_du::Theme theme = base_theme;
  theme.canvas_texture = dozu_du::canonical_texture_id("ha-long-bay");
  const auto painter = testing::interface_painter(1.0f, theme);
  FramePixmap target = testing::frame(640, 480);
  const dozu_du::Rgba desk = theme.color(ThemeToken::DocumentCanvas);
  target.clear(0xFF000000u | (std::uint32_t{desk.r} << 16) | (std::uint32_t{desk.g} << 8) | desk.b);
  const auto texture = paint_canvas_texture(painter, 640, 480, 300.0f, 260.0f);
  // Stops here on failure, since the next line dereferences the result.
  ASSERT_TRUE(texture);
  draw_sprite(target.cairo(), **texture, 0, 0);
  const std::vector<dozu_du::DrawCmd> commands = every_kind(painter);
  // Marks each kind by its index in the command variant, so a kind that every_kind leaves out
  // fails with its number. The array must be larger than the highest index: a new kind needs a
  // larger size here and a command in every_kind.
  std::array<bool, 11> kinds{};
  for (const dozu_du::DrawCmd& command : commands) kinds[command.index()] = true;
  for (std::size_t kind = 0; kind < kinds.size(); ++kind) EXPECT_TRUE(kinds[kind]) << kind;
  paint_frame_cpu(commands, target, painter);
  // Spot checks: the page is white, the accent underline of the selected
  // tab and the shadow below the menu are there.
  EXPECT_EQ(testing::pixel(target, 550, 440), 0xFFFFFFFFu);
  const dozu_du::Rgba accent = theme.color(ThemeToken::Accent);
  EXPECT_EQ(testing::pixel(target, 110, 33),
            0xFF000000u | (std::uint32_t{accent.r} << 16) | (std::uint32_t{accent.g} << 8) | accent.b);
  // Both points are on the white page, 4 and 30 pixels below the menu's edge at 330, so only the
  // shadow can make them differ.
  EXPECT_NE(testing::pixel(target, 520, 334), testing::pixel(target, 520, 360));
  // The checks above do not stop the function, so the picture is written even when one fails and
  // can be looked at to see why.
  testing::write_png(target, name);
}

TEST(FrameSheet, EveryKindInLightAndDark) {
  // Each theme needs its own file name, or the second sheet would replace the first.
  paint_sheet(dozu_du::defaults().light, "velm-frame-light.png");
  paint_sheet(dozu_du::defaults().dark, "velm-frame-dark.png");
}

}  // namespace
}  // namespace viewer::render
