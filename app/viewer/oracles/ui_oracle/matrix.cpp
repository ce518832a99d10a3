/*
 * Builds the list of interface states that the sweep paints and checks. Most families start from
 * one base state with an open, edited document, change a few fields on a copy and store it with a
 * window size and a slash-separated name. ui_state_matrix joins the families in a fixed order. The
 * focus family comes last because it picks its candidates from the cases already collected. Some
 * families first paint a frame with the probe painter to learn which widgets exist or where the
 * document area lies. The case names matter beyond display, since the focus family groups cases by
 * their first two words.
 */
#include "viewer/oracles/ui_oracle/matrix.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <fmt/format.h>

#include "dozu_du/frame_focus.hpp"
#include "viewer/oracles/ui_oracle/invariants.hpp"
#include "viewer/oracles/ui_oracle/update_demo.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/number_field.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::Appearance;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using i18n::Lang;
using keys::Combo;
using keys::ComboKind;

// Makes 120 numbered names, 0 to 119. The pattern is known only at run time, so fmt::runtime skips
// the compile-time check and a malformed pattern throws when the list is built.
std::shared_ptr<const std::vector<std::string>> test_fonts(std::string_view pattern) {
  auto fonts = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < 120; ++i) fonts->push_back(fmt::format(fmt::runtime(pattern), i));
  return fonts;
}

// The pointer moves into the state first, so the list must then be read through
// state.font_families; the parameter is null by that time. The caller must pass a list, because it
// is dereferenced.
void install_fonts(ui::UiState& state, std::shared_ptr<const std::vector<std::string>> fonts) {
  state.font_families = std::move(fonts);
  state.combo.fonts = *state.font_families;
}

// Sets the open list, the highlighted row and the first visible row without going through input
// handling, so the caller must pass a highlight and scroll that fit together. An absent highlight
// means that no row is marked.
void open_combo(ui::UiState& state, const ComboKind& kind, std::optional<std::size_t> highlight,
                std::size_t first) {
  state.chrome.combo.open = kind;
  state.chrome.combo.highlight = highlight;
  state.chrome.combo.scroll = first;
}

// The words are indexed by the numeric value of the enumerator. They must keep the order of Combo,
// and a fifteenth enumerator needs a fifteenth word, because the lookup has no bounds check.
std::string_view combo_word(Combo combo) {
  static constexpr std::array<std::string_view, 14> kNames = {
      "Font", "Size",       "TextColor",  "Highlight",  "ParaStyle",    "LineSpacing", "Overflow",
      "Pref", "ColorTheme", "StatusLang", "StatusZoom", "NumberingLib", "BulletLib",   "TableSize"};
  return kNames[static_cast<std::size_t>(combo)];
}

// Moves the cases instead of copying them, since each holds a whole interface state. The source
// vector keeps its length but its elements are spent.
void append(std::vector<UiCase>& out, std::vector<UiCase>&& more) {
  out.reserve(out.size() + more.size());
  for (UiCase& c : more) out.push_back(std::move(c));
}

dedi_rareravu::LineEdit edit_with(std::string_view text) { return dedi_rareravu::textline_new(text); }

// Step 1: every document-status sample at every size, language and look.
std::vector<UiCase> document_states() {
  // The case count is four samples times the language and look pairs times 14 viewports.
  std::vector<UiCase> out;
  for (const DocStatusSample& sample : doc_status_samples()) {
    for (const auto& [lang, look] : lang_mode_pairs()) {
      for (const SweepViewport& v : sweep_viewports()) {
        // Starts from the default state, not the sweep base: apply_doc_status returns early for
        // "no-doc", so a base with a document would leave its name, page and zoom behind.
        ui::UiState ui = shell::ui_state_default();
        apply_doc_status(ui, sample);
        set_lang(ui, lang);
        out.push_back(make_ui_case(
            std::move(ui),
            fmt::format("{}/{}/{}/{}x{}@{}", sample.name, lang_name(lang), dozu_du::appearance_name(look),
                        number_text(v.w), number_text(v.h), number_text(v.s)),
            look, v.w, v.h, v.s));
      }
    }
  }
  return out;
}

// One-off states that need no loop, two of them at the small 640x480 window.
std::vector<UiCase> single_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  ui::UiState hover = base;
  hover.hovered = WidgetId::tool(ToolId::Overflow);
  out.push_back(light_case(std::move(hover), "hover/Tool(Overflow)", 640, 480));
  ui::UiState combo = base;
  open_combo(combo, ComboKind::of(Combo::Overflow), std::nullopt, 0);
  out.push_back(light_case(std::move(combo), "combo/overflow-open", 640, 480));
  ui::UiState table = base;
  // A menu path is a depth followed by the index at each level, unused levels being zero. Depth 1
  // with index 4 opens the fifth top-level menu.
  table.chrome.menu.open = dozu_du::MenuPath{1, {4, 0, 0, 0}};
  table.facts.caret_in_table = true;
  table.facts.cells_mergeable = true;
  table.facts.cell_splittable = true;
  out.push_back(light_case(std::move(table), "menu/table-root-open-in-cell", 1500, 800));
  return out;
}

// The size field is painted in three editing situations, each with the size list open beneath it.
// The group is built from a number first, then its single field is replaced with the exact text
// wanted.
std::vector<UiCase> size_field_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  for (const std::string_view kind : {"typing", "empty", "selected"}) {
    ui::UiState ui = base;
    // The number agrees with the text set below: 13.5 goes with "13,5" and 18 with "18". The empty
    // case keeps 18 as its number while the field shows no text.
    const std::array<double, 1> values{kind == "selected" ? 13.5 : 18.0};
    const std::array<ui::FieldBounds, 1> bounds{ui::FieldBounds{1.0, 1638.0, 0.5}};
    ui::TextGroup group = ui::make_text_group(values, bounds, ',');
    // This reference points into the group, so the field has to be edited before the group is
    // moved into the state further down.
    dedi_rareravu::LineEdit& field = group.fields.front();
    if (kind == "typing") {
      field = edit_with("18");
      // Caret position 2 is the end of "18", where it stands after typing both digits.
      dedi_rareravu::textline_set_caret(field, 2);
    } else if (kind == "empty") {
      field = edit_with("");
    } else {
      field = edit_with("13,5");
      dedi_rareravu::textline_select_all(field);
    }
    ui.chrome.size_box.group = std::move(group);
    open_combo(ui, ComboKind::of(Combo::Size), std::nullopt, 0);
    out.push_back(light_case(std::move(ui), fmt::format("sizefield/size-number-field-{}", kind), 1024, 700));
  }
  return out;
}

std::vector<UiCase> colour_picker_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  for (const bool full : {false, true}) {
    ui::UiState ui = base;
    ui::ColourPickerState picker;
    // Colour and hex text describe the same point and must change together. For #B5179E the
    // channels are 181, 23 and 158: value 181/255 = 0.7098, saturation (181-23)/181 = 0.8729, and
    // hue 360 - 60*135/158 = 308.734 degrees.
    picker.hsv = {308.734f, 0.8729f, 0.7098f};
    picker.hex = edit_with("#B5179E");
    if (full) {
      for (const std::string_view colour : recent_colour_fixture()) picker.recent.emplace_back(colour);
    }
    picker.anchor = WidgetId::tool(ToolId::TextColor);
    ui.colour_picker = std::move(picker);
    // The picker's data and the chrome's open flag are separate fields, so both are set here, as
    // with the context menu, tabs dialog and update panel below.
    ui.chrome.color_picker_open = true;
    out.push_back(light_case(std::move(ui),
                             fmt::format("colorpicker/picker-{}", full ? "full-recent" : "empty-recent"),
                             1024, 700));
  }
  return out;
}

// Builds the four paragraph fields from fixed numbers, then overwrites every field with the
// caller's text. The texts therefore decide what the fields hold, while the group still starts
// from the same four values.
ui::TextGroup para_group(std::array<std::string_view, 4> texts) {
  const double big = std::numeric_limits<double>::max();
  const std::array<double, 4> values{1.15, 6.0, 9.0, -200.0};
  std::array<ui::FieldBounds, 4> bounds;
  // The range runs from the lowest to the highest double, so the negative fourth value, -200, lies
  // inside it.
  bounds.fill({-big, big, 1.0});
  ui::TextGroup group = ui::make_text_group(values, bounds, '.');
  for (std::size_t i = 0; i < 4; ++i) group.fields[i] = edit_with(texts[i]);
  return group;
}

std::vector<UiCase> dialog_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  ui::UiState para = base;
  para.chrome.para_dialog = para_group({"1,15", "6", "9", "-200"});
  // The focused index in the group and the focus id in the chrome name the same field, here index
  // 1, whose text is "6". Changing one means changing the other.
  para.chrome.para_dialog->focused = 1;
  para.chrome.focus = WidgetId::indexed(dozu_du::WidgetKind::ParaDialogField, 1);
  out.push_back(light_case(std::move(para), "paradialog/open-space-before-focused", 1024, 700));

  ui::UiState page = base;
  const double big = std::numeric_limits<double>::max();
  const std::array<double, 6> values{2, 2, 3, 3, 21, 29.7};
  std::array<ui::FieldBounds, 6> bounds;
  bounds.fill({0.0, big, 1.0});
  page.chrome.page_dialog = ui::make_text_group(values, bounds, '.');
  // Same pairing as above with index 2, the third of the six values.
  page.chrome.page_dialog->focused = 2;
  page.chrome.focus = WidgetId::indexed(dozu_du::WidgetKind::PageCustomField, 2);
  out.push_back(light_case(std::move(page), "pagecustom/open-margin-left-focused", 1024, 700));
  return out;
}

// Paints the base once and makes one hover case per region found. The probe size and the case size
// are both 1500x800, so a widget found by the probe is also laid out in its case.
std::vector<UiCase> hover_states(const ui::UiState& base, const ui::painter::Painter& probe) {
  std::vector<UiCase> out;
  for (const WidgetId& id : probe_ids(base, 1500, 800, probe)) {
    ui::UiState ui = base;
    ui.hovered = id;
    out.push_back(light_case(std::move(ui), fmt::format("hover/{}", dozu_du::widget_id_text(id)), 1500, 800));
  }
  return out;
}

std::vector<UiCase> tooltip_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  // Tools are walked by number, so 0 to 29 must be valid ToolId values, and a tool numbered above
  // 29 would get no tooltip case until this limit is raised.
  for (std::uint8_t t = 0; t <= 29; ++t) {
    const auto tool = static_cast<ToolId>(t);
    // Hover and tooltip target are both set to the tool, so the tooltip is requested directly and
    // no hover delay has to pass.
    const auto add = [&](std::string_view cls, float w, float h) {
      ui::UiState ui = base;
      ui.hovered = WidgetId::tool(tool);
      ui.tooltip_target = WidgetId::tool(tool);
      out.push_back(
          light_case(std::move(ui), fmt::format("tooltip-{}/{}", cls, dozu_du::tool_id_name(tool)), w, h));
    };
    // The overflow button is tried only in the narrow 640x480 window. The other tools get a roomy
    // window and one just 200 high, where vertical space for the box is short.
    if (tool == ToolId::Overflow) {
      add("hep", 640, 480);
    } else {
      add("rong", 1280, 800);
      add("det", 1280, 200);
    }
  }
  return out;
}

// Three mark values times four alignments give 12 cases, and the blank combo case makes 13.
std::vector<UiCase> format_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  // One mark value fills all the toggles at once: 0 is on, 1 is off and 2 is mixed. Mixed also
  // drops the style name and sets mixed_styles, so the style list has no single name to show.
  const auto format = [](std::uint8_t mark, velm_wml::Justify align) {
    ui::ToolbarState toolbar;
    toolbar.font = "Times New Roman";
    toolbar.text_color = "C00000";
    toolbar.highlight = "FFFF00";
    toolbar.style_name = mark == 2 ? std::nullopt : std::optional<std::string>("Heading1");
    toolbar.mixed_styles = mark == 2;
    toolbar.line_spacing = mark == 2 ? "1,0" : "1,5";
    toolbar.marks.fill(mark);
    toolbar.align = align;
    return toolbar;
  };
  const std::array<std::pair<std::string_view, std::uint8_t>, 3> marks{{{"on", 0}, {"off", 1}, {"mixed", 2}}};
  const std::array<std::pair<std::string_view, velm_wml::Justify>, 4> aligns{
      {{"left", velm_wml::Justify::Start},
       {"center", velm_wml::Justify::Center},
       {"right", velm_wml::Justify::End},
       {"both", velm_wml::Justify::Both}}};
  for (const auto& [word, mark] : marks) {
    for (const auto& [jc_word, align] : aligns) {
      ui::UiState ui = base;
      ui.toolbar = format(mark, align);
      out.push_back(light_case(std::move(ui), fmt::format("format/{}/jc-{}", word, jc_word), 1280, 800));
    }
  }
  ui::UiState mixed = base;
  // Starts from the mixed toolbar and blanks the font, both colours and the line spacing, so the
  // combos have no common value while the toggles stay mixed.
  ui::ToolbarState toolbar = format(2, velm_wml::Justify::Start);
  toolbar.font = std::string();
  toolbar.text_color = std::string();
  toolbar.highlight = std::string();
  toolbar.line_spacing = std::string();
  mixed.toolbar = std::move(toolbar);
  out.push_back(light_case(std::move(mixed), "format/combo-mixed", 1280, 800));
  return out;
}

// Six lists in three sizes, with and without a highlighted row, give 36 cases. The scrolled font
// list adds one and the two galleries add 12, making 49.
std::vector<UiCase> combo_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  // The list is built once and the states share it through the pointer.
  const auto fonts = test_fonts("Họ chữ thử nghiệm số {}");
  const std::array<std::pair<float, float>, 3> sizes{{{1280, 800}, {900, 420}, {640, 480}}};
  for (const Combo combo :
       {Combo::Font, Combo::Size, Combo::TextColor, Combo::Highlight, Combo::ParaStyle, Combo::LineSpacing}) {
    for (const auto& [w, h] : sizes) {
      for (const std::optional<std::size_t> row :
           {std::optional<std::size_t>(), std::optional<std::size_t>(3)}) {
        ui::UiState ui = base;
        install_fonts(ui, fonts);
        open_combo(ui, ComboKind::of(combo), row, 0);
        out.push_back(light_case(std::move(ui),
                                 fmt::format("combo/{}/{}x{}/hover-{}", combo_word(combo), number_text(w),
                                             number_text(h), optional_row_text(row)),
                                 w, h));
      }
    }
  }
  ui::UiState bottom = base;
  install_fonts(bottom, fonts);
  // Row 119 is the last of the 120 names and row 100 is the first one shown. Both figures depend
  // on the length used in test_fonts.
  open_combo(bottom, ComboKind::of(Combo::Font), 119, 100);
  out.push_back(light_case(std::move(bottom), "combo/Font/cuộn-đáy", 1280, 800));
  // The list galleries: the landed snapshot does not carry the caret
  // paragraph's list, so the three caret situations paint alike.
  for (const Combo gallery : {Combo::NumberingLib, Combo::BulletLib}) {
    for (const std::string_view situation : {"no-list", "no-template", "template"}) {
      for (const auto& [w, h] : {std::pair{1280.0f, 800.0f}, std::pair{640.0f, 480.0f}}) {
        ui::UiState ui = base;
        install_fonts(ui, fonts);
        open_combo(ui, ComboKind::of(gallery), std::nullopt, 0);
        out.push_back(light_case(std::move(ui),
                                 fmt::format("gallery/{}/{}/{}x{}", combo_word(gallery), situation,
                                             number_text(w), number_text(h)),
                                 w, h));
      }
    }
  }
  return out;
}

// Derives a ruler from the measured document area, then reuses the same geometry for the visible,
// hidden and dragging cases.
std::vector<UiCase> ruler_states(const ui::UiState& base, const ui::painter::Painter& probe) {
  std::vector<UiCase> out;
  ui::UiState ui = base;
  // Must be set before the document area is measured, so that the rectangle belongs to a window
  // with its ruler on.
  ui.ruler_visible = true;
  const dozu_du::Rect view = ui::document_viewport_rect(ui, {0, 0, 1280, 800}, probe);
  ui::RulerGeometry ruler;
  const float width = view.width();
  // Scales 11906 units to 76% of the view width. With a 12% offset on the left, another 12%
  // remains on the right. For a view 1000 wide, the zoom is 760/11906, about 0.064, and the page
  // starts 120 from the view's left edge. The maximum keeps the zoom from going negative.
  ruler.zoom = std::max(0.0f, 0.76f * width / 11906.0f);
  ruler.page_left = view.x0 + 0.12f * width;
  ui::RulerPage page;
  page.y = view.y0 + 24.0f;
  page.box = ui::RulerPageBox{};
  ruler.pages.push_back(page);
  // The section box equals the box of the only page, so the ruler and the page describe the same
  // margins.
  ruler.section = page.box;
  ui::RulerParaMarks marks;
  marks.left = 720.0f;
  marks.right = 720.0f;
  ruler.marks = marks;
  ui.ruler = ruler;
  out.push_back(light_case(ui, "ruler/visible-with-markers", 1280, 800));
  ui::UiState hidden = ui;
  // Only the visibility flag changes; the geometry stays in the state, so this case shows that the
  // flag alone decides.
  hidden.ruler_visible = false;
  out.push_back(light_case(std::move(hidden), "ruler/hidden", 1280, 800));
  ui::UiState drag = ui;
  // The drag is held in two places, the handle with its position 500 and a flag in the chrome, and
  // both must be set for a consistent state.
  drag.ruler_drag = ui::RulerDragView{{dozu_du::RulerHandleKind::LeftIndent, 0}, 500.0f};
  drag.chrome.ruler_drag = true;
  out.push_back(light_case(std::move(drag), "ruler/dragging", 1280, 800));
  return out;
}

std::vector<UiCase> toast_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  for (const bool error : {false, true}) {
    const std::string_view kind = error ? "error" : "success";
    for (const auto& [w, h] : {std::pair{1280.0f, 800.0f}, std::pair{640.0f, 480.0f}}) {
      ui::UiState ui = base;
      ui.chrome.notices.push_back({fmt::format("Toast {} thử nghiệm", kind), error});
      out.push_back(light_case(std::move(ui),
                               fmt::format("toast-{}/{}x{}", kind, number_text(w), number_text(h)), w, h));
    }
  }
  ui::UiState long_name = base;
  // The 200 letters contain no blank to break at, which makes this the hard case for fitting a
  // notice into 640 pixels.
  long_name.chrome.notices.push_back({fmt::format("Không xoá được {}.docx", std::string(200, 'a')), true});
  out.push_back(light_case(std::move(long_name), "toast-long-name/640x480", 640, 480));
  ui::UiState two = base;
  // The error is pushed first and the success second, so the stack holds both kinds in a known
  // order.
  two.chrome.notices.push_back({"Toast đầu", true});
  two.chrome.notices.push_back({"Toast hai", false});
  out.push_back(light_case(std::move(two), "toast-two-stacked/1280x800", 1280, 800));
  ui::UiState with_combo = base;
  with_combo.chrome.notices.push_back({"Đã lưu", false});
  open_combo(with_combo, ComboKind::of(Combo::Overflow), std::nullopt, 0);
  out.push_back(light_case(std::move(with_combo), "toast-with-open-combo/640x480", 640, 480));
  return out;
}

// Each of the four sizes gets three document targets, four text-field targets and one field on a
// dialog, which makes 32 cases.
std::vector<UiCase> context_menu_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  const std::array<std::pair<float, float>, 4> sizes{{{2560, 1440}, {1280, 800}, {900, 600}, {640, 480}}};
  // Opens the menu at a given window point. The open state is kept both in the menu and in the
  // chrome, so setting only one would leave them in disagreement.
  const auto open_at = [](ui::UiState& ui, float x, float y, bool field) {
    ui.context_menu.open = true;
    ui.context_menu.x = x;
    ui.context_menu.y = y;
    ui.context_menu.text_field = field;
    ui.chrome.context_menu_open = true;
  };
  for (const auto& [w, h] : sizes) {
    for (const std::string_view target : {"outside", "cell", "readonly"}) {
      ui::UiState ui = base;
      if (target == "cell") ui.facts.caret_in_table = true;
      if (target == "readonly") {
        // Read-only is recorded as a document fact and as a state flag, and both are changed
        // together.
        ui.facts.document = ui::DocumentState::ReadOnly;
        ui.read_only = true;
      }
      open_at(ui, w / 2, h / 2, false);
      out.push_back(light_case(
          std::move(ui), fmt::format("context-menu/{}/{}x{}", target, number_text(w), number_text(h)), w, h));
    }
    for (const std::string_view target : {"field", "field-sel", "field-top", "field-corner"}) {
      ui::UiState ui = base;
      // The first fact is false only for the plain "field" target; the other three field targets
      // share the true value and differ in where the menu opens.
      ui.facts.field = ui::FieldFacts{target != "field", true, false, false};
      // The corner target opens the menu 2 pixels in from the right and bottom edges, at (638,
      // 478) in a 640x480 window, so a menu growing right and down has no room. The top target
      // uses y = 4.
      const float x = target == "field-corner" ? w - 2 : w / 2;
      const float y = target == "field-top" ? 4.0f : target == "field-corner" ? h - 2 : h / 2;
      open_at(ui, x, y, true);
      out.push_back(light_case(
          std::move(ui), fmt::format("context-menu/{}/{}x{}", target, number_text(w), number_text(h)), w, h));
    }
    ui::UiState modal = base;
    // Here the menu belongs to a field while a dialog is open too, so two layers compete for the
    // same window.
    modal.chrome.para_dialog = para_group({"1,15", "6", "9", "-0,35"});
    modal.facts.field = ui::FieldFacts{false, true, false, false};
    open_at(modal, w / 2, h / 2, true);
    out.push_back(light_case(std::move(modal),
                             fmt::format("context-menu/field-on-modal/{}x{}", number_text(w), number_text(h)),
                             w, h));
  }
  return out;
}

// Repeats the menu cases with the menu bar hidden, after a plain pass over the 14 viewports.
std::vector<UiCase> system_menu_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  ui::UiState system = base;
  system.menu_bar_hidden = true;
  for (const SweepViewport& v : sweep_viewports()) {
    out.push_back(light_case(
        system, fmt::format("sysmenu/{}x{}@{}", number_text(v.w), number_text(v.h), number_text(v.s)), v.w,
        v.h, v.s));
  }
  for (UiCase& c : menu_states(system)) {
    // The prefix keeps these names apart from the same menu cases built on the normal base:
    // "menu-doc/..." becomes "sysmenu-menu-doc/...".
    c.name = fmt::format("sysmenu-{}", c.name);
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

// Seven sizes at scales 1 and 2 give 14 entries, from 2560x1440 down to a single pixel. Scale 1
// precedes scale 2, and the largest size comes first; focus_states keeps the first case of a
// group, so this order affects its choice.
std::vector<SweepViewport> sweep_viewports() {
  std::vector<SweepViewport> out;
  for (const auto& [w, h] : std::array<std::pair<float, float>, 7>{
           {{2560, 1440}, {1280, 800}, {900, 600}, {640, 480}, {320, 240}, {200, 200}, {1, 1}}}) {
    out.push_back({w, h, 1.0f});
    out.push_back({w, h, 2.0f});
  }
  return out;
}

std::vector<SweepViewport> large_viewports() {
  std::vector<SweepViewport> out = sweep_viewports();
  // Four of the seven sizes pass both limits, 640x480 included, which leaves eight entries.
  std::erase_if(out, [](const SweepViewport& v) { return !(v.w >= 640.0f && v.h >= 480.0f); });
  return out;
}

// The samples are filled by position: name, presence, page, page count, file name, zoom, edited,
// read-only. The name "dirty" is looked up by sweep_base_state, so renaming it stops the sweep.
std::vector<DocStatusSample> doc_status_samples() {
  return {
      {"no-doc", false, 0, 0, {}, 0, false, false},
      {"clean", true, 1, 1, "a.docx", 100, false, false},
      {"dirty", true, 3, 12, "bao-cao-quy-4-2026.docx", 175, true, false},
      {"read-only", true, 128, 999, "tai-lieu-rat-dai-de-ep-thanh-trang-thai-het-cho.docx", 400, true, true},
  };
}

// With no document present, only the open flag is written and the other fields keep their old
// values, so pass a fresh state in that case. The document facts used by the menus are not touched
// here.
void apply_doc_status(ui::UiState& state, const DocStatusSample& sample) {
  state.document_open = sample.present;
  if (!sample.present) return;
  state.page = ui::PageInfo{sample.page, sample.pages};
  // The edited mark is stored twice, beside the document name and as the state's own flag, and
  // both come from the same sample.
  state.doc_name = ui::DocName{std::string(sample.file), sample.dirty};
  state.zoom_percent = sample.zoom;
  state.modified = sample.dirty;
  state.read_only = sample.read_only;
}

// The combo data keeps its own English flag, so language changes should go through here to keep
// the two in step.
void set_lang(ui::UiState& state, Lang lang) {
  state.lang = lang;
  state.combo.english = lang == Lang::En;
}

ui::UiState sweep_base_state() {
  ui::UiState state = shell::ui_state_default();
  const std::vector<DocStatusSample> samples = doc_status_samples();
  const auto dirty =
      std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.name == "dirty"; });
  // Stops at once if the sample is gone, since the dependent families would otherwise have no
  // document to build on.
  if (dirty == samples.end()) throw SweepStop("ca dirty");
  apply_doc_status(state, *dirty);
  set_lang(state, Lang::Vi);
  // apply_doc_status leaves the facts alone, so they are set here to match an open, editable
  // document with styles and no selection.
  state.facts.document = ui::DocumentState::Editable;
  state.facts.selection = false;
  state.facts.has_styles = true;
  return state;
}

// Returns the ids in region order. An id that owns several regions appears several times, and only
// widgets laid out at this size are found.
std::vector<WidgetId> probe_ids(const ui::UiState& state, float w, float h,
                                const ui::painter::Painter& probe) {
  const dozu_du::Frame frame = paint_case_frame(state, {0, 0, w, h}, probe);
  std::vector<WidgetId> ids;
  ids.reserve(frame.regions.size());
  for (const dozu_du::HitRegion& region : frame.regions) ids.push_back(region.id);
  return ids;
}

// Document cases must come first and focus cases last: focus_states reads what has been collected
// so far and takes its first entry as the base for two extra states.
std::vector<UiCase> ui_state_matrix(const ui::painter::Painter& probe) {
  const ui::UiState base = sweep_base_state();
  std::vector<UiCase> out = document_states();
  append(out, single_states(base));
  append(out, size_field_states(base));
  append(out, colour_picker_states(base));
  append(out, dialog_states(base));
  append(out, hover_states(base, probe));
  append(out, tooltip_states(base));
  append(out, format_states(base));
  append(out, combo_states(base));
  append(out, menu_states(base));
  append(out, sidebar_states(base, probe));
  append(out, ruler_states(base, probe));
  append(out, home_states(probe));
  append(out, toast_states(base));
  append(out, context_menu_states(base));
  append(out, find_panel_states(base));
  append(out, scrollbar_states());
  append(out, sheet_states(probe));
  append(out, system_menu_states(base));
  // focus_states reads the vector through a span and returns a separate one before append starts
  // to grow it, so the span is no longer in use when the storage moves.
  append(out, focus_states(out, probe));
  return out;
}

// First gathers the menu states worth painting, then crosses each with two languages, a document
// or none, and four sizes, giving 16 cases per menu state. The base must already have its document
// open, because the document branch sets only the facts.
std::vector<UiCase> menu_states(const ui::UiState& base) {
  struct MenuCase {
    std::string name;
    std::optional<dozu_du::MenuPath> open;
    std::optional<dozu_du::MenuPath> highlight;
  };
  const std::span<const ui::MenuRow> tree = ui::menu_bar();
  std::vector<MenuCase> menus{{"closed", std::nullopt, std::nullopt}};
  for (std::uint8_t i = 0; i < 7; ++i) {
    const dozu_du::MenuPath top{1, {i, 0, 0, 0}};
    const ui::MenuRow* row = ui::menu_item_at_path(tree, top);
    // An index without a menu still gets a case, but with nothing open, so the number of "top"
    // cases stays at seven.
    menus.push_back({fmt::format("top{}", i), row ? std::optional(top) : std::nullopt, std::nullopt});
    if (row == nullptr || row->kind != ui::MenuRowKind::Submenu) continue;
    // The index is stored in 8 bits, so rows from 256 on are left out; 256 would otherwise wrap to
    // row 0.
    for (std::size_t j = 0; j < row->rows.size() && j < 256; ++j) {
      // Depth 2 addresses a row inside a top-level menu: {2, {4, 3, 0, 0}} is row 3 of menu 4 and
      // is named "sub4.3". Only rows that open a further menu are kept.
      const dozu_du::MenuPath sub{2, {i, static_cast<std::uint8_t>(j), 0, 0}};
      const ui::MenuRow* inner = ui::menu_item_at_path(tree, sub);
      if (inner == nullptr || inner->kind != ui::MenuRowKind::Submenu) continue;
      menus.push_back({fmt::format("sub{}.{}", i, j), sub, std::nullopt});
    }
  }
  const ui::UiState fresh = shell::ui_state_default();
  // Takes the open path and highlight from the real keyboard step on a default state, rather than
  // from a hand-written path. It uses that state's facts, not those of the base.
  const ui::MenuState focus = ui::menu_move_highlight(fresh.chrome.menu, 1, fresh.facts);
  menus.push_back({"focus", focus.open, focus.highlight});

  std::vector<UiCase> out;
  const std::array<std::pair<float, float>, 4> sizes{{{2560, 1440}, {1280, 800}, {640, 480}, {320, 240}}};
  for (const MenuCase& menu : menus) {
    for (const Lang lang : {Lang::Vi, Lang::En}) {
      for (const bool doc : {true, false}) {
        for (const auto& [w, h] : sizes) {
          ui::UiState ui = base;
          set_lang(ui, lang);
          if (doc) {
            ui.facts.document = ui::DocumentState::Editable;
            ui.facts.selection = true;
            ui.facts.has_styles = true;
          } else {
            // The fact drives the menu rows and the flag drives the rest of the state, so both are
            // cleared for the case without a document.
            ui.facts.document = ui::DocumentState::None;
            ui.document_open = false;
          }
          ui.chrome.menu.open = menu.open;
          ui.chrome.menu.highlight = menu.highlight;
          out.push_back(light_case(std::move(ui),
                                   fmt::format("menu-{}/{}/{}/{}x{}", doc ? "doc" : "nodoc", lang_name(lang),
                                               menu.name, number_text(w), number_text(h)),
                                   w, h));
        }
      }
    }
  }
  // The order is menu state, then entry (language, document), then size.
  return out;
}

// Three widths, three side choices and 14 viewports give 126 cases; four hover and two drag cases
// bring the total to 132. The width 4000 exceeds even the widest viewport, so the layout has to
// limit it.
std::vector<UiCase> sidebar_states(const ui::UiState& base, const ui::painter::Painter& probe) {
  std::vector<UiCase> out;
  for (const float width : {200.0f, 280.0f, 4000.0f}) {
    for (const std::string_view side : {"left", "right", "both"}) {
      for (const SweepViewport& v : sweep_viewports()) {
        ui::UiState ui = base;
        // Both sides get the width even when hidden. The tests exclude the opposite side, so
        // "both" passes each of them.
        ui.left = {width, side != "right"};
        ui.right = {width, side != "left"};
        out.push_back(light_case(std::move(ui),
                                 fmt::format("sidebar-{}@{}/{}x{}@{}", side, number_text(width),
                                             number_text(v.w), number_text(v.h), number_text(v.s)),
                                 v.w, v.h, v.s));
      }
    }
  }
  ui::UiState both = base;
  both.left = {280.0f, true};
  both.right = {280.0f, true};
  std::vector<WidgetId> handles;
  for (const WidgetId& id : probe_ids(both, 1280, 800, probe)) {
    if (id.kind() == dozu_du::WidgetKind::Splitter || id.kind() == dozu_du::WidgetKind::SidebarToggle) {
      handles.push_back(id);
    }
  }
  // Two open sidebars should give two splitters and two toggle buttons. A different count stops
  // the sweep, so missing handles can't silently shrink the coverage.
  if (handles.size() != 4) {
    throw SweepStop(fmt::format("khung mở phải cho 2 tay nắm + 2 nút, đếm {}", handles.size()));
  }
  for (const WidgetId& id : handles) {
    ui::UiState ui = both;
    ui.hovered = id;
    out.push_back(
        light_case(std::move(ui), fmt::format("sidebar-hover/{}", dozu_du::widget_id_text(id)), 1280, 800));
  }
  for (const dozu_du::Side side : {dozu_du::Side::Left, dozu_du::Side::Right}) {
    ui::UiState ui = both;
    ui.splitter_drag = side;
    out.push_back(light_case(std::move(ui),
                             fmt::format("sidebar-drag/{}", side == dozu_du::Side::Left ? "Left" : "Right"),
                             1280, 800));
  }
  return out;
}

// Makes one case per focusable widget. It thins the cases to one per group, adds two dialogs,
// paints each candidate and copies the first one in which a widget appears, with focus set on that
// widget.
std::vector<UiCase> focus_states(std::span<const UiCase> cases, const ui::painter::Painter& probe) {
  std::vector<UiCase> out;
  // The first case is read below as the base of the extra states, so an empty input has to leave
  // here.
  if (cases.empty()) return out;
  // Groups cases by the first two words of the name: "combo/Font/1280x800/..." becomes
  // "combo/Font". A name with fewer than two slashes is its own key. Naming a family differently
  // therefore changes how many of its cases get probed.
  const auto key_of = [](std::string_view name) {
    const std::size_t first = name.find('/');
    if (first == std::string_view::npos) return name;
    const std::size_t second = name.find('/', first + 1);
    return second == std::string_view::npos ? name : name.substr(0, second);
  };
  std::vector<const UiCase*> candidates;
  // The keys are views into the case names and the candidates are pointers to the cases, so the
  // input must stay unchanged until this function returns.
  std::vector<std::string_view> keys;
  for (const UiCase& c : cases) {
    const std::string_view key = key_of(c.name);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    candidates.push_back(&c);
  }
  // The two extra states add a tabs dialog and an update panel to the first case, each with its
  // data and its chrome flag set together.
  ui::UiState tabs = cases.front().ui;
  ui::TabsDialogState dialog;
  dialog.rows.push_back(ui::TabsDialogRow{.position = 720});
  dialog.rows.push_back(ui::TabsDialogRow{.position = 1440});
  dialog.selected = 0;
  tabs.tabs_dialog = std::move(dialog);
  tabs.chrome.tabs_dialog_open = true;
  ui::UiState update = cases.front().ui;
  ui::UpdatePanelView offer;
  offer.kind = ui::UpdatePanelView::Kind::Ready;
  offer.version = "9.9.9";
  offer.notes = {"Bản thử của bảng quét tiêu điểm"};
  update.home.update_panel = std::move(offer);
  update.chrome.update_panel_open = true;
  // This array must live until the loop below ends, because the candidates point into it.
  const UiCase extra[] = {light_case(std::move(tabs), "extra/tabs", 1280, 800),
                          light_case(std::move(update), "extra/update", 1280, 800)};
  for (const UiCase& c : extra) candidates.push_back(&c);

  std::vector<WidgetId> seen;
  for (const UiCase* candidate : candidates) {
    const dozu_du::Frame frame = paint_case_frame(candidate->ui, candidate->viewport, probe);
    for (const dozu_du::HitRegion& region : frame.regions) {
      // Skips regions that don't take keyboard focus, so they yield no case.
      if (!dozu_du::widget_id_focus_class(region.id)) continue;
      // The first candidate showing a widget wins, which gives each id one case and makes the
      // candidate order matter.
      if (std::find(seen.begin(), seen.end(), region.id) != seen.end()) continue;
      seen.push_back(region.id);
      // Copies the whole case, so the widget is focused in the same look, size and state in which
      // it was found.
      UiCase c = *candidate;
      c.ui.chrome.focus = region.id;
      c.name = fmt::format("focus/{}", dozu_du::widget_id_text(region.id));
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace viewer::ui_oracle
