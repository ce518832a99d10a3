/*
 * Turns the command line into at most one run of a verification mode. dispatch_oracles checks
 * --workers, builds the root and corpus filter that the modes share, and, when feature tags were
 * given, stops with 1 if they select no entry. It then walks kModes in table order and calls the
 * first entry whose flag is present. Each entry adapts the shared ModeRun to the signature of its
 * own oracle, often through a run_ helper that reads further options from the same argument list.
 * An empty result means that no mode flag was found.
 */
#include "viewer/lib/dispatch_oracles.hpp"

#include <array>

#include <fmt/format.h>

#include <velm_base/number.hpp>

#include "viewer/oracles/defaults_oracle/defaults_emit.hpp"
#include "viewer/oracles/defaults_oracle/defaults_run.hpp"
#include "viewer/oracles/find_oracle/find_run.hpp"
#include "viewer/oracles/float_oracle/float_check.hpp"
#include "viewer/oracles/fmt_oracle/fmt_emit.hpp"
#include "viewer/oracles/fmt_oracle/fmt_run.hpp"
#include "viewer/oracles/incr_oracle/incr_check.hpp"
#include "viewer/oracles/num_oracle/num_run.hpp"
#include "viewer/oracles/o5_oracle/o5_run.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/worker_count.hpp"
#include "viewer/oracles/para_border_oracle/para_border.hpp"
#include "viewer/oracles/ruler_oracle/ruler_check.hpp"
#include "viewer/oracles/save_emit/save_emit.hpp"
#include "viewer/oracles/save_oracle/save_run.hpp"
#include "viewer/oracles/sel_oracle/sel_run.hpp"

namespace viewer::lib {

namespace {

// The `--workers` option checked before anything else; the error text.
std::optional<std::string> workers_error(Args args) {
  // An absent flag is no error; a flag that stands last has no value and gets the first message.
  if (!has_flag(args, "--workers")) return std::nullopt;
  const auto value = flag_value(args, "--workers");
  if (!value) return std::string("--workers thiếu giá trị đi kèm");
  const auto count = oracles::parse_count_arg(*value);
  if (!count) return fmt::format("--workers {} không phải số nguyên ≥1", *value);
  // Zero has its own message, so a value that passes here is at least 1.
  if (*count == 0) return fmt::format("--workers {} không hợp lệ (phải ≥1)", *value);
  return std::nullopt;
}

// Gives 0 both when nothing matches and when read_corpus_index returns no entries at all; the
// caller treats the two alike.
std::size_t selected_count(const std::string& root, const oracles::CorpusFilter& filter) {
  const auto entries = oracles::read_corpus_index(root, filter);
  return entries ? entries->size() : 0;
}

// The argument is true for failure, so an oracle passed through here reports a bad run by
// returning true.
std::uint8_t exit_code(bool failed) { return failed ? 1 : 0; }

// An option's number, or the fallback when it is absent or does not read.
double f64_option(Args args, std::string_view name, double fallback) {
  // A value that does not parse is not reported: `--gate abc` runs with the fallback just as if
  // --gate were absent.
  const auto value = flag_value(args, name);
  if (!value) return fallback;
  return velm_base::parse_f64(*value).value_or(fallback);
}
float f32_option(Args args, std::string_view name, float fallback) {
  const auto value = flag_value(args, name);
  if (!value) return fallback;
  return velm_base::parse_f32(*value).value_or(fallback);
}

// The oracle's result is already an exit code here, so it does not go through exit_code.
std::uint8_t run_o5(Args args, const std::string& root, const oracles::CorpusFilter& filter,
                    std::size_t workers) {
  oracles::O5Options options;
  options.gate = f64_option(args, "--gate", oracles::kDefaultO5Gate);
  options.count_cuts = has_flag(args, "--count-cuts");
  return oracles::run_o5_oracle(root, filter, workers, options);
}

std::uint8_t run_num(Args args, const std::string& root, const oracles::CorpusFilter& filter,
                     std::size_t workers) {
  oracles::NumOptions options;
  // The field's own initial value is passed as the fallback, which keeps the defaults in
  // NumOptions alone.
  options.min_text = f64_option(args, "--min-text", options.min_text);
  options.min_x = f64_option(args, "--min-x", options.min_x);
  // Absent and unreadable differ here: without --dump the option keeps its initial value, while a
  // value that does not parse sets it to 0.
  if (const auto dump = flag_value(args, "--dump"))
    options.dump = velm_base::parse_unsigned_u64(*dump).value_or(0);
  return oracles::run_num_oracle(root, filter, workers, options);
}

// Takes no CorpusFilter: --only is read again into this mode's own options, and neither the
// feature tags nor the worker count reach the check.
std::uint8_t run_float(Args args, const std::string& root) {
  oracles::FloatOptions options;
  options.only = flag_value(args, "--only");
  options.dump = has_flag(args, "--dump");
  options.tol = f32_option(args, "--tol", options.tol);
  options.edge_tol = f32_option(args, "--edge-tol", options.edge_tol);
  options.min_pass = f32_option(args, "--min-pass", options.min_pass);
  return oracles::check_drawing_anchor_probes(root, options);
}

std::uint8_t run_para_border(Args args, const std::string& root) {
  oracles::ParaBorderOptions options;
  options.tol = f32_option(args, "--tol", options.tol);
  options.strict = has_flag(args, "--strict");
  options.only = flag_value(args, "--only");
  return oracles::run_para_border_oracle(root, options);
}

// `--ops`: the fuzz length, 400 when absent or not a whole number.
std::uint8_t run_sel(Args args, const std::string& root, const oracles::CorpusFilter& filter,
                     std::size_t workers) {
  std::uint64_t ops = 400;
  if (const auto value = flag_value(args, "--ops")) ops = velm_base::parse_unsigned_u64(*value).value_or(400);
  return exit_code(oracles::run_sel_oracle(root, filter, workers, ops));
}

// `--n`: the count of index lines an emit mode takes.
std::size_t emit_count(Args args, std::size_t fallback) {
  // The fallback belongs to the mode: the initial n of SaveEmitOptions for --save-emit, 6 for the
  // other two emit modes. It also stands in for a value that does not parse.
  const auto value = flag_value(args, "--n");
  if (!value) return fallback;
  return static_cast<std::size_t>(velm_base::parse_unsigned_u64(*value).value_or(fallback));
}

std::uint8_t run_save_emit(Args args, const std::string& root) {
  oracles::SaveEmitOptions options;
  options.n = emit_count(args, options.n);
  options.table = has_flag(args, "--with-table");
  options.numbering = has_flag(args, "--with-numbering");
  options.margins = has_flag(args, "--with-margins");
  options.tabs = has_flag(args, "--with-tabs");
  options.checkbox = has_flag(args, "--with-checkbox");
  options.table_ops = has_flag(args, "--with-table-ops");
  options.hf = has_flag(args, "--with-hf");
  // The dereference needs a value after --save-emit. The valued mark in kModes provides it, since
  // the dispatcher calls this only after flag_value has found one.
  return exit_code(oracles::save_emit(root, *flag_value(args, "--save-emit"), options));
}

// What a mode runs on: the arguments, the corpus root and filter, the workers.
struct ModeRun {
  Args args;
  // Root and filter are borrowed from locals of dispatch_oracles, so a ModeRun must not be kept
  // beyond the call it is made for.
  const std::string& root;
  const oracles::CorpusFilter& filter;
  std::size_t workers;
};

// A mode flag as the dispatcher tests it (a switch, or an option that needs
// a value after it) and what it runs.
struct Mode {
  std::string_view flag;
  // When true, the flag counts as present only with an argument after it, which lets the mode
  // dereference flag_value without a test of its own.
  bool valued = false;
  // A plain function pointer, so the lambdas in the table can capture nothing and must get all
  // they need from ModeRun.
  std::uint8_t (*run)(const ModeRun&) = nullptr;
};

// The modes in their fixed order: the first present one runs.
constexpr std::array kModes = std::to_array<Mode>({
    {"--o5", false, [](const ModeRun& m) { return run_o5(m.args, m.root, m.filter, m.workers); }},
    {"--para-border-oracle", false, [](const ModeRun& m) { return run_para_border(m.args, m.root); }},
    {"--incr-oracle", false,
     [](const ModeRun& m) { return exit_code(oracles::run_incr_oracle(m.root, m.filter, m.workers)); }},
    {"--save-emit", true, [](const ModeRun& m) { return run_save_emit(m.args, m.root); }},
    {"--save-oracle", false,
     [](const ModeRun& m) { return exit_code(oracles::run_save_oracle(m.root, m.filter, m.workers)); }},
    {"--fmt-emit", true,
     [](const ModeRun& m) {
       // Dereferenced on the strength of the valued mark of this entry; changing the mark to false
       // would let an empty optional through.
       return exit_code(oracles::fmt_emit(m.root, *flag_value(m.args, "--fmt-emit"), emit_count(m.args, 6)));
     }},
    {"--defaults-emit", true,
     [](const ModeRun& m) {
       return exit_code(
           oracles::defaults_emit(m.root, *flag_value(m.args, "--defaults-emit"), emit_count(m.args, 6)));
     }},
    {"--defaults-oracle", false,
     [](const ModeRun& m) { return exit_code(oracles::run_defaults_oracle(m.root, m.filter, m.workers)); }},
    {"--fmt-oracle", false,
     [](const ModeRun& m) {
       return exit_code(oracles::run_fmt_oracle(m.root, m.filter, m.workers, oracles::fmt_mutant_from_env()));
     }},
    {"--sel-oracle", false, [](const ModeRun& m) { return run_sel(m.args, m.root, m.filter, m.workers); }},
    {"--find-oracle", false,
     [](const ModeRun& m) { return exit_code(oracles::run_find_oracle(m.root, m.filter, m.workers)); }},
    {"--ruler-oracle", false,
     [](const ModeRun& m) { return static_cast<std::uint8_t>(oracles::run_ruler_oracle(m.args)); }},
    {"--float-oracle", false, [](const ModeRun& m) { return run_float(m.args, m.root); }},
    {"--num-oracle", false, [](const ModeRun& m) { return run_num(m.args, m.root, m.filter, m.workers); }},
});

}  // namespace

// An empty list means no selection by feature: dispatch_oracles then skips the counting and its
// message.
std::vector<std::string> parse_features_flag(Args args) {
  const auto value = flag_value(args, "--features");
  if (!value) return {};
  return oracles::split_feature_tags(*value);
}

std::optional<std::string> oracle_flag_value(Args args, std::string_view name) {
  return flag_value(args, name);
}

// Relative, so without --root the corpus is looked up from the working directory of the process.
std::string default_root() { return "."; }

std::optional<std::uint8_t> dispatch_oracles(Args args) {
  // Comes before worker_count reads the same arguments, and before any mode is looked for: a bad
  // --workers ends with 1 even when no mode flag is given.
  if (const auto error = workers_error(args)) {
    fmt::print(stderr, "oracle: {}\n", *error);
    return 1;
  }
  const std::size_t workers = oracles::worker_count(args);
  const std::string root = oracle_flag_value(args, "--root").value_or(default_root());
  const oracles::CorpusFilter filter{oracle_flag_value(args, "--only"), parse_features_flag(args)};
  if (!filter.features.empty()) {
    // The total keeps --only but drops the tags, so a printed 3/10 means that 3 of the 10 entries
    // left by --only also match the features.
    const std::size_t total = selected_count(root, {filter.only, {}});
    const std::size_t selected = selected_count(root, filter);
    const std::string tags = fmt::format("{}", fmt::join(filter.features, ","));
    fmt::print("chọn {}/{} file theo features={}\n", selected, total, tags);
    // An empty selection counts as failure, because a mode run on it would have no corpus entry to
    // check and could still look like a pass. Like the check above, this applies even when no mode
    // flag follows.
    if (selected == 0) {
      fmt::print(stderr, "--features {}: 0 file khớp — thước hỏng (rule ghi-de-file-nguoi-dung §D)\n", tags);
      return 1;
    }
  }
  // The table order decides, not the order of the arguments: `--num-oracle --o5` runs --o5, and
  // the other flag is ignored.
  for (const Mode& mode : kModes) {
    // A valued flag that stands last is passed over as if absent, and the search goes on with the
    // later entries.
    const bool present = mode.valued ? flag_value(args, mode.flag).has_value() : has_flag(args, mode.flag);
    if (present) return mode.run({args, root, filter, workers});
  }
  return std::nullopt;
}

}  // namespace viewer::lib
