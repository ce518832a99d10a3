#pragma once
// The open word-processing document and the interface through which the
// shell reaches it. `DocState` holds the editable document (absent when it
// is shown for reading only), its layout, the caret and selection with the
// small caches of caret motion, the pending typing marks, the header and
// footer parts and pictures it is laid out with, and what saving needs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/format_state.hpp>
#include <velm_doc/marks.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>

#include "velm_layout/caret.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/pagination.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/files/staged_write.hpp"

namespace viewer::doc_state {

using velm_doc::TextPos;

// The identity of a type behind a `DocHost`: equal for all objects of one
// type, different between types.
using TypeId = const void*;
template <class T>
TypeId type_id_of() noexcept {
  static const char tag = 0;
  return &tag;
}

// A dynamically typed view of a host, borrowed for one operation.
template <class Object>
struct AnyView {
  TypeId type = nullptr;
  Object* object = nullptr;
  template <class T>
  auto* as() const noexcept {
    using Out = std::conditional_t<std::is_const_v<Object>, const T, T>;
    return type == type_id_of<T>() ? static_cast<Out*>(object) : nullptr;
  }
};

class DocHost {
 public:
  virtual ~DocHost() = default;
  virtual TypeId type_id() const = 0;
  virtual std::optional<std::string> save_path() const = 0;
  virtual std::uint64_t revision() const = 0;
  virtual AnyView<const void> as_any() const = 0;
  virtual AnyView<void> as_any_mut() = 0;
};

// A rectangular block of one table's cells, in the grid terms of the laid-out
// cell boxes; bounds inclusive.
struct CellBlock {
  std::uint64_t table = 0;
  std::uint64_t row0 = 0;
  std::uint64_t row1 = 0;
  std::uint64_t col0 = 0;
  std::uint64_t col1 = 0;
  friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// A text selection runs between its anchor and the caret; no anchor, or one
// equal to the caret, selects nothing.
struct TextSelection {
  std::optional<TextPos> anchor;
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};
using Selection = std::variant<TextSelection, CellBlock>;

// The package a document was read from, with its display name.
struct SourceRecord {
  velm_opc::ZipArchive package;
  std::string name;
  std::string main_part = "word/document.xml";  // the part the package relationships name
};

// A failed save: the error and, for the errors of building and reading the
// package, the package error's kind (the notice is chosen by it).
struct SaveFailure {
  files::SaveError error;
  velm_opc::PackageErrorKind package = velm_opc::PackageErrorKind::SaveRefused;
};

struct CaretLineCache {
  bool valid = false;
  std::size_t line = 0;
};

struct RememberedX {
  bool set = false;
  float x = 0;
};

class DocState final : public DocHost {
 public:
  velm_layout::LayoutContext ctx;
  std::optional<velm_doc::Doc> doc;  // absent: shown for reading only
  velm_layout::DocLayout layout;
  // Blocks kept between relayouts; they borrow from `doc`.
  std::optional<velm_layout::DocBlocks> blocks;
  TextPos caret;
  Selection selection = TextSelection{};
  CaretLineCache caret_line;
  RememberedX remembered_x;
  // The shapings of the runs the caret was last placed on. Asking where the
  // caret is changes nothing a caller sees, so the const questions keep
  // them; like the rest of the state, only the thread that edits it asks.
  mutable velm_layout::CaretShapings caret_shapings;
  std::optional<velm_doc::RunMarks> pending_marks;
  // The header and footer parts the main part reaches. While there is a
  // document its `hf_parts` holds the current texts; a part's `text` shares
  // the document's buffer, and a relayout swaps in the buffers edits left
  // (`changed_hf_parts`). Shown for reading only, the part's `text` is the one.
  std::vector<HfPart> headers;
  std::vector<HfPart> footers;
  velm_layout::SharedMediaMap media = std::make_shared<const velm_layout::MediaMap>();
  velm_wml::SharedFootnotes footnotes;  // as the model read it at load
  // The numbering part's views layout last took: read at load, then from the
  // edited part's text once per edit of it (none without a part).
  std::optional<velm_numbering::NumberingViews> numbering;
  std::string name;
  std::optional<std::filesystem::path> file_path;
  std::optional<std::string> save_as;  // the path a save writes to
  std::optional<SourceRecord> source;  // absent: cannot be saved
  // The pending styles edit the layout's style sheet was last read with.
  std::optional<velm_doc::StylesEdit> styles_synced;
  std::uint64_t saved_revision = 0;
  std::string last_save_error;  // why the last save failed, as text
  std::optional<SaveFailure> last_save_failure;
  std::uint64_t layout_counter = 0;
  // The document's revision the last relayout saw.
  std::uint64_t relayout_revision = 0;
  std::uint64_t serial = 0;
  // A layout still being made after its first pages were shown: until it
  // ends, `layout` holds only its settled pages (see open_built.hpp).
  std::unique_ptr<velm_layout::PaginationPass> pending_layout;
  std::uint64_t pending_revision = 0;  // the document's revision it lays out
  // Where relayouts stopped at their page limits: from the first of these
  // blocks on, `layout` holds earlier layouts' pages until `continue_layout`
  // (or the next relayout) flows them again.
  std::vector<std::size_t> stale_blocks;

  TypeId type_id() const override { return type_id_of<DocState>(); }
  std::optional<std::string> save_path() const override;
  std::uint64_t revision() const override { return doc ? doc->generation : 0; }
  AnyView<const void> as_any() const override { return {type_id_of<DocState>(), this}; }
  AnyView<void> as_any_mut() override { return {type_id_of<DocState>(), this}; }

  // What layout is given: the header and footer lists and the pictures.
  velm_layout::LayoutParts layout_parts() const;
  bool editable() const noexcept { return doc.has_value(); }
};

// The document state of a loaded package: its layout context from the
// styles, theme, numbering and settings parts, the editable document when
// the main part builds, and the layout. `fonts`, when given, is a font state
// already loaded (scanning the installed fonts is costly).
std::unique_ptr<DocState> open_loaded(LoadedDocx loaded, std::string name,
                                      std::optional<std::filesystem::path> file_path,
                                      std::optional<velm_layout::LayoutFonts> fonts = std::nullopt);

// A document state around a document with no file behind it, for
// verification runs: default context, empty A4 layout, no parts.
std::unique_ptr<DocState> layout_for_save_check(velm_doc::Doc doc, std::optional<SourceRecord> source);

// Lays the document out again after edits: the style sheet and numbering
// views brought up to date, then the caret and selection are brought back inside
// the document. Says how long it took and whether everything was laid out.
struct RelayoutFacts {
  double elapsed_ms = 0;
  bool full = false;
};
// With a page limit (the pages on screen), an incremental relayout stops at
// the first block starting on that page or later, once the edited blocks
// are laid out, and leaves the rest to `continue_layout`.
RelayoutFacts relayout(DocState& state, std::uint64_t page_limit = velm_layout::kAllPages);
// What `relayout` does before laying out: the style sheet and numbering
// brought into the layout context (a styles change asks the document for a
// full relayout).
void sync_for_relayout(DocState& state);

// The current text of one of `state`'s header or footer parts: the
// document's when it holds the part, else the part's own.
SharedBytes hf_text(const DocState& state, const HfPart& part);

// The pairs (index into `parts`, the document's buffer) of the entries whose
// current text in the document is another buffer than theirs. Buffers are
// compared by identity: equal bytes in a new buffer still count as changed;
// a part the document does not hold counts as unchanged.
std::vector<std::pair<std::size_t, SharedBytes>> changed_hf_parts(const std::vector<HfPart>& parts,
                                                                  const velm_doc::Doc& doc);

}  // namespace viewer::doc_state
