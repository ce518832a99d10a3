#!/usr/bin/python3
"""A stand-in desktop portal for the file dialog tests, run on a private bus:

    dbus-run-session -- /usr/bin/python3 fake_portal.py MODE [LOG]

MODE says how every FileChooser call is answered:
  uri:URI   the chosen file is URI          cancel   the person cancels
  vanish    the portal gives up its name    crash    the portal and its bus end
  none      no portal on the bus at all
  hold      the dialog stays open until the caller closes its request
  scheme:N  no file dialog; the appearance setting "color-scheme" is the
            number N (0 no preference, 1 dark, 2 light), read with ReadOne
  scheme-old:N  the same through the older Read alone, the value wrapped twice
Each call's method, title, current_name and filter patterns are appended to
LOG as one JSON line. Once ready, prints "READY {bus address}".
"""
import json
import os
import sys

from gi.repository import Gio, GLib

NODE = """<node><interface name="org.freedesktop.portal.FileChooser">
<method name="SaveFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
<method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
</interface></node>"""
SETTINGS = """<node><interface name="org.freedesktop.portal.Settings">
<method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="v" direction="out"/></method>
<method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="v" direction="out"/></method>
</interface></node>"""
REQUEST = """<node><interface name="org.freedesktop.portal.Request">
<method name="Close"/></interface></node>"""


def log_line(entry):
    if log_path:
        with open(log_path, "a") as log:
            log.write(json.dumps(entry) + "\n")


def on_request_call(connection, sender, path, interface, method, parameters, invocation):
    log_line({"method": method, "path": path})
    invocation.return_value(None)

mode = sys.argv[1]
log_path = sys.argv[2] if len(sys.argv) > 2 else None
loop = GLib.MainLoop()
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def ready():
    print("READY", os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    _parent, title, options = parameters.unpack()
    token = options.get("handle_token", "t")
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
    if log_path:
        with open(log_path, "a") as log:
            log.write(json.dumps({
                "method": method, "title": title, "current_name": options.get("current_name"),
                "filters": options.get("filters"),
            }) + "\n")
    if mode in ("hold", "hold-late"):
        request = Gio.DBusNodeInfo.new_for_xml(REQUEST).interfaces[0]
        connection.register_object(handle, request, on_request_call, None, None)
    if mode == "hold-late":
        # Shows the dialog but replies late: a caller may give up first.
        GLib.timeout_add(3000, lambda: invocation.return_value(GLib.Variant("(o)", (handle,))) and False)
        return
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if mode == "hold":
        return
    if mode == "vanish":
        GLib.idle_add(lambda: Gio.bus_unown_name(owner_id) and False)
        return
    if mode == "crash":
        GLib.idle_add(loop.quit)
        return

    def answer():
        if mode == "cancel":
            body = GLib.Variant("(ua{sv})", (1, {}))
        else:
            uri = mode[len("uri:"):]
            body = GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [uri])}))
        connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response", body)
        return False

    GLib.idle_add(answer)


def on_settings_call(connection, sender, path, interface, method, parameters, invocation):
    namespace, key = parameters.unpack()
    log_line({"method": method, "namespace": namespace, "key": key})
    old = mode.startswith("scheme-old:")
    if (namespace, key) != ("org.freedesktop.appearance", "color-scheme") or (old and method == "ReadOne"):
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
        return
    value = GLib.Variant("u", int(mode.split(":", 1)[1]))
    if old:
        value = GLib.Variant("v", value)
    invocation.return_value(GLib.Variant("(v)", (value,)))


if mode == "none":
    ready()
elif mode.startswith("scheme"):
    info = Gio.DBusNodeInfo.new_for_xml(SETTINGS)
    bus.register_object("/org/freedesktop/portal/desktop", info.interfaces[0], on_settings_call, None, None)
    owner_id = Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                                              lambda *_: ready(), None)
else:
    info = Gio.DBusNodeInfo.new_for_xml(NODE)
    bus.register_object("/org/freedesktop/portal/desktop", info.interfaces[0], on_call, None, None)
    owner_id = Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                                              lambda *_: ready(), None)
loop.run()
bus.flush_sync(None)
