#pragma once
// The script class of a piece of text: which kind of face it needs.

#include <cstddef>
#include <cstdint>

namespace velm_layout {

enum class ScriptClass : std::uint8_t { Other = 0, Korean = 1, Chinese = 2, Japanese = 3, Emoji = 4 };
inline constexpr std::size_t kScriptClassCount = 5;

// The class of character `c` given the character after it (0 at the end of
// the text): emoji (including a character followed by U+FE0F), then Hangul,
// kana and Han ranges.
ScriptClass script_class_of(char32_t c, char32_t next);

}  // namespace velm_layout
