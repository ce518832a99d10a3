/*
 * Builds the XML and the queries that the tests search with: one-run paragraphs are joined into a
 * body, which a header part wraps in a root declaring the w and mc prefixes.
 */
#pragma once
// Fixtures of the find and replace tests: header parts, one-run paragraphs
// and queries.

#include <string>
#include <string_view>

#include <velm_find/matcher.hpp>

namespace doc_test {

inline constexpr std::string_view kHeaderOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">";

inline std::string header(std::string_view body) {
  return std::string(kHeaderOpen) + std::string(body) + "</w:hdr>";
}

// The text goes in unescaped, so a caller who wants an ampersand passes its entity.
inline std::string p(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

inline velm_find::FindQuery query(std::string needle, bool ignore_marks = false) {
  velm_find::FindQuery q;
  q.needle = std::move(needle);
  q.ignore_marks = ignore_marks;
  return q;
}

}  // namespace doc_test
