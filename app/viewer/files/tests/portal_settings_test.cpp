// The desktop's colour scheme read from a stand-in portal on a private bus:
// each of the portal's values, the older Read method, a bus without a portal
// and no bus at all.

#include "viewer/files/portal_settings.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include "fake_portal.hpp"

namespace viewer::files {
namespace {

// Runs the whole path from bus to enum once per mode, and skips when the private bus cannot start.
TEST(PortalColourScheme, EachValueOfTheSetting) {
  struct Case {
    std::string mode;
    std::optional<ColourScheme> scheme;
  };
  // The value 7 lies outside the known 0 to 2, so it must come back empty rather than as
  // NoPreference.
  const std::vector<Case> cases = {
      {"scheme:1", ColourScheme::Dark},         {"scheme:2", ColourScheme::Light},
      {"scheme:0", ColourScheme::NoPreference}, {"scheme:7", std::nullopt},
      {"scheme-old:1", ColourScheme::Dark},     {"none", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto log = velm_test_support::temp_path("scheme-" + std::to_string(&c - cases.data()) + ".jsonl");
    // Declared inside the loop so that its destructor stops this bus and puts the old address back
    // before the next case starts.
    files_test::FakePortal portal;
    if (!portal.start(VELM_FAKE_PORTAL, c.mode, log))
      GTEST_SKIP() << "no private session bus (dbus-run-session)";
    EXPECT_EQ(portal_colour_scheme(), c.scheme);
  }
}

// Covers two separate exits: an unset address returns before connecting, while a socket path that
// does not exist makes the connection itself fail.
TEST(PortalColourScheme, NoBusInTheEnvironmentReportsNothing) {
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied into a string because changing the variable may invalidate the pointer from getenv.
  const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(portal_colour_scheme(), std::nullopt);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velm-no-bus", 1);
  EXPECT_EQ(portal_colour_scheme(), std::nullopt);
  if (kept) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kept->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

// Checks the mapping alone, without a bus; 3 is the first number past the known ones.
TEST(PortalColourScheme, NumbersOfTheSetting) {
  EXPECT_EQ(colour_scheme_of(0), ColourScheme::NoPreference);
  EXPECT_EQ(colour_scheme_of(1), ColourScheme::Dark);
  EXPECT_EQ(colour_scheme_of(2), ColourScheme::Light);
  EXPECT_EQ(colour_scheme_of(3), std::nullopt);
}

}  // namespace
}  // namespace viewer::files
