#pragma once
// The defaults oracle's check of one document: the fixed defaults applied
// must give every section the new page and change nothing else of the main
// part, read back from the styles, undo and redo exactly, be a no-op the
// second time and survive a save.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_doc/defaults.hpp>
#include <velm_wml/model.hpp>

#include "viewer/doc_state/load.hpp"

namespace viewer::oracles {

struct DefaultsReport {
  std::vector<std::string> failures;
  std::uint32_t files = 0;
  std::uint32_t skip_parse = 0;
  std::uint32_t skip_styles = 0;
  std::uint32_t applied = 0;
  std::uint32_t headings_patched = 0;
  std::uint32_t headings_created = 0;
  std::uint32_t sections_matched = 0;
  std::uint32_t multi_section_files = 0;
};

// One section-properties element of a main part text: its byte span
// [start, end) and what it holds.
struct SectSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  velm_wml::WmlPgSz pg_sz;  // all absent without a pgSz
  velm_wml::WmlPgMar pg_mar;
  bool has_pg_sz = false;
  bool has_pg_mar = false;
};

// Every sectPr of the body (in paragraph properties and the body's own),
// sorted by start; none when the text does not read as a document with a body.
std::optional<std::vector<SectSpan>> all_sect_spans(std::string_view document_xml);
// The body's own (last) sectPr.
std::optional<SectSpan> body_sect_span(std::string_view document_xml);
// A length's text as the file holds it; the oracle checks written bytes.
std::optional<std::string> text_of(const std::optional<velm_wml::WmlMeasure>& measure);

// The defaults this oracle and `--defaults-emit` apply.
velm_doc::DefaultsRequest defaults_fixture();

// "styles: {}" around a styles part's load error.
std::string styles_error_text(std::string_view error);

void defaults_oracle_check_file(const doc_state::LoadedDocx& view, std::string_view path,
                                DefaultsReport& report);

}  // namespace viewer::oracles
