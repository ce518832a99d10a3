#pragma once
// The preferences the window follows: those kept in "ui.json" that the panel
// actions switch, the theme family and its registry, the new-document
// defaults and the launch's scroller and theme options.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dozu_du/registry.hpp>
#include <dozu_du/theme.hpp>
#include <dozu_du/widget_scroll.hpp>

#include "viewer/keys/panel_action.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::shell {

struct Prefs {
  keys::Appearance appearance = keys::Appearance::System;
  bool ruler_visible = true;
  settings::RulerUnit ruler_unit = settings::RulerUnit::Cm;
  bool canvas_texture = true;
  settings::RendererPref renderer = settings::RendererPref::Cpu;
  bool dark_paper = false;

  // The theme family and the registry it was chosen from.
  dozu_du::Theme theme_light;
  dozu_du::Theme theme_dark;
  bool theme_from_cli = false;
  dozu_du::ThemeRegistry themes;
  std::size_t theme_index = 0;

  std::shared_ptr<const settings::DocDefaultsPrefs> doc_defaults;
  // Sidebar widths read from the settings at start (logical pixels): the
  // chrome's sidebars start at them.
  float sidebar_left_start = 280.0f;
  float sidebar_right_start = 280.0f;
  dozu_du::ScrollerStyle scroller_style = dozu_du::ScrollerStyle::Overlay;
  bool scroller_fixed = false;
};

// The preferences "ui.json" and the themes folder hold; the theme the
// settings name and the folder lacks, when there is one.
struct LoadedPrefs {
  Prefs prefs;
  std::optional<std::string> missing_theme;
};
LoadedPrefs load_prefs();

// A sidebar's width at start from its stored width: 280 when none was
// stored, never below 200.
float stored_sidebar_width(std::optional<std::uint32_t> stored);

}  // namespace viewer::shell
