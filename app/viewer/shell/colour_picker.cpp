/*
 * Runs the colour picker from opening to closing. The picker exists only while
 * Chrome::colour_picker is set, and color_picker_open is kept in step with it. Presses on the
 * colour areas change the HSV value and rewrite the hex field from it, while typing edits the
 * field and changes the HSV value when the text can be read as a colour. Applying takes a colour
 * to the selection and the recent colours; leaving without applying reopens the list the picker
 * came from.
 */
#include "viewer/shell/colour_picker.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <dozu_du/palette.hpp>
#include <velm_base/utf8.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/relayout.hpp"

namespace viewer::shell {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

// The hex the open list treats as its current colour: the selection's.
std::optional<std::string> list_colour(const DocSession& session, bool highlight) {
  // No document, no summary, a fill that is not one plain value, and the fill "auto" all give
  // none, and the picker then starts from black.
  if (!session.doc) return std::nullopt;
  const std::optional<velm_doc::MarksSummary> marks = doc_state::selection_format_state(*session.doc);
  if (!marks) return std::nullopt;
  if (!highlight) return marks->color;
  if (marks->fill.kind != velm_doc::FillSummary::Kind::Value || marks->fill.value == "auto")
    return std::nullopt;
  return marks->fill.value;
}

void close_and_reopen_list(AppState& app) {
  // Copied first, because the reset drops the picker that holds it and open_combo_panel still
  // needs it.
  const keys::ComboKind combo = app.chrome.colour_picker->combo;
  app.chrome.colour_picker.reset();
  app.chrome.ui.color_picker_open = false;
  open_combo_panel(app, combo);
}

void refill_hex(WindowFrame& frame, Chrome& chrome) {
  // Builds a fresh field from the HSV value, so whatever was typed there is replaced.
  chrome.colour_picker->hex = dedi_rareravu::textline_new(picker_color_hex(*chrome.colour_picker));
  request_redraw(frame);
}

}  // namespace

dozu_du::Hsv colour_to_hsv(dozu_du::Rgba colour) {
  const float r = velm_base::channel_to_float(colour.r);
  const float g = velm_base::channel_to_float(colour.g);
  const float b = velm_base::channel_to_float(colour.b);
  const float value = std::max({r, g, b});
  // Chroma is the spread between the strongest and weakest channel. Greys have none, so they keep
  // hue 0 and skip the divisions by chroma below.
  const float chroma = value - std::min({r, g, b});
  float hue = 0.0f;
  if (chroma > kEpsilon) {
    if (value == r) {
      // With red strongest the sector runs from -1 to 1, and negative ones wrap round. Channels 1,
      // 0.5, 0 give sector 0.5 and hue 30; channels 1, 0, 0.5 give -0.5, wrapped to 5.5, and hue
      // 330.
      float sector = std::fmod((g - b) / chroma, 6.0f);
      if (sector < 0.0f) sector += 6.0f;
      hue = 60.0f * sector;
    } else if (value == g) {
      hue = 60.0f * ((b - r) / chroma + 2.0f);
    } else {
      hue = 60.0f * ((r - g) / chroma + 4.0f);
    }
  }
  // Black has value 0, so its saturation is set to 0 instead of dividing by it.
  const float saturation = value > kEpsilon ? chroma / value : 0.0f;
  return {hue, saturation, value};
}

std::string picker_color_hex(const ColourPicker& picker) {
  const dozu_du::Rgba rgb = dozu_du::hsv_to_rgb(picker.hsv);
  return velm_base::hex_rgb_text(rgb);
}

void open_color_picker(AppState& app, const keys::ComboKind& kind) {
  if (kind.combo != keys::Combo::TextColor && kind.combo != keys::Combo::Highlight) return;
  const bool highlight = kind.combo == keys::Combo::Highlight;
  const std::optional<std::string> current = list_colour(app.session, highlight);
  // A current colour that cannot be parsed starts the picker at opaque black, as a missing one
  // does.
  const dozu_du::Rgba colour = current
                                   ? dozu_du::parse_hex_color(*current).value_or(dozu_du::Rgba{0, 0, 0, 255})
                                   : dozu_du::Rgba{0, 0, 0, 255};
  auto picker = std::make_shared<ColourPicker>();
  picker->hsv = colour_to_hsv(colour);
  picker->hex = dedi_rareravu::textline_new(velm_base::hex_rgb_text(colour));
  picker->combo = kind;
  picker->highlight = highlight;
  app.chrome.colour_picker = std::move(picker);
  app.chrome.ui.color_picker_open = true;
  // Must follow the copy of kind into the picker: combo_panel_click passes a reference into this
  // very combo state.
  ui::close_combo(app.chrome.ui.combo);
  app.chrome.ui.combo.type_ahead = {};
  app.chrome.combo_has_current = false;
  request_redraw(app.frame);
}

void apply_picker_color(AppState& app, std::string_view colour) {
  if (!app.chrome.colour_picker) return;
  // Drops every leading '#' and upper-cases the rest, so "#ff8000" is stored and applied as
  // "FF8000".
  const std::size_t start = colour.find_first_not_of('#');
  std::string hex(start == std::string_view::npos ? std::string_view{} : colour.substr(start));
  for (char& c : hex)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  app.chrome.recent_colours = dozu_du::recent_colors_push(app.chrome.recent_colours, hex);
  // Read before the reset below, which drops the picker.
  const bool highlight = app.chrome.colour_picker->highlight;
  app.chrome.colour_picker.reset();
  app.chrome.ui.color_picker_open = false;
  // Without an editable document the colour still joins the recent ones and the picker still
  // closes; only the mark is left out.
  if (app.session.doc && app.session.doc->editable()) {
    velm_doc::RunMarks change;
    (highlight ? change.fill : change.color) = hex;
    if (doc_state::apply_mark_to_selection(*app.session.doc, change)) relayout_and_refresh(app);
  }
  request_redraw(app.frame);
}

void store_picker_hex(WindowFrame& frame, Chrome& chrome, dedi_rareravu::LineEdit field) {
  if (!chrome.colour_picker) return;
  // Half-typed text that does not parse leaves the HSV value alone, so Apply and Enter use the
  // last colour that could be read, not the text on show.
  if (const std::optional<dozu_du::Rgba> colour = dozu_du::parse_hex_color(field.text))
    chrome.colour_picker->hsv = colour_to_hsv(*colour);
  chrome.colour_picker->hex = std::move(field);
  request_redraw(frame);
}

bool picker_press(AppState& app, float x, float y) {
  if (!app.chrome.colour_picker) return false;
  const dozu_du::HitRegion* region = topmost_region(app.chrome, x, y);
  // A press on no region of the last frame leaves the picker and goes back to the list, applying
  // nothing.
  if (region == nullptr) {
    close_and_reopen_list(app);
    return true;
  }
  const dozu_du::WidgetId id = region->id;
  switch (id.kind()) {
    case dozu_du::WidgetKind::PickerStandard:
      if (id.index() < dozu_du::kPickerStandardColors.size())
        apply_picker_color(app, dozu_du::kPickerStandardColors[id.index()]);
      return true;
    case dozu_du::WidgetKind::PickerRecent:
      if (id.index() < app.chrome.recent_colours.size()) {
        // A copy, because apply_picker_color replaces the recent colours while its argument is
        // still in scope.
        const std::string colour = app.chrome.recent_colours[id.index()];
        apply_picker_color(app, colour);
      }
      return true;
    case dozu_du::WidgetKind::PickerSv: {
      // Saturation and value come from the point within the square; the hue stays as it was.
      const auto [s, v] = dozu_du::palette_point_to_sv(region->rect, x, y);
      app.chrome.colour_picker->hsv.s = s;
      app.chrome.colour_picker->hsv.v = v;
      refill_hex(app.frame, app.chrome);
      return true;
    }
    case dozu_du::WidgetKind::PickerHue: {
      const float width = region->rect.x1 - region->rect.x0;
      // The position across the strip maps to 0 to 360 degrees: 50 pixels into a strip 200 wide is
      // 0.25, hue 90. A strip without width gives 0.
      app.chrome.colour_picker->hsv.h =
          width > 0.0f ? std::clamp((x - region->rect.x0) / width, 0.0f, 1.0f) * 360.0f : 0.0f;
      refill_hex(app.frame, app.chrome);
      return true;
    }
    case dozu_du::WidgetKind::PickerHex:
      return true;
    case dozu_du::WidgetKind::PickerApply:
      apply_picker_color(app, picker_color_hex(*app.chrome.colour_picker));
      return true;
    default:
      close_and_reopen_list(app);
      return true;
  }
}

bool picker_key(AppState& app, const keys::LogicalKey& key, bool shift) {
  if (!app.chrome.colour_picker) return false;
  // Edits a copy of the field. Keys that break out of the switch hand it to store_picker_hex,
  // which updates the colour and redraws; those that return early leave the field as it was.
  dedi_rareravu::LineEdit field = app.chrome.colour_picker->hex;
  using keys::NamedKey;
  switch (key.named) {
    case NamedKey::Character: {
      const auto scalar = velm_base::decode_utf8_at(key.text, 0);
      // The key's text must be exactly one character. Anything else, and the control characters
      // tested next, is taken but ignored.
      if (!scalar || scalar->length != key.text.size()) return true;
      if (scalar->value < 0x20 || (scalar->value >= 0x7F && scalar->value <= 0x9F)) return true;
      dedi_rareravu::textline_insert_text(field, key.text);
      break;
    }
    case NamedKey::ArrowLeft:
      dedi_rareravu::textline_move_caret(field, dedi_rareravu::CaretMove::Left, shift);
      break;
    case NamedKey::ArrowRight:
      dedi_rareravu::textline_move_caret(field, dedi_rareravu::CaretMove::Right, shift);
      break;
    case NamedKey::Home:
      dedi_rareravu::textline_move_caret(field, dedi_rareravu::CaretMove::Home, shift);
      break;
    case NamedKey::End:
      dedi_rareravu::textline_move_caret(field, dedi_rareravu::CaretMove::End, shift);
      break;
    case NamedKey::Backspace:
      dedi_rareravu::textline_delete_backward(field, false);
      break;
    case NamedKey::Delete:
      dedi_rareravu::textline_delete_forward(field, false);
      break;
    case NamedKey::Enter:
      apply_picker_color(app, picker_color_hex(*app.chrome.colour_picker));
      return true;
    case NamedKey::Escape:
      close_and_reopen_list(app);
      return true;
    // Other named keys are swallowed, so they do not reach the document behind the picker.
    default:
      return true;
  }
  store_picker_hex(app.frame, app.chrome, std::move(field));
  return true;
}

bool picker_key_press(AppState& app, const KeyPressed& key) {
  if (!app.chrome.colour_picker) return false;
  // Printable keys arrive again as text; only the named keys act here.
  if (key.key == Key::Character) return true;
  if (const std::optional<keys::LogicalKey> logical = logical_key_of(key))
    picker_key(app, *logical, (app.frame.modifiers & kModShift) != 0);
  return true;
}

bool picker_text(AppState& app, std::string_view text) {
  if (!app.chrome.colour_picker) return false;
  std::size_t at = 0;
  while (at < text.size()) {
    // Feeds the text to picker_key one character at a time, since it refuses longer strings. Bytes
    // that do not decode end the loop, and the characters before them stay entered.
    const auto scalar = velm_base::decode_utf8_at(text, at);
    if (!scalar) break;
    picker_key(app, keys::LogicalKey::character(text.substr(at, scalar->length)), false);
    at += scalar->length;
  }
  return true;
}

}  // namespace viewer::shell
