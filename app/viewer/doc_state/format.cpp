// Character and paragraph formatting of the selection, the pending typing
// marks, typed text and the ruler marks of a paragraph.

#include <algorithm>
#include <memory>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <velm_base/utf8.hpp>
#include <velm_doc/dirty.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/selection.hpp>
#include <velm_style/para_props.hpp>
#include <velm_style/resolve.hpp>

#include "velm_layout/para_props.hpp"
#include "velm_layout/run_resolution.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/state_util.hpp"

namespace viewer::doc_state {

namespace {

// The range a command acts on: the text selection, else the caret.
std::pair<TextPos, TextPos> command_range(const DocState& state) {
  if (const auto range = text_range(state)) return *range;
  // The caret comes back as an empty range with both ends equal, so callers can hand either case
  // to the same from/to operations.
  return {state.caret, state.caret};
}

// Unchanged leaves the earlier choice standing, so asking for bold and then for italic before
// typing keeps both.
void merge_toggle(velm_doc::Toggle& pending, velm_doc::Toggle change) {
  if (change != velm_doc::Toggle::Unchanged) pending = change;
}

// Lays a new change over the pending marks field by field. With bold On and size 24 pending, a
// change that only sets size 28 leaves bold On and replaces the size.
void merge_marks(velm_doc::RunMarks& pending, const velm_doc::RunMarks& change) {
  merge_toggle(pending.bold, change.bold);
  merge_toggle(pending.italic, change.italic);
  merge_toggle(pending.underline, change.underline);
  // The two strike fields travel together, so the flag always belongs to the change that last set
  // strike, and a change that leaves strike alone cannot overwrite it.
  if (change.strike != velm_doc::Toggle::Unchanged) {
    pending.strike = change.strike;
    pending.strike_off_removes = change.strike_off_removes;
  }
  if (change.vert_align != velm_doc::VertAlign::Unchanged) pending.vert_align = change.vert_align;
  if (change.size) pending.size = change.size;
  if (change.font) pending.font = change.font;
  if (change.color) pending.color = change.color;
  if (change.fill) pending.fill = change.fill;
}

// A pending toggle outranks what the document holds at the caret. After bold is set to On with no
// selection, bold reads as All, so the next bold toggle asks for Off.
velm_doc::MarkState shown(velm_doc::Toggle pending, velm_doc::MarkState state) {
  switch (pending) {
    case velm_doc::Toggle::On:
      return velm_doc::MarkState::All;
    case velm_doc::Toggle::Off:
      return velm_doc::MarkState::None;
    case velm_doc::Toggle::Unchanged:
      break;
  }
  return state;
}

// Folds only A to Z and so does not depend on the locale: "AUTO" and "Auto" match, "auto " does
// not because of its length.
bool equals_auto(std::string_view text) {
  return text.size() == 4 && std::ranges::equal(text, std::string_view("auto"), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// Gives the text in the form that is inserted: unwanted characters dropped, the rest composed.
// None means invalid UTF-8 or an ICU failure; an empty string means that nothing was left after
// dropping. The caller treats both as nothing to insert.
std::optional<std::string> typed_text_nfc(std::string_view text) {
  // Printable ASCII and tabs are already composed and none is dropped: most
  // keys are one of them and need not go through ICU.
  if (std::ranges::all_of(text, [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; })) {
    // Empty text also ends up here, since the test holds for no characters at all, and comes back
    // empty instead of as none.
    return std::string(text);
  }
  // ICU would turn malformed bytes into U+FFFD without an error, and those would then be typed
  // into the document.
  if (!velm_base::is_valid_utf8(text)) return std::nullopt;
  icu::UnicodeString filtered;
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The index counts UTF-16 units while char32At reads a whole code point, so the step is 1 or 2:
  // U+1F600 takes two units.
  for (int32_t i = 0; i < source.length();) {
    const UChar32 c = source.char32At(i);
    // Dropping comes before composing, so a dropped character cannot keep its neighbours apart: e,
    // U+200B, U+0301 becomes the single U+00E9.
    if (!dropped_when_typed(static_cast<char32_t>(c))) filtered.append(c);
    i += U16_LENGTH(c);
  }
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be deleted here.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return std::nullopt;
  const icu::UnicodeString normal = nfc->normalize(filtered, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

// The resolver keeps a reference to the lookup, which must outlive it. Both callers hold the
// lookup in a local variable for that reason; a temporary would leave the reference dangling.
velm_doc::RunFactsResolver run_facts_resolver(const velm_layout::RunFactsLookup& lookup) {
  return [&lookup](const std::optional<std::string>& style_id, const velm_wml::WmlRun& run) {
    return lookup(style_id ? std::optional<std::string_view>(*style_id) : std::nullopt, run);
  };
}

// Tells whether a range already is as the toggle would make it. On needs All and Off needs None,
// so a state other than these two fails both.
bool toggle_holds(velm_doc::Toggle change, velm_doc::MarkState state) {
  switch (change) {
    case velm_doc::Toggle::On:
      return state == velm_doc::MarkState::All;
    case velm_doc::Toggle::Off:
      return state == velm_doc::MarkState::None;
    case velm_doc::Toggle::Unchanged:
      break;
  }
  return true;
}

// The paragraph's texts, tabs and breaks as line building cuts them, under
// its own style; none when it holds more (flow places pictures and notes
// from the runs themselves, not from the items).
std::optional<velm_layout::PlainContent> plain_content_of(const DocState& state,
                                                          const velm_wml::WmlParagraph& paragraph) {
  const velm_style::DirectParaProps direct = velm_style::parse_paragraph_props(paragraph);
  return velm_layout::paragraph_plain_content(
      state.ctx.styles, direct.style_id ? std::optional<std::string_view>(*direct.style_id) : std::nullopt,
      paragraph);
}

// What tells, once part of one paragraph is marked, that nothing drawn
// changed: what the paragraph's items were cut from before, and the change
// record as it was.
struct UnseenMarkCheck {
  std::size_t para = 0;
  velm_layout::PlainContent content;
  std::optional<velm_doc::Dirty> dirty;
};

// Set when marking [from, to) may change nothing drawn: toggles alone, each
// already holding over the range, on part of one body paragraph (the whole
// paragraph also marks its paragraph mark). Cheap questions first: the
// content is read only when the toggles already hold.
std::optional<UnseenMarkCheck> unseen_mark_check(const DocState& state, TextPos from, TextPos to,
                                                 const velm_doc::RunMarks& change) {
  const velm_doc::Doc& doc = *state.doc;
  if (change.font || change.color || change.fill || change.size ||
      change.vert_align != velm_doc::VertAlign::Unchanged || from.para != to.para || !(from < to)) {
    return std::nullopt;
  }
  const std::optional<velm_doc::ParaLocation> at = velm_doc::locate_para(doc, from.para);
  if (!at || !doc.slots[at->slot].cell_path.empty()) return std::nullopt;
  // Found once: each look-up walks the document's slots.
  const velm_wml::WmlParagraph& paragraph = doc.slots[at->slot].paras[at->index];
  // With 10 characters, the range 0 to 10 is the whole paragraph and gives none, while 0 to 9 or 1
  // to 10 goes on.
  if (from.offset == 0 && velm_doc::runs_char_len(paragraph.items) <= to.offset) return std::nullopt;
  const velm_layout::RunFactsLookup lookup{state.ctx.styles};
  const velm_doc::MarksSummary summary = velm_doc::marks_in_range(doc, from, to, run_facts_resolver(lookup));
  if (!toggle_holds(change.bold, summary.bold) || !toggle_holds(change.italic, summary.italic) ||
      !toggle_holds(change.underline, summary.underline) || !toggle_holds(change.strike, summary.strike)) {
    return std::nullopt;
  }
  std::optional<velm_layout::PlainContent> content = plain_content_of(state, paragraph);
  if (!content) return std::nullopt;
  // The change record is copied here, before the marking, so that it can be put back afterwards.
  return UnseenMarkCheck{from.para, std::move(*content), doc.dirty};
}

}  // namespace

// Drops control characters except the tab, direction marks and overrides, the zero width space,
// line and paragraph separators and the byte order mark. The joiners U+200C and U+200D pass. A
// typed line feed is dropped too, so typing never breaks a paragraph this way.
bool dropped_when_typed(char32_t c) {
  return (c < 0x20 && c != U'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200B || c == 0x200E ||
         c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// With a text range the marks go into the document. With only a caret they are gathered in
// pending_marks, which type_text passes on with the next typed text.
bool apply_mark_to_selection(DocState& state, const velm_doc::RunMarks& change) {
  if (is_cell_block(state) || !state.doc) return false;
  if (const auto range = text_range(state)) {
    // Has to run before the marking: afterwards the toggles would hold in any case and the change
    // record would already be altered.
    std::optional<UnseenMarkCheck> unseen = unseen_mark_check(state, range->first, range->second, change);
    if (!velm_doc::set_range_marks(*state.doc, range->first, range->second, change)) return false;
    // The runs were cut and marked (undo and the save see it), but line
    // building reads the same items: the pages stand as they are.
    if (unseen) {
      const velm_wml::WmlParagraph* paragraph = velm_doc::para_at(*state.doc, unseen->para);
      // Looked up again by its index, because a reference from before the edit may no longer be
      // valid.
      const std::optional<velm_layout::PlainContent> now =
          paragraph != nullptr ? plain_content_of(state, *paragraph) : std::nullopt;
      if (now && velm_layout::same_inline_items(unseen->content, *now)) {
        velm_doc::restore_dirty(*state.doc, std::move(unseen->dirty));
      }
    }
    return true;
  }
  if (!state.pending_marks) state.pending_marks.emplace();
  merge_marks(*state.pending_marks, change);
  return true;
}

bool apply_para_format_to_selection(DocState& state, velm_doc::ParaPropsEdit change) {
  if (is_cell_block(state) || !state.doc) return false;
  const auto [from, to] = command_range(state);
  const velm_style::ResolvedRunStyle body =
      velm_style::resolve_style(state.ctx.styles, std::nullopt, std::nullopt);
  // The body size goes as a pair: 1 and the value when the styles give one, 0 and 0 when they do
  // not.
  return velm_doc::apply_para_props(*state.doc, from, to, change, body.sz ? 1u : 0u, body.sz.value_or(0));
}

bool apply_alignment(DocState& state, velm_wml::Justify align) {
  velm_doc::ParaPropsEdit change;
  change.align = align;
  return apply_para_format_to_selection(state, std::move(change));
}

bool set_tabs_on_selection(DocState& state, std::vector<velm_doc::TabSpec> tabs) {
  if (is_cell_block(state) || !state.doc) return false;
  const auto [from, to] = command_range(state);
  return velm_doc::set_tabs(*state.doc, from, to, std::move(tabs));
}

std::optional<velm_doc::MarksSummary> selection_format_state(const DocState& state) {
  if (!state.doc) return std::nullopt;
  const auto [from, to] = command_range(state);
  const velm_layout::RunFactsLookup lookup{state.ctx.styles};
  velm_doc::MarksSummary summary = velm_doc::marks_in_range(*state.doc, from, to, run_facts_resolver(lookup));
  if (const auto& pending = state.pending_marks) {
    summary.bold = shown(pending->bold, summary.bold);
    summary.italic = shown(pending->italic, summary.italic);
    summary.underline = shown(pending->underline, summary.underline);
    if (pending->size) summary.size = pending->size;
    if (pending->font) summary.font = pending->font;
    if (pending->color) summary.color = pending->color;
    if (pending->fill) {
      // The value "auto" stands for no fill, so it is shown as None and not as a colour.
      summary.fill = equals_auto(*pending->fill)
                         ? velm_doc::FillSummary{velm_doc::FillSummary::Kind::None, {}}
                         : velm_doc::FillSummary{velm_doc::FillSummary::Kind::Value, *pending->fill};
    }
  }
  return summary;
}

// Inserts at the caret or replaces the selection, then moves the caret behind the new text. The
// marks are used only at a caret. Text with nothing to insert returns before the anchor is
// touched; after that the anchor is cleared even if the edit fails.
bool insert_text_nfc(velm_doc::Doc& doc, TextPos& caret, std::optional<TextPos>& anchor,
                     std::string_view text, const std::optional<velm_doc::RunMarks>& marks) {
  const std::optional<std::string> clean = typed_text_nfc(text);
  if (!clean || clean->empty()) return false;
  // Offsets count characters, not bytes, and the count is taken after composing: e with U+0301
  // moves the caret by one.
  const auto inserted = static_cast<std::uint32_t>(velm_base::count_scalars(*clean));
  bool done = false;
  if (!anchor || *anchor == caret) {
    done = marks ? velm_doc::insert_text_marked(doc, caret, *clean, *marks)
                 : velm_doc::insert_text(doc, caret.para, caret.offset, *clean);
    if (done) caret.offset += inserted;
  } else {
    // minmax returns references to the anchor and the caret, so neither may change until the new
    // caret is computed. This is why the anchor is reset only at the end.
    const auto [from, to] = std::minmax(*anchor, caret);
    done = velm_doc::edit_selection(doc, from, to, velm_doc::SelectionInsert::of_text(*clean));
    if (done) caret = TextPos{from.para, from.offset + inserted};
  }
  anchor.reset();
  return done;
}

bool type_text(DocState& state, std::string_view text) {
  auto* selection = std::get_if<TextSelection>(&state.selection);
  if (selection == nullptr || !state.doc) return false;
  return insert_text_nfc(*state.doc, state.caret, selection->anchor, text, state.pending_marks);
}

std::optional<RulerMarks> paragraph_ruler_marks(const DocState& state, std::size_t para, float width) {
  if (!state.doc) return std::nullopt;
  const velm_wml::WmlParagraph* paragraph = velm_doc::para_at(*state.doc, para);
  if (paragraph == nullptr) return std::nullopt;
  const velm_layout::ResolvedParaProps props =
      velm_layout::resolve_para_props(state.ctx.numbering_state, state.ctx.styles, *paragraph);
  RulerMarks marks;
  // Keeps at least 60 for the text between the indents. The left indent is served first: at width
  // 100 a left indent of 50 is cut to 40 and the right one becomes 0.
  const float avail = std::max(width - 60.0f, 0.0f);
  marks.left = std::min(std::max(props.ppr.ind_left, 0.0f), avail);
  marks.right = std::min(avail - marks.left, std::max(props.ppr.ind_right, 0.0f));
  marks.in_list = props.level_applied;
  if (marks.in_list) {
    marks.first_line = marks.left;
  } else {
    // A positive hanging indent wins over the first-line indent; otherwise the latter is negated,
    // so that a positive value means a first line starting further left.
    const float hang = props.ppr.ind_hanging > 0 ? props.ppr.ind_hanging : -props.ppr.ind_first_line;
    const float body = std::max(width - marks.left - marks.right, 60.0f);
    // At width 600 with indents of 48 on both sides the body is 504. A first-line indent of 24
    // gives 48 + 504 - 480 = 72, a hanging one of 24 gives 24. The first line keeps at least 60 as
    // well, so a huge indent stops short of the right edge.
    marks.first_line = marks.left + body - std::max(body + hang, 60.0f);
  }
  for (const velm_style::TabStopDef& tab : props.ppr.tabs) {
    // Tab definitions whose kind has no alignment get no mark on the ruler.
    if (const std::optional<velm_wml::TabKind> kind = velm_wml::tab_alignment(tab.kind)) {
      marks.tabs.push_back(RulerTab{tab.pos, *kind, tab.leader});
    }
  }
  return marks;
}

}  // namespace viewer::doc_state
