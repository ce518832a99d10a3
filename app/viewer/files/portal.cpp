#include "viewer/files/portal.hpp"

#include "viewer/files/portal_bus.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>

#include <fmt/format.h>

namespace viewer::files {

namespace {

constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// The portal answers the call itself at once; the person's choice comes
// later as a signal, which is waited for without a limit.
constexpr int kCallTimeoutMs = 30000;

struct ErrorHolder {
  GError* error = nullptr;
  ErrorHolder() = default;
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  std::string text() const { return error ? error->message : "unknown error"; }
};

// The Response signal and the portal's presence, collected while waiting.
struct Wait {
  std::string handle;  // the request object the answer comes on
  bool answered = false;
  bool portal_left = false;
  bool closed = false;
  guint32 response = 2;
  GVariant* results = nullptr;

  ~Wait() {
    if (results) g_variant_unref(results);
  }
};

void on_response(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*,
                 GVariant* parameters, gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  if (wait->answered || wait->handle != path) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  g_variant_get(parameters, "(u@a{sv})", &wait->response, &wait->results);
  wait->answered = true;
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, gpointer data) {
  const gchar* name = nullptr;
  const gchar* old_owner = nullptr;
  const gchar* new_owner = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  if (g_strcmp0(name, kPortalName) == 0 && (new_owner == nullptr || *new_owner == '\0'))
    static_cast<Wait*>(data)->portal_left = true;
}

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  static_cast<Wait*>(data)->closed = true;
}

// The request path the portal will use: the caller's unique name without its
// colon, dots as underscores, then the token.
std::string expected_handle(GDBusConnection* connection, std::string_view token) {
  std::string sender = g_dbus_connection_get_unique_name(connection);
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return fmt::format("{}/request/{}/{}", kPortalPath, sender, token);
}

bool means_no_portal(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

GVariant* filter_value(const FileFilter& filter) {
  GVariantBuilder patterns;
  g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
  const std::string glob = fmt::format("*.{}", filter.extension);
  g_variant_builder_add(&patterns, "(us)", 0u, glob.c_str());
  return g_variant_new("(sa(us))", filter.label.c_str(), &patterns);
}

GVariant* options_value(std::string_view token, std::optional<std::string_view> suggested_name,
                        std::span<const FileFilter> filters) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  const std::string token_text(token);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token_text.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  if (suggested_name) {
    const std::string name(*suggested_name);
    g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(name.c_str()));
  }
  if (!filters.empty()) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
    for (const FileFilter& filter : filters) g_variant_builder_add_value(&list, filter_value(filter));
    g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&list));
    g_variant_builder_add(&options, "{sv}", "current_filter", filter_value(filters.front()));
  }
  return g_variant_builder_end(&options);
}

DialogAnswer answer_from(const Wait& wait) {
  using Kind = DialogAnswer::Kind;
  if (wait.response == 1) return {Kind::Cancelled, {}, {}};
  if (wait.response != 0) return {Kind::BusError, {}, "the file dialog ended without an answer"};
  const gchar** uris = nullptr;
  if (!wait.results || !g_variant_lookup(wait.results, "uris", "^a&s", &uris) || !uris || !uris[0]) {
    g_free(uris);
    return {Kind::BusError, {}, "the file dialog answered without a file"};
  }
  const std::string uri = uris[0];
  g_free(uris);
  // Only a local file can be written with the program's own file access.
  if (g_ascii_strncasecmp(uri.c_str(), "file://", 7) != 0) return {Kind::NotALocalFile, {}, uri};
  ErrorHolder error;
  gchar* filename = g_filename_from_uri(uri.c_str(), nullptr, &error.error);
  if (!filename) return {Kind::NotALocalFile, {}, uri};
  DialogAnswer answer{Kind::Chosen, std::filesystem::path(filename), {}};
  g_free(filename);
  return answer;
}

// Runs one FileChooser method and waits for its Response on a private
// connection and main context of its own.
DialogAnswer run_dialog(const char* method, std::string_view title,
                        std::optional<std::string_view> suggested_name, std::span<const FileFilter> filters,
                        std::stop_token stop) {
  using Kind = DialogAnswer::Kind;
  ErrorHolder error;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error.error);
  if (!address) return {Kind::NoPortal, {}, fmt::format("no session bus: {}", error.text())};
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GDBusConnection* connection = private_bus_connection(address, &error.error);
  g_free(address);
  if (!connection) {
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return {Kind::NoPortal, {}, fmt::format("cannot reach the session bus: {}", error.text())};
  }

  static std::atomic<unsigned> counter{0};
  const std::string token = fmt::format("velm{}_{}", ::getpid(), counter++);
  Wait wait;
  wait.handle = expected_handle(connection, token);
  const guint response_id =
      g_dbus_connection_signal_subscribe(connection, nullptr, kRequest, "Response", nullptr, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_response, &wait, nullptr);
  const guint owner_id = g_dbus_connection_signal_subscribe(
      connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      kPortalName, G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &wait, nullptr);
  const gulong closed_id = g_signal_connect(connection, "closed", G_CALLBACK(on_closed), &wait);

  // A caller that gives up (the program ends) cancels the call and wakes
  // the wait below; GCancellable and the context's wake-up may be used from
  // any thread.
  GCancellable* cancellable = g_cancellable_new();
  std::optional<std::stop_callback<std::function<void()>>> on_stop;
  on_stop.emplace(stop, [cancellable, context] {
    g_cancellable_cancel(cancellable);
    g_main_context_wakeup(context);
  });
  const std::string title_text(title);
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kPortalName, kPortalPath, kFileChooser, method,
      g_variant_new("(ss@a{sv})", "", title_text.c_str(), options_value(token, suggested_name, filters)),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable, &error.error);

  // Closes the dialog the portal may already show for this request.
  const auto close_request = [&] {
    GVariant* closed =
        g_dbus_connection_call_sync(connection, kPortalName, wait.handle.c_str(), kRequest, "Close", nullptr,
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (closed) g_variant_unref(closed);
  };
  DialogAnswer answer;
  if (!reply && stop.stop_requested()) {
    // Given up while the call was on its way: the portal may have the call
    // and show its dialog although its reply never reached us. Its request
    // path is the one the token names, and the bus keeps the order of one
    // connection's messages, so this Close comes after the call.
    close_request();
    answer = {Kind::Cancelled, {}, "abandoned"};
  } else if (!reply) {
    answer =
        means_no_portal(error.error)
            ? DialogAnswer{Kind::NoPortal, {}, "no file dialog service (desktop portal) on the session bus"}
            : DialogAnswer{Kind::BusError, {}, error.text()};
  } else {
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // Older portals choose their own request path.
    if (wait.handle != handle && !wait.answered) wait.handle = handle;
    g_variant_unref(reply);
    while (!wait.answered && !wait.portal_left && !wait.closed && !stop.stop_requested())
      g_main_context_iteration(context, TRUE);
    if (!wait.answered && stop.stop_requested()) {
      // The portal closes the dialog it still shows.
      close_request();
      answer = {Kind::Cancelled, {}, "abandoned"};
    } else if (wait.answered) {
      answer = answer_from(wait);
    } else {
      answer = {
          Kind::BusError,
          {},
          wait.closed ? "the connection to the session bus was lost" : "the file dialog service stopped"};
    }
  }

  on_stop.reset();  // waits for a stop callback running on another thread
  g_object_unref(cancellable);
  g_signal_handler_disconnect(connection, closed_id);
  g_dbus_connection_signal_unsubscribe(connection, owner_id);
  g_dbus_connection_signal_unsubscribe(connection, response_id);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  // Let GDBus run what it queued for this context before the context goes.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return answer;
}

}  // namespace

DialogAnswer portal_save_dialog(std::string_view title, std::string_view suggested_name,
                                std::span<const FileFilter> filters, std::stop_token stop) {
  return run_dialog("SaveFile", title, suggested_name, filters, std::move(stop));
}

DialogAnswer portal_open_dialog(std::string_view title, std::span<const FileFilter> filters,
                                std::stop_token stop) {
  return run_dialog("OpenFile", title, std::nullopt, filters, std::move(stop));
}

}  // namespace viewer::files
