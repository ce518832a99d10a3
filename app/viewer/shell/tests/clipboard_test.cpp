/*
 * Covers the parts of the clipboard code that can be checked with no window: the length limit,
 * counted in characters and not in bytes, and the error that both reading and writing give when
 * there is no window system.
 */
#include "viewer/shell/clipboard.hpp"

#include <string>

#include <gtest/gtest.h>

namespace viewer::shell {
namespace {

TEST(ClipboardLimit, CutsAtTheCharacterLimitNeverInsideACharacter) {
  const ClipboardText small = clipboard_limit("xin chào");
  EXPECT_EQ(small.text, "xin chào");
  EXPECT_FALSE(small.truncated);

  // Exactly the limit in two-byte characters: more bytes than characters, kept whole.
  std::string at_limit;
  for (std::size_t i = 0; i < kClipboardMaxChars; ++i) at_limit += "à";
  const ClipboardText whole = clipboard_limit(at_limit);
  EXPECT_FALSE(whole.truncated);
  EXPECT_EQ(whole.text.size(), at_limit.size());

  // One character over the limit: a cut that counted bytes could keep half of the ê, and the
  // comparison with at_limit would then fail.
  const ClipboardText cut = clipboard_limit(at_limit + "ê");
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.text, at_limit) << "the extra character goes, whole";
}

TEST(ClipboardLimit, WithoutAWindowSystemTheCallsFail) {
  const auto got = clipboard_get_text();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind, ShellErrorKind::NoWindowSystem);
  EXPECT_EQ(display(got.error()), "clipboard: no window system");
  const auto set = clipboard_set_text("x");
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(display(set.error()), "clipboard: no window system");
}

}  // namespace
}  // namespace viewer::shell
