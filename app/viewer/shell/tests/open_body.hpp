#pragma once
// An application state holding a small document built from body XML, with
// a fake window and a last frame whose view is the whole window.

#include <memory>
#include <string>

#include "../../doc_state/tests/fixture.hpp"
#include "fake_window.hpp"
#include "viewer/shell/open_document.hpp"

namespace viewer::shell::testing {

inline bool put_document(AppState& app, std::unique_ptr<DocState> doc) {
  if (!doc) return false;
  app.session.doc = std::move(doc);
  app.session.doc_view = std::make_unique<DocView>();
  app.session.doc_view->document_number = ++app.session.document_counter;
  const auto [w, h] =
      app.frame.window ? app.frame.window->inner_size() : std::pair<std::uint32_t, std::uint32_t>{800, 600};
  const Rect area{0, 0, static_cast<float>(w), static_cast<float>(h)};
  app.frame.last_frame = LastFrame{area, area};
  return true;
}

inline bool put_body(AppState& app, std::string body) {
  return put_document(app, doc_state_test::open_body(std::move(body)));
}

}  // namespace viewer::shell::testing
