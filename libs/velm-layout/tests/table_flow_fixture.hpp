#pragma once
// Fixtures of the table flow tests: tables read through the document model,
// and a stand-in paragraph flow whose lines are a known 276 twips each, one
// per line of the paragraph's plain text, drawn as one rectangle per line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "document_fixture.hpp"
#include "page_cursor_fixture.hpp"
#include "velm_layout/box_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace table_flow_test {

inline constexpr float kLine = 276.0f;

using LoadedBody = layout_test::Document;

inline std::unique_ptr<LoadedBody> load_body(std::string_view body) {
  return layout_test::load_document(body);
}

// The body's table number `which`.
inline const velm_wml::WmlTable& table_in(const LoadedBody& body, std::size_t which = 0) {
  for (const auto& [position, block] : body.doc.body->blocks) {
    if (const auto* t = std::get_if<velm_wml::WmlTable>(&block)) {
      if (which-- == 0) return *t;
    }
  }
  ADD_FAILURE() << "no table";
  static const velm_wml::WmlTable empty;
  return empty;
}

// A paragraph whose plain text has `lines` lines ("x" separated by breaks).
inline std::string para(int lines = 1) {
  std::string xml = "<w:p><w:r>";
  for (int i = 0; i < lines; ++i) xml += i == 0 ? "<w:t>x</w:t>" : "<w:br/><w:t>x</w:t>";
  return xml + "</w:r></w:p>";
}

inline std::string cell(std::string_view tc_pr, std::string_view content) {
  return std::string("<w:tc><w:tcPr>") + std::string(tc_pr) + "</w:tcPr>" + std::string(content) + "</w:tc>";
}

inline std::string row(std::string_view tr_pr, std::string_view cells) {
  return std::string("<w:tr><w:trPr>") + std::string(tr_pr) + "</w:trPr>" + std::string(cells) + "</w:tr>";
}

inline std::string table(std::string_view tbl_pr, std::string_view grid, std::string_view rows) {
  return std::string("<w:tbl><w:tblPr>") + std::string(tbl_pr) + "</w:tblPr><w:tblGrid>" + std::string(grid) +
         "</w:tblGrid>" + std::string(rows) + "</w:tbl>";
}

class StandInFlow : public velm_layout::CellParagraphFlow {
 public:
  struct Call {
    float x = 0;
    float width = 0;
    float y = 0;
    std::optional<std::uint64_t> key;
  };
  std::vector<Call> calls;
  // Items by paragraph node; other paragraphs give one text item per line.
  std::vector<std::pair<velm_xmltree::NodeId, std::vector<velm_layout::InlineItem>>> items;

  static int lines_of(const velm_wml::WmlParagraph& paragraph) {
    std::string text;
    velm_wml::inline_plain_text(paragraph.items, text);
    int lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
  }

  float flow_paragraph_in_box(const velm_xmltree::XmlTree&, const velm_wml::WmlParagraph& paragraph,
                              velm_layout::LayoutPage& out, velm_layout::PrevParaSpacing& spacing,
                              std::optional<std::uint64_t> para_key, float x, float width, float y,
                              std::vector<velm_layout::LineBox>& lines, velm_numbering::ListCounters&,
                              std::vector<velm_layout::LineSpan>* spans = nullptr) override {
    calls.push_back({x, width, y, para_key});
    spacing.present = true;
    const int count = lines_of(paragraph);
    for (int i = 0; i < count; ++i) {
      out.rects.push_back(
          velm_layout::FillRect{.has_color = 1, .color = 0x123456, .x = x, .y = y, .w = width, .h = kLine});
      if (para_key) {
        velm_layout::LineBox line;
        line.para_key = *para_key;
        line.x0 = x;
        line.x1 = x + width;
        line.empty_caret_x = x;
        line.top = y;
        line.height = kLine;
        lines.push_back(line);
      }
      if (spans != nullptr) spans->push_back({y, y + kLine});
      y += kLine;
    }
    return y;
  }

  std::vector<velm_layout::InlineItem> paragraph_inline_items(
      const velm_wml::WmlParagraph& paragraph) override {
    for (const auto& [node, list] : items) {
      if (node == paragraph.node) return list;
    }
    return {};
  }
};

// Content rectangles the stand-in drew (told from borders by their colour).
inline std::vector<velm_layout::FillRect> content_rects(const velm_layout::LayoutPage& page) {
  std::vector<velm_layout::FillRect> rects;
  for (const auto& r : page.rects) {
    if (r.has_color) rects.push_back(r);
  }
  return rects;
}

inline std::vector<velm_layout::FillRect> border_rects(const velm_layout::LayoutPage& page) {
  std::vector<velm_layout::FillRect> rects;
  for (const auto& r : page.rects) {
    if (!r.has_color) rects.push_back(r);
  }
  return rects;
}

// A cursor on one empty page with a body from `top` to `bottom` and a text
// area from x 1440, 9000 wide.
inline velm_layout::PageCursor cursor_on_page(float top, float bottom) {
  return layout_test::cursor_on_page({.top = top, .bottom = bottom, .text_left = 1440, .text_width = 9000});
}

}  // namespace table_flow_test
