// What the window shell reports and the handlers do with it: a pinch of
// two fingers zooms by (delta + 1), fed as SDL hands it over (no touch
// device is needed: the gesture event is made here), and the desktop's
// colour scheme decides the theme with the appearance preference.

#include <SDL.h>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "fake_window.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/shell/windowed_run.hpp"

namespace viewer::shell {
namespace {

SDL_Event pinch_event(float distance, std::uint16_t fingers) {
  // Zeroing the event first gives the fields not set below a defined value.
  SDL_Event event{};
  event.type = SDL_MULTIGESTURE;
  event.mgesture.dDist = distance;
  event.mgesture.numFingers = fingers;
  return event;
}

// The new zoom is the old one times (1 + distance), then clamped. Fingers together: 2.0 × 0.75 =
// 1.5. The clamped cases would reach 2.5 × 2 = 5 and 0.5 × 0.1 = 0.05. With one finger the zoom
// must stay at 1.2 instead of becoming 1.8.
TEST(PinchGesture, ZoomsByTheScaleChangeAndKeepsTheZoomLimits) {
  struct Case {
    const char* name;
    float zoom;
    float distance;
    std::uint16_t fingers;
    float expected;
  };
  const std::vector<Case> cases = {
      {"fingers apart", 1.0f, 0.5f, 2, 1.5f},
      {"fingers together", 2.0f, -0.25f, 2, 1.5f},
      {"three fingers count too", 1.0f, 0.1f, 3, 1.1f},
      {"clamped at the top", 2.5f, 1.0f, 2, kMaxZoom},
      {"clamped at the bottom", 0.5f, -0.9f, 2, kMinZoom},
      {"one finger is no pinch", 1.2f, 0.5f, 1, 1.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState app;
    app.frame.window = std::make_shared<FakeWindow>(800, 600, 1.0f);
    // There is no document here, so without this flag the effective zoom would be a neutral 1 and
    // the case's starting zoom would not count.
    app.frame.manual_zoom = true;
    app.frame.zoom = c.zoom;
    handle_sdl_event(app, pinch_event(c.distance, c.fingers), Instant{});
    EXPECT_NEAR(effective_zoom(app.frame, app.session), c.expected, 1e-5);
  }
}

// A window whose only variable answer is the desktop's colour scheme; an empty optional means the
// desktop reports none. The size and scale are fixed, and redraws and titles are ignored.
class ThemedWindow final : public WindowPort {
 public:
  explicit ThemedWindow(std::optional<SystemTheme> theme) : theme_(theme) {}
  void request_redraw() override {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {800, 600}; }
  float scale_factor() const override { return 1.0f; }
  void set_title(std::string_view) override {}
  std::optional<SystemTheme> system_theme() const override { return theme_; }

 private:
  std::optional<SystemTheme> theme_;
};

TEST(SystemTheme, TheDesktopsSchemeAndThePreferencePickTheTheme) {
  using keys::Appearance;
  struct Case {
    Appearance appearance;
    std::optional<SystemTheme> system;
    bool dark;
  };
  // All nine pairs of preference and desktop scheme. Light and Dark ignore the desktop; System
  // follows it and falls back to light when no scheme is reported.
  const std::vector<Case> cases = {
      {Appearance::Light, SystemTheme::Dark, false}, {Appearance::Dark, SystemTheme::Dark, true},
      {Appearance::System, SystemTheme::Dark, true}, {Appearance::Light, SystemTheme::Light, false},
      {Appearance::Dark, SystemTheme::Light, true},  {Appearance::System, SystemTheme::Light, false},
      {Appearance::Light, std::nullopt, false},      {Appearance::Dark, std::nullopt, true},
      {Appearance::System, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // The trace number puts the preference in the tens and the desktop scheme in the units, with 9
    // for no scheme.
    SCOPED_TRACE(static_cast<int>(c.appearance) * 10 + (c.system ? static_cast<int>(*c.system) : 9));
    EXPECT_EQ(dark_theme_chosen(c.appearance, c.system), c.dark);
    AppState app;
    app.prefs.appearance = c.appearance;
    app.frame.window = std::make_shared<ThemedWindow>(c.system);
    // Addresses are compared, so active_theme must return a reference to the theme held in the
    // preferences; a copy with equal colours would fail.
    EXPECT_EQ(&active_theme(app.frame, app.prefs), c.dark ? &app.prefs.theme_dark : &app.prefs.theme_light);
  }
}

}  // namespace
}  // namespace viewer::shell
