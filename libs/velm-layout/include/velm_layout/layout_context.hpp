#pragma once
// What laying out one document needs besides its body: the style sheet, the
// font state, the theme, the numbering views, the media of the package, the
// settings values and the footnote heights of the last full pass. Built once
// per opened document and borrowed mutably by every pass; never shared
// between threads.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <velm_dml/theme.hpp>
#include <velm_numbering/defs.hpp>
#include <velm_numbering/state.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_wml/font_table_part.hpp>
#include <velm_wml/footnotes.hpp>
#include <velm_wml/header_footer.hpp>
#include <velm_wml/settings_part.hpp>
#include <velm_wml/styles_part.hpp>

#include "velm_layout/doc_layout.hpp"
#include "velm_layout/font_resolution.hpp"
#include "velm_layout/line_reuse.hpp"
#include "velm_layout/page_marks.hpp"
#include "velm_layout/para_breaks.hpp"

namespace velm_layout {

// The package's media by relationship id, shared with the caller.
using MediaMap = std::unordered_map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>;
using SharedMediaMap = std::shared_ptr<const MediaMap>;

// Table rows as last laid out by an incremental relayout, for the next one
// (table flow owns the type). A copied context starts without them: they
// belong to the document the context lays out.
struct TableRowCache;
class KeptTableRows {
 public:
  KeptTableRows() = default;
  KeptTableRows(const KeptTableRows&) {}
  KeptTableRows& operator=(const KeptTableRows&) {
    rows.reset();
    return *this;
  }
  KeptTableRows(KeptTableRows&&) = default;
  KeptTableRows& operator=(KeptTableRows&&) = default;
  ~KeptTableRows() = default;

  std::shared_ptr<TableRowCache> rows;
};

// Where the edited document stands while a relayout of it runs: its
// generation, and the one from which on only texts inside text items
// changed (see `velm_doc::Doc::texts_only_since`).
struct DocGenerations {
  std::uint64_t now = 0;
  std::uint64_t texts_only_since = 0;
};

// Heights of header and footer parts by the record the package's loader
// read and the width, and the footnotes record last measured. Each entry
// holds its record, so a record's address is never taken by another while
// its height is kept.
class MeasuredParts {
 public:
  std::optional<float> height(const velm_wml::SharedHeaderFooter& part, float width) const;
  // Keeps a height; past `kMaxKept` entries the kept ones are let go first
  // (a part still in use is simply measured again).
  void keep(velm_wml::SharedHeaderFooter part, float width, float height);
  bool footnotes_measured(const velm_wml::SharedFootnotes& part, float width) const;
  void set_footnotes_measured(velm_wml::SharedFootnotes part, float width);
  void forget_footnotes();
  std::size_t size() const { return heights_.size(); }
  void clear();

  static constexpr std::size_t kMaxKept = 64;

 private:
  struct Entry {
    velm_wml::SharedHeaderFooter part;
    float width = 0;
    float height = 0;
  };
  std::vector<Entry> heights_;
  std::optional<std::pair<velm_wml::SharedFootnotes, float>> footnotes_;
};

struct LayoutContext {
  velm_style::StyleSheet styles;
  std::optional<std::uint64_t> numbering_synced_rev;
  LayoutFonts fonts;  // the font database and the shaping caches
  std::optional<std::string> theme_font_lang;
  velm_numbering::NumberingState numbering_state;
  velm_numbering::NumberingDefs numbering_defs;
  std::unordered_map<std::int64_t, float> footnote_heights;  // twips by footnote id
  float footnote_sep = 0;                                    // space of the separator line
  SharedMediaMap media = std::make_shared<const MediaMap>();
  float default_tab_stop = 720.0f;
  bool compat15 = false;
  std::optional<velm_dml::ThemeColors> theme_colors;
  // Header and footer heights by part record and width, and the footnotes
  // record the footnote heights were measured for; whatever changes the
  // formatting they were measured with (styles, numbering) empties it.
  MeasuredParts hf_heights;
  // Body paragraphs' lines as last laid out, for the next relayout.
  LineCache line_cache;
  // Body paragraphs' row heights and marks as last laid out, kept for every
  // paragraph simple enough, for a relayout to deal them onto other pages.
  KeptBreaks breaks;
  // The same for body tables whose rows were each placed whole.
  KeptTableBreaks table_breaks;
  // Mark lists the last relayouts let go, for the pages the next one fills.
  SpareMarkLists spare_marks;
  KeptTableRows table_rows;
  // The blocks the last incremental relayout left stale, each with the
  // checkpoint the marks on its pages were placed from: where the pass
  // that stopped at it would have joined the old layout, shifted. A later
  // pass moves such a block from there instead of flowing it again.
  std::vector<StaleCheckpoint> stale_checkpoints;
  // Set for the length of a relayout of an edited document: a paragraph's
  // formatting resolved since its texts alone changed is kept, not
  // resolved at every key.
  std::optional<DocGenerations> doc_generations;
};

// The five parts a context is built from, each as it was read where the
// document was loaded (the numbering part into both views layout takes);
// each none where the package has no such part or it did not read (counted
// as an empty part: the defaults).
struct ContextParts {
  const velm_wml::WmlStylesPart* styles = nullptr;
  const velm_dml::ThemePart* theme = nullptr;
  const velm_numbering::NumberingViews* numbering = nullptr;
  const velm_wml::WmlSettings* settings = nullptr;
  const velm_wml::FontTable* font_table = nullptr;
};

// The scheme used where a document has no theme colours (dk1 to folHlink).
velm_dml::ThemeColors default_theme_colors();

// Builds the context over a font state (`load_layout_fonts`; a font database
// is costly to scan, so callers that lay out many documents share one). Never
// fails and reads no bytes: a missing part gives the defaults (a malformed
// one was said on the diagnostic channel where it was read).
LayoutContext prepare_layout_context(const ContextParts& parts, LayoutFonts fonts);

// The numbering part of an edited document at one revision, read into both
// views where the edit was taken in; none when the document has no part (it
// was removed).
struct NumberingRevision {
  const velm_numbering::NumberingViews* views = nullptr;
  std::uint64_t revision = 0;
};

// Brings both numbering views up to date with the edited numbering part.
// Unchanged revisions take nothing; a removed part resets the definitions
// and counters' source to empty views.
void sync_numbering(LayoutContext& ctx, const NumberingRevision& numbering);

}  // namespace velm_layout
