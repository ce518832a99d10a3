/*
 * Sizes a new table from the page under the caret and carries out theme choices, installs and
 * derivations. Choosing a swatch derives a theme text, looks for an identical file in the themes
 * folder, and writes a new file when none can be chosen. Both routes go through select_theme_file,
 * which turns a path into an index in the theme registry, and then store_theme_choice, which makes
 * that family live. The shared state is the registry in Prefs and the index of the current family
 * in it, so the two must stay in step.
 */
#include "viewer/shell/table_theme.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

#include <fmt/format.h>
#include <dozu_du/registry.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/styles.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::shell {

namespace {

constexpr std::uint64_t kThemeReadLimit = 1048576;
// Inclusive: the last name tried for an id ends in "-10000.toml".
constexpr std::size_t kCandidateCount = 10000;

// The whole file as text; none when it cannot be read or is not UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  // Binary mode keeps line endings as they are on disk, so the text can be compared exactly with a
  // derived one.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || velm_base::first_invalid_utf8(text)) return std::nullopt;
  return text;
}

// The installed copy of `text` among the candidate names of `id`; none at
// the first candidate that cannot be read.
std::optional<std::filesystem::path> installed_copy(const std::filesystem::path& folder, std::string_view id,
                                                    std::string_view text) {
  // The names run "mix-1a5fb4.toml", "mix-1a5fb4-2.toml", "mix-1a5fb4-3.toml" and so on. A gap in
  // the numbers ends the search, because a missing file cannot be read.
  for (std::size_t n = 1; n <= kCandidateCount; ++n) {
    const std::filesystem::path path =
        folder / (n == 1 ? fmt::format("{}.toml", id) : fmt::format("{}-{}.toml", id, n));
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Oversized files are passed over without loading them, and the search goes on to the next
    // name. A failed size query is not decided here: the read below settles it.
    if (!error && size > kThemeReadLimit) continue;
    const std::optional<std::string> content = read_text(path);
    if (!content) return std::nullopt;
    if (*content == text) return path;
  }
  return std::nullopt;
}

// Compares the paths component by component without touching the disk, so repeated separators make
// no difference, but links and ".." are not resolved.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Families without a path never match; the first family with an equal path wins.
std::optional<std::size_t> family_of_file(const dozu_du::ThemeRegistry& registry,
                                          const std::filesystem::path& path) {
  for (std::size_t k = 0; k < registry.families.size(); ++k) {
    const std::optional<std::filesystem::path>& file = registry.families[k].path;
    if (file && same_path(*file, path)) return k;
  }
  return std::nullopt;
}

}  // namespace

velm_doc::NewTableSpec new_table_spec(const DocState& doc, std::uint64_t rows, std::uint64_t cols) {
  velm_doc::NewTableSpec request;
  // A request for zero rows or columns becomes one.
  request.rows = std::max<std::uint64_t>(rows, 1);
  request.cols = std::max<std::uint64_t>(cols, 1);
  // Without a caret rectangle the first page decides the width.
  std::uint64_t page = 0;
  if (const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(doc)) page = caret->page;
  // In twips, 1440 to the inch: this fallback comes to 9026.
  double width = 11906.0 - 1440.0 - 1440.0;
  const velm_layout::DocLayout& laid = doc.layout;
  std::optional<std::size_t> section;
  // Keeps the last section starting on or before the page. With first pages 0, 3 and 7 and the
  // caret on page 4, the result is section 1; when two sections start on one page, the later one
  // wins. Both sizes bound the loop, as the lists may differ in length.
  for (std::size_t k = 0; k < laid.section_first_pages.size() && k < laid.sections.size(); ++k)
    if (laid.section_first_pages[k] <= page) section = k;
  if (section) {
    const velm_layout::SectionLayout& s = laid.sections[*section];
    width = static_cast<double>(s.page_w) - static_cast<double>(s.margin_left) -
            static_cast<double>(s.margin_right);
  }
  // Margins wider than the page give a negative width, which becomes 0. The clamp must come before
  // the cast, since converting a double outside the range of the integer type is undefined.
  width = std::isfinite(width)
              ? std::clamp(width, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
              : 0.0;
  request.width_twips = static_cast<std::uint32_t>(width);
  request.grid_style = doc.doc && doc.doc->styles && velm_doc::style_exists(*doc.doc->styles, "TableGrid");
  return request;
}

void store_theme_choice(WindowFrame& frame, Prefs& prefs, std::size_t index) {
  if (index >= prefs.themes.families.size()) return;
  const dozu_du::ThemeFamily& family = prefs.themes.families[index];
  prefs.theme_light = family.light;
  prefs.theme_dark = family.dark;
  prefs.theme_index = index;
  prefs.theme_from_cli = false;
  settings::Settings saved = settings::load_ui_settings();
  saved.theme_name = family.id;
  settings::settings_json(saved);
  request_redraw(frame);
}

bool select_theme_file(WindowFrame& frame, Prefs& prefs, const std::filesystem::path& path) {
  std::optional<std::size_t> found = family_of_file(prefs.themes, path);
  if (!found) {
    const std::optional<std::filesystem::path> folder = dozu_du::user_themes_folder();
    if (!folder) return false;
    // Replaces the whole registry, so earlier indices and references into its families no longer
    // hold; the path is looked up afresh.
    prefs.themes = dozu_du::theme_registry_load(*folder);
    found = family_of_file(prefs.themes, path);
  }
  if (!found) return false;
  store_theme_choice(frame, prefs, *found);
  return true;
}

std::expected<dozu_du::InstalledTheme, ShellError> install_theme_text(WindowFrame& frame, Prefs& prefs,
                                                                      std::string_view text,
                                                                      std::string_view id) {
  const std::optional<std::filesystem::path> folder = dozu_du::user_themes_folder();
  if (!folder) return std::unexpected(ShellError{ShellErrorKind::NoThemesFolder, {}});
  auto installed = dozu_du::theme_save_atomic(text, id, *folder);
  if (!installed)
    return std::unexpected(ShellError{ShellErrorKind::ThemeNotSaved, installed.error().message});
  // A newly written file is normally unknown to the registry, so this call reloads it. On failure
  // here the file has already been written but not chosen.
  if (!select_theme_file(frame, prefs, installed->path))
    return std::unexpected(ShellError{ShellErrorKind::ThemeNotInRegistry, {}});
  return *installed;
}

void show_theme_install_error(WindowFrame& frame, Chrome& chrome, std::string_view detail) {
  show_error_toast(
      frame, chrome,
      i18n::fill_template(i18n::current_strings().prefs.theme_install_failed, {{"detail", detail}}),
      std::chrono::steady_clock::now());
}

void announce_derived_theme(WindowFrame& frame, Chrome& chrome, std::string_view name,
                            std::string_view note) {
  show_info_toast(frame, chrome,
                  i18n::fill_template(i18n::current_strings().prefs.theme_derive_saved, {{"name", name}}),
                  std::chrono::steady_clock::now());
  if (!note.empty()) chrome.notices = {fmt::format("derive fallback: {}", note)};
}

std::string derive_fallback_note(std::span<const dozu_du::DeriveFallback> fallbacks) {
  if (fallbacks.empty()) return {};
  std::string out = "[";
  for (std::size_t k = 0; k < fallbacks.size(); ++k) {
    if (k > 0) out += ", ";
    const dozu_du::DeriveFallback& f = fallbacks[k];
    if (f.kind == dozu_du::DeriveFallbackKind::WholeFamily) {
      out += "WholeFamilyReset";
    } else {
      // Doubled braces print as single ones in the format string.
      out += fmt::format("TokenPair {{ is_dark: {}, bg: {}, fg: {} }}", f.dark,
                         dozu_du::token_name(f.background), dozu_du::token_name(f.foreground));
    }
  }
  return out + "]";
}

// Alpha is left out, so accents differing only in alpha share an id. Each channel is padded to two
// digits: 0x8B, 0x00, 0x00 gives "mix-8b0000".
std::string derived_theme_id(dozu_du::Rgba accent) {
  return fmt::format("mix-{:02x}{:02x}{:02x}", accent.r, accent.g, accent.b);
}

void apply_derive_preset(AppState& app, std::uint8_t index) {
  if (index >= kDerivePresetAccents.size()) return;
  const dozu_du::Rgba accent = kDerivePresetAccents[index];
  const std::string name(dozu_du::hue_name(accent));
  const dozu_du::DerivedThemeText derived = dozu_du::derive_theme_text(name, accent);
  const std::string note = derive_fallback_note(derived.fallbacks);
  const std::string id = derived_theme_id(accent);
  // Without a state folder nothing is looked up or written: the working
  // folder is never taken for it.
  const std::optional<std::filesystem::path> folder = dozu_du::user_themes_folder();
  if (!folder) {
    show_theme_install_error(app.frame, app.chrome, "no state folder for the themes");
    return;
  }
  // Reusing a copy keeps repeated clicks on one swatch from piling up numbered files. If the copy
  // is found but cannot be chosen, control falls through to the install below.
  if (const std::optional<std::filesystem::path> copy = installed_copy(*folder, id, derived.text)) {
    if (select_theme_file(app.frame, app.prefs, *copy)) {
      announce_derived_theme(app.frame, app.chrome, name, note);
      return;
    }
  }
  const auto installed = install_theme_text(app.frame, app.prefs, derived.text, id);
  if (!installed) {
    show_theme_install_error(app.frame, app.chrome, display(installed.error()));
    return;
  }
  announce_derived_theme(app.frame, app.chrome, name, note);
}

void delete_theme(AppState& app) {
  if (app.prefs.theme_index >= app.prefs.themes.families.size()) return;
  const dozu_du::ThemeFamily& family = app.prefs.themes.families[app.prefs.theme_index];
  // Only a family read from a file has something to delete.
  if (!family.path) return;
  // Nothing is removed here; the name and path are handed to the confirmation, and the redraw lets
  // it appear.
  app.chrome.ui.confirmation =
      ui::Confirmation{ui::Confirmation::kUserTheme, family.display_name, *family.path};
  request_redraw(app.frame);
}

}  // namespace viewer::shell
