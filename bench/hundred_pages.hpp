#pragma once
// The generated document the editing benchmarks work on.

#include <string>

namespace bench_doc {

// About 100 pages: 600 paragraphs of about 80 words, every fifth with two
// formatted runs and a bookmark.
inline std::string hundred_pages() {
  std::string body;
  const std::string words =
      "The quick brown fox jumps over the lazy dog while the editor keeps every byte it did not touch. ";
  for (int p = 0; p < 600; ++p) {
    std::string text;
    for (int i = 0; i < 5; ++i) text += words;
    if (p % 5 == 0) {
      body += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>" +
              text.substr(0, 200) + "</w:t></w:r><w:bookmarkStart w:id=\"" + std::to_string(p) +
              "\" w:name=\"b" + std::to_string(p) + "\"/><w:r><w:t xml:space=\"preserve\">" +
              text.substr(200) + "</w:t></w:r><w:bookmarkEnd w:id=\"" + std::to_string(p) + "\"/></w:p>";
    } else {
      body += "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
    }
  }
  return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "<w:sectPr/></w:body></w:document>";
}

}  // namespace bench_doc
