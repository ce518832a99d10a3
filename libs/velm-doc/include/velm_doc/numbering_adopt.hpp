#pragma once
// Giving a document the numbering part its loader already read into the
// model, so that the part is parsed once for layout and the editor alike.
// Kept apart from `numbering_part.hpp`, which the document's own header
// includes, so that only the loader depends on it.

#include <optional>

#include <velm_wml/numbering.hpp>

namespace velm_doc {

struct Doc;

// As `read_numbering_part` does with the part's bytes: a part read becomes
// the document's numbering; none (a part that did not read) marks the
// numbering unreadable and leaves what the document held.
void adopt_numbering_part(Doc& doc, std::optional<velm_wml::WmlNumberingPart> part);

}  // namespace velm_doc
