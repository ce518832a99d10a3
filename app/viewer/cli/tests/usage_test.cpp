/*
 * Checks the help request, the refusal of unknown options and the texts shown for both. The
 * argument cases are tables walked by one loop, and each failure prints something that tells which
 * row broke. The texts are compared in English and in Vietnamese, partly by the flags they must
 * mention and partly word for word.
 */
#include "viewer/cli/usage.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace viewer::cli {
namespace {

TEST(Usage, HelpAnywhereInTheList) {
  struct Case {
    std::vector<std::string> args;
    bool help;
  };
  // The match is exact: another case, a single dash before the word or a joined "=1" is no help
  // request, while any position in the list will do.
  for (const Case& c : {Case{{"--help"}, true}, Case{{"-h"}, true}, Case{{"doc.docx", "--help"}, true},
                        Case{{"--png", "x.png", "-h"}, true}, Case{{}, false}, Case{{"--Help"}, false},
                        Case{{"-help"}, false}, Case{{"--help=1"}, false}, Case{{"-H"}, false}}) {
    EXPECT_EQ(help_requested(c.args), c.help) << (c.args.empty() ? "" : c.args.back());
  }
}

TEST(Usage, OnlyOptionsNoModeKnowsAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> unknown;
  };
  // A tool flag is judged by its name alone, so `--ui-png` without its value passes. In the row of
  // values that look like options, each odd argument follows `--file`, `--theme` or `--scroller`
  // and is therefore skipped. `--cpu-present` takes no value, so the "-q" after it is judged and
  // refused.
  const Case cases[] = {
      {"nothing", {}, std::nullopt},
      {"a file", {"doc.docx"}, std::nullopt},
      {"the window's options",
       {"--cpu-present", "--scroller", "overlay", "--theme", "t.toml", "a.docx"},
       std::nullopt},
      {"values that look like options",
       {"--file", "-odd.docx", "--theme", "--x", "--scroller", "-"},
       std::nullopt},
      {"a tool flag without its value", {"--ui-png"}, std::nullopt},
      {"a tool's own option", {"--root", "corpus"}, std::nullopt},
      {"the interface picture's switches",
       {"--ui-png", "o.png", "--menu-in-window", "--paper"},
       std::nullopt},
      {"an empty argument", {""}, std::nullopt},
      {"a mistyped option", {"--cpu-presnt", "a.docx"}, "--cpu-presnt"},
      {"the first of two", {"a.docx", "--x", "--y"}, "--x"},
      {"case matters", {"-v"}, "-v"},
      {"a joined value", {"--file=a.docx"}, "--file=a.docx"},
      {"a lone dash", {"-"}, "-"},
      {"after a flag that takes no value", {"--cpu-present", "-q"}, "-q"},
  };
  for (const Case& c : cases) EXPECT_EQ(unknown_option(c.args), c.unknown) << c.name;
}

TEST(Usage, TextsInBothLanguages) {
  for (const i18n::Lang lang : {i18n::Lang::En, i18n::Lang::Vi}) {
    const std::string text = usage_text(lang);
    EXPECT_TRUE(text.ends_with("\n"));
    // Flags and the environment variable are the same in both languages, so a flag added to one
    // text and forgotten in the other shows up once it is listed here.
    for (const char* flag : {"--file", "--theme", "--scroller", "--cpu-present", "--version", "--help",
                             "--png", "--derive-theme", "--perf-probe", "DISPLAY"}) {
      EXPECT_NE(text.find(flag), std::string::npos) << flag;
    }
    // The derived theme is TOML, the only kind --theme reads.
    EXPECT_NE(text.find("--derive-theme '#RRGGBB' OUT.toml\n"), std::string::npos);
  }
  // The opening lines differ by language, which shows that the language argument picks the text.
  EXPECT_TRUE(usage_text(i18n::Lang::En).starts_with("Usage: velm-office [OPTION]... [FILE]\n"));
  EXPECT_TRUE(usage_text(i18n::Lang::Vi).starts_with("Cách dùng: velm-office [TÙY CHỌN]... [FILE]\n"));
  EXPECT_EQ(unknown_option_text("--x", i18n::Lang::En),
            "velm-office: unknown option --x\nTry 'velm-office --help' for the options.\n");
  EXPECT_EQ(unknown_option_text("--x", i18n::Lang::Vi),
            "velm-office: tùy chọn không rõ --x\nXem 'velm-office --help' để biết các tùy chọn.\n");
}

}  // namespace
}  // namespace viewer::cli
