#pragma once
// Where the caret stands in a table, as the status bar and the menus'
// availability read it, and the key the last answer is kept under.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace viewer::shell {

enum class TableStatusKind : std::uint8_t {
  CountsUnknown = 0,  // in a nested or ragged table
  Counted = 1,        // in a rectangular table of the body's top level
  NotInTable = 2,
};

struct TableStatus {
  TableStatusKind kind = TableStatusKind::NotInTable;
  std::uint64_t row = 0;  // the caret cell's, counted from 1
  std::uint64_t col = 0;
  std::optional<std::uint64_t> rows;  // Counted only
  std::optional<std::uint64_t> cols;
  bool caret_in_table = false;
  bool can_insert_table = false;
  bool can_split_cell = false;
  friend bool operator==(const TableStatus&, const TableStatus&) = default;
};

// What the last status was computed for: the document, its revision (none
// for a document shown for reading) and the caret.
struct TableStatusKey {
  std::uint64_t document = 0;
  std::optional<std::uint64_t> revision;
  std::size_t para = 0;
  std::uint32_t offset = 0;
  friend bool operator==(const TableStatusKey&, const TableStatusKey&) = default;
};

struct TableStatusCache {
  TableStatusKey key;
  TableStatus status;
};

}  // namespace viewer::shell
