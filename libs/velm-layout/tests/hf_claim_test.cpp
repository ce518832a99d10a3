// Header and footer heights: content controls opened, framed paragraphs
// skipped, the trailing space of the last block, and one measurement per
// part record and width.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <velm_wml/header_footer.hpp>

#include "page_fixture.hpp"
#include "velm_layout/hf_claim.hpp"

namespace velm_layout {
namespace {

using layout_test::part;

constexpr std::string_view kLine =
    "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"300\" w:lineRule=\"exact\"/>";

std::string line_paragraph(std::string_view text, std::string_view more_ppr = "") {
  return "<w:p><w:pPr>" + std::string(more_ppr) + std::string(kLine) + "</w:pPr><w:r><w:t>" +
         std::string(text) + "</w:t></w:r></w:p>";
}

float height(std::string_view bytes, float width = 9000) {
  LayoutContext ctx = layout_test::context();
  return hf_part_height(ctx, layout_test::read_hf(bytes), width);
}

BoxContentHeight measured(std::string_view bytes) {
  LayoutContext ctx = layout_test::context();
  const auto blocks = velm_wml::wml_read_header_footer(bytes);
  EXPECT_TRUE(blocks);
  if (!blocks) return {};
  return measure_hf_blocks(ctx, blocks->tree, blocks->blocks, 9000);
}

TEST(HfClaim, PartsThatMeasureNothing) {
  EXPECT_EQ(height("<w:hdr " + std::string(layout_test::kWordNamespaceDecl) + "/>"), 0);
  EXPECT_EQ(height("not xml <w:hdr"), 0);
  EXPECT_EQ(height(part("document", line_paragraph("x"))), 0);
  // A framed paragraph takes no room.
  EXPECT_EQ(height(part("hdr", line_paragraph("x", "<w:framePr w:w=\"500\" w:h=\"500\"/>"))), 0);
}

TEST(HfClaim, ContentControlsAreOpened) {
  const float plain = height(part("hdr", line_paragraph("x")));
  EXPECT_EQ(plain, 300);
  const std::string wrapped = "<w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent>" +
                              line_paragraph("x") + "</w:sdtContent></w:sdt>";
  EXPECT_EQ(height(part("hdr", wrapped)), plain);
  // Nested controls, and a prefix before the root.
  const std::string nested =
      "<w:sdt><w:sdtContent>" + wrapped + line_paragraph("y") + "</w:sdtContent></w:sdt>";
  EXPECT_EQ(height("<?xml version=\"1.0\"?><!-- a footer -->" + part("ftr", nested)), 600);
  // Text that merely looks like a control inside a run is text.
  EXPECT_EQ(height(part("hdr", line_paragraph("&lt;w:sdt&gt;"))), 300);
}

TEST(HfClaim, TrailingSpaceOfTheLastBlock) {
  const std::string table = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
                            line_paragraph("c") + "</w:tc></w:tr></w:tbl>";
  const BoxContentHeight after_table = measured(part("ftr", line_paragraph("a") + table));
  EXPECT_EQ(after_table.trailing, 0);
  EXPECT_GT(after_table.content, 300);
  const BoxContentHeight auto_after =
      measured(part("ftr",
                    "<w:p><w:pPr><w:spacing w:after=\"100\" w:afterAutospacing=\"1\" w:line=\"300\" "
                    "w:lineRule=\"exact\"/></w:pPr><w:r><w:t>z</w:t></w:r></w:p>"));
  EXPECT_EQ(auto_after.trailing, 280);
  EXPECT_EQ(auto_after.content, 300);
  EXPECT_EQ(measured(part("ftr", "")).trailing, 0);
}

TEST(HfClaim, OneMeasurementPerPartRecordAndWidth) {
  LayoutContext ctx = layout_test::context();
  const velm_wml::SharedHeaderFooter read = layout_test::read_hf(part("hdr", line_paragraph("x")));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->blocks.size(), 1u);
  EXPECT_EQ(hf_part_height(ctx, read, 9000), 300);
  EXPECT_EQ(hf_part_height(ctx, read, 9000), 300);
  EXPECT_EQ(ctx.hf_heights.size(), 1u);
  EXPECT_EQ(hf_part_height(ctx, read, 5000), 300);
  EXPECT_EQ(ctx.hf_heights.size(), 2u);
  // Measuring again after the formatting changed measures the same record.
  ctx.hf_heights.clear();
  EXPECT_EQ(hf_part_height(ctx, read, 9000), 300);
  // Another record is measured on its own.
  EXPECT_EQ(
      hf_part_height(ctx, layout_test::read_hf(part("hdr", line_paragraph("x") + line_paragraph("y"))), 9000),
      600);
  EXPECT_EQ(ctx.hf_heights.size(), 2u);
  // No part measures nothing; a part that does not read is an empty record.
  EXPECT_EQ(hf_part_height(ctx, nullptr, 9000), 0);
  EXPECT_FALSE(velm_wml::wml_read_header_footer("not xml <w:hdr"));
  const velm_wml::SharedHeaderFooter unreadable = layout_test::read_hf("not xml <w:hdr");
  ASSERT_TRUE(unreadable);
  EXPECT_TRUE(unreadable->blocks.empty());
}

// Edited parts leave their former records behind: the kept heights stay
// bounded, and a record measured again after they were let go keeps its
// height.
TEST(HfClaim, KeptHeightsStayBounded) {
  LayoutContext ctx = layout_test::context();
  const velm_wml::SharedHeaderFooter first = layout_test::read_hf(part("hdr", line_paragraph("x")));
  EXPECT_EQ(hf_part_height(ctx, first, 9000), 300);
  for (std::size_t i = 0; i < 2 * MeasuredParts::kMaxKept; ++i) {
    const auto edited =
        layout_test::read_hf(part("hdr", line_paragraph("x") + line_paragraph(std::to_string(i))));
    EXPECT_EQ(hf_part_height(ctx, edited, 9000), 600);
    EXPECT_LE(ctx.hf_heights.size(), MeasuredParts::kMaxKept);
  }
  EXPECT_EQ(hf_part_height(ctx, first, 9000), 300);
}

TEST(HfClaim, TraceLinesWhileAsked) {
  LayoutContext ctx = layout_test::context();
  setenv("O5_DBG_HF", "1", 1);
  testing::internal::CaptureStderr();
  hf_part_height(ctx, layout_test::read_hf(part("hdr", line_paragraph("x"))), 9000);
  const std::string trace = testing::internal::GetCapturedStderr();
  unsetenv("O5_DBG_HF");
  EXPECT_EQ(trace, "  HFPARA Δ=300 (y=300)\n");
}

}  // namespace
}  // namespace velm_layout
