#pragma once
// Widget ids: the small values that name every interactive element of the
// user interface. Widgets register hit regions under them, handlers compare
// them, and keyboard focus moves through them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dozu_du {

enum class WidgetKind : std::uint8_t {
  MenuTop,
  MenuItem,
  Tool,
  Splitter,
  SidebarToggle,
  Status,
  Nav,
  Search,
  Template,
  Recent,
  RecentMenuIcon,
  RecentMenuItem,
  RecoveredDelete,
  ConfirmOk,
  ConfirmCancel,
  Recovered,
  Pref,
  ComboItem,
  ComboSearch,
  ComboNumberField,
  ComboNumberDec,
  ComboNumberInc,
  ComboMoreColors,
  PickerStandard,
  PickerRecent,
  PickerSv,
  PickerHue,
  PickerHex,
  PickerApply,
  ContextMenuItem,
  ParaDialogField,
  ParaDialogOk,
  ParaDialogCancel,
  PageCustomField,
  PageCustomOk,
  PageCustomCancel,
  TabsDialogRow,
  TabsDialogKind,
  TabsDialogLeader,
  TabsDialogRemove,
  TabsDialogOk,
  UpdatePrimary,
  UpdateSecondary,
  RulerH,
  RulerV,
  RulerTabBox,
  RulerHandle,
  Toast,
  ToastClose,
  SidebarTab,
  Find,
  SheetTab,
  Grid,
  Formula,
  Inspector,
  Floating,
};
inline constexpr std::size_t kWidgetKindCount = 56;

// One level index per menu level; `depth` says how many are in use.
struct MenuPath {
  std::uint8_t depth = 0;
  std::array<std::uint8_t, 4> idx{};
  bool operator==(const MenuPath&) const = default;
};

enum class ToolId : std::uint8_t {
  Undo,
  Redo,
  ParaStyleCombo,
  FontCombo,
  SizeDown,
  SizeCombo,
  SizeUp,
  Bold,
  Italic,
  Underline,
  Strike,
  Superscript,
  Subscript,
  TextColor,
  Highlight,
  AlignLeft,
  AlignCenter,
  AlignRight,
  AlignJustify,
  LineSpacingCombo,
  IndentDec,
  IndentInc,
  Numbering,
  NumberingArrow,
  Bullets,
  BulletsArrow,
  Checkbox,
  Table,
  Multilevel,
  Overflow,
  SheetUndo,
  SheetRedo,
  SheetPrint,
  SheetZoomCombo,
  SheetCurrency,
  SheetPercent,
  SheetDecimalDec,
  SheetDecimalInc,
  SheetNumberFormat,
  SheetFontCombo,
  SheetSizeDown,
  SheetSizeField,
  SheetSizeUp,
  SheetBold,
  SheetItalic,
  SheetStrike,
  SheetTextColor,
  SheetFillColor,
  SheetBorders,
  SheetMerge,
  SheetHAlign,
  SheetVAlign,
  SheetWrap,
  SheetRotate,
  SheetLink,
  SheetComment,
  SheetChart,
  SheetFilter,
  SheetFunctions,
  SheetHideToolbar,
};
inline constexpr std::size_t kToolIdCount = 60;

enum class Side : std::uint8_t { Left, Right };

enum class StatusId : std::uint8_t {
  PageNumber,
  FileName,
  ReadOnly,
  WordCount,
  Language,
  Zoom,
  ZoomOut,
  ZoomIn,
  ZoomSlider,
  TablePos,
  StatsPick,
};

enum class NavId : std::uint8_t { Home, New, Open, Prefs, Account, Feedback };

enum class DocDefaultsKind : std::uint8_t {
  Paper,
  Orientation,
  Margins,
  Font,
  Size,
  LineSpacing,
  FirstLine,
  HeadingFont,
  HeadingSize,  // carries a level
  HeadingColor,
  HeadingFontLevel,   // carries a level
  HeadingColorLevel,  // carries a level
};

struct DocDefaultsPick {
  DocDefaultsKind kind = DocDefaultsKind::Paper;
  std::uint8_t level = 0;  // HeadingSize, HeadingFontLevel, HeadingColorLevel only
  bool operator==(const DocDefaultsPick&) const = default;
};

enum class PrefKind : std::uint8_t {
  LangVi,
  LangEn,
  ThemeLight,
  ThemeDark,
  ThemeSystem,
  Pick,  // carries a DocDefaultsPick
  ColorTheme,
  ThemeInstall,
  ThemeDelete,
  DeriveSwatch,  // carries a swatch index
  CanvasTexture,
  RendererCpu,
  RendererGpu,
};

struct PrefId {
  PrefKind kind = PrefKind::LangVi;
  DocDefaultsPick pick{};   // Pick only
  std::uint8_t swatch = 0;  // DeriveSwatch only
  bool operator==(const PrefId&) const = default;
};

enum class RulerHandleKind : std::uint8_t {
  MarginL,
  MarginR,
  MarginT,  // carries an index
  MarginB,  // carries an index
  FirstLine,
  Hanging,
  LeftIndent,
  RightIndent,
  Tab,  // carries an index
  Col,  // carries an index
  Row,  // carries an index
};

struct RulerHandleId {
  RulerHandleKind kind = RulerHandleKind::MarginL;
  std::size_t index = 0;
  bool operator==(const RulerHandleId&) const = default;
};

enum class SidebarTabId : std::uint8_t { Outline, Pages, Find };

enum class FindKind : std::uint8_t {
  Expand,
  ToggleCase,
  ToggleWord,
  ToggleMarks,
  ToggleKeepCase,
  ReplaceAll,
  More,
  Group,       // carries an index
  Hit,         // carries an index
  ReplaceHit,  // carries an index
  ExcludeHit,  // carries an index
  ScopeAll,
  ScopeSelection,
  ScopeNoHf,
  FindField,
  ReplaceField,
};

struct FindId {
  FindKind kind = FindKind::Expand;
  std::uint32_t index = 0;
  bool operator==(const FindId&) const = default;
};

enum class SheetTabKind : std::uint8_t {
  Tab,   // carries a sheet index
  Menu,  // carries a sheet index
  Add,
  List,
  Prev,
  Next,
  ListItem,  // carries a sheet index
};

struct SheetTabId {
  SheetTabKind kind = SheetTabKind::Add;
  std::uint16_t index = 0;
  bool operator==(const SheetTabId&) const = default;
};

// What part of the spreadsheet grid a pointer is over.
enum class GridHitKind : std::uint8_t {
  Cell,
  ColHeader,  // carries a column
  RowHeader,  // carries a row
  Corner,
  ColEdge,  // carries a column
  RowEdge,  // carries a row
  FillHandle,
};

struct GridHit {
  GridHitKind kind = GridHitKind::Cell;
  std::uint32_t index = 0;
  bool operator==(const GridHit&) const = default;
};

enum class FormulaId : std::uint8_t { NameBox, Field, Expand };

enum class InspectorKind : std::uint8_t {
  Close,
  Tab,  // carries an index
  TypeCombo,
  Field,  // carries an index
  Check,  // carries an index
  AddSeries,
  Swatch,  // carries an index
};

struct InspectorId {
  InspectorKind kind = InspectorKind::Close;
  std::uint8_t index = 0;
  bool operator==(const InspectorId&) const = default;
};

// An id: its kind and the payload that kind carries. Build ids only through
// the factories, which leave every field the kind does not use at zero, so
// that plain equality is the id's equality.
class WidgetId {
 public:
  // Kinds without payload.
  static constexpr WidgetId plain(WidgetKind kind) noexcept { return WidgetId(kind); }
  // Kinds with an index payload (MenuTop, Template, RecentMenuItem,
  // PickerStandard, PickerRecent, ContextMenuItem, ParaDialogField,
  // PageCustomField, Toast, ToastClose: 8 bits; Recent, RecentMenuIcon,
  // RecoveredDelete, Recovered, ComboItem, TabsDialogRow: 16 bits; Floating:
  // 32 bits). The caller's value is kept as given.
  static constexpr WidgetId indexed(WidgetKind kind, std::uint32_t index) noexcept {
    WidgetId id(kind);
    id.value_ = index;
    return id;
  }
  static constexpr WidgetId menu_item(MenuPath path) noexcept {
    WidgetId id(WidgetKind::MenuItem);
    id.menu_ = path;
    return id;
  }
  static constexpr WidgetId tool(ToolId tool) noexcept { return with_variant(WidgetKind::Tool, tool); }
  static constexpr WidgetId splitter(Side side) noexcept { return with_variant(WidgetKind::Splitter, side); }
  static constexpr WidgetId sidebar_toggle(Side side) noexcept {
    return with_variant(WidgetKind::SidebarToggle, side);
  }
  static constexpr WidgetId status(StatusId status) noexcept {
    return with_variant(WidgetKind::Status, status);
  }
  static constexpr WidgetId nav(NavId nav) noexcept { return with_variant(WidgetKind::Nav, nav); }
  static constexpr WidgetId pref(PrefId pref) noexcept {
    WidgetId id = with_variant(WidgetKind::Pref, pref.kind);
    if (pref.kind == PrefKind::Pick) {
      id.nested_ = static_cast<std::uint8_t>(pref.pick.kind);
      id.value_ = pref.pick.level;
    } else if (pref.kind == PrefKind::DeriveSwatch) {
      id.value_ = pref.swatch;
    }
    return id;
  }
  static constexpr WidgetId ruler_handle(RulerHandleId handle) noexcept {
    WidgetId id = with_variant(WidgetKind::RulerHandle, handle.kind);
    id.value_ = handle.index;
    return id;
  }
  static constexpr WidgetId sidebar_tab(SidebarTabId tab) noexcept {
    return with_variant(WidgetKind::SidebarTab, tab);
  }
  static constexpr WidgetId find(FindId find) noexcept {
    WidgetId id = with_variant(WidgetKind::Find, find.kind);
    id.value_ = find.index;
    return id;
  }
  static constexpr WidgetId sheet_tab(SheetTabId tab) noexcept {
    WidgetId id = with_variant(WidgetKind::SheetTab, tab.kind);
    id.value_ = tab.index;
    return id;
  }
  static constexpr WidgetId grid(GridHit hit) noexcept {
    WidgetId id = with_variant(WidgetKind::Grid, hit.kind);
    id.value_ = hit.index;
    return id;
  }
  static constexpr WidgetId formula(FormulaId formula) noexcept {
    return with_variant(WidgetKind::Formula, formula);
  }
  static constexpr WidgetId inspector(InspectorId inspector) noexcept {
    WidgetId id = with_variant(WidgetKind::Inspector, inspector.kind);
    id.value_ = inspector.index;
    return id;
  }

  constexpr WidgetKind kind() const noexcept { return kind_; }
  // The payloads; each is meaningful only for its kind.
  constexpr std::uint64_t index() const noexcept { return value_; }
  constexpr MenuPath menu_path() const noexcept { return menu_; }
  constexpr ToolId tool_id() const noexcept { return static_cast<ToolId>(variant_); }
  constexpr Side side() const noexcept { return static_cast<Side>(variant_); }
  constexpr StatusId status_id() const noexcept { return static_cast<StatusId>(variant_); }
  constexpr NavId nav_id() const noexcept { return static_cast<NavId>(variant_); }
  constexpr PrefId pref_id() const noexcept {
    PrefId pref{static_cast<PrefKind>(variant_), {}, 0};
    if (pref.kind == PrefKind::Pick)
      pref.pick = {static_cast<DocDefaultsKind>(nested_), static_cast<std::uint8_t>(value_)};
    if (pref.kind == PrefKind::DeriveSwatch) pref.swatch = static_cast<std::uint8_t>(value_);
    return pref;
  }
  constexpr RulerHandleId ruler_handle_id() const noexcept {
    return {static_cast<RulerHandleKind>(variant_), static_cast<std::size_t>(value_)};
  }
  constexpr SidebarTabId sidebar_tab_id() const noexcept { return static_cast<SidebarTabId>(variant_); }
  constexpr FindId find_id() const noexcept {
    return {static_cast<FindKind>(variant_), static_cast<std::uint32_t>(value_)};
  }
  constexpr SheetTabId sheet_tab_id() const noexcept {
    return {static_cast<SheetTabKind>(variant_), static_cast<std::uint16_t>(value_)};
  }
  constexpr GridHit grid_hit() const noexcept {
    return {static_cast<GridHitKind>(variant_), static_cast<std::uint32_t>(value_)};
  }
  constexpr FormulaId formula_id() const noexcept { return static_cast<FormulaId>(variant_); }
  constexpr InspectorId inspector_id() const noexcept {
    return {static_cast<InspectorKind>(variant_), static_cast<std::uint8_t>(value_)};
  }

  constexpr bool operator==(const WidgetId&) const = default;

 private:
  constexpr explicit WidgetId(WidgetKind kind) noexcept : kind_(kind) {}
  template <typename Enum>
  static constexpr WidgetId with_variant(WidgetKind kind, Enum variant) noexcept {
    WidgetId id(kind);
    id.variant_ = static_cast<std::uint8_t>(variant);
    return id;
  }

  WidgetKind kind_;
  std::uint8_t variant_ = 0;  // the payload enum's variant
  std::uint8_t nested_ = 0;   // the DocDefaultsPick kind inside Pref(Pick)
  MenuPath menu_{};
  std::uint64_t value_ = 0;  // index payloads and the values payload variants carry
};

// Equal kinds and equal payloads.
constexpr bool widget_id_eq(const WidgetId& a, const WidgetId& b) noexcept { return a == b; }

// The diagnostic text: the kind's name and its payload in parentheses,
// payload variants written the same way ("Tool(Bold)", "Find(Hit(3))",
// "MenuItem(MenuPath { depth: 1, idx: [0, 3, 0, 0] })").
std::string widget_id_text(const WidgetId& id);
std::string_view widget_kind_name(WidgetKind kind) noexcept;
std::string_view tool_id_name(ToolId tool) noexcept;

}  // namespace dozu_du
