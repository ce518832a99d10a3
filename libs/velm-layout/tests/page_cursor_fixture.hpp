#pragma once
// A cursor on one empty page, for the tests and benchmarks that flow blocks
// without a whole document's page set-up. Needs no test framework, so the
// benchmarks include it too.

#include "velm_layout/cursor_page.hpp"

namespace layout_test {

// The body's top and bottom and the text area's left edge and width, in
// twips; the defaults are a letter page with one-inch margins.
struct OnePage {
  float top = 1440;
  float bottom = 14400;
  float text_left = 1440;
  float text_width = 9360;
};

inline velm_layout::PageCursor cursor_on_page(const OnePage& page = {}) {
  velm_layout::PageCursor cursor;
  cursor.pages.emplace_back();
  cursor.geometry.top = cursor.geometry.y = page.top;
  cursor.geometry.bottom = cursor.geometry.base_bottom = page.bottom;
  cursor.text_left = page.text_left;
  cursor.text_width = page.text_width;
  return cursor;
}

}  // namespace layout_test
