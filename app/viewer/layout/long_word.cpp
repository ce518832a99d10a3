// Long words: a word that starts a row and is still wider than the space
// left is cut into pieces that fit, preferably right after a dash, never
// between a character and the combining marks that follow it.

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "velm_base/utf8.hpp"
#include "viewer/layout/line_builder.hpp"

namespace viewer::layout {
namespace {

std::atomic<std::uint64_t> true_long_cuts{0};
std::atomic<std::uint64_t> fits_full_line_cuts{0};

// Read from the environment once, when the program starts and before any
// thread runs; later the flag alone decides, so nothing reads the
// environment while another thread might write it.
std::atomic<bool> cut_counting_flag{[] {
  const char* value = std::getenv("VELM_CUT_DBG");
  return value != nullptr && std::string_view(value) == "1";
}()};

bool cut_counting_on() { return cut_counting_flag.load(std::memory_order_relaxed); }

bool is_dash(char32_t c) { return c == U'-' || c == U'\u2013' || c == U'\u2014'; }

bool is_combining_mark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20F0) || (c >= 0xFE20 && c <= 0xFE2F);
}

constexpr char32_t kSoftHyphen = 0x00AD;

struct WordChar {
  char32_t value = 0;
  std::size_t byte = 0;         // offset in the item's own text
  std::size_t length = 0;       // bytes in the item's own text
  std::uint32_t shaped_at = 0;  // offset in the shaped text (soft hyphens as "-")
};

std::vector<WordChar> word_chars(std::string_view text) {
  std::vector<WordChar> chars;
  std::size_t at = 0;
  std::uint32_t shaped_at = 0;
  while (at < text.size()) {
    WordChar c;
    c.byte = at;
    c.shaped_at = shaped_at;
    if (auto scalar = velm_base::decode_utf8_at(text, at)) {
      c.value = scalar->value;
      c.length = scalar->length;
    } else {
      c.value = U'\uFFFD';
      c.length = 1;
    }
    shaped_at += c.value == kSoftHyphen ? 1u : static_cast<std::uint32_t>(c.length);
    at += c.length;
    chars.push_back(c);
  }
  return chars;
}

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
  const std::vector<WordChar> chars = word_chars(item.text);
  const std::size_t n = chars.size();

  struct Cut {
    std::vector<PieceGlyph> glyphs;
    std::string text;
    float width = 0;
    std::size_t first = 0;
    std::size_t end = 0;
  };
  std::vector<Cut> cuts;

  bool ordered = true;
  for (std::size_t i = 1; i < shaped.size(); ++i) {
    if (shaped[i].cluster < shaped[i - 1].cluster) ordered = false;
  }
  if (!ordered || n == 0) {
    // Right-to-left clusters cannot be cut by width; the word overflows.
    cuts.push_back(Cut{m.glyphs, item.text, m.glyph_pen, 0, n});
  } else {
    const std::uint16_t upem = m.face->units_per_em();
    const std::uint32_t size = item.props.render_size;
    std::vector<float> advance(n, 0.0f);
    std::vector<std::size_t> glyph_char(shaped.size(), 0);
    std::size_t k = 0;
    for (std::size_t i = 0; i < shaped.size(); ++i) {
      while (k + 1 < n && chars[k + 1].shaped_at <= shaped[i].cluster) ++k;
      glyph_char[i] = k;
      advance[k] += static_cast<float>(units_to_twips(shaped[i].x_advance, size, upem) * m.scale) + m.spacing;
    }
    std::vector<float> prefix(n + 1, 0.0f);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + advance[i];

    std::size_t start = 0;
    std::size_t next_glyph = 0;
    float room = available;
    while (start < n) {
      std::size_t end = start + 1;
      while (end < n && prefix[end + 1] - prefix[start] <= room) ++end;
      if (end < n) {
        // Only a cut the width forces looks back for a dash; a rest that
        // fits stays whole.
        for (std::size_t j = end; j-- > start;) {
          if (is_dash(chars[j].value)) {
            end = j + 1;
            break;
          }
        }
        while (end < n && is_combining_mark(chars[end].value)) ++end;
      }
      Cut cut;
      cut.first = start;
      cut.end = end;
      const std::size_t from = chars[start].byte;
      const std::size_t to = end < n ? chars[end].byte : item.text.size();
      cut.text = item.text.substr(from, to - from);
      while (next_glyph < shaped.size() && glyph_char[next_glyph] < end) {
        cut.glyphs.push_back(
            PieceGlyph{m.glyphs[next_glyph].glyph_id, m.glyphs[next_glyph].x - prefix[start]});
        ++next_glyph;
      }
      cut.width = prefix[end] - prefix[start];
      cuts.push_back(std::move(cut));
      start = end;
      room = frame.width;
    }
  }

  for (std::size_t i = 0; i < cuts.size(); ++i) {
    Cut& cut = cuts[i];
    RowPiece piece;
    piece.font_key = m.font_key;
    piece.glyphs = std::move(cut.glyphs);
    piece.text = std::move(cut.text);
    piece.highlight = item.props.highlight;
    piece.render_size = item.props.render_size;
    piece.baseline_shift = item.props.baseline_shift;
    piece.nominal_size = item.props.nominal_size;
    piece.width = cut.width;
    piece.first_char = item.position + static_cast<std::uint32_t>(cut.first);
    piece.end_char = item.position + static_cast<std::uint32_t>(cut.end);
    piece.underline = item.props.underline;
    piece.strike = item.props.strike;
    piece.color = item.props.color;
    const float width = piece.width;
    push_piece(std::move(piece));
    if (i + 1 < cuts.size()) {
      close_row();
      running_char = rows.back().end_char;
      close_band();
      reset_pen();
      row_started(this->item, false);
    } else {
      pen += width;
    }
  }
  gap_width = 0;
}

}  // namespace line_detail
}  // namespace viewer::layout
