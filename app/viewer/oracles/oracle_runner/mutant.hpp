#pragma once
// The fault switches of the verification modes. Each, when its variable is
// present in the environment (whatever its value, the empty one included),
// breaks one thing its mode measures, so that the mode can be seen failing;
// unset, it changes nothing. The format oracle's `VELM_FMT_ORACLE_MUTANT`
// is read the same way.

#include <cstdlib>

namespace viewer::oracles {

// The caret read back from a click lands one character further on.
inline constexpr const char* kSelMutant = "VELM_SEL_ORACLE_MUTANT";
// An incremental relayout leaves its last line one unit lower.
inline constexpr const char* kIncrMutant = "VELM_INCR_ORACLE_MUTANT";
// The find engine's count of each needle misses one hit.
inline constexpr const char* kFindMutant = "VELM_FIND_ORACLE_MUTANT";
// The model's left page margin of every section reads one point wider.
inline constexpr const char* kRulerMutant = "VELM_RULER_ORACLE_MUTANT";
// The page the defaults apply is one twip wider than the one checked for.
inline constexpr const char* kDefaultsMutant = "VELM_DEFAULTS_ORACLE_MUTANT";
// The painted sheet registers a header for every hidden row.
inline constexpr const char* kSheetOpenMutant = "VELM_SHEET_OPEN_ORACLE_MUTANT";
// The first cell commits one more than what was typed.
inline constexpr const char* kSheetEditMutant = "VELM_SHEET_EDIT_ORACLE_MUTANT";

inline bool mutant_on(const char* variable) { return std::getenv(variable) != nullptr; }

}  // namespace viewer::oracles
