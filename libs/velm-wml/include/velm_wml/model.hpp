#pragma once
// The typed model of a WordprocessingML main document part, read beside its
// XmlTree. Records hold attribute texts as written (references resolved) and
// refer to their elements only by NodeId; every child they do not type is kept
// by (child position, NodeId) and written back from the tree, so an unedited
// part comes back byte for byte.
//
// Child position: the zero-based index of a child among all children of its
// parent (elements, text and verbatim markup alike).

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <markup_compat/markup_compat.hpp>
#include <velm_base/heap_optional.hpp>
#include <velm_dml/drawing.hpp>
#include <velm_wml/error.hpp>
#include <velm_wml/kept_values.hpp>
#include <velm_wml/props.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_wml {

// The namespaces whose markup-compatibility requirements we understand, in
// the order they are registered.
inline constexpr std::string_view kUnderstoodNamespaces[] = {
    kNsW,
    kNsR,
    "http://schemas.openxmlformats.org/drawingml/2006/main",
    "http://schemas.openxmlformats.org/drawingml/2006/picture",
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
};

// A copyable box for a record held in its own allocation.
template <class T>
class Boxed {
 public:
  Boxed() : ptr_(std::make_unique<T>()) {}
  explicit Boxed(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
};

// ---------------------------------------------------------------------------
// Reader context

enum class AltKind : std::uint8_t { Choice, Fallback, None };

struct WmlAnchor;

// Which branch of one `mc:AlternateContent` applies; of the branch's content
// only the first drawing of a chosen choice is read into the model.
struct AltSelection {
  AltKind kind = AltKind::None;
  std::uint64_t choice = 0;
  std::uint64_t choice_count = 0;
  NodeId node{};
  bool has_fallback = false;
  std::shared_ptr<const WmlAnchor> drawing;  // none unless a choice with a drawing applies
};

struct SpanKeyHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const noexcept {
    return std::hash<std::uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
  }
};

// The reading context of one part; lives for one reading call.
struct WmlReader {
  velm_xmltree::ScopeStack scopes;
  std::vector<markup_compat::AltContent> alt_contents;
  const XmlTree* tree = nullptr;
  std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, SpanKeyHash> alt_index;
  markup_compat::NamespaceSet understood;
  std::uint64_t table_depth = 0;
  // Namespace URIs met so far; entered elements refer to them by view, so
  // resolving a name copies nothing.
  std::deque<std::string> interned;
};

// An element being read: its name resolved, its attributes left to take, and
// its namespace scope, which ends with the object (or at `scope.pop()`).
struct EnteredElement {
  std::string_view namespace_uri;  // empty when the prefix is not bound
  std::string local;
  std::string prefix;
  ResolvedElement rest;
  velm_xmltree::NsScope scope;
};

// ---------------------------------------------------------------------------
// Anchored drawings

enum class RelFrom : std::uint8_t {
  Character = 0,
  Column = 1,
  InsideMargin = 2,
  LeftMargin = 3,
  Margin = 4,
  OutsideMargin = 5,
  Page = 6,
  RightMargin = 7,
  BottomMargin = 8,
  Line = 9,
  Paragraph = 10,
  TopMargin = 11,
};

enum class WrapText : std::uint8_t { BothSides = 0, Left = 1, Right = 2, Largest = 3 };

struct WmlPosition {
  RelFrom relativeFrom = RelFrom::Column;
  std::optional<std::int64_t> posOffset;
  std::optional<std::string> align;
  bool operator==(const WmlPosition&) const = default;
};

struct WrapNone {
  bool operator==(const WrapNone&) const = default;
};
struct WrapSquare {
  WrapText wrapText = WrapText::BothSides;
  std::uint32_t distT = 0, distB = 0, distL = 0, distR = 0;
  bool operator==(const WrapSquare&) const = default;
};
struct WrapTight {
  WrapText wrapText = WrapText::BothSides;
  std::uint32_t distL = 0, distR = 0;
  bool operator==(const WrapTight&) const = default;
};
struct WrapThrough {
  WrapText wrapText = WrapText::BothSides;
  std::uint32_t distL = 0, distR = 0;
  bool operator==(const WrapThrough&) const = default;
};
struct WrapTopAndBottom {
  std::uint32_t distT = 0, distB = 0;
  bool operator==(const WrapTopAndBottom&) const = default;
};
using WmlWrap = std::variant<WrapNone, WrapSquare, WrapTight, WrapThrough, WrapTopAndBottom>;

struct WmlEffectExtent {
  std::int64_t l = 0, t = 0, r = 0, b = 0;
  bool operator==(const WmlEffectExtent&) const = default;
};

struct WmlPlacement {
  WmlPosition positionH{RelFrom::Column, std::nullopt, std::nullopt};
  WmlPosition positionV{RelFrom::Paragraph, std::nullopt, std::nullopt};
  std::uint32_t distT = 0, distB = 0, distL = 0, distR = 0;
  WmlEffectExtent effectExtent;
  WmlWrap wrap = WrapNone{};
  std::uint32_t relativeHeight = 0;
  bool behindDoc = false, locked = false, layoutInCell = false, allowOverlap = false, hidden = false;
  bool operator==(const WmlPlacement&) const = default;
};

struct BlockList;

// The blocks of one shape's text box (`txbxContent`), its block-level content
// controls opened, read where the drawing enters the model.
struct WmlTextBoxBlocks {
  NodeId content{};
  std::shared_ptr<const BlockList> blocks;
  bool operator==(const WmlTextBoxBlocks&) const = default;
};

// The picture a drawing shows: the first `blipFill` under its drawing
// element that names an embedded relationship, with the crop beside it (a
// shape's picture fill as well as a picture's).
struct WmlDrawingPicture {
  std::string embed;
  std::optional<velm_dml::SrcRect> crop;
  bool operator==(const WmlDrawingPicture&) const = default;
};

struct WmlAnchor {
  std::optional<WmlPlacement> placement;
  std::optional<velm_dml::Drawing> drawing;
  std::optional<std::string> name;
  std::int64_t cx = 0, cy = 0;
  NodeId node{};
  bool inline_ = false;  // `inline` in the format's terms
  // The `wrapPolygon` points of the first tight or through wrap, as written
  // (21600 x 21600 wrap space), when it has one.
  std::optional<std::vector<velm_dml::DmlPoint>> wrap_polygon;
  std::vector<WmlTextBoxBlocks> text_boxes;
  std::optional<WmlDrawingPicture> picture;
  bool operator==(const WmlAnchor&) const = default;
};

// ---------------------------------------------------------------------------
// Check boxes

struct FormCheckbox {
  std::vector<NodeId> runs;
  std::optional<NodeId> checked_node;
  NodeId checkbox{};
  bool checked = false;
  bool initial_checked = false;
};

struct SdtCheckbox {
  std::optional<NodeId> glyph_text;
  std::optional<std::uint32_t> identity;
  char32_t checked_char = 0x2612;
  char32_t unchecked_char = 0x2610;
  NodeId sdt = kNoNode;
  NodeId checked_node = kNoNode;
  bool checked = false;
  bool initial_checked = false;
};

// ---------------------------------------------------------------------------
// Runs, hyperlinks, paragraphs

struct RunBreak {
  std::optional<std::string> break_type;
  std::optional<std::string> clear;
};
struct RunText {
  std::string text;
  bool preserve = false;
};
struct RunCarriageReturn {};
struct RunContinuationSeparator {};
struct RunTab {};
struct RunDrawing {
  Boxed<WmlAnchor> anchor;
};
struct RunFootnoteReference {
  std::optional<std::int64_t> id;
  NodeId node{};
};

using WmlRunItemBase = std::variant<RunBreak, RunText, RunCarriageReturn, RunContinuationSeparator, RunTab,
                                    RunDrawing, RunFootnoteReference, AltSelection>;
struct WmlRunItem : WmlRunItemBase {
  using WmlRunItemBase::WmlRunItemBase;
};

struct WmlRun {
  std::vector<std::pair<std::uint32_t, WmlRunItem>> items;
  velm_base::HeapOptional<WmlRPr> rpr;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

struct WmlInline;

struct WmlHyperlink {
  std::vector<std::pair<std::uint32_t, WmlInline>> items;
  std::optional<std::string> id;
  std::optional<std::string> anchor;
  std::optional<bool> history;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
  // Declared here and defined where the nested item type is complete, so
  // that the variant holding this record can be checked while that type is
  // still being defined.
  WmlHyperlink();
  WmlHyperlink(const WmlHyperlink&);
  WmlHyperlink(WmlHyperlink&&) noexcept;
  WmlHyperlink& operator=(const WmlHyperlink&);
  WmlHyperlink& operator=(WmlHyperlink&&) noexcept;
  ~WmlHyperlink();
};

using WmlInlineBase = std::variant<WmlRun, WmlHyperlink, AltSelection, FormCheckbox, SdtCheckbox>;
struct WmlInline : WmlInlineBase {
  using WmlInlineBase::WmlInlineBase;
};

struct WmlParagraph {
  std::vector<std::pair<std::uint32_t, WmlInline>> items;
  velm_base::HeapOptional<WmlPPr> ppr;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

// ---------------------------------------------------------------------------
// Tables

// A cell's column span, read as a count (`parse_grid_span`).
using WmlGridSpan = WmlKeyword<std::uint64_t, parse_grid_span>;
using WmlCellMerge = WmlKeyword<CellMerge, parse_cell_merge>;
using WmlCellAlign = WmlKeyword<CellAlign, parse_cell_align>;
using WmlRowHeightRule = WmlKeyword<RowHeightRule, parse_row_height_rule>;
using WmlTableLayout = WmlKeyword<TableLayout, parse_table_layout>;

// A table, row or cell property child that the typed reader left to the
// writer to copy (a repeated child, an attribute it does not know, a `start`
// or `end` side), read once where the document enters the model so that its
// readers need not go back to the XML: by local name, whatever the prefix,
// in document order, and within a border or margin group `start` as the left
// side and `end` as the right one. Only the fields its kind uses are set.
template <class Kind>
struct WmlKeptProperty {
  Kind kind{};
  std::optional<std::string> val;  // `val`; `type` for `tblLayout`
  std::optional<WmlWidth> width;   // `w` and `type`
  std::optional<WmlShading> shading;
  std::vector<std::pair<BorderSide, WmlBorder>> borders;
  std::vector<std::pair<MarginSide, WmlWidth>> margins;
  // `val` (`type` for `tblLayout`) read as the property of the same name
  // reads it (an absent `val` of `vMerge` as the empty text).
  std::optional<WmlJc> jc;
  std::optional<WmlTableLayout> table_layout;
  std::optional<WmlGridSpan> grid_span;
  std::optional<WmlCellMerge> cell_merge;
  std::optional<WmlCellAlign> cell_align;
};

struct WmlTblpPr {
  std::optional<std::string> leftFromText, rightFromText, bottomFromText, vertAnchor, horzAnchor, tblpXSpec,
      tblpX, tblpYSpec, tblpY;
};

struct WmlTblLook {
  std::optional<std::string> val, firstRow, lastRow, firstColumn, lastColumn, noHBand, noVBand;
};

// The typed children of table properties.
enum class TblPrKind : std::uint8_t {
  TblStyle,
  TblpPr,
  TblOverlap,
  TblW,
  Jc,
  TblCellSpacing,
  TblInd,
  TblBorders,
  Shd,
  TblLayout,
  TblCellMar,
  TblLook
};

// The larger parts of table, row and cell properties on the heap: a long
// document holds a record per table, row and cell, and most leave them out.
struct WmlTblPr {
  std::vector<OrderEntry<TblPrKind>> order;
  std::optional<std::string> tblStyle;
  velm_base::HeapOptional<WmlTblpPr> tblpPr;
  std::optional<std::string> tblOverlap;
  std::optional<WmlWidth> tblW;
  std::optional<WmlJc> jc;
  std::optional<WmlWidth> tblCellSpacing, tblInd;
  velm_base::HeapOptional<WmlBorderGroup> tblBorders;
  velm_base::HeapOptional<WmlShading> shd;
  std::optional<WmlTableLayout> tblLayout;
  velm_base::HeapOptional<WmlMargins> tblCellMar;
  velm_base::HeapOptional<WmlTblLook> tblLook;
  std::vector<KeptChild> kept;
  std::vector<WmlKeptProperty<TblPrKind>> kept_values;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

struct WmlTrHeight {
  std::optional<WmlMeasure> val;
  std::optional<WmlRowHeightRule> hRule;
};

// The typed children of row properties.
enum class TrPrKind : std::uint8_t {
  TrHeight,
  CantSplit,
  TblHeader,
  Jc,
  GridBefore,
  GridAfter,
  WBefore,
  WAfter,
  TblCellSpacing
};

struct WmlTrPr {
  std::vector<OrderEntry<TrPrKind>> order;
  std::optional<WmlTrHeight> trHeight;
  std::optional<std::string> cantSplit, tblHeader;
  std::optional<WmlJc> jc;
  std::optional<std::string> gridBefore, gridAfter;
  std::optional<WmlWidth> wBefore, wAfter, tblCellSpacing;
  std::vector<KeptChild> kept;
  // Kept `trHeight` children, read as the typed one is.
  std::vector<WmlTrHeight> kept_heights;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

// The typed children of cell properties.
enum class TcPrKind : std::uint8_t {
  TcW,
  GridSpan,
  VMerge,
  TcBorders,
  Shd,
  NoWrap,
  TcMar,
  TextDirection,
  VAlign,
  HideMark
};

struct WmlTcPr {
  std::vector<OrderEntry<TcPrKind>> order;
  std::optional<WmlWidth> tcW;
  std::optional<WmlGridSpan> gridSpan;
  std::optional<WmlCellMerge> vMerge;
  velm_base::HeapOptional<WmlBorderGroup> tcBorders;
  velm_base::HeapOptional<WmlShading> shd;
  std::optional<std::string> noWrap;
  velm_base::HeapOptional<WmlMargins> tcMar;
  std::optional<std::string> textDirection;
  std::optional<WmlCellAlign> vAlign;
  std::optional<std::string> hideMark;
  std::vector<KeptChild> kept;
  std::vector<WmlKeptProperty<TcPrKind>> kept_values;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

struct WmlGridCol {
  std::uint32_t position = 0;
  std::optional<WmlMeasure> w;
};

struct WmlTblGrid {
  std::vector<WmlGridCol> cols;
  std::vector<KeptChild> kept;
  // Kept `gridCol` children (by local name), read as the typed ones are.
  std::vector<WmlGridCol> kept_cols;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

struct WmlBlock;

struct WmlCell {
  std::vector<std::pair<std::uint32_t, WmlBlock>> blocks;
  velm_base::HeapOptional<WmlTcPr> tc_pr;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
  // Declared here and defined where the nested item type is complete, so
  // that the variant holding this record can be checked while that type is
  // still being defined.
  WmlCell();
  WmlCell(const WmlCell&);
  WmlCell(WmlCell&&) noexcept;
  WmlCell& operator=(const WmlCell&);
  WmlCell& operator=(WmlCell&&) noexcept;
  ~WmlCell();
};

struct WmlRow {
  std::vector<std::pair<std::uint32_t, WmlCell>> cells;
  velm_base::HeapOptional<WmlTrPr> tr_pr;
  std::optional<NodeId> tbl_pr_ex;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

inline constexpr std::uint64_t kMaxOpenTables = 32;

struct WmlTable {
  std::vector<std::pair<std::uint32_t, WmlRow>> rows;
  velm_base::HeapOptional<WmlTblPr> tbl_pr;
  std::optional<WmlTblGrid> grid;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

using WmlBlockBase = std::variant<WmlParagraph, WmlTable, WmlSection, AltSelection>;
struct WmlBlock : WmlBlockBase {
  using WmlBlockBase::WmlBlockBase;
};

// ---------------------------------------------------------------------------
// The document

struct WmlBody {
  std::vector<std::pair<std::uint32_t, WmlBlock>> blocks;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node{};
};

struct WmlDocument {
  NodeId root{};
  ResolvedElement root_rest;
  std::vector<KeptChild> root_kept;
  std::optional<WmlBody> body;
};

// ---------------------------------------------------------------------------
// Readers

// Reads the main document part. Fails only on the root element and on the
// markup-compatibility pass.
std::expected<WmlDocument, WmlError> wml_read_document(const XmlTree& tree);

// A reader context over `tree` with no markup-compatibility records and no
// understood namespaces (text boxes, the numbering part).
WmlReader make_plain_reader(const XmlTree& tree);

// A reader context over `tree` that chooses alternate content as the main
// document does: the part's markup-compatibility records and the understood
// namespaces (headers and footers). Fails on the markup-compatibility pass.
std::expected<WmlReader, WmlError> make_compat_reader(const XmlTree& tree);

// Pushes the element's namespace scope and resolves it; nothing (and no scope
// pushed) when its start tag cannot be lexed. The scope ends with the
// returned element.
std::optional<EnteredElement> enter_element(WmlReader& ctx, NodeId node);

struct BlockList {
  std::vector<std::pair<std::uint32_t, WmlBlock>> blocks;
  std::vector<KeptChild> kept;
};
BlockList read_blocks(WmlReader& ctx, NodeId container, bool allow_sect_pr);
std::optional<WmlBlock> read_block(WmlReader& ctx, NodeId node, bool allow_sect_pr);
std::optional<AltSelection> alt_selection(WmlReader& ctx, NodeId node);

WmlParagraph read_paragraph(WmlReader& ctx, NodeId node, ResolvedElement rest);
std::optional<WmlInline> read_inline(WmlReader& ctx, NodeId node, const EnteredElement& entered);
WmlHyperlink read_hyperlink(WmlReader& ctx, NodeId node, ResolvedElement rest);
WmlRun read_run(WmlReader& ctx, NodeId node, ResolvedElement rest);

// The plain text of inline items: texts, a line feed for breaks, carriage
// returns and continuation separators, a tab for tabs; hyperlinks recursively.
void inline_plain_text(const std::vector<std::pair<std::uint32_t, WmlInline>>& items, std::string& out);

// On/off text: "1", "true", "on" give true; "0", "false", "off" false;
// anything else unset.
std::optional<bool> parse_on_off(std::string_view text);

// The text content of a text-only element, references resolved; none when it
// holds markup or its tags were edited.
std::optional<std::string> element_text(const XmlTree& tree, NodeId node);

WmlPPr read_ppr(WmlReader& ctx, NodeId node, ResolvedElement rest);
WmlRPr read_rpr(WmlReader& ctx, NodeId node, ResolvedElement rest);
WmlSection read_sect_pr(WmlReader& ctx, NodeId node, ResolvedElement rest);

std::optional<WmlBorder> take_border(ResolvedElement& rest);
std::optional<WmlWidth> take_width(ResolvedElement& rest);
std::optional<WmlShading> take_shading(ResolvedElement& rest);

std::optional<Rgba> highlight_rgb(std::string_view name);

// Check boxes.
struct FormCheckboxMatch {
  FormCheckbox checkbox;
  std::size_t last_index = 0;
};
std::optional<FormCheckboxMatch> match_form_checkbox(const XmlTree& tree,
                                                     std::span<const velm_xmltree::XmlChild> children,
                                                     std::size_t index);
std::optional<SdtCheckbox> match_sdt_checkbox(const XmlTree& tree, NodeId sdt);

// Anchored drawings.
WmlAnchor read_anchor(const XmlTree& tree, NodeId drawing);
WmlPosition read_position(const XmlTree& tree, NodeId node, const velm_xmltree::XmlElement& view,
                          RelFrom default_from);
WrapText parse_wrap_text(const std::optional<std::string>& value);
std::optional<WmlAnchor> wml_read_choice_drawing(const XmlTree& tree, const AltSelection& selection);
bool is_choice(const XmlTree& tree, NodeId node);
std::optional<NodeId> find_drawing(const XmlTree& tree, NodeId node, std::uint32_t depth);
std::optional<std::vector<NodeId>> find_path(const XmlTree& tree, NodeId start, NodeId target,
                                             std::uint32_t depth);
std::vector<WmlParagraph> wml_read_blocks_at(const XmlTree& tree, NodeId start, NodeId container);

// Tables.
WmlTable read_table(WmlReader& ctx, NodeId node, ResolvedElement rest);
WmlTblPr read_tbl_pr(WmlReader& ctx, NodeId node, ResolvedElement rest);
WmlTrPr read_tr_pr(WmlReader& ctx, NodeId node, ResolvedElement rest);
WmlTcPr read_tc_pr(WmlReader& ctx, NodeId node, ResolvedElement rest);
std::optional<WmlBorderGroup> read_border_group(WmlReader& ctx, NodeId node, ResolvedElement rest);
std::optional<WmlMargins> read_margins(WmlReader& ctx, NodeId node, ResolvedElement rest);

// The `gridSpan` of cell properties as a count: 1 when missing or unreadable,
// at most 63.
std::uint64_t grid_span(const std::optional<WmlTcPr>& tc_pr);

// Block content read with its block-level content controls opened: the
// blocks of a control's content stand where the control stands, each with
// its child position (a control's blocks with their position inside its
// content). Controls nested deeper than `kMaxControlDepth` are not opened.
inline constexpr std::uint32_t kMaxControlDepth = 64;
void read_blocks_opening_controls(WmlReader& reader, NodeId container,
                                  std::vector<std::pair<std::uint32_t, WmlBlock>>& out);

// A text box's content is read when it lies at most this many elements
// below the part's root (so text boxes inside text boxes are read a few
// levels deep); deeper content is left unread.
inline constexpr std::uint32_t kMaxTextBoxContentDepth = 64;

// The blocks of the text box whose content element is `content`, when the
// anchor's drawing has one.
const BlockList* text_box_blocks(const WmlAnchor& anchor, NodeId content);

// The drawings of a paragraph's runs and of its chosen alternate content,
// hyperlinks' included, in document order (not those of their text boxes).
std::vector<const WmlAnchor*> paragraph_drawings(const WmlParagraph& paragraph);

// Every drawing of `blocks` in document order: those of runs and of chosen
// alternate content, in paragraphs, hyperlinks and table cells, and those of
// the text boxes of these, after the drawing that holds them.
std::vector<const WmlAnchor*> anchors_of(const std::vector<std::pair<std::uint32_t, WmlBlock>>& blocks);

// A long document holds these by the ten thousand; a part most of them leave
// out belongs on the heap (`velm_base::HeapOptional`), not inline.
static_assert(sizeof(WmlPPr) <= 400, "paragraph properties grew: hold the new part on the heap");
static_assert(sizeof(WmlSection) <= 256, "section properties grew: hold the new part on the heap");
static_assert(sizeof(WmlBlock) <= 256, "a body block grew: hold the new part on the heap");
static_assert(sizeof(WmlTblPr) <= 720, "table properties grew: hold the new part on the heap");
static_assert(sizeof(WmlTcPr) <= 560, "cell properties grew: hold the new part on the heap");
static_assert(sizeof(WmlRow) <= 128, "a table row grew: hold the new part on the heap");

}  // namespace velm_wml
