/*
 * Checks the table of environment switches and the functions that read them. The first test walks
 * the table for unique names, known prefixes and filled-in descriptions. The second changes one
 * variable step by step and expects each read to follow, so its steps depend on their order.
 */
#include "velm_base/env_switch.hpp"

#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using velm_base::EnvSwitch;

TEST(EnvSwitch, EachSwitchIsNamedOnceWithItsMeaningAndReaders) {
  std::set<std::string_view> names;
  for (const auto& info : velm_base::env_switches()) {
    EXPECT_EQ(velm_base::env_switch_name(info.which), info.name);
    EXPECT_TRUE(names.insert(info.name).second) << info.name << " is listed twice";
    EXPECT_TRUE(info.name.starts_with("VELM_") || info.name.starts_with("O5_DBG_") ||
                info.name == "NUM_ORACLE_TRACE")
        << info.name;
    EXPECT_FALSE(info.meaning.empty()) << info.name;
    EXPECT_FALSE(info.readers.empty()) << info.name;
  }
}

TEST(EnvSwitch, ReadsTheEnvironmentAsItIsNow) {
  const EnvSwitch which = EnvSwitch::RulerTrace;
  // setenv and unsetenv need a null-terminated name, which the string's c_str() provides.
  const std::string name(velm_base::env_switch_name(which));
  ::unsetenv(name.c_str());
  EXPECT_EQ(velm_base::env_switch_value(which), nullptr);
  EXPECT_FALSE(velm_base::env_switch_set(which));
  EXPECT_FALSE(velm_base::env_switch_is_one(which));
  ::setenv(name.c_str(), "", 1);
  EXPECT_TRUE(velm_base::env_switch_set(which));  // present, even empty, is set
  EXPECT_FALSE(velm_base::env_switch_is_one(which));
  ::setenv(name.c_str(), "1", 1);
  EXPECT_TRUE(velm_base::env_switch_is_one(which));
  ::setenv(name.c_str(), "10", 1);
  // The whole value must be "1"; a leading 1 is not enough.
  EXPECT_FALSE(velm_base::env_switch_is_one(which));
  EXPECT_STREQ(velm_base::env_switch_value(which), "10");
  ::unsetenv(name.c_str());
}

}  // namespace
