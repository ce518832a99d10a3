/*
 * Formats, parses, steps and commits numbers held in editable text fields, and applies a font size
 * from such a field to a target. A TextGroup keeps fields, values and bounds in parallel vectors
 * under one index; typing changes only the field, while a step or an accepted commit changes the
 * value too. Group functions take the group by value and return it, so callers store the result
 * back. For the size box, points from the group become half-points and go through apply_font_size,
 * where SizePreview lets a later size replace the previewed one.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <dedi_rareravu/cluster.hpp>
#include <velm_base/number.hpp>

#include "viewer/ui/number_field.hpp"

namespace viewer::ui {

namespace dr = dedi_rareravu;

namespace {

// Rows pair by index with the values given to para_options_group, so the two orders must stay the
// same.
constexpr std::array<FieldBounds, 4> kParaBounds = {
    {{0.06, 132, 0.05}, {0, 1584, 0.5}, {0, 1584, 0.5}, {-55.88, 55.88, 0.1}}};
constexpr std::array<FieldBounds, 6> kPageBounds = {{{0, 55.88, 0.1},
                                                     {0, 55.88, 0.1},
                                                     {0, 55.88, 0.1},
                                                     {0, 55.88, 0.1},
                                                     {0.254, 55.88, 0.1},
                                                     {0.254, 55.88, 0.1}}};
// In points. Twice these limits, 2 and 3276 half-points, is the range half_points_of clamps to, so
// the two must change together.
constexpr FieldBounds kSizeBounds{1, 1638, 0.5};

// The whole text selected, then replaced by `text` as one edit.
void rewrite_field(LineEdit& field, const std::string& text) {
  // Counted in characters, the unit of anchor and caret, and taken before the replacement, because
  // the range must cover the old text.
  const std::uint32_t length = dr::textline_char_count(field.text);
  if (field.anchor != 0 || field.caret != length) ++field.revision;
  field.anchor = 0;
  field.caret = length;
  field.select_mode = dr::SelectMode::All;
  dr::textline_replace_range(field, 0, length, text);
}

// Ends a composition and collapses the selection, as leaving a field does.
void settle_field(LineEdit& field) {
  // The composition is ended before the selection is compared and collapsed, since ending it can
  // change the text and the caret.
  dr::textline_end_preedit(field);
  if (field.anchor != field.caret) ++field.revision;
  field.anchor = field.caret;
  field.select_mode = dr::SelectMode::Char;
}

}  // namespace

std::string format_trimmed_decimal(double value, char separator) {
  // Rounds to hundredths, halves away from zero. 12.0 then takes the integer path and gives "12",
  // while 12.5 is written as "12.50" and trimmed to "12.5".
  const double rounded = velm_base::round_half_away(value * 100.0) / 100.0;
  const double whole = std::trunc(rounded);
  std::string text;
  if (std::abs(rounded - whole) < 1e-9) {
    text = velm_base::format_integer(velm_base::saturating_cast<std::int64_t>(whole));
  } else {
    text = fmt::format("{:.2f}", rounded);
    while (!text.empty() && text.back() == '0') text.pop_back();
    while (!text.empty() && text.back() == '.') text.pop_back();
  }
  // Done last, because the trimming above looks for a point.
  if (separator != '.') std::ranges::replace(text, '.', separator);
  return text;
}

NumberCommit parse_number_field(const LineEdit& field, char separator, double current, double min,
                                double max) {
  // The answer to unusable input: the text stays as typed, the current value stands and nothing
  // counts as accepted.
  const NumberCommit refused{field, current, false, 0.0};
  // Untouched text commits the exact current value, not its rounded display. With 1.234 shown as
  // "1.23", parsing the text would lose the 0.004.
  if (field.text == format_trimmed_decimal(current, separator)) return {field, current, true, current};
  const auto first = field.text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return refused;
  const auto last = field.text.find_last_not_of(" \t\r\n\f\v");
  std::string text = field.text.substr(first, last - first + 1);
  const auto commas = std::ranges::count(text, ',');
  const auto points = std::ranges::count(text, '.');
  // Comma and point both serve as the decimal mark, whichever separator the group uses, but only
  // one mark may appear. "1,5" reads as 1.5, while "1,234.5" is refused because no grouping of
  // thousands is recognised.
  if (commas > 1 || points > 1 || (commas > 0 && points > 0)) return refused;
  std::ranges::replace(text, ',', '.');
  const auto number = velm_base::parse_f64(text);
  if (!number || !std::isfinite(*number)) return refused;
  // A number out of range is accepted at the nearest limit and the text rewritten to match: with
  // bounds 1 to 1638, typing 2000 commits 1638.
  const double value = std::clamp(*number, min, max);
  LineEdit committed = field;
  rewrite_field(committed, format_trimmed_decimal(value, separator));
  return {std::move(committed), value, true, value};
}

TextGroup make_text_group(std::span<const double> values, std::span<const FieldBounds> bounds,
                          char separator) {
  TextGroup group;
  group.decimal_sep = separator;
  // Stops at the shorter of the two spans. The three vectors grow together, which lets one index
  // serve them all.
  for (std::size_t k = 0; k < values.size() && k < bounds.size(); ++k) {
    const FieldBounds& b = bounds[k];
    // NaN or infinity becomes 0 and is then clamped, so a field whose minimum is 0.254 starts at
    // 0.254.
    const double value =
        std::isfinite(values[k]) ? std::clamp(values[k], b.min, b.max) : std::clamp(0.0, b.min, b.max);
    LineEdit field = dr::textline_new(format_trimmed_decimal(value, separator));
    field.filter = dr::NumericFilter{b.min, b.max, b.step, static_cast<char32_t>(separator), 2};
    group.fields.push_back(std::move(field));
    group.values.push_back(value);
    group.bounds.push_back(b);
  }
  return group;
}

TextGroup para_options_group(std::array<double, 4> values, char separator) {
  return make_text_group(values, kParaBounds, separator);
}

TextGroup custom_page_group(std::array<double, 6> values, char separator) {
  return make_text_group(values, kPageBounds, separator);
}

TextGroup font_size_group(std::optional<std::uint32_t> size_half_points, char separator) {
  // Half-points to points: 21 becomes 10.5. Without a size the field starts at 12.
  const std::array<double, 1> value = {size_half_points ? *size_half_points * 0.5 : 12.0};
  const std::array<FieldBounds, 1> bounds = {kSizeBounds};
  return make_text_group(value, bounds, separator);
}

TextGroup text_group_with_field(TextGroup group, LineEdit field) {
  // Only the text is replaced; the stored value waits for a step or a commit.
  if (group.focused < group.fields.size()) group.fields[group.focused] = std::move(field);
  return group;
}

TextGroup text_group_focus_field(TextGroup group, std::size_t index) {
  if (index >= group.fields.size()) return group;
  // Only a field being left is settled, so focusing the current field again keeps its selection
  // and composition.
  if (index != group.focused && group.focused < group.fields.size())
    settle_field(group.fields[group.focused]);
  group.focused = index;
  return group;
}

TextGroup text_group_key(TextGroup group, FieldKey key, bool extend) {
  if (group.focused >= group.fields.size()) return group;
  LineEdit& field = group.fields[group.focused];
  switch (key) {
    case FieldKey::Left:
      dr::textline_move_caret(field, dr::CaretMove::Left, extend);
      break;
    case FieldKey::Right:
      dr::textline_move_caret(field, dr::CaretMove::Right, extend);
      break;
    case FieldKey::Home:
      dr::textline_move_caret(field, dr::CaretMove::Home, extend);
      break;
    case FieldKey::End:
      dr::textline_move_caret(field, dr::CaretMove::End, extend);
      break;
    case FieldKey::Backspace:
      dr::textline_delete_backward(field, false);
      break;
    case FieldKey::Delete:
      dr::textline_delete_forward(field, false);
      break;
  }
  return group;
}

TextGroup step_text_group(TextGroup group, std::int32_t n) {
  if (n == 0 || group.focused >= group.fields.size()) return group;
  const FieldBounds& b = group.bounds[group.focused];
  // The step starts from the stored value, not from the text in the field. With value 12, step 0.5
  // and n = 3 the result is 13.5; at a bound the value stays there.
  const double value = std::clamp(group.values[group.focused] + n * b.step, b.min, b.max);
  rewrite_field(group.fields[group.focused], format_trimmed_decimal(value, group.decimal_sep));
  group.values[group.focused] = value;
  return group;
}

std::pair<TextGroup, std::optional<double>> commit_size_group(TextGroup group) {
  if (group.focused >= group.fields.size()) return {std::move(group), std::nullopt};
  const std::size_t k = group.focused;
  // A refused parse hands back the same field and value, so both assignments below are harmless
  // and only the empty optional tells the caller.
  NumberCommit commit = parse_number_field(group.fields[k], group.decimal_sep, group.values[k],
                                           group.bounds[k].min, group.bounds[k].max);
  group.fields[k] = std::move(commit.field);
  group.values[k] = commit.value;
  return {std::move(group), commit.accepted ? std::optional(commit.accepted_value) : std::nullopt};
}

std::uint32_t half_points_of(double points) {
  // Rounds to the nearest half-point, so 10.3 points gives 20.6 and then 21. The clamp comes
  // before the cast to keep the result between 2 and 3276.
  const double half = std::clamp(velm_base::round_half_away(points * 2.0), 2.0, 3276.0);
  return velm_base::saturating_cast<std::uint32_t>(half);
}

void apply_font_size(SizePreview& preview, SizeTarget* target, std::uint32_t half_points) {
  if (target == nullptr) return;
  const bool editable = target->editable();
  // An equal revision means nothing has changed since the last preview, so the discard takes back
  // that preview alone. After any other edit the revisions differ and the earlier size stays.
  if (editable && preview.active && target->revision() == preview.generation) target->undo_discard();
  // Read after the discard, which may itself move the revision; otherwise the comparison below
  // could take the discard for a new edit.
  const std::uint64_t before = target->revision();
  if (!target->apply_size(half_points)) return;
  if (editable) {
    // A size that changed nothing leaves no preview behind, so the next call will not discard an
    // edit that came before it.
    preview.active = target->revision() != before;
    preview.generation = target->revision();
  } else {
    preview.active = false;
  }
}

void step_size_field(SizeBox& box, SizeTarget* target, std::int32_t n) {
  if (!box.group || n == 0) return;
  box.group = step_text_group(std::move(*box.group), n);
  apply_font_size(box.preview, target, half_points_of(box.group->values[box.group->focused]));
}

bool commit_size_field(SizeBox& box, SizeTarget* target) {
  if (!box.group) return false;
  auto [group, accepted] = commit_size_group(std::move(*box.group));
  // The group was moved out of the box, so a refusal must put it back; the box then stays open
  // with the typed text.
  if (!accepted) {
    box.group = std::move(group);
    return false;
  }
  box.group.reset();
  apply_font_size(box.preview, target, half_points_of(*accepted));
  return true;
}

void close_size_field(SizeBox& box, SizeTarget* target) {
  if (!box.group) return;
  TextGroup group = std::move(*box.group);
  // The box closes whether or not the text parses, unlike commit_size_field, which stays open on a
  // refusal.
  box.group.reset();
  // Settled before parsing so that an unfinished composition is ended first.
  if (group.focused < group.fields.size()) settle_field(group.fields[group.focused]);
  const auto accepted = commit_size_group(std::move(group)).second;
  // Clearing the flag makes apply_font_size skip its discard, so the last previewed size stays and
  // the final one is applied on top of it.
  box.preview.active = false;
  if (accepted) apply_font_size(box.preview, target, half_points_of(*accepted));
}

}  // namespace viewer::ui
