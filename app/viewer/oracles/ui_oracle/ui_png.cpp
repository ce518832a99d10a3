/*
 * Turns command-line options into one made-up screen state and paints it into a PNG. ui_png_scene
 * fills the state in numbered steps whose order matters, since later steps read or override what
 * earlier ones set. ui_png_run then checks the size and adds what depends on the document
 * viewport: the ruler and the context menu's position. It paints the frame's base commands, the
 * content of the document area and the overlay, in that order, and writes the file. Complaints go
 * to stderr and the closing result line to stdout.
 */
#include "viewer/oracles/ui_oracle/ui_png.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app_state/state_dir.hpp"
#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/registry.hpp"
#include "dozu_du/theme_file.hpp"
#include "velm_base/ascii.hpp"
#include "viewer/cli.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/ui_oracle/cell_doc.hpp"
#include "viewer/oracles/ui_oracle/find_demo.hpp"
#include "viewer/oracles/ui_oracle/picture.hpp"
#include "viewer/oracles/ui_oracle/sheet_demo.hpp"
#include "viewer/oracles/ui_oracle/sweep_case.hpp"
#include "viewer/oracles/ui_oracle/update_demo.hpp"
#include "viewer/render/frame_paint.hpp"
#include "viewer/render/image_decode.hpp"
#include "viewer/render/pixmap.hpp"
#include "viewer/sheet/screen.hpp"
#include "viewer/shell/find_host.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::ui_oracle {

namespace {

using dozu_du::Rect;
using dozu_du::ThemeToken;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Widths from here on cannot address their rows' bytes.
constexpr std::uint32_t kMaxUiPngWidth = 536870911;

// Times and sizes are ready-made labels, not computed ones, so the picture does not change with
// the clock or the disk.
struct FixtureRecent {
  std::string_view name;
  std::string_view time;
  std::string_view size;
  bool missing;
};

// The last row is marked missing, so the list shows that state beside the ordinary rows.
constexpr std::array<FixtureRecent, 4> kDocumentRecent = {{
    {"Báo cáo tổng kết quý IV năm 2026.docx", "10 phút trước", "1,2 MB", false},
    {"Hợp đồng nguyên tắc.docx", "2 giờ trước", "48 KB", false},
    {"Danh sách nhân sự.docx", "Hôm qua, 16:20", "24 KB", false},
    {"Thư mời họp giao ban.docx", "18 thg 8, 2026", "18 KB", true},
}};

// home_lists filters this list by the profile's extensions, so the .docx row stays only if the
// profile names that extension.
constexpr std::array<FixtureRecent, 4> kSheetRecent = {{
    {"Doanh thu Q3 2026.xlsx", "10 phút trước", "48 KB", false},
    {"Báo cáo tổng kết quý IV năm 2026.docx", "2 giờ trước", "1,2 MB", false},
    {"Chi phí vận hành.csv", "Hôm qua, 16:20", "24 KB", false},
    {"Bảng lương tháng 8.xlsx", "18 thg 8, 2026", "18 KB", true},
}};

// These stand in for the installed families and keep the font lists the same on every machine. The
// toolbar's "Times New Roman" is among them.
constexpr std::array<std::string_view, 9> kFonts = {
    "Arial", "Cambria", "Calibri", "Georgia", "Helvetica", "Inter", "Palatino", "Times New Roman", "Verdana"};

// Only the file name is lowered, so "A.XLSX" matches ".xlsx", but a profile extension must itself
// be in lower case to match.
bool has_extension(std::string_view name, const ui::AppProfile& profile) {
  const std::string lower = velm_base::ascii_lowered(name);
  return std::ranges::any_of(profile.extensions, [&](std::string_view ext) { return lower.ends_with(ext); });
}

// The start screen's lists of the application, grown as the flags ask.
ui::HomeScreenState home_lists(const UiPngOptions& options, bool sheet_app, const ui::AppProfile& profile,
                               const i18n::Strings& strings) {
  ui::HomeScreenState home;
  for (const FixtureRecent& row : sheet_app ? kSheetRecent : kDocumentRecent) {
    // Only the spreadsheet list is filtered; the document list goes in whole.
    if (sheet_app && !has_extension(row.name, profile)) continue;
    home.recent.push_back({std::string(row.name), fmt::format("/tmp/{}", row.name), std::string(row.time),
                           std::string(row.size), row.missing, false});
  }
  // The spreadsheet draft's name follows the chosen language, while the document draft's name is
  // fixed.
  const std::string draft_name =
      sheet_app ? fmt::format("{}.xlsx", strings.home.draft_stem_sheet) : std::string("Tài liệu trống.docx");
  home.drafts.push_back({draft_name,
                         sheet_app ? std::filesystem::path(fmt::format("/tmp/{}", draft_name))
                                   : std::filesystem::path("/tmp/Tai-lieu-trong.docx"),
                         "2 giờ trước"});
  const std::string_view ext = profile.save_extension;
  if (options.recent_n) {
    // Counting starts at the rows already present, so 6 asked with 4 there adds tai-lieu-4 and
    // tai-lieu-5. A number at or below the present count changes nothing; the list is never cut.
    for (std::uint64_t k = home.recent.size(); k < *options.recent_n; ++k) {
      const std::string name = fmt::format("tai-lieu-{}{}", k, ext);
      home.recent.push_back({name, fmt::format("/tmp/{}", name), "Hôm qua", "16 KB", false, false});
    }
  }
  // One draft is already in the list, so numbering starts at 1: asking for 3 adds nhap-1 and
  // nhap-2. Values 0 and 1 both leave the single draft.
  if (options.recovered_n && *options.recovered_n > 1) {
    for (std::uint64_t k = 1; k < *options.recovered_n; ++k) {
      const std::string name = fmt::format("nhap-{}{}", k, ext);
      home.drafts.push_back({name, std::filesystem::path(fmt::format("/tmp/{}", name)), "2 giờ trước"});
    }
  }
  home.page = options.screen == "prefs" ? 1 : 0;
  return home;
}

// Copies the lists into the smaller view rows that the state carries. Paths are dropped here;
// ui_png_scene keeps the full lists beside the view in start_lists.
void fill_home_view(ui::UiState& state, const ui::HomeScreenState& home, bool sheet_app) {
  ui::HomeView& view = state.home;
  view.sheet = sheet_app;
  view.prefs_page = home.page == 1;
  for (const ui::RecentRow& row : home.recent)
    view.recent.push_back({row.name, row.time_label, row.size_label, row.missing, row.pinned});
  // Drafts have no size label and are never marked missing or pinned.
  for (const ui::DraftRow& row : home.drafts)
    view.drafts.push_back({row.name, row.time_label, {}, false, false});
  view.app_version = kVersion;
}

ui::ToolbarState toolbar_snapshot() {
  ui::ToolbarState toolbar;
  toolbar.font = "Times New Roman";
  // The size is in half points, so 26 shows as 13 pt.
  toolbar.size_half_points = 26;
  toolbar.text_color = "C00000";
  toolbar.highlight = "FFF2CC";
  // The style name, the heading flag and the level are set separately and have to agree with one
  // another.
  toolbar.style_name = "Heading2";
  toolbar.heading = true;
  toolbar.heading_level = 2;
  toolbar.line_spacing = "1,15";
  // Bold on, italic off, underline mixed, the rest off; centred.
  toolbar.marks = {0, 1, 2, 1, 1, 1};
  toolbar.align = velm_wml::Justify::Center;
  return toolbar;
}

// The combo, size field and picker a `--combo` value opens.
void open_combo(ui::UiState& state, std::string_view value, bool english) {
  using keys::Combo;
  using keys::ComboKind;
  // Stays empty for the picker values and for unknown names, and then the combo is left as it was,
  // without a message.
  std::optional<ComboKind> kind;
  // Puts a half-typed size into the number field and moves the focus there. The group is built
  // from 27 half points, which is 13.5, and the text is "13.5" in English or "13,5" in Vietnamese.
  const auto size_field = [&](bool select_all) {
    const std::string text = fmt::format("13{}5", english ? '.' : ',');
    ui::TextGroup group = ui::font_size_group(27, ui::decimal_separator(english));
    if (!group.fields.empty()) {
      group.fields[0] = dedi_rareravu::textline_new(text);
      if (select_all) dedi_rareravu::textline_select_all(group.fields[0]);
    }
    state.chrome.size_box.group = std::move(group);
    state.chrome.focus = WidgetId::plain(WidgetKind::ComboNumberField);
  };
  if (value == "font") kind = ComboKind::of(Combo::Font);
  if (value == "size" || value == "size-caret-off") {
    kind = ComboKind::of(Combo::Size);
    size_field(false);
    // The two values differ only in the caret, which makes it possible to picture the field with
    // the caret blinked off.
    state.caret_shown = value == "size";
  }
  if (value == "size-empty") {
    kind = ComboKind::of(Combo::Size);
    size_field(false);
    // Empties the field that size_field has just built, so that call has to come first.
    state.chrome.size_box.group->fields[0] = dedi_rareravu::textline_new("");
  }
  if (value == "size-selected") {
    kind = ComboKind::of(Combo::Size);
    size_field(true);
  }
  if (value == "line") kind = ComboKind::of(Combo::LineSpacing);
  if (value == "style") kind = ComboKind::of(Combo::ParaStyle);
  if (value == "overflow") kind = ComboKind::of(Combo::Overflow);
  if (value == "textcolor") kind = ComboKind::of(Combo::TextColor);
  if (value == "highlight") kind = ComboKind::of(Combo::Highlight);
  if (value == "pref-font") kind = ComboKind::pref_picker({dozu_du::DocDefaultsKind::Font, 0});
  if (value == "pref-margins") kind = ComboKind::pref_picker({dozu_du::DocDefaultsKind::Margins, 0});
  if (value == "bulletlib") kind = ComboKind::of(Combo::BulletLib);
  if (value == "numberinglib") kind = ComboKind::of(Combo::NumberingLib);
  if (value == "tablesize") kind = ComboKind::of(Combo::TableSize);
  if (value == "colortheme") kind = ComboKind::of(Combo::ColorTheme);
  if (kind) state.chrome.combo.open = kind;
  if (value == "picker" || value == "picker-recent") {
    ui::ColourPickerState picker;
    // The two forms describe one colour and must change together. B5179E is 181, 23, 158: value
    // 181/255 = 0.7098, saturation 158/181 = 0.8729, and hue 360 − 60 × 135/158 = 308.73.
    picker.hsv = {308.734f, 0.8729f, 0.7098f};
    picker.hex = dedi_rareravu::textline_new("#B5179E");
    if (value == "picker-recent")
      for (const std::string_view colour : recent_colour_fixture()) picker.recent.emplace_back(colour);
    picker.anchor = WidgetId::tool(ToolId::TextColor);
    state.colour_picker = std::move(picker);
    state.chrome.color_picker_open = true;
  }
}

// Step by step down the menu tree, as far as the indexes parse.
void open_menu_path(ui::UiState& state, std::string_view text, std::span<const ui::MenuRow> menus) {
  std::vector<std::uint8_t> indexes;
  // Start may equal the length so that an empty last piece is still seen and ends the loop.
  // "2.0.x" gives 2 and 0, and "2." gives only 2.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view piece = text.substr(start, dot - start);
    std::uint8_t value = 0;
    // Parsing into 8 bits makes 256 an error, and the end check refuses trailing letters such as
    // "3a". Either one stops the path there and keeps the indexes before it.
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || error != std::errc{} || end != piece.data() + piece.size()) break;
    indexes.push_back(value);
    start = dot + 1;
  }
  if (indexes.empty()) return;
  ui::MenuPath path;
  path.depth = 1;
  path.idx[0] = indexes[0];
  // An unknown top-level index opens nothing at all, since every deeper level hangs from it.
  if (ui::menu_item_at_path(menus, path) == nullptr) return;
  state.chrome.menu.open = path;
  // At most four levels are read; further indexes are ignored.
  for (std::size_t level = 1; level < std::min<std::size_t>(indexes.size(), 4); ++level) {
    path.idx[level] = indexes[level];
    path.depth = static_cast<std::uint8_t>(level + 1);
    const ui::MenuRow* row = ui::menu_item_at_path(menus, path);
    // A missing row or a separator cannot be highlighted, so the menu stays as the earlier levels
    // left it.
    if (row == nullptr || row->kind == ui::MenuRowKind::Separator) continue;
    if (row->kind == ui::MenuRowKind::Submenu) {
      state.chrome.menu.open = path;
      state.chrome.menu.highlight = path;
    } else {
      // A plain row has no menu of its own to open. For "1.3" with a plain row 3, the open path is
      // 1 and the highlight is 1.3.
      ui::MenuPath parent = path;
      --parent.depth;
      state.chrome.menu.open = parent;
      state.chrome.menu.highlight = path;
    }
  }
}

// Takes a kind with an optional action after a colon: "para:ok" opens the paragraph dialog with
// its OK button focused. An unknown kind prints a message and returns false, but ui_png_scene does
// not use the result, so the picture is still made.
bool open_dialog(ui::UiState& state, std::string_view value) {
  const std::size_t colon = value.find(':');
  const std::string_view kind = value.substr(0, colon);
  const std::string_view action =
      colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1);
  const char separator = '.';
  const auto unbounded = [separator](ui::TextGroup group) {
    // The lower bound is lowest(), not min(), which for a double is the smallest positive number
    // and would refuse values such as -0.35.
    for (ui::FieldBounds& bounds : group.bounds) {
      bounds.min = std::numeric_limits<double>::lowest();
      bounds.max = std::numeric_limits<double>::max();
    }
    group.decimal_sep = separator;
    return group;
  };
  const auto focus = [&](WidgetKind field, WidgetKind ok, WidgetKind cancel) {
    // An absent or unknown action falls back to the first field. Fields are addressed by index and
    // buttons are not, hence the two forms of id below.
    const WidgetKind chosen = action == "ok" ? ok : action == "cancel" ? cancel : field;
    state.chrome.focus = chosen == field ? WidgetId::indexed(field, 0) : WidgetId::plain(chosen);
  };
  // Every field shows its text as typed, with no bounds.
  const auto with_texts = [&](ui::TextGroup group, std::span<const std::string_view> texts) {
    group = unbounded(std::move(group));
    // Stops at the shorter of the two lists, so a group with more fields than texts keeps its own
    // text in the rest.
    for (std::size_t i = 0; i < group.fields.size() && i < texts.size(); ++i)
      group.fields[i] = dedi_rareravu::textline_new(texts[i]);
    return group;
  };
  if (kind == "para") {
    // These replace what the group makes of the numbers passed to it, so the two lists must keep
    // the same order.
    constexpr std::array<std::string_view, 4> texts = {"1,15", "6", "9", "-0,35"};
    state.chrome.para_dialog = with_texts(ui::para_options_group({1.15, 6.0, 9.0, -0.35}, separator), texts);
    focus(WidgetKind::ParaDialogField, WidgetKind::ParaDialogOk, WidgetKind::ParaDialogCancel);
    return true;
  }
  if (kind == "page") {
    constexpr std::array<std::string_view, 6> texts = {"2", "2", "3", "3", "21", "29.7"};
    state.chrome.page_dialog =
        with_texts(ui::custom_page_group({2.0, 2.0, 3.0, 3.0, 21.0, 29.7}, separator), texts);
    focus(WidgetKind::PageCustomField, WidgetKind::PageCustomOk, WidgetKind::PageCustomCancel);
    return true;
  }
  if (kind == "tabs") {
    ui::TabsDialogState dialog;
    dialog.rows = {{720.0f, ui::TabKind::Left, 0}, {1440.0f, ui::TabKind::Left, 0}};
    state.tabs_dialog = std::move(dialog);
    state.chrome.tabs_dialog_open = true;
    // Here "cancel" focuses the Remove button, and no action focuses the tab kind. All three are
    // plain ids, so the focus helper above does not fit.
    const WidgetKind chosen = action == "ok"       ? WidgetKind::TabsDialogOk
                              : action == "cancel" ? WidgetKind::TabsDialogRemove
                                                   : WidgetKind::TabsDialogKind;
    state.chrome.focus = WidgetId::plain(chosen);
    return true;
  }
  fmt::print(stderr, "--dialog {}: không hợp lệ (demo|para|page|tabs[:ok|:cancel])\n", value);
  return false;
}

// The canvas and a blank page in the document area.
void paint_paper(render::Pixmap& pixmap, const Rect& area, const dozu_du::Theme& theme) {
  const render::CairoContext context = pixmap.context();
  cairo_t* cr = context.get();
  const float width = area.x1 - area.x0;
  render::set_source(cr, velm_base::to_float(theme.color(ThemeToken::DocumentCanvas)));
  cairo_rectangle(cr, area.x0, area.y0, width, area.y1 - area.y0);
  cairo_fill(cr);
  // The page leaves 12% free on each side: an area 1000 wide gives a page from 120, 760 wide.
  // ui_png_run uses the same 0.12, 0.76 and 24 for the ruler, so a change here must be made there
  // too.
  const double left = area.x0 + 0.12 * width;
  const double page_width = std::max(0.0, 0.76 * width);
  const double top = area.y0 + 24.0;
  // An area lower than the 24 top margin would give a negative height; it is held at zero.
  const double height = std::max(0.0, static_cast<double>(area.y1) - top);
  render::set_source(cr, velm_base::to_float(theme.color(ThemeToken::DocumentPage)));
  cairo_rectangle(cr, left, top, page_width, height);
  cairo_fill(cr);
  render::set_source(cr, velm_base::to_float(theme.color(ThemeToken::DocumentPageBorder)));
  cairo_set_line_width(cr, 1.0);
  // Half a pixel in puts the one-pixel line on whole pixels instead of smearing it over two. The
  // side is one shorter so the line stays inside the page.
  cairo_rectangle(cr, left + 0.5, top + 0.5, std::max(0.0, page_width - 1.0), std::max(0.0, height - 1.0));
  cairo_stroke(cr);
}

// The panel after a real search over a document: PATH, PATH|NEEDLE or
// PATH|NEEDLE|end (the result list scrolled to its end).
std::optional<ui::FindPanelState> find_doc_panel(std::string_view request) {
  std::vector<std::string_view> pieces;
  // Empty pieces are kept, which makes "a.docx|" differ from "a.docx": the first searches for an
  // empty needle, the second for the default one.
  for (std::size_t start = 0;;) {
    const std::size_t bar = request.find('|', start);
    pieces.push_back(
        request.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  const std::string path(pieces[0]);
  const std::string needle(pieces.size() > 1 ? pieces[1] : std::string_view("và"));
  const bool to_end = pieces.size() > 2 && pieces[2] == "end";
  // A document that does not open costs only the panel: the scene goes on without it.
  const std::unique_ptr<doc_state::DocState> doc = oracles::load_and_layout(path, "find-doc");
  if (!doc) {
    fmt::print(stderr, "--find-doc: không mở được {}\n", path);
    return std::nullopt;
  }
  ui::FindPanelState panel = ui::find_panel_state_new();
  panel.find_edit = dedi_rareravu::textline_new(needle);
  velm_find::FindQuery query;
  query.needle = needle;
  // The search takes the panel and hands back another, so the replacement text, focus and scroll
  // are set afterwards on the returned one.
  panel = shell::find_host_search(panel, *doc, query, ui::FindScope::All, std::nullopt).panel;
  panel.replacement = "va";
  panel.replace_edit = dedi_rareravu::textline_new("va");
  panel.expanded = true;
  panel.focus = dozu_du::FindKind::FindField;
  // The height of the list is not known here, so the largest float asks for the far end.
  if (to_end) panel.scroll = std::numeric_limits<float>::max();
  // Goes to stderr so that stdout holds just the result line of the picture.
  fmt::print(stderr, "--find-doc {}: needle {} · {} kết quả · {} nhóm trang{}\n", path, needle, panel.total,
             panel.groups->size(), to_end ? " · cuộn tới đáy" : "");
  return panel;
}

// Lowers the name and drops dashes and underscores, so "Margin-L" and "margin_l" both become
// "marginl". An unknown name or a handle this ruler lacks prints a message and starts no drag.
void start_ruler_drag(ui::UiState& state, const ui::RulerGeometry& ruler, std::string_view name) {
  std::string key;
  for (const char c : name)
    if (c != '-' && c != '_') key.push_back(velm_base::ascii_lower(c));
  // A name's position is cast straight to RulerHandleKind, so this order has to follow the
  // enumerators.
  constexpr std::array<std::string_view, 8> kHandles = {"marginl",   "marginr", "margint",    "marginb",
                                                        "firstline", "hanging", "leftindent", "rightindent"};
  const auto found = std::ranges::find(kHandles, key);
  std::optional<float> from;
  dozu_du::RulerHandleKind kind = dozu_du::RulerHandleKind::MarginL;
  if (found != kHandles.end()) {
    kind = static_cast<dozu_du::RulerHandleKind>(found - kHandles.begin());
    from = ui::ruler_handle_exists(ruler, kind, 0);
  }
  if (!from) {
    fmt::print(stderr, "--drag {}: tên handle không hợp lệ hoặc không áp dụng ở R1\n", name);
    return;
  }
  // The dragged value lies 720 beyond the handle's own, so the picture shows it away from its
  // resting place.
  state.ruler_drag = ui::RulerDragView{{kind, 0}, *from + 720.0f};
  state.chrome.ruler_drag = true;
}

}  // namespace

// Spelling is forgiven as for the ruler handles: "Text-Color" is looked up as "textcolor". The two
// renderer preferences are tried first, then the tools by name. No match gives an empty result and
// no message.
std::optional<WidgetId> tooltip_target(std::string_view name) {
  std::string key;
  for (const char c : name)
    if (c != '-' && c != '_') key.push_back(velm_base::ascii_lower(c));
  if (key == "renderercpu") return WidgetId::pref({dozu_du::PrefKind::RendererCpu});
  if (key == "renderergpu") return WidgetId::pref({dozu_du::PrefKind::RendererGpu});
  // Casting the counter relies on the tool ids running from 0 without gaps.
  for (std::size_t i = 0; i < dozu_du::kToolIdCount; ++i) {
    const auto tool = static_cast<ToolId>(i);
    if (velm_base::ascii_lowered(dozu_du::tool_id_name(tool)) == key) return WidgetId::tool(tool);
  }
  return std::nullopt;
}

// Gives nothing for a bad panel name, a file that does not open, an unknown demonstration sheet or
// a bad context menu kind, each after a message. Other bad values are reported or ignored and a
// default is used, so a picture still comes out.
std::optional<UiPngScene> ui_png_scene(const UiPngOptions& options, float scale) {
  UiPngScene scene;
  ui::UiState& state = scene.ui;
  state = shell::ui_state_default();

  // 1. Scrollbars.
  dozu_du::ScrollerStyle scroller = dozu_du::ScrollerStyle::Overlay;
  if (options.scroller == "legacy") {
    scroller = dozu_du::ScrollerStyle::Legacy;
  } else if (options.scroller && *options.scroller != "overlay") {
    fmt::print(stderr, "--scroller không hợp lệ: {} (overlay|legacy) — dùng overlay\n", *options.scroller);
  }
  // 2. The start screen.
  const bool home = options.screen == "home" || options.screen == "prefs";
  // 3. The application.
  bool sheet_app = options.app == "sheet";
  // sheet_app is already false for an unknown name, so after the message the document application
  // is used.
  if (options.app != "document" && options.app != "sheet")
    fmt::print(stderr, "--app không hợp lệ: {} (document|sheet) — dùng document\n", options.app);
  const ui::AppProfile& profile = sheet_app ? shell::sheet_profile() : shell::document_profile();
  // 4. The palette.
  if (options.theme) {
    // Warnings from the theme file are printed but do not stop the picture. The file yields both
    // palettes, and any mode other than exactly "dark" takes the light one.
    dozu_du::ThemePair pair = dozu_du::theme_load_file(*options.theme);
    for (const dozu_du::ThemeWarning& warning : pair.warnings)
      fmt::print(stderr, "--theme {}: {}\n", *options.theme, dozu_du::theme_warning_detail(warning));
    scene.theme = options.mode == "dark" ? std::move(pair.dark) : std::move(pair.light);
  } else {
    scene.theme = mode_theme(options.mode);
  }
  // 5. The language.
  i18n::Lang lang = i18n::current_lang();
  // Any other value keeps the current language without a message.
  if (options.lang == "vi") lang = i18n::Lang::Vi;
  if (options.lang == "en") lang = i18n::Lang::En;
  scene.english = lang == i18n::Lang::En;
  const i18n::Strings& strings = i18n::strings_for(lang);
  // 6. The update panel.
  if (options.panel) {
    // Reads the language settled in step 5, since the notes are written in it.
    state.home.update_panel = update_panel_demo_state(*options.panel, scene.english);
    if (!state.home.update_panel) {
      fmt::print(stderr, "--panel không hợp lệ: {} (ready|whatsnew|about|installing)\n", *options.panel);
      return std::nullopt;
    }
    state.chrome.update_panel_open = true;
  }
  // 7. The find panel.
  if (options.find_doc) {
    state.find_panel = find_doc_panel(*options.find_doc);
  } else {
    state.find_panel = find_panel_demo(options.find_panel);
  }
  // The panel's own field takes the focus for now; a size combo or a dialog opened in a later step
  // takes it over.
  if (state.find_panel && state.find_panel->focus)
    state.chrome.focus = WidgetId::find({*state.find_panel->focus, 0});
  // 8. The spreadsheet screen.
  if (options.file) {
    // A real file wins over a demonstration sheet when both are given.
    auto opened = sheet::sheet_session_from_file(*options.file, scale);
    if (!opened) {
      fmt::print(stderr, "--file {}: {}\n", *options.file, sheet::display(opened.error()));
      return std::nullopt;
    }
    state.sheet_screen = std::make_shared<const sheet::SheetGridModel>(std::move(*opened));
  } else if (options.sheet) {
    std::optional<sheet::SheetGridModel> demo = sheet_demo_session(*options.sheet);
    if (!demo) {
      fmt::print(stderr, "--sheet không hợp lệ: {} ({})\n", *options.sheet, kSheetDemoNames);
      return std::nullopt;
    }
    state.sheet_screen = std::make_shared<const sheet::SheetGridModel>(std::move(*demo));
  }
  // 9. The context menu's kind.
  bool in_cell = false;
  bool read_only = false;
  if (options.context_menu) {
    const std::string_view kind = *options.context_menu;
    // The whole set is checked here, but the two field kinds are only acted on in step 19, once
    // the facts are being filled.
    if (kind != "outside" && kind != "cell" && kind != "readonly" && kind != "field" && kind != "field-sel") {
      fmt::print(stderr, "--context-menu không hợp lệ: {} (outside|cell|readonly|field|field-sel)\n", kind);
      return std::nullopt;
    }
    in_cell = kind == "cell";
    read_only = kind == "readonly";
  }
  // 10. The document's status.
  state.chrome.home_screen = home;
  // Only the document application away from its start screen gets an open document. Step 19 takes
  // this back if a sheet turns out to be loaded.
  if (!home && !sheet_app) {
    state.document_open = true;
    state.page = ui::PageInfo{3, 12};
    state.doc_name = ui::DocName{"bao-cao.docx", true};
    state.zoom_percent = 100;
    state.combo.zoom_percent = 100;
    // A read-only document cannot have unsaved changes, so the two flags are opposites.
    state.modified = !read_only;
    state.read_only = read_only;
  }
  // 11. The start screen's lists.
  const ui::HomeScreenState lists = home_lists(options, sheet_app, profile, strings);
  fill_home_view(state, lists, sheet_app);
  state.start_lists = std::make_shared<const ui::HomeScreenState>(lists);
  // 12. The toolbar and the fonts.
  if (!home && !sheet_app) state.toolbar = toolbar_snapshot();
  state.font_families = std::make_shared<const std::vector<std::string>>(kFonts.begin(), kFonts.end());
  // The combo holds a copy of its own beside the shared list, so both must be filled from the same
  // names.
  state.combo.fonts = *state.font_families;
  state.lang = lang;
  state.combo.english = scene.english;
  // Has to come before the combo step, which may switch the caret off; set later, it would undo
  // "size-caret-off".
  state.caret_shown = true;
  // 13. The combo.
  if (options.combo) open_combo(state, *options.combo, scene.english);
  // 14. The colour themes' names.
  {
    const std::optional<std::filesystem::path> dir = app_state::state_dir();
    // Without a state folder the registry is given an empty path instead of a themes folder.
    const dozu_du::ThemeRegistry registry =
        dozu_du::theme_registry_load(dir ? *dir / "themes" : std::filesystem::path{});
    std::vector<std::string> names;
    for (const dozu_du::ThemeFamily& family : registry.families) names.push_back(family.display_name);
    state.theme_names = std::make_shared<const std::vector<std::string>>(std::move(names));
    state.combo.theme_names = *state.theme_names;
  }
  state.profile = &profile;
  // 15. The menu.
  if (options.menu) open_menu_path(state, *options.menu, sheet_app ? ui::sheet_menu_bar() : ui::menu_bar());
  // 16. The sidebars.
  const bool left = options.sidebar == "left" || options.sidebar == "both" || state.find_panel.has_value();
  const bool right = options.sidebar == "right" || options.sidebar == "both";
  state.left = {280.0f, left};
  state.right = {280.0f, right};
  // A find panel opens the left sidebar whatever --sidebar says, and the tab must be switched with
  // it for the panel to show.
  if (state.find_panel) state.left_tab = 2;
  // 17. The tooltip.
  if (options.tooltip) {
    // The target is set as hovered too, as if the pointer rested on it. An unknown name clears
    // both.
    state.hovered = tooltip_target(*options.tooltip);
    state.tooltip_target = state.hovered;
  }
  // 18. The toast.
  if (options.toast == "success") {
    // The flag after the text marks an error: false here, true for the failed deletion below.
    state.chrome.notices.push_back({strings.save.saved, false});
  } else if (options.toast == "error") {
    state.chrome.notices.push_back(
        {i18n::fill_template(strings.ui.recent_delete_failed_toast, {{"name", "bao-cao-quy-4.docx"}}), true});
  } else if (options.toast) {
    fmt::print(stderr, "--toast không hợp lệ: {} (success|error)\n", *options.toast);
  }
  // 19. The rest of the state.
  state.ruler_visible = options.ruler;
  state.scroller = scroller;
  if (options.recent_menu) state.chrome.recent_menu = *options.recent_menu;
  if (state.document_open) {
    state.facts.document = read_only ? ui::DocumentState::ReadOnly : ui::DocumentState::Editable;
    // Both flags come from the same kind, so a cell menu always belongs to an editable document.
    if (in_cell && !read_only) {
      state.facts.caret_in_table = true;
      state.facts.cells_mergeable = true;
      state.facts.cell_splittable = true;
    }
  }
  if (options.context_menu && (*options.context_menu == "field" || *options.context_menu == "field-sel")) {
    // One value drives all four facts: "field" turns them all off and "field-sel" turns them all
    // on.
    const bool on = *options.context_menu == "field-sel";
    state.facts.field = ui::FieldFacts{on, on, on, on};
  }
  // A loaded sheet overrides the document set up in step 10, even under --app document. The
  // spreadsheet application without a sheet falls back to its start screen.
  if (sheet_app || state.sheet_screen) {
    state.workbook_open = state.sheet_screen != nullptr;
    state.document_open = false;
    state.chrome.home_screen = state.sheet_screen == nullptr;
  }
  // 22. Both document scrollbars.
  if (!home && !sheet_app && !state.sheet_screen) {
    const auto w = static_cast<float>(options.width);
    const auto h = static_cast<float>(options.height);
    // For 1280×800 these are 3200, 1792, 128 and 480. The first two exceed the window, so both
    // bars have something to scroll, and the other two keep them off their starting ends.
    state.scroll = ui::ScrollExtents{4.0f * h, 1.4f * w, 0.1f * w, 0.6f * h};
    // Overlay scrollbars show only while the view is being scrolled.
    state.recently_scrolled = true;
  }
  // 23. The context menu opens in the middle of the document area.
  if (options.context_menu && state.document_open) {
    state.context_menu.open = true;
    state.context_menu.text_field = *options.context_menu == "field" || *options.context_menu == "field-sel";
    state.chrome.context_menu_open = true;
  }
  // 24. The dialog.
  if (options.dialog) open_dialog(state, *options.dialog);
  return scene;
}

// Gives the exit code: 0 once the file is written, 1 for any failure. Each failure has already
// printed its own message.
std::uint8_t ui_png_run(const UiPngOptions& options, float scale) {
  std::optional<UiPngScene> scene = ui_png_scene(options, scale);
  if (!scene) return 1;
  // 20. Both sides are checked before anything is allocated.
  if (options.width == 0 || options.height == 0 || options.width > kMaxUiPngWidth ||
      options.width > render::kMaxPixmapSide || options.height > render::kMaxPixmapSide) {
    fmt::print(stderr, "cỡ ảnh không hợp lệ: {}×{}\n", options.width, options.height);
    return 1;
  }
  auto pixmap = render::Pixmap::create(options.width, options.height);
  if (!pixmap) {
    fmt::print(stderr, "không ghi được {}: {}\n", options.out, render::display(pixmap.error()));
    return 1;
  }
  const ui::painter::Painter painter(scene->theme, scale);
  const Rect window{0.0f, 0.0f, static_cast<float>(options.width), static_cast<float>(options.height)};
  ui::UiState& state = scene->ui;
  // 21. The ruler over a demonstration A4 page, with a handle being dragged.
  if (options.ruler && state.document_open) {
    // The viewport is measured from the finished state, sidebars included, which is why the ruler
    // is made here and not in the scene.
    const Rect area = ui::document_viewport_rect(state, window, painter);
    const float width = area.x1 - area.x0;
    ui::RulerGeometry ruler;
    ruler.section = ui::RulerPageBox{};
    ruler.pages = {ui::RulerPage{ruler.section, 0, area.y0 + 24.0f}};
    ruler.marks = ui::RulerParaMarks{};
    // The page must be as wide as the one paint_paper draws: 76% of the area divided by the
    // section's own width gives the zoom.
    ruler.zoom = std::max(0.0f, 0.76f * width) / ruler.section.width;
    ruler.page_left = area.x0 + 0.12f * width;
    // Must run before the ruler is moved into the state on the next line. A drag without --ruler
    // or an open document is ignored.
    if (options.drag) start_ruler_drag(state, ruler, *options.drag);
    state.ruler = std::move(ruler);
  }
  if (state.context_menu.open) {
    // Half the sum of the edges is the middle of the area, with its offset from the window's
    // corner included.
    const Rect area = ui::document_viewport_rect(state, window, painter);
    state.context_menu.x = (area.x0 + area.x1) / 2.0f;
    state.context_menu.y = (area.y0 + area.y1) / 2.0f;
  }
  // 25. The chrome, or the spreadsheet screen with it.
  dozu_du::Frame frame;
  if (state.sheet_screen) {
    frame = dozu_du::frame_start(std::nullopt);
    // The input points back at the scene's state, which outlives this call because the scene is
    // held by this function.
    const sheet::SheetScreenInput input{*state.sheet_screen,
                                        state.hovered,
                                        state.chrome.focus,
                                        scene->english,
                                        true,
                                        state.scroller == dozu_du::ScrollerStyle::Legacy,
                                        false,
                                        &state};
    sheet::paint_sheet_screen(frame, input, window, painter);
  } else {
    frame = ui::paint_chrome(state, window, painter);
  }
  {
    // The cairo context lives in a block of its own, so it is released before the next painter
    // draws on the same pixmap.
    const render::CairoContext cr = pixmap->context();
    render::paint_frame_cpu(dozu_du::frame_base_commands(frame), cr.get(), painter);
  }
  // 26. The document area's content.
  const Rect area = frame.content_area;
  bool page_drawn = false;
  // The blank page is a fallback: it is drawn when no cell document was asked for or when that one
  // could not be drawn.
  if (options.cell_doc)
    page_drawn = render_cell_doc(*options.cell_doc, *pixmap, area, scene->theme, options.dark_paper);
  if (!page_drawn && options.paper) paint_paper(*pixmap, area, scene->theme);
  // 27. The overlay.
  {
    const render::CairoContext cr = pixmap->context();
    // Painted last so that the overlay covers the document's content, which would otherwise hide
    // it.
    render::paint_frame_cpu(dozu_du::frame_overlay_commands(frame), cr.get(), painter);
  }
  // 28. The file.
  if (auto written = render::write_png(options.out, *pixmap); !written) {
    fmt::print(stderr, "không ghi được {}: {}\n", options.out, render::display(written.error()));
    return 1;
  }
  // The rectangle is printed as left, top, then width×height, not as two corners. The mode is
  // repeated as given, while the language is the one settled on.
  fmt::print("UI-PNG {} — {}/{} {}×{}, content Rect({}, {}, {}×{})\n", options.out, options.mode,
             scene->english ? "en" : "vi", options.width, options.height, area.x0, area.y0, area.x1 - area.x0,
             area.y1 - area.y0);
  return 0;
}

}  // namespace viewer::ui_oracle
