/*
 * Pins the exact message of workbook and engine errors, and the kind reported for each workbook
 * error alternative. A message can be had in three ways, as a returned string, through fmt, or
 * appended to an existing string, and the expected wording is the same for all. A change of
 * wording has to be made here as well, and in the edit tests that compare messages.
 */
#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/errors_format.hpp"

#include <gtest/gtest.h>

namespace zuzi_dez {
namespace {

TEST(WorkbookErrorDisplay, Texts) {
  // Where an error carries details, the fixed words around them come from the display code:
  // TooLarge takes what was counted, the limit and the number seen. A code point is written in hex
  // with at least four digits, so 1 gives U+0001 while U+1F600 and U+10FFFF keep their full
  // length.
  const std::pair<WorkbookError, const char*> cases[] = {
      {WorkbookError::Opc{"part not found: xl/x.xml"}, "opc: part not found: xl/x.xml"},
      {WorkbookError::Xml{"xl/worksheets/sheet1.xml", "worksheet part has no root element"},
       "xml in xl/worksheets/sheet1.xml: worksheet part has no root element"},
      {WorkbookError::NotAWorkbook{}, "not a workbook: no xl/workbook.xml"},
      {WorkbookError::TooLarge{"cells in one sheet", 4000000, 4000001},
       "too large: cells in one sheet limit=4000000 saw=4000001"},
      {WorkbookError::NoSuchSheet{"index 3"}, "no such sheet: index 3"},
      {WorkbookError::OutsideGrid{"XFE1"}, "cell address outside the grid: XFE1"},
      {WorkbookError::SaveRefused{"two edited sheets share the part xl/worksheets/sheet1.xml"},
       "save refused (original untouched): two edited sheets share the part xl/worksheets/sheet1.xml"},
      {WorkbookError::BadXmlChar{"cell text", U'\u0001'},
       "cell text holds a character XML cannot carry: U+0001"},
      {WorkbookError::BadXmlChar{"formula", U'\uFFFE'}, "formula holds a character XML cannot carry: U+FFFE"},
      {WorkbookError::BadXmlChar{"cell text", U'\U0001F600'},
       "cell text holds a character XML cannot carry: U+1F600"},
      {WorkbookError::BadXmlChar{"cell text", U'\U0010FFFF'},
       "cell text holds a character XML cannot carry: U+10FFFF"},
      {opc_error("truncated: at=1 need=2 have=0"), "opc: truncated: at=1 need=2 have=0"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(display(error), text);
    // The fmt formatter must give the same text as display, so a message does not depend on how it
    // is printed.
    EXPECT_EQ(fmt::format("{}", error), text);
  }
}

TEST(WorkbookErrorKind, EachVariantHasItsKind) {
  // The flag passed to opc_error has no influence on the kind.
  const std::pair<WorkbookError, WorkbookErrorKind> cases[] = {
      {opc_error("x", true), WorkbookErrorKind::Opc},
      {WorkbookError::Xml{"xl/workbook.xml", "m"}, WorkbookErrorKind::Xml},
      {WorkbookError::NotAWorkbook{}, WorkbookErrorKind::NotAWorkbook},
      {WorkbookError::TooLarge{"sheets", 1, 2}, WorkbookErrorKind::TooLarge},
      {WorkbookError::NoSuchSheet{"S"}, WorkbookErrorKind::NoSuchSheet},
      {WorkbookError::OutsideGrid{"XFE1"}, WorkbookErrorKind::OutsideGrid},
      {WorkbookError::SaveRefused{"r"}, WorkbookErrorKind::SaveRefused},
      {WorkbookError::BadXmlChar{"cell text", U'\u0001'}, WorkbookErrorKind::BadXmlChar},
      {WorkbookError::Internal{"w"}, WorkbookErrorKind::Internal},
  };
  // The message is printed on failure because it tells which row of the table was wrong.
  for (const auto& [error, kind] : cases) EXPECT_EQ(error.kind(), kind) << display(error);
}

TEST(EngineErrorDisplay, Texts) {
  EXPECT_EQ(display(EngineError::Serialize{"x"}), "serialize for engine: x");
  EXPECT_EQ(display(EngineError::Load{"y"}), "engine load: y");
  EXPECT_EQ(display(EngineError::Engine{"z"}), "engine: z");
  // Worded like the TooLarge of a workbook error, with no "engine" prefix, unlike the three above.
  EXPECT_EQ(display(EngineError::TooLarge{"formula cells", 2000000, 2000001}),
            "too large: formula cells limit=2000000 saw=2000001");
}

TEST(WorkbookErrorDisplay, AppendsToTheSink) {
  std::string out = "open failed: ";
  // write_display adds to what the string already holds, so a caller can put its own words in
  // front.
  write_display(WorkbookError::NotAWorkbook{}, out);
  EXPECT_EQ(out, "open failed: not a workbook: no xl/workbook.xml");
  const WorkbookError error = WorkbookError::TooLarge{"sheets", 4096, 4097};
  ASSERT_TRUE(error.is<WorkbookError::TooLarge>());
  // get_if gives a pointer into the error, or null when the error holds another alternative.
  // `error` must therefore outlive the pointer.
  EXPECT_EQ(error.get_if<WorkbookError::TooLarge>()->saw, 4097u);
  EXPECT_EQ(error.get_if<WorkbookError::Opc>(), nullptr);
}

}  // namespace
}  // namespace zuzi_dez
