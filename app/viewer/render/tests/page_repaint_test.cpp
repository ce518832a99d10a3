// A page image brought up to date in part is the image painted afresh: a
// page painted from one text, then repainted in the boxes where another
// text's marks differ, equals the other text's page byte for byte. The
// edits are those of typing (a letter in a line, a word that wraps, a line
// gained, a paragraph joined), in plain paragraphs and in a bordered table,
// at two scales. The boxes cover a small part of the page for a letter,
// and the whole disjoint cover of boxes covers them without overlap.

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "../../../../libs/velm-layout/tests/page_fixture.hpp"
#include "velm_layout/pagination.hpp"
#include "viewer/render/page_raster.hpp"
#include "viewer/render/page_repaint.hpp"

namespace viewer::render {
namespace {

// What one laid-out body needs to be painted. The body sits behind a unique_ptr, so its document
// and tree keep their addresses when the LaidPage is moved.
struct LaidPage {
  std::unique_ptr<layout_test::Body> body;
  velm_layout::LayoutContext ctx;
  velm_layout::DocLayout laid;
  FaceMap faces;
};

LaidPage lay_out(const std::string& body_xml) {
  LaidPage page;
  page.body = layout_test::load_body(body_xml);
  page.ctx = layout_test::context();
  page.laid = velm_layout::layout_parsed_body(page.body->doc, page.body->tree, page.ctx, {}, std::nullopt);
  // The snapshot comes from the same font context the layout was given, so the painter finds faces
  // under the names that the laid glyphs carry.
  page.faces = velm_layout::snapshot_font_faces(page.ctx.fonts);
  return page;
}

// The text goes into the XML as it is, so callers must not pass characters such as & or <. The
// preserve attribute keeps the blank at the end of kWords, which would otherwise be open to
// trimming.
std::string para(std::string_view text) {
  return fmt::format(R"(<w:p><w:r><w:t xml:space="preserve">{}</w:t></w:r></w:p>)", text);
}

// A table of three by three cells with all borders. Only the top left cell takes the caller's
// text, so two tables built here differ in that cell and in whatever the layout moves because of
// it.
std::string table(std::string_view first_cell) {
  const std::string border = R"(<w:{} w:val="single" w:sz="4" w:space="0" w:color="000000"/>)";
  std::string borders;
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    borders += fmt::format(fmt::runtime(border), side);
  std::string rows;
  for (int r = 0; r < 3; ++r) {
    std::string cells;
    for (int c = 0; c < 3; ++c) {
      // The other cells carry their row and column, so no two of them have the same text.
      const std::string text = r == 0 && c == 0 ? std::string(first_cell) : fmt::format("Cell {} {}", r, c);
      cells += R"(<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>)" + para(text) + "</w:tc>";
    }
    rows += "<w:tr>" + cells + "</w:tr>";
  }
  return fmt::format(
      R"(<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/><w:tblBorders>{}</w:tblBorders></w:tblPr>)"
      R"(<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>{}</w:tbl>)",
      borders, rows);
}

// It ends in a blank so that repeats join as separate words. It must stay above kEdits: both are
// initialised at run time in the order they are written, and kEdits builds its texts from it.
const std::string kWords = "The quick brown fox jumps over the lazy dog while the editor keeps every byte. ";

// The edited paragraph is the second of four, so there are marks above it that should stay and
// marks below it that move when it gains a line.
std::string text_body(std::string_view edited) {
  return para(kWords + kWords) + para(edited) + para(kWords + kWords + kWords) + para(kWords);
}

struct Edit {
  const char* name;
  std::string before;
  std::string after;
};

// Each entry is a pair of bodies before and after one edit. The first entry is also used by index
// in later tests, which count on it being the small change of one letter. In the joined case the
// word "short" leaves its own paragraph at the end and is appended to the second one.
const Edit kEdits[] = {
    {"a letter", text_body(kWords + kWords), text_body(kWords + "a" + kWords)},
    {"a word that wraps", text_body(kWords + kWords), text_body(kWords + kWords + "wrapping words wrap ")},
    {"a line gained", text_body(kWords), text_body(kWords + kWords + kWords + kWords)},
    {"a paragraph joined", text_body(kWords) + para("short"), text_body(kWords + "short")},
    {"a letter in a cell", table("Cell") + para(kWords), table("Cella") + para(kWords)},
    {"a cell grows a line", table("Cell") + para(kWords), table("Cell " + kWords) + para(kWords)},
};

TEST(PageRepaint, RepaintedBoxesGiveThePagePaintedAfresh) {
  const RgbaF paper{1, 1, 1, 1};
  const dozu_du::DarkPaper light{};
  for (const Edit& edit : kEdits) {
    const LaidPage before = lay_out(edit.before);
    const LaidPage after = lay_out(edit.after);
    ASSERT_FALSE(before.laid.pages.empty() || after.laid.pages.empty()) << edit.name;
    // Neither scale puts round twip values on whole pixels: 1000 twips are 66.7 and 101.3 pixels.
    // Marks therefore start and end inside pixels, and a box that left out a partly covered pixel
    // would leave a stale edge behind.
    for (const float scale : {0.0667f, 0.1013f}) {
      auto image = render_page_pixmap(before.laid, 0, before.faces, {}, paper, light, scale);
      const auto fresh = render_page_pixmap(after.laid, 0, after.faces, {}, paper, light, scale);
      ASSERT_TRUE(image && fresh) << edit.name;
      // The marks describe what the image shows now, so they come from the page before the edit,
      // while the boxes and the repaint take the page after it.
      const PageMarks marks{before.laid.pages[0], {}};
      const auto boxes = page_changed_boxes(marks, after.laid.pages[0], {}, after.faces, light, scale);
      // No value means that the page cannot be repainted in part; an empty list means that nothing
      // changed. The two must be kept apart.
      ASSERT_TRUE(boxes) << edit.name << ": a page of text and fills is repainted in part";
      EXPECT_FALSE(boxes->empty()) << edit.name;
      repaint_page_boxes(*image, *boxes, after.laid.pages[0], after.faces, {}, paper, light, scale, {});
      // The whole page is compared, not just the boxes, so a change that the boxes missed shows up
      // as well.
      EXPECT_TRUE(image->premultiplied_rgba() == fresh->premultiplied_rgba())
          << edit.name << " at " << scale << ": the repainted page differs from one painted afresh";
    }
  }
}

// Comparing a page with itself must give an empty list and not a missing one.
TEST(PageRepaint, ALetterRepaintsAboutItsLineAndSameMarksNothing) {
  const LaidPage before = lay_out(kEdits[0].before);
  const LaidPage after = lay_out(kEdits[0].after);
  const float scale = 0.0667f;
  const PageMarks marks{before.laid.pages[0], {}};
  const auto same = page_changed_boxes(marks, before.laid.pages[0], {}, before.faces, {}, scale);
  ASSERT_TRUE(same);
  EXPECT_TRUE(same->empty());
  const auto boxes = page_changed_boxes(marks, after.laid.pages[0], {}, after.faces, {}, scale);
  ASSERT_TRUE(boxes);
  const std::uint32_t width = page_side_pixels(after.laid.page_width, scale);
  const std::uint32_t height = page_side_pixels(after.laid.page_height, scale);
  // The boxes may overlap, and adding up their areas would count shared pixels twice. The cover is
  // free of overlap and cut to the page, so its area is the number of pixels repainted.
  const std::vector<PixelBox> cover =
      disjoint_cover(*boxes, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 32, 8);
  // An eighth of the page is a loose bound: it allows for the rest of the paragraph moving along,
  // but not for a repaint of most of the page.
  EXPECT_LT(box_pixels(cover), std::size_t{width} * height / 8) << "a letter repainted much of the page";
}

TEST(PageRepaint, PicturesOrChangedHeadersRepaintTheWholePage) {
  const LaidPage before = lay_out(kEdits[0].before);
  const LaidPage after = lay_out(kEdits[0].after);
  velm_layout::LayoutPage with_picture = after.laid.pages[0];
  // A single picture on the new page is enough to rule out a partial repaint, even though the text
  // edit alone would allow one.
  with_picture.images.push_back(velm_layout::PlacedImage{1, 100, 100, 500, 500, 0});
  const PageMarks marks{before.laid.pages[0], {}};
  EXPECT_FALSE(page_changed_boxes(marks, with_picture, {}, after.faces, {}, 0.1f));
  const std::vector<velm_layout::PlacedHfBox> header{velm_layout::PlacedHfBox{}};
  // The body is the same page on both sides here, so the added header is the only difference and
  // must by itself ask for the whole page.
  EXPECT_FALSE(page_changed_boxes(marks, before.laid.pages[0], header, after.faces, {}, 0.1f));
}

TEST(DisjointCover, CoversEveryBoxOnceWithinTheFrame) {
  // The first two boxes share 30 to 40 across and 10 to 20 down. The third sticks out at the top
  // left and keeps 3 by 3 pixels; the fourth is cut to 90..100 by 90..96, as the frame is 100 by
  // 96.
  const std::vector<PixelBox> boxes{{5, 5, 40, 20}, {30, 10, 70, 30}, {-10, -10, 3, 3}, {90, 90, 200, 200}};
  const std::int32_t width = 100;
  const std::int32_t height = 96;
  const std::vector<PixelBox> cover = disjoint_cover(boxes, width, height, 32, 8);
  // One counter per pixel of the frame, raised by each cover box that contains the pixel. Upper
  // box edges are exclusive.
  std::vector<int> hits(static_cast<std::size_t>(width * height), 0);
  for (const PixelBox& b : cover) {
    EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= width && b.y1 <= height);
    for (std::int32_t y = b.y0; y < b.y1; ++y)
      for (std::int32_t x = b.x0; x < b.x1; ++x) ++hits[static_cast<std::size_t>(y * width + x)];
  }
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const int n = hits[static_cast<std::size_t>(y * width + x)];
      EXPECT_LE(n, 1) << x << "," << y << " is covered twice";
      const bool wanted = std::ranges::any_of(
          boxes, [&](const PixelBox& b) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; });
      // The cover may take in pixels that no box asked for, so these are held only to the limit of
      // one hit; a pixel inside a box needs exactly one.
      if (wanted) {
        EXPECT_EQ(n, 1) << x << "," << y << " is not covered";
      }
    }
  }
}

}  // namespace
}  // namespace viewer::render
