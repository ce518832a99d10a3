// deps: velm-wml
// Random XML through the document and numbering readers and back through
// every writer: reading never fails below the root, and writing a model never
// stops the program, whatever the part holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include <velm_wml/model.hpp>
#include <velm_wml/numbering.hpp>
#include <velm_wml/serialize.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto tree = velm_xmltree::parse_xml(bytes)) {
    if (auto doc = velm_wml::wml_read_document(*tree); doc && doc->body) {
      std::string out;
      for (const auto& [position, block] : doc->body->blocks) velm_wml::write_block(*tree, block, out);
    }
  }
  if (auto part = velm_wml::wml_read_numbering(bytes)) {
    const std::string out = velm_wml::write_numbering(part->tree, part->numbering);
    (void)out;
  }
  return 0;
}
