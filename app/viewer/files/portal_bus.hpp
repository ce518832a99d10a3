#pragma once
// What the desktop portal's callers share: its bus name and object, and a
// private connection of their own to the session bus, so that a bus that goes
// away never takes the program with it. GLib is included here: this header is
// for the module's own sources only.

#include <gio/gio.h>

namespace viewer::files {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// A connection of its own to the bus at `address` that does not end the
// process when it closes; null with `error` set when the bus cannot be
// reached.
GDBusConnection* private_bus_connection(const char* address, GError** error);

}  // namespace viewer::files
