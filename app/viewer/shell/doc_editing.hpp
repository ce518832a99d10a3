#pragma once
// The least editing the document view needs: typing at the caret, deleting
// around it, new paragraphs, and moving the caret by character and line.

#include <string_view>

#include "viewer/shell/open_document.hpp"

namespace viewer::shell {

enum class CaretMove : std::uint8_t { Left, Right, Up, Down, LineStart, LineEnd };

// Each returns true when the document changed.
bool type_text(DocState& doc, std::string_view text);
bool delete_backward(DocState& doc);
bool delete_forward(DocState& doc);
bool break_paragraph(DocState& doc);

// Moves the caret on the current layout; false when it stayed.
bool move_caret(DocState& doc, CaretMove move);

}  // namespace viewer::shell
