#include "viewer/shell/window_events.hpp"

#include <cmath>

#include "viewer/shell/doc_editing.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

namespace {

// The view's height for page-wise scrolling.
float view_height(const AppState& app) {
  if (app.last_frame) return app.last_frame->view_rect.height();
  if (app.window) return static_cast<float>(app.window->inner_size().second);
  return 1.0f;
}

void after_caret_move(AppState& app) {
  scroll_caret_into_view(app);
  request_redraw(app);
}

void after_edit(AppState& app) {
  relayout_and_refresh(app);
  request_redraw(app);
}

// Shortcuts with Ctrl held; true when the key was one.
bool control_shortcut(AppState& app, const KeyPressed& key) {
  if (key.key != Key::Character) return false;
  switch (key.character) {
    case U'q':
      queue_command(app, Command::Quit);
      break;
    case U'w':
      queue_command(app, Command::CloseDocument);
      break;
    case U'=':
    case U'+':
      queue_command(app, Command::ZoomIn);
      break;
    case U'-':
      queue_command(app, Command::ZoomOut);
      break;
    case U'0':
      queue_command(app, Command::ZoomFit);
      break;
    default:
      return false;
  }
  // The frame shows the key's effect before the command runs.
  request_redraw(app);
  return true;
}

void scroll_document_by(AppState& app, float dx, float dy, Instant now) {
  app.scroll_x -= dx;
  app.scroll_y -= dy;
  app.scroll_activity_at = now;
  request_redraw(app);
}

}  // namespace

void on_mouse_wheel(AppState& app, const MouseWheel& wheel, Instant now) {
  const float lines = wheel.pixels ? wheel.y / kWheelLinePixels : wheel.y;
  if ((app.modifiers & kModCtrl) == 0 && sheet_window_wheel(app, wheel, now)) return;
  if ((app.modifiers & kModCtrl) != 0) {
    if (lines == 0 || !std::isfinite(lines)) return;
    set_zoom(app, effective_zoom(app) * std::pow(1.1f, lines));
    return;
  }
  if (!app.doc) return;
  if (wheel.pixels) {
    scroll_document_by(app, wheel.x, wheel.y, now);
  } else {
    scroll_document_by(app, wheel.x * kWheelLinePixels, wheel.y * kWheelLinePixels, now);
  }
}

void dispatch_ui_input(AppState& app, const KeyPressed& key, Instant now) {
  if (sheet_window_key(app, key, now)) return;
  if ((app.modifiers & kModCtrl) != 0) {
    control_shortcut(app, key);
    return;
  }
  if (!app.doc) return;
  DocState& doc = *app.doc;
  switch (key.key) {
    case Key::ArrowLeft:
      if (move_caret(doc, CaretMove::Left)) after_caret_move(app);
      return;
    case Key::ArrowRight:
      if (move_caret(doc, CaretMove::Right)) after_caret_move(app);
      return;
    case Key::ArrowUp:
      if (move_caret(doc, CaretMove::Up)) after_caret_move(app);
      return;
    case Key::ArrowDown:
      if (move_caret(doc, CaretMove::Down)) after_caret_move(app);
      return;
    case Key::Home:
      if (move_caret(doc, CaretMove::LineStart)) after_caret_move(app);
      return;
    case Key::End:
      if (move_caret(doc, CaretMove::LineEnd)) after_caret_move(app);
      return;
    case Key::PageUp:
      scroll_document_by(app, 0, view_height(app) * 0.9f, now);
      return;
    case Key::PageDown:
      scroll_document_by(app, 0, -view_height(app) * 0.9f, now);
      return;
    case Key::Backspace:
      if (delete_backward(doc)) after_edit(app);
      return;
    case Key::Delete:
      if (delete_forward(doc)) after_edit(app);
      return;
    case Key::Enter:
      if (break_paragraph(doc)) after_edit(app);
      return;
    case Key::Character:
    case Key::Escape:
    case Key::Tab:
    case Key::F2:
    case Key::Other:
      return;  // characters arrive as committed text
  }
}

void on_window_event(AppState& app, const WindowEvent& event, Instant now) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Resized>) {
          if (!app.resize_burst) app.resize_burst = ResizeBurst{now, now};
          app.resize_burst->latest = now;
          if (app.presenter && app.presenter->cpu) app.presenter->cpu->resize(e.width, e.height);
          request_redraw(app);
        } else if constexpr (std::is_same_v<E, CloseRequested>) {
          keep_unsaved_before_leaving(app, now);
          app.exit_requested = true;
        } else if constexpr (std::is_same_v<E, DroppedFile>) {
          open_document_tab(app, e.path, now);
        } else if constexpr (std::is_same_v<E, FocusChanged>) {
          request_redraw(app);
        } else if constexpr (std::is_same_v<E, KeyPressed>) {
          dispatch_ui_input(app, e, now);
        } else if constexpr (std::is_same_v<E, TextCommitted>) {
          if (sheet_window_text(app, e.text, now)) return;
          // Text typed with Ctrl held is a shortcut, handled as a key.
          if ((app.modifiers & (kModCtrl | kModSuper)) != 0 || !app.doc) return;
          if (type_text(*app.doc, e.text)) {
            relayout_and_refresh(app);
            request_redraw(app);
          }
        } else if constexpr (std::is_same_v<E, ModifiersChanged>) {
          app.modifiers = e.modifiers;
        } else if constexpr (std::is_same_v<E, PointerMoved>) {
          app.pointer_x = e.x;
          app.pointer_y = e.y;
          app.pointer_inside = true;
        } else if constexpr (std::is_same_v<E, PointerLeft>) {
          app.pointer_inside = false;
        } else if constexpr (std::is_same_v<E, MouseWheel>) {
          on_mouse_wheel(app, e, now);
        } else if constexpr (std::is_same_v<E, RedrawRequested>) {
          redraw_window(app, now);
        }
      },
      event);
}

}  // namespace viewer::shell
