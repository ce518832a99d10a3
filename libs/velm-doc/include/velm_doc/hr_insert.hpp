#pragma once
// Horizontal rules: a paragraph's bottom border, made from a typed pattern
// ("---" and the like, then Enter) or given to the paragraphs of a range.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <velm_doc/doc.hpp>

namespace velm_doc {

inline constexpr std::uint8_t kNoHrPattern = 6;

enum class HrInsertResult : std::uint8_t { OtherContainer = 0, SectionBreak = 1, NotFound = 2, Done = 3 };

// 0 to 5 for three or more of one of - = _ * ~ #, else 6.
std::uint8_t hr_pattern_of_text(std::string_view text);

// The pattern paragraph `para` goes; the paragraph before it gets the rule.
HrInsertResult insert_hr(Doc& doc, std::size_t para, std::uint8_t preset);
// 2 when the range does not resolve or nothing was changed, else 3.
std::uint8_t set_hr_style(Doc& doc, TextPos a, TextPos b);

}  // namespace velm_doc
