// INDEX, MATCH, VLOOKUP, HLOOKUP and INDIRECT.

#include "fns/common.hpp"
#include "zuzi_dez/calc/parser.hpp"
#include "zuzi_dez/calc/values.hpp"

namespace zuzi_dez::calc {
namespace {

// A single row or column addressed by zero-based position. `length` must equal the number of cells
// in `area` along the direction given by `vertical`, because vector_element adds the position to
// the first row or column without further checks.
struct LookupVector {
  Area area;
  std::uint32_t length = 0;
  bool vertical = true;
};

// Area bounds are inclusive, hence the + 1: B2:B10 has length 9 and B2:D2 has length 3. A single
// cell passes the first test and counts as vertical, and a block such as B2:C3 gives nullopt.
std::optional<LookupVector> lookup_vector(const Area& area) {
  if (area.first_col == area.last_col) return LookupVector{area, area.last_row - area.first_row + 1, true};
  if (area.first_row == area.last_row) return LookupVector{area, area.last_col - area.first_col + 1, false};
  return std::nullopt;
}

CellValue vector_element(const ValueStore& store, const LookupVector& v, std::uint32_t position) {
  if (position >= v.length) return CellValue::empty();
  if (v.vertical) return stored_value_at(store, v.area.sheet, v.area.first_row + position, v.area.first_col);
  return stored_value_at(store, v.area.sheet, v.area.first_row, v.area.first_col + position);
}

// Binary search that needs data sorted in the given direction. It returns an exact hit or else the
// last position that comes before the value. With 10, 20, 30, 40 ascending and 25 wanted, mid 1
// (20) is remembered, mid 2 (30) is too large, and the result is 1.
std::optional<std::uint32_t> ordered_search(const ValueStore& store, const LookupVector& v,
                                            const CellValue& value, bool ascending) {
  const CellValue first = vector_element(store, v, 0);
  // The first element settles the hopeless cases: a vector that starts empty or has no length, one
  // that cannot be compared with the value, or one that already lies past it, such as 5 sought in
  // 10, 20, 30.
  if (first.is_empty()) return std::nullopt;
  const auto c = compare_values(first, value);
  if (!c) return std::nullopt;
  if (ascending ? *c == Ordering::Greater : *c == Ordering::Less) return std::nullopt;
  std::int64_t lo = 0;
  // Signed 64-bit bounds let hi become -1 when mid is 0, which ends the loop; an unsigned hi would
  // wrap round.
  std::int64_t hi = static_cast<std::int64_t>(v.length) - 1;
  std::optional<std::uint32_t> found;
  while (lo <= hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    const CellValue element = vector_element(store, v, static_cast<std::uint32_t>(mid));
    if (element.is_empty()) {
      // An empty cell is treated as lying after the value, so the search moves left. This suits
      // ranges with unused cells at the end, but filled cells to the right of an empty midpoint
      // are no longer looked at.
      hi = mid - 1;
      continue;
    }
    const auto order = compare_values(element, value);
    // The search stops at the first equal midpoint, so among duplicates the position is not
    // necessarily the first: 5, 5, 5 gives 1.
    if (order && *order == Ordering::Equal) return static_cast<std::uint32_t>(mid);
    // An element that cannot be compared counts as not before the value, and the search goes left.
    const bool before = order && (ascending ? *order == Ordering::Less : *order == Ordering::Greater);
    if (before) {
      found = static_cast<std::uint32_t>(mid);
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

std::optional<std::uint32_t> lookup_position(const ValueStore& store, const LookupVector& v,
                                             const CellValue& value, std::int64_t match_type) {
  // Only the sign of match_type matters: 5 acts like 1. Wildcards are considered just for text in
  // the exact scan, never in the ordered searches.
  if (match_type > 0) return ordered_search(store, v, value, true);
  if (match_type < 0) return ordered_search(store, v, value, false);
  const bool wildcard = value.is_str() && has_wildcard(value.text());
  return exact_match_scan(store, v.area, value, wildcard, v.vertical);
}

CellValue match_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.size() != 2 && args.size() != 3) return CellValue::err(value_error_text());
  const CellValue value = arg_scalar(ctx.store, args[0]);
  if (value.is_err()) return value;
  std::int64_t match_type = 1;
  if (args.size() == 3) {
    const auto t = to_integer_arg(ctx.store, args[2]);
    if (!t) return CellValue::err(t.error());
    match_type = *t;
  }
  // Only the first area is used. Arrays, and blocks with more than one row and column, end in the
  // N/A error.
  if (args[1].kind != Arg::Kind::Ref || args[1].areas.empty()) return CellValue::err(na_error_text());
  const auto vector = lookup_vector(args[1].areas[0]);
  if (!vector) return CellValue::err(na_error_text());
  const auto position = lookup_position(ctx.store, *vector, value, match_type);
  if (!position) return CellValue::err(na_error_text());
  // Positions are zero-based inside this code, and the caller of MATCH gets them counted from 1.
  return CellValue::num(static_cast<double>(*position) + 1);
}

// Serves both directions: it searches the table's first column (or first row) for the key, then
// steps across by the index. A key found in the third row with index 2 reads row offset 2, column
// offset 1.
CellValue table_lookup(EvalContext& ctx, std::span<const Arg> args, bool vertical) {
  if (args.size() != 3 && args.size() != 4) return CellValue::err(value_error_text());
  const CellValue value = arg_scalar(ctx.store, args[0]);
  if (value.is_err()) return value;
  const auto index = to_integer_arg(ctx.store, args[2]);
  if (!index) return CellValue::err(index.error());
  bool approximate = true;
  if (args.size() == 4) {
    const auto flag = value_to_bool(arg_scalar(ctx.store, args[3]));
    if (!flag) return CellValue::err(flag.error());
    approximate = *flag;
  }
  // An index below 1 fails before the search, but one beyond the table is tested only after a hit.
  // A missing key therefore gives N/A even when the index is too large as well.
  if (*index < 1) return CellValue::err(value_error_text());
  if (args[1].kind != Arg::Kind::Ref || args[1].areas.empty()) return CellValue::err(na_error_text());
  const Area& table = args[1].areas[0];
  Area key_area = table;
  if (vertical) {
    key_area.last_col = table.first_col;
  } else {
    key_area.last_row = table.first_row;
  }
  // The direction is passed in rather than derived from the shape, since a horizontal lookup in a
  // one-column table has a one-cell key that lookup_vector would call vertical.
  LookupVector key{key_area,
                   vertical ? table.last_row - table.first_row + 1 : table.last_col - table.first_col + 1,
                   vertical};
  const auto position = lookup_position(ctx.store, key, value, approximate ? 1 : 0);
  if (!position) return CellValue::err(na_error_text());
  const std::int64_t width = vertical ? static_cast<std::int64_t>(table.last_col) - table.first_col + 1
                                      : static_cast<std::int64_t>(table.last_row) - table.first_row + 1;
  if (*index > width) return CellValue::err(ref_error_text());
  const auto offset = static_cast<std::uint32_t>(*index - 1);
  const auto cell = vertical ? area_value_at(ctx.store, args[1], *position, offset)
                             : area_value_at(ctx.store, args[1], offset, *position);
  return cell.value_or(CellValue::empty());
}

CellValue vlookup_function(EvalContext& ctx, std::span<const Arg> args) {
  return table_lookup(ctx, args, true);
}
CellValue hlookup_function(EvalContext& ctx, std::span<const Arg> args) {
  return table_lookup(ctx, args, false);
}

CellValue index_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.size() < 2 || args.size() > 4 || args[0].kind != Arg::Kind::Ref)
    return CellValue::err(value_error_text());
  std::int64_t area_number = 1;
  if (args.size() == 4) {
    const auto n = to_integer_arg(ctx.store, args[3]);
    if (!n) return CellValue::err(n.error());
    area_number = *n;
  }
  if (area_number <= 0) return CellValue::err(value_error_text());
  if (static_cast<std::uint64_t>(area_number) > args[0].areas.size()) return CellValue::err(ref_error_text());
  // The range checks above keep this subtraction and access in bounds, as area_number counts from
  // 1.
  const Area& area = args[0].areas[static_cast<std::size_t>(area_number - 1)];
  const auto row_arg = to_integer_arg(ctx.store, args[1]);
  if (!row_arg) return CellValue::err(row_arg.error());
  std::int64_t row = *row_arg;
  std::int64_t col = 0;
  const std::int64_t rows = static_cast<std::int64_t>(area.last_row) - area.first_row + 1;
  const std::int64_t cols = static_cast<std::int64_t>(area.last_col) - area.first_col + 1;
  if (args.size() >= 3) {
    const auto c = to_integer_arg(ctx.store, args[2]);
    if (!c) return CellValue::err(c.error());
    col = *c;
  } else if (rows == 1 && cols >= 2) {
    // With a single index on a one-row area, that index counts columns: INDEX(A1:E1,3) becomes row
    // 1, column 3. For other shapes col stays 0 and is settled below.
    col = row;
    row = 1;
  }
  if (row < 0 || col < 0) return CellValue::err(value_error_text());
  if (col > cols || row > rows) return CellValue::err(ref_error_text());
  // Zero is accepted only along an axis of length 1, where it can mean just one line.
  // INDEX(A1:C3,0,2) is an error because no whole column is returned.
  if (row == 0) {
    if (rows != 1) return CellValue::err(value_error_text());
    row = 1;
  }
  if (col == 0) {
    if (cols != 1) return CellValue::err(value_error_text());
    col = 1;
  }
  // The chosen area is wrapped in an Arg of its own so that the offsets are counted within it,
  // even when it was not the first area of the argument.
  Arg chosen = Arg::of_ref({area});
  return area_value_at(ctx.store, chosen, static_cast<std::uint32_t>(row - 1),
                       static_cast<std::uint32_t>(col - 1))
      .value_or(CellValue::empty());
}

// Parses the text as a formula and accepts it only if the whole of it is one resolvable reference.
// The result is the reference itself rather than its value.
EvalResult indirect_function(EvalContext& ctx, std::span<const Arg> args) {
  if (args.size() != 1 && args.size() != 2) return EvalResult::of_error(value_error_text());
  if (args[0].kind == Arg::Kind::Array) return EvalResult::unavailable();
  const auto text = value_to_text(arg_scalar(ctx.store, args[0]));
  if (!text) return EvalResult::of_error(text.error());
  if (args.size() == 2) {
    const auto a1 = value_to_bool(arg_scalar(ctx.store, args[1]));
    if (!a1) return EvalResult::of_error(a1.error());
    if (!*a1) return EvalResult::of_error(ref_error_text());
  }
  const auto parsed = parse_formula(*text);
  if (!parsed) return EvalResult::of_error(ref_error_text());
  // A name gives unavailable instead of an error, so an IFERROR around the call passes it on and
  // does not use its fallback.
  if (parsed->kind == ExprKind::Name) return EvalResult::unavailable();
  if (parsed->kind != ExprKind::Ref || parsed->sheet_kind == SheetRefKind::Unresolvable) {
    return EvalResult::of_error(ref_error_text());
  }
  auto area = resolve_ref(ctx, *parsed);
  if (auto* error = std::get_if<CellError>(&area)) return EvalResult::of_error(std::move(*error));
  std::vector<Area> areas{std::get<Area>(area)};
  // The target is no dependency of this formula, so it may still be waiting
  // for its turn: compute it now rather than read a stale or missing value.
  if (ctx.services != nullptr && touches_pending(ctx.store, areas)) {
    // Without services nothing can be computed on demand, and the reference is returned as it
    // stands. The depth is handed on with the request.
    if (auto error = ctx.services->demand_areas(areas, ctx.depth))
      return EvalResult::of_value(std::move(*error));
  }
  return EvalResult::of_ref(std::move(areas));
}

}  // namespace

// INDIRECT is registered with the full result type because it returns references and unavailable
// results, which a CellValue cannot express.
void register_lookup_functions(FunctionRegistry& registry) {
  register_function(registry, "INDEX", CallFlag::Strict, ValueFunction{index_function});
  register_function(registry, "MATCH", CallFlag::Strict, ValueFunction{match_function});
  register_function(registry, "VLOOKUP", CallFlag::Strict, ValueFunction{vlookup_function});
  register_function(registry, "HLOOKUP", CallFlag::Strict, ValueFunction{hlookup_function});
  register_function(registry, "INDIRECT", CallFlag::FullResult, FullFunction{indirect_function});
}

}  // namespace zuzi_dez::calc
