#pragma once
// The fault switches of the verification modes. Each, when its variable is
// present in the environment (whatever its value, the empty one included),
// breaks one thing its mode measures, so that the mode can be seen failing;
// unset, it changes nothing. What each breaks: velm_base/env_switch.cpp.

#include "velm_base/env_switch.hpp"

namespace viewer::oracles {

inline constexpr velm_base::EnvSwitch kSelMutant = velm_base::EnvSwitch::SelOracleMutant;
inline constexpr velm_base::EnvSwitch kIncrMutant = velm_base::EnvSwitch::IncrOracleMutant;
inline constexpr velm_base::EnvSwitch kFindMutant = velm_base::EnvSwitch::FindOracleMutant;
inline constexpr velm_base::EnvSwitch kRulerMutant = velm_base::EnvSwitch::RulerOracleMutant;
inline constexpr velm_base::EnvSwitch kDefaultsMutant = velm_base::EnvSwitch::DefaultsOracleMutant;
inline constexpr velm_base::EnvSwitch kSheetOpenMutant = velm_base::EnvSwitch::SheetOpenOracleMutant;
inline constexpr velm_base::EnvSwitch kSheetEditMutant = velm_base::EnvSwitch::SheetEditOracleMutant;

inline bool mutant_on(velm_base::EnvSwitch which) { return velm_base::env_switch_set(which); }

}  // namespace viewer::oracles
