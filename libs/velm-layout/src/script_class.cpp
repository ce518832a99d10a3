#include "velm_layout/script_class.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace velm_layout {
namespace {

// Emoji presentation characters outside the main pictographic blocks.
constexpr std::array<std::pair<char32_t, char32_t>, 37> kEmojiRanges = {{
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0}, {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F}, {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5}, {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5}, {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728}, {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797}, {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F1E6, 0x1F1FF}, {0x1F300, 0x1FAFF},
}};

bool in(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

bool is_emoji(char32_t c, char32_t next) {
  if (c == 0x200D || c == 0x20E3 || c == 0xFE0F || next == 0xFE0F) return true;
  return std::any_of(kEmojiRanges.begin(), kEmojiRanges.end(),
                     [c](const auto& range) { return in(c, range.first, range.second); });
}

}  // namespace

ScriptClass script_class_of(char32_t c, char32_t next) {
  // Every character of the classes below lies above U+10FF; only a following
  // emoji presentation selector changes the class of one below it. This is
  // the path of nearly all body text.
  if (c < 0x1100 && next != 0xFE0F) return ScriptClass::Other;
  if (is_emoji(c, next)) return ScriptClass::Emoji;
  if (in(c, 0x1100, 0x11FF) || in(c, 0x3130, 0x318F) || in(c, 0xA960, 0xA97F) || in(c, 0xAC00, 0xD7FF)) {
    return ScriptClass::Korean;
  }
  if (in(c, 0x3040, 0x30FF) || in(c, 0x31F0, 0x31FF)) return ScriptClass::Japanese;
  if (in(c, 0x2E80, 0x303F) || in(c, 0x3200, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) ||
      in(c, 0xFE30, 0xFE4F) || in(c, 0xFF00, 0xFFEF) || in(c, 0x20000, 0x3FFFF)) {
    return ScriptClass::Chinese;
  }
  return ScriptClass::Other;
}

}  // namespace velm_layout
