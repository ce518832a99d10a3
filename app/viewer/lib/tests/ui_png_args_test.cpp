// The options of `--ui-png` as the command line gives them: presence flags,
// texts kept as given, numbers that do not parse keeping their defaults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/lib/ui_png_args.hpp"

namespace viewer::lib {
namespace {

// Neither call passes `--app`, so `app` shows the fallback for the kind: "document" for
// AppKind::Document, "sheet" for AppKind::Spreadsheet.
TEST(UiPngArgs, PresenceFlagsAreReadAndAbsentOnesStayOff) {
  const std::vector<std::string> none = {"--ui-png", "out.png"};
  const ui_oracle::UiPngOptions plain = ui_png_options(none, "out.png", AppKind::Document);
  EXPECT_FALSE(plain.menu_in_window);
  EXPECT_FALSE(plain.paper);
  EXPECT_FALSE(plain.ruler);
  EXPECT_FALSE(plain.dark_paper);
  EXPECT_EQ(plain.app, "document");

  // `--menu` stands last with its value right behind it, and the accented text must come through
  // unchanged.
  const std::vector<std::string> all = {"--ui-png", "out.png",      "--menu-in-window", "--paper",
                                        "--ruler",  "--dark-paper", "--menu",           "Tệp"};
  const ui_oracle::UiPngOptions set = ui_png_options(all, "out.png", AppKind::Spreadsheet);
  EXPECT_TRUE(set.menu_in_window);
  EXPECT_TRUE(set.paper);
  EXPECT_TRUE(set.ruler);
  EXPECT_TRUE(set.dark_paper);
  EXPECT_EQ(set.menu, "Tệp");
  EXPECT_EQ(set.app, "sheet");
  EXPECT_EQ(set.out, "out.png");
}

// Each value here tests a different rule. "0x10" is no decimal number, so the width stays 1280,
// while "+600" is accepted as 600. 70000 is a number but above 0xFFFF, so no row is set, and -1
// cannot be unsigned.
TEST(UiPngArgs, NumbersThatDoNotParseKeepTheirDefaults) {
  const std::vector<std::string> args = {"--w",   "0x10",       "--h", "+600",    "--recent-menu",
                                         "70000", "--recent-n", "-1",  "--scale", "inf"};
  const ui_oracle::UiPngOptions options = ui_png_options(args, "o.png", AppKind::Document);
  EXPECT_EQ(options.width, 1280u);
  EXPECT_EQ(options.height, 600u);
  EXPECT_FALSE(options.recent_menu.has_value());
  EXPECT_FALSE(options.recent_n.has_value());
  EXPECT_EQ(ui_scale_arg(args), 1.0f);
  // 1.5 has an exact binary form, so comparing the float with `==` is sound, and it shows that a
  // usable scale is not replaced by 1.
  const std::vector<std::string> scaled = {"--scale", "1.5"};
  EXPECT_EQ(ui_scale_arg(scaled), 1.5f);
}

}  // namespace
}  // namespace viewer::lib
