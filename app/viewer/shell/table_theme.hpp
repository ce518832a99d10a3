#pragma once
// The new table's request from the page it goes on, and the theme actions
// of the preferences: choosing a family, finding or installing a theme
// file, a theme derived from an accent swatch, and deleting a user theme
// after a confirmation.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <dozu_du/colour.hpp>
#include <dozu_du/theme_derive.hpp>
#include <dozu_du/theme_install.hpp>
#include <velm_doc/new_table.hpp>

#include "viewer/shell/app_state.hpp"
#include "viewer/shell/shell_error.hpp"

namespace viewer::shell {

// A table as wide as the text area of the page holding the caret (an A4
// page with one-inch margins without a laid-out section), with the
// "TableGrid" style when the document defines it.
velm_doc::NewTableSpec new_table_spec(const DocState& doc, std::uint64_t rows, std::uint64_t cols);

// The family becomes the live theme and is remembered in "ui.json"; an
// index past the families does nothing.
void store_theme_choice(WindowFrame& frame, Prefs& prefs, std::size_t index);

// Chooses the family read from `path`, reading the themes folder again when
// none is known yet; false when no family came from that file.
bool select_theme_file(WindowFrame& frame, Prefs& prefs, const std::filesystem::path& path);

// Writes a theme text into the themes folder under a free name and chooses
// it. Refused without a state folder: the text is never written relative to
// the working folder.
std::expected<dozu_du::InstalledTheme, ShellError> install_theme_text(WindowFrame& frame, Prefs& prefs,
                                                                      std::string_view text,
                                                                      std::string_view id);

void show_theme_install_error(WindowFrame& frame, Chrome& chrome, std::string_view detail);
// "Saved theme {name}"; a non-empty note replaces the notices.
void announce_derived_theme(WindowFrame& frame, Chrome& chrome, std::string_view name, std::string_view note);
// "[TokenPair { is_dark: true, bg: Accent, fg: Text }, WholeFamilyReset]"; empty without fallbacks.
std::string derive_fallback_note(std::span<const dozu_du::DeriveFallback> fallbacks);

// The twelve accents of the preferences' derive swatches.
inline constexpr std::array<dozu_du::Rgba, 12> kDerivePresetAccents = {{
    {0x8B, 0x00, 0x00, 255},
    {0xC2, 0x41, 0x0C, 255},
    {0x2F, 0x7D, 0x32, 255},
    {0x1A, 0x5F, 0xB4, 255},
    {0x6B, 0x21, 0xA8, 255},
    {0xD6, 0x33, 0x6C, 255},
    {0xB1, 0x8E, 0x25, 255},
    {0x6B, 0xB1, 0x25, 255},
    {0x25, 0xB1, 0x82, 255},
    {0x25, 0x9A, 0xB1, 255},
    {0x3D, 0x25, 0xB1, 255},
    {0xB1, 0x25, 0x9A, 255},
}};

// "mix-1a5fb4".
std::string derived_theme_id(dozu_du::Rgba accent);

// Derives a family from swatch `index`, choosing an identical installed
// copy when there is one instead of writing another.
void apply_derive_preset(AppState& app, std::uint8_t index);

// Asks to delete the current family when it came from a file.
void delete_theme(AppState& app);

}  // namespace viewer::shell
