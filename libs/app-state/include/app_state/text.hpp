#pragma once
// Turning outside bytes (file names, paths) into text.

#include <string>
#include <string_view>

namespace app_state {

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by one
// U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace app_state
