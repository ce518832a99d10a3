#pragma once
// The line builder's working state, shared by the files that carry its
// steps (the item walk, tabs, long words, row closing). Not part of the
// module's public face.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "line_band.hpp"
#include "velm_layout/line.hpp"
#include "velm_layout/shaped_text_cache.hpp"
#include "velm_text/shape.hpp"

namespace velm_layout::line_detail {

// A text item shaped and measured as line building takes it.
struct MeasuredText {
  const velm_text::ShapingFace* face = nullptr;
  FaceKey font_key{};
  const velm_text::ShapedRun* shaped = nullptr;  // valid while the item is handled
  velm_text::ShapedRun uncached;
  // x from the text's start: for a short text placed in this look before,
  // in `placed_glyphs`; for a kept long text in `kept_x` (its glyph ids in
  // `shaped`); both valid while the item is handled; else here.
  std::vector<PieceGlyph> glyphs;
  std::span<const PieceGlyph> placed_glyphs;
  std::span<const float> kept_x;
  // Each glyph's advance with scale and spacing, as the pen took it; held
  // by the builder or the kept placing and valid until the next text is
  // measured.
  std::span<const float> advances;
  float glyph_pen = 0;  // the pen after the last glyph
  float width = 0;
  float scale = 1;
  float spacing = 0;
  std::size_t characters = 0;
  bool missing = false;  // a glyph the face does not have
  bool ordered = true;   // clusters in text order
  // A kept long text's version, the one it was edited from and the glyphs
  // that edit left as they were (see `LongShaping`); 0 for other texts.
  std::uint64_t version = 0;
  std::uint64_t earlier_version = 0;
  std::size_t same_glyphs = 0;
  // Set instead of the glyphs when the earlier building placed this very
  // item whole: its piece is taken over, and only `width` and
  // `characters` are filled.
  RowPiece* earlier_piece = nullptr;
};

// A short text's kept placing as its measure's glyphs.
void take_placing(MeasuredText& m, const PlacedShortText& placed);

// The width of a measured text from its shaping, characters, scale and
// spacing.
float measured_width_of(const MeasuredText& m, std::uint16_t units_per_em);

// Glyphs [from, to) of a measured text with `origin` taken from their x.
PieceGlyphs glyphs_between(const MeasuredText& m, std::size_t from, std::size_t to, float origin);

// The horizontal scale factor of a run (percent; 1 when unset).
float run_scale(const RunProps& props);

using velm_layout::character_count;

// Shapes `text` in `face` at the run's render size (kerning on) and
// measures it: glyph x positions, width with scale and spacing. The
// glyphs' advances go to `advances`, which the result then points into.
MeasuredText measure_text(LayoutFonts& fonts, const velm_text::ShapingFace& face, FaceKey font_key,
                          std::string_view text, const RunProps& props, std::vector<float>& advances);

// The width a text adds after a tab, 0 for the shaped part when no face
// resolves.
float measured_width(LayoutFonts& fonts, std::string_view text, const RunProps& props);

struct Builder {
  Builder(LineContext context, const LineParagraph& paragraph, const LineFrame& frame,
          std::vector<FloatAnchorPos>& anchors);

  std::vector<LineRow> run();
  BuiltLines run_from(LineResume* resume);

  // Item steps.
  void text_item(const InlineText& item);
  // Shapes and measures a text item (in the face that covers it when its
  // own lacks a glyph) and hands the measure to `take`; nothing when no
  // face resolves.
  template <class Take>
  void measure_item(const InlineText& item, Take take);
  // The piece the earlier building placed `item` in whole, when `item` is
  // one of the items the edit left as they were after it.
  RowPiece* earlier_whole_piece(const InlineText& item);
  // Takes a short text placed in its look before and found in a face that
  // has all its glyphs, as `measure_item` would measure it; false, having
  // done nothing, for any other text.
  bool placed_word_item(const InlineText& item);
  void spare_earlier_row(LineRow& row);
  // Takes the earlier building's pieces from `item` on while each is the
  // walk's next and goes on the open row without a break to decide; stops
  // at the first item it leaves to the general handling.
  void take_over_words(std::span<const InlineItem> items);
  // The room past a row's width that squeezing spaces gives a word of
  // width `w`.
  float squeeze_allowance(float w) const;
  void measured_text_item(const InlineText& item, MeasuredText& measured);
  void tab_item(std::size_t index, const InlineTab& item);
  void break_item(std::uint32_t position, bool page_break);
  void object_item(RowPiece piece);
  void float_marker(const InlineFloatMarker& marker);
  void narrowed_segment_search(float w);
  void place_text(const InlineText& item, MeasuredText& measured, bool space);
  // Moves the pen past a piece of width `w` placed on the open row.
  void advance_pen(float w, bool space);
  void split_long_word(const InlineText& item, MeasuredText& measured, float available);

  // Row closing.
  void close_row();
  void close_at_wrap();
  void close_band();
  void equalise_bands();
  void push_piece(RowPiece piece);
  void reset_pen();
  // A row begins at item `at` (`clean`: at its start; else at `cut` in
  // it); joins the earlier building when that row began there too.
  void row_started(std::size_t at, bool clean, const WordCut& cut = {});
  // The last row of the old building that began inside the word being cut
  // (the edited one) where the new building cuts it too, when the word's
  // first piece gets the room it had then.
  std::optional<std::size_t> earlier_cut(const MeasuredText& m, float available) const;
  void join_old_rows();

  const Segment& segment() const { return band.segments[band.current]; }
  float full_width() const { return band.line_counter == 0 ? frame.first_width : frame.width; }
  float apply_rule(float natural, float inline_height) const;

  LineContext ctx;
  const LineParagraph& para;
  const LineFrame& frame;
  std::vector<FloatAnchorPos>& anchors;

  // The face the last text item resolved to, with that item's formatting:
  // a paragraph's words mostly share one request, and comparing it is
  // cheaper than looking it up again.
  const RunProps* last_request = nullptr;
  ResolvedFace last_resolved;
  ResolvedFace resolve_text_face(const RunProps& props);

  // The advances of the text measured last (a long word is cut by them).
  std::vector<float> glyph_advances;
  // The measure of a piece taken over from the earlier building: only its
  // width, characters and piece are set, so one serves every such item
  // (a shifted paragraph takes over most of its words).
  MeasuredText taken_over;
  // The measure of a word `placed_word_item` takes, filled afresh for each:
  // made once, not per word.
  MeasuredText placed_word;

  const velm_text::ShapingFace* default_face = nullptr;
  float default_natural = 0;
  float default_ascent = 0;
  float first_band_height = 0;  // H0

  LineBand band;
  std::vector<RowPiece> open;
  bool open_has_word = false;  // a piece whose is-space flag is 0
  float pen = 0;
  float space_width = 0;  // S
  float gap_width = 0;    // g
  std::uint32_t running_char = 0;
  std::size_t band_start = 0;
  std::vector<LineRow> rows;

  std::size_t item = 0;  // the item being taken
  std::vector<RowStart> starts;
  LineResume* resume = nullptr;
  // Once joined: the new rows kept and the old row they go on with.
  std::optional<std::size_t> joined_rows;
  std::size_t joined_old_row = 0;
  // Where the walk over the earlier building's pieces stands, and whether
  // a word piece came before it on its row.
  std::size_t earlier_row_at = 0;
  std::size_t earlier_piece_at = 0;
  bool earlier_row_has_word = false;
  bool earlier_row_taken = false;  // a piece of it was taken over
  // Piece storage of old rows that gave their pieces away, for new rows.
  // A building frees one or two such rows; a list of them would cost an
  // allocation of its own, so the storage of any more is let go.
  std::array<std::vector<RowPiece>, 2> spare_pieces;
  std::size_t spare_count = 0;
};

}  // namespace velm_layout::line_detail
