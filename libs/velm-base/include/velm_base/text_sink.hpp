#pragma once
// Where a writer gives its text, a piece at a time, when the whole text need
// not be held at once (a part deflated while it is written).

#include <functional>
#include <string_view>

namespace velm_base {

using TextSink = std::function<void(std::string_view)>;

}  // namespace velm_base
