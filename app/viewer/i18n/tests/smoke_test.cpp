/*
 * Reads one English menu text through strings_en(), proving that table loads.
 */
#include <gtest/gtest.h>

#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {
TEST(Smoke, Loads) { EXPECT_EQ(strings_en().menu.file_open, "Open…"); }
}  // namespace viewer::i18n
