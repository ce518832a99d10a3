#pragma once
// What a page is laid out with where the file does not say.

#include <cstdint>

namespace velm_wml {

// A page margin a section does not give (no w:pgMar, a side missing or
// unreadable, a body without section properties): one inch, in twips, as
// the layout lays the page and the model reads it.
inline constexpr std::int32_t kDefaultPageMargin = 1440;

}  // namespace velm_wml
