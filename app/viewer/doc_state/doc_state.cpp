#include "viewer/doc_state/doc_state.hpp"
#include "app_state/state_dir.hpp"

#include <utility>

#include <velm_doc/styles.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/pagination.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/doc_state/open_built.hpp"

namespace viewer::doc_state {

namespace {

// The layout of a main part that did not become an editable document: laid
// out from its parsed body when it parses at all, else one empty page.
velm_layout::DocLayout read_only_layout(DocState& state, const std::string& document) {
  auto tree = velm_xmltree::parse_xml(document);
  if (tree) {
    if (auto model = velm_wml::wml_read_document(*tree)) {
      return velm_layout::layout_parsed_body(*model, *tree, state.ctx, state.layout_parts(), state.footnotes);
    }
  }
  velm_layout::DocLayout empty;
  empty.pages.emplace_back();
  empty.page_width = 11906;
  empty.page_height = 16838;
  return empty;
}

void sync_numbering_of(DocState& state) {
  if (!state.doc || !state.doc->numbering) return;
  const velm_doc::NumberingPartEdit& numbering = *state.doc->numbering;
  if (state.ctx.numbering_synced_rev == numbering.edit_count) return;
  // The edited part is read here, once per edit; layout takes the views.
  state.numbering = velm_numbering::read_numbering_views(numbering.serialize());
  velm_layout::sync_numbering(state.ctx,
                              velm_layout::NumberingRevision{&*state.numbering, numbering.edit_count});
}

// A styles edit (a heading style added, or taken away by undo) changes
// paragraphs anywhere: the sheet is read again and everything laid out.
void sync_styles_of(DocState& state) {
  if (!state.doc || !state.doc->styles || state.styles_synced == state.doc->styles->pending) return;
  const std::string text = velm_doc::styles_apply_xml(*state.doc->styles);
  state.ctx.styles = velm_style::parse_styles(
      text, state.ctx.styles.theme_fonts,
      state.ctx.theme_font_lang ? std::optional<std::string_view>(*state.ctx.theme_font_lang) : std::nullopt);
  state.ctx.hf_heights.clear();
  state.doc->needs_full_relayout = true;
  state.styles_synced = state.doc->styles->pending;
}

// The header and footer parts laid out take the buffers an edit left in
// the document, each read into the model here; untouched ones keep theirs,
// so a part is read again only when its buffer changed.
void sync_hf_parts_of(DocState& state) {
  if (!state.doc) return;
  for (std::vector<HfPart>* list : {&state.headers, &state.footers}) {
    for (auto& [index, text] : changed_hf_parts(*list, *state.doc)) {
      HfPart& part = (*list)[index];
      part.model = text ? velm_wml::wml_shared_header_footer(*text) : nullptr;
      part.text = std::move(text);
    }
  }
}

// A relayout up to `page_limit`; `for_stale` when it is asked for the stale
// stretch, which it flows even after edits that left nothing to lay out.
RelayoutFacts lay_out_again(DocState& state, std::uint64_t page_limit, bool for_stale);

}  // namespace

std::optional<std::string> DocState::save_path() const {
  if (!source || !save_as) return std::nullopt;
  return save_as;
}

velm_layout::LayoutParts DocState::layout_parts() const {
  velm_layout::LayoutParts parts = layout_parts_of(headers, footers, media);
  // A part edited since the last relayout brought the lists up to date is
  // read from its current text here.
  for (auto [from, into] : {std::pair{&headers, &parts.headers}, std::pair{&footers, &parts.footers}}) {
    for (std::size_t i = 0; i < from->size(); ++i) {
      const SharedBytes text = hf_text(*this, (*from)[i]);
      if (text == (*from)[i].text) continue;
      (*into)[i].part = text ? velm_wml::wml_shared_header_footer(*text) : nullptr;
    }
  }
  return parts;
}

SharedBytes hf_text(const DocState& state, const HfPart& part) {
  if (state.doc) {
    if (const auto found = state.doc->hf_parts.find(part.path); found != state.doc->hf_parts.end()) {
      return found->second;
    }
  }
  return part.text;
}

std::unique_ptr<DocState> open_loaded(LoadedDocx loaded, std::string name,
                                      std::optional<std::filesystem::path> file_path,
                                      std::optional<velm_layout::LayoutFonts> fonts) {
  std::optional<velm_doc::Doc> doc = doc_from_loaded(loaded);
  return open_loaded_built(std::move(loaded), std::move(doc), std::move(name), std::move(file_path),
                           std::move(fonts));
}

std::unique_ptr<DocState> open_loaded_built(LoadedDocx loaded, std::optional<velm_doc::Doc> doc,
                                            std::string name, std::optional<std::filesystem::path> file_path,
                                            std::optional<velm_layout::LayoutFonts> fonts,
                                            std::uint64_t first_pages) {
  auto state = std::make_unique<DocState>();
  const velm_layout::ContextParts context_parts = loaded.context_parts();
  state->ctx = fonts ? velm_layout::prepare_layout_context(context_parts, std::move(*fonts))
                     : velm_layout::prepare_layout_context(
                           context_parts, velm_layout::load_layout_fonts(app_state::font_index_file()));
  state->doc = std::move(doc);
  state->headers = std::move(loaded.headers);
  state->footers = std::move(loaded.footers);
  state->media = loaded.media ? loaded.media : std::make_shared<const velm_layout::MediaMap>();
  state->footnotes = std::move(loaded.footnotes_read);
  state->numbering = std::move(loaded.numbering_read);
  state->name = std::move(name);
  if (file_path) state->save_as = file_path->string();
  state->file_path = std::move(file_path);
  if (state->doc) {
    if (state->doc->styles) state->styles_synced = state->doc->styles->pending;
    if (state->doc->numbering && loaded.numbering) {
      state->ctx.numbering_synced_rev = state->doc->numbering->edit_count;
    }
    state->blocks = velm_layout::doc_blocks(*state->doc);
    if (first_pages == velm_layout::kAllPages) {
      state->layout = velm_layout::layout_doc_blocks(state->ctx, *state->doc, *state->blocks,
                                                     state->layout_parts(), state->footnotes);
    } else {
      state->pending_layout = std::make_unique<velm_layout::PaginationPass>(velm_layout::begin_pagination(
          state->ctx, state->blocks->blocks, &state->blocks->cells, state->layout_parts(), state->footnotes));
      state->pending_revision = state->revision();
      continue_layout(*state, first_pages);
    }
  } else {
    state->layout = read_only_layout(*state, loaded.document);
  }
  state->source = SourceRecord{std::move(loaded.package), state->name, std::move(loaded.main_part)};
  return state;
}

std::optional<std::uint64_t> first_stale_page(const DocState& state) {
  if (state.stale_blocks.empty()) return std::nullopt;
  const std::size_t stale = state.stale_blocks.front();
  return stale < state.layout.blocks.size() ? state.layout.blocks[stale].geometry.page : 0;
}

bool settle_layout_through(DocState& state, std::uint64_t page) {
  bool flowed = false;
  std::optional<std::uint64_t> from = first_stale_page(state);
  while (from && *from <= page && !state.pending_layout) {
    const std::vector<std::size_t> before = state.stale_blocks;
    lay_out_again(state, page >= velm_layout::kAllPages - 1 ? velm_layout::kAllPages : page + 1, true);
    flowed = true;
    // A pass that could not move on (no document) is not asked again.
    if (state.stale_blocks == before) break;
    from = first_stale_page(state);
  }
  return flowed;
}

bool continue_layout(DocState& state, std::uint64_t more_pages) {
  if (const std::optional<std::uint64_t> from_page = first_stale_page(state);
      from_page && !state.pending_layout) {
    lay_out_again(
        state,
        more_pages >= velm_layout::kAllPages - *from_page ? velm_layout::kAllPages : *from_page + more_pages,
        true);
    return !state.stale_blocks.empty();
  }
  if (!state.pending_layout || !state.doc || !state.blocks) {
    state.pending_layout.reset();
    return false;
  }
  if (state.revision() != state.pending_revision) {
    // Edited under it: the blocks the pass borrows are stale, so the whole
    // document is laid out afresh.
    state.pending_layout.reset();
    state.blocks = velm_layout::doc_blocks(*state.doc);
    state.layout = velm_layout::layout_doc_blocks(state.ctx, *state.doc, *state.blocks, state.layout_parts(),
                                                  state.footnotes);
    return false;
  }
  velm_layout::PaginationPass& pass = *state.pending_layout;
  const std::uint64_t shown = state.layout.pages.size();
  const std::uint64_t until =
      more_pages >= velm_layout::kAllPages - shown ? velm_layout::kAllPages : shown + more_pages;
  if (!velm_layout::paginate_more(pass, state.ctx, state.doc->xml, state.blocks->blocks, until)) {
    velm_layout::extend_preview(pass, state.layout);
    return true;
  }
  state.layout = velm_layout::finish_pagination(pass);
  state.pending_layout.reset();
  return false;
}

void complete_layout(DocState& state) { continue_layout(state, velm_layout::kAllPages); }

std::unique_ptr<DocState> layout_for_save_check(velm_doc::Doc doc, std::optional<SourceRecord> source) {
  auto state = std::make_unique<DocState>();
  state->ctx = velm_layout::prepare_layout_context(
      velm_layout::ContextParts{}, velm_layout::load_layout_fonts(app_state::font_index_file()));
  state->doc = std::move(doc);
  state->layout.page_width = 11906;
  state->layout.page_height = 16838;
  state->name = "t.docx";
  state->source = std::move(source);
  return state;
}

void sync_for_relayout(DocState& state) {
  complete_layout(state);
  if (!state.doc) return;
  sync_styles_of(state);
  sync_numbering_of(state);
  sync_hf_parts_of(state);
}

std::vector<std::pair<std::size_t, SharedBytes>> changed_hf_parts(const std::vector<HfPart>& parts,
                                                                  const velm_doc::Doc& doc) {
  std::vector<std::pair<std::size_t, SharedBytes>> changed;
  if (parts.empty() || doc.hf_parts.empty()) return changed;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto current = doc.hf_parts.find(parts[i].path);
    if (current == doc.hf_parts.end() || current->second == parts[i].text) continue;
    changed.emplace_back(i, current->second);
  }
  return changed;
}

namespace {

RelayoutFacts lay_out_again(DocState& state, std::uint64_t page_limit, bool for_stale) {
  if (state.pending_layout) complete_layout(state);
  if (!state.doc) return {};
  // Not `sync_for_relayout`: that completes a stale stretch this pass can
  // take over.
  sync_styles_of(state);
  sync_numbering_of(state);
  sync_hf_parts_of(state);
  const bool edited = std::exchange(state.relayout_revision, state.revision()) != state.revision();
  // Edits that changed nothing layout reads (marks the text already showed)
  // left no change to lay out: as a pass that joined the old layout at
  // once, this one leaves a stale stretch to `continue_layout`.
  if (edited && !for_stale && !state.doc->dirty && !state.doc->needs_full_relayout) {
    clamp_selection(state);
    return {};
  }
  if (!state.blocks) state.blocks = velm_layout::doc_blocks(*state.doc);
  velm_layout::DocRelayout result = velm_layout::relayout_document(
      state.ctx, *state.doc, std::move(state.layout), *state.blocks, state.layout_parts(), state.footnotes,
      velm_layout::RelayoutReach{page_limit, std::move(state.stale_blocks)});
  state.layout = std::move(result.layout);
  state.stale_blocks = std::move(result.stale_blocks);
  ++state.layout_counter;
  clamp_selection(state);
  return {result.elapsed_ms, result.full};
}

}  // namespace

RelayoutFacts relayout(DocState& state, std::uint64_t page_limit) {
  return lay_out_again(state, page_limit, false);
}

}  // namespace viewer::doc_state
