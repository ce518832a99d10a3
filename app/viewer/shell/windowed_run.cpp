/*
 * Runs the interactive window: SDL events become the handlers' own event types, and a turn of the
 * loop drains the queue, paints at most one frame and then learns from on_about_to_wait how long
 * it may sleep. run_windowed_app builds the application state and starts SDL, then hands over to
 * run_loop, which makes the window and its presenter through on_resumed. Handlers ask for a frame
 * through a flag in SdlWindow, and the loop reads that flag both to choose how to wait and to
 * decide whether to paint. Teardown runs in reverse: presenter, window, application state, and SDL
 * last.
 */
#include "viewer/shell/windowed_run.hpp"
#include "viewer/shell/redraw.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/crash.hpp"
#include "app_state/journal.hpp"
#include "velm_base/fatal.hpp"
#include "viewer/cli.hpp"
#include "viewer/files/portal_settings.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/present/gpu_start.hpp"
#include "viewer/present/presenter.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/clipboard.hpp"
#include "viewer/shell/display_check.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/loop_probe.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/pointer.hpp"
#include "viewer/shell/present_diag.hpp"
#include "viewer/shell/sheet_host.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/shell/window_events.hpp"
#include "viewer/shell/window_icon.hpp"
#include "viewer/shell/window_size.hpp"
#include "viewer/shell/x_errors.hpp"
#include "viewer/shell/x_title.hpp"
#include "viewer/update/threads.hpp"

namespace viewer::shell {

namespace {

using Clock = std::chrono::steady_clock;

// The SDL window as the handlers see it. Redraw requests only set a flag;
// the loop paints once after the events of a turn.
class SdlWindow final : public WindowPort {
 public:
  // The colour scheme is read once here; a change on the desktop during the run does not reach
  // system_theme().
  explicit SdlWindow(SDL_Window* window) : window_(window), system_theme_(read_system_theme()) {}
  // This object owns the window and the cursors it made, so it has to be destroyed before
  // SDL_Quit. Slots whose shape was never asked for are still null.
  ~SdlWindow() override {
    for (SDL_Cursor* cursor : cursors_) {
      if (cursor != nullptr) SDL_FreeCursor(cursor);
    }
    SDL_DestroyWindow(window_);
  }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void request_redraw() override { redraw_requested_ = true; }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    // A negative size would wrap to a huge unsigned one, so it counts as 0.
    return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
  }
  float scale_factor() const override {
    int logical = 0;
    int unused = 0;
    SDL_GetWindowSize(window_, &logical, &unused);
    const auto [physical, height] = inner_size();
    (void)height;
    // Pixels per logical unit, taken from the widths alone: 1760 pixels across 880 units give 2.0.
    // A window without width gives 1.0 rather than a division by zero.
    return logical > 0 ? static_cast<float>(physical) / static_cast<float>(logical) : 1.0f;
  }
  void set_cursor(std::uint8_t shape) override {
    // The order has to match the shape numbers of WindowPort::set_cursor, which index this table
    // and `cursors_` alike.
    static constexpr SDL_SystemCursor kShapes[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEWE,
                                                   SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_HAND};
    const std::size_t i = shape < 4 ? shape : 0;
    // A cursor is made at its first use and kept for later ones. If SDL cannot make it, the
    // pointer keeps its present shape and the next call tries again.
    if (cursors_[i] == nullptr) cursors_[i] = SDL_CreateSystemCursor(kShapes[i]);
    if (cursors_[i] != nullptr) SDL_SetCursor(cursors_[i]);
  }
  void set_title(std::string_view title) override {
    // An unchanged title costs no calls to the window system, so callers may set it as often as
    // they like.
    if (title == title_) return;
    title_ = std::string(title);
    SDL_SetWindowTitle(window_, title_.c_str());
    // Has to follow SDL's own call, which writes the same X11 properties in its converted form and
    // would overwrite the UTF-8 bytes.
    set_x11_utf8_title(window_, title_);
  }
  std::vector<MonitorArea> monitors() const override {
    std::vector<MonitorArea> areas;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
      SDL_Rect bounds;
      // Displays without usable bounds are left out, so a position in the result need not be SDL's
      // display index. A failed count is negative and gives an empty list.
      if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) continue;
      areas.push_back(
          {bounds.x, bounds.y, static_cast<std::uint32_t>(bounds.w), static_cast<std::uint32_t>(bounds.h)});
    }
    return areas;
  }
  void set_outer_position(std::int32_t x, std::int32_t y) override {
    // SDL places the window's inner area; the frame's own width is added back.
    int top = 0;
    int left = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
    // With a left border of 5 and a title bar of 30, an outer corner at 100, 100 puts the inner
    // area at 105, 130.
    SDL_SetWindowPosition(window_, x + left, y + top);
  }
  bool request_inner_size(std::uint32_t width, std::uint32_t height) override {
    // The size comes in physical pixels and SDL takes logical units: at scale 2.0, 1760 becomes
    // 880. The floor of 0.01 keeps the division finite when the window reports no pixels, and the
    // clamp then holds the result between 1 and 32768.
    const float scale = std::max(scale_factor(), 0.01f);
    const auto logical = [&](std::uint32_t v) {
      return static_cast<int>(std::clamp(std::lround(static_cast<float>(v) / scale), 1L, 1L << 15));
    };
    SDL_SetWindowSize(window_, logical(width), logical(height));
    // SDL reports the new size with a size event on every platform.
    return false;
  }
  std::optional<SystemTheme> system_theme() const override { return system_theme_; }
  // Looks at the flag without clearing it, for choosing how to wait; take_redraw_request is the
  // one that uses the request up.
  bool redraw_pending() const { return redraw_requested_; }
  bool take_redraw_request() { return std::exchange(redraw_requested_, false); }
  SDL_Window* sdl() const { return window_; }

 private:
  // The desktop portal's colour scheme where there is one; X11 itself
  // reports none.
  static std::optional<SystemTheme> read_system_theme() {
    // A portal that gives no answer is treated like one that states no preference.
    switch (files::portal_colour_scheme().value_or(files::ColourScheme::NoPreference)) {
      case files::ColourScheme::Dark:
        return SystemTheme::Dark;
      case files::ColourScheme::Light:
        return SystemTheme::Light;
      case files::ColourScheme::NoPreference:
        break;
    }
    return std::nullopt;
  }

  SDL_Window* window_;
  std::optional<SystemTheme> system_theme_;
  bool redraw_requested_ = false;
  std::string title_;
  // Indexed by the port's shape number; null until that shape is first set.
  std::array<SDL_Cursor*, 4> cursors_{};
};

std::optional<MonitorInfo> primary_monitor() {
  // Wayland names no monitor before the window exists.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) == "wayland") return std::nullopt;
  SDL_DisplayMode mode;
  // Display 0 stands for the primary monitor. Without a usable mode the caller falls back to the
  // default window size.
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return std::nullopt;
  // Scale 1.0 makes the mode's size count as logical units unchanged.
  return MonitorInfo{static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h), 1.0};
}

// Creates the window and the presenter on the first start of the loop.
// False when no presenter can be built: the run then ends with code 1.
bool on_resumed(AppState& app, std::shared_ptr<SdlWindow>& sdl_window) {
  if (app.frame.window) return true;
  const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
  const LogicalSize size = initial_inner_size(primary_monitor());
  const bool pref_gpu = settings::load_ui_settings().renderer == settings::RendererPref::Gpu;
  const bool try_gpu = present::gpu_wanted(app.frame.cpu_present, pref_gpu);
  const auto create = [&](Uint32 flags) {
    return SDL_CreateWindow(strings.app.app_name.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                            static_cast<int>(size.width), static_cast<int>(size.height),
                            SDL_WINDOW_RESIZABLE | flags);
  };
  // Without a Vulkan loader SDL refuses a Vulkan window: a plain one then
  // shows the CPU presenter (the GPU start names the failure).
  SDL_Window* window = try_gpu ? create(SDL_WINDOW_VULKAN) : nullptr;
  if (window == nullptr) window = create(0);
  if (window == nullptr) velm_base::fatal(fmt::format("window: {}", SDL_GetError()));
  set_window_icon(window);
  // SDL sends SDL_TEXTINPUT and SDL_TEXTEDITING only while text input is on; without this call
  // typed characters would arrive as bare key presses.
  SDL_StartTextInput();
  // From here the shared object owns the window, so the failure return below still destroys it.
  sdl_window = std::make_shared<SdlWindow>(window);

  auto presenter = present::choose_presenter(window, app.frame.cpu_present, pref_gpu);
  // app.frame.window is still empty at this point: the frame is given a window only once there is
  // a presenter to paint it.
  if (!presenter) return false;
  app.frame.presenter = std::move(*presenter);
  app.frame.presenter_line = present::presenter_line(*app.frame.presenter);
  app.frame.window = sdl_window;
  open_present_diag(app.frame, Clock::now());
  // Nothing has been painted yet, so the first frame is asked for here instead of waiting for an
  // event to cause one.
  request_redraw(app.frame);
  return true;
}

// The KMOD masks cover the left and right key of a pair, so right Ctrl with left Shift gives
// kModShift | kModCtrl. Caps Lock and Num Lock are dropped.
std::uint16_t modifiers_of(SDL_Keymod mod) {
  std::uint16_t bits = 0;
  if ((mod & KMOD_SHIFT) != 0) bits |= kModShift;
  if ((mod & KMOD_CTRL) != 0) bits |= kModCtrl;
  if ((mod & KMOD_ALT) != 0) bits |= kModAlt;
  if ((mod & KMOD_GUI) != 0) bits |= kModSuper;
  return bits;
}

// Names the key, not the text it types: SDL's code for a letter key is the unshifted character, so
// Shift+A gives 'a' here and the capital arrives with SDL_TEXTINPUT.
KeyPressed key_of(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LEFT:
      return {Key::ArrowLeft};
    case SDLK_RIGHT:
      return {Key::ArrowRight};
    case SDLK_UP:
      return {Key::ArrowUp};
    case SDLK_DOWN:
      return {Key::ArrowDown};
    case SDLK_PAGEUP:
      return {Key::PageUp};
    case SDLK_PAGEDOWN:
      return {Key::PageDown};
    case SDLK_HOME:
      return {Key::Home};
    case SDLK_END:
      return {Key::End};
    case SDLK_BACKSPACE:
      return {Key::Backspace};
    case SDLK_DELETE:
      return {Key::Delete};
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {Key::Enter};
    case SDLK_ESCAPE:
      return {Key::Escape};
    case SDLK_TAB:
      return {Key::Tab};
    case SDLK_SPACE:
      return {Key::Space};
    case SDLK_F2:
      return {Key::F2};
    default:
      break;
  }
  // Printable ASCII codes are their own characters. Space is in this range too but has returned
  // above as Key::Space; a key such as é (0xE9) lies outside it and becomes Key::Other.
  if (sym >= 0x20 && sym < 0x7F) return {Key::Character, static_cast<char32_t>(sym)};
  return {Key::Other};
}

// Keeps `WindowFrame::modifiers` in step with the key events in their order:
// SDL's global modifier state is already past the events still queued.
void sync_modifiers(AppState& app, const SDL_KeyboardEvent& key, Instant now) {
  const std::uint16_t bits = modifiers_of(static_cast<SDL_Keymod>(key.keysym.mod));
  // Sent only on a change, so the repeats of a held key add no events.
  if (bits != app.frame.modifiers) on_window_event(app, ModifiersChanged{bits}, now);
}

}  // namespace

// Translates one event and passes it on before returning, so the handlers see events in queue
// order. A key press can give two: the modifier change, then the key. Window events without a case
// are dropped, while other unknown types go to the loop probe when there is one.
void handle_sdl_event(AppState& app, const SDL_Event& event, Instant now) {
  switch (event.type) {
    case SDL_QUIT:
      on_window_event(app, CloseRequested{}, now);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        // SDL sends this for sizes the program set as well as for those the user dragged, so a
        // size asked for through request_inner_size is reported here too.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          on_window_event(app,
                          Resized{static_cast<std::uint32_t>(std::max(event.window.data1, 0)),
                                  static_cast<std::uint32_t>(std::max(event.window.data2, 0))},
                          now);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The window system may have lost what was on screen, so the record of the painted
          // pixels is dropped before the new frame is asked for.
          forget_frame_pixels(app.frame);
          request_redraw(app.frame);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          on_window_event(app, CloseRequested{}, now);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          on_window_event(app, FocusChanged{true}, now);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          on_window_event(app, FocusChanged{false}, now);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          on_window_event(app, PointerLeft{}, now);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      // Before the key itself, so that a shortcut is judged by the modifiers held at that press.
      sync_modifiers(app, event.key, now);
      on_window_event(app, key_of(event.key.keysym.sym), now);
      break;
    // A release matters only for what it does to the modifiers; the handlers get no event for the
    // key.
    case SDL_KEYUP:
      sync_modifiers(app, event.key, now);
      break;
    case SDL_TEXTINPUT:
      on_window_event(app, TextCommitted{event.text.text}, now);
      break;
    case SDL_MOUSEMOTION:
      on_window_event(
          app, PointerMoved{static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)}, now);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Left and right presses are passed on, other buttons are ignored. The press carries SDL's
      // own timestamp, which tells when it happened rather than when the loop got to it.
      if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT) {
        on_window_event(app,
                        MousePressed{static_cast<float>(event.button.x), static_cast<float>(event.button.y),
                                     event.button.button == SDL_BUTTON_RIGHT, event.button.timestamp},
                        now);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      // Just the left button has a release event; a right click is complete with its press.
      if (event.button.button == SDL_BUTTON_LEFT) {
        on_window_event(
            app, MouseReleased{static_cast<float>(event.button.x), static_cast<float>(event.button.y)}, now);
      }
      break;
    case SDL_TEXTEDITING:
      on_window_event(app, InputMethod{ui::ImeComposition{event.edit.text, std::nullopt}}, now);
      break;
    case SDL_MOUSEWHEEL: {
      // With flipped scrolling SDL reports both axes with opposite signs, and multiplying by -1
      // turns them back: a flipped preciseY of -1 reaches the handlers as 1.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      // SDL's horizontal lines grow to the right; ours to the left, like vertical ones grow upward.
      on_window_event(app, MouseWheel{-event.wheel.preciseX * flip, event.wheel.preciseY * flip, false}, now);
      break;
    }
    case SDL_MULTIGESTURE:
      // SDL's distance change of two or more fingers is the pinch's scale change.
      if (event.mgesture.numFingers >= 2 && event.mgesture.dDist != 0.0f)
        on_window_event(app, PinchGesture{event.mgesture.dDist}, now);
      break;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) {
        // SDL leaves the string to the receiver to free. It is copied and freed before the handler
        // runs, so the handler works on the copy.
        const std::string path(event.drop.file);
        SDL_free(event.drop.file);
        on_window_event(app, DroppedFile{path}, now);
      }
      break;
    default:
      // The user event pushed by wake_event_loop also ends up here; it needs no case, because its
      // arrival has already ended the wait.
      if (app.frame.loop_probe) app.frame.loop_probe->sdl_event(app, event, now);
      break;
  }
}

namespace {

// Safe from any thread: SDL's event queue takes pushes from other threads.
void wake_event_loop() {
  // The event carries no data. It ends the loop's sleep, and the turn it starts goes on to
  // on_about_to_wait, where finished background work can be picked up.
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
}

// The input method's candidate window stands below the caret.
void place_input_method_window(const DocSession& session, const WindowFrame& frame) {
  const std::optional<Rect> caret = caret_window_rect(session, frame);
  // Without a caret the rectangle set last stays in force.
  if (!caret) return;
  // The caret is in physical pixels and SDL wants logical units: at scale 1.5 an x0 of 300 becomes
  // 200. A caret one pixel wide would be cut to 0, so both sides are held at 1 or more.
  const float scale = std::max(effective_scale(frame), 0.5f);
  SDL_Rect rect{static_cast<int>(caret->x0 / scale), static_cast<int>(caret->y0 / scale),
                std::max(1, static_cast<int>(caret->width() / scale)),
                std::max(1, static_cast<int>(caret->height() / scale))};
  SDL_SetTextInputRect(&rect);
}

// Returns the exit code: 1 when no presenter could be built, otherwise 0. `window_made` is called
// once, after the window exists and before the first event is handled or the first frame painted.
int run_loop(AppState& app, const std::function<void()>& window_made) {
  std::shared_ptr<SdlWindow> window;
  if (!on_resumed(app, window)) return 1;
  window_made();
  WakeUp wake;
  while (!app.frame.exit_requested) {
    SDL_Event event;
    bool got = false;
    if (window->redraw_pending()) {
      got = SDL_PollEvent(&event) != 0;  // a frame is due: no sleeping
    } else if (wake.until) {
      // Rounded up, so 0.4 ms left waits 1 ms rather than 0, which would spin until the deadline.
      // A deadline already past gives a negative count, held at 0 to return at once, and the upper
      // bound keeps the value within an int.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake.until - Clock::now()).count();
      got = SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<long long>(wait, 0, 1 << 30))) != 0;
    } else {
      got = SDL_WaitEvent(&event) != 0;
    }
    if (got) {
      handle_sdl_event(app, event, Clock::now());
      // Empties the queue before painting, so ten queued mouse moves cost one frame and not ten.
      // The exit flag is checked between events so that nothing queued behind a close is still
      // handled.
      while (!app.frame.exit_requested && SDL_PollEvent(&event) != 0)
        handle_sdl_event(app, event, Clock::now());
    }
    if (app.frame.exit_requested) break;
    // The flag is cleared before the paint, not after: a redraw asked for while painting, by an
    // animation for example, then stays set and makes the next turn paint again.
    if (window->take_redraw_request()) {
      if (app.frame.loop_probe) app.frame.loop_probe->frame_started(app, Clock::now());
      on_window_event(app, RedrawRequested{}, Clock::now());
      if (app.frame.loop_probe) app.frame.loop_probe->frame_done(app, Clock::now());
      // After the paint, so that the candidate window goes by the layout just shown.
      place_input_method_window(app.session, app.frame);
    }
    // Reached on every turn that goes on, also when the wait ran out without an event, so work
    // that was due at the deadline gets its chance here. The answer replaces the previous
    // deadline.
    wake = on_about_to_wait(app, Clock::now());
  }
  // Loop exit: unsaved edits go to the recovery copy.
  write_recovery_copy(app);
  // The presenter was built on the window and has to go before it. The window itself is destroyed
  // when the last shared pointer goes, which is the local one if no one else holds it.
  app.frame.presenter.reset();
  app.frame.window.reset();
  return 0;
}

// The X client library is loaded ahead of SDL only when SDL may pick X11:
// a run on Wayland loads nothing more.
bool x11_driver_possible(const DisplayEnv& env) {
  // An empty driver name leaves the choice to SDL, so X11 stays possible even in a Wayland session
  // that also offers an X display.
  return !env.x11.empty() && (env.video_driver.empty() || env.video_driver == "x11");
}

}  // namespace

// Looks at the two variables alone and opens no connection; one set to an empty string counts as
// unset.
bool display_available() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

int run_windowed_app(const WindowedRunOptions& options) {
  // Said before anything starts: without a display the run would go on
  // showing nothing.
  const DisplayEnv env = display_env();
  // No driver has been chosen yet, so this first check goes by the environment alone.
  if (const auto problem = display_problem(env, std::nullopt)) {
    fmt::print(stderr, "event loop: {}\n", no_display_text(*problem, env, i18n::current_lang()));
    return 1;
  }
  // Installed ahead of the state, the threads and the document, so a crash while any of them
  // starts is covered as well.
  app_state::install_crash_hook();
  app_state::log_event("app_start", {{"version", std::string(kVersion)},
                                     {"app", options.sheet_mode ? "velm-sheet" : "velm-document"}});
  const Instant started = Clock::now();
  std::unique_ptr<AppState> app = app_state_new(options.sheet_mode, options.cpu_present, started);
  app->frame.clipboard = std::make_shared<SdlClipboard>();
  // Set before the update threads start, since the end of an update request wakes the loop through
  // it.
  app->frame.wake_loop = wake_event_loop;
  start_update_threads(*app);
  if (options.scroller) {
    app->prefs.scroller_style = *options.scroller;
    // Marks the style as given for this run; the theme below is marked in the same way.
    app->prefs.scroller_fixed = true;
  }
  if (options.theme) {
    app->prefs.theme_light = options.theme->light;
    app->prefs.theme_dark = options.theme->dark;
    app->prefs.theme_from_cli = true;
  }
  app->session.first_layout_pages = kFirstScreenPages;
  // A workbook is read and built while the window starts, and put in it
  // once the window is made, before its first frame; a document opens here.
  std::future<WorkbookRead> workbook_read;
  if (options.file && choose_editor(*options.file, options.sheet_mode) == EditorRoute::Workbook) {
    // Runs on a thread of its own with its own copy of the path. The future waits for that thread
    // when destroyed, so the early returns below do not leave it running.
    workbook_read = std::async(std::launch::async, read_workbook_file, *options.file);
  } else if (options.file) {
    open_document_tab(*app, *options.file, started);
  }
  const bool workbook_pending = workbook_read.valid();
  // Called once per run: straight away when no workbook is being read, otherwise after the
  // workbook is in place.
  const auto launch_warnings = [&] {
    for (const std::string& warning : options.launch_warnings) app->chrome.notices.push_back(warning);
  };
  if (!workbook_pending) launch_warnings();

  if (x11_driver_possible(env)) install_x_error_handler(XLibrary::Load);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fmt::print(stderr, "event loop: {}\n", SDL_GetError());
    return 1;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // Asked again now that SDL has settled on a driver, which the first check could not know.
  if (const auto problem = display_problem(env, driver != nullptr ? driver : "")) {
    fmt::print(stderr, "event loop: {}\n", no_display_text(*problem, env, i18n::current_lang()));
    SDL_Quit();
    return 1;
  }
  if (driver != nullptr && std::string_view(driver) == "x11") install_x_error_handler();
  app->frame.loop_probe = options.loop_probe;
  // A measured run must not start an update check or show what is new:
  // either would land in the figures it takes.
  if (app->frame.loop_probe) app->chrome.update.probe_running = true;
  if (app->frame.loop_probe) app->frame.loop_probe->loop_starting(*app);
  // The probe may already have asked for the exit in loop_starting; then no window is made and the
  // run ends with code 1.
  const int code = app->frame.exit_requested ? 1 : run_loop(*app, [&] {
    if (!workbook_pending) return;
    // Waits here if the read is still under way, and an exception thrown by it comes out of get().
    // The host is synced afterwards because it works from the installed workbook.
    install_workbook_read(*app, workbook_read.get(), Clock::now());
    sync_workbook_host(*app);
    launch_warnings();
  });
  if (app->frame.loop_probe) app->frame.loop_probe->loop_ended(*app);
  // The state holds the SDL clipboard, so it ends while SDL is still running.
  app.reset();
  // The documents are written and closed by now; an update request still
  // under way must not meet the exit-time clean-up. Waited for while the
  // event queue its end wakes is still there.
  const int settled = update::settle_update_threads_at_exit(code);
  SDL_Quit();
  return settled;
}

}  // namespace viewer::shell
