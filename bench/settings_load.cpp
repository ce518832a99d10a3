// deps: viewer-settings app-state
// Cost of one settings load: the ruler reads "ui.json" on every layout of the
// ruler and a space typed in a paragraph reads it again, so a full file (20
// recent entries, custom defaults, five styles per list) is parsed here from
// text and from disk, next to the journal's one-line append.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app_state/journal.hpp"
#include "viewer/settings/settings.hpp"

namespace {

using namespace viewer::settings;

Settings full_record() {
  Settings settings;
  settings.lang = "vi";
  settings.theme = "dark";
  settings.theme_name = "dem-ha-noi";
  settings.sidebar_left_px = 280;
  settings.sidebar_right_px = 320;
  for (int i = 0; i < 20; ++i) {
    settings.recent.push_back({"/home/user/Tài liệu/báo cáo quý " + std::to_string(i) + ".docx",
                               1700000000u + static_cast<unsigned>(i), i % 3 == 0});
  }
  settings.doc_defaults.heading_font = "Cambria";
  settings.doc_defaults.heading_sizes = {32, 28, 26, std::nullopt, std::nullopt, std::nullopt};
  settings.doc_defaults.heading_fonts[2] = HeadingChoice::with_value("Arial");
  settings.doc_defaults.margins_custom = std::array<std::uint32_t, 4>{1134, 1134, 1134, 1701};
  settings.update_snooze = Snooze{"0.1.8", 1700086400};
  settings.recent_lists = {{"n1", "n3", "m2", "n8", "n5"}, {"b1", "b2", "b3", "b4", "b5"}};
  return settings;
}

void BM_ParseSettingsText(benchmark::State& state) {
  const std::string text = settings_text(full_record());
  for (auto _ : state) benchmark::DoNotOptimize(parse_settings(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSettingsText);

void BM_WriteSettingsText(benchmark::State& state) {
  const Settings settings = full_record();
  for (auto _ : state) benchmark::DoNotOptimize(settings_text(settings));
}
BENCHMARK(BM_WriteSettingsText);

// Load from disk and append a journal line, with HOME pointed at a fresh
// temporary folder.
class StateFolder {
 public:
  StateFolder() {
    char pattern[] = "/tmp/velm-bench-state-XXXXXX";
    root_ = ::mkdtemp(pattern);
    ::unsetenv("VELM_STATE_DIR");
    ::setenv("HOME", root_.c_str(), 1);
  }
  ~StateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
};

void BM_LoadUiSettings(benchmark::State& state) {
  const StateFolder folder;
  settings_json(full_record());
  for (auto _ : state) benchmark::DoNotOptimize(load_ui_settings());
}
BENCHMARK(BM_LoadUiSettings);

void BM_LogEvent(benchmark::State& state) {
  const StateFolder folder;
  for (auto _ : state) {
    app_state::log_event("open",
                         nlohmann::json{{"file", "/home/user/x.docx"}, {"bytes", 12345}, {"ok", true}});
  }
}
BENCHMARK(BM_LogEvent);

}  // namespace

BENCHMARK_MAIN();
