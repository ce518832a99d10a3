#pragma once
// Number fields: the display text of a number, committing a typed number,
// the groups of one-line fields behind the paragraph-options dialog (4), the
// custom page dialog (6) and the font-size box (1), stepping, moving the
// caret between fields, and applying the size box's value to the document
// so that a run of changes from one open box is one undo step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <dedi_rareravu/line_edit.hpp>

namespace viewer::ui {

using dedi_rareravu::LineEdit;

// Rounded to hundredths (halves away from zero); a whole value has no point,
// other values lose trailing zeros; "." becomes `separator`. A value that
// rounds to zero has no sign.
std::string format_trimmed_decimal(double value, char separator);

struct NumberCommit {
  LineEdit field;
  double value = 0.0;  // the value kept
  bool accepted = false;
  double accepted_value = 0.0;  // when accepted
};

// Commits a field's text: unchanged when it shows `current` already;
// refused (field untouched, `current` kept) when empty, with several
// separators or both kinds, not a number or not finite; else clamped and
// rewritten in its display form as one undoable replace.
NumberCommit parse_number_field(const LineEdit& field, char separator, double current, double min,
                                double max);

struct FieldBounds {
  double min = 0.0;
  double max = 0.0;
  double step = 1.0;
  bool operator==(const FieldBounds&) const = default;
};

struct TextGroup {
  std::vector<LineEdit> fields;
  std::vector<double> values;
  std::vector<FieldBounds> bounds;
  std::size_t focused = 0;
  char decimal_sep = '.';
};

inline char decimal_separator(bool english) { return english ? '.' : ','; }

// A group of fields holding `values` limited to `bounds`, each with the
// numeric filter of its bounds, the separator and 2 decimals; caret in
// field 0. The two spans have the same length.
TextGroup make_text_group(std::span<const double> values, std::span<const FieldBounds> bounds,
                          char separator);

// Line spacing (multiple), space before and after (points), first-line
// indent (centimetres, negative for hanging).
TextGroup para_options_group(std::array<double, 4> values, char separator);
// Margins top, bottom, left, right and paper width and height, centimetres.
TextGroup custom_page_group(std::array<double, 6> values, char separator);
// The selection's size in half-points (12 pt without one).
TextGroup font_size_group(std::optional<std::uint32_t> size_half_points, char separator);

// The group with its focused field replaced.
TextGroup text_group_with_field(TextGroup group, LineEdit field);
inline TextGroup para_dialog_fields_with(TextGroup group, LineEdit field) {
  return text_group_with_field(std::move(group), std::move(field));
}
inline TextGroup page_dialog_fields_with(TextGroup group, LineEdit field) {
  return text_group_with_field(std::move(group), std::move(field));
}
inline TextGroup size_field_with(TextGroup group, LineEdit field) {
  return text_group_with_field(std::move(group), std::move(field));
}

// Moves the caret to field `index` (already reduced to the group's range):
// the field left keeps its composed text and collapses its selection.
TextGroup text_group_focus_field(TextGroup group, std::size_t index);
inline TextGroup para_dialog_focus_field(TextGroup group, std::size_t index) {
  return text_group_focus_field(std::move(group), index & 3U);
}
inline TextGroup page_dialog_focus_field(TextGroup group, std::size_t index) {
  return text_group_focus_field(std::move(group), index % 6U);
}

// The caret and deletion keys of a dialog field.
enum class FieldKey : std::uint8_t { Left, Right, Home, End, Backspace, Delete };
TextGroup text_group_key(TextGroup group, FieldKey key, bool extend);

// `n` steps of the focused field from its stored value, clamped; the text
// is rewritten even when the value stays.
TextGroup step_text_group(TextGroup group, std::int32_t n);

// Commits the focused field; the accepted value when the text was accepted.
std::pair<TextGroup, std::optional<double>> commit_size_group(TextGroup group);

// Points to half-points: doubled, rounded, limited to 2 .. 3276.
std::uint32_t half_points_of(double points);

// The document the size box applies to. `apply_size` sets the selection's
// size (or the pending typing marks) as one undo step and lays out again;
// false when nothing changed.
class SizeTarget {
 public:
  virtual ~SizeTarget() = default;
  virtual bool editable() const = 0;
  virtual std::uint64_t revision() const = 0;
  virtual void undo_discard() = 0;
  virtual bool apply_size(std::uint32_t half_points) = 0;
};

// Whether the last size change came from the open box, and the document's
// edit generation right after it.
struct SizePreview {
  bool active = false;
  std::uint64_t generation = 0;
  bool operator==(const SizePreview&) const = default;
};

// Applies a size; the previous application from the same box is withdrawn
// first when nothing else edited the document since. `target` is null
// without an open document.
void apply_font_size(SizePreview& preview, SizeTarget* target, std::uint32_t half_points);

// The size box: open while its group is present.
struct SizeBox {
  std::optional<TextGroup> group;
  SizePreview preview;
};

// The box's buttons and the wheel.
void step_size_field(SizeBox& box, SizeTarget* target, std::int32_t n);
// Enter: an accepted value closes the box and applies; a refused text keeps
// it open. True when the value was accepted (the caller closes the combo).
bool commit_size_field(SizeBox& box, SizeTarget* target);
// Closing the box before another command runs: commits and applies an
// accepted text as a step of its own.
void close_size_field(SizeBox& box, SizeTarget* target);

}  // namespace viewer::ui
