#pragma once
// The cells of one sheet, ordered by row then column, in a compact store:
// per row a run of small fixed-size records in one shared arena, formula and
// error texts in a side buffer. Loading appends in file order without an
// allocation per cell; edits insert into their row's run.
//
// Each cell read from a worksheet part remembers where its `c` element lies
// in the part's bytes, so an unedited cell is written back by copying them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zuzi_dez/addr.hpp"
#include "zuzi_dez/value.hpp"

namespace zuzi_dez {

// The `t` of a formula element.
struct FormulaKind {
  enum class Tag : std::uint8_t { Normal, Shared, Array, Other };

  Tag tag = Tag::Normal;
  std::uint32_t si = 0;            // Shared only
  std::optional<std::string> ref;  // Shared and Array
  std::string other;               // Other only: the `t` text

  [[nodiscard]] static FormulaKind normal() { return {}; }
  [[nodiscard]] static FormulaKind shared(std::uint32_t si, std::optional<std::string> ref) {
    return {Tag::Shared, si, std::move(ref), {}};
  }
  [[nodiscard]] static FormulaKind array(std::optional<std::string> ref) {
    return {Tag::Array, 0, std::move(ref), {}};
  }
  [[nodiscard]] static FormulaKind other_kind(std::string t) {
    return {Tag::Other, 0, std::nullopt, std::move(t)};
  }

  // Compares only the fields the tag uses.
  friend bool operator==(const FormulaKind& a, const FormulaKind& b);
};

struct CellFormula {
  std::string text;  // without a leading "="; empty for members of a shared group
  FormulaKind kind;

  friend bool operator==(const CellFormula&, const CellFormula&) = default;
};

// Where an element lies in its worksheet part's bytes.
struct SourceSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;

  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

// A `row` element as read: its start tag, the whole element, and whether it
// holds `c` elements (which may name other rows).
struct RowSource {
  SourceSpan start_tag;
  SourceSpan element;
  bool holds_cells = false;
  std::uint32_t cell_elements = 0;  // how many `c` elements it holds
};

struct StoredCell {
  std::optional<CellFormula> formula;
  StoredValue value;
  std::optional<SourceSpan> source;  // the `c` element read from the file; none once edited
  std::uint32_t style = 0;           // index into the cell formats
};

class CellStore {
  struct Record;

 public:
  // A cell as the store holds it, read without copying its texts.
  class CellView {
   public:
    [[nodiscard]] CellKey key() const noexcept;
    [[nodiscard]] bool has_formula() const noexcept;
    [[nodiscard]] FormulaKind::Tag formula_tag() const noexcept;  // Normal without a formula
    [[nodiscard]] std::uint32_t formula_si() const noexcept;
    [[nodiscard]] std::string_view formula_text() const noexcept;  // empty without a formula
    [[nodiscard]] StoredValue::Kind value_kind() const noexcept;
    [[nodiscard]] double number() const noexcept;                // Num only
    [[nodiscard]] std::uint32_t string_index() const noexcept;   // SharedString only
    [[nodiscard]] bool truth() const noexcept;                   // Bool only
    [[nodiscard]] std::string_view error_text() const noexcept;  // Err only
    [[nodiscard]] std::uint32_t style() const noexcept;
    [[nodiscard]] std::optional<SourceSpan> source() const noexcept;
    [[nodiscard]] StoredValue value() const;
    [[nodiscard]] StoredCell cell() const;

   private:
    friend class CellStore;
    CellView(const CellStore& store, std::uint32_t row, const Record& record) noexcept
        : store_(&store), row_(row), record_(&record) {}
    const CellStore* store_;
    std::uint32_t row_;
    const Record* record_;
  };

  // Visits the stored cells in row-major order.
  class Iterator {
   public:
    using value_type = std::pair<CellKey, StoredCell>;
    using difference_type = std::ptrdiff_t;

    [[nodiscard]] value_type operator*() const;
    [[nodiscard]] CellView view() const noexcept;
    Iterator& operator++() noexcept;
    friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
      return a.row_slot_ == b.row_slot_ && a.position_ == b.position_;
    }

   private:
    friend class CellStore;
    Iterator(const CellStore& store, std::size_t row_slot, std::uint32_t position) noexcept;
    void skip_empty_rows() noexcept;
    const CellStore* store_;
    std::size_t row_slot_;
    std::uint32_t position_;
  };

  [[nodiscard]] std::size_t size() const noexcept { return cell_count_; }
  [[nodiscard]] bool empty() const noexcept { return cell_count_ == 0; }
  [[nodiscard]] Iterator begin() const noexcept;
  [[nodiscard]] Iterator end() const noexcept;

  [[nodiscard]] std::optional<CellView> find(CellKey key) const noexcept;
  [[nodiscard]] bool contains(CellKey key) const noexcept { return find(key).has_value(); }
  // The cell at `key`; asking for an absent cell is a caller's bug and stops
  // the program.
  [[nodiscard]] StoredCell at(CellKey key) const;

  // A formula given by its parts, without owning them.
  struct FormulaView {
    std::string_view text;
    FormulaKind::Tag tag = FormulaKind::Tag::Normal;
    std::uint32_t si = 0;
    std::optional<std::string_view> extra;  // `ref` of Shared and Array, `t` of Other
  };

  // Stores the cell, returning what was there.
  std::optional<StoredCell> put(CellKey key, const StoredCell& cell);
  std::optional<StoredCell> put_view(CellKey key, const StoredValue& value, const FormulaView* formula,
                                     std::uint32_t style, std::optional<SourceSpan> source);
  // Stores a cell without a formula after the last cell stored, as a load
  // meets them; false, with nothing changed, for any other cell (`put_view`
  // stores those).
  bool append_plain(CellKey key, const StoredValue& value, std::uint32_t style, SourceSpan source);
  // Gives the stored cell another value, keeping its formula, style and
  // source; whether the cell is there.
  bool set_value(CellKey key, const StoredValue& value);
  // Removes the cell, returning it.
  std::optional<StoredCell> erase(CellKey key);

  // The first and last keys, and the smallest and largest column.
  [[nodiscard]] std::optional<CellKey> first_key() const noexcept;
  [[nodiscard]] std::optional<CellKey> last_key() const noexcept;
  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> column_bounds() const noexcept;

  // The `row` elements read, by row index (a later one replaces an earlier).
  void set_row_source(std::uint32_t row, const RowSource& source);
  // Rows that hold cells or a row element, ascending, with the cells of each.
  struct RowView {
    std::uint32_t row = 0;
    const RowSource* source = nullptr;  // none for a row made by edits
    std::vector<CellView> cells;
  };
  template <typename Visit>
  void for_each_row(Visit&& visit) const {
    RowView view;
    for (const Row& row : rows_) {
      view.row = row.row;
      view.source = row.has_source ? &row.source : nullptr;
      view.cells.clear();
      for (std::uint32_t i = 0; i < row.count; ++i)
        view.cells.push_back(CellView(*this, row.row, arena_[row.first + i]));
      if (view.source != nullptr || !view.cells.empty()) visit(static_cast<const RowView&>(view));
    }
  }
  // Cells from `first` to `last` (inclusive, row-major) visited in order.
  template <typename Visit>
  void for_each_between(CellKey first, CellKey last, Visit&& visit) const {
    for (std::size_t slot = lower_row(first.row); slot < rows_.size() && rows_[slot].row <= last.row;
         ++slot) {
      const Row& row = rows_[slot];
      for (std::uint32_t i = 0; i < row.count; ++i) {
        const Record& record = arena_[row.first + i];
        const CellKey key{row.row, record.col};
        if (key < first) continue;
        if (last < key) return;
        visit(CellView(*this, row.row, record));
      }
    }
  }
  // How many rows have a `row` element read, and whether this one has.
  [[nodiscard]] std::size_t row_source_count() const noexcept;
  [[nodiscard]] bool has_row_source(std::uint32_t row) const noexcept;
  void clear() noexcept { *this = CellStore{}; }

  // Room for about this many cells (and rows, formulas) more, so a load
  // appends without copying.
  void reserve(std::size_t cells);
  void reserve(std::size_t cells, std::size_t rows, std::size_t formulas = 0);
  // The memory reserved for records beyond those stored, where a load
  // appends next (for a loader preparing its pages); valid until the store
  // next grows.
  [[nodiscard]] std::pair<void*, std::size_t> spare_room() noexcept;

 private:
  struct Record {
    union {
      double number;
      struct {
        std::uint32_t index;   // SharedString, Bool, or the error's text offset
        std::uint32_t length;  // the error's text length
      } text;
    } payload;
    std::uint32_t style = 0;
    std::uint32_t formula = 0;  // 0: none; else one past its index in `formulas_`
    std::uint32_t source_offset = 0;
    std::uint16_t col = 0;
    StoredValue::Kind kind = StoredValue::Kind::Empty;
    // 0: no source; `kLongSource`: in `long_sources_`; else the length.
    std::uint8_t source_length = 0;
  };
  // Nearly every `c` element is shorter: a record stays 24 bytes.
  static constexpr std::uint8_t kLongSource = 255;
  struct FormulaRecord {
    std::uint32_t text_offset = 0;
    std::uint32_t text_length = 0;
    std::uint32_t extra_offset = 0;  // `ref` of Shared and Array, `t` of Other
    std::uint32_t extra_length = 0;
    std::uint32_t si = 0;
    FormulaKind::Tag tag = FormulaKind::Tag::Normal;
    bool has_ref = false;
  };
  struct Row {
    std::uint32_t row = 0;
    std::uint32_t first = 0;  // in `arena_`
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    RowSource source;
    bool has_source = false;
  };

  [[nodiscard]] std::size_t lower_row(std::uint32_t row) const noexcept;
  [[nodiscard]] Row& row_slot(std::uint32_t row);
  [[nodiscard]] Record make_record(CellKey key, const StoredValue& value, const FormulaView* formula,
                                   std::uint32_t style, std::optional<SourceSpan> source);
  void set_payload(Record& record, const StoredValue& value);
  [[nodiscard]] StoredCell make_cell(std::uint32_t row, const Record& record) const;
  // The same into a default-constructed cell: here the usual record (a
  // number, text or truth with its source in the record), the rest out of
  // line.
  void fill_cell(std::uint32_t row, const Record& record, StoredCell& cell) const;
  void fill_cell_rest(std::uint32_t row, const Record& record, StoredCell& cell) const;
  [[nodiscard]] std::optional<SourceSpan> source_of(std::uint32_t row, const Record& record) const noexcept;
  [[nodiscard]] static std::uint64_t long_source_key(CellKey key) noexcept {
    return (std::uint64_t{key.row} << 32) | key.col;
  }
  [[nodiscard]] std::string_view text_at(std::uint32_t offset, std::uint32_t length) const noexcept {
    return std::string_view(texts_).substr(offset, length);
  }
  std::pair<std::uint32_t, std::uint32_t> add_text(std::string_view text);

  std::vector<Row> rows_;  // ascending by row
  std::vector<Record> arena_;
  std::vector<FormulaRecord> formulas_;
  std::string texts_;  // formula and error texts
  // The lengths of sources too long for their records, by `long_source_key`
  // (a replaced cell's entry stays, never read again).
  std::unordered_map<std::uint64_t, std::uint32_t> long_sources_;
  std::size_t cell_count_ = 0;
};

// Visiting every cell is a loop a caller writes over millions of cells:
// the steps are inline.

inline void CellStore::Iterator::skip_empty_rows() noexcept {
  while (row_slot_ < store_->rows_.size() && position_ >= store_->rows_[row_slot_].count) {
    ++row_slot_;
    position_ = 0;
  }
}

inline CellStore::Iterator& CellStore::Iterator::operator++() noexcept {
  ++position_;
  skip_empty_rows();
  return *this;
}

inline CellStore::Iterator::value_type CellStore::Iterator::operator*() const {
  const Row& row = store_->rows_[row_slot_];
  const Record& record = store_->arena_[row.first + position_];
  // Filled in place: a cell made apart and moved in cost as much again.
  value_type result{CellKey{row.row, record.col}, StoredCell{}};
  store_->fill_cell(row.row, record, result.second);
  return result;
}

inline void CellStore::fill_cell(std::uint32_t row, const Record& record, StoredCell& cell) const {
  const bool usual_source = record.source_length != 0 && record.source_length != kLongSource;
  if (record.formula != 0 || !usual_source || record.kind == StoredValue::Kind::Err) {
    fill_cell_rest(row, record, cell);
    return;
  }
  cell.style = record.style;
  cell.source = SourceSpan{record.source_offset, record.source_length};
  switch (record.kind) {
    case StoredValue::Kind::Num:
      cell.value = StoredValue::num(record.payload.number);
      break;
    case StoredValue::Kind::SharedString:
      cell.value = StoredValue::shared_string(record.payload.text.index);
      break;
    case StoredValue::Kind::Bool:
      cell.value = StoredValue::boolean(record.payload.text.index != 0);
      break;
    case StoredValue::Kind::Empty:
    case StoredValue::Kind::Err:
      break;
  }
}

}  // namespace zuzi_dez
