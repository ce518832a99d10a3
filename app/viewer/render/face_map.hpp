#pragma once
// The faces a layout used, by the font key its glyphs carry.

#include <string>
#include <unordered_map>

#include <fonts/font_db.hpp>

namespace viewer::render {

using FaceMap = std::unordered_map<std::string, fonts::SharedFontFace>;

}  // namespace viewer::render
