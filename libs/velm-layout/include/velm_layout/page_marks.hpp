#pragma once
// The marks a laid-out page is drawn from (positioned glyphs, filled
// rectangles, placed pictures) and the line and run boxes the caret and hit
// tests read, in twips.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "velm_layout/face_key.hpp"
#include "velm_layout/glyph_look.hpp"
#include "velm_layout/run_props.hpp"

namespace velm_layout {

// The marks below have no member initialisers: `T{}`, `resize` and an
// aggregate's missing fields still give zeros, but a bare `T t;` is unset.
// A glyph's face, size and colour are one shared look (see `GlyphLook`).
struct PositionedGlyph {
  GlyphLook look;  // face, size and colour
  std::uint32_t glyph_id;
  float x;  // pen position of the glyph origin, y on the baseline
  float y;

  PositionedGlyph() = default;
  PositionedGlyph(GlyphLook look, std::uint32_t glyph_id, float x, float y)
      : look(look), glyph_id(glyph_id), x(x), y(y) {}
  PositionedGlyph(FaceKey face_key, std::uint32_t glyph_id, float x, float y, std::uint32_t size_half_pt,
                  PackedRgb color)
      : look(face_key, size_half_pt, color), glyph_id(glyph_id), x(x), y(y) {}

  FaceKey face_key() const { return look.face_key(); }  // key of the face in the context's face map
  std::uint32_t size_half_pt() const { return look.size_half_pt(); }
  PackedRgb color() const { return look.color(); }
  bool operator==(const PositionedGlyph&) const = default;
};
// Pages hold thousands and every relayout copies and shifts them.
static_assert(sizeof(PositionedGlyph) == 16, "a positioned glyph grew");

struct FillRect {
  std::uint8_t has_color;
  PackedRgb color;
  float x;
  float y;
  float w;
  float h;
  std::uint8_t dark_adapt;
  bool operator==(const FillRect&) const = default;
};

// The standard library copies, grows and inserts into lists of trivial
// values as whole blocks of bytes, and fills them without a constructor
// call each; any member initialiser makes it go value by value.
static_assert(std::is_trivial_v<PositionedGlyph>, "positioned glyphs must stay trivial");
static_assert(std::is_trivial_v<FillRect>, "filled rectangles must stay trivial");

// A picture placed on a page: the caller's drawing handle (which leads to
// the image data and its placement properties) and its destination.
struct PlacedImage {
  std::uint64_t drawing_id = 0;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  std::uint32_t z_order = 0;  // floating pictures: their relative height; inline ones 0
  bool operator==(const PlacedImage&) const = default;
};

// What a check-box run box holds in its state byte.
enum class CheckBoxState : std::uint8_t { Unticked = 0, Ticked = 1, NotACheckBox = 2 };

// A run of a laid-out line. Its text lies in the line's `text` (see
// `LineBox::text_of`), not in the run: a long document holds a run per
// word and per space, and a string of its own would more than double each.
struct RunBox {
  FaceKey face_key{};
  std::uint32_t text_from = 0;  // bytes of the line's text
  std::uint32_t text_size = 0;
  std::uint32_t checkbox_id = 0;
  std::uint32_t first_char = 0;
  std::uint32_t end_char = 0;
  float x = 0;
  float width = 0;
  // As the row piece it shows (see `RowPiece`): what the caret needs to
  // find the glyphs layout placed for it.
  float scale = 1;
  float spacing = 0;
  std::uint32_t shaped_from = 0;
  std::uint16_t size_half_pt = 0;
  CheckBoxState checkbox = CheckBoxState::NotACheckBox;
  bool operator==(const RunBox&) const = default;
};
static_assert(sizeof(RunBox) == 48, "a run box grew");

// A flag that a move leaves false in the moved-from object, as it leaves a
// list there empty: a line box moved out of a list holds no runs, so no
// check box either.
class FalseOnceMoved {
 public:
  FalseOnceMoved() = default;
  FalseOnceMoved(const FalseOnceMoved&) = default;
  FalseOnceMoved& operator=(const FalseOnceMoved&) = default;
  FalseOnceMoved(FalseOnceMoved&& other) noexcept : value_(std::exchange(other.value_, false)) {}
  FalseOnceMoved& operator=(FalseOnceMoved&& other) noexcept {
    value_ = std::exchange(other.value_, false);
    return *this;
  }
  FalseOnceMoved& operator=(bool value) {
    value_ = value;
    return *this;
  }
  ~FalseOnceMoved() = default;
  explicit operator bool() const { return value_; }
  bool operator==(const FalseOnceMoved&) const = default;

 private:
  bool value_ = false;
};

struct LineBox {
  std::vector<RunBox> runs;  // left to right
  std::string text;          // the runs' texts, one after another
  std::uint64_t para_key = 0;
  std::uint64_t page = 0;
  float x0 = 0;
  float x1 = 0;
  float top = 0;
  float height = 0;
  float baseline = 0;  // from top
  float empty_caret_x = 0;
  std::uint32_t first_char = 0;
  std::uint32_t end_char = 0;  // exclusive
  // Whether a run is a check box, noted as runs are added: a relayout
  // counts the check-box lines it made without walking their runs again.
  FalseOnceMoved holds_checkbox;
  bool operator==(const LineBox&) const = default;

  // The text of `run`, one of this line's runs.
  std::string_view text_of(const RunBox& run) const {
    return std::string_view(text).substr(run.text_from, run.text_size);
  }
  // Appends `run` with `run_text`, which goes to the end of the line's text.
  RunBox& add_run(RunBox run, std::string_view run_text);
};

inline RunBox& LineBox::add_run(RunBox run, std::string_view run_text) {
  run.text_from = static_cast<std::uint32_t>(text.size());
  run.text_size = static_cast<std::uint32_t>(run_text.size());
  text.append(run_text);
  if (run.checkbox != CheckBoxState::NotACheckBox) holds_checkbox = true;
  return runs.emplace_back(run);
}

// One step of a shape's outline in page twips: a move, a line, a quadratic
// or cubic curve (its control points, then its end), or a close.
enum class PathOp : std::uint8_t { Move, Line, Quad, Cubic, Close };
struct OutlineStep {
  PathOp op = PathOp::Move;
  std::uint8_t count = 0;  // points used: 1 move/line, 2 quad, 3 cubic, 0 close
  std::array<float, 3> x{};
  std::array<float, 3> y{};
  bool operator==(const OutlineStep&) const = default;
};
using ShapeOutline = std::vector<OutlineStep>;

// What a text box holds once laid out, already moved onto the page.
struct TextBoxContent {
  std::vector<PositionedGlyph> glyphs;
  std::vector<FillRect> rects;
  std::vector<LineBox> lines;
  float box_width = 0;  // after growth
  float box_height = 0;
  float content_height = 0;
  bool operator==(const TextBoxContent&) const = default;
};

// A DrawingML shape placed on a page: the caller's drawing handle, its box,
// its outline, fill and line, and its text box content. Shapes behind the
// text are painted before the page's text, the others after it, each set in
// rising z order.
struct PlacedShape {
  std::uint64_t drawing_id = 0;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  bool behind_text = false;
  std::optional<ShapeOutline> outline;
  std::optional<PackedRgb> fill;
  std::optional<PackedRgb> line;
  float line_width = 0;  // twips
  std::uint32_t z_order = 0;
  std::optional<TextBoxContent> text;
  bool operator==(const PlacedShape&) const = default;
};

struct LayoutPage {
  std::vector<PositionedGlyph> glyphs;
  std::vector<FillRect> rects;
  std::vector<PlacedImage> images;
  std::vector<PlacedShape> shapes;
  bool operator==(const LayoutPage&) const = default;
};

// Emptied glyph and rectangle lists of pages a relayout let go, kept for
// their storage: the next pages a relayout fills take them instead of
// memory the system must hand out and fault in afresh. The page and line
// lists a relayout's pass collects into, emptied once spliced, serve the
// next pass the same way: each pass would otherwise take and free them.
struct SpareMarkLists {
  std::vector<std::vector<PositionedGlyph>> glyphs;
  std::vector<std::vector<FillRect>> rects;
  std::vector<LayoutPage> pages;
  std::vector<LineBox> lines;
  // Line boxes a splice let go, kept for their runs' and text's storage:
  // a row placed again takes it instead of asking for it afresh.
  std::vector<LineBox> line_storage;
};

// Line boxes kept at most for their storage: about the rows one key places.
constexpr std::size_t kSpareLineBoxes = 32;

}  // namespace velm_layout
