// An X protocol error caused by another client's doing is logged and the
// program carries on; the count of reported errors is bounded.
#include "viewer/shell/x_errors.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include "xvfb_window.hpp"

// Last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::WindowedRun;

// A drag source that is gone before the program answers it: the program's
// status reply goes to a window that no longer exists, which the server
// refuses with BadWindow on the SendEvent.
void drag_from_a_vanished_window(const std::string& target_id) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window target = std::stoul(target_id);
  const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);
  XSync(display, False);
  const auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(gone);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
  };
  const long uri_list = static_cast<long>(XInternAtom(display, "text/uri-list", False));
  const long copy = static_cast<long>(XInternAtom(display, "XdndActionCopy", False));
  send("XdndEnter", 5L << 24, uri_list, 0, 0);
  send("XdndPosition", 0, (100L << 16) | 100L, CurrentTime, copy);
  send("XdndLeave", 0, 0, 0, 0);
  XSync(display, False);
  XCloseDisplay(display);
}

TEST_F(WindowedRun, AnXErrorIsLoggedAndTheProgramCarriesOn) {
  const fs::path document = root_ / "small.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", document);
  const std::string window = launch_on(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document";

  drag_from_a_vanished_window(window);
  const fs::path journal = state() / "events.jsonl";
  ASSERT_TRUE(eventually([&] {
    return velm_test_support::read_file(journal).find(R"("ev":"x_error")") != std::string::npos ||
           program_ended();
  }));
  ASSERT_FALSE(program_ended()) << "an X error ended the program";
  const std::string events = velm_test_support::read_file(journal);
  EXPECT_NE(events.find("BadWindow"), std::string::npos) << events;

  // Still answering: Ctrl+Q ends it normally.
  xdotool("windowfocus --sync " + window);
  xdotool("key ctrl+q");
  const std::optional<int> code = wait_program();
  ASSERT_TRUE(code.has_value()) << "the program did not end after Ctrl+Q";
  EXPECT_EQ(*code, 0);
}

// SDL puts back the handler it found when it quits and then closes its
// connection, which reads what the server still had to say: an error about
// a window already gone must not turn a normal quit into status 1.
TEST_F(WindowedRun, AnErrorStillInFlightWhenTheVideoDriverQuitsEndsNothing) {
  EXPECT_EXIT(
      {
        install_x_error_handler(XLibrary::Load);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) std::_Exit(3);
        install_x_error_handler();
        SDL_Window* window = SDL_CreateWindow("x errors", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) std::_Exit(4);
        Display* display = info.info.x11.display;
        const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(display, gone);
        SDL_DestroyWindow(window);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = gone;
        event.xclient.message_type = XInternAtom(display, "VELM_TEST", False);
        event.xclient.format = 32;
        XSendEvent(display, gone, False, NoEventMask, &event);
        XFlush(display);
        SDL_Quit();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(XErrorLog, ReportsTheFirstOnesThenSaysOnceThatTheRestGoUnreported) {
  XErrorLog log;
  const XErrorReport report{.error_code = 3,
                            .request_code = 25,
                            .minor_code = 0,
                            .resource = 0x200005,
                            .serial = 812,
                            .text = "BadWindow (invalid Window parameter)"};
  EXPECT_EQ(
      log.note(report),
      "X error ignored: BadWindow (invalid Window parameter) in request 25.0, resource 0x200005, serial 812");
  for (std::uint64_t i = 2; i <= kXErrorsReported; ++i) EXPECT_TRUE(log.note(report).has_value()) << i;
  EXPECT_EQ(log.note(report), "X error ignored: 21 errors so far; the rest go unreported");
  EXPECT_EQ(log.note(report), std::nullopt);
  EXPECT_EQ(log.count(), kXErrorsReported + 2);
}

}  // namespace
}  // namespace viewer::shell
