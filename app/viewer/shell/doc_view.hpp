#pragma once
// What the shell keeps beside the open document for painting it.

#include <cstdint>
#include <string>

#include "velm_layout/hf_marks.hpp"
#include "viewer/render/face_map.hpp"
#include "viewer/render/page_drawings.hpp"

namespace viewer::shell {

// What the shell keeps beside the open document: the painters' inputs
// (headers and footers of every page, pictures, font faces), which follow
// the layout, the document's number among those opened in this run, and the
// package's main part name for recovery copies.
struct DocView {
  velm_layout::PageHeaderFooters header_footers;
  render::PageDrawings drawings;
  render::FaceMap faces;
  std::uint64_t document_number = 0;
  std::string main_part = "word/document.xml";
};

}  // namespace viewer::shell
