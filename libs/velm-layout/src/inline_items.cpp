#include "velm_layout/inline_items.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <span>
#include <type_traits>

#include "overloaded.hpp"
#include "velm_base/inline_vector.hpp"
#include "velm_base/utf8.hpp"
#include "velm_text/reshape.hpp"

namespace velm_layout {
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
    const std::uint64_t stops = (word & kHigh) | zero;
    if (stops != 0) {
      // Most words are shorter than eight bytes: the first stop is read off
      // the test rather than found again byte by byte.
      if constexpr (std::endian::native == std::endian::little) {
        return at + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
      }
      break;
    }
    at += sizeof word;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80 && text[at] != ' ') ++at;
  return at;
}

// One piece of `text` starting at `at`, the character position there: where
// it ends, the position after it, its space flag and class. A piece depends
// on the bytes from its start to at most two characters past its end (each
// character is classed with the one after it), never on what stands before
// it.
struct PieceCut {
  std::size_t end = 0;
  std::uint32_t end_position = 0;
  bool space = false;
  ScriptClass script = ScriptClass::Other;
};

PieceCut cut_piece(std::string_view text, std::size_t at, std::uint32_t position) {
  const std::size_t size = text.size();
  const auto byte_at = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto class_at = [text, size](std::size_t i, const Decoded& c) {
    const char32_t next = i + c.length < size ? decode_at(text, i + c.length).value : 0;
    return script_class_of(c.value, next);
  };
  const std::size_t start = at;
  if (byte_at(at) == ' ') {
    while (at < size && byte_at(at) == ' ') ++at;
    return PieceCut{at, position + static_cast<std::uint32_t>(at - start), true, ScriptClass::Other};
  }
  const Decoded first = decode_at(text, at);
  // An ASCII character before another (or at the end) is of the plain
  // class: only a following selector, never ASCII, classes one otherwise.
  const bool plain_first = first.value < 0x80 && (at + 1 == size || byte_at(at + 1) < 0x80);
  const ScriptClass piece_class = plain_first ? ScriptClass::Other : class_at(at, first);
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
  return PieceCut{at, position, false, piece_class};
}

bool east_asian_class(ScriptClass script) {
  return script == ScriptClass::Korean || script == ScriptClass::Chinese || script == ScriptClass::Japanese;
}

// The formatting a run's pieces are drawn with, made once per run and class
// and shared by its pieces: Korean, Chinese and Japanese pieces take the
// run's East-Asian variant when it has one.
class PieceLooks {
 public:
  // Starts on a run whose East-Asian variant is `east_asian`.
  void start(const RunProps& props, const std::optional<RunProps>& east_asian) {
    props_ = &props;
    east_asian_ = &east_asian;
    looks_ = {};
  }

  const SharedRunProps& of(ScriptClass script) {
    SharedRunProps& look = looks_[static_cast<std::size_t>(script)];
    if (look.get() == nullptr) {
      RunProps made = east_asian_class(script) && east_asian_->has_value() ? **east_asian_ : *props_;
      made.script = script;
      look = SharedRunProps(std::move(made));
    }
    return look;
  }

  // Takes over the look a piece of this run was made with: the same
  // formatting, shared rather than made again.
  void adopt(const InlineText& piece) {
    SharedRunProps& look = looks_[static_cast<std::size_t>(piece.props->script)];
    if (look.get() == nullptr) look = piece.props;
  }

 private:
  const RunProps* props_ = nullptr;
  const std::optional<RunProps>* east_asian_ = nullptr;
  std::array<SharedRunProps, kScriptClassCount> looks_;
};

// Appends one piece, built where it lies: a paragraph holds thousands.
void push_piece(std::vector<InlineItem>& items, std::uint32_t position, bool space, std::string_view text,
                SharedRunProps look) {
  items.emplace_back(std::in_place_type<InlineText>, space, position, std::string(text), std::move(look));
}

// Cuts a text into pieces of one space flag and one script class, starting
// at `position`, each drawn with its class's look; returns the position
// after the text.
std::uint32_t cut_text(PieceLooks& looks, std::vector<InlineItem>& items, std::uint32_t position,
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
  std::size_t at = 0;
  while (at < size) {
    const PieceCut cut = cut_piece(text, at, position);
    make_room(at);
    push_piece(items, position, cut.space, text.substr(at, cut.end - at), looks.of(cut.script));
    at = cut.end;
    position = cut.end_position;
  }
  return position;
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
  PieceLooks looks;
  looks.start(run.props, east_asian);
  for (const SourceRunItem& item : run.items) {
    std::visit(Overloaded{
                   [&](const SourceText& text) {
                     out.position = cut_text(looks, out.items, out.position, text.text);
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
  PieceLooks looks;
  looks.start(props, east_asian);
  push_piece(items, position, space, text, looks.of(script));
}

std::uint32_t push_text_pieces(const RunProps& props, const std::optional<RunProps>& east_asian,
                               std::vector<InlineItem>& items, std::uint32_t position,
                               std::string_view text) {
  PieceLooks looks;
  looks.start(props, east_asian);
  return cut_text(looks, items, position, text);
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

namespace {

// How far past a piece's end its cut reads: the character after it and
// the one after that, four bytes each at most.
constexpr std::size_t kCutReach = 8;

constexpr std::uint8_t kTextSource = 0;
constexpr std::uint8_t kTabSource = 2;
constexpr std::uint8_t kLineBreakSource = 3;
constexpr std::uint8_t kPageBreakSource = 4;

// One text, tab or break of the content being collected.
struct Leaf {
  std::uint8_t kind = kTextSource;
  const RunProps* props = nullptr;  // a text's run formatting
  std::string_view text;
};

// The content's texts, tabs and breaks in order; false when it holds
// anything else that makes an output.
bool plain_leaves(const std::vector<SourceInline>& content, std::vector<Leaf>& leaves) {
  for (const SourceInline& item : content) {
    if (const auto* run = std::get_if<SourceRun>(&item)) {
      for (const SourceRunItem& part : run->items) {
        const bool plain =
            std::visit(Overloaded{
                           [&](const SourceText& text) {
                             leaves.push_back(Leaf{kTextSource, &run->props, text.text});
                             return true;
                           },
                           [&](const SourceBreak& brk) {
                             leaves.push_back(
                                 Leaf{brk.type == "page" ? kPageBreakSource : kLineBreakSource, nullptr, {}});
                             return true;
                           },
                           [&](const SourceLineEnd&) {
                             leaves.push_back(Leaf{kLineBreakSource, nullptr, {}});
                             return true;
                           },
                           [&](const SourceTab&) {
                             leaves.push_back(Leaf{kTabSource, nullptr, {}});
                             return true;
                           },
                           [](const SourceRunDrawing& drawing) { return !drawing.drawing.has_value(); },
                           [](const SourceFootnoteRef& ref) { return !ref.id.has_value(); },
                           [](const SourceKeptElement& kept) { return !kept.anchored.has_value(); },
                       },
                       part);
        if (!plain) return false;
      }
    } else if (const auto* container = std::get_if<SourceContainer>(&item)) {
      if (!plain_leaves(container->content, leaves)) return false;
    } else if (const auto* kept = std::get_if<SourceKeptElement>(&item)) {
      if (kept->anchored) return false;
    } else if (std::holds_alternative<SourceCheckBox>(item)) {
      return false;
    }
  }
  return true;
}

// The looks of the pieces of the run a leaf belongs to, made again only
// when the run changes.
class LeafLooks {
 public:
  PieceLooks& of(const RunProps* props) {
    if (props != props_) {
      props_ = props;
      east_asian_.reset();
      if (props->east_asian_family && *props->east_asian_family != props->family) {
        east_asian_ = *props;
        east_asian_->family = *props->east_asian_family;
      }
      looks_.start(*props, east_asian_);
    }
    return looks_;
  }

 private:
  const RunProps* props_ = nullptr;
  std::optional<RunProps> east_asian_;
  PieceLooks looks_;
};

// Appends a leaf's items at `position`; returns the position after them.
std::uint32_t cut_leaf(const Leaf& leaf, std::vector<InlineItem>& items, std::uint32_t position,
                       LeafLooks& looks) {
  switch (leaf.kind) {
    case kTextSource:
      return cut_text(looks.of(leaf.props), items, position, leaf.text);
    case kTabSource:
      items.emplace_back(InlineTab{position});
      break;
    case kPageBreakSource:
      items.emplace_back(InlinePageBreak{position});
      break;
    default:
      items.emplace_back(InlineLineBreak{position});
      break;
  }
  return position + 1;
}

// Fills in what each source is (its kind, formatting and text) once its
// items are placed, in the storage of `earlier` (a record no longer needed)
// when there is one: a paragraph typed in is recorded again at every key.
void record_leaves(std::span<const Leaf> leaves, ItemSources& sources, ItemSources* earlier) {
  if (earlier != nullptr) {
    sources.props = std::move(earlier->props);
    sources.texts = std::move(earlier->texts);
    sources.texts.clear();
    // Emptied, it no longer fits its items: it is never collected from again.
    earlier->plain = false;
  }
  const RunProps* last = nullptr;
  std::size_t runs = 0;
  std::size_t bytes = 0;
  for (const Leaf& leaf : leaves) bytes += leaf.text.size();
  sources.texts.reserve(bytes);
  for (std::size_t k = 0; k < leaves.size(); ++k) {
    ItemSource& source = sources.sources[k];
    source.kind = leaves[k].kind;
    if (leaves[k].kind != kTextSource) continue;
    if (leaves[k].props != last) {
      last = leaves[k].props;
      // Assigned over a kept one, the formatting keeps its strings' room;
      // texts collected again from the kept formatting point at it already.
      if (runs < sources.props.size()) {
        if (last != &sources.props[runs]) sources.props[runs] = *last;
      } else {
        sources.props.push_back(*last);
      }
      ++runs;
    }
    source.props = static_cast<std::uint32_t>(runs - 1);
    source.text = static_cast<std::uint32_t>(sources.texts.size());
    source.size = static_cast<std::uint32_t>(leaves[k].text.size());
    sources.texts.append(leaves[k].text);
  }
  sources.props.resize(runs);
  sources.plain = true;
}

std::uint32_t moved_by(std::uint32_t value, std::int64_t shift) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value) + shift);
}

// Moves the positions of `items` on by `shift`: at every key, the items
// of a typed-in paragraph after the key, texts nearly all of them.
void shift_positions(std::span<InlineItem> items, std::int64_t shift) {
  // What `moved_by` gives: the sum taken modulo 2^32.
  const auto by = static_cast<std::uint32_t>(shift);
  for (InlineItem& item : items) {
    // A text's is told by the index alone: no other check in the loop.
    if (item.index() == 0) [[likely]] {
      std::get<InlineText>(item).position += by;
      continue;
    }
    std::visit(
        [by](auto& x) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(x)>, InlineFloatMarker>) x.position += by;
        },
        item);
  }
}

// Whether every byte of `text` is ASCII and none a space.
bool ascii_word_bytes(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != ' '; });
}

// A key typed into a word, or taken out of it, changes that word alone when
// the word and what the key adds or takes are ASCII and the word stands
// between spaces or the text's ends: every character of the new word still
// reads ASCII or a space or an end after it, so it is of the plain class as
// the old word was, the word still ends at the same space, and no piece
// before it read into it. Returns the word's item (among `items`, the
// pieces `was` made from `was_text`) and where it starts in the text; none
// for any other edit, which is cut again. `ends`: what the old and new text
// share at either end.
struct TypedWord {
  std::size_t item = 0;
  std::size_t byte = 0;
};
std::optional<TypedWord> word_typed_into(const std::vector<InlineItem>& items, const ItemSource& was,
                                         std::string_view was_text, std::string_view now_text,
                                         velm_text::SharedEnds ends) {
  const std::size_t from = ends.start;
  const std::size_t was_to = was_text.size() - ends.end;
  const std::size_t now_to = now_text.size() - ends.end;
  // The word the edit starts in, or the word it starts right after.
  std::size_t byte = 0;
  for (std::size_t i = was.first_item; i < was.end_item; ++i) {
    const auto* piece = std::get_if<InlineText>(&items[i]);
    if (piece == nullptr) return std::nullopt;
    const std::size_t end = byte + piece->text.size();
    if (from < end || (from == end && !piece->space)) {
      const bool plain_word = !piece->space && piece->props->script == ScriptClass::Other;
      const bool spaced =
          (byte == 0 || was_text[byte - 1] == ' ') && (end == was_text.size() || was_text[end] == ' ');
      const bool inside = was_to <= end && now_to - from + (end - byte) > was_to - from;
      const auto ascii_at = [&](std::size_t at) { return static_cast<unsigned char>(was_text[at]) < 0x80; };
      const bool ascii_around = (from == byte || ascii_at(from - 1)) && (was_to == end || ascii_at(was_to));
      if (plain_word && spaced && inside && ascii_around &&
          ascii_word_bytes(was_text.substr(from, was_to - from)) &&
          ascii_word_bytes(now_text.substr(from, now_to - from))) {
        return TypedWord{i, byte};
      }
      return std::nullopt;
    }
    byte = end;
  }
  return std::nullopt;
}

// The new items made from the earlier ones: the sources at both ends that
// are the same keep their items (those after the change moved on), the
// ones between are cut again. A changed text of the same formatting as the
// earlier one at its end of the change keeps part of its pieces too: at the
// front those whose cut read nothing the edit changed, at the back those
// from the first piece cut again that starts where an earlier piece started
// in the shared end. A keystroke thus cuts a piece or two again, and a mark
// that splits a run cuts again only the stretch it covers. False, nothing
// changed, when the earlier record does not fit its items.
bool recollect(std::span<const Leaf> leaves, ItemsReuse& reuse, InlineOutputs& out, ItemSources& sources) {
  std::vector<InlineItem>& items = *reuse.items;
  const ItemSources& old = *reuse.sources;
  const std::vector<ItemSource>& before = old.sources;
  const std::size_t n = leaves.size();
  const std::size_t m = before.size();
  if (!old.plain || items.size() != (m == 0 ? 0 : before.back().end_item)) return false;
  const auto old_text = [&old](const ItemSource& s) {
    return std::string_view(old.texts).substr(s.text, s.size);
  };
  const auto same_props = [&old](const Leaf& leaf, const ItemSource& s) {
    return leaf.props == &old.props[s.props] || *leaf.props == old.props[s.props];
  };
  const auto same = [&](const Leaf& leaf, const ItemSource& s) {
    return leaf.kind == s.kind &&
           (leaf.kind != kTextSource || (leaf.text == old_text(s) && same_props(leaf, s)));
  };
  const std::size_t common = std::min(n, m);
  std::size_t head = 0;
  while (head < common && same(leaves[head], before[head])) ++head;
  std::size_t tail = 0;
  while (tail < common - head && same(leaves[n - 1 - tail], before[m - 1 - tail])) ++tail;
  // The new sources [head, new_end) take the place of the earlier ones
  // [head, old_end).
  const std::size_t new_end = n - tail;
  const std::size_t old_end = m - tail;
  // Where source k's items begin among the earlier items, and their position.
  const auto item_of = [&](std::size_t k) -> std::size_t {
    return k < m ? before[k].first_item : items.size();
  };
  const auto position_of = [&](std::size_t k) { return k < m ? before[k].position : old.end_position; };
  const auto piece_at = [&items](std::size_t i) { return std::get_if<InlineText>(&items[i]); };
  // A new text and an earlier one of the same formatting, whose pieces may
  // be the same where the texts are.
  const auto texts_alike = [&](std::size_t k, std::size_t j) {
    return leaves[k].kind == kTextSource && before[j].kind == kTextSource && same_props(leaves[k], before[j]);
  };
  const bool changed = new_end > head && old_end > head;
  const bool keep_front = changed && texts_alike(head, head);
  const bool one_text = new_end - head == 1 && old_end - head == 1;
  const bool keep_back = one_text ? keep_front : changed && texts_alike(new_end - 1, old_end - 1);

  velm_text::SharedEnds front_ends;
  if (keep_front) front_ends = velm_text::shared_ends(old_text(before[head]), leaves[head].text);
  if (one_text && keep_front) {
    const std::string_view was_text = old_text(before[head]);
    const std::string_view now_text = leaves[head].text;
    if (const std::optional<TypedWord> word =
            word_typed_into(items, before[head], was_text, now_text, front_ends)) {
      const std::size_t from = front_ends.start;
      const std::size_t was_to = was_text.size() - front_ends.end;
      const std::size_t now_to = now_text.size() - front_ends.end;
      // ASCII: as many characters as bytes.
      const std::int64_t shift =
          static_cast<std::int64_t>(now_to - from) - static_cast<std::int64_t>(was_to - from);
      ItemsEdit edit;
      edit.head = word->item;
      edit.old_tail = word->item + 1;
      edit.new_tail = word->item + 1;
      edit.shift = shift;
      edit.old_size = items.size();
      InlineText& piece = std::get<InlineText>(items[word->item]);
      edit.replaced.emplace_back(piece);
      piece.text.replace(from - word->byte, was_to - from, now_text.substr(from, now_to - from));
      shift_positions(std::span(items).subspan(word->item + 1), shift);
      // The sources keep their items; those after the word move on.
      const std::uint32_t end_position = moved_by(old.end_position, shift);
      sources.sources = std::move(reuse.sources->sources);
      for (std::size_t k = head + 1; k < n; ++k) {
        sources.sources[k].position = moved_by(sources.sources[k].position, shift);
      }
      out.items = std::move(items);
      out.position = end_position;
      sources.end_position = end_position;
      reuse.edit = std::move(edit);
      return true;
    }
  }

  std::size_t first = item_of(head);
  std::uint32_t position = position_of(head);
  std::size_t old_tail = item_of(old_end);
  std::uint32_t old_tail_position = position_of(old_end);
  std::vector<InlineItem> fresh;
  // The middle sources' items, relative to `first`: a keystroke places one.
  velm_base::InlineVector<ItemSource, 4> placed;
  placed.resize(new_end - head);
  LeafLooks looks;

  // The front text's pieces whose cut read nothing the edit changed stay.
  std::size_t front_bytes = 0;  // of the front text, what those pieces hold
  if (keep_front) {
    const ItemSource& was = before[head];
    std::size_t kept = was.first_item;
    for (; kept < was.end_item; ++kept) {
      const auto* piece = piece_at(kept);
      if (piece == nullptr) return false;
      if (front_bytes + piece->text.size() + kCutReach > front_ends.start) break;
      front_bytes += piece->text.size();
    }
    if (kept < was.end_item) position = piece_at(kept)->position;
    first = kept;
    // A keystroke cuts a piece or two again: they take the look of the
    // pieces around them, of the same run and formatting, rather than a
    // new one each.
    PieceLooks& run_looks = looks.of(leaves[head].props);
    for (std::size_t i : {kept, kept - 1}) {
      if (i < was.first_item || i >= was.end_item) continue;
      if (const auto* piece = piece_at(i)) run_looks.adopt(*piece);
    }
  }

  for (std::size_t k = head; k < new_end; ++k) {
    const Leaf& leaf = leaves[k];
    ItemSource& source = placed[k - head];
    const bool front = k == head && keep_front;
    source.first_item = front ? before[head].first_item : static_cast<std::uint32_t>(first + fresh.size());
    source.position = front ? before[head].position : position;
    if (k + 1 < new_end || !keep_back) {
      if (front) {
        position = cut_text(looks.of(leaf.props), fresh, position, leaf.text.substr(front_bytes));
      } else {
        position = cut_leaf(leaf, fresh, position, looks);
      }
      source.end_item = static_cast<std::uint32_t>(first + fresh.size());
      continue;
    }
    // The back text: cut again until a piece starts in the shared end where
    // an earlier piece started; from there on the cut is the earlier one,
    // moved.
    const ItemSource& was = before[old_end - 1];
    const std::string_view now_text = leaf.text;
    const std::string_view was_text = old_text(was);
    const std::size_t shared_end =
        front && one_text ? front_ends.end : velm_text::shared_ends(was_text, now_text).end;
    const std::size_t shared_from = now_text.size() - shared_end;
    // The earlier pieces the front kept are passed over.
    const bool front_was_back = keep_front && old_end - 1 == head;
    std::size_t earlier = front_was_back ? first : was.first_item;
    std::size_t earlier_byte = front_was_back ? front_bytes : 0;
    std::size_t at = front ? front_bytes : 0;
    PieceLooks& run_looks = looks.of(leaf.props);
    if (was.end_item > was.first_item) {
      if (const auto* piece = piece_at(was.end_item - 1)) run_looks.adopt(*piece);
    }
    for (;;) {
      if (at >= shared_from) {
        const std::size_t was_at = at - shared_from + (was_text.size() - shared_end);
        while (earlier < was.end_item && earlier_byte < was_at) {
          const auto* piece = piece_at(earlier);
          if (piece == nullptr) return false;
          earlier_byte += piece->text.size();
          ++earlier;
        }
        if (earlier_byte == was_at) break;
        if (at == now_text.size()) return false;  // the earlier pieces do not cover the text
      }
      const PieceCut cut = cut_piece(now_text, at, position);
      push_piece(fresh, position, cut.space, now_text.substr(at, cut.end - at), run_looks.of(cut.script));
      at = cut.end;
      position = cut.end_position;
    }
    old_tail = earlier;
    old_tail_position = earlier < was.end_item ? piece_at(earlier)->position : position_of(old_end);
  }
  const std::int64_t shift =
      static_cast<std::int64_t>(position) - static_cast<std::int64_t>(old_tail_position);
  const std::int64_t added =
      static_cast<std::int64_t>(fresh.size()) - static_cast<std::int64_t>(old_tail - first);
  if (keep_back) placed.back().end_item = moved_by(before[old_end - 1].end_item, added);

  // The sources, placed among the new items.
  sources.sources.resize(n);
  for (std::size_t k = 0; k < head; ++k) sources.sources[k] = before[k];
  for (std::size_t k = head; k < n - tail; ++k) sources.sources[k] = placed[k - head];
  for (std::size_t k = n - tail; k < n; ++k) {
    ItemSource source = before[m - (n - k)];
    source.first_item = moved_by(source.first_item, added);
    source.end_item = moved_by(source.end_item, added);
    source.position = moved_by(source.position, shift);
    sources.sources[k] = source;
  }

  // The items: the replaced stretch out, the new one in, the rest moved on.
  ItemsEdit edit;
  edit.head = first;
  edit.old_tail = old_tail;
  edit.new_tail = first + fresh.size();
  edit.shift = shift;
  edit.old_size = items.size();
  const auto at = [&items](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  edit.replaced.assign(std::make_move_iterator(at(first)), std::make_move_iterator(at(old_tail)));
  const std::size_t gone = old_tail - first;
  const std::size_t overlap = std::min(gone, fresh.size());
  std::move(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(overlap), at(first));
  if (fresh.size() > gone) {
    items.insert(at(old_tail), std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(gone)),
                 std::make_move_iterator(fresh.end()));
  } else {
    items.erase(at(first + fresh.size()), at(old_tail));
  }
  if (shift != 0) {
    shift_positions(std::span(items).subspan(edit.new_tail), shift);
  }
  out.items = std::move(items);
  out.position = moved_by(old.end_position, shift);
  sources.end_position = out.position;
  reuse.edit = std::move(edit);
  return true;
}

}  // namespace

void collect_inline_items(const std::vector<SourceInline>& content, InlineOutputs& out,
                          std::uint32_t checkbox_size_half_points, PackedRgb checkbox_color,
                          ItemSources& sources, ItemsReuse* reuse) {
  sources = ItemSources{};
  std::vector<Leaf> leaves;
  if (out.items.empty() && out.position == 0 && plain_leaves(content, leaves)) {
    if (reuse != nullptr && reuse->items != nullptr && reuse->sources != nullptr &&
        recollect(leaves, *reuse, out, sources)) {
      record_leaves(leaves, sources, reuse->sources);
      return;
    }
    sources = ItemSources{};
    sources.sources.resize(leaves.size());
    out.items.reserve(expected_inline_items(content));
    LeafLooks looks;
    for (std::size_t k = 0; k < leaves.size(); ++k) {
      ItemSource& source = sources.sources[k];
      source.first_item = static_cast<std::uint32_t>(out.items.size());
      source.position = out.position;
      out.position = cut_leaf(leaves[k], out.items, out.position, looks);
      source.end_item = static_cast<std::uint32_t>(out.items.size());
    }
    sources.end_position = out.position;
    record_leaves(leaves, sources, nullptr);
    return;
  }
  out.items.reserve(out.items.size() + expected_inline_items(content));
  collect_inline_items(content, out, checkbox_size_half_points, checkbox_color);
}

bool collect_texts_again(std::span<const std::string_view> texts, InlineOutputs& out, ItemSources& sources,
                         ItemsReuse& reuse) {
  if (reuse.items == nullptr || reuse.sources == nullptr || !reuse.sources->plain || !out.items.empty() ||
      out.position != 0) {
    return false;
  }
  const ItemSources& old = *reuse.sources;
  // A typed-in paragraph holds a text or a few: their leaves stay inside.
  velm_base::InlineVector<Leaf, 8> leaves;
  leaves.reserve(old.sources.size());
  std::size_t next = 0;
  for (const ItemSource& source : old.sources) {
    if (source.kind != kTextSource) {
      leaves.push_back(Leaf{source.kind, nullptr, {}});
      continue;
    }
    if (next == texts.size()) return false;
    leaves.push_back(Leaf{kTextSource, &old.props[source.props], texts[next++]});
  }
  if (next != texts.size()) return false;
  sources = ItemSources{};
  if (!recollect(leaves, reuse, out, sources)) return false;
  record_leaves(leaves, sources, reuse.sources);
  return true;
}

std::optional<PlainContent> plain_content(const std::vector<SourceInline>& content) {
  std::vector<Leaf> leaves;
  if (!plain_leaves(content, leaves)) return std::nullopt;
  PlainContent out;
  std::size_t bytes = 0;
  for (const Leaf& leaf : leaves) bytes += leaf.text.size();
  out.texts.reserve(bytes);
  out.leaves.reserve(leaves.size());
  const RunProps* last = nullptr;
  for (const Leaf& leaf : leaves) {
    PlainLeaf& kept = out.leaves.emplace_back();
    kept.kind = leaf.kind;
    if (leaf.kind != kTextSource) continue;
    if (leaf.props != last) {
      last = leaf.props;
      out.props.push_back(*last);
    }
    kept.props = static_cast<std::uint32_t>(out.props.size() - 1);
    kept.text = static_cast<std::uint32_t>(out.texts.size());
    kept.size = static_cast<std::uint32_t>(leaf.text.size());
    out.texts.append(leaf.text);
  }
  return out;
}

namespace {

// A leaf of one side placed in the stream both sides share: texts by their
// bytes, a tab or break as one unit. Empty texts make nothing and are left
// out.
struct StreamLeaf {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
  const PlainLeaf* leaf = nullptr;
};

std::vector<StreamLeaf> stream_leaves(const PlainContent& content) {
  std::vector<StreamLeaf> out;
  out.reserve(content.leaves.size());
  std::uint32_t at = 0;
  for (const PlainLeaf& leaf : content.leaves) {
    const std::uint32_t size = leaf.kind == kTextSource ? leaf.size : 1;
    if (size == 0) continue;
    out.push_back(StreamLeaf{at, size, &leaf});
    at += size;
  }
  return out;
}

// One piece cut in a stretch of the stream, its position counted from the
// stretch's start.
struct StreamPiece {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  std::uint8_t kind = 0;
  ScriptClass script = ScriptClass::Other;
  bool operator==(const StreamPiece&) const = default;
};

// Cuts one side's leaves over [from, to), both places where that side
// starts a piece; false when a piece runs past `to` (the stretch was not
// bounded by piece starts after all).
bool cut_stretch(const PlainContent& content, std::span<const StreamLeaf> leaves, std::uint32_t from,
                 std::uint32_t to, std::vector<StreamPiece>& pieces, std::uint32_t& end_position) {
  std::uint32_t position = 0;
  for (const StreamLeaf& placed : leaves) {
    const std::uint32_t end = placed.start + placed.size;
    if (end <= from) continue;
    if (placed.start >= to) break;
    const PlainLeaf& leaf = *placed.leaf;
    if (leaf.kind != kTextSource) {
      pieces.push_back(StreamPiece{placed.start, 1, position, leaf.kind, ScriptClass::Other});
      ++position;
      continue;
    }
    const std::string_view text = std::string_view(content.texts).substr(leaf.text, leaf.size);
    std::size_t at = std::max(from, placed.start) - placed.start;
    const std::size_t stop = std::min(end, to) - placed.start;
    while (at < stop) {
      const PieceCut cut = cut_piece(text, at, position);
      if (cut.end > stop) return false;
      pieces.push_back(StreamPiece{static_cast<std::uint32_t>(placed.start + at),
                                   static_cast<std::uint32_t>(cut.end - at), position,
                                   cut.space ? std::uint8_t{1} : std::uint8_t{0}, cut.script});
      at = cut.end;
      position = cut.end_position;
    }
  }
  end_position = position;
  return true;
}

}  // namespace

bool same_inline_items(const PlainContent& before, const PlainContent& after) {
  const std::vector<StreamLeaf> a = stream_leaves(before);
  const std::vector<StreamLeaf> b = stream_leaves(after);
  // The same stream of bytes, tabs and breaks, of the same formatting byte
  // for byte; the places where one side ends a text and the other goes on
  // are where their cuts may differ.
  std::vector<std::uint32_t> splits;
  std::size_t i = 0;
  std::size_t j = 0;
  std::uint32_t into_a = 0;
  std::uint32_t into_b = 0;
  const RunProps* checked_a = nullptr;
  const RunProps* checked_b = nullptr;
  while (i < a.size() && j < b.size()) {
    const PlainLeaf& x = *a[i].leaf;
    const PlainLeaf& y = *b[j].leaf;
    if (x.kind != y.kind) return false;
    const std::uint32_t count = std::min(a[i].size - into_a, b[j].size - into_b);
    if (x.kind == kTextSource) {
      if (std::memcmp(before.texts.data() + x.text + into_a, after.texts.data() + y.text + into_b, count) !=
          0) {
        return false;
      }
      const RunProps* props_a = &before.props[x.props];
      const RunProps* props_b = &after.props[y.props];
      if (props_a != checked_a || props_b != checked_b) {
        if (!(*props_a == *props_b)) return false;
        checked_a = props_a;
        checked_b = props_b;
      }
    }
    into_a += count;
    into_b += count;
    const bool end_a = into_a == a[i].size;
    const bool end_b = into_b == b[j].size;
    if (end_a != end_b) splits.push_back(a[i].start + into_a);
    if (end_a) {
      ++i;
      into_a = 0;
    }
    if (end_b) {
      ++j;
      into_b = 0;
    }
  }
  if (i != a.size() || j != b.size()) return false;
  if (splits.empty()) return true;

  // Where both sides surely start a piece: the stream's ends and every
  // change between a space and anything else (a tab or break counts as
  // anything else, and starts a piece on both sides anyway).
  const std::uint32_t total = a.empty() ? 0 : a.back().start + a.back().size;
  const auto space_at = [&](std::uint32_t at) {
    const auto found = std::upper_bound(a.begin(), a.end(), at,
                                        [](std::uint32_t v, const StreamLeaf& s) { return v < s.start; });
    const StreamLeaf& placed = *(found - 1);
    return placed.leaf->kind == kTextSource && before.texts[placed.leaf->text + (at - placed.start)] == ' ';
  };
  const auto piece_start = [&](std::uint32_t at) {
    return at == 0 || at == total || space_at(at - 1) != space_at(at);
  };
  // A piece ending kCutReach or more before a split read the same bytes on
  // both sides: the stretch cut again around a split starts at a piece
  // start that far back and ends at the first one from the split on.
  const auto stretch_from = [&](std::uint32_t split) {
    std::uint32_t from = split > kCutReach ? static_cast<std::uint32_t>(split - kCutReach) : 0;
    while (!piece_start(from)) --from;
    return from;
  };
  const auto stretch_to = [&](std::uint32_t split) {
    while (!piece_start(split)) ++split;
    return split;
  };
  std::vector<StreamPiece> pieces_a;
  std::vector<StreamPiece> pieces_b;
  for (std::size_t k = 0; k < splits.size();) {
    const std::uint32_t from = stretch_from(splits[k]);
    std::uint32_t to = stretch_to(splits[k]);
    // Later splits whose stretches overlap this one are cut with it.
    while (++k < splits.size() && stretch_from(splits[k]) < to) to = stretch_to(splits[k]);
    pieces_a.clear();
    pieces_b.clear();
    std::uint32_t end_a = 0;
    std::uint32_t end_b = 0;
    if (!cut_stretch(before, a, from, to, pieces_a, end_a) ||
        !cut_stretch(after, b, from, to, pieces_b, end_b) || end_a != end_b || pieces_a != pieces_b) {
      return false;
    }
  }
  return true;
}

}  // namespace velm_layout
