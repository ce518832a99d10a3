// Header and footer boxes: laid out once per part and width with the flow
// that measured their space, placed at the header distance and above the
// footer distance, inherited by sections that name no part of their own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "page_fixture.hpp"
#include "velm_layout/hf_claim.hpp"
#include "velm_layout/hf_marks.hpp"

namespace velm_layout {
namespace {

using layout_test::part;

std::string marked_paragraph(std::string_view text) {
  return "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"300\" w:lineRule=\"exact\"/></w:pPr>"
         "<w:r><w:t>" +
         std::string(text) + "</w:t></w:r></w:p>";
}

HeaderFooterPart hf_part(std::string_view root, std::string_view rel, std::string_view children) {
  return HeaderFooterPart{
      std::string(root), {std::string(rel)}, layout_test::read_hf(part(root, children)), nullptr};
}

SectionLayout section(std::optional<std::string> header, std::optional<std::string> footer,
                      float margin_left = 1440) {
  SectionLayout s;
  s.header_rel = std::move(header);
  s.footer_rel = std::move(footer);
  s.margin_left = margin_left;
  s.header_dist = 500;
  s.footer_dist = 400;
  return s;
}

TEST(HfMarks, BoxesPlacedAtTheDistancesAndSharedAcrossPages) {
  LayoutParts parts;
  parts.headers = {hf_part("hdr", "rIdH", marked_paragraph("Head"))};
  const std::string table = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
                            marked_paragraph("cell") + "</w:tc></w:tr></w:tbl>";
  parts.footers = {hf_part("ftr", "rIdF", marked_paragraph("Foot") + table)};
  DocLayout layout;
  layout.pages.resize(4);
  // The second section names nothing and keeps the first's parts; the third
  // is narrower, so its boxes are laid out again.
  layout.sections = {section("rIdH", "rIdF"), section(std::nullopt, std::nullopt),
                     section(std::nullopt, std::nullopt, 3000)};
  layout.section_first_pages = {0, 1, 3};

  LayoutContext ctx = layout_test::context();
  const PageHeaderFooters pages = layout_header_footers(ctx, layout, parts);
  ASSERT_EQ(pages.size(), 4u);
  for (const auto& boxes : pages) ASSERT_EQ(boxes.size(), 2u);
  const PlacedHfBox& header = pages[0][0];
  const PlacedHfBox& footer = pages[0][1];
  EXPECT_EQ(header.kind, HfKind::Header);
  EXPECT_EQ(header.x, 1440);
  EXPECT_EQ(header.y, 500);
  EXPECT_EQ(header.box->height, 300);
  EXPECT_FALSE(header.box->marks.glyphs.empty());
  // The box is as tall as the space the claim measured for it.
  const float footer_height =
      hf_part_height(ctx, parts.footers[0].part, section_text_width(layout.sections[0]));
  EXPECT_EQ(footer.box->height, footer_height);
  EXPECT_GT(footer_height, 300);
  EXPECT_EQ(footer.kind, HfKind::Footer);
  EXPECT_EQ(footer.y, 16838 - 400 - footer_height);
  // The table's text sits below the paragraph before it.
  float lowest = 0;
  for (const PositionedGlyph& glyph : footer.box->marks.glyphs) lowest = std::max(lowest, glyph.y);
  EXPECT_GT(lowest, 300);

  EXPECT_EQ(pages[1][0].box, header.box);
  EXPECT_EQ(pages[2][1].box, footer.box);
  EXPECT_NE(pages[3][0].box, header.box);
  EXPECT_EQ(pages[3][0].x, 3000);
  // Claiming the space and drawing the boxes take the one record the part
  // was read into, whatever the widths it is laid out at.
  EXPECT_EQ(footer.box->part, parts.footers[0].part);
  EXPECT_EQ(pages[3][0].box->part, header.box->part);

  const LayoutPage moved = placed_marks(header);
  ASSERT_EQ(moved.glyphs.size(), header.box->marks.glyphs.size());
  EXPECT_EQ(moved.glyphs[0].x, header.box->marks.glyphs[0].x + 1440);
  EXPECT_EQ(moved.glyphs[0].y, header.box->marks.glyphs[0].y + 500);
}

// A floating picture at the margin's left edge, 400 twips below its
// paragraph's top, 800 x 400 twips.
std::string floating_picture_part(std::string_view embed) {
  return "<w:hdr " + std::string(layout_test::kWordNamespaceDecl) +
         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">" +
         marked_paragraph("Head") +
         "<w:p><w:r><w:drawing><wp:anchor simplePos=\"0\" relativeHeight=\"7\" behindDoc=\"0\" locked=\"0\" "
         "layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"margin\"><wp:posOffset>0</wp:posOffset></wp:positionH>"
         "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>254000</wp:posOffset></wp:positionV>"
         "<wp:extent cx=\"508000\" cy=\"254000\"/><wp:wrapNone/><wp:docPr id=\"1\" name=\"P\"/><a:graphic>"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:blipFill><a:blip r:embed=\"" +
         std::string(embed) +
         "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p></"
         "w:hdr>";
}

TEST(HfMarks, FloatingPicturesArePlacedForEachSection) {
  auto media = std::make_shared<MediaMap>();
  media->emplace("rIdPic", std::make_shared<const std::vector<std::uint8_t>>(4, 0));
  LayoutParts parts;
  parts.headers = {
      HeaderFooterPart{"hdr", {"rIdH"}, layout_test::read_hf(floating_picture_part("rIdPic")), media},
      HeaderFooterPart{
          "hdr", {"rIdUnknownPicture"}, layout_test::read_hf(floating_picture_part("rIdGone")), media}};
  DocLayout layout;
  layout.pages.resize(3);
  // Same text width, other margins: one box, the picture placed for each.
  layout.sections = {section("rIdH", std::nullopt), section(std::nullopt, std::nullopt, 2000),
                     section("rIdUnknownPicture", std::nullopt)};
  layout.sections[1].margin_right = 880;
  layout.section_first_pages = {0, 1, 2};
  LayoutContext ctx = layout_test::context();
  const PageHeaderFooters pages = layout_header_footers(ctx, layout, parts);
  ASSERT_EQ(pages[0].size(), 1u);
  ASSERT_EQ(pages[1].size(), 1u);
  EXPECT_EQ(pages[0][0].box, pages[1][0].box);
  ASSERT_EQ(pages[0][0].anchored.size(), 1u);
  const PlacedImage& first = pages[0][0].anchored[0];
  // The picture's paragraph starts 300 twips into the box, at 500.
  EXPECT_EQ(first, (PlacedImage{first.drawing_id, 1440, 500 + 300 + 400, 800, 400, 7}));
  ASSERT_EQ(pages[1][0].anchored.size(), 1u);
  EXPECT_EQ(pages[1][0].anchored[0].x, 2000);
  const LayoutPage moved = placed_marks(pages[0][0]);
  ASSERT_EQ(moved.images.size(), 1u);
  EXPECT_EQ(moved.images[0], first);
  // A picture the part's relationships do not hold is left out.
  ASSERT_EQ(pages[2].size(), 1u);
  EXPECT_TRUE(pages[2][0].anchored.empty());
}

TEST(HfMarks, PagesWithoutPartsGetNoBoxes) {
  DocLayout layout;
  layout.pages.resize(2);
  layout.sections = {section("rIdMissing", std::nullopt)};
  layout.section_first_pages = {0};
  LayoutParts parts;
  parts.headers = {hf_part("hdr", "rIdH", marked_paragraph("Head")), hf_part("hdr", "rIdEmpty", "<w:p/>")};
  LayoutContext ctx = layout_test::context();
  for (const auto& boxes : layout_header_footers(ctx, layout, parts)) EXPECT_TRUE(boxes.empty());
  // A part that draws nothing gives no box either.
  layout.sections[0].header_rel = "rIdEmpty";
  for (const auto& boxes : layout_header_footers(ctx, layout, parts)) EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(layout_header_footers(ctx, layout, LayoutParts{}).size(), 2u);
}

TEST(HfMarks, PageSectionIsTheOneThePageStartsIn) {
  DocLayout layout;
  layout.sections = {section(std::nullopt, std::nullopt), section(std::nullopt, std::nullopt),
                     section(std::nullopt, std::nullopt)};
  layout.sections[1].continuous = true;
  layout.section_first_pages = {0, 1, 3};
  struct Case {
    std::uint64_t page;
    std::size_t section;
  };
  // The continuous section starting on page 1 leaves that page to section 0.
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{9, 2}}) {
    EXPECT_EQ(page_section(layout, c.page), c.section) << c.page;
  }
  layout.section_first_pages.resize(1);  // fewer first pages than sections
  EXPECT_EQ(page_section(layout, 5), 0u);
}

}  // namespace
}  // namespace velm_layout
