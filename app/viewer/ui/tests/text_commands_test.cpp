/*
 * Drives the one-line text field functions with hand-built fields and an in-memory clipboard, then
 * checks which alternative of TextEditResult comes back and what the edited field holds. The
 * functions take the field as const and return a changed copy, so a test that chains two commands
 * passes the first result into the second call. The composition tests turn on the difference
 * between byte offsets, which input-method events carry, and character positions, which the field
 * uses.
 */
#include "viewer/ui/text_commands.hpp"

#include <gtest/gtest.h>

namespace {

using namespace viewer::ui;
namespace dr = dedi_rareravu;
using viewer::keys::CommandKind;

// Keeps the text in a public member so a test can seed what Paste will read, or set it to nullopt
// to stand for a failed read.
class FakeClipboard : public Clipboard {
 public:
  bool set_text(std::string_view text) override {
    text_ = std::string(text);
    ++writes;
    return true;
  }
  std::optional<std::string> get_text() override { return text_; }
  std::optional<std::string> text_;
  int writes = 0;
};

viewer::keys::Command command(CommandKind kind) { return viewer::keys::cmd::plain(kind); }

TEST(TextFieldShortcut, Table) {
  struct Case {
    const char* key;
    bool shift;
    std::optional<CommandKind> kind;
  };
  // The letter's case does not matter, and only z looks at Shift. The last two rows are both two
  // bytes long, so the length check refuses an accented letter just as it refuses "ab".
  const Case cases[] = {{"a", false, CommandKind::SelectAll}, {"C", false, CommandKind::Copy},
                        {"v", false, CommandKind::Paste},     {"x", false, CommandKind::Cut},
                        {"z", false, CommandKind::Undo},      {"Z", true, CommandKind::Redo},
                        {"b", false, std::nullopt},           {"", false, std::nullopt},
                        {"\xc3\xa1", false, std::nullopt},    {"ab", false, std::nullopt}};
  for (const Case& c : cases) {
    const auto result = text_field_shortcut(c.key, c.shift);
    EXPECT_EQ(result ? std::optional(result->kind) : std::nullopt, c.kind) << c.key;
  }
}

TEST(TextLineKey, ClipboardCommands) {
  FakeClipboard clipboard;
  dr::LineEdit field = dr::textline_new("hello");
  EXPECT_TRUE(std::holds_alternative<TextUnchanged>(
      text_line_key(field, command(CommandKind::Copy), false, clipboard)));
  // Copy without a selection must not touch the clipboard, or it would wipe what the user copied
  // earlier.
  EXPECT_EQ(clipboard.writes, 0);
  EXPECT_TRUE(std::holds_alternative<TextUnchanged>(
      text_line_key(field, command(CommandKind::Cut), false, clipboard)));
  // Anchor 1 and caret 4 select the characters at 1, 2 and 3 of "hello", so Copy writes "ell" and
  // Cut leaves "ho".
  field.anchor = 1;
  field.caret = 4;
  EXPECT_TRUE(std::holds_alternative<TextUnchanged>(
      text_line_key(field, command(CommandKind::Copy), false, clipboard)));
  EXPECT_EQ(clipboard.text_, "ell");
  const auto cut = text_line_key(field, command(CommandKind::Cut), false, clipboard);
  ASSERT_TRUE(std::holds_alternative<TextEdited>(cut));
  EXPECT_EQ(std::get<TextEdited>(cut).field.text, "ho");
  EXPECT_TRUE(std::holds_alternative<TextNotHandled>(
      text_line_key(field, command(CommandKind::Save), false, clipboard)));
}

TEST(TextLineKey, PasteCleanUp) {
  FakeClipboard clipboard;
  clipboard.text_ = "\ta\n\nb\t";
  const dr::LineEdit field = dr::textline_new("");
  const auto cleaned = text_line_key(field, command(CommandKind::Paste), true, clipboard);
  EXPECT_EQ(std::get<TextEdited>(cleaned).field.text, "a b");
  // The bytes c2 85 encode U+0085, a C1 control, so the cut has to work on decoded characters and
  // not on single bytes.
  EXPECT_EQ(paste_line_text("x\xc2\x85y\x7fz"), "x y z");
  EXPECT_EQ(paste_line_text("\n\n"), "");
  clipboard.text_ = std::nullopt;
  EXPECT_TRUE(std::holds_alternative<TextUnchanged>(
      text_line_key(field, command(CommandKind::Paste), true, clipboard)));
}

TEST(TextLineKey, PasteEndsTheCompositionFirst) {
  FakeClipboard clipboard;
  clipboard.text_ = "X";
  dr::LineEdit field = dr::textline_new("ab");
  // The composition is still open when Paste arrives. Its text is kept and the pasted "X" lands
  // after it, giving "abxinX".
  dr::textline_set_preedit(field, "xin", 3);
  const auto pasted = text_line_key(field, command(CommandKind::Paste), true, clipboard);
  EXPECT_EQ(std::get<TextEdited>(pasted).field.text, "abxinX");
}

TEST(TextLineKey, SelectAllTwiceKeepsTheRevision) {
  FakeClipboard clipboard;
  const dr::LineEdit field = dr::textline_new("abc");
  const auto first =
      std::get<TextEdited>(text_line_key(field, command(CommandKind::SelectAll), false, clipboard)).field;
  EXPECT_EQ(first.anchor, 0u);
  EXPECT_EQ(first.caret, 3u);
  const auto second =
      std::get<TextEdited>(text_line_key(first, command(CommandKind::SelectAll), false, clipboard)).field;
  // The second SelectAll finds anchor 0 and caret 3 already set, so the revision must stay put.
  EXPECT_EQ(second.revision, first.revision);
}

TEST(ApplyTextEdit, CompositionCaret) {
  const dr::LineEdit field = dr::textline_new("");
  struct Case {
    std::optional<std::pair<std::size_t, std::size_t>> cursor;
    std::uint32_t caret;
  };
  // "việt": v i ệ(3 bytes) t.
  const Case cases[] = {{std::nullopt, 4},
                        {std::pair{0, 0}, 0},
                        {std::pair{2, 2}, 2},
                        {std::pair{3, 3}, 4},
                        {std::pair{5, 5}, 3}};
  for (const Case& c : cases) {
    const auto result = apply_text_edit(field, ImeComposition{"vi\xe1\xbb\x87t", c.cursor});
    EXPECT_EQ(std::get<TextEdited>(result).field.caret, c.caret);
  }
  EXPECT_TRUE(std::holds_alternative<TextUnchanged>(apply_text_edit(field, ImeEnabled{})));
  const auto committed = apply_text_edit(field, ImeCommit{"xin"});
  EXPECT_EQ(std::get<TextEdited>(committed).field.text, "xin");
}

}  // namespace
