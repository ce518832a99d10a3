/*
 * Turns keys, text, pointer, wheel and commands into changes of the open sheet session: selection,
 * scroll, zoom, tabs, the cell editor and the workbook itself. A plain key goes to the open editor
 * first and on to the grid if the editor leaves it. A change to the workbook follows one path:
 * release_workbook, the workbook_unshared check, the edit, then rebuild_sheet_grid, which must run
 * even when the edit is refused. The scroll in session.view is the lasting one; the geometry's
 * copy is set from it before scrolling and read back after.
 */
#include "viewer/sheet/input.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>
#include <zuzi_dez/calc/parser.hpp>
#include <zuzi_dez/edit.hpp>

#include "app_state/journal.hpp"

#include "velm_base/utf8.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::sheet {

namespace {

using dozu_du::WidgetKind;
namespace fe = dozu_du::formula_event;
namespace fm = dozu_du::formula_mode;

constexpr std::uint32_t kLastCol = dozu_du::kGridColumns - 1;
constexpr std::uint32_t kLastRow = dozu_du::kGridRows - 1;
constexpr float kWheelLine = 48.0f;

// The C0 controls, DEL and the C1 controls, so tabs and line breaks never reach a cell through
// typing.
bool is_dropped_char(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Malformed UTF-8 is skipped one byte at a time until decoding works again, so the result is well
// formed. It can be empty although the input was not, which callers test for.
std::string filter_typed(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = velm_base::decode_utf8_at(text, at);
    if (!decoded) {
      ++at;
      continue;
    }
    if (!is_dropped_char(decoded->value)) velm_base::append_utf8(out, decoded->value);
    at += decoded->length;
  }
  return out;
}

// Walks forward because UTF-8 is decoded from the lead byte. Returns 0 for empty text, and the
// last good character if a malformed byte comes up.
char32_t last_char(std::string_view text) {
  char32_t last = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = velm_base::decode_utf8_at(text, at);
    if (!decoded) break;
    last = decoded->value;
    at += decoded->length;
  }
  return last;
}

// Characters after which a cell reference may follow. The equals sign is left out because callers
// handle it first, and a closing bracket because no reference can follow it. The 0 that last_char
// gives for empty text is not found either.
bool is_pick_operator(char32_t c) {
  constexpr std::u32string_view kOperators = U"&(*+,-/;<>^";
  return kOperators.find(c) != std::u32string_view::npos;
}

bool field_picking(const dozu_du::FormulaFieldState& field) {
  return std::holds_alternative<fm::Picking>(field.mode);
}

// The model stops holding the workbook, so that the session's reference is
// the only one when a change is about to be made.
void release_workbook(SheetSession& session) {
  // A changed copy is swapped in instead of emptying the model in place, so another holder of the
  // old model still sees its cells. Until rebuild_sheet_grid runs, the session's grid has an empty
  // cell source, so each caller rebuilds on success and on failure.
  auto empty = std::make_shared<SheetGridModel>(session.grid ? *session.grid : SheetGridModel{});
  empty->cells.source = OwnedCells{};
  session.grid = std::move(empty);
}

// The edits change the workbook in place, so the session must be its single owner. An old grid
// model still held elsewhere keeps its reference and makes this false. Call it after
// release_workbook, as the session's own grid counts too.
bool workbook_unshared(const SheetSession& session) { return session.load.workbook.use_count() == 1; }

zuzi_dez::WorkbookError shared_error() {
  return zuzi_dez::WorkbookError::SaveRefused{"workbook is shared; cannot edit"};
}

// A view index past the end falls back to the first sheet. With no sheets at all the result is
// still 0, so code that indexes with it needs at least one sheet.
std::size_t active_sheet(const SheetSession& session) {
  const std::size_t count = session.load.workbook->sheets.size();
  return session.view.sheet < count ? static_cast<std::size_t>(session.view.sheet) : 0;
}

// The number of tabs that fitted is learned from what was painted, not worked out. Before a first
// frame there are none, and the count is lifted to 1 so the tab strip never works with a width of
// zero tabs; the upper bound keeps the cast in range.
std::uint16_t tab_regions(const SheetFrameFacts& frame) {
  std::size_t count = 0;
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id.kind() == WidgetKind::SheetTab &&
        region.id.sheet_tab_id().kind == dozu_du::SheetTabKind::Tab) {
      ++count;
    }
  }
  return static_cast<std::uint16_t>(std::clamp<std::size_t>(count, 1, 65535));
}

std::pair<std::int64_t, std::int64_t> step_of(MoveDir move) {
  switch (move) {
    case MoveDir::Stay:
      return {0, 0};
    case MoveDir::Down:
      return {0, 1};
    case MoveDir::Up:
      return {0, -1};
    case MoveDir::Right:
      return {1, 0};
    case MoveDir::Left:
      return {-1, 0};
  }
  return {0, 0};
}

// The cell `dc` columns and `dr` rows from `at` in the active sheet,
// counting only shown columns and rows: the cursor never lands in a hidden
// or filtered-out one, and stops at the last shown one before the grid's edge.
CellAddr step_shown(const SheetSession& session, CellAddr at, std::int64_t dc, std::int64_t dr) {
  return CellAddr{dozu_du::axis_step_shown(session.geometry.columns, at.col, dc),
                  dozu_du::axis_step_shown(session.geometry.rows, at.row, dr)};
}

// Drops the outcome that comes with the new field state. A commit needs that outcome, so
// commit_cell_edit calls formula_field_update itself.
void send_field_event(CellEditor& editor, const dozu_du::FormulaFieldEvent& event) {
  editor.field = dozu_du::formula_field_update(std::move(editor.field), event).first;
}

void after_editor_change(SheetApp& app, SheetHost& host) {
  rebuild_sheet_grid(*app.session);
  host.restart_caret_blink();
  host.request_redraw();
}

// Edits a copy of the line and hands it back through apply_editor_line, which also rebuilds the
// grid. The edit is a plain function pointer, so the lambdas passed in cannot capture; what they
// need from the keyboard comes through Mods. The result is true even when nothing changed, because
// the key still belongs to the editor.
bool edit_line_of_editor(SheetApp& app, SheetHost& host,
                         void (*edit)(dedi_rareravu::LineEdit&, const Mods&)) {
  dedi_rareravu::LineEdit line = app.session->editor->field.edit;
  edit(line, app.mods);
  apply_editor_line(app, std::move(line));
  host.restart_caret_blink();
  host.request_redraw();
  return true;
}

// Keys the open editor takes; none for the ones that fall through to the grid.
std::optional<bool> editor_key(SheetApp& app, SheetHost& host, SheetKey key, std::string_view text) {
  // Enter, Tab and Escape can close the editor, so session.editor must not be used after those
  // calls. That is why caret_mode is copied out here.
  SheetSession& session = *app.session;
  const bool caret_mode = session.editor->caret_mode;
  const bool shift = app.mods.shift;
  using dedi_rareravu::CaretMove;
  switch (key) {
    case SheetKey::Enter:
      commit_cell_edit(app, host, shift ? MoveDir::Up : MoveDir::Down);
      return true;
    case SheetKey::Tab:
      commit_cell_edit(app, host, shift ? MoveDir::Left : MoveDir::Right);
      return true;
    case SheetKey::Space:
      editor_insert_text(app, host, " ");
      return true;
    case SheetKey::ArrowDown:
      // Arrows have two meanings: in an editor opened by typing they commit and move on, and in
      // one opened with F2 they move the caret. The comma expression reports the key as taken even
      // when the commit is refused.
      if (!caret_mode) return commit_cell_edit(app, host, MoveDir::Down), true;
      return edit_line_of_editor(app, host, [](auto& l, const Mods& m) {
        dedi_rareravu::textline_move_caret(l, CaretMove::End, m.shift);
      });
    case SheetKey::ArrowUp:
      if (!caret_mode) return commit_cell_edit(app, host, MoveDir::Up), true;
      return edit_line_of_editor(app, host, [](auto& l, const Mods& m) {
        dedi_rareravu::textline_move_caret(l, CaretMove::Home, m.shift);
      });
    case SheetKey::ArrowLeft:
      if (!caret_mode) return commit_cell_edit(app, host, MoveDir::Left), true;
      return edit_line_of_editor(app, host, [](auto& l, const Mods& m) {
        dedi_rareravu::textline_move_caret(l, m.alt ? CaretMove::WordLeft : CaretMove::Left, m.shift);
      });
    case SheetKey::ArrowRight:
      if (!caret_mode) return commit_cell_edit(app, host, MoveDir::Right), true;
      return edit_line_of_editor(app, host, [](auto& l, const Mods& m) {
        dedi_rareravu::textline_move_caret(l, m.alt ? CaretMove::WordRight : CaretMove::Right, m.shift);
      });
    case SheetKey::End:
      return edit_line_of_editor(app, host, [](auto& l, const Mods& m) {
        dedi_rareravu::textline_move_caret(l, CaretMove::End, m.shift);
      });
    case SheetKey::Home:
      return edit_line_of_editor(app, host, [](auto& l, const Mods& m) {
        dedi_rareravu::textline_move_caret(l, CaretMove::Home, m.shift);
      });
    case SheetKey::Backspace:
      return edit_line_of_editor(
          app, host, [](auto& l, const Mods& m) { dedi_rareravu::textline_delete_backward(l, m.alt); });
    case SheetKey::Delete:
      return edit_line_of_editor(
          app, host, [](auto& l, const Mods& m) { dedi_rareravu::textline_delete_forward(l, m.alt); });
    case SheetKey::Escape:
      cancel_cell_edit(app, host);
      return true;
    case SheetKey::Character:
      if (!text.empty()) {
        editor_insert_text(app, host, text);
        return true;
      }
      // A character key without text is left to grid_key, which finds nothing to type and reports
      // it as not taken.
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool grid_key(SheetApp& app, SheetHost& host, SheetKey key, std::string_view text) {
  SheetSession& session = *app.session;
  // Ctrl with a page key changes the sheet and counts as taken on the first and last sheet too,
  // where nothing happens. Other Ctrl combinations are left to the caller, so they never type into
  // a cell.
  if (app.mods.ctrl && !app.mods.super) {
    const std::size_t sheet = active_sheet(session);
    const std::size_t count = session.load.workbook->sheets.size();
    if (key == SheetKey::PageDown) {
      if (sheet + 1 < count) switch_sheet(app, host, sheet + 1);
      return true;
    }
    if (key == SheetKey::PageUp) {
      if (sheet > 0) switch_sheet(app, host, sheet - 1);
      return true;
    }
    return false;
  }
  if (app.mods.super) return false;
  // Shift with a movement key moves the range's far corner instead.
  const bool extend = app.mods.shift && key != SheetKey::Enter && key != SheetKey::Tab;
  // An extended move starts from the far corner, or from the active cell when there is no range
  // yet. The active cell stays where it is, so repeated Shift moves grow or shrink the same range.
  const CellAddr at = extend ? session.view.range_end.value_or(session.view.active) : session.view.active;
  const auto go = [&](std::int64_t dc, std::int64_t dr) {
    const CellAddr to = step_shown(session, at, dc, dr);
    if (extend) {
      extend_selection(app, to.col, to.row);
    } else {
      set_active_cell(app, to.col, to.row);
    }
    host.request_redraw();
    return true;
  };
  switch (key) {
    case SheetKey::Enter:
    case SheetKey::ArrowDown:
      return go(0, 1);
    case SheetKey::Tab:
    case SheetKey::ArrowRight:
      return go(1, 0);
    case SheetKey::ArrowLeft:
      return go(-1, 0);
    case SheetKey::ArrowUp:
      return go(0, -1);
    case SheetKey::Home:
      // At most at.col shown columns lie to the left, so this many steps reach the first shown one
      // even when column 0 is hidden.
      return go(-static_cast<std::int64_t>(at.col), 0);
    case SheetKey::PageDown:
      return go(0, kPageRows);
    case SheetKey::PageUp:
      return go(0, -static_cast<std::int64_t>(kPageRows));
    case SheetKey::Space:
      // Space arrives as a key of its own, so its text is supplied here. Without caret mode the
      // editor starts empty, which makes the space replace the cell's content.
      return start_cell_edit(app, host, false, " ");
    case SheetKey::Backspace:
    case SheetKey::Delete:
      return clear_active_cell(app, host);
    case SheetKey::Escape:
      return true;
    case SheetKey::F2:
      return start_cell_edit(app, host, true, {});
    default:
      break;
  }
  // Filtered first so that a key giving only control characters does not open an empty editor. The
  // unfiltered text is passed on because editor_insert_text filters it again.
  if (filter_typed(text).empty()) return false;
  return start_cell_edit(app, host, false, text);
}

void reveal_active(SheetApp& app) {
  SheetSession& session = *app.session;
  // Without a painted frame the size of the cells area is unknown, so the scroll is left alone.
  if (!app.last_frame.grid_viewport) return;
  const CellAddr cell = session.view.active;
  if (cell.col >= session.geometry.columns.count || cell.row >= session.geometry.rows.count) return;
  // The geometry's scroll may be out of date, so it is loaded from the view before the move and
  // stored back after. The grid is not rebuilt here; callers do that afterwards, so that the model
  // gets the new scroll.
  session.geometry.scroll_x = session.view.scroll_x;
  session.geometry.scroll_y = session.view.scroll_y;
  dozu_du::grid_scroll_to_cell(session.geometry, *app.last_frame.grid_viewport, cell.col, cell.row);
  session.view.scroll_x = session.geometry.scroll_x;
  session.view.scroll_y = session.geometry.scroll_y;
}

}  // namespace

// None means either that the edit is no formula or that the formula parses. The check does not
// stop the edit: commit_cell_edit stores the formula anyway and shows this text as the reason for
// the lack of a result.
std::optional<std::string> formula_parse_failure(const zuzi_dez::CellEdit& edit) {
  const auto* formula = edit.get_if<zuzi_dez::CellEdit::Formula>();
  if (formula == nullptr) return std::nullopt;
  const auto parsed = zuzi_dez::calc::parse_formula(formula->text);
  if (parsed) return std::nullopt;
  return zuzi_dez::calc::describe(parsed.error());
}

std::string cell_edit_error_text(const zuzi_dez::WorkbookError& error) {
  const i18n::ErrMsg& err = i18n::strings_for(i18n::current_lang()).err;
  using Kind = zuzi_dez::WorkbookErrorKind;
  // The kinds without a text of their own are listed instead of caught by a default, so a compiler
  // can warn when a new kind is not handled here.
  switch (error.kind()) {
    case Kind::Opc:
      return error.get_if<zuzi_dez::WorkbookError::Opc>()->encrypted ? err.encrypted : err.sheet_zip_broken;
    case Kind::NotAWorkbook:
      return err.not_a_workbook;
    case Kind::TooLarge:
      return err.sheet_too_complex;
    case Kind::SaveRefused:
      return err.save_refused;
    case Kind::Xml:
    case Kind::NoSuchSheet:
    case Kind::OutsideGrid:
    case Kind::BadXmlChar:
    case Kind::Internal:
      break;
  }
  return err.sheet_xml_invalid;
}

// Clamps to the grid but, unlike step_shown, does not skip hidden cells. Any range collapses to
// the one cell. The reveal comes before the rebuild because it can change the scroll the model is
// built with.
void set_active_cell(SheetApp& app, std::uint32_t col, std::uint32_t row) {
  if (!app.session) return;
  SheetSession& session = *app.session;
  session.view.active = CellAddr{std::min(col, kLastCol), std::min(row, kLastRow)};
  session.view.range_end.reset();
  reveal_active(app);
  rebuild_sheet_grid(session);
}

void extend_selection(SheetApp& app, std::uint32_t col, std::uint32_t row) {
  if (!app.session) return;
  SheetSession& session = *app.session;
  const CellAddr end{std::min(col, kLastCol), std::min(row, kLastRow)};
  // A range that ends on the active cell is stored as no range, so a single selected cell has one
  // form only.
  session.view.range_end = end == session.view.active ? std::nullopt : std::optional(end);
  rebuild_sheet_grid(session);
}

namespace {

// The axes built anew at the session's grid scale, the scroll moved by the
// scale's ratio so the same cells stay in view.
void rescale_axes(SheetSession& session, float ratio) {
  // Callers store the new zoom or scale in the session first, since the axes are built from it,
  // and pass new divided by old as the ratio. From 100 to 150 percent the ratio is 1.5, and a
  // scroll of 300 becomes 450.
  const std::size_t sheet = active_sheet(session);
  session.geometry = build_sheet_axes(*session.load.workbook, sheet, grid_scale(session));
  session.view.scroll_x *= ratio;
  session.view.scroll_y *= ratio;
  std::tie(session.content_width, session.content_height) =
      content_extent(*session.load.workbook, sheet, session.geometry);
  rebuild_sheet_grid(session);
}

bool apply_format(SheetApp& app, SheetHost& host, const zuzi_dez::CellFormatChange& change) {
  if (!app.session) return false;
  // Text being typed is committed first so that the format lands on a finished cell. If the commit
  // is refused, the editor is put back with its text and the format is not applied; the key or
  // click still counts as handled.
  if (app.session->editor && !commit_cell_edit(app, host, MoveDir::Stay, true)) return true;
  SheetSession& session = *app.session;
  const CellAddr first = session.view.active;
  const CellAddr last = session.view.range_end.value_or(first);
  release_workbook(session);
  std::expected<void, zuzi_dez::WorkbookError> applied =
      workbook_unshared(session)
          ? zuzi_dez::apply_cell_format(*session.load.workbook, active_sheet(session), {first.row, first.col},
                                        {last.row, last.col}, change)
          : std::unexpected(shared_error());
  rebuild_sheet_grid(session);
  if (!applied) host.show_error_toast(cell_edit_error_text(applied.error()));
  host.request_redraw();
  return true;
}

zuzi_dez::CellFont active_font(const SheetSession& session) {
  const zuzi_dez::Workbook& workbook = *session.load.workbook;
  // A cell that is not stored has no style of its own and reads as style 0.
  const auto cell = zuzi_dez::cell_at(workbook.sheets[active_sheet(session)], session.view.active.row,
                                      session.view.active.col);
  return zuzi_dez::font_for_xf(workbook.styles, cell ? cell->style : 0);
}

// A preset has either an id or a code. Codes are compared character by character in
// number_preset_of_style, so altering one makes cells formatted with the old code show as preset
// 0. A preset's position in the table is its number.
struct NumberPreset {
  std::optional<std::uint32_t> id;
  const char* code = nullptr;
};

// The menu's presets in its order: automatic, plain text, number, percent,
// scientific, currency, rounded currency, date, time, date and time.
constexpr std::array<NumberPreset, 10> kNumberPresets{{
    {0, nullptr},
    {49, nullptr},
    {4, nullptr},
    {10, nullptr},
    {11, nullptr},
    {std::nullopt, "#,##0.00\\ \"\u20ab\""},
    {std::nullopt, "#,##0\\ \"\u20ab\""},
    {14, nullptr},
    {20, nullptr},
    {22, nullptr},
}};

}  // namespace

bool sheet_toggle_bold(SheetApp& app, SheetHost& host) {
  if (!app.session) return false;
  // The active cell alone decides the direction: if it is bold, the whole range loses bold, and
  // otherwise the whole range becomes bold, however mixed it was.
  return apply_format(app, host, {.bold = !active_font(*app.session).bold});
}

bool sheet_toggle_italic(SheetApp& app, SheetHost& host) {
  if (!app.session) return false;
  return apply_format(app, host, {.italic = !active_font(*app.session).italic});
}

zuzi_dez::CellFormatChange number_format_change(std::uint8_t preset) {
  // A number past the table falls back to preset 0. Just one of the two fields is set: preset 2
  // sets the id 4, and preset 5 sets a code.
  const NumberPreset& chosen = kNumberPresets[preset < kNumberPresets.size() ? preset : 0];
  zuzi_dez::CellFormatChange change;
  if (chosen.code != nullptr) {
    change.number_format_code = chosen.code;
  } else {
    change.number_format_id = chosen.id;
  }
  return change;
}

std::uint8_t number_preset_of_style(const zuzi_dez::WorkbookStyles& styles, std::uint32_t style) {
  if (style >= styles.cell_formats.size()) return 0;
  const std::uint32_t id = styles.cell_formats[style].num_fmt_id;
  const auto custom = styles.custom_number_formats.find(id);
  for (std::size_t k = 0; k < kNumberPresets.size(); ++k) {
    const NumberPreset& preset = kNumberPresets[k];
    // An id found in the workbook's own formats is matched by its code alone, because such an id
    // is assigned per file. An id not found there is matched against the preset ids, so 14 gives
    // preset 7. What matches nothing is shown as preset 0.
    if (custom != styles.custom_number_formats.end()) {
      if (preset.code != nullptr && custom->second == preset.code) return static_cast<std::uint8_t>(k);
    } else if (preset.id == id) {
      return static_cast<std::uint8_t>(k);
    }
  }
  return 0;
}

std::uint8_t number_preset_of(const zuzi_dez::Workbook& workbook, std::size_t sheet, CellAddr cell) {
  if (sheet >= workbook.sheets.size()) return 0;
  const auto stored = zuzi_dez::cell_at(workbook.sheets[sheet], cell.row, cell.col);
  return stored ? number_preset_of_style(workbook.styles, stored->style) : 0;
}

bool sheet_set_number_format(SheetApp& app, SheetHost& host, std::uint8_t preset) {
  return apply_format(app, host, number_format_change(preset));
}

void set_sheet_zoom(SheetApp& app, SheetHost& host, std::uint32_t percent) {
  if (!app.session) return;
  SheetSession& session = *app.session;
  const std::uint32_t zoom = std::clamp(percent, kMinSheetZoom, kMaxSheetZoom);
  if (zoom == session.view.zoom_percent) return;
  // Taken before the new zoom is stored, as it needs the old one.
  const float ratio = static_cast<float>(zoom) / static_cast<float>(session.view.zoom_percent);
  session.view.zoom_percent = zoom;
  rescale_axes(session, ratio);
  host.request_redraw();
}

void step_sheet_zoom(SheetApp& app, SheetHost& host, bool in) {
  if (!app.session) return;
  const std::uint32_t now = app.session->view.zoom_percent;
  // Steps land on tens, as the control shows them.
  const std::uint32_t next = in ? (now / 10 + 1) * 10 : (now % 10 != 0 ? now / 10 * 10 : now - 10);
  set_sheet_zoom(app, host, next);
}

void switch_sheet(SheetApp& app, SheetHost& host, std::size_t index) {
  if (!app.session) return;
  // An open edit is dropped, not committed, and this happens even if the index then proves to be
  // out of range or the current sheet.
  cancel_cell_edit(app, host);
  SheetSession& session = *app.session;
  session.view.tab_visible = tab_regions(app.last_frame);
  const std::size_t count = session.load.workbook->sheets.size();
  if (index >= count || index == active_sheet(session)) return;
  const std::uint16_t wanted = static_cast<std::uint16_t>(std::min<std::size_t>(index, 65535));
  // The tab strip is asked where it would scroll to show the wanted tab, and only its scroll
  // position is kept. That relies on the tab count of the last frame, so tab_follow below lets
  // tab_strip_after_frame correct it once the new frame is painted.
  dozu_du::SheetTabsState tabs = sheet_tab_labels(session.load.workbook->sheets, active_sheet(session),
                                                  session.view.tab_first, session.view.tab_visible);
  tabs = dozu_du::sheet_tabs_update(std::move(tabs), dozu_du::tabs_event::Select{wanted}).first;
  session.view.tab_first = tabs.scroll;
  session.view.sheet = index;
  session.view.scroll_x = 0.0f;
  session.view.scroll_y = 0.0f;
  session.view.sheet_list_open = false;
  session.view.tab_follow = true;
  // The new axes come before the lines below, which both read them: the first shown cell depends
  // on hidden columns and rows, and the extent on all sizes.
  session.geometry = build_sheet_axes(*session.load.workbook, index, grid_scale(session));
  session.view.active = first_shown_cell(session.geometry);
  std::tie(session.content_width, session.content_height) =
      content_extent(*session.load.workbook, index, session.geometry);
  rebuild_sheet_grid(session);
  host.request_redraw();
}

void scroll_sheet_tabs(SheetApp& app, SheetHost& host, bool forward) {
  if (!app.session) return;
  SheetSession& session = *app.session;
  session.view.tab_visible = tab_regions(app.last_frame);
  dozu_du::SheetTabsState tabs = sheet_tab_labels(session.load.workbook->sheets, active_sheet(session),
                                                  session.view.tab_first, session.view.tab_visible);
  tabs = forward ? dozu_du::sheet_tabs_update(std::move(tabs), dozu_du::tabs_event::ScrollNext{}).first
                 : dozu_du::sheet_tabs_update(std::move(tabs), dozu_du::tabs_event::ScrollPrev{}).first;
  if (tabs.scroll == session.view.tab_first) return;
  session.view.tab_first = tabs.scroll;
  // Stops tab_strip_after_frame from pulling the strip back to the active sheet's tab after the
  // user has scrolled away from it.
  session.view.tab_follow = false;
  rebuild_sheet_grid(session);
  host.request_redraw();
}

void close_sheet_list(SheetApp& app, SheetHost& host) {
  if (!app.session || !app.session->view.sheet_list_open) return;
  app.session->view.sheet_list_open = false;
  rebuild_sheet_grid(*app.session);
  host.request_redraw();
}

// Returns false if an editor is already open, so a running edit is never replaced. In caret mode
// the field starts with the text of the formula line; otherwise it starts empty and the commit
// overwrites the cell.
bool start_cell_edit(SheetApp& app, SheetHost& host, bool caret_mode, std::string_view text) {
  if (!app.session || app.session->editor) return false;
  SheetSession& session = *app.session;
  const std::size_t count = session.load.workbook->sheets.size();
  CellEditor editor;
  editor.sheet = session.view.sheet < count ? static_cast<std::size_t>(session.view.sheet) : count - 1;
  editor.cell = session.view.active;
  editor.caret_mode = caret_mode;
  const std::string start = caret_mode && session.grid ? session.grid->formula.edit.text : std::string();
  editor.field = dozu_du::formula_field_new(start);
  send_field_event(editor, fe::BeginEdit{});
  session.editor = std::move(editor);
  rebuild_sheet_grid(session);
  // The editor has to be in the session by now, because editor_insert_text works on the session's
  // editor and not on the local one, which has been moved from.
  if (!text.empty()) editor_insert_text(app, host, text);
  host.restart_caret_blink();
  host.request_redraw();
  return true;
}

void editor_insert_text(SheetApp& app, SheetHost& host, std::string_view text) {
  if (!app.session || !app.session->editor) return;
  const std::string typed = filter_typed(text);
  if (typed.empty()) return;
  CellEditor& editor = *app.session->editor;
  const bool was_empty = editor.field.edit.text.empty();
  dedi_rareravu::LineEdit& line = editor.field.edit;
  const dedi_rareravu::CharSpan selection = line.selection();
  // Lifts any length limit on the line so that the typed text is not cut short.
  line.max_chars.reset();
  dedi_rareravu::textline_replace_range(line, selection.start, selection.end, typed);
  const char32_t last = last_char(typed);
  // The last character decides whether a click on a cell inserts a reference. An equals sign that
  // starts the formula begins picking, and a later one, as in "=A1=", arms it like an operator
  // does. After "=A1+" picking is armed; typing 5 next stops it, since the 5 has taken the
  // reference's place.
  if (last == U'=') {
    if (was_empty || typed.front() == '=') {
      send_field_event(editor, fe::BeginPick{});
    } else {
      send_field_event(editor, fe::ArmPick{});
    }
  } else if (is_pick_operator(last)) {
    send_field_event(editor, fe::ArmPick{});
  } else {
    send_field_event(editor, fe::StopPick{});
  }
  after_editor_change(app, host);
}

void apply_editor_line(SheetApp& app, dedi_rareravu::LineEdit line) {
  if (!app.session || !app.session->editor) return;
  app.session->editor->field.edit = std::move(line);
  rebuild_sheet_grid(*app.session);
}

void cancel_cell_edit(SheetApp& app, SheetHost& host) {
  if (!app.session) return;
  if (!app.session->editor) return;
  app.session->editor.reset();
  rebuild_sheet_grid(*app.session);
  host.request_redraw();
}

// True means the click was used as a reference in the formula. Otherwise any open edit is
// committed without moving, and false tells the caller to select the clicked cell itself.
bool editor_pick_cell(SheetApp& app, SheetHost& host, std::uint32_t col, std::uint32_t row) {
  if (!app.session || !app.session->editor) return false;
  CellEditor& editor = *app.session->editor;
  if (!field_picking(editor.field)) {
    commit_cell_edit(app, host, MoveDir::Stay);
    return false;
  }
  send_field_event(editor, fe::PickCell{CellAddr{col, row}});
  after_editor_change(app, host);
  return true;
}

bool commit_cell_edit(SheetApp& app, SheetHost& host, MoveDir move, bool keep_refused) {
  if (!app.session || !app.session->editor) return true;
  SheetSession& session = *app.session;
  CellEditor editor = std::move(*session.editor);
  session.editor.reset();
  // The next line moves the field out of the editor, so this copy keeps the sheet, the cell and
  // the text. The edit goes to the sheet it was started on, and a refused edit can be put back
  // whole.
  const CellEditor kept = editor;
  auto [field, outcome] = dozu_du::formula_field_update(std::move(editor.field), fe::Commit{});
  const auto* committed = std::get_if<dozu_du::formula_outcome::Committed>(&outcome);
  const std::string text = committed != nullptr ? committed->text : field.edit.text;

  // The marks follow the interface language at commit time: "3,14" is read as 3.14 in Vietnamese
  // and "3.14" in English.
  const NumberSeparators separators = typed_number_separators(i18n::current_lang() == i18n::Lang::En);
  zuzi_dez::CellEdit edit = zuzi_dez::parse_cell_input(text, separators.decimal, separators.group);
  // Both checks on the edit must come before apply_cell_edit, which takes it by move.
  const bool is_formula = edit.get_if<zuzi_dez::CellEdit::Formula>() != nullptr;
  const std::optional<std::string> unreadable = formula_parse_failure(edit);

  release_workbook(session);
  std::expected<void, zuzi_dez::WorkbookError> applied =
      workbook_unshared(session) ? zuzi_dez::apply_cell_edit(*session.load.workbook, kept.sheet,
                                                             kept.cell.row, kept.cell.col, std::move(edit))
                                 : std::unexpected(shared_error());
  if (!applied) {
    // Nothing was written and the cursor stays. The editor comes back only if the caller asked for
    // it; otherwise the typed text is gone.
    if (keep_refused) session.editor = kept;
    rebuild_sheet_grid(session);
    host.show_error_toast(cell_edit_error_text(applied.error()));
    host.request_redraw();
    return false;
  }
  const zuzi_dez::Workbook& workbook = *session.load.workbook;
  // The scrollable extent grows to the far edges of the edited cell, hence the + 1, and never
  // shrinks here. The geometry belongs to the active sheet, so an edit on another sheet must not
  // touch it.
  if (kept.sheet == active_sheet(session)) {
    session.content_width =
        std::max(session.content_width, dozu_du::axis_offset_of(session.geometry.columns, kept.cell.col + 1));
    session.content_height =
        std::max(session.content_height, dozu_du::axis_offset_of(session.geometry.rows, kept.cell.row + 1));
  }
  (void)workbook;
  // The count is only lifted off zero, so that recalculate_sheet below sees a workbook with
  // formulas; it is not raised further for each new formula.
  if (is_formula && session.load.formulas == 0) session.load.formulas = 1;
  rebuild_sheet_grid(session);
  recalculate_sheet(session);
  const auto [dc, dr] = step_of(move);
  // The move starts from the edited cell, not from the active one. The second rebuild is needed
  // because the cursor and possibly the scroll change after the first.
  session.view.active = step_shown(session, kept.cell, dc, dr);
  reveal_active(app);
  rebuild_sheet_grid(session);
  // The cell keeps the formula and shows no result; the notice says why.
  if (unreadable) {
    host.show_error_toast(i18n::fill_template(i18n::strings_for(i18n::current_lang()).err.formula_unreadable,
                                              {{"detail", *unreadable}}));
  }
  host.request_redraw();
  return true;
}

bool clear_active_cell(SheetApp& app, SheetHost& host) {
  if (!app.session) return false;
  SheetSession& session = *app.session;
  const std::size_t sheet = active_sheet(session);
  const CellAddr at = session.view.active;
  const bool stored = sheet < session.load.workbook->sheets.size() &&
                      session.load.workbook->sheets[sheet].cells.contains(zuzi_dez::CellKey{at.row, at.col});
  // A cell that is not stored has nothing to clear, so the workbook is neither released nor
  // edited. The key still counts as handled.
  if (stored) {
    release_workbook(session);
    auto applied = workbook_unshared(session)
                       ? zuzi_dez::apply_cell_edit(*session.load.workbook, sheet, at.row, at.col,
                                                   zuzi_dez::CellEdit::Empty{})
                       : std::expected<void, zuzi_dez::WorkbookError>(std::unexpected(shared_error()));
    rebuild_sheet_grid(session);
    if (applied) {
      recalculate_sheet(session);
    } else {
      host.show_error_toast(cell_edit_error_text(applied.error()));
    }
  }
  host.request_redraw();
  return true;
}

bool sheet_undo_redo(SheetApp& app, SheetHost& host, bool redo) {
  if (!app.session) return false;
  SheetSession& session = *app.session;
  release_workbook(session);
  if (workbook_unshared(session)) {
    zuzi_dez::Workbook& workbook = *session.load.workbook;
    if (redo) {
      zuzi_dez::redo_cell_edit(workbook);
    } else {
      zuzi_dez::undo_cell_edit(workbook);
    }
  }
  // Runs whether or not the workbook could be changed, because release_workbook has left the grid
  // without its cells.
  rebuild_sheet_grid(session);
  recalculate_sheet(session);
  host.request_redraw();
  return true;
}

bool sheet_key_press(SheetApp& app, SheetHost& host, SheetKey key, std::string_view text) {
  if (!app.session || host.modal_open()) return false;
  // Keys held with Ctrl or Super skip the editor and go straight to grid_key, so Ctrl with a page
  // key can change the sheet during an edit, and that drops the edit.
  if (app.session->editor && !app.mods.ctrl && !app.mods.super) {
    if (const std::optional<bool> taken = editor_key(app, host, key, text)) return *taken;
  }
  return grid_key(app, host, key, text);
}

bool sheet_pointer_event(SheetApp& app, SheetHost& host, float x, float y) {
  if (!app.session || app.last_frame.regions.empty()) return false;
  const dozu_du::HitRegion* hit = nullptr;
  // Searched from the back, so the region listed last wins where several overlap. The right and
  // bottom edges are excluded, which keeps a point on a shared border from belonging to two
  // neighbours, and an empty rectangle is never hit.
  for (auto it = app.last_frame.regions.rbegin(); it != app.last_frame.regions.rend(); ++it) {
    const dozu_du::Rect& r = it->rect;
    if (r.x1 > r.x0 && r.y1 > r.y0 && x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
      hit = &*it;
      break;
    }
  }
  if (hit == nullptr) return false;
  const dozu_du::WidgetId id = hit->id;
  switch (id.kind()) {
    case WidgetKind::Grid: {
      if (id.grid_hit().kind != dozu_du::GridHitKind::Cell) {
        host.report_not_in_build("sheet-interact");
        return true;
      }
      if (!app.last_frame.grid_viewport) return true;
      const auto cell =
          dozu_du::grid_hit_test(app.session->grid->geometry, *app.last_frame.grid_viewport, x, y);
      if (cell) {
        // While an editor is open, Shift is ignored and the click goes to editor_pick_cell, which
        // either inserts a reference or commits the edit.
        if (app.mods.shift && !app.session->editor) {
          extend_selection(app, cell->col, cell->row);
          host.request_redraw();
        } else if (!editor_pick_cell(app, host, cell->col, cell->row)) {
          set_active_cell(app, cell->col, cell->row);
          host.request_redraw();
        }
      }
      return true;
    }
    case WidgetKind::SheetTab: {
      const dozu_du::SheetTabId tab = id.sheet_tab_id();
      switch (tab.kind) {
        case dozu_du::SheetTabKind::Tab:
          switch_sheet(app, host, tab.index);
          break;
        case dozu_du::SheetTabKind::List:
          app.session->view.sheet_list_open = !app.session->view.sheet_list_open;
          rebuild_sheet_grid(*app.session);
          host.request_redraw();
          break;
        case dozu_du::SheetTabKind::Prev:
          scroll_sheet_tabs(app, host, false);
          break;
        case dozu_du::SheetTabKind::Next:
          scroll_sheet_tabs(app, host, true);
          break;
        case dozu_du::SheetTabKind::ListItem:
          // The list is closed first because switch_sheet returns early when the chosen sheet is
          // already active, and the list would then stay open.
          close_sheet_list(app, host);
          switch_sheet(app, host, tab.index);
          break;
        case dozu_du::SheetTabKind::Menu:
        case dozu_du::SheetTabKind::Add:
          host.report_not_in_build("sheet-interact");
          break;
      }
      return true;
    }
    case WidgetKind::Formula:
      host.report_not_in_build("sheet-interact");
      return true;
    default:
      return false;
  }
}

bool sheet_wheel_scroll(SheetApp& app, SheetHost& host, float dx, float dy, bool pixels) {
  if (!app.session) return false;
  if (app.last_frame.regions.empty() || !app.last_frame.grid_viewport) return true;
  SheetSession& session = *app.session;
  // Wheel input comes in lines or pixels, and its sign is opposite to the scroll offset's: one
  // line of +1 moves the offset by -48.
  const float move_x = pixels ? -dx : dx * -kWheelLine;
  const float move_y = pixels ? -dy : dy * -kWheelLine;
  session.geometry.scroll_x = session.view.scroll_x;
  session.geometry.scroll_y = session.view.scroll_y;
  dozu_du::grid_scroll_by(session.geometry, *app.last_frame.grid_viewport, move_x, move_y);
  // At the edge the offset does not change, so no redraw is asked for, but the event still counts
  // as handled.
  if (session.geometry.scroll_x == session.view.scroll_x &&
      session.geometry.scroll_y == session.view.scroll_y) {
    return true;
  }
  session.view.scroll_x = session.geometry.scroll_x;
  session.view.scroll_y = session.geometry.scroll_y;
  scroll_sheet_grid(session);
  host.request_redraw();
  return true;
}

bool sheet_text_input(SheetApp& app, SheetHost& host, const ui::ImeEvent& event) {
  if (!app.session) return false;
  if (!app.session->editor) {
    const std::string* text = nullptr;
    if (const auto* composition = std::get_if<ui::ImeComposition>(&event)) text = &composition->text;
    if (const auto* commit = std::get_if<ui::ImeCommit>(&event)) text = &commit->text;
    // The editor is opened without text because the event itself is applied to it just below;
    // passing the text here as well would insert it twice. Events that carry no text do not open
    // an editor.
    if (text == nullptr || text->empty() || !start_cell_edit(app, host, false, {})) return true;
  }
  CellEditor& editor = *app.session->editor;
  const std::string old_text = editor.field.edit.text;
  ui::TextEditResult result = ui::apply_text_edit(editor.field.edit, event);
  if (auto* edited = std::get_if<ui::TextEdited>(&result)) {
    const std::string new_text = edited->field.text;
    apply_editor_line(app, std::move(edited->field));
    // Only text added at the end can change the pick mode. An edit elsewhere in the line, or one
    // that shortens it, leaves the mode as it was.
    if (new_text.size() > old_text.size() && new_text.starts_with(old_text)) {
      const char32_t last = last_char(std::string_view(new_text).substr(old_text.size()));
      CellEditor& open = *app.session->editor;
      if (last == U'=') {
        send_field_event(open, fe::BeginPick{});
      } else if (is_pick_operator(last)) {
        send_field_event(open, fe::ArmPick{});
      } else {
        send_field_event(open, fe::StopPick{});
      }
    }
    // apply_editor_line rebuilt the grid before the pick events were sent, so it is built again
    // with the new mode.
    rebuild_sheet_grid(*app.session);
  }
  host.request_redraw();
  return true;
}

bool sheet_run_command(SheetApp& app, SheetHost& host, const keys::Command& command,
                       ui::Clipboard& clipboard) {
  if (!app.session || host.modal_open()) return false;
  // While an editor is open, undo and redo are offered to its text line and never reach the
  // workbook. A command the line recognises but that changes nothing is still taken.
  if (app.session->editor) {
    ui::TextEditResult result = ui::text_line_key(app.session->editor->field.edit, command, true, clipboard);
    if (auto* edited = std::get_if<ui::TextEdited>(&result)) {
      apply_editor_line(app, std::move(edited->field));
      host.request_redraw();
      return true;
    }
    if (std::holds_alternative<ui::TextUnchanged>(result)) {
      host.request_redraw();
      return true;
    }
    return false;
  }
  if (command.kind == keys::CommandKind::Undo) return sheet_undo_redo(app, host, false);
  if (command.kind == keys::CommandKind::Redo) return sheet_undo_redo(app, host, true);
  return false;
}

void sync_sheet_scale(SheetSession& session, float scale) {
  // The negated comparison is also true for NaN, so a NaN scale is dropped with the tiny changes.
  // Zero and negative scales are refused because the next call divides by the stored one.
  if (!(std::abs(scale - session.scale) >= 0.001f) || !(scale > 0.0f)) return;
  const float ratio = scale / session.scale;
  session.scale = scale;
  rescale_axes(session, ratio);
}

// Call this after each painted frame. It moves the strip until the active sheet's tab is among the
// painted ones, using the real number of tabs that fitted.
void tab_strip_after_frame(SheetApp& app, SheetHost& host) {
  if (!app.session) return;
  SheetSession& session = *app.session;
  SheetView& view = session.view;
  // The strip was scrolled since the position last noted here, so the painted regions may still
  // show the old one. The new position is noted and the measuring waits for the next call.
  if (view.tab_first != view.tab_first_drawn) {
    view.tab_first_drawn = view.tab_first;
    return;
  }
  view.tab_visible = tab_regions(app.last_frame);
  if (!view.tab_follow) return;
  const std::size_t sheet = active_sheet(session);
  for (const dozu_du::HitRegion& region : app.last_frame.regions) {
    if (region.id.kind() == WidgetKind::SheetTab &&
        region.id.sheet_tab_id().kind == dozu_du::SheetTabKind::Tab &&
        region.id.sheet_tab_id().index == sheet) {
      view.tab_follow = false;
      return;
    }
  }
  dozu_du::SheetTabsState tabs =
      sheet_tab_labels(session.load.workbook->sheets, sheet, view.tab_first, view.tab_visible);
  tabs = dozu_du::sheet_tabs_update(
             std::move(tabs),
             dozu_du::tabs_event::Select{static_cast<std::uint16_t>(std::min<std::size_t>(sheet, 65535))})
             .first;
  // The strip cannot get closer to the tab, so following ends; otherwise it would try again after
  // every frame.
  if (tabs.scroll == view.tab_first) {
    view.tab_follow = false;
    return;
  }
  view.tab_first = tabs.scroll;
  // Noting the position now lets the next call measure at once instead of waiting one more frame.
  view.tab_first_drawn = tabs.scroll;
  rebuild_sheet_grid(session);
  host.request_redraw();
}

void close_workbook_session(SheetApp& app, SheetHost& host) {
  cancel_cell_edit(app, host);
  if (!app.session) return;
  app.session.reset();
  // Clears the painted regions too, so that no later click is matched against the closed sheet.
  app.last_frame = {};
  host.close_overlays_and_notices();
  host.refresh_recent_files();
  app_state::log_event("close_workbook", nlohmann::json::object());
  host.request_redraw();
}

}  // namespace viewer::sheet
