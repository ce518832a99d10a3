#include "viewer/doc_state/save.hpp"

#include <expected>
#include <fstream>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <velm_base/debug_text.hpp>
#include <velm_doc/hf_parts.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/package.hpp>
#include <velm_xmltree/check.hpp>
#include <velm_xmltree/tree.hpp>

namespace viewer::doc_state {

namespace {

constexpr std::string_view kMainRelationships = "word/_rels/document.xml.rels";
constexpr std::string_view kRelationshipsContentType =
    "application/vnd.openxmlformats-package.relationships+xml";

struct OwnedPart {
  std::string name;
  std::string text;
  std::string content_type;  // new parts only
};

bool is_xml_name(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

std::optional<std::string> verify_written(const velm_opc::ZipArchive& saved, const OwnedPart& part) {
  auto read = velm_opc::read_part(saved, part.name);
  if (!read) return fmt::format("part {} missing after save", part.name);
  const std::string_view text = velm_opc::as_text(*read);
  if (text != part.text)
    return fmt::format("part {} reads back {} bytes, {} written", part.name, text.size(), part.text.size());
  if (!is_xml_name(part.name) && part.content_type.find("xml") == std::string::npos) return std::nullopt;
  auto tree = velm_xmltree::parse_xml(std::string(text));
  if (!tree) return fmt::format("{}: cannot parse: {}", part.name, velm_xmltree::display(tree.error()));
  if (auto complaint = velm_xmltree::check_ns_wellformed(text))
    return fmt::format("{}: {}", part.name, *complaint);
  return std::nullopt;
}

std::expected<velm_opc::ZipArchive, std::string> write_docx_package(const velm_doc::Doc& doc,
                                                                    const velm_opc::ZipArchive& package) {
  std::vector<OwnedPart> replaced{{"word/document.xml", velm_doc::doc_to_xml(doc), {}}};
  std::vector<OwnedPart> added;
  if (doc.numbering) {
    std::string numbering = doc.numbering->serialize();
    if (velm_opc::has_part(package, velm_doc::kNumberingPartName)) {
      replaced.push_back({std::string(velm_doc::kNumberingPartName), std::move(numbering), {}});
    } else {
      added.push_back({std::string(velm_doc::kNumberingPartName), std::move(numbering),
                       std::string(velm_doc::kNumberingContentType)});
      const auto existing = velm_opc::read_relationships(package, kMainRelationships);
      if (!existing) return std::unexpected(velm_opc::display(existing.error()));
      const std::string id = velm_opc::next_relationship_id(*existing, {});
      std::string rels_text;
      if (auto bytes = velm_opc::read_part(package, kMainRelationships))
        rels_text = velm_opc::as_text(*bytes);
      OwnedPart rels{std::string(kMainRelationships),
                     velm_opc::write_relationships(rels_text, id, velm_doc::kNumberingRelationshipType,
                                                   velm_doc::kNumberingRelationshipTarget),
                     std::string(kRelationshipsContentType)};
      (velm_opc::has_part(package, kMainRelationships) ? replaced : added).push_back(std::move(rels));
    }
  }
  for (auto& [name, text] : velm_doc::hf_parts_changed(doc)) replaced.push_back({name, std::move(text), {}});

  std::vector<velm_opc::PartEdit> edits;
  for (const OwnedPart& part : replaced) edits.push_back({part.name, velm_opc::as_bytes(part.text)});
  std::vector<velm_opc::NewPart> news;
  for (const OwnedPart& part : added)
    news.push_back({part.name, velm_opc::as_bytes(part.text), part.content_type});
  auto bytes = velm_opc::save_with_content_types(package, edits, news);
  if (!bytes) return std::unexpected(velm_opc::display(bytes.error()));
  auto saved = velm_opc::open_zip(std::move(*bytes));
  if (!saved) return std::unexpected(velm_opc::display(saved.error()));
  for (const auto* list : {&replaced, &added}) {
    for (const OwnedPart& part : *list) {
      if (auto problem = verify_written(*saved, part)) return std::unexpected(std::move(*problem));
    }
  }
  return std::move(*saved);
}

}  // namespace

SaveOutcome save_docx(DocState& state) {
  if (!state.doc || !state.source) return SaveOutcome::NotEditable;
  const std::optional<std::string> path = state.save_path();
  if (!path || path->empty()) return SaveOutcome::NeedsPath;
  if (state.revision() == state.saved_revision) return SaveOutcome::NoChange;
  auto saved = write_docx_package(*state.doc, state.source->package);
  if (!saved) {
    state.last_save_error = std::move(saved.error());
    return SaveOutcome::Failed;
  }
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(saved->bytes.data()),
            static_cast<std::streamsize>(saved->bytes.size()));
  out.close();
  if (!out) {
    state.last_save_error = fmt::format("cannot write {}", *path);
    return SaveOutcome::Failed;
  }
  state.source->package = std::move(*saved);
  state.saved_revision = state.revision();
  return SaveOutcome::Saved;
}

std::string save_outcome_debug(SaveOutcome outcome, std::string_view error) {
  switch (outcome) {
    case SaveOutcome::Saved:
      return "Saved";
    case SaveOutcome::Failed:
      return fmt::format("Failed({})", velm_base::debug_quoted(error));
    case SaveOutcome::NotEditable:
      return "NotEditable";
    case SaveOutcome::NeedsPath:
      return "NeedsPath";
    case SaveOutcome::NoChange:
      return "NoChange";
  }
  return "?";
}

}  // namespace viewer::doc_state
