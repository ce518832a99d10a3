#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/chrome/home/home_paint.hpp"
#include "viewer/ui/chrome/home/home_view.hpp"
#include "viewer/ui/chrome/parts.hpp"

namespace viewer::ui {

namespace {

using dozu_du::DocDefaultsKind;
using dozu_du::DocDefaultsPick;
using dozu_du::Frame;
using dozu_du::IconId;
using dozu_du::PrefId;
using PrefItem = dozu_du::PrefKind;
using dozu_du::Rect;
using dozu_du::TextMeasure;
using dozu_du::ThemeToken;
using dozu_du::WidgetId;
using parts::fits;
using parts::font_h;
using parts::hovered_is;
using parts::scale_of;
using parts::text_at;
using TS = dozu_du::TextStyle;

constexpr std::array<const char*, 12> kDeriveSwatches = {"8B0000", "C2410C", "2F7D32", "1A5FB4",
                                                         "6B21A8", "D6336C", "B18E25", "6BB125",
                                                         "25B182", "259AB1", "3D25B1", "B1259A"};

WidgetId pick_id(DocDefaultsKind kind, std::uint8_t level = 0) {
  return WidgetId::pref(PrefId{PrefItem::Pick, DocDefaultsPick{kind, level}, 0});
}
WidgetId pref_id(PrefItem kind, std::uint8_t swatch = 0) { return WidgetId::pref(PrefId{kind, {}, swatch}); }

bool level_kind(DocDefaultsKind kind) {
  return kind == DocDefaultsKind::HeadingSize || kind == DocDefaultsKind::HeadingFontLevel ||
         kind == DocDefaultsKind::HeadingColorLevel;
}

bool pick_open(const UiState& state, DocDefaultsKind kind, std::uint8_t level) {
  const auto& open = state.chrome.combo.open;
  if (!open || open->combo != keys::Combo::Pref || open->pref.kind != kind) return false;
  return !level_kind(kind) || open->pref.level == level;
}

void state_fill(Frame& frame, const Rect& rect, bool selected, bool hovered, float s) {
  if (!selected && !hovered) return;
  frame_push_fill(frame, rect,
                  selected && hovered ? ThemeToken::ElementSelected
                  : selected          ? ThemeToken::ElementActive
                                      : ThemeToken::ElementHover,
                  8.0f * s);
}

// A row is 420 wide, or as wide as its text needs when that is more, never
// wider than the column it stands in.
Rect capped(const Rect& row, float s, float needed = 0.0f) {
  return {row.x0, row.y0, std::min(row.x1, row.x0 + std::max(420.0f * s, needed)), row.y1};
}

// A width a text needs, rounded up with a pixel to spare: the text's space
// is later this width less the parts around it, and a sum that lands a hair
// short of the text would cut it.
float with_spare_pixel(float width) { return std::ceil(width) + 1.0f; }

// A field's text on one line ("Margins: Normal"), and its two parts for a
// row too narrow for that line: the name as the template writes it before
// its value ("Margins:"), and the value.
struct FieldText {
  std::string whole;
  std::string name;
  std::string value;
};
FieldText field_text(const UiState& state, std::string_view label, std::string_view value) {
  const std::string& row_value = strings_of(state).prefs.row_value;
  FieldText text{i18n::fill_template(row_value, {{"name", label}, {"value", value}}),
                 i18n::fill_template(row_value, {{"name", label}, {"value", ""}}), std::string(value)};
  while (text.name.ends_with(' ')) text.name.pop_back();
  return text;
}

// What a field row needs to show its text whole on one line: the insets,
// the text and the chevron's square (`line_h` wide, the one-line row's
// height).
float field_needed_width(const std::string& text, float line_h, const TextMeasure& m) {
  return with_spare_pixel(24.0f * scale_of(m) + m.ui_text_width(text, TS::LabelLarge) + line_h);
}

// A text in the lines it takes in `width`: one when it fits, else broken
// at its spaces, so that a narrow column shows it whole on more lines.
std::vector<std::string> text_lines(const std::string& text, float width, const TextMeasure& m) {
  return wrap_ui_text(std::span(&text, 1), TS::LabelLarge, m, width);
}

// A field's lines in `width`: its one line when that fits; else the name on
// a line of its own and the value below it, each broken at spaces as far as
// needed.
std::vector<std::string> field_lines(const FieldText& text, float width, const TextMeasure& m) {
  if (m.ui_text_width(text.whole, TS::LabelLarge) <= width || text.name.empty())
    return text_lines(text.whole, width, m);
  std::vector<std::string> lines = text_lines(text.name, width, m);
  if (!text.value.empty()) {
    std::vector<std::string> value = text_lines(text.value, width, m);
    lines.insert(lines.end(), value.begin(), value.end());
  }
  return lines;
}

// The height of a row of `lines` lines: the one-line row grows by a text
// line for each line after the first.
float lines_height(std::size_t lines, float line_h, const TextMeasure& m) {
  return line_h + static_cast<float>(std::max<std::size_t>(lines, 1) - 1) * font_h(m, TS::LabelLarge);
}

// Lines of text one under the other, the block centred in the rectangle's
// height; a word wider than the rectangle is still cut with `suffix`.
void paint_lines(Frame& frame, const std::vector<std::string>& lines, ThemeToken token, const Rect& rect,
                 std::string_view suffix, const TextMeasure& m) {
  const float line = font_h(m, TS::LabelLarge);
  float y = rect.y0 + (rect.height() - line * static_cast<float>(lines.size())) / 2.0f;
  for (const std::string& text : lines) {
    paint_label_fitted(frame, {text, token, TS::LabelLarge}, {rect.x0, y, rect.x1, y + line}, suffix, m);
    y += line;
  }
}

// A field row in a rectangle `width` wide: as wide as its one-line text
// needs (at least 420, at most `width`), and the lines its text takes there.
struct FieldShape {
  float width = 0.0f;
  std::vector<std::string> lines;
};
FieldShape field_shape(const FieldText& text, float width, float line_h, const TextMeasure& m) {
  const float s = scale_of(m);
  FieldShape shape;
  shape.width = std::min(width, std::max(420.0f * s, field_needed_width(text.whole, line_h, m)));
  shape.lines = field_lines(text, shape.width - 24.0f * s - line_h, m);
  return shape;
}

// The one-line row's height: the insets around a line of text.
float line_height(const TextMeasure& m) { return 20.0f * scale_of(m) + font_h(m, TS::LabelLarge); }

void paint_combo_field_row(Frame& frame, const Rect& row_in, const WidgetId& id, bool selected,
                           std::string_view label, std::string_view value, const UiState& state,
                           const TextMeasure& m) {
  const float s = scale_of(m);
  const float line_h = line_height(m);
  const FieldText text = field_text(state, label, value);
  const FieldShape shape = field_shape(text, row_in.width(), line_h, m);
  const Rect row{row_in.x0, row_in.y0, row_in.x0 + shape.width, row_in.y1};
  frame_push_hit(frame, row, id);
  state_fill(frame, row, selected, hovered_is(state.hovered, id), s);
  const Rect inner{row.x0 + 12.0f * s, row.y0, row.x1 - 12.0f * s, row.y1};
  if (!fits(inner)) return;
  const float middle = (row.y0 + row.y1) / 2.0f;
  const Rect chevron{inner.x1 - line_h, middle - line_h / 2.0f, inner.x1, middle + line_h / 2.0f};
  frame_push_icon(frame, dozu_du::centred_square(chevron, 0.65f), IconId::ChevronDown, ThemeToken::TextMuted);
  const Rect text_rect{inner.x0, row.y0, chevron.x0, row.y1};
  if (fits(text_rect)) paint_lines(frame, shape.lines, ThemeToken::Text, text_rect, "…", m);
}

FieldText pref_field_text(DocDefaultsKind field, const UiState& state) {
  const PrefRowText text = pref_row_text(field, state.combo.prefs, state.lang);
  return field_text(state, text.label, text.value);
}

float pref_field_needed_width(DocDefaultsKind field, const UiState& state, float line_h,
                              const TextMeasure& m) {
  return field_needed_width(pref_field_text(field, state).whole, line_h, m);
}

// The height of a field row of this text in a column `width` wide.
float field_row_height(const FieldText& text, float width, const TextMeasure& m) {
  const float line_h = line_height(m);
  return lines_height(field_shape(text, width, line_h, m).lines.size(), line_h, m);
}

void paint_pref_value_row(Frame& frame, const Rect& row, DocDefaultsKind kind, const UiState& state,
                          const TextMeasure& m) {
  const PrefRowText text = pref_row_text(kind, state.combo.prefs, state.lang);
  paint_combo_field_row(frame, row, pick_id(kind), pick_open(state, kind, 0), text.label, text.value, state,
                        m);
}

void paint_choice(Frame& frame, const Rect& row_in, PrefItem kind, std::string_view label, bool on,
                  const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  // The insets, the 18-wide mark, the gap after it and the label.
  const Rect row = capped(
      row_in, s, with_spare_pixel(24.0f * s + 18.0f * s + 8.0f * s + m.ui_text_width(label, TS::BodyMedium)));
  const WidgetId id = pref_id(kind);
  if (hovered_is(state.hovered, id)) frame_push_fill(frame, row, ThemeToken::ElementHover, 8.0f * s);
  const Rect inner{row.x0 + 12.0f * s, row.y0, row.x1 - 12.0f * s, row.y1};
  if (!fits(inner)) return;
  if (kind == PrefItem::CanvasTexture) {
    paint_checkbox(frame, {id, label, true, false, on ? dozu_du::CheckState::On : dozu_du::CheckState::Off},
                   inner, m);
  } else {
    paint_radio(frame, inner, id, label, on, m);
  }
}

std::optional<std::string> heading_colour(const settings::DocDefaultsPrefs& prefs, std::size_t level) {
  const settings::HeadingChoice& choice = prefs.heading_colors[level];
  if (choice.kind == settings::HeadingChoice::Kind::Value) return choice.value;
  return std::nullopt;
}

// Where a heading level's parts stand across its row, and the lines of its
// font value: the size field as wide as its widest value, the colour cell,
// then the font field. The font field's chevron takes a square of the
// one-line row's height, or 16 wide when the value stands whole on one line
// only beside the narrower cell (as the size field's chevron); a value that
// fits neither way breaks onto more lines.
struct LevelShape {
  float size_w = 0.0f;
  float chevron_w = 0.0f;
  std::string font_value;
  std::vector<std::string> font_lines;
};
LevelShape level_shape(float width, std::uint8_t level, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const auto& p = strings_of(state).prefs;
  const settings::DocDefaultsPrefs& prefs = state.combo.prefs;
  LevelShape shape;
  float widest = m.ui_text_width(p.heading_size_word, TS::LabelLarge);
  for (const int points : {8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    widest = std::max(widest, m.ui_text_width(i18n::format_grouped_int(points, state.lang), TS::LabelLarge));
  shape.size_w = std::min(width, with_spare_pixel(widest) + 64.0f * s);
  const settings::HeadingChoice& font = prefs.heading_fonts[level - 1u];
  shape.font_value = font.kind == settings::HeadingChoice::Kind::Value       ? font.value
                     : font.kind == settings::HeadingChoice::Kind::WordTheme ? p.heading_font_word
                                                                             : p.heading_as_shared;
  // The font field's text and chevron space: the row less the size field,
  // the colour cell with the gaps around it (36) and the field's insets (16).
  const float room = width - shape.size_w - 52.0f * s;
  const float line_h = line_height(m);
  const float value_w = m.ui_text_width(shape.font_value, TS::LabelLarge);
  shape.chevron_w = value_w <= room - line_h ? line_h : 16.0f * s;
  shape.font_lines = text_lines(shape.font_value, room - shape.chevron_w, m);
  return shape;
}

void paint_heading_level_row(Frame& frame, const Rect& row, std::uint8_t level, const UiState& state,
                             const TextMeasure& m) {
  const float s = scale_of(m);
  const i18n::Strings& strings = strings_of(state);
  const auto& p = strings.prefs;
  const settings::DocDefaultsPrefs& prefs = state.combo.prefs;
  const std::size_t at = level - 1u;
  const LevelShape shape = level_shape(row.width(), level, state, m);
  // Size field, as wide as its widest value.
  const Rect size_field{row.x0, row.y0, row.x0 + shape.size_w, row.y1};
  const WidgetId size_id = pick_id(DocDefaultsKind::HeadingSize, level);
  frame_push_hit(frame, size_field, size_id);
  state_fill(frame, size_field, pick_open(state, DocDefaultsKind::HeadingSize, level),
             hovered_is(state.hovered, size_id), s);
  const Rect size_in{size_field.x0 + 8.0f * s, row.y0, size_field.x1 - 8.0f * s, row.y1};
  if (fits(size_in)) {
    const Rect label{size_in.x0, row.y0, std::min(size_in.x1, size_in.x0 + 28.0f * s), row.y1};
    paint_label_fitted(frame,
                       {i18n::fill_template(p.heading_level_short, {{"n", std::to_string(level)}}),
                        ThemeToken::TextMuted, TS::LabelLarge},
                       label, strings.ui.ellipsis, m);
    const Rect chevron{std::max(size_in.x0, size_in.x1 - 16.0f * s), row.y0, size_in.x1, row.y1};
    frame_push_icon(frame, dozu_du::centred_square(chevron, 0.65f), IconId::ChevronDown,
                    ThemeToken::TextMuted);
    std::string value = p.heading_size_word;
    if (const auto half = prefs.heading_sizes[at]) {
      value = i18n::format_grouped_int(static_cast<std::int64_t>(*half / 2), state.lang);
      if (*half % 2 == 1) value += state.lang == i18n::Lang::En ? ".5" : ",5";
    }
    const Rect value_rect{label.x1 + 4.0f * s, row.y0, chevron.x0, row.y1};
    if (fits(value_rect))
      paint_label_fitted(frame, {value, ThemeToken::Text, TS::LabelLarge}, value_rect, strings.ui.ellipsis,
                         m);
  }
  // Colour swatch.
  const Rect cell{size_field.x1 + 8.0f * s, row.y0, std::min(row.x1, size_field.x1 + 28.0f * s), row.y1};
  if (fits(cell)) {
    const WidgetId colour_id = pick_id(DocDefaultsKind::HeadingColorLevel, level);
    frame_push_hit(frame, cell, colour_id);
    if (pick_open(state, DocDefaultsKind::HeadingColorLevel, level))
      frame_push_fill(frame, cell, ThemeToken::ElementActive, 8.0f * s);
    const float side = std::min({20.0f * s, cell.width(), row.height()});
    const Rect swatch{cell.x0 + (cell.width() - side) / 2, row.y0 + (row.height() - side) / 2,
                      cell.x0 + (cell.width() + side) / 2, row.y0 + (row.height() + side) / 2};
    const settings::HeadingChoice& choice = prefs.heading_colors[at];
    std::optional<std::string> shown = heading_colour(prefs, at);
    const bool inherited = choice.kind == settings::HeadingChoice::Kind::AsShared;
    if (inherited) shown = prefs.heading_color;
    frame_push_swatch(frame, swatch, shown ? std::optional<std::string_view>(*shown) : std::nullopt, false,
                      true, m);
    if (inherited && prefs.heading_color) {
      const Rect ring = dozu_du::centred_square(swatch, 0.6f);
      frame_push_fill(frame, ring, ThemeToken::DialogBackground, ring.width() / 2);
      frame_push_stroke(frame, ring, ThemeToken::TextMuted, s, ring.width() / 2);
    }
  }
  // Font field: the rest of the row.
  const Rect font_field{cell.x1 + 8.0f * s, row.y0, row.x1, row.y1};
  if (!fits(font_field)) return;
  const WidgetId font_id = pick_id(DocDefaultsKind::HeadingFontLevel, level);
  frame_push_hit(frame, font_field, font_id);
  state_fill(frame, font_field, pick_open(state, DocDefaultsKind::HeadingFontLevel, level),
             hovered_is(state.hovered, font_id), s);
  const Rect font_in{font_field.x0 + 8.0f * s, row.y0, font_field.x1 - 8.0f * s, row.y1};
  if (!fits(font_in)) return;
  const Rect chevron{std::max(font_in.x0, font_in.x1 - shape.chevron_w), row.y0, font_in.x1, row.y1};
  frame_push_icon(frame, dozu_du::centred_square(chevron, 0.65f), IconId::ChevronDown, ThemeToken::TextMuted);
  const Rect value_rect{font_in.x0, row.y0, chevron.x0, row.y1};
  if (fits(value_rect))
    paint_lines(frame, shape.font_lines, ThemeToken::Text, value_rect, strings.ui.ellipsis, m);
}

void paint_renderer_row(Frame& frame, const Rect& half, PrefItem kind, std::string_view text, bool chosen,
                        const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const WidgetId id = pref_id(kind);
  frame_push_hit(frame, half, id);
  state_fill(frame, half, chosen, hovered_is(state.hovered, id), s);
  const Rect inner{half.x0 + 12.0f * s, half.y0, half.x1 - 12.0f * s, half.y1};
  if (!fits(inner)) return;
  const Rect cell{inner.x0, half.y0, inner.x0 + half.height(), half.y1};
  if (chosen)
    frame_push_icon(frame, dozu_du::centred_square(cell, 0.65f), IconId::Check,
                    ThemeToken::ElementActiveForeground);
  const Rect text_rect{cell.x1 + 8.0f * s, half.y0, inner.x1, half.y1};
  if (fits(text_rect)) {
    paint_label_fitted(
        frame, {text, chosen ? ThemeToken::ElementActiveForeground : ThemeToken::Text, TS::LabelLarge},
        text_rect, strings_of(state).ui.ellipsis, m);
  }
}

// A column of titled sections, stopping at the first title or row that
// does not fit.
class Column {
 public:
  Column(Frame& frame, const Rect& rect, const TextMeasure& m)
      : frame_(frame), rect_(rect), m_(m), y_(rect.y0) {}
  bool section(std::string_view title) {
    if (ended_) return false;
    const float s = scale_of(m_);
    const float h = font_h(m_, TS::TitleSmall);
    if (!fits_height(8.0f * s + h)) return false;
    y_ += 8.0f * s;
    text_at(frame_, title, ThemeToken::Text, TS::TitleSmall, {rect_.x0, y_, rect_.x1, y_ + h}, rect_.x0, m_);
    y_ += h + 8.0f * s;
    return true;
  }
  std::optional<Rect> row(float height, float gap = 0.0f) {
    if (ended_ || !fits_height(gap + height)) return std::nullopt;
    y_ += gap;
    const Rect r{rect_.x0, y_, rect_.x1, y_ + height};
    y_ += height;
    return r;
  }

 private:
  bool fits_height(float h) {
    if (h <= rect_.y1 - y_ + kSlack) return true;
    ended_ = true;
    return false;
  }
  Frame& frame_;
  Rect rect_;
  const TextMeasure& m_;
  float y_;
  bool ended_ = false;
};

}  // namespace

void paint_preferences_page(Frame& frame, const Rect& main, const UiState& state, const TextMeasure& m) {
  const float s = scale_of(m);
  const i18n::Strings& strings = strings_of(state);
  const auto& p = strings.prefs;
  const Rect page{main.x0 + 24.0f * s, main.y0 + 24.0f * s, main.x1 - 24.0f * s, main.y1 - 24.0f * s};
  const float title_h = font_h(m, TS::TitleLarge);
  if (!fits(page) || title_h > page.height() + kSlack) return;
  text_at(frame, p.title, ThemeToken::Text, TS::TitleLarge, {page.x0, page.y0, page.x1, page.y0 + title_h},
          page.x0, m);
  const float column_w = (page.width() - 16.0f * s) / 2.0f;
  if (column_w <= 0.0f) return;
  const float top = page.y0 + title_h;
  const float row_h = 20.0f * s + font_h(m, TS::LabelLarge);
  const bool english = state.lang == i18n::Lang::En;
  // A field row as tall as its text's lines in the column.
  const auto field_row = [&](Column& column, DocDefaultsKind kind) {
    if (auto r = column.row(field_row_height(pref_field_text(kind, state), column_w, m)))
      paint_pref_value_row(frame, *r, kind, state, m);
  };

  Column left(frame, {page.x0, top, page.x0 + column_w, page.y1}, m);
  if (left.section(p.language)) {
    if (auto r = left.row(row_h)) paint_choice(frame, *r, PrefItem::LangVi, p.vietnamese, !english, state, m);
    if (auto r = left.row(row_h)) paint_choice(frame, *r, PrefItem::LangEn, p.english, english, state, m);
  }
  if (left.section(p.text)) {
    field_row(left, DocDefaultsKind::Font);
    field_row(left, DocDefaultsKind::Size);
  }
  if (left.section(p.headings)) {
    // Side by side, halves as far as each text allows; when the two texts
    // cannot stand side by side on one line each, each takes a row of its
    // own.
    const float font_needs = pref_field_needed_width(DocDefaultsKind::HeadingFont, state, row_h, m);
    const float colour_needs = pref_field_needed_width(DocDefaultsKind::HeadingColor, state, row_h, m);
    const float gap = 8.0f * s;
    if (font_needs + gap + colour_needs <= column_w) {
      if (auto r = left.row(row_h)) {
        const float font_w =
            std::clamp((r->width() - gap) / 2.0f, font_needs, r->width() - gap - colour_needs);
        paint_pref_value_row(frame, {r->x0, r->y0, r->x0 + font_w, r->y1}, DocDefaultsKind::HeadingFont,
                             state, m);
        paint_pref_value_row(frame, {r->x0 + font_w + gap, r->y0, r->x1, r->y1},
                             DocDefaultsKind::HeadingColor, state, m);
      }
    } else {
      field_row(left, DocDefaultsKind::HeadingFont);
      field_row(left, DocDefaultsKind::HeadingColor);
    }
    for (std::uint8_t level = 1; level <= 6; ++level) {
      const std::size_t lines = level_shape(column_w, level, state, m).font_lines.size();
      if (auto r = left.row(lines_height(lines, row_h, m)))
        paint_heading_level_row(frame, *r, level, state, m);
    }
  }

  Column right(frame, {page.x1 - column_w, top, page.x1, page.y1}, m);
  if (right.section(p.page)) {
    field_row(right, DocDefaultsKind::Paper);
    field_row(right, DocDefaultsKind::Orientation);
    field_row(right, DocDefaultsKind::Margins);
  }
  if (right.section(p.paragraph)) {
    field_row(right, DocDefaultsKind::LineSpacing);
    field_row(right, DocDefaultsKind::FirstLine);
  }
  if (right.section(p.appearance)) {
    const auto appearance = state.appearance;
    if (auto r = right.row(row_h))
      paint_choice(frame, *r, PrefItem::ThemeLight, p.light, appearance == keys::Appearance::Light, state, m);
    if (auto r = right.row(row_h))
      paint_choice(frame, *r, PrefItem::ThemeDark, p.dark, appearance == keys::Appearance::Dark, state, m);
    if (auto r = right.row(row_h))
      paint_choice(frame, *r, PrefItem::ThemeSystem, p.match_system, appearance == keys::Appearance::System,
                   state, m);
    if (auto r = right.row(font_h(m, TS::LabelLarge), 5.0f * s)) {
      const bool gpu = state.renderer == settings::RendererPref::Gpu;
      const std::string cpu_text =
          renderer_row_label(false, p.renderer_cpu, state.home.renderer_info, !gpu, strings);
      const std::string gpu_text =
          renderer_row_label(true, p.renderer_gpu, state.home.renderer_info, gpu, strings);
      // Each half: the insets, the check mark's square, the gap and its text.
      const float half_needs = with_spare_pixel(
          24.0f * s + r->height() + 8.0f * s +
          std::max(m.ui_text_width(cpu_text, TS::LabelLarge), m.ui_text_width(gpu_text, TS::LabelLarge)));
      if (2.0f * half_needs + 8.0f * s <= r->width()) {
        const Rect row = capped(*r, s, 2.0f * half_needs + 8.0f * s);
        const float half = (row.width() - 8.0f * s) / 2.0f;
        paint_renderer_row(frame, {row.x0, row.y0, row.x0 + half, row.y1}, PrefItem::RendererCpu, cpu_text,
                           !gpu, state, m);
        paint_renderer_row(frame, {row.x1 - half, row.y0, row.x1, row.y1}, PrefItem::RendererGpu, gpu_text,
                           gpu, state, m);
      } else {
        // Too narrow for the two side by side: one under the other.
        paint_renderer_row(frame, capped(*r, s, half_needs), PrefItem::RendererCpu, cpu_text, !gpu, state, m);
        if (auto below = right.row(font_h(m, TS::LabelLarge), 5.0f * s))
          paint_renderer_row(frame, capped(*below, s, half_needs), PrefItem::RendererGpu, gpu_text, gpu,
                             state, m);
      }
    }
    std::string theme_value;
    if (state.combo.theme_from_flag) {
      theme_value = p.theme_cli_override;
    } else if (state.combo.current_theme < state.combo.theme_names.size()) {
      theme_value = state.combo.theme_names[state.combo.current_theme];
    }
    // The field's text and the two buttons' squares, the field's text on
    // more lines when the column is too narrow for it on one.
    const FieldText theme_text = field_text(state, p.color_theme, theme_value);
    const float theme_w = std::min(
        column_w, std::max(420.0f * s, field_needed_width(theme_text.whole, row_h, m) + 2.0f * row_h));
    if (auto r = right.row(field_row_height(theme_text, theme_w - 2.0f * row_h, m))) {
      const Rect row{r->x0, r->y0, r->x0 + theme_w, r->y1};
      const float side = row_h;
      const float middle = (row.y0 + row.y1) / 2.0f;
      const float top_of_buttons = middle - side / 2.0f;
      const Rect erase{row.x1 - side, top_of_buttons, row.x1, top_of_buttons + side};
      const Rect install{erase.x0 - side, top_of_buttons, erase.x0, top_of_buttons + side};
      dozu_du::ControlSpec control;
      control.id = pref_id(PrefItem::ThemeInstall);
      control.radius = 8.0f * s;
      control.content = IconId::FolderOpen;
      control.hovered = hovered_is(state.hovered, control.id);
      control.foreground = ThemeToken::TextMuted;
      paint_control(frame, control, install, m);
      const WidgetId erase_id = pref_id(PrefItem::ThemeDelete);
      if (state.home.user_theme && hovered_is(state.hovered, erase_id))
        frame_push_fill(frame, erase, ThemeToken::ElementHover, 8.0f * s);
      frame_push_hit(frame, erase, erase_id);
      frame_push_icon(frame, dozu_du::centred_square(erase, 0.65f), IconId::Delete,
                      state.home.user_theme ? ThemeToken::TextMuted : ThemeToken::TextDisabled);
      const WidgetId theme_id = pref_id(PrefItem::ColorTheme);
      const bool open = state.chrome.combo.open && state.chrome.combo.open->combo == keys::Combo::ColorTheme;
      paint_combo_field_row(frame, {row.x0, row.y0, install.x0, row.y1}, theme_id, open, p.color_theme,
                            theme_value, state, m);
    }
    if (auto r = right.row(row_h)) {
      const Rect row{r->x0 + 12.0f * s, r->y0, r->x1 - 12.0f * s, r->y1};
      if (fits(row)) {
        const float label_w = std::min(m.ui_text_width(p.theme_derive, TS::LabelLarge), row.width());
        text_at(frame, p.theme_derive, ThemeToken::TextMuted, TS::LabelLarge,
                {row.x0, row.y0, row.x0 + label_w, row.y1}, row.x0, m);
        const float left_w = row.width() - label_w - 8.0f * s;
        const float w = std::min(20.0f * s, (left_w - 11.0f * 4.0f * s) / 12.0f);
        if (w >= 10.0f * s) {
          float x = row.x0 + label_w + 8.0f * s;
          const float y = row.y0 + (row.height() - w) / 2.0f;
          for (std::size_t i = 0; i < kDeriveSwatches.size(); ++i) {
            const WidgetId id = pref_id(PrefItem::DeriveSwatch, static_cast<std::uint8_t>(i));
            const Rect swatch{x, y, x + w, y + w};
            frame_push_hit(frame, swatch, id);
            frame_push_swatch(frame, swatch, std::string_view(kDeriveSwatches[i]), false,
                              hovered_is(state.hovered, id), m);
            x += w + 4.0f * s;
          }
        }
      }
    }
    if (auto r = right.row(row_h))
      paint_choice(frame, *r, PrefItem::CanvasTexture, p.canvas_texture, state.canvas_texture, state, m);
  }
}

}  // namespace viewer::ui
