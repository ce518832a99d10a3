#pragma once
// Whether a paragraph's inline items hold a check box: word counts count one
// as a word, and layout draws check boxes in the look of the text beside them.

#include <cstdint>
#include <utility>
#include <vector>

#include "velm_wml/model.hpp"

namespace velm_wml {

// A form or content-control check box among `items` or inside their
// hyperlinks.
bool holds_check_box(const std::vector<std::pair<std::uint32_t, WmlInline>>& items);

}  // namespace velm_wml
