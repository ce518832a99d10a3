#pragma once
// Expression evaluation, the function registry and its calling modes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "zuzi_dez/calc/formula_arena.hpp"
#include "zuzi_dez/calc/parser.hpp"
#include "zuzi_dez/calc/shared.hpp"
#include "zuzi_dez/calc/store.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez::calc {

inline constexpr std::uint32_t kMaxEvalDepth = 128;
inline constexpr std::size_t kMaxTextChars = 32767;

struct EvalContext;

enum class CallFlag : std::uint8_t { Strict = 0, ErrorsAsValues = 1, FullResult = 2, Lazy = 3 };

using ValueFunction = CellValue (*)(EvalContext&, std::span<const Arg>);
using FullFunction = EvalResult (*)(EvalContext&, std::span<const Arg>);
using LazyFunction = EvalResult (*)(EvalContext&, std::span<const NodeId>);
using FunctionImpl = std::variant<ValueFunction, FullFunction, LazyFunction>;

struct RegistryEntry {
  CallFlag flag = CallFlag::Strict;
  FunctionImpl impl;
};

struct FunctionRegistry {
  std::unordered_map<std::string, RegistryEntry> entries;
};

void register_function(FunctionRegistry& registry, std::string_view name, CallFlag flag, FunctionImpl impl);
std::string normalize_function_name(std::string_view name);
const RegistryEntry* lookup_function(const FunctionRegistry& registry, std::string_view name);
bool is_known_function(std::string_view name);

void register_aggregate_functions(FunctionRegistry& registry);
void register_lookup_functions(FunctionRegistry& registry);
void register_logic_text_functions(FunctionRegistry& registry);
void register_date_finance_functions(FunctionRegistry& registry);
// An empty registry with the four registration steps in their order.
FunctionRegistry build_function_registry();

// What the engine lends the evaluation of one pass beyond the store: cells
// evaluated on demand (INDIRECT targets) and what SUBTOTAL needs once per pass.
class RecalcServices {
 public:
  virtual ~RecalcServices() = default;
  // Evaluates, now, the pending formula cells inside the areas that can be
  // computed (not in a cycle, not already being evaluated), at the given
  // evaluation depth. Returns an error value when one of them is a formula
  // already being evaluated (a cycle through INDIRECT).
  virtual std::optional<CellValue> demand_areas(std::span<const Area> areas, std::uint32_t depth) = 0;
  // The shared master table, built at most once per pass.
  virtual const SharedMasterTable& shared_masters() = 0;
};

// The registry entry of each call name of an arena, looked up on its first
// call rather than on every one.
class CallTargets {
 public:
  const RegistryEntry* find(const FunctionRegistry& registry, const FormulaArena& arena,
                            std::uint32_t name_id);

 private:
  std::vector<const RegistryEntry*> entries_;
  std::vector<bool> looked_up_;
};

struct EvalContext {
  std::optional<std::int64_t> today;
  ValueStore& store;
  const FunctionRegistry& registry;
  const Workbook& workbook;
  const FormulaArena& arena;
  std::uint64_t sheet = 0;
  // How far the formula being evaluated lies from where its text was
  // written (a shared formula's member from its master).
  std::int64_t row_delta = 0;
  std::int64_t col_delta = 0;
  std::uint32_t depth = 0;
  RecalcServices* services = nullptr;
  CallTargets* calls = nullptr;
};

EvalResult eval_node(EvalContext& ctx, NodeId node);
// Value (never Empty) or Unavailable.
EvalResult eval_formula_cell(EvalContext& ctx, NodeId root);
std::variant<Area, CellError> resolve_ref(const EvalContext& ctx, const Expr& ref);

// An Arg, or the EvalResult that ends the call (an error value or Unavailable).
using ArgOrStop = std::variant<Arg, EvalResult>;
ArgOrStop eval_arg(EvalContext& ctx, NodeId node);
std::variant<std::vector<Arg>, EvalResult> eval_args(EvalContext& ctx, std::span<const NodeId> nodes,
                                                     bool errors_pass);

// Snapped running sum shared by SUM, AVERAGE, SUMPRODUCT and SUBTOTAL;
// inline, as it runs once for every cell a SUM reads.
inline double snapped_add(double sum, double x) {
  const double t = sum + x;
  if (t == 0.0 || !std::isfinite(t)) return t;
  const double w = std::isnan(std::fabs(sum)) ? std::fabs(x) : std::max(std::fabs(sum), std::fabs(x));
  if (std::isfinite(w) && std::fabs(t) < w * 0x1p-50) return 0.0;
  return t;
}

}  // namespace zuzi_dez::calc
