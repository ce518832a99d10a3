/*
 * Turns what was typed in the paragraph, custom page and Tabs dialogs into values for the
 * document. For the first two, commit_text_group parses the fields and records whether all were
 * accepted, and para_dialog_edit or custom_page_of then reads the committed values by position.
 * The Tabs functions change the selected row in place, and tab_specs_of converts the rows at the
 * end.
 */
#include "viewer/ui/chrome/dialog_input.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <velm_base/number.hpp>

namespace viewer::ui {

namespace {

constexpr double kTwipsPerCm = 566.9291338582677;
// One sixth of an inch: the least text width or height a custom page keeps.
constexpr double kMinTextCm = 0.42333333333333334;

// Limits a length to 55.88 cm, which is 22 inches or 31680 twips, before rounding. The caller must
// have ruled out NaN, as clamp lets it through.
std::uint32_t page_twips(double cm) {
  return static_cast<std::uint32_t>(std::round(std::clamp(cm, 0.0, 55.88) * kTwipsPerCm));
}

}  // namespace

CommittedGroup commit_text_group(TextGroup group) {
  CommittedGroup out;
  for (std::size_t i = 0; i < group.fields.size() && i < group.values.size() && i < group.bounds.size();
       ++i) {
    // Every field is parsed even after one was refused, so the whole group comes back updated.
    NumberCommit c = parse_number_field(group.fields[i], group.decimal_sep, group.values[i],
                                        group.bounds[i].min, group.bounds[i].max);
    group.fields[i] = std::move(c.field);
    group.values[i] = c.value;
    out.accepted = out.accepted && c.accepted;
  }
  out.group = std::move(group);
  return out;
}

// Reads line spacing, space before, space after and indent, in that order. The spaces are
// multiplied by 20, so 6 becomes 120; an indent of -1 cm becomes a hanging indent of 567.
std::optional<velm_doc::ParaPropsEdit> para_dialog_edit(const TextGroup& committed,
                                                        const std::optional<std::string>& line_rule) {
  if (committed.values.size() < 4) return std::nullopt;
  const double line = committed.values[0];
  velm_doc::ParaPropsEdit edit;
  edit.before = std::max(0, velm_base::round_to<std::int32_t>(committed.values[1] * 20.0));
  edit.after = std::max(0, velm_base::round_to<std::int32_t>(committed.values[2] * 20.0));
  const std::int32_t indent = velm_base::round_to<std::int32_t>(committed.values[3] * kTwipsPerCm);
  // One of the two: the document refuses an edit carrying both, and each
  // clears the other when written.
  if (indent >= 0) {
    edit.first_line = indent;
  } else {
    // Negating the smallest int32 would overflow, so it maps to the largest one.
    edit.hanging = indent == std::numeric_limits<std::int32_t>::min()
                       ? std::numeric_limits<std::int32_t>::max()
                       : -indent;
  }
  const double twips = std::clamp(std::round(line * 240.0), 0.0, 4294967295.0);
  const auto line_twips = static_cast<std::int32_t>(std::min(twips, 2147483647.0));
  if (line_rule == "atLeast") {
    edit.line_spacing = velm_doc::LineSpacing::at_least(line_twips);
  } else if (line_rule == "exact") {
    edit.line_spacing = velm_doc::LineSpacing::exact(line_twips);
  } else {
    // Here the multiple is passed on as typed, while the two rules above take it times 240, so 1.5
    // becomes 360. A missing rule also ends here.
    edit.line_spacing = velm_doc::LineSpacing::automatic(static_cast<float>(line));
  }
  return edit;
}

std::variant<CustomPage, PageDialogRefusal> custom_page_of(const TextGroup& committed, bool all_accepted) {
  if (!all_accepted || committed.values.size() < 6) return PageDialogRefusal::InvalidValue;
  const double top = committed.values[0];
  const double bottom = committed.values[1];
  const double left = committed.values[2];
  const double right = committed.values[3];
  const double width = committed.values[4];
  const double height = committed.values[5];
  // Written as negated comparisons so that NaN is refused too; each of the six values is in one of
  // the sums.
  if (!(width - left - right >= kMinTextCm) || !(height - top - bottom >= kMinTextCm)) {
    return PageDialogRefusal::MarginsExceedPaper;
  }
  // The margins change order here, from top, bottom, left, right to top, right, bottom, left.
  return CustomPage{{page_twips(width), page_twips(height)},
                    {page_twips(top), page_twips(right), page_twips(bottom), page_twips(left)}};
}

void tabs_dialog_step_kind(TabsDialogState& dialog) {
  // The selection can point past the rows, as it does after the last one was removed.
  if (!dialog.selected || *dialog.selected >= dialog.rows.size()) return;
  TabsDialogRow& row = dialog.rows[*dialog.selected];
  row.kind = next_tab_kind(row.kind);
}

void tabs_dialog_step_leader(TabsDialogState& dialog) {
  if (!dialog.selected || *dialog.selected >= dialog.rows.size()) return;
  TabsDialogRow& row = dialog.rows[*dialog.selected];
  // Cycles through 0 to 3, so 3 goes back to 0.
  row.leader = static_cast<std::uint8_t>((row.leader + 1) % 4);
}

void tabs_dialog_remove(TabsDialogState& dialog) {
  if (!dialog.selected || *dialog.selected >= dialog.rows.size()) return;
  dialog.rows.erase(dialog.rows.begin() + static_cast<std::ptrdiff_t>(*dialog.selected));
  if (dialog.rows.empty()) {
    // Otherwise the index stays and selects the row that moved up.
    dialog.selected = 0;
  } else if (*dialog.selected >= dialog.rows.size()) {
    dialog.selected = dialog.rows.size() - 1;
  }
}

std::vector<velm_doc::TabSpec> tab_specs_of(const TabsDialogState& dialog) {
  std::vector<velm_doc::TabSpec> out;
  out.reserve(dialog.rows.size());
  for (const TabsDialogRow& row : dialog.rows) {
    out.push_back({row.kind, whole_twips(row.position), leader_name(row.leader)});
  }
  return out;
}

}  // namespace viewer::ui
