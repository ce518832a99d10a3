/*
 * Checks that json_float gives the number under a key as a float, and NaN when the key is absent,
 * the value is not a number, or the JSON is not an object; a string such as "12" is not converted.
 */
#include "viewer/oracles/oracle_runner/jsonl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace viewer::oracles {
namespace {

TEST(JsonFloat, NumbersUnderTheKeyAndNaNForAnythingElse) {
  struct Case {
    std::string json;
    const char* key;
    float expected;  // NaN: none
  };
  const float none = std::nanf("");
  const Case cases[] = {
      {R"({"y0": 12})", "y0", 12.0f},
      {R"({"y0": -3.5})", "y0", -3.5f},
      {R"({"y0": 1e2, "x0": 7})", "x0", 7.0f},
      {R"({"y0": "12"})", "y0", none},
      {R"({"y0": null})", "y0", none},
      {R"({"y0": [1]})", "y0", none},
      {R"({"x0": 1})", "y0", none},
      {R"([1, 2])", "y0", none},
      {R"(4)", "y0", none},
  };
  for (const Case& c : cases) {
    const float got = json_float(nlohmann::json::parse(c.json), c.key);
    // NaN is unequal even to itself, so an equality check could not pass here.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << c.json;
    } else {
      EXPECT_EQ(got, c.expected) << c.json;
    }
  }
}

}  // namespace
}  // namespace viewer::oracles
