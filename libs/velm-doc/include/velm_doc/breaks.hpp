#pragma once
// Page and line breaks at the caret.

#include <cstddef>
#include <cstdint>

#include <velm_doc/doc.hpp>

namespace velm_doc {

enum class BreakKind : std::uint8_t { Page = 0, Line = 1 };

// A page break at the caret, the paragraph split right after it: true when
// done (the document then has one paragraph more).
bool insert_break(Doc& doc, std::size_t para, std::uint32_t offset);
// A run holding one break at the caret; the paragraph count stays.
bool insert_break_run(Doc& doc, std::size_t para, std::uint32_t offset, BreakKind kind);

}  // namespace velm_doc
