#pragma once
// The one error type of the document model: a part that is not well-formed
// XML, a root that is not the part's element, or a markup-compatibility pass
// that fails.

#include <cstdint>
#include <string>

#include <markup_compat/markup_compat.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_wml {

enum class WmlErrorKind : std::uint8_t {
  Xml,             // the part is not well-formed XML (`xml` says where)
  NotWmlDocument,  // the root is not the part's element (`found` names it)
  Mce,             // the markup-compatibility pass refused (`mce` says why)
};

struct WmlError {
  WmlErrorKind kind = WmlErrorKind::Xml;
  velm_xmltree::XmlError xml;   // Xml
  std::string found;            // NotWmlDocument: the root's name, or why there is none
  markup_compat::MceError mce;  // Mce

  bool operator==(const WmlError&) const = default;
};

WmlError xml_error(velm_xmltree::XmlError error);
WmlError not_wml_document(std::string found);
WmlError mce_error(markup_compat::MceError error);

// The XML tree's own sentence, "root is not w:document (found {})" or
// "mce error: " and the markup-compatibility pass's own sentence.
std::string display(const WmlError& error);

}  // namespace velm_wml
