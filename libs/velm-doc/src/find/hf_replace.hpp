#pragma once
// Replacing matches in header and footer parts as byte edits of their XML
// texts, so that everything around the replaced chars stays as it was.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_doc/find.hpp>
#include <velm_doc/hf_parts.hpp>

namespace velm_doc::detail {

struct HfReplacePass {
  std::size_t replaced = 0;
  std::size_t skipped = 0;
  // (part name, new text) of every part that changed.
  std::vector<std::pair<std::string, std::string>> changed;
};

HfReplacePass replace_in_parts(const HfParts& parts, const velm_find::FindQuery& query,
                               std::string_view replacement, bool keep_case);

// The source with the edits applied; none when two edits overlap or one
// lies outside the source.
std::optional<std::string> apply_text_edits(std::string_view source, std::vector<TextEdit> edits);

}  // namespace velm_doc::detail
