#pragma once
// The primitive text edits. Each either makes its change and records one
// undoable step (true) or refuses and changes nothing (false).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <velm_doc/doc.hpp>

namespace velm_doc {

// A character no edit puts into a document: what XML cannot carry (C0
// controls but tab, line feed and carriage return; U+FFFE, U+FFFF;
// surrogates), and what typing must not insert (line feed and carriage
// return, DEL and the C1 controls, invisible direction and separator marks,
// the zero width no-break space).
bool is_refused_text_char(char32_t c) noexcept;
// Whether `text` is well-formed UTF-8 holding no refused character. Every
// path that puts user text into a paragraph (typing, paste, replace) asks
// this first.
bool text_is_insertable(std::string_view text) noexcept;

bool insert_text(Doc& doc, std::size_t para, std::uint32_t offset, std::string_view text);
// Removes [start, end) of one paragraph.
bool delete_text(Doc& doc, std::size_t para, std::uint32_t start, std::uint32_t end);
bool split_para(Doc& doc, std::size_t para, std::uint32_t offset);
// Appends paragraph `para` to the one before it.
bool join_para_with_prev(Doc& doc, std::size_t para);

}  // namespace velm_doc
