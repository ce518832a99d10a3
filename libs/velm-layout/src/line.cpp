#include "velm_layout/line.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <variant>

#include "line_builder.hpp"
#include "overloaded.hpp"
#include "row_metrics.hpp"
#include "velm_base/utf8.hpp"

namespace velm_layout {
namespace line_detail {
namespace {

constexpr float kDefaultNaturalHeight = 240.0f;
constexpr float kSqueezeSpaceShare = 0.25f;
constexpr float kSqueezeWordShare = 0.3455f;
constexpr float kSegmentTolerance = 0.5f;
// Spare room for pieces beyond twice a row's that the open row's storage
// may have before a row is given storage of its own instead.
constexpr std::size_t kSparePieceRoom = 4;
// Rows beyond the earlier building's that a building resumed from it has
// room for before its row list grows: an edit mostly adds a row or two.
constexpr std::size_t kSpareRows = 4;
// The open row's room in a building from scratch: a full row of ordinary
// text, words and spaces; grown from nothing, the first row would move its
// pieces at every doubling.
constexpr std::size_t kFreshRowPieces = 48;
// Its rows, guessed from its items (words and the spaces between them) at
// fewer than a full row holds, so that they are seldom moved by growing.
constexpr std::size_t kItemsPerRow = 16;

// Whether a text piece of the earlier building that begins where item
// `text` of the edit's unchanged tail began holds the whole item. The tail
// items are the earlier ones, moved on; the earlier item that began there
// is the only one holding that character, and a piece of it holds it from
// its start, whole or cut short: the length tells which.
bool whole_item_piece(const RowPiece& piece, const InlineText& text) {
  return piece.text.size() == text.text.size();
}

// A band step from a line rule: not-a-number, negative and infinite
// heights do not move the band (a row is still placed).
float band_step(float height) { return std::isfinite(height) && height > 0 ? height : 0.0f; }

}  // namespace

float run_scale(const RunProps& props) {
  return props.scale >= 1 ? static_cast<float>(props.scale) / 100.0f : 1.0f;
}

MeasuredText measure_text(LayoutFonts& fonts, const velm_text::ShapingFace& face, FaceKey font_key,
                          std::string_view text, const RunProps& props, std::vector<float>& advances) {
  MeasuredText m;
  m.face = &face;
  m.font_key = font_key;
  m.scale = run_scale(props);
  m.spacing = static_cast<float>(props.char_spacing);
  const std::uint16_t upem = face.units_per_em();
  const LongShaping* kept =
      text.size() > kShapeCacheMaxText
          ? placed_long_text(fonts.shaped_texts, face, font_key, text, props.render_size, m.scale, m.spacing)
          : nullptr;
  const PlacedShortText placed =
      text.size() <= kShapeCacheMaxText
          ? placed_short_text(fonts.shaped_texts, face, font_key, text, props.render_size, m.scale, m.spacing)
          : PlacedShortText{};
  // A short text's entry counted its characters when it was made.
  m.characters = placed.run != nullptr ? placed.characters : character_count(text);
  if (placed.placement != nullptr) {
    // A word met again in the same look lies as it did: its placing is
    // kept with its shaping.
    take_placing(m, placed);
  } else if (kept != nullptr) {
    // A long word is placed once and kept: an edit places only the glyphs
    // from the first one it changed.
    m.shaped = &kept->shaping.run;
    m.kept_x = kept->placement.x;
    m.advances = kept->placement.advances;
    m.glyph_pen = kept->placement.pens.back();
    m.missing = kept->placement.first_missing < m.shaped->glyphs.size();
    m.ordered = kept->placement.first_unordered >= m.shaped->glyphs.size();
    m.version = kept->version;
    m.earlier_version = kept->earlier_version;
    m.same_glyphs = kept->same_glyphs;
  } else {
    m.shaped = placed.run != nullptr
                   ? placed.run
                   : &shape_cached(fonts.shaped_texts, face, m.font_key, text, props.render_size, m.uncached);
    const std::size_t count = m.shaped->glyphs.size();
    m.glyphs.resize(count);
    advances.resize(count);
    const RunPlacement placing =
        place_run(*m.shaped, props.render_size, upem, m.scale, m.spacing, m.glyphs, advances);
    m.missing = placing.missing;
    m.ordered = placing.ordered;
    m.advances = advances;
    m.glyph_pen = placing.pen;
  }
  m.width = measured_width_of(m, upem);
  return m;
}

void take_placing(MeasuredText& m, const PlacedShortText& placed) {
  m.shaped = placed.run;
  m.placed_glyphs = placed.placement->glyphs;
  m.advances = placed.placement->advances;
  m.glyph_pen = placed.placement->pen;
  m.missing = placed.placement->missing;
  m.ordered = placed.placement->ordered;
}

float measured_width_of(const MeasuredText& m, std::uint16_t units_per_em) {
  const float shaped_width = units_per_em == 0 ? 0.0f : m.shaped->exact_width;
  return shaped_width * m.scale + m.spacing * static_cast<float>(m.characters);
}

PieceGlyphs glyphs_between(const MeasuredText& m, std::size_t from, std::size_t to, float origin) {
  PieceGlyphs glyphs;
  glyphs.resize_for_overwrite(to - from);
  PieceGlyph* out = glyphs.data();
  if (!m.placed_glyphs.empty()) {
    for (std::size_t g = from; g < to; ++g) {
      out[g - from] = PieceGlyph{m.placed_glyphs[g].glyph_id, m.placed_glyphs[g].x - origin};
    }
  } else if (m.glyphs.empty() && !m.kept_x.empty()) {
    for (std::size_t g = from; g < to; ++g)
      out[g - from] = PieceGlyph{m.shaped->glyphs[g].glyph_id, m.kept_x[g] - origin};
  } else {
    for (std::size_t g = from; g < to; ++g)
      out[g - from] = PieceGlyph{m.glyphs[g].glyph_id, m.glyphs[g].x - origin};
  }
  return glyphs;
}

float measured_width(LayoutFonts& fonts, std::string_view text, const RunProps& props) {
  const float spacing = static_cast<float>(props.char_spacing) * static_cast<float>(character_count(text));
  const ResolvedFace resolved = resolve_face(fonts, props);
  if (resolved.face == nullptr || resolved.face->units_per_em() == 0) return spacing;
  // Through the words' shaping cache: table cells and tab fields measure
  // the same words the lines then shape, and tables are measured again for
  // every width they are fitted to.
  velm_text::ShapedRun uncached;
  const velm_text::ShapedRun& shaped =
      shape_cached(fonts.shaped_texts, *resolved.face, resolved.key, text, props.render_size, uncached);
  float width = shaped.exact_width;
  const bool missing = std::any_of(shaped.glyphs.begin(), shaped.glyphs.end(),
                                   [](const velm_text::ShapedGlyph& glyph) { return glyph.glyph_id == 0; });
  if (missing) {
    // Measured in the face the text will be drawn in.
    const RunProps covering = covering_request(fonts, props, text);
    const ResolvedFace covering_face = resolve_face(fonts, covering);
    if (covering_face.face != nullptr && covering_face.face->units_per_em() != 0) {
      width = shape_cached(fonts.shaped_texts, *covering_face.face, covering_face.key, text,
                           props.render_size, uncached)
                  .exact_width;
    }
  }
  return width * run_scale(props) + spacing;
}

Builder::Builder(LineContext context, const LineParagraph& paragraph, const LineFrame& line_frame,
                 std::vector<FloatAnchorPos>& anchor_list)
    : ctx(context), para(paragraph), frame(line_frame), anchors(anchor_list) {
  default_face = resolve_font_with_fallback(ctx.fonts, para.defaults);
  if (default_face != nullptr) {
    default_natural = font_line_height(*default_face->face(), para.defaults.render_size);
    default_ascent = font_ascent(*default_face->face(), para.defaults.render_size);
  }
  const float natural = default_face != nullptr ? default_natural : kDefaultNaturalHeight;
  first_band_height = apply_rule(natural, 0);
  band.frame = &frame;
  band.y = frame.top;
  band.height = first_band_height;
  find_line_band(band);
}

float Builder::apply_rule(float natural, float inline_height) const {
  return frame.line_rule ? frame.line_rule(natural, inline_height) : natural;
}

std::vector<LineRow> Builder::run() { return run_from(nullptr).rows; }

BuiltLines Builder::run_from(LineResume* resume_from) {
  resume = resume_from;
  std::size_t first = 0;
  if (resume != nullptr) {
    BuiltLines& old = resume->old;
    const RowStart start = old.starts[resume->from_row];
    const auto kept = static_cast<std::ptrdiff_t>(resume->from_row);
    // Its rows are about as long as the old building's longest.
    std::size_t widest = 0;
    for (const LineRow& row : old.rows) widest = std::max(widest, row.pieces.size());
    BuildStorage& storage = resume->storage;
    open = std::move(storage.open);
    open.clear();
    open.reserve(widest);
    // And it has about as many rows: grown one by one, the rows and their
    // starts would be moved again at every doubling.
    rows = std::move(storage.rows);
    rows.clear();
    rows.reserve(old.rows.size() + kSpareRows);
    starts = std::move(storage.starts);
    starts.clear();
    starts.reserve(old.starts.size() + kSpareRows + 1);
    rows.assign(std::make_move_iterator(old.rows.begin()), std::make_move_iterator(old.rows.begin() + kept));
    starts.assign(old.starts.begin(), old.starts.begin() + kept + 1);
    running_char = start.running_char;
    band.line_counter = start.line_counter;
    band.position.reset();
    find_line_band(band);
    band_start = rows.size();
    first = start.item;
  } else {
    open.reserve(std::min(para.items.size(), kFreshRowPieces));
    const std::size_t expected_rows = para.items.size() / kItemsPerRow + 1;
    rows.reserve(expected_rows);
    starts.reserve(expected_rows + 1);
    starts.push_back(RowStart{});
  }
  const std::span<const InlineItem> items = para.items;
  for (item = first; item < items.size() && !joined_rows; ++item) {
    if (resume != nullptr && item >= resume->new_tail_item) {
      take_over_words(items);
      if (item >= items.size()) break;
    }
    const std::size_t i = item;
    std::visit(Overloaded{
                   [&](const InlineText& text) { text_item(text); },
                   [&](const InlineTab& tab) { tab_item(i, tab); },
                   [&](const InlineLineBreak& brk) { break_item(brk.position, false); },
                   [&](const InlinePageBreak& brk) { break_item(brk.position, true); },
                   [&](const InlineImage& image) {
                     RowPiece piece;
                     piece.object = RowImage{image.drawing_id, image.width, image.height};
                     piece.width = image.width;
                     piece.first_char = piece.end_char = image.position;
                     piece.inline_height = image.height;
                     object_item(std::move(piece));
                   },
                   [&](const InlineCheckBox& box) {
                     RowPiece piece;
                     piece.object = RowCheckBox{box.ordinal, box.checked};
                     piece.width = box.size;
                     piece.first_char = piece.end_char = box.position;
                     piece.color = box.color;
                     object_item(std::move(piece));
                   },
                   [&](const InlineFloatMarker& marker) { float_marker(marker); },
               },
               items[i]);
  }
  if (joined_rows) {
    join_old_rows();
  } else {
    close_row();
    rows.back().last_row = true;
  }
  equalise_bands();
  if (resume != nullptr) {
    open.clear();
    resume->storage.open = std::move(open);
  }
  return BuiltLines{std::move(rows), std::move(starts)};
}

void Builder::row_started(std::size_t at, bool clean, const WordCut& cut) {
  starts.push_back(RowStart{at, running_char, band.line_counter, clean, cut});
  if (resume == nullptr || joined_rows || !clean || at < resume->new_tail_item) return;
  const std::size_t old_item = at - resume->new_tail_item + resume->old_tail_item;
  const std::vector<RowStart>& old = resume->old.starts;
  auto it = std::lower_bound(old.begin(), old.end(), old_item,
                             [](const RowStart& s, std::size_t value) { return s.item < value; });
  for (; it != old.end() && it->item == old_item; ++it) {
    const auto m = static_cast<std::size_t>(it - old.begin());
    if (!it->clean || m <= resume->from_row || m >= resume->old.rows.size()) continue;
    if ((it->line_counter == 0) != (band.line_counter == 0)) continue;
    // Where an empty row would stand is read only by a row that begins
    // with a break, or by the empty row after the last item.
    const bool reads_running_char = at >= para.items.size() ||
                                    std::holds_alternative<InlineLineBreak>(para.items[at]) ||
                                    std::holds_alternative<InlinePageBreak>(para.items[at]);
    if (reads_running_char &&
        static_cast<std::int64_t>(it->running_char) + resume->char_shift != running_char) {
      continue;
    }
    joined_rows = rows.size();
    joined_old_row = m;
    return;
  }
}

void Builder::join_old_rows() {
  const std::size_t kept = *joined_rows;
  const RowStart joined = starts[kept];
  rows.resize(kept);
  starts.resize(kept);
  BuiltLines& old = resume->old;
  const std::int64_t shift = resume->char_shift;
  const auto moved = [shift](std::uint32_t value) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value) + shift);
  };
  const RowStart& from = old.starts[joined_old_row];
  resume->joined_row = kept;
  resume->joined_old_row = joined_old_row;
  for (std::size_t k = joined_old_row; k < old.rows.size(); ++k) {
    LineRow& row = rows.emplace_back(std::move(old.rows[k]));
    row.first_char = moved(row.first_char);
    row.end_char = moved(row.end_char);
    for (RowPiece& piece : row.pieces) {
      piece.first_char = moved(piece.first_char);
      piece.end_char = moved(piece.end_char);
    }
    RowStart start = old.starts[k];
    start.item = start.item - resume->old_tail_item + resume->new_tail_item;
    // Positions set by a break or cut after the joined row moved with the
    // text; one from before it is the new building's.
    start.running_char =
        start.running_char == from.running_char ? joined.running_char : moved(start.running_char);
    start.line_counter = start.line_counter - from.line_counter + joined.line_counter;
    starts.push_back(start);
  }
}

ResolvedFace Builder::resolve_text_face(const RunProps& props) {
  // The items of one run share their formatting, so the same request
  // mostly comes again by the same address.
  if (last_request == &props) return last_resolved;
  const bool same = last_request != nullptr && last_request->family == props.family &&
                    last_request->bold == props.bold && last_request->italic == props.italic &&
                    last_request->script == props.script;
  if (!same) last_resolved = resolve_face(ctx.fonts, props);
  last_request = &props;
  return last_resolved;
}

template <class Take>
void Builder::measure_item(const InlineText& item, Take take) {
  const ResolvedFace resolved = resolve_text_face(*item.props);
  if (resolved.face == nullptr) return;
  MeasuredText m =
      measure_text(ctx.fonts, *resolved.face, resolved.key, item.text, *item.props, glyph_advances);
  if (m.missing && !item.space) {
    const RunProps covering = covering_request(ctx.fonts, *item.props, item.text);
    const ResolvedFace covering_face = resolve_face(ctx.fonts, covering);
    if (covering.family != item.props->family && covering_face.face != nullptr) {
      MeasuredText again = measure_text(ctx.fonts, *covering_face.face, covering_face.key, item.text,
                                        covering, glyph_advances);
      take(again);
      return;
    }
  }
  take(m);
}

RowPiece* Builder::earlier_whole_piece(const InlineText& item) {
  if (resume == nullptr || this->item < resume->new_tail_item || item.text.empty()) return nullptr;
  const std::int64_t was = static_cast<std::int64_t>(item.position) - resume->char_shift;
  std::vector<LineRow>& old = resume->old.rows;
  if (earlier_row_at < resume->from_row) {
    earlier_row_at = resume->from_row;
    earlier_piece_at = 0;
    earlier_row_has_word = false;
    earlier_row_taken = false;
  }
  // The walk runs on locals, written back once: every key takes the words
  // after the edit this way, and through members each step would store.
  std::size_t row_at = earlier_row_at;
  std::size_t piece_at = earlier_piece_at;
  bool has_word = earlier_row_has_word;
  RowPiece* found = nullptr;
  // The pieces go on in text order; the rows before `from_row` and those a
  // cut word took over are moved out, and pieces taken over are left empty.
  while (row_at < old.size() && found == nullptr) {
    std::vector<RowPiece>& pieces = old[row_at].pieces;
    const std::size_t count = pieces.size();
    for (; piece_at < count; ++piece_at) {
      RowPiece& piece = pieces[piece_at];
      if (piece.first_char > was) break;
      const bool word_before = has_word;
      has_word = has_word || !piece.is_space;
      if (piece.first_char < was) continue;
      // A row's first word may have been cut, or placed whole by the cut,
      // at a width of its pieces; a later one was placed as measured.
      if ((piece.is_space || word_before) && piece.is_space == item.space && !piece.font_key.empty() &&
          std::holds_alternative<std::monostate>(piece.object) && whole_item_piece(piece, item)) {
        ++piece_at;
        earlier_row_taken = true;
        found = &piece;
        break;
      }
    }
    if (found != nullptr || piece_at < count) break;
    if (earlier_row_taken) spare_earlier_row(old[row_at]);
    ++row_at;
    piece_at = 0;
    has_word = false;
    earlier_row_taken = false;
  }
  earlier_row_at = row_at;
  earlier_piece_at = piece_at;
  earlier_row_has_word = has_word;
  return found;
}

void Builder::take_over_words(std::span<const InlineItem> items) {
  // After the edit most words are the earlier building's, one after
  // another on its rows; where the row does not end at them, nothing but
  // the pen decides, so they are taken here without the general walk.
  // Anything else (a row's first word, a wrap, a piece not next in the
  // walk) is left to `text_item` with the walk where it stands.
  const std::vector<LineRow>& old_rows = resume->old.rows;
  if (earlier_row_at < resume->from_row || earlier_row_at >= old_rows.size()) return;
  std::vector<RowPiece>& pieces = resume->old.rows[earlier_row_at].pieces;
  const std::int64_t shift = resume->char_shift;
  const float room = segment().width;
  const std::size_t first_taken = earlier_piece_at;
  std::size_t piece_at = earlier_piece_at;
  bool has_word = earlier_row_has_word;
  for (; item < items.size() && piece_at < pieces.size(); ++item) {
    const auto* text = std::get_if<InlineText>(&items[item]);
    if (text == nullptr || text->text.empty()) break;
    const RowPiece& piece = pieces[piece_at];
    if (static_cast<std::int64_t>(piece.first_char) != static_cast<std::int64_t>(text->position) - shift)
      break;
    if (!(piece.is_space || has_word) || piece.is_space != text->space || piece.font_key.empty() ||
        !std::holds_alternative<std::monostate>(piece.object) || !whole_item_piece(piece, *text)) {
      break;
    }
    const float w = piece.width;
    if (!text->space && (!open_has_word || pen + w > room + squeeze_allowance(w))) break;
    ++piece_at;
    has_word = has_word || !piece.is_space;
    advance_pen(w, text->space);
  }
  if (piece_at == first_taken) return;
  earlier_piece_at = piece_at;
  earlier_row_has_word = has_word;
  earlier_row_taken = true;
  // Moved over together, which is most of what taking a word costs; each
  // now stands where its text moved to.
  const auto from = pieces.begin() + static_cast<std::ptrdiff_t>(first_taken);
  const auto to = pieces.begin() + static_cast<std::ptrdiff_t>(piece_at);
  const std::size_t taken = piece_at - first_taken;
  if (piece_at == pieces.size() && open.size() == first_taken) {
    // The rest of the earlier row is taken and the open row holds as many
    // pieces as went before it there: the earlier row's storage becomes
    // the open row, its first pieces overwritten, so a row's words are not
    // moved one by one. The earlier row is left empty and, like a row that
    // gave its pieces away, never the same as a new one.
    std::move(open.begin(), open.end(), pieces.begin());
    open.swap(pieces);
    pieces.clear();
    resume->old.rows[earlier_row_at].content_width = std::numeric_limits<float>::quiet_NaN();
  } else {
    open.insert(open.end(), std::make_move_iterator(from), std::make_move_iterator(to));
  }
  for (auto piece = open.end() - static_cast<std::ptrdiff_t>(taken); piece != open.end(); ++piece) {
    piece->first_char = static_cast<std::uint32_t>(static_cast<std::int64_t>(piece->first_char) + shift);
    piece->end_char = static_cast<std::uint32_t>(static_cast<std::int64_t>(piece->end_char) + shift);
  }
}

void Builder::spare_earlier_row(LineRow& row) {
  // The row gave pieces away, so it is not one the new building made again
  // (only an untouched old row is compared with the new one of its index);
  // its storage holds the next new row. Not a number never compares equal.
  row.pieces.clear();
  if (spare_count < spare_pieces.size()) spare_pieces[spare_count++] = std::move(row.pieces);
  row.content_width = std::numeric_limits<float>::quiet_NaN();
}

void Builder::text_item(const InlineText& item) {
  if (RowPiece* earlier = earlier_whole_piece(item)) {
    // The same text in the same look measures as it did: its piece is
    // taken over instead of shaped and measured again.
    taken_over.width = earlier->width;
    taken_over.characters = earlier->end_char - earlier->first_char;
    taken_over.earlier_piece = earlier;
    measured_text_item(item, taken_over);
    return;
  }
  if (placed_word_item(item)) return;
  measure_item(item, [&](MeasuredText& m) { measured_text_item(item, m); });
}

bool Builder::placed_word_item(const InlineText& item) {
  // Most items of a paragraph built again are words and spaces placed in
  // this look before: what `measure_text` gives for them is the kept
  // placing, which is filled in here without making a measure afresh.
  if (item.text.size() > kShapeCacheMaxText) return false;
  const RunProps& props = *item.props;
  const ResolvedFace resolved = resolve_text_face(props);
  if (resolved.face == nullptr) return false;
  MeasuredText& m = placed_word;
  m.scale = run_scale(props);
  m.spacing = static_cast<float>(props.char_spacing);
  const PlacedShortText placed = placed_short_text(ctx.fonts.shaped_texts, *resolved.face, resolved.key,
                                                   item.text, props.render_size, m.scale, m.spacing);
  // A glyph the face lacks sends the word to another face: the general
  // way handles it.
  if (placed.placement == nullptr || placed.placement->missing) return false;
  m.face = resolved.face;
  m.font_key = resolved.key;
  take_placing(m, placed);
  m.characters = placed.characters;
  m.width = measured_width_of(m, resolved.face->units_per_em());
  measured_text_item(item, m);
  return true;
}

void Builder::measured_text_item(const InlineText& item, MeasuredText& m) {
  const float w = m.width;
  if (item.space) {
    place_text(item, m, true);
    return;
  }
  if (pen + w > segment().width + squeeze_allowance(w) && open_has_word) close_at_wrap();
  if (open_has_word) {
    place_text(item, m, false);
    return;
  }
  if (!open.empty()) {
    // Only spaces on the row so far.
    if (w <= segment().width - pen) {
      place_text(item, m, false);
      return;
    }
    const float full = full_width();
    if (segment().width >= w || (segment().width < full - kSegmentTolerance && w <= full)) {
      close_at_wrap();
      narrowed_segment_search(w);
    }
  } else {
    narrowed_segment_search(w);
  }
  const float remaining = std::max(segment().width - pen, 0.0f);
  if (w > remaining && !open_has_word && m.characters >= 2) {
    if (m.earlier_piece == nullptr) {
      split_long_word(item, m, remaining);
    } else {
      // Cut by its glyphs, which a taken-over piece does not carry.
      measure_item(item, [&](MeasuredText& measured) { split_long_word(item, measured, remaining); });
    }
  } else {
    place_text(item, m, false);
  }
}

float Builder::squeeze_allowance(float w) const {
  if (!para.squeeze) return 0;
  const float by_space = kSqueezeSpaceShare * space_width;
  const float by_word = kSqueezeWordShare * (w + gap_width);
  return std::isnan(by_space) ? by_word : std::min(by_space, by_word);
}

void Builder::narrowed_segment_search(float w) {
  const float full = full_width();
  if (!(w <= full && segment().width < w && segment().width < full - kSegmentTolerance)) return;
  bool moved_band = false;
  for (int step = 0; step < kMaxBandMoves; ++step) {
    if (band.current + 1 < band.segments.size()) {
      ++band.current;
    } else {
      ++band.line_counter;
      band.y += band_step(first_band_height);
      band.position.reset();
      find_line_band(band);
      if (!band.position) band.position = RowPosition{frame.page, band.y};
      moved_band = true;
    }
    if (segment().width >= w || segment().width >= full_width() - kSegmentTolerance) break;
  }
  if (rows.size() > band_start) rows.back().same_band_next = !moved_band;
  if (moved_band) band_start = rows.size();
}

void Builder::advance_pen(float w, bool space) {
  if (space) {
    space_width += w;
    gap_width += w;
  } else {
    gap_width = 0;
    open_has_word = true;
  }
  pen += w;
}

void Builder::place_text(const InlineText& item, MeasuredText& m, bool space) {
  if (m.earlier_piece != nullptr) {
    RowPiece& piece = open.emplace_back(std::move(*m.earlier_piece));
    piece.first_char = item.position;
    piece.end_char = item.position + static_cast<std::uint32_t>(m.characters);
    advance_pen(m.width, space);
    return;
  }
  if (space) {
    space_width += m.width;
    gap_width += m.width;
  } else {
    gap_width = 0;
  }
  if (!space) open_has_word = true;
  // Built in the open row itself: a piece is large, and every word makes one.
  RowPiece& piece = open.emplace_back();
  piece.font_key = m.font_key;
  if (!m.placed_glyphs.empty()) {
    piece.glyphs.assign(m.placed_glyphs.begin(), m.placed_glyphs.end());
  } else {
    piece.glyphs = m.kept_x.empty() ? PieceGlyphs(m.glyphs) : glyphs_between(m, 0, m.kept_x.size(), 0);
  }
  piece.text = item.text;
  piece.highlight = item.props->highlight;
  piece.render_size = item.props->render_size;
  piece.baseline_shift = item.props->baseline_shift;
  piece.nominal_size = item.props->nominal_size;
  piece.width = m.width;
  piece.scale = m.scale;
  piece.spacing = m.spacing;
  piece.first_char = item.position;
  piece.end_char = item.position + static_cast<std::uint32_t>(m.characters);
  piece.underline = item.props->underline;
  piece.strike = item.props->strike;
  piece.is_space = space;
  piece.color = item.props->color;
  pen += m.width;
}

void Builder::break_item(std::uint32_t position, bool page_break) {
  close_row();
  LineRow& row = rows.back();
  row.end_char = std::max(row.first_char, position);
  row.page_break_after = page_break;
  if (page_break) band.ignore_floats = true;
  close_band();
  if (page_break) band.position.reset();
  running_char = position + 1;
  reset_pen();
  row_started(item + 1, true);
}

void Builder::object_item(RowPiece piece) {
  piece.render_size = para.defaults.render_size;
  piece.nominal_size = para.defaults.render_size;
  if (pen + piece.width > segment().width && open_has_word) close_at_wrap();
  pen += piece.width;
  gap_width = 0;
  push_piece(std::move(piece));
}

void Builder::float_marker(const InlineFloatMarker& marker) {
  float x = pen;
  if (!open.empty() && !open.back().glyphs.empty()) {
    x = pen - open.back().width + open.back().glyphs.back().x;
  }
  anchors.push_back(FloatAnchorPos{marker.float_index, band.y, frame.left + segment().x + x});
}

void Builder::push_piece(RowPiece piece) {
  if (!piece.is_space) open_has_word = true;
  open.push_back(std::move(piece));
}

void Builder::reset_pen() {
  pen = 0;
  space_width = 0;
  gap_width = 0;
}

void Builder::close_row() {
  // Made in place: a row is large, and moving it in costs as much as filling it.
  LineRow& row = rows.emplace_back();
  float natural = 0;
  float ascent = 0;
  float inline_height = 0;
  const fonts::FontFace* last_face = nullptr;
  FaceKey last_key{};
  // Most pieces of a row share their face and size, which add nothing new.
  std::optional<std::uint32_t> last_size;
  // One walk gathers every sum the row needs: a row has dozens of pieces,
  // and a rebuilt paragraph closes a row per key. The widths are added in
  // order and the sum is read after the last word, as a sum up to it gives.
  float width_sum = 0;
  float content_width = 0;
  std::uint32_t first_char = open.empty() ? running_char : open.front().first_char;
  std::uint32_t end_char = open.empty() ? running_char : open.front().end_char;
  for (const RowPiece& piece : open) {
    width_sum += piece.width;
    if (!piece.is_space) content_width = width_sum;
    first_char = std::min(first_char, piece.first_char);
    end_char = std::max(end_char, piece.end_char);
    inline_height = std::max(inline_height, piece.inline_height);
    if (piece.font_key.empty()) continue;
    if (last_face == nullptr || piece.font_key != last_key) {
      auto found = ctx.fonts.shaping_faces.find(piece.font_key.str());
      if (found == ctx.fonts.shaping_faces.end()) continue;
      last_face = found->second.face().get();
      last_key = piece.font_key;
      last_size.reset();
    }
    if (last_size == piece.nominal_size) continue;
    last_size = piece.nominal_size;
    natural = std::max(natural, font_line_height(*last_face, piece.nominal_size));
    ascent = std::max(ascent, font_ascent(*last_face, piece.nominal_size));
  }
  if (natural == 0) {
    natural = default_natural;
    ascent = default_ascent;
  }
  row.content_width = content_width;
  row.first_char = first_char;
  row.end_char = end_char;
  row.position = band.position;
  band.position.reset();
  if (open.capacity() >= 2 * open.size() + kSparePieceRoom) {
    // Room for a row far longer: the storage stays for the next row, and
    // this one holds only its pieces (a long word's rows have one each).
    row.pieces.reserve(open.size());
    std::move(open.begin(), open.end(), std::back_inserter(row.pieces));
    open.clear();
  } else {
    row.pieces = std::move(open);
    open.clear();
    if (spare_count > 0) open = std::move(spare_pieces[--spare_count]);
    // The next row is most likely about as long as this one; a few pieces
    // more should not move them all.
    open.reserve(row.pieces.size() + kSparePieceRoom);
  }
  open_has_word = false;
  row.natural_height = natural;
  row.ascent = std::max(ascent, inline_height);
  row.inline_height = inline_height;
  row.segment = segment();
}

void Builder::close_at_wrap() {
  close_row();
  if (band.current + 1 < band.segments.size()) {
    rows.back().same_band_next = true;
    ++band.current;
  } else {
    close_band();
  }
  reset_pen();
  row_started(item, true);
}

void Builder::close_band() {
  float natural = 0;
  float inline_height = 0;
  for (std::size_t i = band_start; i < rows.size(); ++i) {
    natural = std::max(natural, rows[i].natural_height);
    inline_height = std::max(inline_height, rows[i].inline_height);
  }
  band.y += band_step(apply_rule(natural, inline_height));
  ++band.line_counter;
  find_line_band(band);
  band_start = rows.size();
}

void Builder::equalise_bands() {
  std::size_t start = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].same_band_next && i + 1 < rows.size()) continue;
    float natural = 0;
    float ascent = 0;
    float inline_height = 0;
    for (std::size_t k = start; k <= i; ++k) {
      natural = std::max(natural, rows[k].natural_height);
      ascent = std::max(ascent, rows[k].ascent);
      inline_height = std::max(inline_height, rows[k].inline_height);
    }
    for (std::size_t k = start; k <= i; ++k) {
      rows[k].natural_height = natural;
      rows[k].ascent = ascent;
      rows[k].inline_height = inline_height;
    }
    start = i + 1;
  }
}

}  // namespace line_detail

std::vector<LineRow> build_lines(LineContext ctx, const LineParagraph& paragraph, const LineFrame& frame,
                                 std::vector<FloatAnchorPos>& anchors) {
  line_detail::Builder builder(ctx, paragraph, frame, anchors);
  return builder.run();
}

BuiltLines build_lines_from(LineContext ctx, const LineParagraph& paragraph, const LineFrame& frame,
                            std::vector<FloatAnchorPos>& anchors, LineResume* resume) {
  line_detail::Builder builder(ctx, paragraph, frame, anchors);
  return builder.run_from(resume);
}

}  // namespace velm_layout
