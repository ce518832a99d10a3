// Shapes Word wraps in alternate content (tests/data/make_alt_content.py):
// the chosen branch's drawing is laid out like a drawing of the run itself,
// in the body and in headers; fallbacks and choices needing unknown
// namespaces give nothing. Corpus documents with such shapes show them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "corpus_fixture.hpp"
#include "layout_fonts_fixture.hpp"
#include "velm_layout/hf_marks.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

// Loads a document package, lays out its body and compares the placed shapes, images and lines
// with the positions expected in twips. The package is kept next to the context and layout made
// from it, so the parsed parts live as long as the results under test. Most checks run on one
// generated fixture; the last test only asks that real documents yield some shape.
struct AltLaid {
  std::unique_ptr<layout_test::Package> package;
  LayoutContext ctx;
  DocLayout layout;
};

AltLaid lay_out_file(const std::filesystem::path& file) {
  AltLaid laid;
  laid.package = layout_test::load_package(file);
  // A failed load returns with a null package and an empty layout, which is why the tests assert
  // the package before they look at pages.
  if (!laid.package) return laid;
  // The context is built first, from the package's parts and the system fonts, because the body
  // layout takes it as input.
  laid.ctx = prepare_layout_context(laid.package->context_parts(), layout_test::system_fonts());
  laid.layout =
      layout_parsed_body(laid.package->doc, laid.package->tree, laid.ctx, laid.package->parts, std::nullopt);
  return laid;
}

// Joins the lines without a separator, so a text broken over two lines would read as one. A shape
// without a text box gives an empty string, the same as one with an empty box.
std::string box_text(const PlacedShape& shape) {
  std::string text;
  if (!shape.text) return text;
  for (const LineBox& line : shape.text->lines) {
    text += line.text;
  }
  return text;
}

const std::filesystem::path kFixture = std::filesystem::path(VELM_TEST_DATA_DIR) / "alt_content.docx";

TEST(AlternateContentDrawings, ChosenShapesArePlacedWhereTheirAnchorsSay) {
  const AltLaid laid = lay_out_file(kFixture);
  ASSERT_TRUE(laid.package);
  ASSERT_FALSE(laid.layout.pages.empty());
  const std::vector<PlacedShape>& shapes = laid.layout.pages[0].shapes;
  struct Expected {
    const char* what;
    float x, y, w, h;
    PackedRgb fill;
    const char* text;
  };
  // The fallback-only item and the choice needing an unknown namespace
  // (a yellow rectangle at x 9000) give no shape.
  const Expected expected[] = {
      {"run level, with a text box", 2000, 3000, 2880, 1440, 0x0000FF, "Boxed text"},
      {"paragraph level", 6000, 3000, 1440, 1440, 0x00FF00, ""},
  };
  // The count is what proves that the fallback and the unsupported choice gave nothing; the loop
  // below looks only for shapes that should be there.
  ASSERT_EQ(shapes.size(), std::size(expected));
  for (const Expected& e : expected) {
    // Shapes are matched by their x, which differs between the two, so the test does not depend on
    // the order in which they were placed. The exact comparison works because the anchors give
    // whole twips.
    const auto found = std::ranges::find_if(shapes, [&](const PlacedShape& s) { return s.x == e.x; });
    ASSERT_NE(found, shapes.end()) << e.what;
    EXPECT_FLOAT_EQ(found->y, e.y) << e.what;
    EXPECT_FLOAT_EQ(found->w, e.w) << e.what;
    EXPECT_FLOAT_EQ(found->h, e.h) << e.what;
    EXPECT_TRUE(found->outline) << e.what;
    EXPECT_EQ(found->fill, e.fill) << e.what;
    EXPECT_EQ(found->line, PackedRgb{0}) << e.what;
    // 20 twips are one point.
    EXPECT_FLOAT_EQ(found->line_width, 20.0f) << e.what;
    EXPECT_EQ(box_text(*found), e.text) << e.what;
  }
}

TEST(AlternateContentDrawings, TextBoxLinesLieInsideTheShapeAndItsInsets) {
  const AltLaid laid = lay_out_file(kFixture);
  ASSERT_TRUE(laid.package);
  ASSERT_FALSE(laid.layout.pages.empty());
  const auto& shapes = laid.layout.pages[0].shapes;
  // Only one of the two shapes has text, so the first one found is the run level box.
  const auto boxed = std::ranges::find_if(shapes, [](const PlacedShape& s) { return s.text.has_value(); });
  ASSERT_NE(boxed, shapes.end());
  ASSERT_EQ(boxed->text->lines.size(), 1u);
  const LineBox& line = boxed->text->lines[0];
  // 914400 EMU and 1440 twips both make an inch, so 91440 EMU come to 144 twips.
  EXPECT_FLOAT_EQ(line.x0, boxed->x + 144);  // the left inset: 91440 EMU
  // Strictly greater, since the layout leaves some space between the top inset and the content.
  EXPECT_GT(line.top, boxed->y + 72);        // below the top inset
  EXPECT_LT(line.top + line.height, boxed->y + boxed->h);
  EXPECT_FALSE(boxed->text->glyphs.empty());
  for (const PositionedGlyph& glyph : boxed->text->glyphs) {
    // Checks where glyphs start, not where they end; a last glyph could reach past the edge and
    // still pass.
    EXPECT_GE(glyph.x, boxed->x);
    EXPECT_LT(glyph.x, boxed->x + boxed->w);
  }
}

TEST(AlternateContentDrawings, AnInlineShapeTakesItsPlaceInTheLine) {
  const AltLaid laid = lay_out_file(kFixture);
  ASSERT_TRUE(laid.package);
  ASSERT_FALSE(laid.layout.pages.empty());
  const auto& images = laid.layout.pages[0].images;
  // An inline shape is found among the page's images, not among its shapes, which hold the
  // anchored ones.
  ASSERT_EQ(images.size(), 1u);
  EXPECT_FLOAT_EQ(images[0].w, 1440);
  EXPECT_FLOAT_EQ(images[0].h, 720);
  // "after" follows the shape on its line.
  const LineBox* with_after = nullptr;
  // Set together with with_after, so the one null check below covers both pointers.
  const RunBox* after = nullptr;
  for (const LineBox& line : laid.layout.lines) {
    for (const RunBox& run : line.runs) {
      if (line.text_of(run) == "after") {
        with_after = &line;
        after = &run;
      }
    }
  }
  ASSERT_NE(after, nullptr);
  // The run may start exactly at the shape's right edge but not under it. The next check keeps the
  // shape from rising above the top of that same line.
  EXPECT_GE(after->x, images[0].x + images[0].w);
  EXPECT_GE(images[0].y, with_after->top);
}

TEST(AlternateContentDrawings, HeaderShapeIsPlacedWithItsText) {
  AltLaid laid = lay_out_file(kFixture);
  ASSERT_TRUE(laid.package);
  ASSERT_FALSE(laid.layout.pages.empty());
  const PageHeaderFooters boxes = layout_header_footers(laid.ctx, laid.layout, laid.package->parts);
  ASSERT_FALSE(boxes.empty());
  // One box for the first page: a footer box, or a second header, would fail here.
  ASSERT_EQ(boxes[0].size(), 1u);
  const PlacedHfBox& header = boxes[0][0];
  ASSERT_EQ(header.shapes.size(), 1u);
  const PlacedShape& shape = header.shapes[0];
  EXPECT_FLOAT_EQ(shape.x, 1000);
  EXPECT_FLOAT_EQ(shape.y, 200);
  EXPECT_FLOAT_EQ(shape.w, 2880);
  EXPECT_EQ(shape.fill, PackedRgb{0x800080});
  EXPECT_EQ(box_text(shape), "In the header");
  // The header's marks are also turned into a page of their own, and the shape must survive that
  // step.
  const LayoutPage marks = placed_marks(header);
  EXPECT_EQ(marks.shapes.size(), 1u);
}

// Corpus documents whose shapes and text boxes Word wrote as alternate
// content.
TEST(AlternateContentDrawings, CorpusShapesArePlaced) {
  struct Case {
    const char* file;
  };
  const Case cases[] = {
      {"test_docx_text_in_shape_format.docx"},
      {"poi_document_60316.docx"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path folder = std::filesystem::path(VELM_CORPUS_DIR) / "docx";
    // The folder is the same for both cases, so a missing corpus skips the test on the first pass,
    // before a file is asserted.
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "corpus folder " << folder << " is missing";
    // With the corpus there, a file renamed or removed fails the test.
    const std::filesystem::path file = folder / c.file;
    ASSERT_TRUE(std::filesystem::exists(file)) << "corpus file " << file << " is missing";
    const AltLaid laid = lay_out_file(file);
    ASSERT_TRUE(laid.package) << c.file;
    ASSERT_FALSE(laid.layout.pages.empty()) << c.file;
    // Counted over the whole document, because the test makes no claim about the page a shape
    // lands on or how many there are.
    std::size_t shapes = 0;
    for (const LayoutPage& page : laid.layout.pages) shapes += page.shapes.size();
    EXPECT_GT(shapes, 0u) << c.file;
  }
}

}  // namespace
}  // namespace velm_layout
