// deps: velm-opc velm-xmltree
// Relationships and content-type editing over arbitrary part texts: never a
// crash; a well-formed part stays well-formed, gains exactly one element, and
// reads back the values written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "velm_opc/package.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/tree.hpp"

namespace {

// The input serves as the old text of a relationships part and of a content-types part. Both
// writers run on it whatever it holds, but their output is judged only when root_is finds a single
// root element of the expected name. relationships_of packs a text into a small package and reads
// it back from there, which gives the lists before and after the write to compare.
bool root_is(const std::string& text, std::string_view local) {
  auto tree = velm_xmltree::parse_xml(text);
  if (!tree || !tree->root) return false;
  // Having a root does not rule out a second element beside it; two would count 2 and be turned
  // away.
  std::size_t top_level_elements = 0;
  for (const auto& child : tree->children) top_level_elements += child.is_element() ? 1 : 0;
  if (top_level_elements != 1) return false;
  const auto view = velm_xmltree::element_view(*tree, *tree->root);
  // One prefix is allowed: a name without a colon passes because both searches find nothing,
  // "o:Types" passes, "a:o:Types" does not.
  return view && velm_xmltree::local_part(view->name) == local &&
         view->name.find(':') == view->name.rfind(':');
}

// The relationships of a part text, read through a one-part package.
std::vector<velm_opc::Relationship> relationships_of(const std::string& text) {
  // Built on the first call and shared by later ones; being const, it stays empty for each save.
  static const velm_opc::ZipArchive empty = [] {
    velm_opc::Bytes bytes(22, 0);
    bytes[0] = 0x50, bytes[1] = 0x4b, bytes[2] = 0x05, bytes[3] = 0x06;
    return std::move(*velm_opc::open_zip(std::move(bytes)));
  }();
  const velm_opc::PartEdit additions[] = {{"r.rels", velm_opc::as_bytes(text)}};
  auto saved = velm_opc::save_package(empty, {}, additions);
  if (!saved) std::abort();
  auto archive = velm_opc::open_zip(std::move(*saved));
  if (!archive) std::abort();
  auto read = velm_opc::read_relationships(*archive, "r.rels");
  // Reading must succeed even for text that is not XML, since the entry point passes the raw input
  // here first.
  if (!read) std::abort();
  return *read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)relationships_of(text);

  // The target holds characters that XML must escape in an attribute, so reading it back equal
  // covers both escaping and unescaping.
  const std::string rels = velm_opc::write_relationships(text, "rId7", "urn:type", "a&b\"<c>'.xml");
  if (root_is(text, "Relationships")) {
    if (!velm_xmltree::parse_xml(rels)) std::abort();
    const auto before = relationships_of(text);
    const auto after = relationships_of(rels);
    if (after.size() != before.size() + 1) std::abort();
    if (after.back() != velm_opc::Relationship{"rId7", "urn:type", "a&b\"<c>'.xml", false}) std::abort();
  }

  const std::string types = velm_opc::write_content_types(text, "word/header1.xml", "h+xml");
  if (root_is(text, "Types")) {
    if (!velm_xmltree::parse_xml(types)) std::abort();
    // The same part under another letter case and with a leading slash must count as already
    // listed, so a second write changes nothing.
    if (velm_opc::write_content_types(types, "/WORD/header1.xml", "h+xml") != types) std::abort();
  }
  return 0;
}
