#pragma once
// The shell's side of the drop-down lists under the toolbar, the status bar
// and the preference rows: opening one with its current row highlighted and
// in view, a press inside an open one, what picking each row does, the
// font-size box inside the size list, a colour typed into a colour list, and
// storing changed new-document defaults. The rows themselves are the
// chrome's (`ui::combo_rows`).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <velm_wml/props.hpp>

#include "viewer/keys/panel_action.hpp"
#include "viewer/settings/doc_defaults.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/ui/number_field.hpp"

namespace viewer::shell {

// The font-size box applies to the open document's selection, or to the
// typing format at a caret, each application one undo step.
class DocSizeTarget final : public ui::SizeTarget {
 public:
  explicit DocSizeTarget(AppState& app) : app_(app) {}
  bool editable() const override;
  std::uint64_t revision() const override;
  void undo_discard() override;
  bool apply_size(std::uint32_t half_points) override;

 private:
  AppState& app_;
};

// The family names of the system's fonts and the interface font, ordered by
// their lower-case forms, exact repeats removed.
std::vector<std::string> sorted_family_names(std::span<const std::string> families);

// The facts the open list's keys need: whether it lists fonts (typing
// filters it), its rows per page, the context its rows are built from and
// the toolbar slots the last frame hid.
bool combo_is_font_list(const keys::ComboKind& kind);
// The line spacing list's row (0 single .. 4 double) of a line value under
// no rule or "auto"; 5 for any other value or rule.
std::uint8_t line_spacing_preset(std::string_view line, const std::optional<velm_wml::WmlLineRule>& rule);
std::size_t combo_page_rows(const WindowFrame& frame, const keys::ComboKind& kind);
ui::ComboContext combo_context(const Chrome& chrome, const Prefs& prefs);
std::size_t combo_hidden_slots(const Chrome& chrome);

// Opens the panel, or closes it when the same one is open; always redraws.
void open_combo_panel(AppState& app, const keys::ComboKind& kind);
// Closes the open panel, committing a size typed into its box.
void close_combo_panel(AppState& app);

// Makes `value` the new-document defaults, in memory and in "ui.json",
// when it differs from the current ones.
void store_doc_defaults(Prefs& prefs, const settings::DocDefaultsPrefs& value);

// The position in `indexes` of the first index naming `name` in `names`.
std::optional<std::size_t> find_name_position(std::span<const std::size_t> indexes,
                                              std::span<const std::string> names, std::string_view name);

// The character of the size box's text under (x, y); none without a frame.
std::optional<std::size_t> size_field_hit(const WindowFrame& frame, const Chrome& chrome, float x, float y);
// A press in the size box: 0 single, 1 double, 2 triple press.
void size_field_click(WindowFrame& frame, Chrome& chrome, std::uint8_t click_kind, float x, float y);

}  // namespace viewer::shell
