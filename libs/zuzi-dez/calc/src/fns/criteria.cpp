// COUNTIF and its criterion language.

#include "fns/common.hpp"
#include "velm_base/ascii.hpp"
#include "zuzi_dez/calc/lexer.hpp"

namespace zuzi_dez::calc {

// Counts the cells of a reference that satisfy a criterion. build_criterion turns the second
// argument into an operator and a typed operand once, and criterion_matches then tests each
// visited cell against it. The test goes in a fixed order: errors, then wildcard texts, then a
// comparison of like types. A cell that cannot be compared with the operand matches under Ne
// alone.
enum class CriterionOp : std::uint8_t { Eq, Ne, Gt, Lt, Ge, Le };

struct Criterion {
  CriterionOp op = CriterionOp::Eq;
  CellValue operand;
};

namespace {}  // namespace

// Tries a number, then a boolean in any letter case, and falls back to text. The type chosen here
// decides which cells are comparable later: "5" becomes a number and "true" a boolean. An empty
// rest stays an empty text.
CellValue parse_criterion_operand(std::string_view text) {
  if (text.empty()) return CellValue::str({});
  if (const auto number = text_to_number(text)) return CellValue::num(*number);
  if (velm_base::ascii_iequals(text, "true")) return CellValue::boolean(true);
  if (velm_base::ascii_iequals(text, "false")) return CellValue::boolean(false);
  return CellValue::str(std::string(text));
}

// COUNTIF's own wildcards: "~" escapes only "*", "?" and "~"; before any
// other character, and at the very end, it is a literal "~".
bool criterion_wildcard_match(std::string_view pattern_text, std::string_view cell_text) {
  // Both sides are upper-cased so that case does not matter, and matching runs on code points so
  // that "?" takes a whole character and not one byte.
  const std::u32string p = unicode_upper(to_scalars(pattern_text));
  const std::u32string t = unicode_upper(to_scalars(cell_text));
  enum class Kind : std::uint8_t { AnySequence, AnyChar, Literal };
  struct Item {
    Kind kind;
    char32_t c;
  };
  // Escapes are resolved before matching, so a literal star and a wildcard star stay distinct:
  // "a~*" becomes the two literals A and *.
  std::vector<Item> items;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    if (c == U'*') {
      items.push_back({Kind::AnySequence, 0});
    } else if (c == U'?') {
      items.push_back({Kind::AnyChar, 0});
    } else if (c == U'~' && i + 1 < p.size() && (p[i + 1] == U'*' || p[i + 1] == U'?' || p[i + 1] == U'~')) {
      items.push_back({Kind::Literal, p[++i]});
    } else {
      items.push_back({Kind::Literal, c});
    }
  }
  std::size_t pi = 0;
  std::size_t ti = 0;
  std::optional<std::size_t> star;
  std::size_t star_text = 0;
  while (ti < t.size()) {
    if (pi < items.size() && items[pi].kind == Kind::AnySequence) {
      star = pi++;
      star_text = ti;
    } else if (pi < items.size() && (items[pi].kind == Kind::AnyChar || items[pi].c == t[ti])) {
      ++pi;
      ++ti;
    } else if (star) {
      // On a mismatch the latest star swallows one more character and the rest of the pattern is
      // tried again. With "*AB" on "AAB", B fails against the second A, the star takes the first
      // A, and AB then matches. Going back to earlier stars is not needed.
      pi = *star + 1;
      ti = ++star_text;
    } else {
      return false;
    }
  }
  while (pi < items.size() && items[pi].kind == Kind::AnySequence) ++pi;
  // The text is used up here, so trailing stars match nothing and any other leftover item means no
  // match.
  return pi == items.size();
}

bool criterion_matches(const Criterion& criterion, const CellValue& cell) {
  const CriterionOp op = criterion.op;
  const CellValue& v = criterion.operand;
  if (cell.is_err()) {
    // An error cell matches only an error operand, compared by text. Under a criterion such as
    // "<>x" it is therefore not counted, although it differs from x.
    if (!v.is_err()) return false;
    if (op == CriterionOp::Eq) return cell.error().text == v.error().text;
    if (op == CriterionOp::Ne) return cell.error().text != v.error().text;
    return false;
  }
  if (v.is_err()) return op == CriterionOp::Ne;
  if ((op == CriterionOp::Eq || op == CriterionOp::Ne) && cell.is_str() && v.is_str() &&
      has_wildcard(v.text())) {
    const bool match = criterion_wildcard_match(v.text(), cell.text());
    return op == CriterionOp::Eq ? match : !match;
  }
  CellValue left = cell;
  bool comparable = false;
  if (cell.kind() == v.kind() && (cell.is_num() || cell.is_str() || cell.is_bool())) {
    comparable = true;
  } else if (cell.is_str() && v.is_num()) {
    // A text cell that reads as a number is compared as one, so the text "5" satisfies ">=5".
    // There is no opposite conversion: a number cell stays incomparable with a text operand.
    if (const auto n = text_to_number(cell.text())) {
      left = CellValue::num(*n);
      comparable = true;
    }
  }
  // An empty or boolean cell against a number ends up here: "<>5" counts it and "<5" does not.
  if (!comparable) return op == CriterionOp::Ne;
  const auto order = compare_values(left, v);
  if (!order) return op == CriterionOp::Ne;
  switch (op) {
    case CriterionOp::Eq:
      return *order == Ordering::Equal;
    case CriterionOp::Ne:
      return *order != Ordering::Equal;
    case CriterionOp::Gt:
      return *order == Ordering::Greater;
    case CriterionOp::Lt:
      return *order == Ordering::Less;
    case CriterionOp::Ge:
      return *order != Ordering::Less;
    case CriterionOp::Le:
      return *order != Ordering::Greater;
  }
  return false;
}

Criterion build_criterion(const CellValue& scalar) {
  switch (scalar.kind()) {
    case CellValue::Kind::Empty:
      // An empty criterion means "equals 0", so cells holding zero match and empty cells do not.
      return {CriterionOp::Eq, CellValue::num(0.0)};
    case CellValue::Kind::Str: {
      std::string_view text = scalar.text();
      CriterionOp op = CriterionOp::Eq;
      // The two-character operators must be tested before "<" and ">", or "<=10" would be split
      // into "<" and the text "=10". A text without an operator is compared whole for equality.
      if (text.starts_with("<>")) {
        op = CriterionOp::Ne;
        text.remove_prefix(2);
      } else if (text.starts_with(">=")) {
        op = CriterionOp::Ge;
        text.remove_prefix(2);
      } else if (text.starts_with("<=")) {
        op = CriterionOp::Le;
        text.remove_prefix(2);
      } else if (text.starts_with("<")) {
        op = CriterionOp::Lt;
        text.remove_prefix(1);
      } else if (text.starts_with("=")) {
        text.remove_prefix(1);
      } else if (text.starts_with(">")) {
        op = CriterionOp::Gt;
        text.remove_prefix(1);
      }
      return {op, parse_criterion_operand(text)};
    }
    default:
      return {CriterionOp::Eq, scalar};
  }
}

CellValue countif_function(EvalContext& ctx, std::span<const Arg> args) {
  // The first argument has to be a reference; an array or a direct value gives the value error.
  if (args.size() != 2 || args[0].kind != Arg::Kind::Ref) return CellValue::err(value_error_text());
  const Criterion criterion = build_criterion(arg_scalar(ctx.store, args[1]));
  double count = 0;
  for_each_arg_cell(ctx.store, args[0], [&](const CellValue& v) {
    if (criterion_matches(criterion, v)) ++count;
    return true;
  });
  return CellValue::num(count);
}

}  // namespace zuzi_dez::calc
