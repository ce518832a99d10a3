/*
 * Keeps the find state of a window's chrome and turns presses, keys and text edits into changes of
 * it. A changed needle sets a deadline; find_idle_turn starts the search once that passes, and a
 * later turn applies the finished hits. Each search keeps its own copy of the query and scope plus
 * the document number, so results that no longer fit the open document are dropped or searched for
 * again. Typed text and keys work on a copy of the field, stored through edit_find_field, which
 * alone sets the deadline. A successful replacement ends with a new search, since the old hit
 * positions no longer hold.
 */
#include "viewer/shell/find_panel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <dozu_du/frame.hpp>
#include <dozu_du/text_field.hpp>
#include <velm_base/utf8.hpp>

#include "velm_layout/pagination.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/state_util.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/doc_layout_turn.hpp"
#include "viewer/shell/input_trace.hpp"
#include "viewer/shell/pointer.hpp"
#include "viewer/shell/relayout.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/focus.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::shell {

namespace {

namespace dr = dedi_rareravu;
using dozu_du::FindKind;
using dozu_du::WidgetId;

// Gives no number unless both the document and its view exist, so callers can compare the result
// to tell one open document from another.
std::optional<std::uint64_t> open_document_number(const DocSession& session) {
  if (!session.doc || !session.doc_view) return std::nullopt;
  return session.doc_view->document_number;
}

// Any kind other than ReplaceField yields the find field, so callers must pass one of the two
// field kinds. The reference points into the panel and changes the stored text directly.
dr::LineEdit& field_of(FindPanel& panel, FindKind field) {
  return field == FindKind::ReplaceField ? panel.view.replace_edit : panel.view.find_edit;
}

// Shared by the single and the replace-all action. Returns nothing when the document is missing or
// not editable, when no search has left hits, or when the replacement is refused; a refusal also
// puts up a notice.
std::optional<ReplaceTally> replace_hits(AppState& app, std::vector<velm_doc::FindHit> hits,
                                         const std::string& replacement, bool keep_case, bool with_headers) {
  FindPanel& panel = find_panel(app.chrome);
  if (!app.session.doc || !app.session.doc->editable() || !panel.hits) return std::nullopt;
  // Counted before the vector is moved from, because the report needs the number asked for.
  const std::size_t given = hits.size();
  // The hits carry the revision they were found at, not the document's current one, so that
  // replace_all can refuse positions belonging to older text.
  const velm_doc::FindResults results{std::move(hits), panel.hits->revision};
  std::optional<velm_find::FindQuery> query;
  // The query is passed only for a replace-all whose scope keeps headers and footers; replacing a
  // single hit hands over nothing but that body hit.
  if (with_headers && panel.view.scope != ui::FindScope::NoHeadersFooters) query = panel.view.query;
  const auto outcome = velm_doc::replace_all(*app.session.doc->doc, results, replacement, keep_case, query);
  if (!outcome) {
    const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
    switch (outcome.error()) {
      case velm_doc::ReplaceError::StaleRevision:
        app.chrome.notices = {strings.find.refused_stale};
        // The stored hits are out of date, so a new search starts and the user can try again on
        // fresh ones.
        run_find_now(app);
        break;
      case velm_doc::ReplaceError::DisallowedText:
        app.chrome.notices = {strings.find.refused_char};
        break;
      case velm_doc::ReplaceError::NoEditableHit:
        app.chrome.notices = {strings.find.refused_none};
        break;
    }
    request_redraw(app.frame);
    return std::nullopt;
  }
  // The replacement can shorten paragraphs, so the selection is brought back within the text
  // before layout and the new search use the document.
  doc_state::clamp_selection(*app.session.doc);
  relayout_and_refresh(app);
  run_find_now(app);
  // The search just started clears the report; this one is the replacement's.
  panel.view.replaced = replace_report_counts(given, *outcome);
  request_redraw(app.frame);
  return ReplaceTally{outcome->body.replaced, outcome->body.skipped + outcome->hf_skipped};
}

// Receives the focus changes made by the ui functions and applies them to the stored line edits.
// It holds a reference to the app state and is created on the stack for a single focus call, so it
// must not be kept beyond that call.
class ShellFindFields final : public ui::FindFieldHost {
 public:
  explicit ShellFindFields(AppState& app) : app_(app) {}
  void find_field_focused(FindKind field, bool caret_at_end) override {
    dr::LineEdit& edit = field_of(find_panel(app_.chrome), field);
    dr::textline_select_all_or_end(edit, caret_at_end);
    request_redraw(app_.frame);
  }
  void find_field_left(FindKind field, bool keep_selection) override {
    FindPanel& panel = find_panel(app_.chrome);
    dr::LineEdit& edit = field_of(panel, field);
    // The composition ends first, so no unfinished input-method text is left in a field without
    // the keyboard.
    dr::textline_end_preedit(edit);
    if (!keep_selection) {
      // The revision advances only when a real selection collapses. move_field_line compares
      // revisions, so a goal x remembered from before then no longer applies.
      if (edit.anchor != edit.caret) ++edit.revision;
      edit.anchor = edit.caret;
      edit.select_mode = dr::SelectMode::Char;
    }
    panel.drag_field.reset();
    request_redraw(app_.frame);
  }

 private:
  AppState& app_;
};

// Puts the keyboard in a find field, the caret at the end of its text.
void focus_find_field(AppState& app, FindKind field) { focus_element(app, WidgetId::find({field, 0}), true); }

// Works on a new copy of the groups and swaps the pointer, because panel states already copied for
// painting share the old object. The groups must exist, which holds when the press came from a
// painted group.
void flip_group(FindPanel& panel, std::uint64_t page) {
  auto groups = std::make_shared<ui::FindGroups>(*panel.view.groups);
  for (ui::FindResultGroup& group : *groups) {
    if (group.page == page) group.expanded = !group.expanded;
  }
  panel.view.groups = std::move(groups);
}

// A search's results into the panel; its fields and switches stay.
void take_results(ui::FindPanelState& view, ui::FindPanelState found) {
  view.groups = std::move(found.groups);
  view.capped = found.capped;
  view.total = found.total;
  view.hf_count = found.hf_count;
  view.has_body_hits = found.has_body_hits;
  // The old scroll position belonged to the previous rows.
  view.scroll.reset();
}

// Takes the hits by value because they come out of panel.search, which is destroyed here before
// they are used.
void apply_search(AppState& app, velm_doc::FindResults hits) {
  FindPanel& panel = find_panel(app.chrome);
  panel.search.reset();
  panel.view.searching = false;
  // Results for a document that has since been closed or exchanged are dropped. A session without
  // a number never matches, not even the 0 stored by run_find_now for that case.
  if (!app.session.doc || open_document_number(app.session) != panel.search_document) return;
  if (hits.revision != app.session.doc->revision()) {
    // The document changed while the search ran: its hits would point at
    // old text.
    run_find_now(app);
    return;
  }
  // The rows are grouped by page: every hit's page must be settled.
  settle_document_layout(app.session, app.frame, velm_layout::kAllPages);
  FindHostResult found =
      find_host_rows(panel.view, *app.session.doc, panel.search_query, panel.search_scope, std::move(hits));
  // The fields may have been edited while the search ran: only its results
  // are taken.
  take_results(panel.view, std::move(found.panel));
  panel.hits = std::move(found.hits);
  // The active index outlives the search, so the same position in the new list is selected again;
  // select_find_hit ignores it when the new list is shorter.
  if (panel.view.active_hit) select_find_hit(app, *panel.view.active_hit);
  request_redraw(app.frame);
}

// Stores the field if the result is an edit. A result that is neither an edit nor TextNotHandled
// still counts as taken, so the key goes no further although the text stayed the same.
bool edited_into(AppState& app, FindKind field, const ui::TextEditResult& result, Instant now) {
  if (const auto* edited = std::get_if<ui::TextEdited>(&result)) {
    edit_find_field(app, field, edited->field, now);
    return true;
  }
  return !std::holds_alternative<ui::TextNotHandled>(result);
}

// The char of a find field's text under (x, y), by the field's region in
// the last frame.
// The text rectangle a find field was painted in by the last frame.
std::optional<dozu_du::Rect> field_rect(Chrome& chrome, Prefs& prefs, FindKind kind) {
  // Looks through the regions of the last frame, so the answer is empty until the field has been
  // painted and follows a layout change only after the next frame.
  const WidgetId id = WidgetId::find({kind, 0});
  for (const dozu_du::HitRegion& region : chrome_session(chrome, prefs).frame.regions)
    if (region.id == id) return region.rect;
  return std::nullopt;
}

// Empty without a painter or a painted field; find_element_press then falls back to the end of the
// text.
std::optional<std::uint32_t> field_char_at(Chrome& chrome, Prefs& prefs, FindKind kind, float x, float y) {
  ChromeSession& session = chrome_session(chrome, prefs);
  const std::optional<dozu_du::Rect> rect = field_rect(chrome, prefs, kind);
  if (!session.painter || !rect) return std::nullopt;
  const dr::LineEdit& field = field_of(find_panel(chrome), kind);
  return dozu_du::text_field_hit(dozu_du::TextFieldView{field, ui::kFindFieldVisibleLines}, *rect,
                                 *session.painter, x, y);
}

// Up and Down move over the field's wrapped lines as painted, towards the
// x of the first of a run of vertical moves while the text stays the same;
// past the first (last) line, or with the field not on screen, to the start
// (end) of the text.
void move_field_line(Chrome& chrome, Prefs& prefs, FindKind kind, dr::LineEdit& edit, bool up, bool shift) {
  FindPanel& panel = find_panel(chrome);
  ChromeSession& session = chrome_session(chrome, prefs);
  const std::optional<dozu_du::Rect> rect = field_rect(chrome, prefs, kind);
  std::optional<std::pair<std::uint32_t, float>> moved;
  if (session.painter && rect) {
    const std::optional<FindVerticalMove>& last = panel.vertical_move;
    // The goal x is reused only for the same field at the same revision. Moving down from x 80
    // through a short line therefore comes back to about 80 on the next long one, while an edit in
    // between starts from the caret's own x.
    const bool has_goal = last && last->element == kind && last->revision == edit.revision;
    moved =
        dozu_du::text_field_move_line(dozu_du::TextFieldView{edit, ui::kFindFieldVisibleLines}, up, has_goal,
                                      *session.painter, rect->width(), has_goal ? last->goal_x : 0.0f);
  }
  if (!moved) {
    dr::textline_move_caret(edit, up ? dr::CaretMove::Home : dr::CaretMove::End, shift);
    panel.vertical_move.reset();
    return;
  }
  dr::textline_move_caret_to(edit, moved->first, shift);
  // The revision is read after the move, so the next vertical key compares against the state this
  // one left behind.
  panel.vertical_move = FindVerticalMove{kind, edit.revision, moved->second};
}

// Home and End: the start and end of the caret's wrapped line, of the whole
// text when the field is not on screen.
void move_to_line_edge(Chrome& chrome, Prefs& prefs, FindKind kind, dr::LineEdit& edit, bool end,
                       bool shift) {
  ChromeSession& session = chrome_session(chrome, prefs);
  const std::optional<dozu_du::Rect> rect = field_rect(chrome, prefs, kind);
  if (!session.painter || !rect) {
    dr::textline_move_caret(edit, end ? dr::CaretMove::End : dr::CaretMove::Home, shift);
    return;
  }
  // Must live as long as the layout reference below, which may point into it.
  dozu_du::TextFieldLayout scratch;
  const dozu_du::TextFieldLayout& layout = dozu_du::text_field_layout_for(
      dozu_du::TextFieldView{edit, ui::kFindFieldVisibleLines}, *session.painter, rect->width(), scratch);
  const std::size_t at = dozu_du::layout_caret_line(layout, edit.caret);
  const dozu_du::VisualLine& line = layout.lines[at];
  std::uint32_t target = line.start;
  if (end && !line.stops.empty()) {
    // The end of a wrapped line shows at the start of the next one: stop
    // before the break to stay on this line.
    const bool wrapped = at + 1 < layout.lines.size() && line.stops.size() > 1;
    // With stops 5, 6, 7 and 8 on a line that has another below it, End goes to 7; on the last
    // line it goes to 8.
    target = wrapped ? line.stops[line.stops.size() - 2] : line.stops.back();
  }
  dr::textline_move_caret_to(edit, target, shift);
}

}  // namespace

// With 10 body hits given, 8 of them replaced, and 2 header matches replaced and 1 skipped, the
// report reads 10 of 13. Body hits that were skipped are already part of the given number.
ui::ReplaceCounts replace_report_counts(std::size_t given, const velm_doc::ReplaceReport& report) {
  return {report.body.replaced + report.hf_replaced, given + report.hf_replaced + report.hf_skipped};
}

// Creates the panel on first use, so callers need no null check. refresh_find_hits assigns into
// the same object, which keeps references obtained here valid across a reset.
FindPanel& find_panel(Chrome& chrome) {
  if (!chrome.find) chrome.find = std::make_shared<FindPanel>();
  return *chrome.find;
}

// Never creates the panel; the result is null until something has called find_panel.
const FindPanel* find_panel_if_any(const Chrome& chrome) { return chrome.find.get(); }

void edit_find_field(AppState& app, FindKind field, dr::LineEdit edited, Instant now) {
  restart_caret_blink(app.timers.caret_blink, now);
  FindPanel& panel = find_panel(app.chrome);
  if (field == FindKind::ReplaceField) {
    // Kept as typed; the caret escapes are expanded only when a replacement is carried out.
    panel.view.replacement = edited.text;
    panel.view.replace_edit = std::move(edited);
  } else {
    // The needle is the expanded form of the field's text, and it is computed before the edit is
    // moved into the panel.
    std::string needle = velm_find::expand_caret_escapes(edited.text);
    panel.view.find_edit = std::move(edited);
    // Caret moves and selection changes come through here too; with the needle unchanged they must
    // not schedule a search.
    if (needle != panel.view.query.needle) {
      panel.view.query.needle = std::move(needle);
      if (!panel.first_edit) panel.first_edit = now;
      panel.last_edit = now;
      // The second term moves with each key while the first stays put. With changes at 0, 150,
      // 300, 450 and 550 ms, the quiet time alone would give 750 ms, but the first change caps it
      // at 600 ms.
      panel.deadline = std::min(*panel.first_edit + kFindAtLeastEvery, now + kFindQuiet);
    }
  }
  request_redraw(app.frame);
}

// A different document number resets the whole panel, including typed text, switches and a running
// search. With the same number, or with no document before and now, nothing happens.
void refresh_find_hits(DocSession& session, Chrome& chrome) {
  const std::optional<std::uint64_t> number = open_document_number(session);
  FindPanel& panel = find_panel(chrome);
  if (panel.doc_identity == number) return;
  panel = FindPanel{};
  panel.doc_identity = number;
}

void run_find_now(AppState& app) {
  refresh_find_hits(app.session, app.chrome);
  FindPanel& panel = find_panel(app.chrome);
  // Clearing the schedule keeps find_idle_turn from starting the same search a second time.
  panel.first_edit.reset();
  panel.last_edit.reset();
  panel.deadline.reset();
  panel.search.reset();  // a running search gives way
  // Exclusions are indices into the old hit list and would point at other matches in the new one.
  panel.view.excluded.clear();
  panel.view.replaced.reset();
  // The user may go on typing while the search runs, so apply_search builds the rows from these
  // copies and not from the live query and scope.
  panel.search_query = panel.view.query;
  panel.search_scope = panel.view.scope;
  panel.search_document = open_document_number(app.session).value_or(0);
  // Nothing to search: the old rows and hits are cleared at once and no background search starts.
  if (!app.session.doc || !app.session.doc->editable() || panel.view.query.needle.empty()) {
    take_results(panel.view, ui::find_results_new(panel.view, panel.view.query, panel.view.scope));
    panel.hits.reset();
    panel.view.searching = false;
  } else {
    std::optional<velm_doc::FindSelection> range;
    if (panel.view.scope == ui::FindScope::Selection) range = panel.view.scope_range;
    panel.search = std::make_unique<BackgroundFind>(*app.session.doc->doc, panel.search_query, range,
                                                    app.frame.wake_loop);
    panel.view.searching = true;
  }
  request_redraw(app.frame);
}

// The hits are empty while the search is still running, and the panel is then left alone.
bool poll_find_search(AppState& app) {
  if (!app.chrome.find || !app.chrome.find->search) return false;
  std::optional<velm_doc::FindResults> hits = app.chrome.find->search->take();
  if (!hits) return false;
  apply_search(app, std::move(*hits));
  return true;
}

// A loop, because apply_search starts another search when the document's revision has changed in
// the meantime; it ends once no search is left.
void await_find_search(AppState& app) {
  while (app.chrome.find && app.chrome.find->search) apply_search(app, app.chrome.find->search->wait());
}

void select_find_hit(AppState& app, std::uint32_t index) {
  FindPanel& panel = find_panel(app.chrome);
  // An index left over from a longer hit list is ignored.
  if (!panel.hits || index >= panel.hits->hits.size() || !app.session.doc) return;
  const velm_doc::FindHit& hit = panel.hits->hits[index];
  DocState& doc = *app.session.doc;
  // The selection is anchored at the match's start and the caret goes to its end, so the whole
  // match shows as selected.
  doc.selection = doc_state::TextSelection{doc_state::TextPos{hit.para, hit.start}};
  doc.caret = doc_state::TextPos{hit.para, hit.end};
  doc_state::clear_motion_caches(doc);
  panel.view.active_hit = index;
  scroll_caret_into_view(app.session, app.frame);
  request_redraw(app.frame);
}

void step_find_hit(AppState& app, bool backward) {
  FindPanel& panel = find_panel(app.chrome);
  if (!panel.hits || panel.hits->hits.empty()) return;
  const auto count = static_cast<std::uint32_t>(panel.hits->hits.size());
  // With no active hit, stepping forward begins at the first hit and stepping backward at the
  // last.
  std::uint32_t next = backward ? count - 1 : 0;
  if (const std::optional<std::uint32_t> current = panel.view.active_hit) {
    // Wraps at both ends: with 3 hits, backward from 0 gives (0 + 3 - 1) % 3 = 2, and forward from
    // 2 gives 0. Adding count before subtracting keeps the unsigned value from going below zero,
    // and the modulo also brings a left-over index into range.
    next = backward ? (*current % count + count - 1) % count : (*current + 1) % count;
  }
  select_find_hit(app, next);
}

// True only when the hit was really replaced. The new search that follows renumbers the hits, so
// the index must not be used again afterwards.
bool replace_one_hit(AppState& app, std::uint32_t index, const std::string& replacement, bool keep_case) {
  FindPanel& panel = find_panel(app.chrome);
  if (!panel.hits || index >= panel.hits->hits.size()) return false;
  const std::optional<ReplaceTally> tally =
      replace_hits(app, {panel.hits->hits[index]}, replacement, keep_case, false);
  return tally && tally->replaced > 0;
}

std::optional<ReplaceTally> replace_all_hits(AppState& app, const std::string& replacement, bool keep_case,
                                             const std::vector<std::uint32_t>& excluded) {
  FindPanel& panel = find_panel(app.chrome);
  if (!panel.hits) return std::nullopt;
  std::vector<velm_doc::FindHit> hits;
  for (std::size_t i = 0; i < panel.hits->hits.size(); ++i) {
    // Exclusion goes by position in the hit list: excluding 1 out of 3 hits passes on hits 0 and
    // 2.
    if (std::ranges::find(excluded, static_cast<std::uint32_t>(i)) == excluded.end())
      hits.push_back(panel.hits->hits[i]);
  }
  return replace_hits(app, std::move(hits), replacement, keep_case, true);
}

void open_find_panel(AppState& app) {
  // Done before anything else, so that a panel left from another document is reset before its
  // field gets the keyboard.
  refresh_find_hits(app.session, app.chrome);
  app.chrome.ui.find_tab_shown = true;
  // The panel lives on the left sidebar's find tab: show both.
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  session.left.visible = true;
  session.left_tab = 2;
  focus_find_field(app, FindKind::FindField);
  request_redraw(app.frame);
}

bool find_element_press(AppState& app, const dozu_du::FindId& element,
                        std::optional<std::uint32_t> caret_index, Instant now) {
  FindPanel& panel = find_panel(app.chrome);
  ui::FindPanelState& view = panel.view;
  // Expands into a new string, so the replacement text stays independent of the panel state while
  // the replacement changes it.
  const auto expanded_replacement = [&] { return velm_find::expand_caret_escapes(view.replacement); };
  switch (element.kind) {
    case FindKind::FindField:
    case FindKind::ReplaceField: {
      DocPress& press = doc_input(app.session).press;
      // find_field_drag looks for this mode together with drag_field, so both must be set for
      // later pointer moves to extend the selection.
      press.drag_mode = doc_state::DragMode::FindField;
      panel.drag_field = element.kind;
      // Taking the focus changes the stored field's caret, so the copy below is made only
      // afterwards; a copy made earlier would bring the old caret back.
      focus_find_field(app, element.kind);
      dr::LineEdit field = field_of(panel, element.kind);
      const std::uint8_t clicks = count_clicks(app, app.frame.pointer_x, app.frame.pointer_y, now);
      // The click count is passed on less one: a single click gives 0, a double click 1.
      dr::textline_click_at(field, caret_index.value_or(static_cast<std::uint32_t>(field.text.size())),
                            static_cast<std::uint8_t>(clicks - 1));
      edit_find_field(app, element.kind, std::move(field), now);
      return true;
    }
    case FindKind::Expand:
      view.expanded = !view.expanded;
      app.chrome.ui.find_replace_open = view.expanded;  // the focus ring reads it
      // The keyboard must not stay in a replacement field that has just been folded away.
      if (!view.expanded) focus_find_field(app, FindKind::FindField);
      break;
    case FindKind::ToggleCase:
      // This switch and the two after it change what matches, so they search at once without the
      // typing delay.
      view.query.match_case = !view.query.match_case;
      run_find_now(app);
      break;
    case FindKind::ToggleWord:
      view.query.whole_word = !view.query.whole_word;
      run_find_now(app);
      break;
    case FindKind::ToggleMarks:
      view.query.ignore_marks = !view.query.ignore_marks;
      run_find_now(app);
      break;
    case FindKind::ToggleKeepCase:
      // Affects only how replacements are written, so the hits stay as they are.
      view.keep_case = !view.keep_case;
      break;
    case FindKind::ReplaceAll:
      // The exclusions are copied because the search after the replacement clears the panel's own
      // list.
      replace_all_hits(app, expanded_replacement(), view.keep_case,
                       std::vector<std::uint32_t>(view.excluded));
      break;
    case FindKind::More:
      view.advanced = !view.advanced;
      app.chrome.ui.find_advanced_open = view.advanced;
      break;
    case FindKind::Group:
      // For a group the index carries its page number; for the hit kinds below it is a position in
      // the hit list.
      flip_group(panel, element.index);
      break;
    case FindKind::Hit:
      select_find_hit(app, element.index);
      break;
    case FindKind::ReplaceHit:
      replace_one_hit(app, element.index, expanded_replacement(), view.keep_case);
      break;
    case FindKind::ExcludeHit:
      if (const auto found = std::ranges::find(view.excluded, element.index); found != view.excluded.end()) {
        view.excluded.erase(found);
      } else {
        view.excluded.push_back(element.index);
      }
      break;
    case FindKind::ScopeAll:
      view.scope = ui::FindScope::All;
      run_find_now(app);
      break;
    case FindKind::ScopeNoHf:
      view.scope = ui::FindScope::NoHeadersFooters;
      run_find_now(app);
      break;
    case FindKind::ScopeSelection: {
      // The range is fixed at the moment of the press. Selecting a hit later overwrites the
      // document's selection, so the search could not read the range from there. It stays empty
      // during an input-method composition.
      view.scope_range.reset();
      const DocInput* input = doc_input_if_any(app.session);
      if (app.session.doc && !(input != nullptr && input->ime.composing())) {
        if (const auto range = doc_state::text_range(*app.session.doc)) view.scope_range = *range;
      }
      view.scope = ui::FindScope::Selection;
      run_find_now(app);
      break;
    }
  }
  request_redraw(app.frame);
  return true;
}

void choose_sidebar_tab(AppState& app, dozu_du::SidebarTabId tab) {
  if (tab == dozu_du::SidebarTabId::Find) {
    open_find_panel(app);
    return;
  }
  chrome_session(app.chrome, app.prefs).left_tab = static_cast<std::uint8_t>(tab);
  app.chrome.ui.find_tab_shown = false;
  // Another tab hides the find fields, so they must not go on receiving keys.
  if (focused_find_field(app.chrome)) leave_find_field(app);
  request_redraw(app.frame);
}

// Uses the last frame's topmost element. False leaves the press to the caller, even when it has
// just taken the keyboard away from a find field.
bool find_panel_press(AppState& app, float x, float y, Instant now) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const std::optional<WidgetId> hit = dozu_du::frame_topmost_hit(session.frame, x, y);
  if (hit && hit->kind() == dozu_du::WidgetKind::SidebarTab) {
    choose_sidebar_tab(app, hit->sidebar_tab_id());
    return true;
  }
  if (hit && hit->kind() == dozu_du::WidgetKind::Find) {
    std::optional<std::uint32_t> caret_index;
    const dozu_du::FindId element = hit->find_id();
    if (element.kind == FindKind::FindField || element.kind == FindKind::ReplaceField)
      caret_index = field_char_at(app.chrome, app.prefs, element.kind, x, y);
    return find_element_press(app, element, caret_index, now);
  }
  if (focused_find_field(app.chrome)) leave_find_field(app);
  return false;
}

// The buttons of the panel can hold the focus too, but they give nothing here, so text and editing
// keys reach only the two text fields.
std::optional<FindKind> focused_find_field(const Chrome& chrome) {
  const std::optional<WidgetId> focus = ui::focused_element(chrome.ui);
  if (!focus || focus->kind() != dozu_du::WidgetKind::Find) return std::nullopt;
  const FindKind kind = focus->find_id().kind;
  if (kind != FindKind::FindField && kind != FindKind::ReplaceField) return std::nullopt;
  return kind;
}

bool find_field_text(AppState& app, const std::string& text, Instant now) {
  const std::optional<FindKind> field = focused_find_field(app.chrome);
  // With Ctrl or Super held the text belongs to a shortcut and must not be inserted.
  if (!field || (app.frame.modifiers & (kModCtrl | kModSuper)) != 0) return false;
  dr::LineEdit edit = field_of(find_panel(app.chrome), *field);
  // Typed text replaces the selection; an empty selection makes this a plain insertion at the
  // caret.
  const dr::CharSpan span = edit.selection();
  dr::textline_replace_range(edit, span.start, span.end, text, ms_of(now));
  edit_find_field(app, *field, std::move(edit), now);
  return true;
}

bool find_field_ime(AppState& app, const ui::ImeEvent& event, Instant now) {
  const std::optional<FindKind> field = focused_find_field(app.chrome);
  if (!field) return false;
  if (input_trace_on())
    fmt::print(stderr, "{}", find_ime_trace_line(event, field_of(find_panel(app.chrome), *field)));
  // The result is ignored on purpose: a focused field takes every input-method event, so none of
  // them falls through to another target.
  edited_into(app, *field, ui::apply_text_edit(field_of(find_panel(app.chrome), *field), event), now);
  return true;
}

bool find_field_key(AppState& app, const KeyPressed& key, Instant now) {
  const std::optional<FindKind> field = focused_find_field(app.chrome);
  if (!field || (app.frame.modifiers & kModCtrl) != 0) return false;
  FindPanel& panel = find_panel(app.chrome);
  // A copy: paths that return without storing it leave the field as it was.
  dr::LineEdit edit = field_of(panel, *field);
  const bool shift = (app.frame.modifiers & kModShift) != 0;
  const bool alt = (app.frame.modifiers & kModAlt) != 0;
  if ((app.frame.modifiers & kModSuper) != 0) {
    switch (key.key) {
      case Key::ArrowRight:
        dr::textline_move_caret(edit, dr::CaretMove::End, shift);
        break;
      case Key::ArrowLeft:
        dr::textline_move_caret(edit, dr::CaretMove::Home, shift);
        break;
      case Key::Character: {
        std::string text;
        velm_base::append_utf8(text, key.character);
        const std::optional<keys::Command> command = ui::text_field_shortcut(text, shift);
        // Without a known shortcut or a clipboard the key is left to the caller.
        if (!command || !app.frame.clipboard) return false;
        return edited_into(app, *field, ui::text_line_key(edit, *command, true, *app.frame.clipboard), now);
      }
      default:
        return false;
    }
    edit_find_field(app, *field, std::move(edit), now);
    return true;
  }
  switch (key.key) {
    case Key::Character:
      return false;  // its text arrives as typed text
    case Key::Enter:
      // Enter goes to the next hit and Shift+Enter to the previous one; the field's text is not
      // touched.
      step_find_hit(app, shift);
      return true;
    case Key::Space:
      return true;  // the space arrives as typed text
    case Key::ArrowUp:
    case Key::ArrowDown:
      move_field_line(app.chrome, app.prefs, *field, edit, key.key == Key::ArrowUp, shift);
      edit_find_field(app, *field, std::move(edit), now);
      return true;
    case Key::Home:
    case Key::End:
      move_to_line_edge(app.chrome, app.prefs, *field, edit, key.key == Key::End, shift);
      break;
    case Key::ArrowLeft:
      dr::textline_move_caret(edit, alt ? dr::CaretMove::WordLeft : dr::CaretMove::Left, shift);
      break;
    case Key::ArrowRight:
      dr::textline_move_caret(edit, alt ? dr::CaretMove::WordRight : dr::CaretMove::Right, shift);
      break;
    case Key::Backspace:
      dr::textline_delete_backward(edit, alt);
      break;
    case Key::Delete:
      dr::textline_delete_forward(edit, alt);
      break;
    case Key::Escape:
      // Returns without storing the copy, which would restore the selection that leaving the field
      // has just collapsed.
      leave_find_field(app);
      return true;
    default:
      return false;
  }
  edit_find_field(app, *field, std::move(edit), now);
  return true;
}

bool find_field_drag(AppState& app, float x, float y) {
  const DocInput* input = doc_input_if_any(app.session);
  if (input == nullptr || input->press.drag_mode != doc_state::DragMode::FindField || !app.chrome.find ||
      !app.chrome.find->drag_field)
    return false;
  const FindKind kind = *app.chrome.find->drag_field;
  const std::optional<std::uint32_t> index = field_char_at(app.chrome, app.prefs, kind, x, y);
  // The drag is still going on, so the move counts as taken even when no char position can be
  // found.
  if (!index) return true;
  dr::LineEdit& edit = field_of(*app.chrome.find, kind);
  const std::uint64_t before = edit.revision;
  const std::uint32_t caret = edit.caret;
  dr::textline_drag_to(edit, *index);
  // Pointer moves within the same char change nothing and cost no redraw. The stored field is
  // changed directly, since a drag leaves the needle alone.
  if (edit.caret != caret || edit.revision != before) request_redraw(app.frame);
  return true;
}

void leave_find_field(AppState& app) {
  clear_keyboard_focus(app);
  if (app.chrome.find) app.chrome.find->drag_field.reset();
  request_redraw(app.frame);
}

void focus_element(AppState& app, const WidgetId& element, bool caret_at_end) {
  ShellFindFields fields(app);
  ui::set_focus(app.chrome.ui, element, caret_at_end, &fields);
  request_redraw(app.frame);
}

void clear_keyboard_focus(AppState& app) {
  ShellFindFields fields(app);
  ui::clear_focus(app.chrome.ui, &fields);
  request_redraw(app.frame);
}

void step_keyboard_focus(AppState& app, bool backward) {
  ShellFindFields fields(app);
  // The focus order follows the regions of the last painted frame, so only elements on screen can
  // be reached.
  ui::focus_step(app.chrome.ui, chrome_session(app.chrome, app.prefs).frame.regions, backward, &fields);
  request_redraw(app.frame);
}

// Empty when there is no panel yet or no search is scheduled.
std::optional<Instant> find_deadline(const Chrome& chrome) {
  return chrome.find ? chrome.find->deadline : std::nullopt;
}

bool find_idle_turn(AppState& app, Instant now) {
  // A due search goes first, because starting it drops the running one. Until the deadline passes,
  // a finished earlier search is still applied, so results keep appearing during steady typing.
  if (app.chrome.find && app.chrome.find->deadline && now >= *app.chrome.find->deadline) {
    run_find_now(app);
    return true;
  }
  return poll_find_search(app);
}

void copy_find_panel(const Chrome& chrome, ui::UiState& state) {
  // Without a panel the frame gets a default state; painting never creates one. The copy shares
  // the result groups, which is why flip_group replaces them instead of changing them in place.
  state.find_panel = chrome.find ? chrome.find->view : ui::find_panel_state_new();
  // The keyboard focus is the chrome's; the painted copy names the field.
  state.find_panel->focus = focused_find_field(chrome);
  state.find_panel->caret_visible = state.caret_shown;
}

}  // namespace viewer::shell
