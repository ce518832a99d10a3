// The review pictures: geometry and facts as numbers, the written PNGs'
// sizes, and the lines the command line prints.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>

#include "../../../ui/painter/tests/painter_fixture.hpp"
#include "dozu_du/icon.hpp"
#include "viewer/oracles/ui_oracle/sheets.hpp"

namespace viewer::ui_oracle {
namespace {

using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Defaulted equality lets one EXPECT_EQ compare both sides at once. The all-zero value doubles as
// the answer for an unreadable picture, so no test may expect it from a good file.
struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PngSize&) const = default;
};

// The IHDR's width and height, or zeros when the file is not a PNG.
PngSize png_size(const std::filesystem::path& path) {
  // A PNG opens with 8 signature bytes, then a 4-byte chunk length and the 4-byte type IHDR. Width
  // therefore starts at byte 16 and height at byte 20, and 24 bytes are enough.
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  // A missing or short file leaves the stream failed, which gives zeros like a wrong signature
  // does.
  if (!in || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return {};
  // PNG numbers are big-endian: the bytes 00 00 02 80 give 640. Each byte is widened to 32
  // unsigned bits before its shift, because a plain byte would become a signed int and could
  // overflow at the shift by 24.
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 | std::uint32_t{head[at + 2]} << 8 |
           std::uint32_t{head[at + 3]};
  };
  return {be32(16), be32(20)};
}

// The same name gives the same path within a run, which lets a test read back a picture that an
// earlier step wrote.
std::filesystem::path temp_sheet_png(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) / name;
}

TEST(IconSheet, EveryIconHasItsCardIconAndLabelInsideThePicture) {
  // Cells count from zero, so 79 is the last of the 80 icons and the one nearest the bottom edge.
  const IconCell last = icon_sheet_cell(79);
  EXPECT_EQ(last.card, (dozu_du::Rect{120.0f, 1272.0f, 208.0f, 1360.0f}));
  EXPECT_EQ(last.label, (dozu_du::WindowPx{126.0f, 1352.0f}));
  EXPECT_LT(last.label.y, static_cast<float>(kIconSheetHeight));

  const dozu_du::Frame frame = icon_sheet_frame();
  // One command comes first, then three for each icon. Icon 0 owns commands 1 to 3, with its glyph
  // at 2 and its label at 3. The assertion stops the test before the loop could index past the
  // end.
  ASSERT_EQ(frame.commands.size(), 1 + 3 * dozu_du::kIconCount);
  std::map<std::string, int> labels;
  for (std::size_t i = 0; i < dozu_du::kIconCount; ++i) {
    // get_if gives null when the command is of another type, so a changed drawing order fails here
    // instead of being dereferenced.
    const auto* icon = std::get_if<dozu_du::cmd::Icon>(&frame.commands[2 + 3 * i]);
    ASSERT_NE(icon, nullptr) << i;
    EXPECT_EQ(dozu_du::icon_index(icon->icon), i);
    const auto* label = std::get_if<dozu_du::cmd::Text>(&frame.commands[3 + 3 * i]);
    ASSERT_NE(label, nullptr) << i;
    // Two icons sharing a label would land on one key and leave the map smaller than the icon
    // count.
    ++labels[label->s];
  }
  EXPECT_EQ(labels.size(), dozu_du::kIconCount) << "every icon has a name of its own";
  EXPECT_EQ(labels.count("Functions"), 1u);
}

TEST(IconSheet, WritesTheSheetAndSaysSoOrNamesTheFailure) {
  const auto out = temp_sheet_png("icons-dark.png");
  ::testing::internal::CaptureStdout();
  // The mode is passed with a capital letter and the printed line is expected to repeat it in that
  // form.
  EXPECT_EQ(render_icon_sheet(out.string(), "Dark"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ICON-SHEET " + out.string() + " — 80 icon, Dark\n");
  EXPECT_EQ(png_size(out), (PngSize{kIconSheetWidth, kIconSheetHeight}));

  // The parent folder is never created, so the write has to fail. The failure must give 1, leave
  // stdout empty and name the path on stderr.
  const std::string bad = (temp_sheet_png("no-such-folder") / "icons.png").string();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(render_icon_sheet(bad, "light"), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // rfind with position 0 works as a "starts with" test. The reason after the colon is left open.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("không ghi được " + bad + ": ", 0), 0u);
}

TEST(WidgetSheet, SliderArithmeticAndTheSectionHeights) {
  // On a logarithmic track the middle is the geometric mean, sqrt(10 × 500) = 70.7. The shifted
  // step moves ten steps: 140 + 10 × 10 = 240.
  const SliderFacts zoom = slider_facts({.min = 10.0, .max = 500.0, .value = 140.0, .step = 10.0, .log = true}, 388.0f);
  EXPECT_EQ(fmt::format("{:.1f} {:.1f}", zoom.mid_drag, zoom.shift_step), "70.7 240.0");
  // A linear track has its middle at 50. Ten steps of 5 from 70 would reach 120, so the result
  // stops at the maximum, 100.
  const SliderFacts opacity = slider_facts({.min = 0.0, .max = 100.0, .value = 70.0, .step = 5.0}, 388.0f);
  EXPECT_EQ(fmt::format("{:.1f} {:.1f}", opacity.mid_drag, opacity.shift_step), "50.0 100.0");
  const SliderFacts flat = slider_facts({.min = 0.0, .max = 100.0, .value = 70.0, .step = 5.0}, 0.0f);
  EXPECT_EQ(flat.mid_drag, 70.0) << "a track without width maps to the plain value";

  // "Grid" with a capital gets the same 760 as "all", while the lower-case "grid" picture further
  // down is 360 high.
  const std::array<std::pair<std::string_view, std::uint32_t>, 5> heights = {
      {{"tabs", 200}, {"slider", 276}, {"picker", 316}, {"all", 760}, {"Grid", 760}}};
  for (const auto& [kind, height] : heights) EXPECT_EQ(widget_sheet_height(kind), height) << kind;
}

TEST(WidgetSheet, DemoTabsNamesAndOverflow) {
  // Tab positions count from zero but ids and names from one: position 29 holds id 30, and
  // position 6 holds "Sheet7".
  const dozu_du::SheetTabsState six = demo_sheet_tabs(6);
  ASSERT_EQ(six.tabs.size(), 6u);
  EXPECT_EQ(six.active, 1);
  EXPECT_EQ(six.tabs[1].color, dozu_du::ThemeToken::DocumentRef1);
  EXPECT_EQ(six.tabs[3].color, dozu_du::ThemeToken::DocumentRef4);
  const dozu_du::SheetTabsState thirty = demo_sheet_tabs(30);
  ASSERT_EQ(thirty.tabs.size(), 30u);
  EXPECT_EQ(thirty.tabs[6].name, "Sheet7");
  EXPECT_EQ(thirty.tabs[29].id, 30u);
}

TEST(WidgetSheet, FormulaRowsHoldTheirStates) {
  const std::vector<FormulaDemoRow> rows = formula_demo_rows();
  ASSERT_EQ(rows.size(), 5u);
  // Anchor 0 with caret 2 means the first two characters of the name box are selected.
  EXPECT_EQ(rows[1].name_box.anchor, 0u);
  EXPECT_EQ(rows[1].name_box.caret, 2u);
  EXPECT_EQ(rows[2].formula.edit.text.size(), 34u);
  // The reference sits at positions 12 and 13 of the 34-character text, so rewording the demo
  // formula moves it.
  EXPECT_EQ(rows[2].formula.edit.text.substr(12, 2), "C8");
  EXPECT_EQ(rows[3].formula.edit.text, "=C8*B8:B10") << "B8 picked and dragged to B10";
  EXPECT_EQ(rows[4].formula.edit.text.size(), 180u);
  EXPECT_TRUE(rows[4].formula.expanded);
}

TEST(WidgetSheet, EveryKindWritesItsPicture) {
  // A height of 0 means the loop skips that check. line_start is a format pattern whose braces
  // take the output path.
  struct Case {
    std::string kind;
    PngSize size;
    std::string line_start;
    bool warns;
  };
  // "knobs" is not a known kind: it warns, yet still returns 0 and writes a picture of the same
  // size as "all".
  const std::array<Case, 5> cases = {{
      {"tabs", {420, 200}, "WIDGET-SHEET {} — light/tabs\n", false},
      {"all", {420, 760}, "WIDGET-SHEET {} — light/all\n", false},
      {"knobs", {420, 760}, "WIDGET-SHEET {} — light/knobs\n", true},
      {"grid", {900, 360}, "WIDGET-SHEET {} — grid (", false},
      {"formula", {720, 0}, "WIDGET-SHEET {} — formula (", false},
  }};
  for (const Case& c : cases) {
    // Each kind has a file of its own, and the formula picture is opened again after the loop.
    const auto out = temp_sheet_png("widgets-" + c.kind + ".png");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(render_widget_sheet(out.string(), "light", c.kind), 0) << c.kind;
    const std::string said = ::testing::internal::GetCapturedStdout();
    const std::string warned = ::testing::internal::GetCapturedStderr();
    // The pattern comes from the table, so it needs fmt::runtime. Only the start is compared,
    // since the grid and formula lines continue after the bracket.
    EXPECT_EQ(said.rfind(fmt::format(fmt::runtime(c.line_start), out.string()), 0), 0u) << said;
    // The comparison works both ways: a valid kind that warns fails just as an invalid one that
    // stays silent.
    EXPECT_EQ(warned.find("--kind không hợp lệ: " + c.kind) != std::string::npos, c.warns) << warned;
    const PngSize size = png_size(out);
    EXPECT_EQ(size.width, c.size.width) << c.kind;
    // The formula height is worked out after the loop: 10 + 4 × 44.67 + 82 = 270.67, rounded up to
    // 271.
    if (c.size.height != 0) {
      EXPECT_EQ(size.height, c.size.height) << c.kind;
    }
  }
  // Four one-line rows and one expanded one, 10 apart.
  EXPECT_EQ(png_size(temp_sheet_png("widgets-formula.png")).height,
            static_cast<std::uint32_t>(std::ceil(10.0 + 4 * (280.0 / 15.0 + 16.0 + 10.0) +
                                                 (3 * 280.0 / 15.0 + 16.0 + 10.0))));
}

// A count, not a yes or no, so that a control registered twice is caught as well as a missing one.
int count_regions(const dozu_du::Frame& frame, const WidgetId& id) {
  int n = 0;
  for (const dozu_du::HitRegion& region : frame.regions) n += region.id == id ? 1 : 0;
  return n;
}

int count_rings(const dozu_du::Frame& frame) {
  int n = 0;
  for (const dozu_du::DrawCmd& command : frame.commands) n += std::holds_alternative<dozu_du::cmd::FocusRing>(command);
  return n;
}

TEST(DialogDemo, EachIdOnceAndOneFocusRingInEveryState) {
  const auto painter = ui::painter::testing::interface_painter();
  const std::array<WidgetId, 7> ids = {
      WidgetId::plain(WidgetKind::ConfirmOk),         WidgetId::plain(WidgetKind::ConfirmCancel),
      WidgetId::plain(WidgetKind::Search),            WidgetId::indexed(WidgetKind::ComboItem, 0),
      WidgetId::indexed(WidgetKind::ComboItem, 1),    WidgetId::indexed(WidgetKind::ComboItem, 2),
      WidgetId::plain(WidgetKind::RulerTabBox)};
  // Two languages times three check values make six states, each starting from a fresh initial
  // state so nothing carries over.
  for (std::uint8_t lang = 0; lang < 2; ++lang) {
    for (std::uint8_t check = 0; check < 3; ++check) {
      DemoState state = initial_demo_state();
      state.check = check;
      const dozu_du::Frame frame = paint_dialog_demo({0.0f, 0.0f, 1280.0f, 800.0f}, lang, painter, state);
      // The braces turn the 8-bit values into ints, which would otherwise print as characters.
      for (const WidgetId& id : ids) EXPECT_EQ(count_regions(frame, id), 1) << int{lang} << "/" << int{check};
      EXPECT_EQ(count_rings(frame), 1);
    }
  }
}

TEST(DialogDemo, ATinyWindowKeepsTheDialogButNotItsControls) {
  const auto painter = ui::painter::testing::interface_painter();
  // At 300×90 the OK button must keep its region while the search and ruler fields lose theirs.
  const dozu_du::Frame frame = paint_dialog_demo({0.0f, 0.0f, 300.0f, 90.0f}, 1, painter, initial_demo_state());
  EXPECT_EQ(count_regions(frame, WidgetId::plain(WidgetKind::ConfirmOk)), 1);
  EXPECT_EQ(count_regions(frame, WidgetId::plain(WidgetKind::Search)), 0);
  EXPECT_EQ(count_regions(frame, WidgetId::plain(WidgetKind::RulerTabBox)), 0);
  // The flag gathers over all rectangles, so the scrim may stand anywhere in the command list.
  bool scrim = false;
  for (const dozu_du::DrawCmd& command : frame.commands) {
    if (const auto* rect = std::get_if<dozu_du::cmd::Rect>(&command)) scrim |= rect->fill == dozu_du::ThemeToken::Scrim;
  }
  EXPECT_TRUE(scrim);
}

TEST(DialogDemo, TheCommandLinePictureAndItsSizeChecks) {
  const auto out = temp_sheet_png("dialog-demo.png");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(render_dialog_demo({.out = out.string(), .mode = "dark", .lang = "en", .width = 640, .height = 400}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "UI-PNG " + out.string() + " — dialog demo dark/En 640×400\n");
  EXPECT_EQ(png_size(out), (PngSize{640, 400}));

  struct Refused {
    std::uint32_t width;
    std::uint32_t height;
  };
  // Each pair has one bad side, either zero or far too large, so both width and height are tested
  // at both ends. The refusal must repeat the numbers as given.
  for (const Refused size : {Refused{0, 800}, Refused{1280, 0}, Refused{536870912, 1}, Refused{1280, 4000000000u}}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(render_dialog_demo({.out = out.string(), .width = size.width, .height = size.height}), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              fmt::format("cỡ ảnh không hợp lệ: {}×{}\n", size.width, size.height));
  }
}

}  // namespace
}  // namespace viewer::ui_oracle
