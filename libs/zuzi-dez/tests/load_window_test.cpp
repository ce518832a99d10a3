// A large worksheet part is read a window at a time (or in place in the
// package when stored): the workbook it gives must be the one the part read
// whole gives, down to every cell's source bytes, and saving must write the
// same package.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/zip_builder.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

using testing::ZipBuilder;

// Serves as the default namespace of the parts and, bound to the prefix `x`, as that of the
// prefixed case.
constexpr std::string_view kWindowedMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Wraps one worksheet part, taken as it is and possibly broken, in the smallest package these
// tests need. `deflated` chooses between the two ways of reading: a compressed part goes through
// windows, a stored one is read in place.
velm_opc::Bytes windowed_package(const std::string& part, bool deflated = true) {
  ZipBuilder zip;
  zip.add("[Content_Types].xml",
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
          R"(<Default Extension="xml" ContentType="application/xml"/></Types>)")
      .add("xl/workbook.xml",
           fmt::format(
               R"(<workbook xmlns="{}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/)"
               R"(relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)",
               kWindowedMain))
      .add("xl/_rels/workbook.xml.rels",
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type="t" Target="worksheets/sheet1.xml"/></Relationships>)")
      .add("xl/worksheets/sheet1.xml", part);
  if (deflated) zip.deflated();
  return zip.build();
}

// Rows of numbers, inline texts, shared formulas, errors and truths, with a
// style now and then; `prefix` before every element name.
std::string varied_rows(int count, std::string_view prefix = "") {
  // Rows are numbered from 1 on each call, so a part built from two calls repeats its row numbers.
  // That is fine here, as the tests ask only that both ways of reading treat the repeats alike.
  std::string out;
  for (int r = 1; r <= count; ++r) {
    out += fmt::format(R"(<{0}row r="{1}"{2}>)", prefix, r, r % 7 == 0 ? R"( ht="20" customHeight="1")" : "");
    // Multiples of a quarter are exact in binary, so they print and read back without rounding:
    // row 3 has 0.75 in A and 1.5 in C.
    out += fmt::format(R"(<{0}c r="A{1}"{2}><{0}v>{3}</{0}v></{0}c>)", prefix, r,
                       r % 5 == 0 ? R"( s="1")" : "", r * 0.25);
    out +=
        fmt::format(R"(<{0}c r="B{1}" t="inlineStr"><{0}is><{0}t>text {1}</{0}t></{0}is></{0}c>)", prefix, r);
    // Row 1 carries the text and range of the shared formula, and later rows only its index 0.
    // With small windows those rows are read long after the first one, so the formula has to
    // survive from window to window.
    if (r == 1) {
      out += fmt::format(
          R"(<{0}c r="C1"><{0}f t="shared" ref="C1:C{1}" si="0">A1*2</{0}f><{0}v>0.5</{0}v></{0}c>)", prefix,
          count);
    } else {
      out += fmt::format(R"(<{0}c r="C{1}"><{0}f t="shared" si="0"/><{0}v>{2}</{0}v></{0}c>)", prefix, r,
                         r * 0.5);
    }
    if (r % 11 == 0) out += fmt::format(R"(<{0}c r="D{1}" t="e"><{0}v>#DIV/0!</{0}v></{0}c>)", prefix, r);
    if (r % 13 == 0) out += fmt::format(R"(<{0}c r="E{1}" t="b"><{0}v>1</{0}v></{0}c>)", prefix, r);
    out += fmt::format("</{}row>", prefix);
    // Line breaks after some rows only, so that the gap between one row's end and the next row's
    // start varies.
    if (r % 17 == 0) out += "\r\n  ";
  }
  return out;
}

// `sheet_data` has to bring its own sheetData tags, which lets a case leave them out, write them
// empty or never close them. The dimension is fixed and need not match the rows; it is there, like
// the pane and the columns, to be compared as a setting read before them.
std::string windowed_worksheet(std::string_view sheet_data, std::string_view after = "") {
  return fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<worksheet xmlns="{}"><dimension ref="A1:E9"/><sheetViews><sheetView workbookViewId="0">)"
      R"(<pane ySplit="1" topLeftCell="A2" state="frozen"/></sheetView></sheetViews>)"
      R"(<cols><col min="1" max="2" width="12" customWidth="1"/></cols>{}{}</worksheet>)",
      kWindowedMain, sheet_data, after);
}

// Everything a load reads, as text, so two loads compare in one assertion.
std::string described_load(const Workbook& workbook) {
  std::string out;
  for (std::size_t i = 0; i < workbook.pool.texts.size(); ++i)
    out += fmt::format("pool {}\n", workbook.pool.texts[i]);
  for (const Worksheet& sheet : workbook.sheets) {
    // Part settings from before and after the rows share this line, so losing what follows the
    // last window, such as the merges, shows as a difference.
    out += fmt::format("sheet {} {} dimension {} prefix '{}' grid {} cols {} merges {} pane {}\n", sheet.name,
                       sheet.part_name, sheet.dimension.value_or("-"), sheet.sheet_data_prefix,
                       sheet.show_grid_lines, sheet.cols.size(), sheet.merges.size(), sheet.pane.has_value());
    for (const auto& [row, info] : sheet.rows)
      out += fmt::format("row info {} {} {}\n", row, info.height.value_or(-1), info.hidden);
    sheet.cells.for_each_row([&out](const CellStore::RowView& row) {
      // The offsets say where the row lies in its part. A reader that counted from the start of a
      // window instead would give the same cells but other numbers here.
      if (row.source != nullptr) {
        out += fmt::format("row {} tag {}+{} element {}+{} cells {}\n", row.row, row.source->start_tag.offset,
                           row.source->start_tag.length, row.source->element.offset,
                           row.source->element.length, row.source->cell_elements);
      }
      for (const CellStore::CellView& cell : row.cells) {
        // A cell without a source range prints 0+0.
        const auto source = cell.source();
        out += fmt::format("  {}:{} kind {} style {} formula '{}' tag {} si {} source {}+{}", cell.key().row,
                           cell.key().col, static_cast<int>(cell.value_kind()), cell.style(),
                           cell.formula_text(), static_cast<int>(cell.formula_tag()), cell.formula_si(),
                           source ? source->offset : 0, source ? source->length : 0);
        // Each accessor is asked only for the kind it belongs to. A string prints its index, not
        // its text; the texts are listed at the top, so a different pool order shows as well.
        switch (cell.value_kind()) {
          case StoredValue::Kind::Num:
            out += fmt::format(" {}", cell.number());
            break;
          case StoredValue::Kind::SharedString:
            out += fmt::format(" #{}", cell.string_index());
            break;
          case StoredValue::Kind::Bool:
            out += fmt::format(" {}", cell.truth());
            break;
          case StoredValue::Kind::Err:
            out += fmt::format(" {}", cell.error_text());
            break;
          case StoredValue::Kind::Empty:
            break;
        }
        out += "\n";
      }
    });
  }
  return out;
}

// The package saved as loaded, then after an edit in the middle of the rows.
std::vector<velm_opc::Bytes> saves_of(Workbook& workbook) {
  // Changes the workbook it is given, so a caller that needs it again has to pass a copy.
  std::vector<velm_opc::Bytes> out;
  auto unedited = write_workbook(workbook);
  // A failed save adds an empty entry instead of none, so the results keep their places when two
  // lists are compared.
  out.push_back(unedited ? *unedited : velm_opc::Bytes{});
  // The edit goes to row 2, column 1, counted from zero: B3, in the midst of the generated rows.
  // If it is refused the list has one entry, and a load that accepts it then differs from one that
  // does not.
  if (!workbook.sheets.empty() && apply_cell_edit(workbook, 0, 2, 1, CellEdit::Text{"edited"})) {
    auto edited = write_workbook(workbook);
    EXPECT_TRUE(edited.has_value()) << display(edited.error());
    out.push_back(edited ? *edited : velm_opc::Bytes{});
  }
  return out;
}

// `what` goes into the trace of a failing check, and `limits` stays at the defaults unless the
// case is about a limit.
struct WindowCase {
  const char* what;
  std::string part;
  LoadLimits limits;
  // Whether every window size reads it a window at a time; the others are
  // read whole somewhere (a row end inside a comment, broken markup).
  bool always_windowed = false;
};

// The start and empty-element tags of a part, counted a byte at a time.
std::uint64_t start_tags(std::string_view part) {
  // Goes by the loader's rule, which looks at the character after `<` and not at comments, so that
  // a limit can be set exactly at a part's count or one below it.
  std::uint64_t tags = 0;
  for (std::size_t i = 0; i + 1 < part.size(); ++i) {
    if (part[i] == '<' && part[i + 1] != '/' && part[i + 1] != '!' && part[i + 1] != '?') ++tags;
  }
  return tags;
}

std::vector<WindowCase> window_cases() {
  // For the root of the prefixed case, where the main namespace has a prefix and there is no
  // default one.
  const std::string x = R"(xmlns:x=")" + std::string(kWindowedMain) + R"(")";
  // Declarations, comments and processing instructions among the rows, for
  // the count of elements the windows spend.
  const std::string counted = windowed_worksheet("<sheetData>" + varied_rows(20) + "<!-- <a> --><?pi x?>" +
                                                 varied_rows(20) + "<!--x--></sheetData>");
  // Cases with open or mismatched tags or too low a limit are here to compare the refusals. Each
  // generated row has at least 9 elements and 3 cells, so 40 rows make 360 elements against a
  // limit of 300, and over 120 cells against 100. The text of 5000 letters outgrows the three
  // smaller windows, yet must not force a whole read. The `</row>` inside a comment or CDATA looks
  // like a place to cut but is not one.
  return {
      {"plain rows", windowed_worksheet("<sheetData>" + varied_rows(120) + "</sheetData>"), {}, true},
      {"prefixed elements",
       R"(<x:worksheet )" + x + "><x:sheetData>" + varied_rows(60, "x:") + "</x:sheetData></x:worksheet>",
       {},
       true},
      {"byte order mark",
       "\xEF\xBB\xBF" + windowed_worksheet("<sheetData>" + varied_rows(40) + "</sheetData>"),
       {},
       true},
      {"rows without numbers, open row tags",
       windowed_worksheet("<sheetData>" + std::string(30, ' ') +
                          "<row><c><v>1</v></c></row><row>\n<c><v>2</v></c></row>" + varied_rows(30) +
                          "</sheetData>"),
       {},
       true},
      {"settings after the rows, one holding a row end in a comment",
       windowed_worksheet(
           "<sheetData>" + varied_rows(50) + "</sheetData>",
           R"(<mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells><!-- </row> -->)"
           R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"),
       {}},
      {"a row end in a comment inside a row",
       windowed_worksheet("<sheetData>" + varied_rows(20) +
                          R"(<row r="30"><!-- </row> --><c r="A30"><v>1</v></c></row>)" + varied_rows(20) +
                          "</sheetData>"),
       {}},
      {"a row end in a text's CDATA",
       windowed_worksheet(
           "<sheetData>" + varied_rows(20) +
           R"(<row r="30"><c r="A30" t="inlineStr"><is><t><![CDATA[a</row>b]]></t></is></c></row>)" +
           varied_rows(20) + "</sheetData>"),
       {}},
      {"a row longer than a window",
       windowed_worksheet("<sheetData>" + varied_rows(10) +
                          R"(<row r="40"><c r="A40" t="inlineStr"><is><t>)" + std::string(5000, 'w') +
                          "</t></is></c></row>" + varied_rows(10) + "</sheetData>"),
       {},
       true},
      {"empty sheetData", windowed_worksheet("<sheetData/>"), {}, true},
      {"no sheetData", windowed_worksheet(""), {}, true},
      {"a row left open at the end",
       windowed_worksheet("<sheetData>" + varied_rows(30) + "<row r=\"99\"><c r=\"A99\"><v>1</v>"),
       {}},
      {"a wrong end tag among the rows",
       windowed_worksheet("<sheetData>" + varied_rows(30) + "<row r=\"99\"></rox>" + varied_rows(30) +
                          "</sheetData>"),
       {}},
      {"over the elements of a part", windowed_worksheet("<sheetData>" + varied_rows(40) + "</sheetData>"),
       LoadLimits{.xml_elements_per_part = 300}},
      {"at the elements of a part", counted, LoadLimits{.xml_elements_per_part = start_tags(counted)}, true},
      {"one element over those of a part", counted,
       LoadLimits{.xml_elements_per_part = start_tags(counted) - 1}},
      {"over the cells of a sheet", windowed_worksheet("<sheetData>" + varied_rows(40) + "</sheetData>"),
       LoadLimits{.cells_per_sheet = 100}},
  };
}

TEST(LoadWorkbookInWindows, GivesWhatTheWholePartGives) {
  for (const WindowCase& c : window_cases()) {
    // A deflated part is read a window at a time; a stored one where it
    // lies in the package.
    for (const bool deflated : {true, false}) {
      const velm_opc::Bytes bytes = windowed_package(c.part, deflated);
      // The reference: no part reaches this size, so the sheet is read whole.
      auto whole = load_workbook(bytes, c.limits, SheetReading{.stream_from_bytes = UINT64_MAX});
      // From 64 bytes, less than one generated row, up to 1 MiB, which holds each of these parts
      // in a single window.
      for (const std::size_t window :
           {std::size_t{64}, std::size_t{150}, std::size_t{1000}, std::size_t{1} << 20}) {
        if (!deflated && window != 64) continue;  // no windows: one read is enough
        SCOPED_TRACE(
            fmt::format("{}, {}, windows of {} bytes", c.what, deflated ? "deflated" : "stored", window));
        // With a threshold of 0 even the smallest part is streamed.
        auto streamed =
            load_workbook(bytes, c.limits, SheetReading{.stream_from_bytes = 0, .window_bytes = window});
        // The two loads have to agree on success. If they do not, exactly one holds an error, and
        // that one is printed.
        ASSERT_EQ(streamed.has_value(), whole.has_value())
            << (whole ? display(streamed.error()) : display(whole.error()));
        // Both were refused, and the messages have to match too, with their counts. There is no
        // workbook to compare after that.
        if (!whole) {
          EXPECT_EQ(display(streamed.error()), display(whole.error()));
          continue;
        }
        EXPECT_EQ(described_load(*streamed), described_load(*whole));
        // A null `part` means the sheet's text was not kept, the sign that it was not read whole.
        // Without this check a reader that always fell back to the whole part would pass the
        // comparisons.
        if (c.always_windowed || !deflated) {
          EXPECT_EQ(streamed->sheets.at(0).part, nullptr) << "read whole";
        }
        // `whole` serves for all the window sizes and saving edits its argument, hence the copy.
        // `streamed` is loaded anew each time and can be changed directly.
        Workbook whole_copy = *whole;
        EXPECT_EQ(saves_of(*streamed), saves_of(whole_copy));
      }
    }
  }
}

TEST(LoadWorkbookInWindows, AStreamedSheetKeepsNotItsTextButSavesFromThePackage) {
  const std::string part = windowed_worksheet("<sheetData>" + varied_rows(200) + "</sheetData>");
  // The package is a temporary that is gone after this statement, so the text fetched below has to
  // come from what the workbook itself holds, not from the caller's bytes.
  auto loaded =
      load_workbook(windowed_package(part), {}, SheetReading{.stream_from_bytes = 0, .window_bytes = 256});
  ASSERT_TRUE(loaded.has_value()) << display(loaded.error());
  EXPECT_EQ(loaded->sheets.at(0).part, nullptr);
  const auto text = sheet_part_text(*loaded, loaded->sheets.at(0));
  // Two things can go wrong separately: the call can return an error, or a null pointer in place
  // of the text. Both are checked before the text is compared.
  ASSERT_TRUE(text.has_value());
  ASSERT_NE(*text, nullptr);
  EXPECT_EQ(**text, part);
  // Below the size that streams, the text is kept as before.
  auto small = load_workbook(windowed_package(part));
  ASSERT_TRUE(small.has_value());
  // The default threshold lies above the size of these 200 rows, so the same part now keeps its
  // text in the sheet.
  ASSERT_NE(small->sheets.at(0).part, nullptr);
  EXPECT_EQ(*small->sheets.at(0).part, part);
}

}  // namespace
}  // namespace zuzi_dez
