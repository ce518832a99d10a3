#pragma once
// One corpus file of the format oracle: up to five regions chosen by fixed
// rules, each checked with the character marks and, on another fresh copy,
// with the fixed paragraph properties.

#include <filesystem>
#include <string_view>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/para_props.hpp>

#include "viewer/oracles/fmt_oracle/fmt_check.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

// The regions of a document, in check order.
std::vector<FmtScenario> fmt_scenarios(const velm_doc::Doc& doc);

// The paragraph properties every region gets, and what must read back: the
// paragraph's own numbering kept, and the heading style the document names
// for level 2 (a document may call it "2", "Titre2"...; "Heading2" when it
// has no style table or no such style).
velm_doc::ParaPropsEdit fmt_oracle_para_edit();
velm_doc::ParaProps fmt_expected_para_props(const std::optional<velm_doc::ParaProps>& unedited,
                                            std::string heading_id = "Heading2");
// The id of the level-2 heading style in the document's style table.
std::string fmt_heading_id(const velm_doc::Doc& doc);

// "ParaAttrsRead { style: …, jc: …, … }".
std::string para_props_debug(const velm_doc::ParaProps& props);

FmtFileReport fmt_oracle_check_file(const std::filesystem::path& root, std::string_view path, bool mutant);

// The job: paths leaving the corpus refused, a fault becomes the "PANIC" line.
FmtFileReport fmt_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry, bool mutant);
FmtFileReport fmt_report_panicked(std::string line);

}  // namespace viewer::oracles
