/*
 * Routes each window event to the part of the application that should have it. For keys, text,
 * presses and the wheel, handlers are tried in a fixed order and the first to return true ends the
 * event, so the order decides who wins when several could act. Panels and pickers come before the
 * workbook, and the document comes last. The handlers share the `AppState`, where modifiers and
 * the pointer position are stored for later events to read.
 */
#include "viewer/shell/window_events.hpp"

#include <cmath>

#include <fmt/format.h>

#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/colour_picker.hpp"
#include "viewer/shell/combo_keys.hpp"
#include "viewer/shell/combo_apply.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/dialog_keys.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/home_press.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/input_trace.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/pointer.hpp"
#include "viewer/shell/present_diag.hpp"
#include "viewer/shell/redraw.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/toolbar_press.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/focus.hpp"

namespace viewer::shell {

namespace {

// Asks only for input state that already exists, so tracing doesn't depend on there being any.
bool composition_held(const DocSession& session) {
  const DocInput* input = doc_input_if_any(session);
  return input != nullptr && input->ime.composing();
}

// The offsets are subtracted, so a wheel turned up (positive) lowers `scroll_y`. Nothing is
// clamped here.
void scroll_document_by(WindowFrame& frame, Timers& timers, float dx, float dy, Instant now) {
  frame.scroll_x -= dx;
  frame.scroll_y -= dy;
  timers.scroll_activity_at = now;
  request_redraw(frame);
}

}  // namespace

void on_mouse_wheel(AppState& app, const MouseWheel& wheel, Instant now) {
  // Pixel deltas are brought to lines first, 96 pixels being 2 lines, so both kinds of wheel zoom
  // alike.
  const float lines = wheel.pixels ? wheel.y / kWheelLinePixels : wheel.y;
  // Over the what's-new panel the wheel scrolls its notes, a note a turn.
  if (lines != 0 && std::isfinite(lines) && scroll_whats_new(app.frame, app.chrome, lines > 0 ? -1 : 1))
    return;
  if ((app.frame.modifiers & kModCtrl) == 0 && sheet_window_wheel(app, wheel, now)) return;
  if ((app.frame.modifiers & kModCtrl) != 0) {
    if (lines == 0 || !std::isfinite(lines)) return;
    // Each line multiplies the zoom by 1.1, so 3 lines up give about 1.33 times the zoom, and the
    // same turn back undoes it unless a limit was hit.
    set_zoom(app.frame, app.session, effective_zoom(app.frame, app.session) * std::pow(1.1f, lines));
    return;
  }
  if (!app.session.doc && scroll_home_list(app, lines)) return;
  if (!app.session.doc) return;
  if (wheel.pixels) {
    scroll_document_by(app.frame, app.timers, wheel.x, wheel.y, now);
  } else {
    scroll_document_by(app.frame, app.timers, wheel.x * kWheelLinePixels, wheel.y * kWheelLinePixels, now);
  }
}

void dispatch_ui_input(AppState& app, const KeyPressed& key, Instant now) {
  if (update_panel_key_press(app, key) || picker_key_press(app, key)) return;
  // Keys without a logical key, such as F2, skip the context menu and go on to the handlers below.
  if (const auto logical = logical_key_of(key); logical && context_menu_key(app, logical->named, now)) return;
  if (home_key_press(app, key, now)) return;
  if (combo_key(app, key, now) || dialog_key(app, key) || find_field_key(app, key, now)) return;
  // An open menu keeps the keyboard, over a workbook too.
  if (!app.chrome.ui.menu.open && sheet_window_key(app, key, now)) return;
  // Tab steps the focus only when an element already has it; otherwise, or with Ctrl held, it goes
  // on to `run_key`.
  if (key.key == Key::Tab && (app.frame.modifiers & kModCtrl) == 0 && ui::focused_element(app.chrome.ui)) {
    step_keyboard_focus(app, (app.frame.modifiers & kModShift) != 0);
    return;
  }
  run_key(app, key, now);
}

void pointer_pressed(AppState& app, const MousePressed& press, Instant now) {
  // A right press goes to the chrome alone and leaves a composition as it is.
  if (press.right) {
    chrome_press(app, press.x, press.y, true, now, press.time_ms);
    return;
  }
  // The composition is committed before the press is routed, whichever handler then takes it.
  commit_composition(app);
  if (chrome_press(app, press.x, press.y, false, now, press.time_ms)) return;
  if (find_panel_press(app, press.x, press.y, now)) return;
  if (!workbook_open(app.session) && !is_over_chrome(app, press.x, press.y))
    press_on_document(app, press.x, press.y, now);
}

void on_window_event(AppState& app, const WindowEvent& event, Instant now) {
  // A `return` inside the visitor ends only this event's handling. The chain has no final `else`,
  // so a new event type would compile and be silently ignored until it gets a branch.
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Resized>) {
          // The first resize opens a burst and later ones only move `latest`: resizes at 0, 10 and
          // 20 ms leave a start of 0 and a latest of 20.
          if (!app.timers.resize_burst) app.timers.resize_burst = ResizeBurst{now, now};
          app.timers.resize_burst->latest = now;
          if (app.frame.presenter && app.frame.presenter->cpu)
            app.frame.presenter->cpu->resize(e.width, e.height);
          request_redraw(app.frame);
        } else if constexpr (std::is_same_v<E, CloseRequested>) {
          // Unsaved work is dealt with before the exit is requested, as the loop ends after the
          // current turn.
          keep_unsaved_before_leaving(app, now);
          app.frame.exit_requested = true;
        } else if constexpr (std::is_same_v<E, DroppedFile>) {
          open_document_tab(app, e.path, now);
        } else if constexpr (std::is_same_v<E, FocusChanged>) {
          if (!e.focused) commit_composition(app);
          request_redraw(app.frame);
        } else if constexpr (std::is_same_v<E, KeyPressed>) {
          // The layout is completed before the key is handled, so commands work on what it leaves;
          // text, presses and input method events do the same.
          complete_document_layout(app.session, app.frame);
          if (input_trace_on()) {
            const std::optional<std::uint64_t> rev =
                app.session.doc ? std::optional<std::uint64_t>(app.session.doc->revision()) : std::nullopt;
            fmt::print(stderr, "{}",
                       key_trace_line(e, app.frame.modifiers, composition_held(app.session), rev));
          }
          dispatch_ui_input(app, e, now);
        } else if constexpr (std::is_same_v<E, TextCommitted>) {
          complete_document_layout(app.session, app.frame);
          // An open context menu keeps the keyboard, typed text included.
          if (app.chrome.session && app.chrome.session->context_menu.open) return;
          if (picker_text(app, e.text) || combo_text(app, e.text, now) || dialog_text(app, e.text)) return;
          if (find_field_text(app, e.text, now) || commit_text_of_composition(app, e.text)) return;
          if (!app.chrome.ui.menu.open && sheet_window_text(app, e.text, now)) return;
          run_text(app, e.text, now);
        } else if constexpr (std::is_same_v<E, ModifiersChanged>) {
          if (input_trace_on())
            fmt::print(stderr, "{}", mods_trace_line(e.modifiers, composition_held(app.session)));
          // Wheel and key events carry no modifiers of their own and rely on this stored value.
          app.frame.modifiers = e.modifiers;
        } else if constexpr (std::is_same_v<E, PointerMoved>) {
          // The position is stored first because `chrome_pointer_moved` is given no coordinates.
          app.frame.pointer_x = e.x;
          app.frame.pointer_y = e.y;
          app.frame.pointer_inside = true;
          if (chrome_pointer_moved(app, now)) request_redraw(app.frame);
          // A drag in the find field keeps the move from also dragging in the document.
          if (!find_field_drag(app, e.x, e.y)) drag_on_document(app, e.x, e.y);
        } else if constexpr (std::is_same_v<E, PointerLeft>) {
          app.frame.pointer_inside = false;
          end_document_drag(app.session);
          if (chrome_pointer_moved(app, now)) request_redraw(app.frame);
        } else if constexpr (std::is_same_v<E, MousePressed>) {
          complete_document_layout(app.session, app.frame);
          // The picker and the combo panel get a left press before the workbook; the toolbar gets
          // it only after the workbook has passed.
          if (!e.right && (picker_press(app, e.x, e.y) || combo_panel_click(app, e.x, e.y))) return;
          if (sheet_window_press(app, e, now)) return;
          if (!e.right && toolbar_press(app, e.x, e.y)) return;
          pointer_pressed(app, e, now);
        } else if constexpr (std::is_same_v<E, MouseReleased>) {
          end_document_drag(app.session);
          chrome_release(app, e.x, e.y);
        } else if constexpr (std::is_same_v<E, InputMethod>) {
          complete_document_layout(app.session, app.frame);
          if (!find_field_ime(app, e.event, now)) document_ime_event(app, e.event);
        } else if constexpr (std::is_same_v<E, MouseWheel>) {
          on_mouse_wheel(app, e, now);
        } else if constexpr (std::is_same_v<E, RedrawRequested>) {
          redraw_and_report(app, now);
        } else if constexpr (std::is_same_v<E, PinchGesture>) {
          // A delta of 0.25 makes the zoom 1.25 times as large; `set_zoom` limits the result.
          set_zoom(app.frame, app.session, effective_zoom(app.frame, app.session) * (e.delta + 1.0f));
        }
      },
      event);
}

}  // namespace viewer::shell
