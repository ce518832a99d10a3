#pragma once
// Paragraphs of inline items in one fixed installed face (DejaVu Sans at
// 12 pt) for the line building tests, and widths measured the way line
// building measures them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_fonts_fixture.hpp"
#include "velm_layout/line.hpp"

namespace layout_test {

inline constexpr std::string_view kLineFamily = "DejaVu Sans";
inline constexpr std::uint32_t kLineSize = 24;

inline velm_layout::RunProps line_props(bool bold = false) {
  velm_layout::RunProps props = request(std::string(kLineFamily), velm_layout::ScriptClass::Other, bold);
  props.render_size = kLineSize;
  props.nominal_size = kLineSize;
  return props;
}

// Text cut into word and space items from character `position` on.
inline std::uint32_t add_text(std::vector<velm_layout::InlineItem>& items, std::string_view text,
                              std::uint32_t position = 0, const velm_layout::RunProps& props = line_props()) {
  return velm_layout::push_text_pieces(props, std::nullopt, items, position, text);
}

inline std::vector<velm_layout::InlineItem> text_items(std::string_view text) {
  std::vector<velm_layout::InlineItem> items;
  add_text(items, text);
  return items;
}

inline velm_layout::LineFrame frame_of(float width) {
  velm_layout::LineFrame frame;
  frame.width = width;
  frame.first_width = width;
  return frame;
}

struct Lines {
  velm_layout::LayoutFonts fonts = system_fonts();
  float default_tab_stop = 720;
  std::vector<velm_layout::FloatAnchorPos> anchors;

  std::vector<velm_layout::LineRow> build(const std::vector<velm_layout::InlineItem>& items,
                                          const velm_layout::LineFrame& frame, bool squeeze = false,
                                          const std::vector<velm_layout::TabStop>& tabs = {},
                                          float tab_origin = 0, float tab_limit = 100000) {
    velm_layout::LineParagraph paragraph;
    paragraph.items = items;
    paragraph.defaults = line_props();
    paragraph.tab_origin = tab_origin;
    paragraph.tab_limit = tab_limit;
    paragraph.tabs = tabs;
    paragraph.squeeze = squeeze;
    return velm_layout::build_lines({fonts, default_tab_stop}, paragraph, frame, anchors);
  }

  // The width line building gives one text item.
  float width_of(std::string_view text, const velm_layout::RunProps& props = line_props()) {
    std::vector<velm_layout::InlineItem> items;
    velm_layout::push_text_piece(props, std::nullopt, items, 0, text == " ", velm_layout::ScriptClass::Other,
                                 std::string(text));
    const auto rows = build(items, frame_of(1e7f));
    return rows.front().pieces.empty() ? 0.0f : rows.front().pieces.front().width;
  }
};

// The texts of a row's pieces joined.
inline std::string row_text(const velm_layout::LineRow& row) {
  std::string text;
  for (const auto& piece : row.pieces) text += piece.text;
  return text;
}

#define REQUIRE_LINE_FONT() \
  if (!layout_test::installed(layout_test::kLineFamily)) GTEST_SKIP() << "DejaVu Sans not installed"

}  // namespace layout_test
