// Long words: a word that starts a row and is still wider than the space
// left is cut into pieces that fit, preferably right after a dash, never
// between a character and the combining marks that follow it.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "line_builder.hpp"
#include "velm_base/env_switch.hpp"
#include "velm_base/utf8.hpp"

namespace velm_layout {
namespace {

std::atomic<std::uint64_t> true_long_cuts{0};
std::atomic<std::uint64_t> fits_full_line_cuts{0};

// Read from the environment once, when the program starts and before any
// thread runs; later the flag alone decides, so nothing reads the
// environment while another thread might write it.
std::atomic<bool> cut_counting_flag{velm_base::env_switch_is_one(velm_base::EnvSwitch::LongWordCuts)};

bool cut_counting_on() { return cut_counting_flag.load(std::memory_order_relaxed); }

bool is_dash(char32_t c) { return c == U'-' || c == U'\u2013' || c == U'\u2014'; }

bool is_combining_mark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20F0) || (c >= 0xFE20 && c <= 0xFE2F);
}

constexpr char32_t kSoftHyphen = 0x00AD;

// The character at `at` and its length in bytes; a byte that begins no
// character is U+FFFD on its own, as the paragraph counts it.
velm_base::DecodedScalar character_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return velm_base::DecodedScalar{lead, 1};
  if (auto scalar = velm_base::decode_utf8_at(text, at)) return *scalar;
  return velm_base::DecodedScalar{U'\uFFFD', 1};
}

// A walk over a word's characters and, beside them, its shaped glyphs:
// where the walk stands and the word's width up to there. Copied to look
// one character ahead and to go back to the last dash.
struct WordWalk {
  std::size_t index = 0;        // characters behind
  std::size_t byte = 0;         // offset in the item's own text
  std::uint32_t shaped_at = 0;  // offset in the shaped text (soft hyphens as "-")
  std::size_t glyph = 0;        // glyphs behind: those of the characters behind
  float pen = 0;                // their advances with scale and spacing
  char32_t value = 0;           // the last character walked over
};

// The walker's fixed part: the word, its glyphs and their advances.
struct WordGlyphs {
  std::string_view text;
  const std::vector<velm_text::ShapedGlyph>& shaped;
  std::span<const float> advances;

  bool at_end(const WordWalk& walk) const { return walk.byte >= text.size(); }

  // One character on, with the glyphs whose clusters begin before the
  // next character (all that are left after the last one). The
  // character's advances are summed apart and then added to the pen, so
  // every width is the one a sum per character gives.
  WordWalk step(WordWalk walk) const {
    const auto [value, length] = character_at(text, walk.byte);
    walk.value = value;
    walk.byte += length;
    walk.shaped_at += value == kSoftHyphen ? 1u : static_cast<std::uint32_t>(length);
    ++walk.index;
    const bool last = walk.byte >= text.size();
    float advance = 0;
    while (walk.glyph < shaped.size() && (last || shaped[walk.glyph].cluster < walk.shaped_at)) {
      advance += advances[walk.glyph];
      ++walk.glyph;
    }
    walk.pen += advance;
    return walk;
  }

  // As many steps on from `walk` as stay within `room` of `origin`, over
  // characters that are one ASCII byte shaped to one glyph of their own and
  // not the word's last: what `step` gives for each of them, without the
  // decoding and the glyph loop. `after_dash` follows the last dash passed.
  // Stops before any other character, which `step` then takes.
  WordWalk plain_steps(WordWalk walk, float origin, float room, std::optional<WordWalk>& after_dash) const {
    const std::size_t glyphs = shaped.size();
    while (walk.byte + 1 < text.size() && walk.glyph < glyphs) {
      const auto c = static_cast<unsigned char>(text[walk.byte]);
      const std::size_t g = walk.glyph;
      if (c >= 0x80 || shaped[g].cluster > walk.shaped_at ||
          (g + 1 < glyphs && shaped[g + 1].cluster <= walk.shaped_at)) {
        break;
      }
      // The same sums as `step`: the character's advances, then the pen.
      float advance = 0;
      advance += advances[g];
      const float pen = walk.pen + advance;
      if (!(pen - origin <= room)) break;
      walk.value = c;
      ++walk.byte;
      ++walk.shaped_at;
      ++walk.index;
      ++walk.glyph;
      walk.pen = pen;
      if (c == '-') after_dash = walk;
    }
    return walk;
  }
};

}  // namespace

void set_cut_counting(bool on) { cut_counting_flag.store(on, std::memory_order_relaxed); }

bool cut_counting() { return cut_counting_on(); }

LongWordCutCounts long_word_cut_counts() {
  return LongWordCutCounts{true_long_cuts.load(), fits_full_line_cuts.load()};
}

namespace line_detail {

void Builder::split_long_word(const InlineText& item, MeasuredText& m, float available) {
  if (cut_counting_on()) {
    (m.width > segment().width ? true_long_cuts : fits_full_line_cuts).fetch_add(1);
  }
  const std::vector<velm_text::ShapedGlyph>& shaped = m.shaped->glyphs;

  auto close_cut_row = [&] {
    close_row();
    running_char = rows.back().end_char;
    close_band();
    reset_pen();
  };
  auto push_cut = [&](PieceGlyphs glyphs, std::string text, float width, std::uint32_t shaped_from,
                      std::size_t first, std::size_t end, bool more) {
    RowPiece piece;
    piece.font_key = m.font_key;
    piece.glyphs = std::move(glyphs);
    piece.text = std::move(text);
    piece.highlight = item.props->highlight;
    piece.render_size = item.props->render_size;
    piece.baseline_shift = item.props->baseline_shift;
    piece.nominal_size = item.props->nominal_size;
    piece.width = width;
    piece.scale = m.scale;
    piece.spacing = m.spacing;
    piece.shaped_from = shaped_from;
    piece.first_char = item.position + static_cast<std::uint32_t>(first);
    piece.end_char = item.position + static_cast<std::uint32_t>(end);
    piece.underline = item.props->underline;
    piece.strike = item.props->strike;
    piece.color = item.props->color;
    push_piece(std::move(piece));
    if (more) {
      close_cut_row();
    } else {
      pen += width;
    }
  };

  if (!m.ordered || item.text.empty()) {
    // Right-to-left clusters cannot be cut by width; the word overflows.
    push_cut(glyphs_between(m, 0, shaped.size(), 0), item.text, m.glyph_pen, 0, 0, character_count(item.text),
             false);
    gap_width = 0;
    return;
  }

  const WordGlyphs word{item.text, shaped, m.advances};
  WordWalk start;
  float room = available;
  if (std::optional<std::size_t> cut = earlier_cut(m, available)) {
    // The old building cut this word the same way up to row `*cut`: its
    // first piece ends the open row, the rows between are the old ones.
    BuiltLines& old = resume->old;
    const std::size_t first = rows.size() + 1;
    // Moved rather than copied: a long word's piece holds a row of text and
    // glyphs, and the old row is only compared with this one afterwards.
    push_piece(std::move(old.rows[first - 1].pieces.back()));
    resume->moved_last_piece = first - 1;
    close_cut_row();
    // Their cuts read only glyphs this shaping kept: they are its cuts.
    for (std::size_t r = first; r < *cut; ++r) {
      rows.push_back(std::move(resume->old.rows[r]));
      starts.push_back(old.starts[r]);
      starts.back().cut.shaping = m.version;
    }
    const RowStart& at = starts.emplace_back(old.starts[*cut]);
    starts.back().cut.shaping = m.version;
    resume->taken_from = first;
    resume->taken_to = *cut;
    running_char = at.running_char;
    band.line_counter = at.line_counter;
    band.position.reset();
    find_line_band(band);
    band_start = rows.size();
    start.index = at.cut.characters;
    start.byte = at.cut.byte;
    start.shaped_at = at.cut.shaped_at;
    start.glyph = at.cut.glyph;
    start.pen = at.cut.pen;
    room = frame.width;
  }
  while (!word.at_end(start)) {
    // At least one character, then as many as fit. `read` is the furthest
    // the cut looks: what it decides by.
    WordWalk end = word.step(start);
    WordWalk read = end;
    std::optional<WordWalk> after_dash;
    if (is_dash(end.value)) after_dash = end;
    // The characters that fit the row are mostly plain letters; the one
    // that does not fit, and any other kind, is stepped below.
    end = word.plain_steps(end, start.pen, room, after_dash);
    while (!word.at_end(end)) {
      const WordWalk next = word.step(end);
      read = next;
      if (!(next.pen - start.pen <= room)) break;
      end = next;
      if (is_dash(end.value)) after_dash = end;
    }
    if (!word.at_end(end)) {
      // Only a cut the width forces looks back for a dash; a rest that
      // fits stays whole.
      if (after_dash) end = *after_dash;
      while (!word.at_end(end)) {
        const WordWalk next = word.step(end);
        if (next.byte > read.byte) read = next;
        if (!is_combining_mark(next.value)) break;
        end = next;
      }
    }
    const bool more = !word.at_end(end);
    push_cut(glyphs_between(m, start.glyph, end.glyph, start.pen),
             item.text.substr(start.byte, end.byte - start.byte), end.pen - start.pen, start.shaped_at,
             start.index, end.index, more);
    if (more) {
      // The last character read was decoded from at most this many bytes
      // on, and the glyph after those it took was looked at.
      constexpr std::size_t kDecodeReach = 3;
      WordCut cut;
      cut.byte = static_cast<std::uint32_t>(end.byte);
      cut.shaped_at = end.shaped_at;
      cut.glyph = static_cast<std::uint32_t>(end.glyph);
      cut.characters = static_cast<std::uint32_t>(end.index);
      cut.pen = end.pen;
      cut.read_bytes = static_cast<std::uint32_t>(read.byte + kDecodeReach);
      cut.read_glyphs = static_cast<std::uint32_t>(read.glyph + 1);
      cut.room = available;
      cut.shaping = m.version;
      row_started(this->item, false, cut);
    }
    start = end;
    room = frame.width;
  }
  gap_width = 0;
}

std::optional<std::size_t> Builder::earlier_cut(const MeasuredText& m, float available) const {
  if (resume == nullptr || resume->edited_word != item || m.version == 0) return std::nullopt;
  const BuiltLines& old = resume->old;
  // The old rows that began inside this word, in order.
  auto it = std::lower_bound(old.starts.begin(), old.starts.end(), item,
                             [](const RowStart& s, std::size_t value) { return s.item < value; });
  while (it != old.starts.end() && it->item == item && it->clean) ++it;
  if (it == old.starts.end() || it->item != item) return std::nullopt;
  const auto first = static_cast<std::size_t>(it - old.starts.begin());
  // The word starts as it did: on the same row, the same band, with the
  // same room.
  if (it->cut.shaping == 0 || first != rows.size() + 1 || first > old.rows.size() ||
      it->line_counter != band.line_counter + 1 || it->cut.room != available) {
    return std::nullopt;
  }
  // Glyphs the old cuts read that are still as they were.
  std::size_t same = 0;
  if (it->cut.shaping == m.version) {
    same = m.shaped->glyphs.size();
  } else if (it->cut.shaping == m.earlier_version) {
    same = m.same_glyphs;
  }
  std::optional<std::size_t> last;
  for (std::size_t r = first; r < old.starts.size() && r < old.rows.size(); ++r) {
    const RowStart& s = old.starts[r];
    if (s.item != item || s.clean || s.cut.shaping != it->cut.shaping ||
        s.cut.read_bytes > resume->edited_word_kept_bytes || s.cut.read_glyphs > same) {
      break;
    }
    last = r;
  }
  return last;
}

}  // namespace line_detail
}  // namespace velm_layout
