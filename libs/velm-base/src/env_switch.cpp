/*
 * Keeps one table of the environment variables the program reads and looks them up by enumerator
 * instead of by spelled-out name. A lookup uses the enumerator's number as an index into the
 * table, so the rows must stand in enum order, and two static assertions stop the build when they
 * do not. The value, set and is-one queries all end in the same getenv call. Nothing is cached, so
 * each query sees the environment as it is at that moment.
 */
#include "velm_base/env_switch.hpp"

#include <array>
#include <cstdlib>

namespace velm_base {

namespace {

using enum EnvSwitch;

// Each row holds the enumerator, the variable's name, what its values do and where it is read. The
// last two are prose: nothing here parses them or enforces a range such as "0 to 2", so whoever
// reads a value has to check it. The array takes its size from the rows, and being constexpr lets
// the assertions below inspect it at compile time. A new switch needs its row at the position its
// enumerator has in the enum.
constexpr std::array kSwitches = std::to_array<EnvSwitchInfo>({
    {ImeTrace, "VELM_IME_DBG", "set: key, text and composition events to standard error",
     "viewer/doc_state (composition), viewer/shell (input_trace)"},
    {ImageTrace, "VELM_IMG_DBG", "set: each picture that cannot be found or decoded to standard error",
     "viewer/doc_state (load), velm-layout (floats), viewer/render (page_images)"},
    {RulerTrace, "VELM_RULER_DBG", "set: the ruler's pages and markers at each paint to standard error",
     "viewer/shell (chrome_ruler)"},
    {LongWordCuts, "VELM_CUT_DBG", "1: count the cuts of words longer than a line (read once at start)",
     "velm-layout (long_word)"},
    {HeaderFooterTrace, "O5_DBG_HF",
     "set: the space headers and footers claim, per section, to standard error (read once)",
     "velm-layout (hf_space, hf_claim)"},
    {FlowTrace, "O5_DBG_FLOW", "set: each paragraph's flow onto pages to standard error (read once)",
     "velm-layout (para_flow)"},
    {FlowImageTrace, "O5_DBG_IMG", "set: the placing of inline pictures to standard error (read once)",
     "velm-layout (para_flow)"},
    {SectionTrace, "O5_DBG_SECT", "set: each section break as the pages are filled to standard error",
     "velm-layout (block_flow)"},
    {LayoutParagraph, "O5_DBG_PARA", "a paragraph index: the layout mode prints that paragraph's comparison",
     "viewer/oracles/o5_oracle"},
    {LayoutText, "O5_DBG_TEXT", "a paragraph index: the layout mode prints the texts around it",
     "viewer/oracles/o5_oracle"},
    {LayoutPage, "O5_DBG_Y", "a page number: the layout mode prints the vertical positions on it",
     "viewer/oracles/o5_oracle"},
    {LayoutBlockGap, "O5_DBG_BGAP", "set: the layout mode prints gaps between blocks over 200 points",
     "viewer/oracles/o5_oracle"},
    {LayoutFirstMiss, "O5_DBG_FIRSTMISS", "set: the layout mode prints its first unmatched paragraph",
     "viewer/oracles/o5_oracle"},
    {SelectionTrace, "VELM_SEL_DBG", "set: the selection mode prints the lines around each failed point",
     "viewer/oracles/sel_oracle (sel_check, sel_fuzz)"},
    {NumberTrace, "NUM_ORACLE_TRACE", "a file: the numbering mode writes its trace there",
     "viewer/oracles/num_oracle"},
    {Diag, "VELM_DIAG", "1: the presenter's frame figures go to diag.log in the state folder",
     "viewer/present (diag)"},
    {ForceGpu, "VELM_FORCE_GPU", "1: the GPU presenter is tried whatever the preference says",
     "viewer/present (gpu_start, gpu_presenter)"},
    {GpuResizeProbe, "VELM_GPU_RESIZE_PROBE", "1: the GPU presenter checks each resized frame's layers",
     "viewer/present (gpu_presenter)"},
    {EmboldeningCap, "VELM_FAT_PX",
     "a number from 0 to 2: the widest synthetic bold in pixels (0.15 unset or unreadable; read once)",
     "viewer/render (glyph_raster)"},
    {StateDir, "VELM_STATE_DIR", "a folder: the state folder instead of the one under HOME (read once)",
     "app-state (raw_fs), viewer/oracles/sheet_edit_oracle"},
    {Language, "VELM_LANG", "vi or en: the interface language before the saved preference and the locale",
     "viewer/lib (ui_language)"},
    {RecoveryAfterMs, "VELM_RECOVERY_AFTER_MS",
     "milliseconds, at most the usual wait: how long after an edit the recovery copy is written (read once)",
     "viewer/shell (recovery_copy)"},
    {UpdateUrl, "VELM_UPDATE_URL", "a URL: where the update manifest is fetched from",
     "viewer/update (http)"},
    {UpdatePublicKey, "VELM_UPDATE_PUBKEY",
     "a minisign public key: the key updates are checked with, only beside VELM_UPDATE_URL",
     "viewer/update (check)"},
    {SelectionFullRelayout, "VELM_SEL_FULL",
     "set: the selection mode lays the document out whole after each edit",
     "viewer/oracles/sel_oracle (sel_fuzz)"},
    {SelOracleMutant, "VELM_SEL_ORACLE_MUTANT",
     "set: the caret read back from a click lands one character further on", "viewer/oracles/sel_oracle"},
    {IncrOracleMutant, "VELM_INCR_ORACLE_MUTANT",
     "set: an incremental relayout leaves its last line one unit lower", "viewer/oracles/incr_oracle"},
    {FindOracleMutant, "VELM_FIND_ORACLE_MUTANT",
     "set: the find engine's count of each needle misses one hit", "viewer/oracles/find_oracle"},
    {RulerOracleMutant, "VELM_RULER_ORACLE_MUTANT",
     "set: the model's left page margin of every section reads one point wider",
     "viewer/oracles/ruler_oracle"},
    {DefaultsOracleMutant, "VELM_DEFAULTS_ORACLE_MUTANT",
     "set: the page the defaults apply is one twip wider than the one checked for",
     "viewer/oracles/defaults_oracle"},
    {SheetOpenOracleMutant, "VELM_SHEET_OPEN_ORACLE_MUTANT",
     "set: the painted sheet registers a header for every hidden row", "viewer/oracles/sheet_open_oracle"},
    {SheetEditOracleMutant, "VELM_SHEET_EDIT_ORACLE_MUTANT",
     "set: the first cell commits one more than was typed", "viewer/oracles/sheet_edit_oracle"},
    {FmtOracleMutant, "VELM_FMT_ORACLE_MUTANT",
     "set: the format mode marks one character less than the range it checks", "viewer/oracles/fmt_oracle"},
    {UiOracleMutant, "VELM_UI_ORACLE_MUTANT",
     "1: the interface mode takes 3 pixels off the content area it checks",
     "viewer/oracles/ui_oracle (sweep)"},
    {UiOracleFocusMutant, "VELM_UI_ORACLE_FOCUS_MUTANT",
     "1: the interface mode's focus order skips the first focusable widget",
     "viewer/oracles/ui_oracle (invariants)"},
    {SaveSabotage, "VELM_SAVE_SABOTAGE", "insert, noop or part: the fault the save mode puts in its saves",
     "viewer/oracles/save_oracle"},
    {PerfMoveToLargestMonitor, "VELM_PERF_MOVE_TO_LARGEST_MONITOR",
     "1: the performance probe moves its window to the largest monitor first", "viewer/oracles/perf_probe"},
    {BenchChapters, "VELM_BENCH_CHAPTERS",
     "a whole number from 1 to 20000: the generated document's chapters, a page each (default 104)",
     "bench (page_layout)"},
    {BenchDocx, "VELM_BENCH_DOCX", "a .docx file: the document the benchmark measures",
     "bench (page_raster, window_frames)"},
    {BenchDumpDir, "VELM_BENCH_DUMP_DIR", "a folder: the layout benchmark writes its pages there",
     "bench (page_layout)"},
    {BenchSmallPages, "VELM_BENCH_SMALL_PAGES",
     "1: the benchmark leaves the allocator as it comes (no huge pages)", "bench (heap_main)"},
    {BenchThreads, "VELM_BENCH_THREADS", "a count: the raster benchmark's threads", "bench (page_raster)"},
    {TestPreload, "VELM_TEST_PRELOAD",
     "libraries (set by the sanitizer build's test environment): the LD_PRELOAD of the programs windowed "
     "tests start",
     "velm-test-support (private_display)"},
});

// Compares each row's enumerator, as a number, with the row's index: FlowTrace is the sixth row,
// so its value must be 5. A swapped, repeated or skipped row makes the two differ from that point
// on.
constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < kSwitches.size(); ++i) {
    if (static_cast<std::size_t>(kSwitches[i].which) != i) return false;
  }
  return true;
}
// Without this, a misplaced row would still compile, and env_switch_name would quietly hand out
// another switch's variable.
static_assert(in_enum_order(), "the table lists every switch once, in the order of the enum");
// The order check alone passes when rows are cut from the end, since those left still match their
// indexes; naming the final row catches that. When a switch is appended after TestPreload, this
// line has to name the new one.
static_assert(kSwitches.back().which == TestPreload, "the table ends with the enum's last switch");

}  // namespace

// The span points into the static table, so it stays valid for the whole run and the caller has
// nothing to free.
std::span<const EnvSwitchInfo> env_switches() noexcept { return kSwitches; }

// Needs a real enumerator: a number cast to EnvSwitch from outside the table would index past its
// end, as there is no range check at run time.
std::string_view env_switch_name(EnvSwitch which) noexcept {
  return kSwitches[static_cast<std::size_t>(which)].name;
}

// Null when the variable is not set. The pointer leads into the process environment: do not free
// it, and copy the text if it must outlast a later change to the environment. A reader that wants
// the value fixed from the start has to keep it itself.
const char* env_switch_value(EnvSwitch which) noexcept {
  // The table's names are literals, so the view ends in a terminating zero.
  return std::getenv(env_switch_name(which).data());
}

// Only presence counts: a variable set to nothing, or to "0", is still set. To switch it off it
// has to be removed from the environment.
bool env_switch_set(EnvSwitch which) noexcept { return env_switch_value(which) != nullptr; }

// Stricter than env_switch_set: only the exact text "1" counts, so "true", "01" and "1 " all read
// as off.
bool env_switch_is_one(EnvSwitch which) noexcept {
  const char* value = env_switch_value(which);
  // The null test has to come first, because building a string_view from a null pointer is
  // undefined.
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace velm_base
