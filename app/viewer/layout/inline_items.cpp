#include "viewer/layout/inline_items.hpp"

#include <algorithm>
#include <cstring>

#include "velm_base/utf8.hpp"
#include "viewer/layout/overloaded.hpp"

namespace viewer::layout {
namespace {

constexpr double kEmuPerTwipReal = 635.0;

struct Decoded {
  char32_t value;
  std::size_t length;
};

// An undecodable byte stays in the text as one character of its own.
Decoded decode_at(std::string_view text, std::size_t at) {
  // An ASCII byte is its own character: most body text never needs the decoder.
  if (const auto byte = static_cast<unsigned char>(text[at]); byte < 0x80) return {byte, 1};
  if (auto scalar = velm_base::decode_utf8_at(text, at)) return {scalar->value, scalar->length};
  return {U'\uFFFD', 1};
}

// The first byte from `at` on that is a space or not ASCII (the text's
// size when there is none), eight bytes to a test.
std::size_t plain_ascii_end(std::string_view text, std::size_t at) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
  while (text.size() - at >= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    // A byte stops the walk when its high bit is set (not ASCII) or when it
    // is a space: XOR with spaces makes it zero, and the zero test sets its
    // high bit with no carry into or out of its neighbours.
    const std::uint64_t other = word ^ kSpaces;
    const std::uint64_t zero = ~(((other & kLow) + kLow) | other) & kHigh;
    if (((word & kHigh) | zero) != 0) break;
    at += sizeof word;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80 && text[at] != ' ') ++at;
  return at;
}

void push_float(InlineOutputs& out, const SourceDrawing& drawing) {
  out.floats.push_back(InlineFloat{drawing, out.position});
  out.items.push_back(InlineFloatMarker{out.floats.size() - 1});
}

// A drawing in the text: an inline one with a width takes its place in the
// line; a floating one, or an inline one of no width, goes to the floats.
void collect_drawing(const SourceDrawing& d, InlineOutputs& out) {
  if (d.is_inline && d.width_emu != 0) {
    out.items.push_back(InlineImage{static_cast<float>(static_cast<double>(d.width_emu) / kEmuPerTwipReal),
                                    static_cast<float>(static_cast<double>(d.height_emu) / kEmuPerTwipReal),
                                    out.position, d.drawing_id});
  } else {
    push_float(out, d);
  }
}

// Word wraps most shapes, and some pictures, in alternate content; the
// drawing of the chosen branch counts as if it stood in the run itself, so
// an inline one keeps its place in the line rather than vanishing.
void collect_kept(const SourceKeptElement& kept, InlineOutputs& out) {
  if (kept.anchored) collect_drawing(*kept.anchored, out);
}

void collect_run(const SourceRun& run, InlineOutputs& out) {
  std::optional<RunProps> east_asian;
  if (run.props.east_asian_family && *run.props.east_asian_family != run.props.family) {
    east_asian = run.props;
    east_asian->family = *run.props.east_asian_family;
  }
  for (const SourceRunItem& item : run.items) {
    std::visit(Overloaded{
                   [&](const SourceText& text) {
                     out.position =
                         push_text_pieces(run.props, east_asian, out.items, out.position, text.text);
                   },
                   [&](const SourceBreak& brk) {
                     if (brk.type == "page") {
                       out.items.push_back(InlinePageBreak{out.position++});
                     } else {
                       out.items.push_back(InlineLineBreak{out.position++});
                     }
                   },
                   [&](const SourceLineEnd&) { out.items.push_back(InlineLineBreak{out.position++}); },
                   [&](const SourceTab&) { out.items.push_back(InlineTab{out.position++}); },
                   [&](const SourceRunDrawing& drawing) {
                     if (drawing.drawing) collect_drawing(*drawing.drawing, out);
                   },
                   [&](const SourceFootnoteRef& ref) {
                     if (ref.id) out.note_refs.push_back(NoteReference{*ref.id, out.position});
                   },
                   [&](const SourceKeptElement& kept) { collect_kept(kept, out); },
               },
               item);
  }
}

}  // namespace

std::uint8_t inline_kind(const InlineItem& item) {
  if (const auto* text = std::get_if<InlineText>(&item)) return text->space ? 1 : 0;
  return static_cast<std::uint8_t>(item.index() + 1);
}

void push_text_piece(const RunProps& props, const std::optional<RunProps>& east_asian,
                     std::vector<InlineItem>& items, std::uint32_t position, bool space, ScriptClass script,
                     std::string text) {
  const bool east_asian_class =
      script == ScriptClass::Korean || script == ScriptClass::Chinese || script == ScriptClass::Japanese;
  // Built where it lies, its formatting copied once: a paragraph holds
  // thousands of pieces, and each copy or move of one carries its
  // formatting along.
  auto& piece = std::get<InlineText>(
      items.emplace_back(std::in_place_type<InlineText>, space, position, std::move(text),
                         east_asian_class && east_asian ? *east_asian : props));
  piece.props.script = script;
}

std::uint32_t push_text_pieces(const RunProps& props, const std::optional<RunProps>& east_asian,
                               std::vector<InlineItem>& items, std::uint32_t position,
                               std::string_view text) {
  const std::size_t size = text.size();
  // When the list is full: room for at most a word and a space per space
  // left, and the last word, made at once (growing as a vector grows)
  // rather than moving every piece on each reallocation. Callers that made
  // room for the whole paragraph never count.
  const auto make_room = [&](std::size_t from) {
    if (items.size() < items.capacity()) return;
    const std::size_t most =
        items.size() + 2 * static_cast<std::size_t>(std::count(text.begin() + from, text.end(), ' ')) + 1;
    items.reserve(std::max(most, 2 * items.capacity()));
  };
  const auto byte_at = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto class_at = [text, size](std::size_t i, const Decoded& c) {
    const char32_t next = i + c.length < size ? decode_at(text, i + c.length).value : 0;
    return script_class_of(c.value, next);
  };
  std::size_t at = 0;
  while (at < size) {
    const std::size_t start = at;
    const std::uint32_t start_position = position;
    if (byte_at(at) == ' ') {
      while (at < size && byte_at(at) == ' ') ++at;
      position += static_cast<std::uint32_t>(at - start);
      make_room(start);
      push_text_piece(props, east_asian, items, start_position, true, ScriptClass::Other,
                      std::string(text.substr(start, at - start)));
      continue;
    }
    const Decoded first = decode_at(text, at);
    const ScriptClass piece_class = class_at(at, first);
    at += first.length;
    ++position;
    while (at < size) {
      if (piece_class == ScriptClass::Other) {
        // ASCII characters go on a word of the plain class without being
        // classed one by one: only a following variation selector (never
        // ASCII) could class one otherwise, so the character before a
        // non-ASCII one is left to be classed with it.
        std::size_t end = plain_ascii_end(text, at);
        if (end < size && byte_at(end) >= 0x80 && end > at) --end;
        position += static_cast<std::uint32_t>(end - at);
        at = end;
        if (at == size || byte_at(at) == ' ') break;
      } else if (byte_at(at) == ' ') {
        break;
      }
      const Decoded c = decode_at(text, at);
      if (class_at(at, c) != piece_class) break;
      at += c.length;
      ++position;
    }
    make_room(start);
    push_text_piece(props, east_asian, items, start_position, false, piece_class,
                    std::string(text.substr(start, at - start)));
  }
  return position;
}

std::size_t expected_inline_items(const std::vector<SourceInline>& content) {
  std::size_t count = 0;
  for (const SourceInline& item : content) {
    if (const auto* run = std::get_if<SourceRun>(&item)) {
      for (const SourceRunItem& part : run->items) {
        const auto* text = std::get_if<SourceText>(&part);
        count += text != nullptr ? 2 * static_cast<std::size_t>(std::ranges::count(text->text, ' ')) + 1 : 1;
      }
    } else if (const auto* container = std::get_if<SourceContainer>(&item)) {
      count += expected_inline_items(container->content);
    } else {
      ++count;
    }
  }
  return count;
}

void collect_inline_items(const std::vector<SourceInline>& content, InlineOutputs& out,
                          std::uint32_t checkbox_size_half_points, PackedRgb checkbox_color) {
  for (const SourceInline& item : content) {
    std::visit(Overloaded{
                   [&](const SourceRun& run) { collect_run(run, out); },
                   [&](const SourceContainer& container) {
                     collect_inline_items(container.content, out, checkbox_size_half_points, checkbox_color);
                   },
                   [&](const SourceCheckBox& box) {
                     out.items.push_back(InlineCheckBox{checkbox_color, box.checked,
                                                        static_cast<float>(checkbox_size_half_points) * 10.0f,
                                                        out.position, out.checkbox_ordinal++});
                   },
                   [&](const SourceKeptElement& kept) { collect_kept(kept, out); },
                   [&](const SourceOther&) {},
               },
               static_cast<const SourceInline::variant&>(item));
  }
}

}  // namespace viewer::layout
