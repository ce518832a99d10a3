#pragma once
// What the OK buttons of the typed-value dialogs do with their fields: the
// paragraph dialog's values as a paragraph edit (line spacing kept in the
// rule the paragraphs had), the custom page dialog's sizes in twips or the
// reason it stays open, and the Tabs dialog's row buttons.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <velm_doc/para_props.hpp>
#include <velm_doc/tabs.hpp>

#include "viewer/ui/chrome/ruler.hpp"
#include "viewer/ui/number_field.hpp"

namespace viewer::ui {

// The group with every field committed, and whether all were accepted.
struct CommittedGroup {
  TextGroup group;
  bool accepted = true;
};
CommittedGroup commit_text_group(TextGroup group);

// None when a field was refused (the committed group then stays open).
std::optional<velm_doc::ParaPropsEdit> para_dialog_edit(const TextGroup& committed,
                                                        const std::optional<std::string>& line_rule);

enum class PageDialogRefusal : std::uint8_t { InvalidValue, MarginsExceedPaper };
struct CustomPage {
  std::array<std::uint32_t, 2> paper{};    // width, height in twips
  std::array<std::uint32_t, 4> margins{};  // top, right, bottom, left in twips
  bool operator==(const CustomPage&) const = default;
};
// Fields: top, bottom, left, right, width, height in centimetres.
std::variant<CustomPage, PageDialogRefusal> custom_page_of(const TextGroup& committed, bool all_accepted);

// The Tabs dialog's buttons on the selected row.
void tabs_dialog_step_kind(TabsDialogState& dialog);
void tabs_dialog_step_leader(TabsDialogState& dialog);
void tabs_dialog_remove(TabsDialogState& dialog);
std::vector<velm_doc::TabSpec> tab_specs_of(const TabsDialogState& dialog);

}  // namespace viewer::ui
