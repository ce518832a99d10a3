#pragma once
// The environment variables the program, its verification modes and its
// benchmarks read: traces written to standard error, test hooks and the
// modes' fault switches. One table names each with its meaning and who reads
// it (env_switch.cpp); every reader asks through it, so a switch is added,
// renamed or retired in one place. The system's own variables (HOME, DISPLAY,
// LANG, ...) are read where they are needed and are not listed.

#include <cstdint>
#include <span>
#include <string_view>

namespace velm_base {

enum class EnvSwitch : std::uint8_t {
  // Traces.
  ImeTrace,
  ImageTrace,
  RulerTrace,
  LongWordCuts,
  HeaderFooterTrace,
  FlowTrace,
  FlowImageTrace,
  SectionTrace,
  LayoutParagraph,
  LayoutText,
  LayoutPage,
  LayoutBlockGap,
  LayoutFirstMiss,
  SelectionTrace,
  NumberTrace,
  // The presenter and the painter.
  Diag,
  ForceGpu,
  GpuResizeProbe,
  EmboldeningCap,
  // Hooks for tests and for the person running the program.
  StateDir,
  Language,
  RecoveryAfterMs,
  UpdateUrl,
  UpdatePublicKey,
  // The verification modes.
  SelectionFullRelayout,
  SelOracleMutant,
  IncrOracleMutant,
  FindOracleMutant,
  RulerOracleMutant,
  DefaultsOracleMutant,
  SheetOpenOracleMutant,
  SheetEditOracleMutant,
  FmtOracleMutant,
  UiOracleMutant,
  UiOracleFocusMutant,
  SaveSabotage,
  PerfMoveToLargestMonitor,
  // The benchmarks.
  BenchChapters,
  BenchDocx,
  BenchDumpDir,
  BenchSmallPages,
  BenchThreads,
  // The tests.
  TestPreload,
};

struct EnvSwitchInfo {
  EnvSwitch which;
  std::string_view name;     // the variable
  std::string_view meaning;  // what it does, and the values it takes
  std::string_view readers;  // the modules that read it
};

// Every switch, in the order of the enum.
std::span<const EnvSwitchInfo> env_switches() noexcept;

std::string_view env_switch_name(EnvSwitch which) noexcept;

// The variable's value as the environment holds it now, or null when it is
// unset. Read again at every call: a reader that must not (it runs on every
// key, or beside other threads) keeps the answer itself.
const char* env_switch_value(EnvSwitch which) noexcept;

// Whether the variable is set, whatever its value (the empty one included).
bool env_switch_set(EnvSwitch which) noexcept;

// Whether the variable is set to exactly "1".
bool env_switch_is_one(EnvSwitch which) noexcept;

}  // namespace velm_base
