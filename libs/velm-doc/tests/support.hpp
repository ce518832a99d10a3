#pragma once
// Shared helpers of the editing document tests: fixture documents, corpus
// packages and a plain dump of the slots.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velm_doc/doc.hpp>
#include <velm_doc/list_types.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_opc/package.hpp>
#include <velm_test_support/corpus.hpp>
#include <velm_test_support/package.hpp>
#include <velm_test_support/word_fixture.hpp>

namespace doc_test {

// A main part whose body holds `body`.
inline std::string document(std::string_view body) { return velm_test_support::word_document(body); }

inline velm_doc::Doc load(std::string_view body) {
  auto doc = velm_doc::doc_from_xml(document(body));
  if (!doc) {
    ADD_FAILURE() << "fixture does not load: " << velm_wml::display(doc.error());
    return velm_doc::Doc{};
  }
  return std::move(*doc);
}

// Texts of every paragraph in order.
inline std::vector<std::string> texts(const velm_doc::Doc& doc) {
  const std::size_t n = velm_doc::para_count(doc);
  return n == 0 ? std::vector<std::string>{} : velm_doc::para_texts_range(doc, 0, n - 1);
}

inline std::vector<std::filesystem::path> corpus_docx() {
  return velm_test_support::corpus_files("docx", {".docx"});
}

using velm_test_support::open_package;

// A part's text, or none when the file is not a package, lacks the part or
// the part does not read.
inline std::optional<std::string> package_part(const std::filesystem::path& file, std::string_view name) {
  const auto archive = open_package(file);
  if (!archive) return std::nullopt;
  return velm_test_support::package_part_text(*archive, name);
}

// The main document part of a corpus package, or none.
inline std::optional<std::string> main_part(const std::filesystem::path& file) {
  return package_part(file, "word/document.xml");
}

}  // namespace doc_test

namespace doc_test {

// The saved body's content, between the body tags.
inline std::string saved_body(const velm_doc::Doc& doc);

// Occurrences of `needle` in `text`.
inline std::size_t count_of(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// The first numbered list template.
inline constexpr velm_doc::TemplateChoice kNumbered1{velm_doc::ListFamily::Numbered, 1};

// A paragraph made in the session, holding `text`.
inline velm_wml::WmlParagraph new_para(std::string_view text) {
  velm_wml::WmlParagraph para;
  velm_doc::para_insert_str(para, 0, text, std::nullopt);
  return para;
}

}  // namespace doc_test

#include <velm_doc/serialize.hpp>

inline std::string doc_test::saved_body(const velm_doc::Doc& doc) {
  const std::string text = velm_doc::doc_to_xml(doc);
  const auto open = text.find("<w:body>");
  const auto close = text.rfind("</w:body>");
  if (open == std::string::npos || close == std::string::npos) return text;
  return text.substr(open + 8, close - open - 8);
}
