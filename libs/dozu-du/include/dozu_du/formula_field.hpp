#pragma once
// The formula bar above the spreadsheet grid: the name box, an "fx" label,
// the formula field (one line, or up to three wrapped lines when expanded)
// and a toggle. While a formula is typed, clicks on the grid write references
// into it (picking), and the references of a formula are drawn in six
// colours. The state is the host's plain value, changed only by
// `formula_field_update`; layout and painting keep nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/frame.hpp"
#include "dozu_du/grid_geometry.hpp"
#include "dozu_du/text_field.hpp"

namespace dozu_du {

namespace formula_mode {
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Editing {
  bool operator==(const Editing&) const = default;
};
// The reference written by the latest pick: where it began and how many
// characters it now holds at the insertion point.
struct Picked {
  CellAddr anchor;
  std::uint32_t len = 0;
  bool operator==(const Picked&) const = default;
};
struct Picking {
  std::uint32_t at = 0;  // where the reference text starts
  std::optional<Picked> picked;
  bool operator==(const Picking&) const = default;
};
}  // namespace formula_mode
using FormulaMode = std::variant<formula_mode::Idle, formula_mode::Editing, formula_mode::Picking>;

struct FormulaFieldState {
  dedi_rareravu::LineEdit edit;
  std::string start_text;  // what `Cancel` restores
  FormulaMode mode;
  bool expanded = false;
};

namespace formula_event {
struct BeginEdit {};
struct BeginPick {};
struct ArmPick {};
struct StopPick {};
struct PickCell {
  CellAddr cell;
};
struct ExtendPick {
  CellAddr cell;
};
struct Commit {};
struct Cancel {};
struct ToggleExpanded {};
}  // namespace formula_event
using FormulaFieldEvent =
    std::variant<formula_event::BeginEdit, formula_event::BeginPick, formula_event::ArmPick,
                 formula_event::StopPick, formula_event::PickCell, formula_event::ExtendPick,
                 formula_event::Commit, formula_event::Cancel, formula_event::ToggleExpanded>;

namespace formula_outcome {
struct Unchanged {
  bool operator==(const Unchanged&) const = default;
};
struct Edited {
  bool operator==(const Edited&) const = default;
};
struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};
struct Committed {
  std::string text;
  bool operator==(const Committed&) const = default;
};
}  // namespace formula_outcome
using FormulaFieldOutcome = std::variant<formula_outcome::Unchanged, formula_outcome::Edited,
                                         formula_outcome::Cancelled, formula_outcome::Committed>;

// One cell reference of a formula text.
struct FormulaRef {
  CellRange range;          // first ≤ last on both axes
  std::uint32_t start = 0;  // first character (of the sheet name, or its quote, when qualified)
  std::uint32_t end = 0;    // just past the reference
  std::uint8_t slot = 0;    // colour slot 0 to 5
  bool operator==(const FormulaRef&) const = default;
};

// The colour of a reference slot: `DocumentRef1` + slot.
ThemeToken formula_ref_token(std::uint8_t slot) noexcept;

FormulaFieldState formula_field_new(std::string_view text);
std::pair<FormulaFieldState, FormulaFieldOutcome> formula_field_update(FormulaFieldState state,
                                                                       const FormulaFieldEvent& event);
std::vector<FormulaRef> formula_refs(std::string_view text);
// "B8", or "B8:B10" for more than one cell; always relative.
std::string format_pick(CellAddr first, CellAddr last);

// The part of the bar that has keyboard focus.
enum class FormulaFocus : std::uint8_t { NameBox = 0, Field = 1, Neither = 2 };

struct FormulaBarView {
  std::optional<WidgetId> hover;
  const dedi_rareravu::LineEdit& name_box;
  const FormulaFieldState& state;
  LabelAccessor expand_label = nullptr;
  LabelAccessor collapse_label = nullptr;
  bool caret_on = false;
  FormulaFocus focus = FormulaFocus::Neither;
};

struct FormulaBarLayout {
  std::optional<Rect> name_box;
  std::optional<Rect> name_text;
  std::optional<Rect> fx;
  std::optional<Rect> field_box;
  std::optional<Rect> field_text;
  std::optional<Rect> toggle;
  std::uint32_t lines = 1;
};

struct FormulaBarPaint {
  std::optional<TextFieldPaint> name_box;
  FormulaBarLayout layout;
  std::optional<Rect> caret;  // of the formula field, for the input-method area
};

FormulaBarLayout formula_field_layout(const FormulaBarView& view, const Rect& bar,
                                      const TextMeasure& measure);
FormulaBarPaint formula_field_paint(const FormulaBarView& view, Frame& frame, const Rect& bar,
                                    const TextMeasure& measure);

}  // namespace dozu_du
