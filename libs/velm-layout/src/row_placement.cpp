#include "row_placement.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>

#include "layout_grid.hpp"
#include "velm_base/number.hpp"

namespace velm_layout {
namespace {

constexpr float kUnderlineOffset = 0.109f;
constexpr float kStrikeOffset = 0.225f;
constexpr float kDecorationThickness = 0.049f;

bool is_tab(const RowPiece& piece) { return piece.text.size() == 1 && piece.text.front() == '\t'; }

// The colour a piece draws decoration `kind` in, or none without it.
std::optional<PackedRgb> decoration_colour(DecorationKind kind, const RowPiece& piece) {
  switch (kind) {
    case DecorationKind::Underline:
      if (piece.underline) return piece.color;
      return std::nullopt;
    case DecorationKind::Strike:
      if (piece.strike) return piece.color;
      return std::nullopt;
    case DecorationKind::Highlight:
      return piece.highlight;
    case DecorationKind::NoDecoration:
      break;
  }
  return std::nullopt;
}

void draw_check_box(LayoutPage& page, const RowPiece& piece, float x, float w, float baseline) {
  const float th = std::min(std::max(w / 12.0f, 15.0f), w / 2.0f);
  const float top = baseline - w;
  auto square = [&](float rx, float ry, float rw, float rh) {
    page.rects.push_back(FillRect{1, piece.color, rx, ry, rw, rh, 0});
  };
  square(x, top, w, th);
  square(x, baseline - th, w, th);
  square(x, top, th, w);
  square(x + w - th, top, th, w);
  if (!piece.check_box()->checked) return;
  const float ix = x + 0.2f * w;
  const float iy = top + 0.2f * w;
  const float iw = 0.6f * w;
  const float ih = 0.6f * w;
  const float sx = 0.35f * iw;
  const std::array<std::array<float, 2>, 10> tick{{
      {ix, iy + 0.5f * ih},
      {ix + sx / 3.0f, iy + 2.0f / 3.0f * ih},
      {ix + 2.0f / 3.0f * sx, iy + 5.0f / 6.0f * ih},
      {ix + sx, iy + ih},
      {ix + sx, iy + ih},
      {ix + 0.48f * iw, iy + 0.8f * ih},
      {ix + 0.61f * iw, iy + 0.6f * ih},
      {ix + 0.74f * iw, iy + 0.4f * ih},
      {ix + 0.87f * iw, iy + 0.2f * ih},
      {ix + iw, iy},
  }};
  for (const auto& point : tick) square(point[0], point[1], th, th);
}

// Fills `run` (default-made) for `piece` at `x`, `width` wide, its text
// at `text_from` of the line's text. The line's runs and text are sized
// once for the whole row, so each piece writes its run in place instead of
// growing two lists. Without `kObjects`, the piece is known to be no check
// box.
template <bool kObjects>
void fill_run_box(RunBox& run, const RowPiece& piece, float x, float width, std::uint32_t text_from) {
  if (const RowCheckBox* check_box = kObjects ? piece.check_box() : nullptr) {
    // Check boxes are numbered in document order, far below 2^32.
    run.checkbox_id = static_cast<std::uint32_t>(check_box->ordinal);
    run.checkbox = check_box->checked ? CheckBoxState::Ticked : CheckBoxState::Unticked;
  }
  run.face_key = piece.font_key;
  run.text_from = text_from;
  run.text_size = static_cast<std::uint32_t>(piece.text.size());
  run.first_char = piece.first_char;
  run.end_char = piece.end_char;
  run.x = x;
  run.width = width;
  run.scale = piece.scale;
  run.spacing = piece.spacing;
  run.shaped_from = piece.shaped_from;
  // Font sizes are at most 3276 half-points.
  run.size_half_pt = static_cast<std::uint16_t>(piece.render_size);
}

// Room in `glyphs` for `more`, made once per row, to the capacity appending
// them one by one would have doubled the list to: which released lists the
// relayout hands on as spares depends on these capacities.
void room_for_glyphs(std::vector<PositionedGlyph>& glyphs, std::size_t more) {
  const std::size_t need = glyphs.size() + more;
  if (need <= glyphs.capacity()) return;
  std::size_t room = std::max<std::size_t>(glyphs.capacity(), 1);
  while (room < need) room *= 2;
  glyphs.reserve(room);
}

// A glyph's y as placed, put on the layout grid and moved down to `top`;
// a row's glyphs mostly stand on one baseline, so each run of equal ones
// is put on the grid once.
class GridLift {
 public:
  explicit GridLift(float top) : top_(top) {}
  float operator()(float y) {
    if (!(y == last_)) {
      last_ = y;
      lifted_ = top_ + on_layout_grid(y);
    }
    return lifted_;
  }

 private:
  float top_;
  float last_ = std::numeric_limits<float>::quiet_NaN();
  float lifted_ = 0;
};

}  // namespace

void close_decoration(DecorationSpan& span, const DecorationRow& row, LayoutPage& page) {
  if (span.kind == DecorationKind::NoDecoration) return;
  const float width = span.x1 - span.x0;
  if (width > 0) {
    const float size = static_cast<float>(span.size) * 10.0f;
    const float shift = static_cast<float>(velm_base::saturating_cast<std::int32_t>(span.shift));
    const float thickness = std::max(kDecorationThickness * size, 1.0f);
    switch (span.kind) {
      case DecorationKind::Underline:
        page.rects.push_back(FillRect{1, span.colour, span.x0,
                                      span.baseline - shift + kUnderlineOffset * size, width, thickness, 0});
        break;
      case DecorationKind::Strike:
        page.rects.push_back(FillRect{1, span.colour, span.x0, span.baseline - shift - kStrikeOffset * size,
                                      width, thickness, 0});
        break;
      case DecorationKind::Highlight:
        page.rects.push_back(
            FillRect{1, span.colour, span.x0, row.top, width, std::max(row.natural_height, 1.0f), 1});
        break;
      case DecorationKind::NoDecoration:
        break;
    }
  }
  span.kind = DecorationKind::NoDecoration;
}

void extend_decoration(DecorationSpan& span, DecorationKind kind, const RowPiece& piece,
                       const DecorationRow& row, LayoutPage& page, float x, float width) {
  const std::optional<PackedRgb> colour = decoration_colour(kind, piece);
  if (!colour) {
    // Most pieces carry no decoration and none is open.
    if (span.kind != DecorationKind::NoDecoration) close_decoration(span, row, page);
    return;
  }
  const float shift = static_cast<float>(piece.baseline_shift);
  if (span.kind != DecorationKind::NoDecoration && span.size == piece.render_size && span.colour == *colour &&
      span.baseline == row.baseline && span.shift == shift) {
    span.x1 = x + width;
    return;
  }
  close_decoration(span, row, page);
  span = DecorationSpan{x, x + width, piece.render_size, row.baseline, shift, *colour, kind};
}

RowGeometry capital_row_geometry(velm_style::DropCap drop_cap, const LineRow& row, RowGeometry geometry) {
  if (drop_cap != velm_style::DropCap::Margin) return geometry;
  const float width = std::max(row.content_width, 0.0f);
  geometry.x -= width;
  geometry.width = width;
  return geometry;
}

namespace {

// What one walk over a row's pieces finds: the sizes its lists grow by, and
// whether any placed piece asks for the rarer work (a highlight, an
// underline or strike, a check box or picture). Most rows ask for none,
// and their pieces then skip every test for it.
struct RowTally {
  std::size_t glyphs = 0;  // of the placed pieces
  std::size_t text = 0;    // bytes of every piece's text
  bool highlight = false;
  bool rare = false;  // underline, strike or an object
};

RowTally tally_row(std::span<const RowPiece> pieces, std::size_t placed) {
  RowTally tally;
  for (std::size_t i = 0; i < placed; ++i) {
    const RowPiece& piece = pieces[i];
    tally.glyphs += piece.glyphs.size();
    tally.text += piece.text.size();
    tally.highlight |= piece.highlight.has_value();
    tally.rare |= piece.underline || piece.strike || piece.object.index() != 0;
  }
  for (std::size_t i = placed; i < pieces.size(); ++i) tally.text += pieces[i].text.size();
  return tally;
}

// The width `piece` takes in its row: spaces (not tabs) stretch when the
// row is justified; unstretched, no piece is tested for it.
float placed_width(const RowPiece& piece, bool stretched, float stretch) {
  return stretched && piece.is_space && !is_tab(piece) ? piece.width * stretch : piece.width;
}

// The row's line box being written: its runs and text, sized once for the
// whole row, each piece's written in place.
struct LineWriter {
  RunBox* run_at = nullptr;
  char* text_at = nullptr;
  const char* text_begin = nullptr;
  bool holds_checkbox = false;

  // Without `kObjects`, the piece is known to be no check box.
  template <bool kObjects>
  void write(const RowPiece& piece, float x, float width) {
    RunBox& run = *run_at++;
    fill_run_box<kObjects>(run, piece, x, width, static_cast<std::uint32_t>(text_at - text_begin));
    if constexpr (kObjects) holds_checkbox |= run.checkbox != CheckBoxState::NotACheckBox;
    if (const std::size_t size = piece.text.size(); size != 0) {
      std::memcpy(text_at, piece.text.data(), size);
      text_at += size;
    }
  }
};

// Places the row's pieces before `placed`: their glyphs from `glyph_at` on,
// their runs through `writer` when it is set, and (with `kRare`) their
// underlines, strikes, check boxes and pictures. Returns the pen x after
// them.
template <bool kRare>
float place_pieces(std::span<const RowPiece> pieces, std::size_t placed, float x, float stretch,
                   float baseline, const DecorationRow& deco_row, std::optional<GridLift>& lift,
                   PositionedGlyph* glyph_at, LayoutPage& page, LineWriter* writer) {
  const bool stretched = stretch != 1.0f;
  DecorationSpan underline;
  DecorationSpan strike;
  // A row's pieces mostly share one look: it is looked up again only when
  // the face, size or colour changes from the piece before.
  GlyphLook look{};
  const RowPiece* look_of = nullptr;
  for (std::size_t i = 0; i < placed; ++i) {
    const RowPiece& piece = pieces[i];
    const float w = placed_width(piece, stretched, stretch);
    float y = baseline - static_cast<float>(piece.baseline_shift);
    if (lift) y = (*lift)(y);
    if (look_of == nullptr || piece.font_key != look_of->font_key ||
        piece.render_size != look_of->render_size || piece.color != look_of->color) {
      look = GlyphLook(piece.font_key, piece.render_size, piece.color);
      look_of = &piece;
    }
    for (const PieceGlyph& glyph : piece.glyphs)
      *glyph_at++ = PositionedGlyph{look, glyph.glyph_id, x + glyph.x, y};
    if constexpr (kRare) {
      if (piece.check_box() != nullptr) draw_check_box(page, piece, x, w, baseline);
      if (const RowImage* image = piece.image()) {
        page.images.push_back(PlacedImage{image->drawing_id, x, baseline - piece.inline_height, piece.width,
                                          piece.inline_height, 0});
      }
      // Undecorated pieces while no span is open change nothing.
      if (piece.underline || underline.kind != DecorationKind::NoDecoration) {
        extend_decoration(underline, DecorationKind::Underline, piece, deco_row, page, x, w);
      }
      if (piece.strike || strike.kind != DecorationKind::NoDecoration) {
        extend_decoration(strike, DecorationKind::Strike, piece, deco_row, page, x, w);
      }
    }
    if (writer != nullptr) writer->write<kRare>(piece, x, w);
    x += w;
  }
  if constexpr (kRare) {
    close_decoration(underline, deco_row, page);
    close_decoration(strike, deco_row, page);
  }
  return x;
}

}  // namespace

void place_row(const LineRow& row, velm_style::ParaJustify jc, LayoutPage& page,
               const LineRecordTarget& record, const RowGeometry& geometry) {
  const std::span<const RowPiece> pieces = row.pieces;
  const float free = geometry.width - row.content_width;
  const float slack = std::max(free, 0.0f);
  std::size_t placed = 0;
  for (std::size_t i = pieces.size(); i-- > 0;) {
    if (!pieces[i].is_space) {
      placed = i + 1;
      break;
    }
  }
  float x = geometry.x;
  float stretch = 1.0f;
  if (jc == velm_style::ParaJustify::End) {
    x += slack;
  } else if (jc == velm_style::ParaJustify::Center) {
    x += slack / 2.0f;
  } else if (jc == velm_style::ParaJustify::Both) {
    if (!(row.last_row && free >= 0)) {
      float spaces = 0;
      for (std::size_t i = 0; i < placed; ++i) {
        if (pieces[i].is_space && !is_tab(pieces[i])) spaces += pieces[i].width;
      }
      if (spaces > 0) stretch = free / spaces + 1.0f;
    }
  }
  const float start_x = x;
  const float baseline = geometry.top + row.ascent;
  const DecorationRow deco_row{geometry.top, baseline, row.natural_height};
  const RowTally tally = tally_row(pieces, placed);

  if (tally.highlight) {
    // Highlights go under everything else the row draws.
    const bool stretched = stretch != 1.0f;
    DecorationSpan highlight;
    float hx = x;
    for (std::size_t i = 0; i < placed; ++i) {
      const RowPiece& piece = pieces[i];
      const float w = placed_width(piece, stretched, stretch);
      // A piece without highlight while none is open changes nothing.
      if (piece.highlight || highlight.kind != DecorationKind::NoDecoration) {
        extend_decoration(highlight, DecorationKind::Highlight, piece, deco_row, page, hx, w);
      }
      hx += w;
    }
    close_decoration(highlight, deco_row, page);
  }

  // One run per piece, made room for at once, as is their text.
  LineBox line;
  LineWriter writer;
  if (record.lines != nullptr) {
    if (record.storage != nullptr && !record.storage->empty()) {
      LineBox& spare = record.storage->back();
      line.runs.swap(spare.runs);
      line.text.swap(spare.text);
      line.runs.clear();
      line.text.clear();
      record.storage->pop_back();
    }
    // Sized at once: each piece's run and text are written in place.
    line.runs.resize(pieces.size());
    line.text.resize(tally.text);
    writer = LineWriter{line.runs.data(), line.text.data(), line.text.data()};
  }
  LineWriter* const writing = record.lines != nullptr ? &writer : nullptr;
  std::optional<GridLift> lift;
  if (geometry.glyphs_to) lift.emplace(*geometry.glyphs_to);
  room_for_glyphs(page.glyphs, tally.glyphs);
  // The row's glyphs are written in place, piece by piece: growing the list
  // once costs less than a range insert per piece (a word has a few glyphs).
  const std::size_t glyphs_from = page.glyphs.size();
  page.glyphs.resize(glyphs_from + tally.glyphs);
  PositionedGlyph* const glyph_at = page.glyphs.data() + glyphs_from;
  x = tally.rare
          ? place_pieces<true>(pieces, placed, x, stretch, baseline, deco_row, lift, glyph_at, page, writing)
          : place_pieces<false>(pieces, placed, x, stretch, baseline, deco_row, lift, glyph_at, page,
                                writing);

  if (record.lines == nullptr) return;
  for (std::size_t i = placed; i < pieces.size(); ++i) {
    const RowPiece& piece = pieces[i];
    writer.write<true>(piece, x, piece.width);
    x += piece.width;
  }
  if (writer.holds_checkbox) line.holds_checkbox = true;
  line.para_key = record.para_key;
  line.page = record.page;
  line.x0 = geometry.box_x0;
  line.x1 = geometry.box_x1;
  line.top = geometry.top;
  line.height = row.natural_height;
  line.baseline = row.ascent;
  line.empty_caret_x = start_x;
  line.first_char = row.first_char;
  line.end_char = row.end_char;
  record.lines->push_back(std::move(line));
}

}  // namespace velm_layout
