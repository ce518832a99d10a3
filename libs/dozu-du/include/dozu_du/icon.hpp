#pragma once
// The fixed set of 80 user-interface icons, embedded as SVG texts and read
// once per process into outlines normalised into the unit square (y down,
// centred, aspect kept). Draw commands carry only the `IconId`.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dozu_du/vector_path.hpp"

namespace dozu_du {

enum class IconId : std::uint8_t {
  Bold,
  Italic,
  Underline,
  AlignLeft,
  AlignCenter,
  AlignRight,
  AlignJustify,
  ChevronDown,
  ChevronRight,
  ChevronLeft,
  ChevronUp,
  Check,
  SidebarLeft,
  SidebarRight,
  Home,
  FileNew,
  FolderOpen,
  Settings,
  Search,
  Account,
  Feedback,
  Add,
  Document,
  Save,
  SaveAs,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ZoomIn,
  ZoomOut,
  FitScreen,
  Percent,
  PageBreak,
  LineBreak,
  HorizontalRule,
  Info,
  TextFields,
  TextSize,
  TextIncrease,
  TextDecrease,
  Paragraph,
  Zoom,
  Appearance,
  Language,
  Break,
  Strikethrough,
  Superscript,
  Subscript,
  ColorText,
  ColorFill,
  IndentIncrease,
  IndentDecrease,
  MoreHorizontal,
  MoreVertical,
  Pin,
  Share,
  RemoveFromList,
  Delete,
  Ruler,
  ListNumbered,
  ListBulleted,
  ListMultilevel,
  Close,
  Checkbox,
  TableChart,
  Toc,
  GridView,
  Print,
  MergeCells,
  VerticalAlignCenter,
  TextRotate,
  Link,
  Comment,
  InsertChart,
  FilterAlt,
  Functions,
};

inline constexpr std::size_t kIconCount = 80;

constexpr std::size_t icon_index(IconId icon) noexcept { return static_cast<std::size_t>(icon); }

// The value's name ("ChevronDown"), its text form in diagnostics.
std::string_view icon_name(IconId icon) noexcept;

struct ViewBox {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const ViewBox&) const = default;
};

struct IconSvg {
  std::string d;  // path data
  ViewBox view_box;
};

// The 80 outlines in `IconId` order, each inside [0, 1] x [0, 1]. Built
// completely by the first caller (other threads wait), then shared read-only
// for the life of the process. A source that cannot be read becomes a solid
// square so the set always has every entry.
std::span<const VectorPath, kIconCount> icon_set();

// The embedded SVG text of one icon.
std::string_view icon_svg_source(IconId icon) noexcept;

// The path data of the one `path` element and the view box of the `svg`
// element; none when either is missing or found twice, the view box does not
// read, or the text is not well-formed XML. Elements and attributes are
// matched by local name; other elements are passed over.
std::optional<IconSvg> read_icon_svg(std::string_view text);

// Four numbers separated by white space and/or commas; none unless all are
// finite as 32-bit floats and width and height are positive.
std::optional<ViewBox> parse_view_box(std::string_view text);

// The outline of SVG path data in view-box units, moved so that the view
// box's corner is the origin; none for data that does not parse, does not
// start with a move, or has a non-finite coordinate.
std::optional<VectorPath> icon_path_from_svg(std::string_view d, const ViewBox& view_box);

// The outline an unreadable icon gets: two closed squares traced the same
// way, which the non-zero rule fills as one solid square from 0.05 to 0.95.
VectorPath icon_fallback_outline();

}  // namespace dozu_du
