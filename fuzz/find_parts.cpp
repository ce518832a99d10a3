// deps: velm-doc
// Arbitrary bytes as a header part and a numbering part: the first line is
// the needle, the second the replacement, the rest the part. Finding may not
// crash; replacing in a part that parsed must leave a part that parses, with
// no more replaced and skipped matches than the search found, and one undo
// must give the part back byte for byte. The numbering part must take a new
// list and write back text that reads, or refuse it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <velm_doc/doc.hpp>
#include <velm_doc/find.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_part.hpp>

namespace {

std::string_view take_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return line;
}

velm_doc::Doc& empty_doc() {
  static velm_doc::Doc doc = [] {
    auto loaded = velm_doc::doc_from_xml(
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p/>"
        "</w:body></w:document>");
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  velm_find::FindQuery query;
  query.needle = std::string(take_line(rest));
  query.ignore_marks = size % 2 == 0;
  query.whole_word = size % 3 == 0;
  const std::string replacement(take_line(rest));
  const std::string part(rest);

  const auto found = velm_doc::find_in_alt_content({{"word/header1.xml", part}}, query);

  velm_doc::Doc doc = empty_doc();
  doc.hf_parts["word/header1.xml"] = std::make_shared<const std::string>(part);
  const auto report = velm_doc::replace_all(doc, velm_doc::FindResults{{}, doc.generation}, replacement,
                                            size % 5 == 0, query);
  if (report) {
    if (report->hf_replaced + report->hf_skipped > found.size()) std::abort();
    if (velm_xmltree::parse_xml(part) && !velm_xmltree::parse_xml(*doc.hf_parts.at("word/header1.xml")))
      std::abort();
    if (!velm_doc::doc_undo(doc) || *doc.hf_parts.at("word/header1.xml") != part) std::abort();
  }

  velm_doc::Doc lists = empty_doc();
  if (velm_doc::read_numbering_part(lists, part)) {
    if (velm_doc::ensure_list_num(lists, velm_doc::TemplateChoice{velm_doc::ListFamily::Bullets, 3})) {
      if (!velm_wml::wml_read_numbering(lists.numbering->serialize())) std::abort();
    }
  }
  return 0;
}
