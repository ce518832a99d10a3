#include "viewer/lib/dispatch_oracles.hpp"

#include <array>

#include <fmt/format.h>

#include "viewer/oracles/find_oracle/find_run.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/worker_count.hpp"
#include "viewer/oracles/save_oracle/save_run.hpp"

namespace viewer::lib {

namespace {

// The `--workers` option checked before anything else; the error text.
std::optional<std::string> workers_error(Args args) {
  if (!has_flag(args, "--workers")) return std::nullopt;
  const auto value = flag_value(args, "--workers");
  if (!value) return std::string("--workers thiếu giá trị đi kèm");
  const auto count = oracles::parse_count_arg(*value);
  if (!count) return fmt::format("--workers {} không phải số nguyên ≥1", *value);
  if (*count == 0) return fmt::format("--workers {} không hợp lệ (phải ≥1)", *value);
  return std::nullopt;
}

std::size_t selected_count(const std::string& root, const oracles::CorpusFilter& filter) {
  const auto entries = oracles::read_corpus_index(root, filter);
  return entries ? entries->size() : 0;
}

std::uint8_t exit_code(bool failed) { return failed ? 1 : 0; }

std::uint8_t not_built(std::string_view mode) {
  fmt::print(stderr, "velm-office: {} is not built yet\n", mode);
  return 1;
}

// A mode flag as the dispatcher tests it: a switch, or an option that needs
// a value after it.
struct ModeFlag {
  std::string_view flag;
  bool valued = false;
};

// The modes in their fixed order; the two built here are handled by name.
constexpr std::array<ModeFlag, 14> kModes{{{"--o5"},
                                           {"--para-border-oracle"},
                                           {"--incr-oracle"},
                                           {"--save-emit", true},
                                           {"--save-oracle"},
                                           {"--fmt-emit", true},
                                           {"--defaults-emit", true},
                                           {"--defaults-oracle"},
                                           {"--fmt-oracle"},
                                           {"--sel-oracle"},
                                           {"--find-oracle"},
                                           {"--ruler-oracle"},
                                           {"--float-oracle"},
                                           {"--num-oracle"}}};

}  // namespace

std::vector<std::string> parse_features_flag(Args args) {
  const auto value = flag_value(args, "--features");
  if (!value) return {};
  return oracles::split_feature_tags(*value);
}

std::optional<std::string> oracle_flag_value(Args args, std::string_view name) {
  return flag_value(args, name);
}

std::string default_root() { return "."; }

std::optional<std::uint8_t> dispatch_oracles(Args args) {
  if (const auto error = workers_error(args)) {
    fmt::print(stderr, "oracle: {}\n", *error);
    return 1;
  }
  const std::size_t workers = oracles::worker_count(args);
  const std::string root = oracle_flag_value(args, "--root").value_or(default_root());
  const oracles::CorpusFilter filter{oracle_flag_value(args, "--only"), parse_features_flag(args)};
  if (!filter.features.empty()) {
    const std::size_t total = selected_count(root, {filter.only, {}});
    const std::size_t selected = selected_count(root, filter);
    const std::string tags = fmt::format("{}", fmt::join(filter.features, ","));
    fmt::print("chọn {}/{} file theo features={}\n", selected, total, tags);
    if (selected == 0) {
      fmt::print(stderr, "--features {}: 0 file khớp — thước hỏng (rule ghi-de-file-nguoi-dung §D)\n", tags);
      return 1;
    }
  }
  for (const ModeFlag& mode : kModes) {
    const bool present = mode.valued ? flag_value(args, mode.flag).has_value() : has_flag(args, mode.flag);
    if (!present) continue;
    if (mode.flag == "--save-oracle") return exit_code(oracles::run_save_oracle(root, filter, workers));
    if (mode.flag == "--find-oracle") return exit_code(oracles::run_find_oracle(root, filter, workers));
    return not_built(mode.flag);
  }
  return std::nullopt;
}

}  // namespace viewer::lib
