#pragma once
// The streaming read of a worksheet part's `sheetData`.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "velm_base/prefault.hpp"
#include "velm_opc/raw.hpp"
#include "xlsx/budget.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez::xlsx {

// Where the first `sheetData` child of the root lies: the bytes between its
// start and end tags (empty for an empty-element tag).
struct SheetDataSpan {
  bool has_root = false;
  bool found = false;
  std::size_t inner_begin = 0;
  std::size_t inner_end = 0;
};

// A worksheet part read a window at a time, so its text is never held
// whole: the window is the part's head (up to the end of the `sheetData`
// start tag, once the rows are reached), then the rows read next, cut after
// a row's end tag. Offsets past the head are the part's offsets less
// `delta`.
struct StreamedPart {
  velm_opc::EntryStream stream;
  std::string buffer;
  std::size_t window = 0;  // bytes of `buffer` the reader reads
  std::size_t filled = 0;  // bytes of `buffer` inflated
  std::size_t head = 0;    // bytes of the head, once known
  std::size_t delta = 0;
  std::size_t chunk = 0;  // the least room inflated into at a time
  TagCounts counts;       // of the windows read so far
};

// Inflates into `part.buffer` past `from` until a window can be cut; false
// when the stream fails or a window would need to grow past what is
// reasonable for one row.
[[nodiscard]] bool fill_window(StreamedPart& part, std::size_t from);

// Checks the whole part as the tree parser would and reads the rows and
// cells of its `sheetData` into the sheet (cells, rows, row sources).
// `prefault`, when given, maps the store's spare room; it is stopped before
// the store could move. With `streamed`, `part` is its first window and the
// next windows are read as the rows need them; the span's offsets are the
// part's. Any failure of a streamed read is only a sign to read the part
// whole, which reports what is wrong.
std::expected<SheetDataSpan, WorkbookError> read_sheet_data(std::string_view part, std::string_view part_name,
                                                            Worksheet& sheet, StringPool& pool,
                                                            LoadBudget& budget,
                                                            velm_base::PrefaultAhead* prefault = nullptr,
                                                            StreamedPart* streamed = nullptr);

// Appends one text span of an element as a text item reads it: CDATA
// unwrapped, line ends normalised, references decoded, within the length
// limit of collected text.
void append_text_span(std::string& buffer, std::string_view span);

}  // namespace zuzi_dez::xlsx
