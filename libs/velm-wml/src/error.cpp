/*
 * Builds WmlError values, setting a kind and the one payload that goes with it, and turns them
 * into messages by switching on that kind, so the two must agree.
 */
#include "velm_wml/error.hpp"

#include <utility>

#include <fmt/format.h>

namespace velm_wml {

WmlError xml_error(velm_xmltree::XmlError error) {
  WmlError e;
  e.kind = WmlErrorKind::Xml;
  e.xml = std::move(error);
  return e;
}

WmlError not_wml_document(std::string found) {
  WmlError e;
  e.kind = WmlErrorKind::NotWmlDocument;
  e.found = std::move(found);
  return e;
}

WmlError mce_error(markup_compat::MceError error) {
  WmlError e;
  e.kind = WmlErrorKind::Mce;
  e.mce = std::move(error);
  return e;
}

std::string display(const WmlError& error) {
  switch (error.kind) {
    case WmlErrorKind::Xml:
      return velm_xmltree::display(error.xml);
    case WmlErrorKind::NotWmlDocument:
      return fmt::format("root is not w:document (found {})", error.found);
    case WmlErrorKind::Mce:
      return fmt::format("mce error: {}", markup_compat::display(error.mce));
  }
  // Reached only if kind has none of the values handled above; the message is then empty.
  return {};
}

}  // namespace velm_wml
