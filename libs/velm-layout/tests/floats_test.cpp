// The floating-area registry and the services anchored drawings are placed
// with: EMU rounding, positions along an axis, outlines, colours, pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "floats.hpp"

namespace velm_layout {
namespace {

// The key is also the area's width, so areas with different keys have different rectangles too.
FloatArea area_with_key(std::uint32_t key, std::uint32_t tree = kMainPartTree) {
  FloatArea area;
  area.key = key;
  area.tree = tree;
  area.wrap_rect = FloatRect{0, 0, static_cast<float>(key), 10};
  return area;
}

TEST(FloatRegistry, KeepsTheLast256InRegistrationOrder) {
  std::vector<FloatArea> registry;
  // Keys 0 to 299 are 44 more than the 256 places, so the oldest, 0 to 43, are dropped and 44
  // comes first.
  for (std::uint32_t key = 0; key < 300; ++key) upsert_float_area(registry, area_with_key(key));
  ASSERT_EQ(registry.size(), kMaxFloatAreas);
  EXPECT_EQ(registry.front().key, 44u);
  EXPECT_EQ(registry.back().key, 299u);
}

TEST(FloatRegistry, SameKeyReplacesInPlaceAndTreesKeepNodesApart) {
  std::vector<FloatArea> registry;
  for (std::uint32_t key = 1; key <= 3; ++key) upsert_float_area(registry, area_with_key(key));
  // Registering key 2 again must overwrite the entry at index 1, neither growing the list nor
  // moving the area to its end.
  FloatArea moved = area_with_key(2);
  moved.page = 7;
  upsert_float_area(registry, moved);
  ASSERT_EQ(registry.size(), 3u);
  EXPECT_EQ(registry[1].page, 7u);
  // Node 2 of another part is another drawing.
  upsert_float_area(registry, area_with_key(2, 1));
  // The tree is part of the identity: the same key with tree 1 is appended, and the main part's
  // entry keeps its page 7.
  ASSERT_EQ(registry.size(), 4u);
  EXPECT_EQ(registry[1].page, 7u);
  EXPECT_EQ(registry[3].tree, 1u);
}

TEST(FloatServices, EmuRoundsHalvesAwayFromZero) {
  // A twip is 635 EMU, so 317 is just under a half and 318 just over, and likewise 952 and 953
  // around one and a half. A value far beyond the range stops at the largest 32-bit integer, which
  // as a float becomes 2147483648.
  const std::pair<std::int64_t, float> cases[] = {
      {317, 0},  {318, 1}, {-318, -1},
      {635, 1},  {952, 1}, {953, 2},
      {-317, 0}, {0, 0},   {std::int64_t{1} << 50, 2147483647.0f}};
  for (const auto& [emu, twips] : cases) EXPECT_EQ(emu_to_twips(emu), twips) << emu;
  EXPECT_EQ(emu_distance_to_twips(317), 0);
  EXPECT_EQ(emu_distance_to_twips(318), 1);
  EXPECT_EQ(emu_distance_to_twips(114300), 180);
}

TEST(FloatServices, AnchorPositionByOffsetOrAlignment) {
  // Places something 2000 long on an axis that starts at 0 and is 12240 long: centred at (12240 -
  // 2000) / 2 = 5120, at the far end at 10240. Unknown words and a missing alignment give the
  // start.
  const auto at = [](std::optional<std::int64_t> offset, std::optional<std::string> align) {
    velm_wml::WmlPosition position;
    position.posOffset = offset;
    position.align = std::move(align);
    return anchor_position(position, 0, 12240, 2000);
  };
  EXPECT_EQ(at(std::nullopt, "center"), 5120);
  EXPECT_EQ(at(std::nullopt, "outside"), 10240);
  EXPECT_EQ(at(std::nullopt, "right"), 10240);
  EXPECT_EQ(at(std::nullopt, "bottom"), 10240);
  EXPECT_EQ(at(std::nullopt, "inside"), 0);
  EXPECT_EQ(at(std::nullopt, "anything"), 0);
  EXPECT_EQ(at(std::nullopt, std::nullopt), 0);
  // The offset wins over an alignment.
  EXPECT_EQ(at(635 * 100, "center"), 100);
}

// The coordinates are text because they may name guides: "w" and "h" stand for the shape's own
// size. The corners are top left, top right and bottom right.
velm_dml::geom::ShapeDef triangle(bool fill, bool stroke) {
  using namespace velm_dml::geom;
  ShapePath path;
  path.fill = fill;
  path.stroke = stroke;
  path.commands = {MoveTo{{"0", "0"}}, LnTo{{"w", "0"}}, LnTo{{"w", "h"}}, Close{}};
  ShapeDef def;
  def.pathLst.push_back(path);
  return def;
}

TEST(FloatServices, ShapeOutlineOnThePage) {
  // The shape is 200 x 100 twips with its corner at 1000, 2000, so the third command, to w and h,
  // must end at 1200, 2100.
  const auto outline = shape_page_path(triangle(true, false), 635 * 200, 635 * 100, {}, 1000, 2000);
  ASSERT_TRUE(outline);
  ASSERT_EQ(outline->size(), 4u);
  EXPECT_EQ((*outline)[0].op, PathOp::Move);
  EXPECT_EQ((*outline)[0].x[0], 1000);
  EXPECT_EQ((*outline)[0].y[0], 2000);
  EXPECT_EQ((*outline)[2].x[0], 1200);
  EXPECT_EQ((*outline)[2].y[0], 2100);
  EXPECT_EQ((*outline)[3].op, PathOp::Close);
  // Neither filled nor stroked: nothing to draw.
  EXPECT_FALSE(shape_page_path(triangle(false, false), 635 * 200, 635 * 100, {}, 0, 0));
}

TEST(FloatServices, SchemeColoursOverTheDefaultTheme) {
  velm_dml::DmlColor accent1;
  accent1.kind = velm_dml::DmlColor::Kind::Scheme;
  accent1.scheme = velm_dml::SchemeColor::accent1;
  const std::uint32_t plain = shape_color_argb(accent1, std::nullopt);
  // Opacity is in the top byte, then blue, green and red.
  EXPECT_EQ(plain, 0xFFC47244u);  // 4472C4, opaque
  // Without a theme part every slot takes the standard scheme's colour.
  const std::pair<velm_dml::SchemeColor, std::uint32_t> defaults[] = {
      {velm_dml::SchemeColor::tx1, 0xFF000000u},      {velm_dml::SchemeColor::bg1, 0xFFFFFFFFu},
      {velm_dml::SchemeColor::tx2, 0xFF6A5444u},      {velm_dml::SchemeColor::accent6, 0xFF47AD70u},
      {velm_dml::SchemeColor::folHlink, 0xFF724F95u},
  };
  for (const auto& [scheme, argb] : defaults) {
    velm_dml::DmlColor color;
    color.kind = velm_dml::DmlColor::Kind::Scheme;
    color.scheme = scheme;
    EXPECT_EQ(shape_color_argb(color, std::nullopt), argb) << static_cast<int>(scheme);
  }
  // 50000 is 50 percent, in thousandths of a percent. The checks only ask for darker red and blue
  // with opacity unchanged, not for exact values.
  accent1.transforms.push_back({velm_dml::ColorTransform::Kind::LumMod, 50000});
  const std::uint32_t dark = shape_color_argb(accent1, std::nullopt);
  EXPECT_EQ(dark >> 24, 0xFFu);
  EXPECT_LT(dark & 0xFF, plain & 0xFF);
  EXPECT_LT((dark >> 16) & 0xFF, (plain >> 16) & 0xFF);
  // bg1 goes to lt1 of the document's theme.
  velm_dml::DmlColor bg1;
  bg1.kind = velm_dml::DmlColor::Kind::Scheme;
  bg1.scheme = velm_dml::SchemeColor::bg1;
  velm_dml::ThemeColors theme{};
  // Slot 1 is lt1; its red, green and blue 1, 2, 3 pack to 030201.
  theme.slots[1] = {1, 2, 3};
  EXPECT_EQ(shape_color_argb(bg1, theme), 0xFF030201u);
}

TEST(FloatServices, PicturesFoundByTheirEmbedId) {
  velm_dml::Drawing drawing;
  velm_dml::DmlPicture picture;
  picture.embed = "rId7";
  drawing.content = picture;
  MediaMap media;
  EXPECT_FALSE(find_picture(drawing, media));
  media.emplace("rId7", std::make_shared<const std::vector<std::uint8_t>>(3, 1));
  const auto found = find_picture(drawing, media);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->bytes->size(), 3u);
  ASSERT_NE(found->picture, nullptr);
  velm_dml::Drawing shape;
  shape.content = velm_dml::DmlShape{};
  // The map still holds rId7 here, so the refusal comes from the drawing being a shape, not from a
  // missing entry.
  EXPECT_FALSE(find_picture(shape, media));
}

TEST(FloatServices, MissingPictureSaysSoOnlyWhenAsked) {
  velm_dml::Drawing drawing;
  velm_dml::DmlPicture picture;
  picture.embed = "rId9";
  drawing.content = picture;
  const MediaMap media;
  // The variable may be set in the environment the tests run in, so it is cleared before silence
  // is expected.
  unsetenv("VELM_IMG_DBG");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(find_picture(drawing, media));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The switch flips between two calls in one process, so find_picture has to look at the variable
  // anew and not remember its first answer.
  setenv("VELM_IMG_DBG", "1", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(find_picture(drawing, media));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[img] drawing: r:embed=rId9 không có trong bảng ảnh\n");
  // Cleared again so that later tests in the same process do not print.
  unsetenv("VELM_IMG_DBG");
}

}  // namespace
}  // namespace velm_layout
