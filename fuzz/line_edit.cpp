// deps: dedi-rareravu
// Random edit, composition, selection and history sequences on random text:
// positions stay on cluster boundaries inside the text, the text stays
// well-formed, and undoing everything gives back the starting text while
// redoing everything gives back the last one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dedi_rareravu/cluster.hpp"
#include "dedi_rareravu/line_edit.hpp"
#include "velm_base/utf8.hpp"

namespace {

using namespace dedi_rareravu;

// The input bytes act as a script for one LineEdit: first a starting text, then a choice of filter
// or length limit, then rounds of operation, index and time step. Each round applies one operation
// and runs check on the result. Once the bytes run out, the composition is ended and the history
// is walked to its oldest and then its newest state. Reader yields 0 or shorter views past the
// end, so an operation cut off by the end of input still runs.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool empty() const { return at >= size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string_view bytes(std::size_t n) {
    // The position never passes size, so the subtraction cannot wrap; asking for 6 bytes with 2
    // left gives 2.
    n = std::min(n, size - at);
    const std::string_view out(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return out;
  }
};

void check(const LineEdit& edit) {
  if (!velm_base::is_valid_utf8(edit.text)) std::abort();
  const std::vector<std::uint32_t> bounds = grapheme_clusters(edit.text);
  // An index lies on a boundary exactly when snapping it down leaves it where it is.
  auto on_boundary = [&](std::uint32_t i) { return snap_down(bounds, i) == i; };
  if (!on_boundary(edit.caret) || !on_boundary(edit.anchor)) std::abort();
  if (edit.preedit && (edit.preedit->start > edit.preedit->end || edit.preedit->end > bounds.back()))
    std::abort();
  // The last undo entry stands for the current state, so the history may not be empty even when
  // nothing was edited.
  if (edit.undo.empty()) std::abort();
  if (textline_char_count(edit.text) > kLineEditMaxChars) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  LineEdit edit = textline_new(in.bytes(in.byte() % 32));
  // Taken from the edit and not from the input, since the raw bytes need not be valid UTF-8 and
  // undo can only lead back to text the edit held.
  const std::string start = edit.text;
  switch (in.byte() % 8) {
    case 0:
      edit.filter = NumericFilter{-5.0, 5.0, 0.5, U',', 2};
      break;
    case 1:
      edit.filter = HexColorFilter{};
      break;
    case 2:
      edit.max_chars = in.byte() % 12;
      break;
    default:
      break;
  }
  std::uint64_t now = 0;
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const std::uint32_t index = in.byte() % 40;
    // The clock only moves forward, by 0 to 4080 a round, so edits come both close together and
    // far apart.
    now += in.byte() * 16u;
    // The low four bits pick the operation and the high bits are left as its flags: 0x85 deletes
    // backward with the flag set, 0x05 without it.
    switch (op % 16) {
      case 0: {
        const CharSpan selection = edit.selection();
        textline_replace_range(edit, selection.start, selection.end, in.bytes(in.byte() % 6), now);
        break;
      }
      case 1:
        // Both ends are drawn separately from 0 to 39, so the range may be reversed or lie past
        // the text.
        textline_replace_range(edit, index, in.byte() % 40, in.bytes(in.byte() % 8));
        break;
      case 2:
        textline_insert_text(edit, in.bytes(in.byte() % 8));
        break;
      case 3:
        textline_set_preedit(edit, in.bytes(in.byte() % 6), index % 8);
        break;
      case 4:
        textline_end_preedit(edit);
        break;
      case 5:
        textline_delete_backward(edit, (op & 0x80) != 0);
        break;
      case 6:
        textline_delete_forward(edit, (op & 0x80) != 0);
        break;
      case 7:
        textline_move_caret(edit, static_cast<CaretMove>(index % 6), (op & 0x80) != 0);
        break;
      case 8:
        textline_move_caret_to(edit, index * 9, (op & 0x80) != 0);
        break;
      case 9:
        textline_click_at(edit, index, static_cast<std::uint8_t>(op >> 6));
        break;
      case 10:
        textline_drag_to(edit, index);
        break;
      case 11:
        textline_undo(edit);
        break;
      case 12:
        textline_redo(edit);
        break;
      case 13:
        textline_select_all_or_end(edit, (op & 0x80) != 0);
        break;
      case 14: {
        // Long runs, so that word look-ups around the caret must widen.
        const std::string_view piece = in.bytes(1 + in.byte() % 3);
        // The edit does not change while the run is built, so the size test admits or stops the
        // whole run: at most 39 * 8 = 312 copies of 3 bytes, 936 in all.
        std::string run;
        // Kept to a few thousand bytes: every step checks the whole text.
        for (std::uint32_t k = 0; k < index * 8 && edit.text.size() < 4000; ++k) run += piece;
        textline_insert_text(edit, run);
        break;
      }
      default:
        textline_set_caret(edit, index * 9);
        break;
    }
    check(edit);
  }
  // The history is compared with the text only once no composition is open.
  textline_end_preedit(edit);
  check(edit);
  if (edit.undo.back().text != edit.text) std::abort();
  // Redo reaches the newest recorded state: the first one undone, if any.
  const std::string last = edit.redo.empty() ? edit.text : edit.redo.front().text;
  while (edit.undo.size() > 1) textline_undo(edit);
  // One entry left means the oldest state, from before the first operation.
  if (edit.text != start) std::abort();
  while (!edit.redo.empty()) textline_redo(edit);
  if (edit.text != last) std::abort();
  return 0;
}
