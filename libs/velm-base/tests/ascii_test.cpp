#include "velm_base/ascii.hpp"
#include "velm_base/ascii_space.hpp"

#include <gtest/gtest.h>

namespace {

using velm_base::ascii_iequals;
using velm_base::ascii_istarts_with;

TEST(Ascii, FoldsOnlyAsciiLetters) {
  static_assert(ascii_iequals("TRUE", "true"));
  EXPECT_TRUE(ascii_iequals("/Word/Document.XML", "/word/document.xml"));
  EXPECT_FALSE(ascii_iequals("true", "tru"));
  // '@' and '`' sit next to the letter ranges; bytes of multi-byte UTF-8 never fold.
  EXPECT_FALSE(ascii_iequals("@", "`"));
  EXPECT_FALSE(ascii_iequals("\xC3\x89", "\xC3\xA9"));
  EXPECT_TRUE(ascii_istarts_with("Content-Type: x", "content-type"));
  EXPECT_FALSE(ascii_istarts_with("Con", "content"));
  EXPECT_EQ(velm_base::ascii_lowered("Sheet1!A1"), "sheet1!a1");
  EXPECT_EQ(velm_base::ascii_uppered("sum(\xC3\xA9)"), "SUM(\xC3\xA9)");
}

TEST(Ascii, TrimsTheCLocalesSpaceOnly) {
  EXPECT_EQ(velm_base::trim_ascii_space(" \t\r\n\v\fkey = v \n"), "key = v");
  EXPECT_EQ(velm_base::trim_ascii_space(" \t "), "");
  EXPECT_EQ(velm_base::trim_ascii_space(""), "");
  // No-break space and other non-ASCII space stay: callers read ASCII formats.
  EXPECT_EQ(velm_base::trim_ascii_space("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
  EXPECT_EQ(velm_base::trim_ascii_space("\x1Fx"), "\x1Fx");
}

}  // namespace
