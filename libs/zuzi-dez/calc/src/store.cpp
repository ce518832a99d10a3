/*
 * Holds the cell values of a workbook during calculation and answers lookups by cell, by area and
 * by whether a formula is still pending. build_value_store fills one SheetStore per sheet with
 * parallel, row-ordered arrays; formula cells start pending and are settled by store_value. Row
 * starts and pending links are built at once, the column order on first use, and tall narrow areas
 * are read through it. AreaCells and its users skip pending cells, so code that needs finished
 * input asks touches_pending or is_pending first. Positions in row order and ranks in column order
 * are different numbers and must not be mixed.
 */
#include "zuzi_dez/calc/store.hpp"

#include <algorithm>

#include "velm_base/huge_pages.hpp"

#include "zuzi_dez/calc/lexer.hpp"
#include "zuzi_dez/calc/values.hpp"

namespace zuzi_dez::calc {
namespace {

bool read_by_column(const Area& area) {
  return reads_by_column(area.first_row, area.first_col, area.last_row, area.last_col);
}

}  // namespace

std::vector<std::uint32_t> column_order_of(std::span<const CellKey> keys) {
  // Placed column by column in one counting pass: positions ascend within a
  // column, as a stable sort by column leaves them.
  std::uint32_t last_col = 0;
  for (const CellKey& k : keys) last_col = std::max(last_col, k.col);
  // Column c is counted in slot c + 1, so the running sum turns next[c] into the first place of
  // column c. Columns 0, 2, 0 give counts 0, 2, 0, 1, then starts 0, 2, 2, 3, and the order 0, 2,
  // 1.
  std::vector<std::uint32_t> next(static_cast<std::size_t>(last_col) + 2, 0);
  for (const CellKey& k : keys) ++next[static_cast<std::size_t>(k.col) + 1];
  for (std::size_t c = 1; c < next.size(); ++c) next[c] += next[c - 1];
  std::vector<std::uint32_t> order(keys.size());
  for (std::uint32_t at = 0; at < keys.size(); ++at) order[next[keys[at].col]++] = at;
  return order;
}

// Tall narrow areas go through the column index: a whole-column reference
// then costs the cells of its columns, not of every column in its rows.
bool reads_by_column(std::uint32_t first_row, std::uint32_t first_col, std::uint32_t last_row,
                     std::uint32_t last_col) {
  // Widened before subtracting: a span from 0 to UINT32_MAX holds 2^32 columns, which would wrap
  // to 0 in 32 bits.
  const std::uint64_t columns = static_cast<std::uint64_t>(last_col) - first_col + 1;
  const std::uint64_t rows = static_cast<std::uint64_t>(last_row) - first_row + 1;
  return columns <= kColumnIndexMaxColumns && rows > kColumnIndexMinRows;
}

// The three vectors run in parallel, one entry per cell, and keys must ascend by row and then
// column, since later lookups search them by halving. Pending flags must be 0 or 1 because their
// sum is taken as the count.
void SheetStore::assign(std::vector<CellKey> keys, std::vector<CellValue> values,
                        std::vector<std::uint8_t> pending) {
  keys_ = std::move(keys);
  values_ = std::move(values);
  pending_ = std::move(pending);
  pending_count_ = 0;
  for (const std::uint8_t p : pending_) pending_count_ += p;
  build_rows();
}

// Rebuilds what is derived from keys_ and pending_, so both must be final before the call. It
// leaves pending_count_ alone.
void SheetStore::build_rows() {
  const auto n = static_cast<std::uint32_t>(keys_.size());
  row_first_.clear();
  // A directory of every row up to the last costs four bytes a row: worth
  // it unless the rows are far sparser than the cells.
  if (n > 0 && keys_.back().row <= 4 * static_cast<std::uint64_t>(n) + 1024) {
    // One slot past the last row lets find read the end of a row as the start of the next. Slots
    // begin at n, meaning no cell from there on.
    row_first_.assign(static_cast<std::size_t>(keys_.back().row) + 2, n);
    // Walking down leaves the smallest position in each row's slot; the backward pass then gives
    // an empty row the start of the next filled one. Rows 0, 0, 2 give 0, 3, 2, 3 and then 0, 2,
    // 2, 3.
    for (std::uint32_t at = n; at-- > 0;) row_first_[keys_[at].row] = at;
    for (std::size_t r = row_first_.size() - 1; r-- > 0;)
      row_first_[r] = std::min(row_first_[r], row_first_[r + 1]);
  }
  // A pending position links to itself and a settled one to its successor, so following links
  // leads to the next pending cell. The extra entry n links to itself and ends the walk.
  pending_links_.resize(static_cast<std::size_t>(n) + 1);
  for (std::uint32_t at = 0; at <= n; ++at) pending_links_[at] = at == n || pending_[at] != 0 ? at : at + 1;
  // The column order holds positions that may have moved; by_column builds it again when next
  // asked.
  by_column_.reset();
}

// Gives the first position whose row is not before the one asked for, even if that row is empty,
// and the cell count when no such cell exists.
std::uint32_t SheetStore::row_begin(std::uint32_t row) const noexcept {
  if (!row_first_.empty()) {
    return row < row_first_.size() ? row_first_[row] : static_cast<std::uint32_t>(keys_.size());
  }
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), CellKey{row, 0});
  return static_cast<std::uint32_t>(it - keys_.begin());
}

std::uint32_t SheetStore::find(CellKey key) const noexcept {
  const auto n = static_cast<std::uint32_t>(keys_.size());
  std::uint32_t at = row_begin(key.row);
  // Rows hold few cells as a rule; a wide row is searched.
  const std::uint32_t end =
      row_first_.empty() || key.row + 1 >= row_first_.size() ? n : row_first_[key.row + 1];
  // Both branches stop at the first key not less than the one sought. Without a row directory, end
  // is n, so the span may cover many rows and halving matters more.
  if (end - at > 16) {
    const auto it = std::lower_bound(keys_.begin() + at, keys_.begin() + end, key);
    at = static_cast<std::uint32_t>(it - keys_.begin());
  } else {
    while (at < end && keys_[at] < key) ++at;
  }
  // The search may stop on a neighbour or at the end, so only an exact match counts as found.
  return at < n && keys_[at] == key ? at : kNone;
}

// Each step also points the link at its successor's target, which shortens later walks over long
// settled stretches. Links lead forward or to themselves, so the loop ends at a pending cell or at
// the end entry.
std::uint32_t SheetStore::follow(std::vector<std::uint32_t>& links, std::uint32_t at) noexcept {
  while (links[at] != at) {
    links[at] = links[links[at]];
    at = links[at];
  }
  return at;
}

// Although const, this shortens pending_links_ as it walks. The start is included in the search,
// so a loop must pass at + 1 to move on.
std::uint32_t SheetStore::next_pending(std::uint32_t at) const noexcept {
  if (pending_count_ == 0) return static_cast<std::uint32_t>(keys_.size());
  // The clamp sends a start beyond the cells to the end entry, which yields n.
  return follow(pending_links_, std::min<std::uint32_t>(at, static_cast<std::uint32_t>(keys_.size())));
}

void SheetStore::store_at(std::uint32_t at, CellValue value) {
  values_[at] = std::move(value);
  // A cell that was settled before only gets its new value; counting it down again would spoil
  // pending_count_.
  if (pending_[at] == 0) return;
  pending_[at] = 0;
  --pending_count_;
  pending_links_[at] = at + 1;
  // A column order that already exists must lose the same pending mark, at the cell's rank there.
  // If it is not built yet, by_column will read the cleared flag.
  if (by_column_) {
    const std::uint32_t rank = by_column_->rank[at];
    by_column_->pending_links[rank] = rank + 1;
  }
}

void SheetStore::store(CellKey key, CellValue value) {
  std::uint32_t at = find(key);
  if (at == kNone) {
    // Not a cell of the sheet as built: insert it (never on the engine's path,
    // which stores only formula cells).
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    at = static_cast<std::uint32_t>(it - keys_.begin());
    keys_.insert(it, key);
    values_.insert(values_.begin() + at, CellValue::empty());
    pending_.insert(pending_.begin() + at, std::uint8_t{0});
    // Insertion shifts the positions behind it, so the indexes are rebuilt before store_at uses
    // them. The new cell enters with flag 0, which keeps pending_count_ right.
    build_rows();
  }
  store_at(at, std::move(value));
}

// Builds the column order on first use and returns positions sorted by column, then row. The span
// views by_column_, so it must not be kept past a call that runs build_rows.
std::span<const std::uint32_t> SheetStore::by_column() const {
  if (!by_column_) {
    auto order = std::make_unique<ColumnOrder>();
    const auto n = static_cast<std::uint32_t>(keys_.size());
    order->order = column_order_of(keys_);
    order->rank.resize(n);
    order->pending_links.resize(static_cast<std::size_t>(n) + 1);
    for (std::uint32_t i = 0; i < n; ++i) {
      // rank is the inverse of order: it takes a position in row order to its place in column
      // order. The links here run over ranks, unlike pending_links_.
      order->rank[order->order[i]] = i;
      order->pending_links[i] = pending_[order->order[i]] != 0 ? i : i + 1;
    }
    order->pending_links[n] = n;
    by_column_ = std::move(order);
  }
  return by_column_->order;
}

// Returns a rank, not a position: the first cell at or after the given row in that column, or in a
// later column if none is left. Callers must therefore check the column of what they find.
std::uint32_t SheetStore::column_begin(std::uint32_t col, std::uint32_t row) const {
  const auto order = by_column();
  const auto it =
      std::lower_bound(order.begin(), order.end(), CellKey{row, col},
                       [&](std::uint32_t at, const CellKey& k) { return ColumnMajorLess{}(keys_[at], k); });
  return static_cast<std::uint32_t>(it - order.begin());
}

// Takes and returns ranks. The call to by_column comes first because by_column_ may still be null.
std::uint32_t SheetStore::next_pending_by_column(std::uint32_t at) const {
  (void)by_column();
  if (pending_count_ == 0) return static_cast<std::uint32_t>(keys_.size());
  return follow(by_column_->pending_links,
                std::min<std::uint32_t>(at, static_cast<std::uint32_t>(keys_.size())));
}

// The store keeps a pointer to the workbook, which must outlive it. The first stored value that
// cannot be resolved ends the build with its error, and no partial store is returned.
std::expected<ValueStore, WorkbookError> build_value_store(const Workbook& workbook) {
  ValueStore store;
  store.workbook = &workbook;
  store.sheets.resize(workbook.sheets.size());
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const CellStore& cells = workbook.sheets[s].cells;
    std::vector<CellKey> keys;
    std::vector<CellValue> values;
    std::vector<std::uint8_t> pending;
    keys.reserve(cells.size());
    values.reserve(cells.size());
    pending.reserve(cells.size());
    // The advice needs the reserved address and comes before the arrays are filled, while their
    // pages can still be backed by large ones. The later push_backs stay within the reserved
    // capacity.
    velm_base::advise_huge_pages(keys.data(), keys.capacity() * sizeof(CellKey));
    velm_base::advise_huge_pages(values.data(), values.capacity() * sizeof(CellValue));
    for (auto it = cells.begin(), end = cells.end(); it != end; ++it) {
      const CellStore::CellView cell = it.view();
      // A formula cell enters with a default value and flag 1, whatever result the workbook holds
      // for it. Empty cells without a formula get no entry.
      if (cell.has_formula()) {
        keys.push_back(cell.key());
        values.emplace_back();
        pending.push_back(1);
      } else if (cell.value_kind() != StoredValue::Kind::Empty) {
        auto value = resolve_stored_value(cell.value(), workbook.pool);
        if (!value) return std::unexpected(std::move(value.error()));
        keys.push_back(cell.key());
        values.push_back(std::move(*value));
        pending.push_back(0);
      }
    }
    // No sort happens here: assign relies on the cells having been iterated in key order.
    store.sheets[s].assign(std::move(keys), std::move(values), std::move(pending));
  }
  return store;
}

void store_value(ValueStore& store, std::uint64_t sheet, std::uint32_t row, std::uint32_t col,
                 CellValue value) {
  // A value for a sheet that does not exist is dropped without notice.
  if (sheet >= store.sheets.size()) return;
  store.sheets[sheet].store(CellKey{row, col}, std::move(value));
}

// Absent, pending and out-of-range cells alike read as empty; is_pending tells a pending one
// apart.
CellValue stored_value_at(const ValueStore& store, std::uint64_t sheet, std::uint32_t row,
                          std::uint32_t col) {
  if (sheet >= store.sheets.size()) return CellValue::empty();
  const SheetStore& s = store.sheets[sheet];
  const std::uint32_t at = s.find(CellKey{row, col});
  return at == SheetStore::kNone || s.pending(at) ? CellValue::empty() : s.value(at);
}

bool is_pending(const ValueStore& store, std::uint64_t sheet, std::uint32_t row, std::uint32_t col) {
  if (sheet >= store.sheets.size()) return false;
  const SheetStore& s = store.sheets[sheet];
  const std::uint32_t at = s.find(CellKey{row, col});
  return at != SheetStore::kNone && s.pending(at);
}

namespace {

// Makes one lookup per column of the area instead of walking its rows.
bool pending_by_column(const SheetStore& sheet, const Area& area) {
  const auto n = static_cast<std::uint32_t>(sheet.size());
  const auto order = sheet.by_column();
  for (std::uint32_t c = area.first_col;; ++c) {
    const std::uint32_t i = sheet.next_pending_by_column(sheet.column_begin(c, area.first_row));
    if (i < n) {
      const CellKey& k = sheet.key(order[i]);
      // The next pending cell may lie below the area or in a later column, so its column and row
      // are both checked. Its row cannot be above the area within column c, as the search began at
      // first_row.
      if (k.col == c && k.row <= area.last_row) return true;
    }
    // Leaving from inside the loop handles a last column of UINT32_MAX, where a plain c <=
    // last_col test would stay true after wrapping.
    if (c == area.last_col) break;
  }
  return false;
}

}  // namespace

// Stops at the first pending cell found. Sheets that do not exist or have nothing pending are
// passed over before a search is made.
bool touches_pending(const ValueStore& store, std::span<const Area> areas) {
  for (const Area& area : areas) {
    if (area.sheet >= store.sheets.size()) continue;
    const SheetStore& sheet = store.sheets[area.sheet];
    if (sheet.pending_count() == 0) continue;
    const auto n = static_cast<std::uint32_t>(sheet.size());
    if (area.is_single_cell()) {
      const std::uint32_t at = sheet.find(CellKey{area.first_row, area.first_col});
      if (at != SheetStore::kNone && sheet.pending(at)) return true;
      continue;
    }
    if (read_by_column(area)) {
      if (pending_by_column(sheet, area)) return true;
      continue;
    }
    // Jumps from one pending cell to the next in row order. Cells outside the columns are met too,
    // so the column is tested afterwards.
    for (std::uint32_t at = sheet.next_pending(sheet.row_begin(area.first_row));
         at < n && sheet.key(at).row <= area.last_row; at = sheet.next_pending(at + 1)) {
      const std::uint32_t col = sheet.key(at).col;
      if (col >= area.first_col && col <= area.last_col) return true;
    }
  }
  return false;
}

// Prepares one of two readings. By rows it only sets a range of positions and next filters it; by
// columns it gathers the matching cells at once. An unknown sheet leaves sheet_ null, and next
// then yields nothing.
AreaCells::AreaCells(const ValueStore& store, const Area& area) : area_(area) {
  if (area.sheet >= store.sheets.size()) return;
  sheet_ = &store.sheets[area.sheet];
  by_column_ = read_by_column(area);
  if (!by_column_) {
    at_ = sheet_->row_begin(area.first_row);
    // An open-ended area may end at UINT32_MAX, where last_row + 1 would wrap to row 0 and give an
    // empty range.
    end_ = area.last_row == UINT32_MAX ? static_cast<std::uint32_t>(sheet_->size())
                                       : sheet_->row_begin(area.last_row + 1);
    return;
  }
  const auto order = sheet_->by_column();
  for (std::uint32_t c = area.first_col;; ++c) {
    for (std::uint32_t i = sheet_->column_begin(c, area.first_row); i < order.size(); ++i) {
      const std::uint32_t at = order[i];
      const CellKey& k = sheet_->key(at);
      if (k.col != c || k.row > area.last_row) break;
      // Pending state is read here, at construction, whereas the row reading tests it in next. A
      // cell settled in between is thus missed by this reading.
      if (sheet_->pending(at)) continue;
      gathered_.push_back(AreaCell{&sheet_->value(at), k.row, c, k.row - area.first_row, c - area.first_col});
    }
    if (c == area.last_col) break;
  }
  // Gathering went column by column; sorting restores the row-by-row order that the other reading
  // gives, so callers see the same sequence from both.
  std::sort(gathered_.begin(), gathered_.end(), [](const AreaCell& a, const AreaCell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
}

std::optional<AreaCell> AreaCells::next() {
  if (sheet_ == nullptr) return std::nullopt;
  if (by_column_) {
    if (gathered_pos_ >= gathered_.size()) return std::nullopt;
    return gathered_[gathered_pos_++];
  }
  while (at_ < end_) {
    const std::uint32_t at = at_++;
    const CellKey& key = sheet_->key(at);
    if (key.col < area_.first_col || key.col > area_.last_col || sheet_->pending(at)) continue;
    // The cell points into the store's values, so inserting a new cell into the sheet may leave it
    // dangling.
    return AreaCell{&sheet_->value(at), key.row, key.col, key.row - area_.first_row,
                    key.col - area_.first_col};
  }
  return std::nullopt;
}

// A false result from fn ends the whole walk, not just the current area. Cells in overlapping
// areas are visited once per area.
void for_each_area_cell(const ValueStore& store, std::span<const Area> areas,
                        const std::function<bool(const AreaCell&)>& fn) {
  for (const Area& area : areas) {
    AreaCells cells(store, area);
    while (const auto cell = cells.next()) {
      if (!fn(*cell)) return;
    }
  }
}

AreaCellOffsets::AreaCellOffsets(const ValueStore& store, std::span<const Area> areas)
    : store_(store), areas_(areas) {}

// Opens one AreaCells at a time and moves on when it runs dry. Offsets are counted from the top
// left of the area the cell came from, so they may repeat across areas.
std::optional<std::pair<std::uint32_t, std::uint32_t>> AreaCellOffsets::next() {
  for (;;) {
    if (!current_) {
      if (index_ >= areas_.size()) return std::nullopt;
      current_.emplace(store_, areas_[index_++]);
    }
    if (const auto cell = current_->next()) return std::make_pair(cell->row_offset, cell->col_offset);
    current_.reset();
  }
}

// Tries each left area against the right ones in order and returns one overlap per call. j_ has
// already advanced at the return, so the next call resumes with the following pair.
std::optional<Area> IntersectAreas::next() {
  while (i_ < left_.size()) {
    if (j_ >= right_.size()) {
      ++i_;
      j_ = 0;
      continue;
    }
    const Area& a = left_[i_];
    const Area& b = right_[j_++];
    if (a.sheet != b.sheet) continue;
    const std::uint32_t top = std::max(a.first_row, b.first_row);
    const std::uint32_t left = std::max(a.first_col, b.first_col);
    const std::uint32_t bottom = std::min(a.last_row, b.last_row);
    const std::uint32_t right = std::min(a.last_col, b.last_col);
    // Rows 0 to 4 and 2 to 9 meet in 2 to 4; without overlap the larger start passes the smaller
    // end and the pair yields nothing.
    if (top <= bottom && left <= right) return Area{a.sheet, top, left, bottom, right};
  }
  return std::nullopt;
}

// Returns the zero-based offset of the first match in row order. Absent and pending cells are not
// visited, so they cannot match. With use_pattern, value is read as text without a check of its
// kind.
std::optional<std::uint32_t> exact_match_scan(const ValueStore& store, const Area& area,
                                              const CellValue& value, bool use_pattern, bool vertical) {
  std::u32string pattern;
  // Pattern and cell text are both upper-cased, which makes the wildcard match ignore case.
  if (use_pattern) pattern = unicode_upper(to_scalars(value.text()));
  AreaCells cells(store, area);
  while (const auto cell = cells.next()) {
    bool match = false;
    if (use_pattern) {
      match =
          cell->value->is_str() && wildcard_match(pattern, unicode_upper(to_scalars(cell->value->text())));
    } else {
      const auto order = compare_values(value, *cell->value);
      // Values that have no order relative to each other count as no match.
      match = order && *order == Ordering::Equal;
    }
    if (match) return vertical ? cell->row_offset : cell->col_offset;
  }
  return std::nullopt;
}

// An empty optional means the result is not available yet, which is different from an empty cell
// value.
std::optional<CellValue> to_scalar(const ValueStore& store, const EvalResult& result) {
  switch (result.kind) {
    case EvalResult::Kind::Value:
      return result.value;
    case EvalResult::Kind::Ref:
      // Pending input is checked before the shape, so even a multi-cell reference waits for its
      // cells before it becomes a value error.
      if (touches_pending(store, result.areas)) return std::nullopt;
      if (result.areas.size() == 1 && result.areas[0].is_single_cell()) {
        const Area& a = result.areas[0];
        return stored_value_at(store, a.sheet, a.first_row, a.first_col);
      }
      return CellValue::err(value_error_text());
    case EvalResult::Kind::Array:
      if (result.rows.empty() || result.rows[0].empty()) return CellValue::empty();
      return result.rows[0][0];
    case EvalResult::Kind::Unavailable:
      return std::nullopt;
  }
  return std::nullopt;
}

// Reduces an argument like to_scalar but without the pending check: a pending cell reads as empty
// here.
CellValue arg_scalar(const ValueStore& store, const Arg& arg) {
  switch (arg.kind) {
    case Arg::Kind::Missing:
      return CellValue::empty();
    case Arg::Kind::Value:
      return arg.value;
    case Arg::Kind::Ref:
      if (arg.areas.size() == 1 && arg.areas[0].is_single_cell()) {
        const Area& a = arg.areas[0];
        return stored_value_at(store, a.sheet, a.first_row, a.first_col);
      }
      return CellValue::err(value_error_text());
    case Arg::Kind::Array:
      if (arg.rows.empty() || arg.rows[0].empty()) return CellValue::empty();
      return arg.rows[0][0];
  }
  return CellValue::empty();
}

std::optional<CellValue> area_value_at(const ValueStore& store, const Arg& arg, std::uint32_t row_offset,
                                       std::uint32_t col_offset) {
  if (arg.kind != Arg::Kind::Ref || arg.areas.empty()) return std::nullopt;
  const Area& a = arg.areas[0];
  // Summed in 64 bits so that a large offset cannot wrap round into the area. Only the first area
  // of the reference is consulted.
  const std::uint64_t row = static_cast<std::uint64_t>(a.first_row) + row_offset;
  const std::uint64_t col = static_cast<std::uint64_t>(a.first_col) + col_offset;
  if (row > a.last_row || col > a.last_col) return std::nullopt;
  return stored_value_at(store, a.sheet, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
}

// A reference yields just its present, settled cells, so the list can be shorter than the area and
// positions are lost. Arrays keep their elements, row by row.
std::vector<CellValue> arg_values(const ValueStore& store, const Arg& arg) {
  std::vector<CellValue> out;
  switch (arg.kind) {
    case Arg::Kind::Missing:
      break;
    case Arg::Kind::Value:
      out.push_back(arg.value);
      break;
    case Arg::Kind::Ref:
      for_each_area_cell(store, arg.areas, [&](const AreaCell& cell) {
        out.push_back(*cell.value);
        return true;
      });
      break;
    case Arg::Kind::Array:
      for (const auto& row : arg.rows) out.insert(out.end(), row.begin(), row.end());
      break;
  }
  return out;
}

}  // namespace zuzi_dez::calc
