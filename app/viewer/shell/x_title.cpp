/*
 * Writes a window's title straight to its X11 properties as UTF-8 bytes, past SDL's locale
 * conversion. The Xlib functions come from the library already in the process, and a missing
 * handle or function ends the call before anything is sent.
 */
#include "viewer/shell/x_title.hpp"

#include <dlfcn.h>

#include <string>

#include "viewer/present/x11_handles.hpp"

// Last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace viewer::shell {

namespace {

using InternAtom = Atom (*)(Display*, const char*, Bool);
using ChangeProperty = int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
using Flush = int (*)(Display*);

// Looked up in the X client library SDL loaded; never linked, so a run on
// Wayland loads nothing more.
struct XCalls {
  InternAtom intern_atom = nullptr;
  ChangeProperty change_property = nullptr;
  Flush flush = nullptr;
};

const XCalls& x_calls() {
  // Looked up once, and a failed lookup is kept too. The caller checks for a window first, so on
  // X11 SDL has loaded the library by then.
  static const XCalls calls = [] {
    XCalls found;
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return found;
    found.intern_atom = reinterpret_cast<InternAtom>(::dlsym(x11, "XInternAtom"));
    found.change_property = reinterpret_cast<ChangeProperty>(::dlsym(x11, "XChangeProperty"));
    found.flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
    return found;
  }();
  return calls;
}

}  // namespace

bool set_x11_utf8_title(SDL_Window* window, std::string_view title) {
  if (window == nullptr) return false;
  const auto handles = present::x11_handles(window);
  const XCalls& x = x_calls();
  if (!handles || x.intern_atom == nullptr || x.change_property == nullptr || x.flush == nullptr)
    return false;
  auto* display = static_cast<Display*>(handles->display);
  const auto target = static_cast<Window>(handles->window);
  const Atom utf8 = x.intern_atom(display, "UTF8_STRING", False);
  const std::string bytes(title);
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    // Format 8 means the length counts bytes, not characters: "é" counts as 2.
    x.change_property(display, target, x.intern_atom(display, property, False), utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  }
  // Xlib buffers requests, and without the flush the title could wait there while the loop sleeps.
  x.flush(display);
  return true;
}

}  // namespace viewer::shell
