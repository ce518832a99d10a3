#pragma once
// Each case runs with its own temporary HOME (the state folder is resolved
// from it on every call).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

namespace settings_test {

namespace fs = std::filesystem;
using velm_test_support::mode_of;
using velm_test_support::read_file;
using velm_test_support::write_file;

class SettingsTest : public velm_test_support::TempHomeTest {
 protected:
  fs::path ui_json() const { return state() / "ui.json"; }

  void put_ui_json(std::string_view text) {
    fs::create_directories(state());
    write_file(ui_json(), text);
  }

  std::vector<std::string> journal_lines() const {
    return velm_test_support::lines_of(read_file(state() / "events.jsonl"));
  }
};

}  // namespace settings_test
