#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "viewer/i18n/format.hpp"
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

std::string field_text(const UiState& state, std::string_view label, std::string_view value) {
  return i18n::fill_template(strings_of(state).prefs.row_value, {{"name", label}, {"value", value}});
}

// What a field row needs to show its text whole: the insets, the text and
// the chevron's square.
float field_needed_width(const std::string& text, float row_height, const TextMeasure& m) {
  return with_spare_pixel(24.0f * scale_of(m) + m.ui_text_width(text, TS::LabelLarge) + row_height);
}

void paint_combo_field_row(Frame& frame, const Rect& row_in, const WidgetId& id, bool selected,
                           std::string_view label, std::string_view value, const UiState& state,
                           const TextMeasure& m) {
  const float s = scale_of(m);
  const std::string text = field_text(state, label, value);
  const Rect row = capped(row_in, s, field_needed_width(text, row_in.height(), m));
  frame_push_hit(frame, row, id);
  state_fill(frame, row, selected, hovered_is(state.hovered, id), s);
  const Rect inner{row.x0 + 12.0f * s, row.y0, row.x1 - 12.0f * s, row.y1};
  if (!fits(inner)) return;
  const Rect chevron{inner.x1 - row.height(), row.y0, inner.x1, row.y1};
  frame_push_icon(frame, dozu_du::centred_square(chevron, 0.65f), IconId::ChevronDown, ThemeToken::TextMuted);
  const Rect text_rect{inner.x0, row.y0, chevron.x0, row.y1};
  if (fits(text_rect)) paint_label_fitted(frame, {text, ThemeToken::Text, TS::LabelLarge}, text_rect, "…", m);
}

float pref_field_needed_width(DocDefaultsKind field, const UiState& state, float row_height,
                              const TextMeasure& m) {
  const PrefRowText text = pref_row_text(field, state.combo.prefs, state.lang);
  return field_needed_width(field_text(state, text.label, text.value), row_height, m);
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

void paint_heading_level_row(Frame& frame, const Rect& row, std::uint8_t level, const UiState& state,
                             const TextMeasure& m) {
  const float s = scale_of(m);
  const i18n::Strings& strings = strings_of(state);
  const auto& p = strings.prefs;
  const settings::DocDefaultsPrefs& prefs = state.combo.prefs;
  const std::size_t at = level - 1u;
  // Size field, as wide as its widest value.
  float widest = m.ui_text_width(p.heading_size_word, TS::LabelLarge);
  for (const int points : {8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    widest = std::max(widest, m.ui_text_width(i18n::format_grouped_int(points, state.lang), TS::LabelLarge));
  const Rect size_field{row.x0, row.y0, std::min(row.x1, row.x0 + with_spare_pixel(widest) + 64.0f * s),
                        row.y1};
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
  const Rect chevron{std::max(font_in.x0, font_in.x1 - row.height()), row.y0, font_in.x1, row.y1};
  frame_push_icon(frame, dozu_du::centred_square(chevron, 0.65f), IconId::ChevronDown, ThemeToken::TextMuted);
  const settings::HeadingChoice& font = prefs.heading_fonts[at];
  const std::string& value = font.kind == settings::HeadingChoice::Kind::Value       ? font.value
                             : font.kind == settings::HeadingChoice::Kind::WordTheme ? p.heading_font_word
                                                                                     : p.heading_as_shared;
  const Rect value_rect{font_in.x0, row.y0, chevron.x0, row.y1};
  if (fits(value_rect))
    paint_label_fitted(frame, {value, ThemeToken::Text, TS::LabelLarge}, value_rect, strings.ui.ellipsis, m);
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

  Column left(frame, {page.x0, top, page.x0 + column_w, page.y1}, m);
  if (left.section(p.language)) {
    if (auto r = left.row(row_h)) paint_choice(frame, *r, PrefItem::LangVi, p.vietnamese, !english, state, m);
    if (auto r = left.row(row_h)) paint_choice(frame, *r, PrefItem::LangEn, p.english, english, state, m);
  }
  if (left.section(p.text)) {
    if (auto r = left.row(row_h)) paint_pref_value_row(frame, *r, DocDefaultsKind::Font, state, m);
    if (auto r = left.row(row_h)) paint_pref_value_row(frame, *r, DocDefaultsKind::Size, state, m);
  }
  if (left.section(p.headings)) {
    if (auto r = left.row(row_h)) {
      // Side by side, halves as far as each text allows; when the two texts
      // cannot stand side by side, the colour field takes a row of its own.
      const float font_needs = pref_field_needed_width(DocDefaultsKind::HeadingFont, state, row_h, m);
      const float colour_needs = pref_field_needed_width(DocDefaultsKind::HeadingColor, state, row_h, m);
      const float gap = 8.0f * s;
      if (font_needs + gap + colour_needs <= r->width()) {
        const float font_w =
            std::clamp((r->width() - gap) / 2.0f, font_needs, r->width() - gap - colour_needs);
        paint_pref_value_row(frame, {r->x0, r->y0, r->x0 + font_w, r->y1}, DocDefaultsKind::HeadingFont,
                             state, m);
        paint_pref_value_row(frame, {r->x0 + font_w + gap, r->y0, r->x1, r->y1},
                             DocDefaultsKind::HeadingColor, state, m);
      } else {
        paint_pref_value_row(frame, *r, DocDefaultsKind::HeadingFont, state, m);
        if (auto below = left.row(row_h))
          paint_pref_value_row(frame, *below, DocDefaultsKind::HeadingColor, state, m);
      }
    }
    for (std::uint8_t level = 1; level <= 6; ++level) {
      if (auto r = left.row(row_h)) paint_heading_level_row(frame, *r, level, state, m);
    }
  }

  Column right(frame, {page.x1 - column_w, top, page.x1, page.y1}, m);
  if (right.section(p.page)) {
    if (auto r = right.row(row_h)) paint_pref_value_row(frame, *r, DocDefaultsKind::Paper, state, m);
    if (auto r = right.row(row_h)) paint_pref_value_row(frame, *r, DocDefaultsKind::Orientation, state, m);
    if (auto r = right.row(row_h)) paint_pref_value_row(frame, *r, DocDefaultsKind::Margins, state, m);
  }
  if (right.section(p.paragraph)) {
    if (auto r = right.row(row_h)) paint_pref_value_row(frame, *r, DocDefaultsKind::LineSpacing, state, m);
    if (auto r = right.row(row_h)) paint_pref_value_row(frame, *r, DocDefaultsKind::FirstLine, state, m);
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
    if (auto r = right.row(row_h)) {
      std::string value;
      if (state.combo.theme_from_flag) {
        value = p.theme_cli_override;
      } else if (state.combo.current_theme < state.combo.theme_names.size()) {
        value = state.combo.theme_names[state.combo.current_theme];
      }
      // The field's text and the two buttons' squares.
      const Rect row = capped(
          *r, s,
          field_needed_width(field_text(state, p.color_theme, value), r->height(), m) + 2.0f * r->height());
      const float side = row.height();
      const Rect erase{row.x1 - side, row.y0, row.x1, row.y1};
      const Rect install{erase.x0 - side, row.y0, erase.x0, row.y1};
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
      paint_combo_field_row(frame, {row.x0, row.y0, install.x0, row.y1}, theme_id, open, p.color_theme, value,
                            state, m);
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
