#pragma once
// Writing the editing document back as the text of its main part: the parsed
// tree written again, with replacement texts for the elements that changed
// and the new tables, rows, cells and paragraphs at their places. An unedited
// document comes back byte for byte.

#include <optional>
#include <string>
#include <vector>

#include <velm_base/text_sink.hpp>
#include <velm_doc/doc.hpp>

namespace velm_doc {

std::string doc_to_xml(const Doc& doc);
// The same text given to `sink` in pieces, never held whole (a save deflates
// the pieces as they come).
void doc_to_xml(const Doc& doc, const velm_base::TextSink& sink);
std::string write_doc_xml(const Doc& doc, const velm_xmltree::NodeOverrides& replacements);
void write_doc_xml(const Doc& doc, const velm_xmltree::NodeOverrides& replacements,
                   const velm_base::TextSink& sink);

// A text to write before a loaded child of a container (after the last child
// when `anchor` is none).
struct ContainerInsert {
  std::optional<NodeId> anchor;
  std::string text;
};
std::vector<ContainerInsert> container_inserts(const Doc& doc, Uid container);

void write_new_table(const Doc& doc, Uid uid, std::string& out);
void write_new_row(const Doc& doc, Uid uid, std::string& out);
void write_new_cell(const Doc& doc, Uid uid, std::string& out);
// A loaded element exactly as parsed, no replacement applied.
void write_src_node(const Doc& doc, NodeId node, std::string& out);

}  // namespace velm_doc
