#pragma once
// Each body paragraph's rows as last flowed, cut down to what dealing them
// onto pages reads: their heights and the marks placing them appended. A
// relayout that finds an unchanged paragraph now split by a page break
// where it lay whole on one page before deals its old rows again from
// these instead of breaking its lines again, and moves their marks.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <velm_base/fatal.hpp>

#include "velm_layout/line_reuse.hpp"
#include "velm_layout/prev_para_spacing.hpp"

namespace velm_layout {

struct BrokenRow {
  float needed = 0;  // height the row needs below its top to stay on a page
  float advance = 0;
  std::uint32_t first_char = 0;
  std::uint32_t end_char = 0;
  RowMarks marks;
  bool operator==(const BrokenRow&) const = default;
};

// Kept only for paragraphs whose rows a page break can deal out without
// looking at their pieces: no label, border, float, footnote, picture,
// break or row sharing a band, and every row placed on the page it was
// dealt to.
struct ParaBreaks {
  std::vector<BrokenRow> rows;
  bool widow_control = false;
  // The space before the first row, and what it followed from: where the
  // rows went to the next page's top, their old places no longer tell it.
  // Unset when a page break the author made came before the paragraph.
  std::optional<float> gap;
  PrevParaSpacing gap_after;
  void clear() {
    rows.clear();
    widow_control = false;
    gap.reset();
  }
};

// A body table's rows as last flowed, each placed whole where it was
// dealt: their heights and the marks placing each appended. A relayout
// that finds the unchanged table split by a page break elsewhere (or no
// longer split) deals its old rows again from these instead of flowing the
// table again, and moves their marks.
struct TableRowBreak {
  float height = 0;  // on the layout grid
  std::uint32_t glyphs = 0;
  std::uint32_t rects = 0;
  std::uint32_t images = 0;
  std::uint32_t shapes = 0;
  std::uint32_t lines = 0;
  std::uint32_t cells = 0;
  bool operator==(const TableRowBreak&) const = default;
};

struct TableBreaks {
  std::vector<TableRowBreak> rows;
  void clear() { rows.clear(); }
};

// Keys follow the paragraphs as the line cache's do (a table's is the key
// of its block). The records stay put in `records` and each key holds only
// an index into it: a table row added before many paragraphs shifts every
// later key, and moving small numbers instead of the records (rows and a
// style name each) keeps that a copy of a few kilobytes.
template <class Record>
struct KeptByKey {
  static constexpr std::uint32_t kNone = 0;

  // Per paragraph key, one more than its record's index, or `kNone`.
  std::vector<std::uint32_t> by_para;
  std::vector<Record> records;
  // Records no key holds, their storage kept for the next `fill`.
  std::vector<std::uint32_t> unused;

  const Record* find(std::uint64_t para) const {
    if (para >= by_para.size() || by_para[para] == kNone) return nullptr;
    return &records[by_para[para] - 1];
  }
  // Gives the slot for `para`'s rows, emptied, its storage kept.
  Record& fill(std::uint64_t para) {
    if (para >= by_para.size()) by_para.resize(para + 1, kNone);
    std::uint32_t& slot = by_para[para];
    if (slot == kNone) {
      if (unused.empty()) {
        if (records.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
          velm_base::fatal("more kept row records than an index holds");
        records.emplace_back();
        slot = static_cast<std::uint32_t>(records.size());
      } else {
        slot = unused.back() + 1;
        unused.pop_back();
      }
    }
    Record& record = records[slot - 1];
    record.clear();
    return record;
  }
  void forget(std::uint64_t para) {
    if (para >= by_para.size() || by_para[para] == kNone) return;
    unused.push_back(by_para[para] - 1);
    by_para[para] = kNone;
  }
  void shift(std::uint64_t at, std::int64_t delta) {
    if (delta == 0 || at >= by_para.size()) return;
    const auto from = by_para.begin() + static_cast<std::ptrdiff_t>(at);
    if (delta > 0) {
      by_para.insert(from, static_cast<std::size_t>(delta), kNone);
      return;
    }
    const auto gone = std::min<std::uint64_t>(static_cast<std::uint64_t>(-delta), at);
    const auto first_gone = from - static_cast<std::ptrdiff_t>(gone);
    for (auto it = first_gone; it != from; ++it) {
      if (*it != kNone) unused.push_back(*it - 1);
    }
    by_para.erase(first_gone, from);
  }
  void clear() {
    by_para.clear();
    records.clear();
    unused.clear();
  }
};

using KeptBreaks = KeptByKey<ParaBreaks>;
using KeptTableBreaks = KeptByKey<TableBreaks>;

}  // namespace velm_layout
