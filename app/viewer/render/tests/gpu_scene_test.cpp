// Scene building: which draw commands become shapes, which images, and
// which go back to the caller's fallback list for the CPU layer.
#include "viewer/render/gpu_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "render_fixture.hpp"
#include "viewer/render/frame_geometry.hpp"

namespace viewer::render {
namespace {

using dozu_du::Rect;
using dozu_du::TextStyle;
using dozu_du::ThemeToken;
namespace cmd = dozu_du::cmd;

// The outcome of one build as four tallies, in the order the table below writes them. The default
// of all zeros stands for a command that is dropped: it adds nothing to the scene and is not
// handed to the fallback either.
struct Counts {
  std::size_t shapes = 0;
  std::size_t strokes = 0;
  std::size_t images = 0;
  std::size_t fallback = 0;
  bool operator==(const Counts&) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints the tallies by name when
// a comparison fails.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << "{shapes " << c.shapes << ", strokes " << c.strokes << ", images " << c.images
             << ", fallback " << c.fallback << "}";
}

// Fills and outlines arrive as the same item type, so the stroke width tells them apart: above
// zero is a stroke, anything else a fill. An item that is neither a rounded rectangle nor an image
// is not counted.
Counts counts_of(const GpuScene& scene, const std::vector<dozu_du::DrawCmd>& fallback) {
  Counts c;
  for (const SceneItem& item : scene.items) {
    if (const auto* shape = std::get_if<SceneRoundedRect>(&item)) {
      (shape->stroke > 0.0f ? c.strokes : c.shapes) += 1;
    } else if (std::holds_alternative<SceneImage>(item)) {
      ++c.images;
    }
  }
  c.fallback = fallback.size();
  return c;
}

TEST(BuildGpuScene, EachCommandKindAsATable) {
  const auto painter = testing::interface_painter(1.0f);
  const float nan = std::nanf("");
  // Takes the expected number of dots from the same rectangle as the dotted rule row below. The
  // check for more than zero keeps that row from passing with an empty pattern.
  const std::size_t dots = pattern_cells({10.0f, 10.0f, 100.0f, 12.0f}).size();
  ASSERT_GT(dots, 0u);
  struct Case {
    const char* name;
    dozu_du::DrawCmd command;
    Counts expected;
  };
  // Two kinds of "no item" must stay apart. Geometry that cannot be painted gives {}: the 3 px
  // outline needs 6 px across a box only 2 px wide. Text of spaces has an empty stamp and gives
  // {0, 0, 0, 1}, leaving it to the CPU layer. Commands may also yield several items: a selected
  // swatch is its fill plus its mark, and underlined document text is one image plus one shape.
  const Case cases[] = {
      {"fill", cmd::Rect{{10.2f, 10.6f, 50.4f, 30.5f}, ThemeToken::Accent, 4.0f}, {1, 0, 0, 0}},
      {"fill not finite", cmd::Rect{{nan, 10.0f, 50.0f, 30.0f}, ThemeToken::Accent, 0.0f}, {}},
      {"fill empty", cmd::Rect{{50.0f, 10.0f, 50.0f, 30.0f}, ThemeToken::Accent, 0.0f}, {}},
      {"outline", cmd::Border{{10.0f, 10.0f, 50.0f, 30.0f}, ThemeToken::Border, 1.0f, 8.0f}, {0, 1, 0, 0}},
      {"outline wider than the box",
       cmd::Border{{10.0f, 10.0f, 12.0f, 30.0f}, ThemeToken::Border, 3.0f, 0.0f},
       {}},
      {"swatch with its mark",
       cmd::Swatch{{10.0f, 10.0f, 34.0f, 34.0f}, dozu_du::Rgba{255, 221, 0}, true},
       {2, 0, 0, 0}},
      {"swatch without colour, unselected",
       cmd::Swatch{{10.0f, 10.0f, 34.0f, 34.0f}, std::nullopt, false},
       {}},
      {"tinted fill",
       cmd::StateLayer{
           {10.0f, 10.0f, 50.0f, 30.0f}, ThemeToken::Text, dozu_du::InteractionState::Hover, 4.0f},
       {1, 0, 0, 0}},
      {"interface text",
       cmd::Text{{16.0f, 40.0f}, "Save", ThemeToken::Text, TextStyle::LabelLarge},
       {0, 0, 1, 0}},
      {"interface text of spaces",
       cmd::Text{{16.0f, 40.0f}, "   ", ThemeToken::Text, TextStyle::LabelLarge},
       {0, 0, 0, 1}},
      {"interface text not finite",
       cmd::Text{{nan, 40.0f}, "Save", ThemeToken::Text, TextStyle::LabelLarge},
       {}},
      {"dotted rule", cmd::DottedRule{{10.0f, 10.0f, 100.0f, 12.0f}, ThemeToken::Text}, {dots, 0, 0, 0}},
      {"icon",
       cmd::Icon{{10.0f, 10.0f, 38.0f, 38.0f}, dozu_du::IconId::Bold, ThemeToken::Text},
       {0, 0, 1, 0}},
      {"shadow", cmd::Shadow{{100.0f, 100.0f, 300.0f, 200.0f}, 8.0f}, {0, 0, 1, 0}},
      {"focus ring", cmd::FocusRing{{10.0f, 10.0f, 38.0f, 38.0f}}, {0, 1, 0, 0}},
      {"document text with underline",
       cmd::DocText{{20.0f, 60.0f}, "Total", dozu_du::DocFont{"Inter 18pt", 11.0f}, std::nullopt, true},
       {1, 0, 1, 0}},
      {"document rectangle", cmd::DocRect{{10.0f, 10.0f, 50.0f, 11.0f}, std::nullopt}, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scene and fallback are new for each row, so the tallies belong to a single command; only the
    // painter and its stamps are shared.
    GpuScene scene;
    std::vector<dozu_du::DrawCmd> fallback;
    build_gpu_scene(scene, std::span(&c.command, 1), painter, fallback);
    EXPECT_EQ(counts_of(scene, fallback), c.expected);
    // The fallback receives the command unchanged, so the CPU layer can paint it as if the scene
    // had never seen it.
    for (const dozu_du::DrawCmd& copy : fallback) EXPECT_EQ(copy, c.command);
  }
}

TEST(BuildGpuScene, ShapesLandWhereTheCpuPainterPutsThem) {
  const auto painter = testing::interface_painter(1.0f);
  const std::vector<dozu_du::DrawCmd> commands = {
      cmd::Rect{{10.2f, 10.6f, 50.4f, 30.5f}, ThemeToken::Accent, 40.0f},
      cmd::Border{{10.0f, 10.0f, 50.0f, 30.0f}, ThemeToken::Border, 2.0f, 8.0f},
      cmd::FocusRing{{10.4f, 10.0f, 38.0f, 38.0f}},
      cmd::Shadow{{100.4f, 100.0f, 300.0f, 200.0f}, 8.0f},
      cmd::StateLayer{{0.0f, 0.0f, 10.0f, 10.0f}, ThemeToken::Text, dozu_du::InteractionState::Dragged, 0.0f},
  };
  GpuScene scene;
  std::vector<dozu_du::DrawCmd> fallback;
  build_gpu_scene(scene, commands, painter, fallback);
  // One item per command, in command order, is what lets the checks below pick items by index. The
  // assertion stops the test before an index could run past the end.
  ASSERT_EQ(scene.items.size(), 5u);
  const auto& fill = std::get<SceneRoundedRect>(scene.items[0]);
  // The edges snap one by one: 10.2 to 10, 10.6 to 11, 50.4 to 50 and 30.5 to 31. The box is then
  // 40 by 20, so the requested radius of 40 is cut to 10.
  EXPECT_EQ(fill.r, (Rect{10.0f, 11.0f, 50.0f, 31.0f})) << "snapped, halves away from zero";
  EXPECT_EQ(fill.radius, 10.0f) << "at most half the shorter side";
  const auto& border = std::get<SceneRoundedRect>(scene.items[1]);
  // A border lies inside its box: with a width of 2 the centre line is 1 px in from each edge, and
  // the radius shrinks by the same 1 px, from 8 to 7.
  EXPECT_EQ(border.r, (Rect{11.0f, 11.0f, 49.0f, 29.0f})) << "the stroke's centre line";
  EXPECT_EQ(border.radius, 7.0f);
  EXPECT_EQ(border.stroke, 2.0f);
  const auto& ring = std::get<SceneRoundedRect>(scene.items[2]);
  // The ring goes the other way. After 10.4 snaps to 10, the centre line sits 1 px outside the
  // box, so the 2 px stroke covers 8 to 10 and does not overlap the content.
  EXPECT_EQ(ring.r, (Rect{9.0f, 9.0f, 39.0f, 39.0f}));
  EXPECT_EQ(ring.stroke, 2.0f);
  const auto& shadow = std::get<SceneImage>(scene.items[3]);
  // The image starts 13 px left of and 11 px above the snapped corner at (100, 100), so the
  // shadow's picture is larger than the box that casts it.
  EXPECT_EQ(shadow.x, 87.0f);
  EXPECT_EQ(shadow.y, 89.0f);
  const auto& tint = std::get<SceneRoundedRect>(scene.items[4]);
  // Scene colours are fractions from 0 to 1, so the token's alpha byte is divided by 255 before
  // the dragged state's 0.16 is applied. The small tolerance allows for float rounding.
  EXPECT_NEAR(tint.colour.a, painter.theme().color(ThemeToken::Text).a / 255.0f * 0.16f, 1e-6f);
  // The same shadow again is the same image: the renderer keeps it uploaded.
  GpuScene again;
  build_gpu_scene(again, std::span(&commands[3], 1), painter, fallback);
  EXPECT_EQ(std::get<SceneImage>(again.items[0]).image.id, shadow.image.id);
}

TEST(BuildGpuScene, UnresolvedDocumentFontGoesToTheFallbackWithoutUnderline) {
  const auto painter = testing::fontless_painter(1.0f);
  const dozu_du::DrawCmd text =
      cmd::DocText{{20.0f, 60.0f}, "Total", dozu_du::DocFont{"Nowhere Sans", 11.0f}, std::nullopt, true};
  GpuScene scene;
  std::vector<dozu_du::DrawCmd> fallback;
  build_gpu_scene(scene, std::span(&text, 1), painter, fallback);
  // The underline alone would need no font, but a scene shape for it would leave a line under
  // missing text. Neither part enters the scene, and the whole command moves to the fallback with
  // its underline flag kept.
  EXPECT_TRUE(scene.items.empty());
  ASSERT_EQ(fallback.size(), 1u);
  EXPECT_EQ(fallback[0], text);
}

TEST(BuildGpuScene, AFifthColourOfARunIsLeftToTheCpuLayer) {
  const auto painter = testing::interface_painter(1.0f);
  const ThemeToken tokens[] = {ThemeToken::Text, ThemeToken::TextMuted, ThemeToken::Accent,
                               ThemeToken::Border, ThemeToken::FocusRing};
  std::vector<dozu_du::DrawCmd> commands;
  for (const ThemeToken token : tokens) {
    // Text, style and origin are the same for all five, so the commands share one run and compete
    // for its four stamps.
    commands.emplace_back(cmd::Text{{16.0f, 40.0f}, "Label", token, TextStyle::BodyMedium});
  }
  GpuScene scene;
  std::vector<dozu_du::DrawCmd> fallback;
  build_gpu_scene(scene, commands, painter, fallback);
  EXPECT_EQ(scene.items.size(), 4u);
  ASSERT_EQ(fallback.size(), 1u);
  // Stamps are handed out in command order, so it is the last command that finds none left. The
  // four before it keep their images.
  EXPECT_EQ(fallback[0], commands[4]);
}

}  // namespace
}  // namespace viewer::render
