#pragma once
// Where two layouts of one document differ, for the tests that compare a
// relayout with a full layout: the first lists of the output model that
// differ, named; empty exactly when the layouts are equal.

#include <algorithm>
#include <sstream>
#include <string>

#include "velm_layout/doc_layout.hpp"

namespace layout_test {

inline std::string layout_difference(const velm_layout::DocLayout& a, const velm_layout::DocLayout& b) {
  std::ostringstream out;
  if (a.pages.size() != b.pages.size()) out << "pages " << a.pages.size() << " vs " << b.pages.size() << "; ";
  for (std::size_t i = 0; i < std::min(a.pages.size(), b.pages.size()); ++i) {
    if (!(a.pages[i] == b.pages[i])) {
      out << "page " << i << " content; ";
      break;
    }
  }
  if (a.lines != b.lines) out << "lines " << a.lines.size() << " vs " << b.lines.size() << "; ";
  if (a.list_markers != b.list_markers) out << "markers; ";
  if (a.cell_boxes != b.cell_boxes) out << "cells; ";
  if (a.blocks.size() != b.blocks.size()) {
    out << "blocks " << a.blocks.size() << " vs " << b.blocks.size() << "; ";
  } else {
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
      if (!(a.blocks[i] == b.blocks[i])) {
        out << "block " << i << "; ";
        break;
      }
    }
  }
  if (a.section_first_pages != b.section_first_pages) out << "section first pages; ";
  if (a.sections != b.sections) out << "sections; ";
  if (a.has_checkboxes != b.has_checkboxes || a.page_width != b.page_width ||
      a.page_height != b.page_height) {
    out << "page size or check boxes; ";
  }
  std::string difference = out.str();
  if (difference.empty() && !(a == b)) difference = "other fields";
  return difference;
}

}  // namespace layout_test
