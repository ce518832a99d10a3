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

// The same check, also refusing what `parse_xml` refuses (a part of 4 GiB or
// more, elements nested past `max_open_elements`), in the same single pass:
// None exactly when `parse_xml` reads the bytes and `check_ns_wellformed`
// finds nothing, without building the tree.
std::optional<std::string> check_parse_and_ns(std::string_view bytes);

}  // namespace velm_xmltree
