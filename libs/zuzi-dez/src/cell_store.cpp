/*
 * Keeps cells as small records in one arena, where each row owns a run sorted by column and rows_
 * is sorted by row number. Formulas, texts and long source lengths sit in side tables that the
 * records refer to by index, offset or key. A write builds its record first, then appends it,
 * overwrites a cell or makes room inside the run; a look-up finds the row, then searches its run.
 * Views point into the arena, so they must not be used after a change that moves or shifts
 * records.
 */
#include "zuzi_dez/cell_store.hpp"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "velm_base/fatal.hpp"
#include "velm_base/huge_pages.hpp"

namespace zuzi_dez {

// Only the fields that matter for the tag are compared: two Array kinds with the same ref are
// equal even if their si differ.
bool operator==(const FormulaKind& a, const FormulaKind& b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case FormulaKind::Tag::Normal:
      return true;
    case FormulaKind::Tag::Shared:
      return a.si == b.si && a.ref == b.ref;
    case FormulaKind::Tag::Array:
      return a.ref == b.ref;
    case FormulaKind::Tag::Other:
      return a.other == b.other;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Cell views

CellKey CellStore::CellView::key() const noexcept { return CellKey{row_, record_->col}; }

// The formula field is a one-based index into formulas_, so that zero can mean none; each reader
// subtracts one.
bool CellStore::CellView::has_formula() const noexcept { return record_->formula != 0; }

// A cell without a formula also answers Normal here, so ask has_formula first when the difference
// matters.
FormulaKind::Tag CellStore::CellView::formula_tag() const noexcept {
  return record_->formula == 0 ? FormulaKind::Tag::Normal : store_->formulas_[record_->formula - 1].tag;
}

std::uint32_t CellStore::CellView::formula_si() const noexcept {
  return record_->formula == 0 ? 0 : store_->formulas_[record_->formula - 1].si;
}

std::string_view CellStore::CellView::formula_text() const noexcept {
  if (record_->formula == 0) return {};
  const FormulaRecord& formula = store_->formulas_[record_->formula - 1];
  return store_->text_at(formula.text_offset, formula.text_length);
}

StoredValue::Kind CellStore::CellView::value_kind() const noexcept { return record_->kind; }
// None of the payload readers checks the kind. The caller must look at value_kind first, since
// set_payload fills only the part that belongs to the kind.
double CellStore::CellView::number() const noexcept { return record_->payload.number; }
std::uint32_t CellStore::CellView::string_index() const noexcept { return record_->payload.text.index; }
bool CellStore::CellView::truth() const noexcept { return record_->payload.text.index != 0; }

// For an error the text index is a byte offset into the shared texts, not a string index as it is
// for SharedString.
std::string_view CellStore::CellView::error_text() const noexcept {
  return store_->text_at(record_->payload.text.index, record_->payload.text.length);
}

std::uint32_t CellStore::CellView::style() const noexcept { return record_->style; }

std::optional<SourceSpan> CellStore::CellView::source() const noexcept {
  return store_->source_of(row_, *record_);
}

StoredValue CellStore::CellView::value() const {
  switch (record_->kind) {
    case StoredValue::Kind::Empty:
      return StoredValue::empty();
    case StoredValue::Kind::Num:
      return StoredValue::num(number());
    case StoredValue::Kind::SharedString:
      return StoredValue::shared_string(string_index());
    case StoredValue::Kind::Bool:
      return StoredValue::boolean(truth());
    case StoredValue::Kind::Err:
      return StoredValue::err(std::string(error_text()));
  }
  return StoredValue::empty();
}

StoredCell CellStore::CellView::cell() const { return store_->make_cell(row_, *record_); }

// ---------------------------------------------------------------------------
// Iteration

CellStore::Iterator::Iterator(const CellStore& store, std::size_t row_slot, std::uint32_t position) noexcept
    : store_(&store), row_slot_(row_slot), position_(position) {
  // The starting row may hold no cells: erase leaves emptied rows in place, and set_row_source can
  // create a row that never had any.
  skip_empty_rows();
}

CellStore::CellView CellStore::Iterator::view() const noexcept {
  const Row& row = store_->rows_[row_slot_];
  return CellView(*store_, row.row, store_->arena_[row.first + position_]);
}

CellStore::Iterator CellStore::begin() const noexcept { return Iterator(*this, 0, 0); }
CellStore::Iterator CellStore::end() const noexcept { return Iterator(*this, rows_.size(), 0); }

// ---------------------------------------------------------------------------
// Look-ups

std::size_t CellStore::lower_row(std::uint32_t row) const noexcept {
  // Loading and saving walk rows in order; the last row is the usual answer.
  if (!rows_.empty() && rows_.back().row <= row)
    return rows_.back().row == row ? rows_.size() - 1 : rows_.size();
  // The answer for an absent row is the slot where it would be inserted, so callers must compare
  // the row number. With rows 2 and 7, asking for 5 gives slot 1, which holds row 7.
  const auto found = std::lower_bound(rows_.begin(), rows_.end(), row,
                                      [](const Row& a, std::uint32_t r) { return a.row < r; });
  return static_cast<std::size_t>(found - rows_.begin());
}

std::optional<CellStore::CellView> CellStore::find(CellKey key) const noexcept {
  const std::size_t slot = lower_row(key.row);
  if (slot >= rows_.size() || rows_[slot].row != key.row) return std::nullopt;
  const Row& row = rows_[slot];
  const Record* first = arena_.data() + row.first;
  const Record* last = first + row.count;
  const Record* found =
      std::lower_bound(first, last, key.col, [](const Record& r, std::uint32_t col) { return r.col < col; });
  if (found == last || found->col != key.col) return std::nullopt;
  return CellView(*this, key.row, *found);
}

// For callers that already know the cell exists; an absent one is a fatal error here, where find
// returns nullopt.
StoredCell CellStore::at(CellKey key) const {
  const auto found = find(key);
  if (!found) velm_base::fatal("CellStore::at of an absent cell");
  return found->cell();
}

std::optional<CellKey> CellStore::first_key() const noexcept {
  for (const Row& row : rows_) {
    if (row.count > 0) return CellKey{row.row, arena_[row.first].col};
  }
  return std::nullopt;
}

std::optional<CellKey> CellStore::last_key() const noexcept {
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
    if (it->count > 0) return CellKey{it->row, arena_[it->first + it->count - 1].col};
  }
  return std::nullopt;
}

// A store without cells returns {kLastColumn, 0}. A low bound above the high one is how a caller
// can tell that there was nothing to measure.
std::pair<std::uint32_t, std::uint32_t> CellStore::column_bounds() const noexcept {
  std::uint32_t low = kLastColumn;
  std::uint32_t high = 0;
  for (const Row& row : rows_) {
    if (row.count == 0) continue;
    // Each row's cells are in column order: its first and last are its bounds.
    low = std::min<std::uint32_t>(low, arena_[row.first].col);
    high = std::max<std::uint32_t>(high, arena_[row.first + row.count - 1].col);
  }
  return {low, high};
}

// ---------------------------------------------------------------------------
// Changes

std::pair<std::uint32_t, std::uint32_t> CellStore::add_text(std::string_view text) {
  // Records keep offsets, not pointers, because append may move the whole buffer. Text is only
  // added at the end, so offsets handed out earlier stay valid.
  const auto offset = static_cast<std::uint32_t>(texts_.size());
  texts_.append(text);
  return {offset, static_cast<std::uint32_t>(text.size())};
}

void CellStore::set_payload(Record& record, const StoredValue& value) {
  record.kind = value.kind();
  switch (record.kind) {
    case StoredValue::Kind::Empty:
      record.payload.number = 0;
      break;
    case StoredValue::Kind::Num:
      record.payload.number = value.number();
      break;
    case StoredValue::Kind::SharedString:
      record.payload.text = {value.string_index(), 0};
      break;
    case StoredValue::Kind::Bool:
      record.payload.text = {value.truth() ? 1u : 0u, 0};
      break;
    case StoredValue::Kind::Err: {
      const auto [offset, length] = add_text(value.error_text());
      record.payload.text = {offset, length};
      break;
    }
  }
}

// Replaces the value alone and leaves formula, style and source as they are. An absent cell is not
// created; the result is then false.
bool CellStore::set_value(CellKey key, const StoredValue& value) {
  // Loading gives a cell its text a few cells after storing it: its row is
  // nearly always one of the last few.
  std::size_t slot = rows_.size();
  // slot stays one past the candidate row. With rows 1 to 10 and key row 8 it steps from 10 to 8,
  // and the decrement below lands on index 7, which holds row 8.
  for (int back = 0; back < 4 && slot > 0 && rows_[slot - 1].row > key.row; ++back) --slot;
  if (slot == 0 || rows_[slot - 1].row != key.row) {
    slot = lower_row(key.row);
  } else {
    --slot;
  }
  if (slot >= rows_.size() || rows_[slot].row != key.row) return false;
  const Row& row = rows_[slot];
  Record* first = arena_.data() + row.first;
  Record* last = first + row.count;
  Record* found =
      std::lower_bound(first, last, key.col, [](const Record& r, std::uint32_t col) { return r.col < col; });
  if (found == last || found->col != key.col) return false;
  set_payload(*found, value);
  return true;
}

// Puts the formula and texts into the side tables and returns a record that refers to them. The
// record is not in the arena yet; placing it is the caller's work.
CellStore::Record CellStore::make_record(CellKey key, const StoredValue& value, const FormulaView* formula,
                                         std::uint32_t style, std::optional<SourceSpan> source) {
  Record record{};
  record.col = static_cast<std::uint16_t>(key.col);
  record.style = style;
  set_payload(record, value);
  if (formula != nullptr) {
    FormulaRecord added;
    std::tie(added.text_offset, added.text_length) = add_text(formula->text);
    added.tag = formula->tag;
    added.si = formula->si;
    if (formula->extra) {
      // has_ref tells an absent range from an empty one, as both have length zero. For Other the
      // extra text is the kind's own text and not a range.
      added.has_ref = formula->tag != FormulaKind::Tag::Other;
      std::tie(added.extra_offset, added.extra_length) = add_text(*formula->extra);
    }
    formulas_.push_back(added);
    // Taken after the push, so the size is the one-based index of the formula just added.
    record.formula = static_cast<std::uint32_t>(formulas_.size());
  }
  // A length of zero is the record's mark for having no source, so an empty span is stored as
  // none.
  if (source && source->length != 0) {
    record.source_offset = source->offset;
    if (source->length < kLongSource) {
      record.source_length = static_cast<std::uint8_t>(source->length);
    } else {
      // The one-byte length cannot hold this value, so kLongSource itself is stored as a mark and
      // the real length goes into the map under the cell's key.
      record.source_length = kLongSource;
      long_sources_[long_source_key(key)] = source->length;
    }
  }
  return record;
}

std::optional<SourceSpan> CellStore::source_of(std::uint32_t row, const Record& record) const noexcept {
  if (record.source_length == 0) return std::nullopt;
  if (record.source_length != kLongSource) return SourceSpan{record.source_offset, record.source_length};
  const auto found = long_sources_.find(long_source_key(CellKey{row, record.col}));
  // make_record writes the mark and the map entry together, so a mark without an entry means the
  // store is inconsistent.
  if (found == long_sources_.end()) velm_base::fatal("CellStore: a long source without its length");
  return SourceSpan{record.source_offset, found->second};
}

StoredCell CellStore::make_cell(std::uint32_t row, const Record& record) const {
  StoredCell cell;
  fill_cell(row, record, cell);
  return cell;
}

void CellStore::fill_cell_rest(std::uint32_t row, const Record& record, StoredCell& cell) const {
  cell.style = record.style;
  cell.value = CellView(*this, row, record).value();
  cell.source = source_of(row, record);
  // Without a formula the function ends here and leaves cell.formula as the caller passed it in.
  if (record.formula == 0) return;
  const FormulaRecord& formula = formulas_[record.formula - 1];
  CellFormula out;
  out.text = std::string(text_at(formula.text_offset, formula.text_length));
  const std::string extra(text_at(formula.extra_offset, formula.extra_length));
  switch (formula.tag) {
    case FormulaKind::Tag::Normal:
      out.kind = FormulaKind::normal();
      break;
    case FormulaKind::Tag::Shared:
      out.kind = FormulaKind::shared(formula.si, formula.has_ref ? std::optional(extra) : std::nullopt);
      break;
    case FormulaKind::Tag::Array:
      out.kind = FormulaKind::array(formula.has_ref ? std::optional(extra) : std::nullopt);
      break;
    case FormulaKind::Tag::Other:
      out.kind = FormulaKind::other_kind(extra);
      break;
  }
  cell.formula = std::move(out);
}

// Finds the row or creates it in sorted place. The reference points into rows_ and lasts only
// until another row is added.
CellStore::Row& CellStore::row_slot(std::uint32_t row) {
  // Loading meets rows in ascending order: the row is the last one or new.
  if (rows_.empty() || rows_.back().row < row) {
    Row& fresh = rows_.emplace_back();
    fresh.row = row;
    fresh.first = static_cast<std::uint32_t>(arena_.size());
    return fresh;
  }
  if (rows_.back().row == row) return rows_.back();
  const std::size_t slot = lower_row(row);
  if (slot < rows_.size() && rows_[slot].row == row) return rows_[slot];
  Row fresh;
  fresh.row = row;
  // The new row has no cells yet, so this start is provisional: if other rows use the arena's end
  // first, put_view moves the run when the first cell arrives.
  fresh.first = static_cast<std::uint32_t>(arena_.size());
  return *rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(slot), fresh);
}

std::optional<StoredCell> CellStore::put(CellKey key, const StoredCell& cell) {
  if (!cell.formula) return put_view(key, cell.value, nullptr, cell.style, cell.source);
  // The view borrows the strings of the cell, which put_view copies into the texts before it
  // returns.
  FormulaView formula{cell.formula->text, cell.formula->kind.tag, cell.formula->kind.si, std::nullopt};
  if (cell.formula->kind.tag == FormulaKind::Tag::Other) {
    formula.extra = cell.formula->kind.other;
  } else if (cell.formula->kind.ref) {
    formula.extra = *cell.formula->kind.ref;
  }
  return put_view(key, cell.value, &formula, cell.style, cell.source);
}

std::optional<StoredCell> CellStore::put_view(CellKey key, const StoredValue& value,
                                              const FormulaView* formula, std::uint32_t style,
                                              std::optional<SourceSpan> source) {
  const Record record = make_record(key, value, formula, style, source);
  Row& row = row_slot(key.row);
  Record* first = arena_.data() + row.first;
  Record* last = first + row.count;
  // Loading appends: a new last cell of the last run of the arena.
  if (row.first + row.count == arena_.size() && (row.count == 0 || (last - 1)->col < key.col)) {
    arena_.push_back(record);
    ++row.count;
    row.capacity = std::max(row.capacity, row.count);
    ++cell_count_;
    return std::nullopt;
  }
  // Reached when the cell is not a new last one at the arena's end: it replaces a cell, fills
  // spare room or needs a larger run.
  Record* found =
      std::lower_bound(first, last, key.col, [](const Record& r, std::uint32_t col) { return r.col < col; });
  if (found != last && found->col == key.col) {
    std::optional<StoredCell> previous = make_cell(key.row, *found);
    *found = record;
    return previous;
  }
  // Kept as an index because the resize below may move the arena and leave first, last and found
  // dangling.
  const auto position = static_cast<std::uint32_t>(found - first);
  // A row with no cells and no capacity also comes through here and gets room for 4; a full run of
  // 4 moves to one of 8.
  if (row.count == row.capacity) {
    // The run moves to the end of the arena with room to grow; its old place
    // stays unused.
    const std::uint32_t capacity = std::max<std::uint32_t>(4, row.capacity * 2);
    const auto moved_first = static_cast<std::uint32_t>(arena_.size());
    arena_.resize(arena_.size() + capacity);
    // Both iterators are taken after the resize, as earlier ones could point into the old buffer.
    std::copy_n(arena_.begin() + row.first, row.count, arena_.begin() + moved_first);
    row.first = moved_first;
    row.capacity = capacity;
  }
  Record* run = arena_.data() + row.first;
  // Source and target overlap, so the copy runs from the back. Putting column 5 into 1, 3, 7 moves
  // 7 to index 3 and frees index 2.
  std::copy_backward(run + position, run + row.count, run + row.count + 1);
  run[position] = record;
  ++row.count;
  ++cell_count_;
  return std::nullopt;
}

// The quick way in for a formula-free cell that comes after all others in the arena. On false
// nothing has been changed, and the caller has to store the cell by another route.
bool CellStore::append_plain(CellKey key, const StoredValue& value, std::uint32_t style, SourceSpan source) {
  // A long source needs the side map and an empty one means no source, so both are left to
  // put_view.
  if (source.length == 0 || source.length >= kLongSource) return false;
  Row* row = nullptr;
  if (rows_.empty() || rows_.back().row < key.row) {
    row = &rows_.emplace_back();
    row->row = key.row;
    row->first = static_cast<std::uint32_t>(arena_.size());
  } else if (rows_.back().row == key.row) {
    row = &rows_.back();
    // Once the run is known to end at the arena's end, arena_.back() is the last cell of this row,
    // and its column must be lower to keep the order.
    if (row->first + row->count != arena_.size() || (row->count != 0 && arena_.back().col >= key.col)) {
      return false;
    }
  } else {
    return false;
  }
  // The reference survives set_payload, which may grow the texts but does not touch the arena.
  Record& record = arena_.emplace_back();
  record.col = static_cast<std::uint16_t>(key.col);
  record.style = style;
  set_payload(record, value);
  record.source_offset = source.offset;
  record.source_length = static_cast<std::uint8_t>(source.length);
  ++row->count;
  row->capacity = std::max(row->capacity, row->count);
  ++cell_count_;
  return true;
}

std::optional<StoredCell> CellStore::erase(CellKey key) {
  const std::size_t slot = lower_row(key.row);
  if (slot >= rows_.size() || rows_[slot].row != key.row) return std::nullopt;
  Row& row = rows_[slot];
  Record* first = arena_.data() + row.first;
  Record* last = first + row.count;
  Record* found =
      std::lower_bound(first, last, key.col, [](const Record& r, std::uint32_t col) { return r.col < col; });
  if (found == last || found->col != key.col) return std::nullopt;
  // Copied out before the shift below overwrites the record.
  std::optional<StoredCell> previous = make_cell(key.row, *found);
  std::copy(found + 1, last, found);
  // The freed slot stays within the run's capacity for a later insert. The row itself remains even
  // at count zero, along with its row source.
  --row.count;
  --cell_count_;
  return previous;
}

std::size_t CellStore::row_source_count() const noexcept {
  return static_cast<std::size_t>(
      std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.has_source; }));
}

bool CellStore::has_row_source(std::uint32_t row) const noexcept {
  const std::size_t slot = lower_row(row);
  return slot < rows_.size() && rows_[slot].row == row && rows_[slot].has_source;
}

void CellStore::reserve(std::size_t cells) {
  // The count comes on top of the cells already held. The huge page advice follows the reserve
  // because it needs the final buffer and its capacity.
  arena_.reserve(arena_.size() + cells);
  velm_base::advise_huge_pages(arena_.data(), arena_.capacity() * sizeof(Record));
}

// Gives the start and byte size of the reserved memory behind the last record. It holds no
// records, and the pointer is stale once the arena grows into it or reallocates.
std::pair<void*, std::size_t> CellStore::spare_room() noexcept {
  return {arena_.data() + arena_.size(), (arena_.capacity() - arena_.size()) * sizeof(Record)};
}

void CellStore::reserve(std::size_t cells, std::size_t rows, std::size_t formulas) {
  reserve(cells);
  rows_.reserve(rows_.size() + rows);
  velm_base::advise_huge_pages(rows_.data(), rows_.capacity() * sizeof(Row));
  formulas_.reserve(formulas_.size() + formulas);
}

void CellStore::set_row_source(std::uint32_t row, const RowSource& source) {
  // This may create a row without cells; iteration and the key look-ups pass over it, while
  // row_source_count counts it.
  Row& slot = row_slot(row);
  slot.source = source;
  slot.has_source = true;
}

}  // namespace zuzi_dez
