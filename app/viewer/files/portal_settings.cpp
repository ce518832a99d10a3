/*
 * Asks the desktop portal for its colour scheme over a short-lived connection and turns the number
 * it gets into an enum value. The reply goes from call_settings through reply_number, which strips
 * the variant layers, to colour_scheme_of. A failure along the way ends as an empty optional,
 * without saying which step failed.
 */
#include "viewer/files/portal_settings.hpp"

#include <cstdlib>

#include "viewer/files/portal_bus.hpp"

namespace viewer::files {

namespace {

constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// One call on the portal's settings; the reply, or null.
GVariant* call_settings(GDBusConnection* connection, const char* method, int timeout_ms) {
  // The call consumes the floating argument variant, so nothing is freed here; the caller must
  // unref a non-null reply.
  return g_dbus_connection_call_sync(connection, kPortalName, kPortalPath, kSettings, method,
                                     g_variant_new("(ss)", kNamespace, kKey), nullptr,
                                     G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, nullptr);
}

// The number inside a reply: `ReadOne` answers (v), the older `Read` (v)
// holding one more variant.
std::optional<std::uint32_t> reply_number(GVariant* reply) {
  if (reply == nullptr || !g_variant_is_of_type(reply, G_VARIANT_TYPE("(v)"))) return std::nullopt;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A `Read` reply holding uint32 1 takes one pass here, a `ReadOne` reply none. The inner
  // reference is taken before the outer one is dropped, so the value stays alive.
  while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<std::uint32_t> number;
  if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
    number = g_variant_get_uint32(value);
  if (value != nullptr) g_variant_unref(value);
  return number;
}

}  // namespace

std::optional<ColourScheme> colour_scheme_of(std::uint32_t value) {
  switch (value) {
    case 0:
      return ColourScheme::NoPreference;
    case 1:
      return ColourScheme::Dark;
    case 2:
      return ColourScheme::Light;
    default:
      return std::nullopt;
  }
}

std::optional<ColourScheme> portal_colour_scheme(int timeout_ms) {
  // Only a bus the session names: looking one up otherwise may start a
  // bus of its own on X11.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return std::nullopt;
  // GDBus delivers a connection's signals to the context that was thread-default when it was made.
  // A private context, pushed before connecting, keeps them out of the caller's main loop; push
  // and pop must stay paired on this thread.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GDBusConnection* connection = private_bus_connection(address, nullptr);
  std::optional<ColourScheme> scheme;
  if (connection != nullptr) {
    GVariant* reply = call_settings(connection, "ReadOne", timeout_ms);
    if (reply == nullptr) reply = call_settings(connection, "Read", timeout_ms);
    if (const auto number = reply_number(reply)) scheme = colour_scheme_of(*number);
    if (reply != nullptr) g_variant_unref(reply);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return scheme;
}

}  // namespace viewer::files
