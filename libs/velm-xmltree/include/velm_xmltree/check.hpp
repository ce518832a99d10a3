#pragma once
// The namespace well-formedness check run on every written XML part.

#include <optional>
#include <string>
#include <string_view>

namespace velm_xmltree {

// None when the part is well-formed and namespace well-formed; otherwise the
// (Vietnamese) message of the first problem in document order. Reads the
// bytes once with the pull reader; builds no tree. A second top-level element
// is refused as malformed.
std::optional<std::string> check_ns_wellformed(std::string_view bytes);

}  // namespace velm_xmltree
