// Layout contexts built from the parts as the loader reads them: settings
// values, theme colours, numbering views and their sync, and what a
// malformed part leaves.

#include <gtest/gtest.h>

#include <string>

#include "page_fixture.hpp"
#include "velm_layout/layout_context.hpp"

namespace velm_layout {
namespace {

using layout_test::ContextPartBytes;
using layout_test::part;

// One row of the settings table: the part's bytes and the two context fields read back. A nullopt
// `settings` means no part is supplied, which is a different input from a part that is present but
// holds no values, though both must end at the same defaults.
struct SettingsCase {
  const char* name;
  std::optional<std::string> settings;
  float tab_stop;
  bool compat15;
};

TEST(LayoutContext, SettingsValues) {
  const auto compat = [](std::string_view mode) {
    return part("settings",
                "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"" +
                    std::string(mode) + "\"/></w:compat>");
  };
  // Modes 14 and 15 sit on either side of the switch, so `compat15` must turn on at 15 and not
  // before. Each row sets at most one value and expects the other field at its default of 720 or
  // false, which shows the two are read independently.
  const SettingsCase cases[] = {
      {"absent", std::nullopt, 720, false},
      {"mode 14", compat("14"), 720, false},
      {"mode 15", compat("15"), 720, true},
      {"tab stop", part("settings", "<w:defaultTabStop w:val=\"360\"/>"), 360, false},
      {"no values", part("settings", ""), 720, false},
  };
  for (const auto& c : cases) {
    ContextPartBytes parts;
    if (c.settings) parts.settings = *c.settings;
    const LayoutContext ctx = layout_test::context(parts);
    EXPECT_EQ(ctx.default_tab_stop, c.tab_stop) << c.name;
    EXPECT_EQ(ctx.compat15, c.compat15) << c.name;
  }
}

// Each malformed part falls back to its defaults and is reported exactly
// once on the diagnostic channel.
TEST(LayoutContext, MalformedPartsFallBackAndSaySoOnce) {
  // The root element is never closed, so the XML is not well formed. It still carries a tab stop
  // of 360 ahead of the error, so a reader that kept values from before the failure would give 360
  // and miss the expected 720.
  const std::string broken = "<w:settings xmlns:w=\"x\"><w:defaultTabStop w:val=\"360\"/>";
  struct Case {
    const char* name;
    ContextPartBytes parts;
    const char* word;
  };
  // Designated initializers leave the other members at their defaults, so one part is broken per
  // row and the diagnostic can be tied to it.
  const Case cases[] = {
      {"settings", ContextPartBytes{.settings = broken}, "settings"},
      {"styles", ContextPartBytes{.styles = broken}, "styles"},
      {"numbering", ContextPartBytes{.numbering = broken}, "numbering"},
      {"theme", ContextPartBytes{.theme = broken}, "theme"},
      {"font table", ContextPartBytes{.font_table = broken}, "font table"},
  };
  for (const auto& c : cases) {
    // The capture has to begin before the context is built, since the parts are read, and reported
    // on, during that call.
    testing::internal::CaptureStderr();
    const LayoutContext ctx = layout_test::context(c.parts);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctx.default_tab_stop, 720.0f) << c.name;
    EXPECT_TRUE(ctx.numbering_defs.empty()) << c.name;
    EXPECT_FALSE(ctx.theme_colors.has_value()) << c.name;
    std::size_t lines = 0;
    // Adds one per newline, so a report spread over two lines counts as 2 and fails just as two
    // separate reports would.
    for (char ch : diagnostics) lines += ch == '\n';
    EXPECT_EQ(lines, 1u) << c.name << ": " << diagnostics;
    EXPECT_NE(diagnostics.find(c.word), std::string::npos) << c.name << ": " << diagnostics;
  }
}

// Numbering instance 1 points at abstract definition 0, whose single level is decimal with the
// text "%1.", giving labels such as "1.". Left 720 with hanging 360 starts the first line at 360.
const char* const kNumbering =
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt "
    "w:val=\"decimal\"/>"
    "<w:lvlText w:val=\"%1.\"/><w:pPr><w:ind w:left=\"720\" "
    "w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";

TEST(LayoutContext, NumberingSyncTakesOncePerRevisionAndResetsWhenThePartGoes) {
  LayoutContext ctx = layout_test::context();
  const velm_numbering::NumberingViews numbering =
      velm_numbering::read_numbering_views(part("numbering", kNumbering));
  sync_numbering(ctx, NumberingRevision{&numbering, 3});
  EXPECT_EQ(ctx.numbering_synced_rev, 3u);
  EXPECT_FALSE(ctx.numbering_defs.empty());

  // The same revision is not taken again, even if the views differ.
  const velm_numbering::NumberingViews empty = velm_numbering::read_numbering_views(part("numbering", ""));
  // Revision 3 is already recorded, so these empty views must be ignored; the surviving
  // definitions prove that the revision number decides, not the content.
  sync_numbering(ctx, NumberingRevision{&empty, 3});
  EXPECT_FALSE(ctx.numbering_defs.empty());

  // Null views stand for a part that is gone. The synced revision must then hold no value at all,
  // rather than the 0 passed here.
  sync_numbering(ctx, NumberingRevision{nullptr, 0});
  EXPECT_FALSE(ctx.numbering_synced_rev.has_value());
  EXPECT_TRUE(ctx.numbering_defs.empty());
}

TEST(LayoutContext, ThemeColoursComeFromTheThemePart) {
  std::string scheme;
  // All twelve scheme entries get the same colour, so the slot check below does not depend on how
  // names map to indices.
  const char* names[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
                         "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  for (const char* name : names) {
    scheme += std::string("<a:") + name + "><a:srgbClr val=\"102030\"/></a:" + name + ">";
  }
  const std::string theme =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "name=\"T\"><a:themeElements>"
      "<a:clrScheme name=\"C\">" +
      scheme + "</a:clrScheme></a:themeElements></a:theme>";
  const LayoutContext ctx = layout_test::context(ContextPartBytes{.theme = theme});
  // ASSERT rather than EXPECT, because the next line dereferences the optional and must not run
  // when it is empty.
  ASSERT_TRUE(ctx.theme_colors.has_value());
  // Hex 102030 splits into 0x10, 0x20 and 0x30. The parentheses keep the macro from splitting the
  // braced list at its commas.
  EXPECT_EQ(ctx.theme_colors->slots[5], (velm_dml::Rgba{0x10, 0x20, 0x30}));
  // The theme's font scheme reaches the style sheet from the same reading.
  EXPECT_EQ(ctx.styles.theme_fonts, velm_dml::read_theme_part(theme).fonts);
}

}  // namespace
}  // namespace velm_layout
