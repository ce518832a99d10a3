/*
 * Opens an unshared bus connection, blocking until it is ready or has failed.
 */
#include "viewer/files/portal_bus.hpp"

namespace viewer::files {

GDBusConnection* private_bus_connection(const char* address, GError** error) {
  // The message-bus flag makes GLib send the Hello call that a bus expects before other calls.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error);
  if (connection != nullptr) g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

}  // namespace viewer::files
