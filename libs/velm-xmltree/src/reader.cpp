/*
 * Splits XML text into events one at a time, splits the attribute text of a tag into entries, and
 * tracks which namespace prefixes are in scope. PullReader::advance chooses a read method by the
 * bytes at the current position; that method either fills the current event and moves past the
 * construct, or records an error that also stops later calls. A tag event then feeds AttrIterator
 * and NamespaceBindings, which the reader itself does not call. Event names and attribute text are
 * views into the input, so the input must outlive them. Calls to push_element and pop_element must
 * come in pairs.
 */
#include "velm_xmltree/reader.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "node_internal.hpp"
#include "velm_base/fatal.hpp"
#include "velm_xmltree/space.hpp"

namespace velm_xmltree {
namespace {

// Byte classes for the scanning loops, one bit per question asked.
enum : std::uint8_t {
  kTextStop = 1,     // "<" and "&" end a run of character data
  kTagStop = 2,      // ">" and quotes matter inside a tag
  kNameStop = 4,     // white space, "/" and ">" end a tag name
  kEndNameStop = 8,  // white space and ">" end an end tag's name
};

// Built at compile time so that a scan needs one lookup and one mask per byte, however many stop
// bytes its class has.
constexpr std::array<std::uint8_t, 256> byte_classes = [] {
  std::array<std::uint8_t, 256> table{};
  table['<'] |= kTextStop;
  table['&'] |= kTextStop;
  table['>'] |= kTagStop | kNameStop | kEndNameStop;
  table['"'] |= kTagStop;
  table['\''] |= kTagStop;
  table['/'] |= kNameStop;
  for (const char c : {' ', '\t', '\n', '\r'})
    table[static_cast<unsigned char>(c)] |= kNameStop | kEndNameStop;
  return table;
}();

inline bool has_class(char c, std::uint8_t cls) noexcept {
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise give a negative
  // index.
  return (byte_classes[static_cast<unsigned char>(c)] & cls) != 0;
}

// Offset of the first byte of class `cls` in input[from, to), or `to`.
inline std::size_t scan_bytes(const char* data, std::size_t i, std::size_t to, std::uint8_t cls) noexcept {
  // Four tests per round save loop overhead; the loop below handles the last three bytes or fewer.
  while (i + 4 <= to) {
    if (has_class(data[i], cls)) return i;
    if (has_class(data[i + 1], cls)) return i + 1;
    if (has_class(data[i + 2], cls)) return i + 2;
    if (has_class(data[i + 3], cls)) return i + 3;
    i += 4;
  }
  while (i < to && !has_class(data[i], cls)) ++i;
  return i;
}

#if defined(__SSE2__)
// Offset of the first of the given bytes in data[i, to), sixteen bytes at a
// time while a whole block fits, then byte by byte through the table.
template <char... Stops>
inline std::size_t scan_any(const char* data, std::size_t i, std::size_t to, std::uint8_t cls) noexcept {
  // Stops must list the same bytes as cls, since the tail is scanned through the table. The bound
  // keeps a block load from reading past the given end.
  while (i + 16 <= to) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Stops)))), ...);
    const int mask = _mm_movemask_epi8(hits);
    // Bit k of the mask stands for byte k of the block, so the lowest set bit is the first hit: a
    // match at byte 5 alone gives mask 0x20, and counting its trailing zeros gives 5.
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
  return scan_bytes(data, i, to, cls);
}
#endif

inline std::size_t scan_until(std::string_view input, std::size_t from, std::size_t to,
                              std::uint8_t cls) noexcept {
#if defined(__SSE2__)
  // The two scans that run over long stretches: text, and the inside of tags.
  if (cls == kTextStop) return scan_any<'<', '&'>(input.data(), from, to, cls);
  if (cls == kTagStop) return scan_any<'>', '"', '\''>(input.data(), from, to, cls);
#endif
  return scan_bytes(input.data(), from, to, cls);
}

// Offset of `quote` in input[from, to), or `to`.
inline std::size_t scan_quote(std::string_view input, std::size_t from, std::size_t to, char quote) noexcept {
  const char* data = input.data();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(quote);
  while (i + 16 <= to) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  while (i < to && data[i] != quote) ++i;
  return i;
}

// Byte equality without a library call for the short names of tags.
inline bool same_bytes(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// Offset of the first `c` in input[from, to), or `to`.
std::size_t find_byte(std::string_view input, std::size_t from, std::size_t to, char c) noexcept {
  if (from >= to) return to;
  const void* hit = std::memchr(input.data() + from, c, to - from);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - input.data()) : to;
}

// A missing needle gives input.size(), which no real match can return for a non-empty needle, so
// callers test for it with one comparison.
std::size_t find_text(std::string_view input, std::size_t from, std::string_view needle) noexcept {
  const std::size_t at = input.find(needle, from);
  return at == std::string_view::npos ? input.size() : at;
}

// Name of a tag: bytes up to white space, "/", ">" (and "?" for targets).
std::size_t name_end(std::string_view input, std::size_t from, bool stop_at_question) noexcept {
  if (!stop_at_question) return scan_until(input, from, input.size(), kNameStop);
  std::size_t i = from;
  while (i < input.size()) {
    const char c = input[i];
    if (has_class(c, kNameStop) || c == '?') break;
    ++i;
  }
  return i;
}

}  // namespace

// A start beyond the input is clamped to its end, which makes the first event Eof.
PullReader::PullReader(std::string_view input, std::size_t start, ReaderOptions options)
    : input_(input), pos_(std::min(start, input.size())), options_(options) {}

// Returns false so that a read method can record the error and leave in one statement. The stored
// error stays, and advance checks it first.
bool PullReader::fail(std::size_t at, std::string message) {
  failed_ = ReaderError{at, std::move(message)};
  return false;
}

// Call this only after advance or next has failed; otherwise the program is stopped.
const ReaderError& PullReader::error() const {
  if (!failed_) velm_base::fatal("PullReader::error without an error");
  return *failed_;
}

// Copies the event out, while advance leaves it in the reader, where the next step overwrites it.
std::expected<XmlEvent, ReaderError> PullReader::next() {
  if (!advance()) return std::unexpected(*failed_);
  return event_;
}

// Text and references come out as separate events: "a&amp;b" gives Text, Reference, Text. At the
// end of the input, further calls repeat Eof. Elements still open at that point are not an error
// here, so a caller that cares must count them.
bool PullReader::advance() {
  if (failed_) return false;
  const std::size_t size = input_.size();
  if (pos_ >= size) {
    event_ = XmlEvent{XmlEventKind::Eof, size, size, {}, {}, 0};
    return true;
  }
  const char c = input_[pos_];
  if (c == '<') return read_markup();
  if (c == '&') return read_reference();
  // The scan starts one byte on because the current byte is already known to be neither "<" nor
  // "&"; a text event is therefore never empty.
  const std::size_t end = scan_until(input_, pos_ + 1, size, kTextStop);
  event_ = XmlEvent{XmlEventKind::Text, pos_, end, {}, {}, 0};
  pos_ = end;
  return true;
}

// For a caller that has already matched the end tag itself: the innermost open name is taken as
// the tag's name without comparing any bytes. Wrong positions go unnoticed here.
void PullReader::take_checked_end(std::size_t end_tag_start, std::size_t end_tag_end) noexcept {
  std::string_view name;
  if (!open_.empty()) {
    name = bytes_at(open_.back().offset, open_.back().length);
    open_.pop_back();
  }
  pos_ = end_tag_end;
  event_ = XmlEvent{XmlEventKind::EndTag, end_tag_start, end_tag_end, name, {}, 0};
}

// Jumps to the end of the given event without touching the open names, so the stretch passed over
// must leave open exactly the elements that were open before it.
void PullReader::take_checked_elements(const XmlEvent& last) noexcept {
  pos_ = last.end;
  event_ = last;
}

bool PullReader::read_reference() {
  const std::size_t start = pos_;
  std::size_t i = start + 1;
  while (i < input_.size()) {
    const char c = input_[i];
    // Stopping at "<", "&" and white space keeps a stray ampersand from running on to a semicolon
    // far away in later text.
    if (c == ';' || c == '<' || c == '&' || is_xml_space(c)) break;
    ++i;
  }
  if (i >= input_.size() || input_[i] != ';') return fail(start, "reference without a closing \";\"");
  if (i == start + 1) return fail(start, "empty reference \"&;\"");
  pos_ = i + 1;
  // Only the outer form is checked. Whether the name or number stands for a character is decided
  // when the text is decoded, for instance by unescape_text.
  event_ = XmlEvent{XmlEventKind::Reference, start, pos_, bytes_at(start + 1, i - start - 1), {}, 0};
  return true;
}

bool PullReader::read_markup() {
  if (pos_ + 1 >= input_.size()) return fail(pos_, "input ends after \"<\"");
  switch (input_[pos_ + 1]) {
    case '/':
      return read_end_tag();
    case '!':
      return read_bang();
    case '?':
      return read_question();
    default:
      return read_tag();
  }
}

// Works through the tag in alternating unquoted and quoted stretches. In "<a b='x>y'/>" the name
// ends at 2, the scan stops at the quote at 5, jumps behind its partner at 9 to 10, and then finds
// the ">" at 11. The "/" at 10 makes it an empty-element tag, and the attribute text runs from 2
// to 10.
bool PullReader::read_tag() {
  const std::size_t start = pos_;
  const std::size_t size = input_.size();
  const std::size_t after_name = name_end(input_, start + 1, false);
  if (after_name == start + 1) return fail(start, "tag without a name");
  // The closing ">" is the first one outside quoted attribute values. Outside
  // those values a "<", or a "/" other than the one closing an empty-element
  // tag, is refused: read as an empty root, "<Relationships//>" would make
  // writers append after its first "/>" and produce a part nobody can read.
  std::size_t gt = after_name;
  while (true) {
    const std::size_t unquoted = gt;
    gt = scan_until(input_, gt, size, kTagStop);
    if (gt >= size) return fail(start, "unclosed tag");
    const char c = input_[gt];
    const bool closes_empty = c == '>' && gt > after_name && input_[gt - 1] == '/';
    // Only the stretch since the last quoted value is examined, so "<" and "/" inside values pass
    // this test. The bound leaves out the one slash that closes an empty-element tag.
    for (std::size_t i = unquoted; i < (closes_empty ? gt - 1 : gt); ++i) {
      if (input_[i] == '<' || input_[i] == '/') {
        return fail(i, fmt::format("stray \"{}\" in the start tag <{}>", input_[i],
                                   bytes_at(start + 1, after_name - start - 1)));
      }
    }
    if (c == '>') break;
    // Only the same kind of quote closes a value, so the other kind may stand inside it.
    const std::size_t close = scan_quote(input_, gt + 1, size, c);
    if (close >= size) return fail(gt, "attribute value without its closing quote");
    gt = close + 1;
  }
  const bool empty = gt > after_name && input_[gt - 1] == '/';
  const std::size_t attrs_end = empty ? gt - 1 : gt;
  event_ = XmlEvent{empty ? XmlEventKind::EmptyTag : XmlEventKind::StartTag,
                    start,
                    gt + 1,
                    bytes_at(start + 1, after_name - start - 1),
                    bytes_at(after_name, attrs_end - after_name),
                    after_name};
  if (!empty && options_.check_end_names) {
    // Only start tags are remembered, as an empty-element tag has no end tag to match. Position
    // and length are held in 32 bits, which requires names to start below 4 GiB.
    open_.push_back(
        {static_cast<std::uint32_t>(start + 1), static_cast<std::uint32_t>(after_name - start - 1)});
  }
  pos_ = gt + 1;
  return true;
}

bool PullReader::read_end_tag() {
  const std::size_t start = pos_;
  const std::size_t size = input_.size();
  // The common case: exactly the innermost open name, then ">".
  if (options_.check_end_names && !open_.empty()) {
    const OpenName top = open_.back();
    const std::size_t close = start + 2 + top.length;
    // The length test comes first: it also guarantees that the bytes compared after it lie inside
    // the input. For "</w:p>" at offset 0 with w:p open, close is 2 + 3 = 5, the position of ">".
    if (close < size && input_[close] == '>' &&
        same_bytes(bytes_at(top.offset, top.length), bytes_at(start + 2, top.length))) {
      open_.pop_back();
      pos_ = close + 1;
      event_ = XmlEvent{XmlEventKind::EndTag, start, pos_, bytes_at(start + 2, top.length), {}, 0};
      return true;
    }
  }
  // Reached when the quick comparison does not fit: white space before ">", a name that does not
  // match, or end-name checking switched off.
  std::size_t i = scan_until(input_, start + 2, size, kEndNameStop);
  const std::string_view name = bytes_at(start + 2, i - start - 2);
  if (name.empty()) return fail(start, i >= size ? "unclosed end tag" : "end tag without a name");
  while (i < size && is_xml_space(input_[i])) ++i;
  if (i >= size) return fail(start, "unclosed end tag");
  if (input_[i] != '>') return fail(i, "unexpected character in end tag");
  if (options_.check_end_names) {
    if (open_.empty()) return fail(start, fmt::format("end tag </{}> without an open element", name));
    const OpenName top = open_.back();
    const std::string_view expected = bytes_at(top.offset, top.length);
    if (!same_bytes(expected, name)) {
      return fail(start, fmt::format("end tag </{}> does not match the open element <{}>", name, expected));
    }
    // Popped only after the names agree, so on a mismatch the open element is still on the stack.
    open_.pop_back();
  }
  pos_ = i + 1;
  event_ = XmlEvent{XmlEventKind::EndTag, start, pos_, name, {}, 0};
  return true;
}

bool PullReader::read_bang() {
  const std::size_t start = pos_;
  const std::size_t size = input_.size();
  const std::string_view rest = input_.substr(start);
  if (rest.starts_with("<!--")) {
    // Searching from behind the opening four bytes keeps "<!-->" from being closed by its own
    // dashes.
    const std::size_t close = find_text(input_, start + 4, "-->");
    if (close >= size) return fail(start, "unclosed comment");
    pos_ = close + 3;
    event_ = XmlEvent{XmlEventKind::Comment, start, pos_, {}, {}, 0};
    return true;
  }
  if (rest.starts_with("<![CDATA[")) {
    const std::size_t close = find_text(input_, start + 9, "]]>");
    if (close >= size) return fail(start, "unclosed CDATA section");
    pos_ = close + 3;
    event_ = XmlEvent{XmlEventKind::CData, start, pos_, {}, {}, 0};
    return true;
  }
  if (rest.starts_with("<!DOCTYPE")) {
    // Skipped whole: quoted literals, the internal subset in brackets and
    // comments inside it may all hold ">".
    std::size_t i = start + 9;
    std::size_t brackets = 0;
    while (i < size) {
      const char c = input_[i];
      if (c == '"' || c == '\'') {
        const std::size_t close = find_byte(input_, i + 1, size, c);
        if (close >= size) break;
        i = close + 1;
        continue;
      }
      // Tested before the brackets and ">" are counted, because a comment may hold quotes,
      // brackets or ">" that must not be counted.
      if (c == '<' && input_.substr(i).starts_with("<!--")) {
        const std::size_t close = find_text(input_, i + 4, "-->");
        if (close >= size) break;
        i = close + 3;
        continue;
      }
      if (c == '[') {
        ++brackets;
      } else if (c == ']' && brackets > 0) {
        // In "<!DOCTYPE a [<!ENTITY b '>'>]>" the quoted ">" is jumped over, the next one is
        // ignored because one bracket is open, and the last one ends the declaration after "]" has
        // brought the count back to 0.
        --brackets;
      } else if (c == '>' && brackets == 0) {
        pos_ = i + 1;
        event_ = XmlEvent{XmlEventKind::DocType, start, pos_, {}, {}, 0};
        return true;
      }
      ++i;
    }
    return fail(start, "unclosed document type declaration");
  }
  return fail(start, "unknown markup after \"<!\"");
}

bool PullReader::read_question() {
  const std::size_t start = pos_;
  // Starting behind "<?" keeps the question mark of "<?>" from serving as both opening and closing
  // mark.
  const std::size_t close = find_text(input_, start + 2, "?>");
  if (close >= input_.size()) return fail(start, "unclosed processing instruction");
  const std::size_t target_end = std::min(name_end(input_, start + 2, true), close);
  if (target_end == start + 2) return fail(start, "processing instruction without a target");
  const std::string_view target = input_.substr(start + 2, target_end - start - 2);
  pos_ = close + 2;
  // The comparison is exact, so a target such as "xml-stylesheet" is an ordinary processing
  // instruction.
  event_ = XmlEvent{target == "xml" ? XmlEventKind::Declaration : XmlEventKind::ProcessingInstruction,
                    start,
                    pos_,
                    target,
                    {},
                    0};
  return true;
}

// ---------------------------------------------------------------------------

std::string describe(const AttrEntry& entry) {
  switch (entry.problem) {
    case AttrEntry::Problem::None:
      return fmt::format("attribute {} at {}", entry.name, entry.offset);
    case AttrEntry::Problem::Duplicate:
      return fmt::format("duplicate attribute {} at {}", entry.name, entry.offset);
    case AttrEntry::Problem::NoValue:
      return fmt::format("attribute {} without a value at {}", entry.name, entry.offset);
    case AttrEntry::Problem::Unquoted:
      return fmt::format("attribute {} with an unquoted value at {}", entry.name, entry.offset);
    case AttrEntry::Problem::Unterminated:
      return fmt::format("attribute {} with an unterminated value at {}", entry.name, entry.offset);
    case AttrEntry::Problem::BadName:
      return fmt::format("malformed attribute {} at {}", entry.name, entry.offset);
  }
  return {};
}

bool AttrIterator::seen_before(std::string_view name) const {
  // The first names sit in a fixed array that is searched in order; the set comes into play only
  // once the array is full. This spares tags with few attributes any hashing.
  for (std::size_t k = 0; k < inline_count_; ++k) {
    const NameSlot slot = inline_names_[k];
    if (slot.length == name.size() && same_bytes(text_.substr(slot.offset, slot.length), name)) return true;
  }
  return !more_names_.empty() && more_names_.contains(name);
}

// Returns true for malformed attributes as well, with the kind in entry.problem, and false only at
// the end of the text. Callers must look at problem before using the value. The position moves
// forward on each entry returned, so a loop over broken text still ends.
bool AttrIterator::next(AttrEntry& entry) {
  const std::size_t size = text_.size();
  while (pos_ < size && is_xml_space(text_[pos_])) ++pos_;
  if (pos_ >= size) return false;
  const std::size_t start = pos_;
  entry = AttrEntry{};
  // Adding the base turns a position within the attribute text into one within the reader's input,
  // which is what error messages show.
  entry.offset = base_ + start;

  // Skips to the next white space outside quotes; used to step over junk.
  const auto skip_token = [&] {
    while (pos_ < size && !is_xml_space(text_[pos_])) {
      const char c = text_[pos_];
      if (c == '"' || c == '\'') {
        const std::size_t close = text_.find(c, pos_ + 1);
        pos_ = close == std::string_view::npos ? size : close + 1;
      } else {
        ++pos_;
      }
    }
  };

  while (pos_ < size) {
    const char c = text_[pos_];
    if (is_xml_space(c) || c == '=' || c == '"' || c == '\'') break;
    ++pos_;
  }
  entry.name = text_.substr(start, pos_ - start);
  // Covers a token that starts with "=" or a quote, and a name that runs straight into a quote, as
  // in a"1". The whole token then becomes the reported name.
  if (entry.name.empty() || (pos_ < size && (text_[pos_] == '"' || text_[pos_] == '\''))) {
    skip_token();
    entry.name = text_.substr(start, pos_ - start);
    entry.problem = AttrEntry::Problem::BadName;
    return true;
  }
  const std::size_t after_name = pos_;
  while (pos_ < size && is_xml_space(text_[pos_])) ++pos_;
  if (pos_ >= size || text_[pos_] != '=') {
    // Going back to the end of the name lets the next call start cleanly: in a b="1" the first
    // entry is a without a value, and b is then read normally.
    pos_ = after_name;
    entry.problem = AttrEntry::Problem::NoValue;
    return true;
  }
  ++pos_;
  while (pos_ < size && is_xml_space(text_[pos_])) ++pos_;
  if (pos_ >= size || (text_[pos_] != '"' && text_[pos_] != '\'')) {
    skip_token();
    entry.problem = AttrEntry::Problem::Unquoted;
    return true;
  }
  const char quote = text_[pos_];
  const std::size_t close = text_.find(quote, pos_ + 1);
  if (close == std::string_view::npos) {
    entry.value = text_.substr(pos_ + 1);
    // No closing quote means that the rest cannot be divided further, so iteration ends after this
    // entry.
    pos_ = size;
    entry.problem = AttrEntry::Problem::Unterminated;
    return true;
  }
  entry.value = text_.substr(pos_ + 1, close - pos_ - 1);
  pos_ = close + 1;
  // Markup characters cannot be part of a name ("<a <b='1'>" is not a tag
  // with an attribute "<b").
  if (entry.name.find_first_of("<>&/") != std::string_view::npos) {
    entry.problem = AttrEntry::Problem::BadName;
    return true;
  }
  if (seen_before(entry.name)) {
    // The entry still carries its own value, and its name is not recorded again. Callers that skip
    // entries with a problem therefore keep the first occurrence.
    entry.problem = AttrEntry::Problem::Duplicate;
    return true;
  }
  if (inline_count_ < inline_names_.size()) {
    // The subtraction holds because the name is a view into text_, not a copy.
    inline_names_[inline_count_++] = NameSlot{static_cast<std::uint32_t>(entry.name.data() - text_.data()),
                                              static_cast<std::uint32_t>(entry.name.size())};
  } else {
    more_names_.insert(entry.name);
  }
  return true;
}

// ---------------------------------------------------------------------------

NamespaceBindings::NamespaceBindings() {
  add("xml", std::string(xml_namespace_uri));
  add("xmlns", std::string(xmlns_namespace_uri));
}

// Keeps two structures in step: bindings_ lists declarations in the order they were made, and
// by_prefix_ holds for a prefix the indices of its declarations, innermost last. The prefix is
// copied into the map first because it is moved into the list afterwards.
void NamespaceBindings::add(std::string prefix, std::string uri) {
  auto it = by_prefix_.find(std::string_view(prefix));
  if (it == by_prefix_.end()) it = by_prefix_.emplace(prefix, std::vector<std::size_t>{}).first;
  it->second.push_back(bindings_.size());
  bindings_.push_back({std::move(prefix), std::move(uri)});
}

std::expected<void, ReaderError> NamespaceBindings::push_element(const XmlEvent& tag) {
  // Recorded before anything can return, so even a tag without declarations or with a refused one
  // needs its pop_element.
  scope_starts_.push_back(bindings_.size());
  // A cheap test that spares most tags the attribute walk. A hit inside a value does no harm, as
  // the loop then finds no declaration by that name.
  if (tag.attributes.find("xmlns") == std::string_view::npos) return {};
  std::optional<ReaderError> problem;
  AttrIterator attrs(tag.attributes, tag.attributes_offset);
  AttrEntry entry;
  while (attrs.next(entry)) {
    if (entry.problem != AttrEntry::Problem::None) continue;
    std::string_view prefix;
    if (entry.name == "xmlns") {
      prefix = {};
    } else if (entry.name.starts_with("xmlns:")) {
      prefix = entry.name.substr(6);
      if (prefix.empty()) {
        if (!problem) problem = ReaderError{entry.offset, "namespace declaration with an empty prefix"};
        continue;
      }
    } else {
      continue;
    }
    // Decoded before the comparisons below, so a reserved URI spelled with character references is
    // recognised too.
    std::string uri = detail::decode_value_lossy(entry.value);
    // Only the first problem is kept. Later declarations are still added, and so is a refused one
    // with a non-empty prefix, which leaves the scope filled even when the call fails.
    if (!problem) {
      if (prefix == "xmlns") {
        problem = ReaderError{entry.offset, "the prefix xmlns cannot be declared"};
      } else if (prefix == "xml" && uri != xml_namespace_uri) {
        problem = ReaderError{entry.offset, fmt::format("the prefix xml bound to {}", uri)};
      } else if (prefix != "xml" && (uri == xml_namespace_uri || uri == xmlns_namespace_uri)) {
        problem = ReaderError{entry.offset, fmt::format("the prefix {} bound to the reserved namespace {}",
                                                        prefix.empty() ? "(default)" : prefix, uri)};
      }
    }
    add(std::string(prefix), std::move(uri));
  }
  if (problem) return std::unexpected(std::move(*problem));
  return {};
}

// Undoes the latest push_element, last declaration first. If p was declared at index 2 and again
// at 3, its list is 2, 3; cutting back to 3 bindings leaves 2, and the outer meaning of p is in
// force again. Without an open scope the call does nothing.
void NamespaceBindings::pop_element() {
  if (scope_starts_.empty()) return;
  const std::size_t keep = scope_starts_.back();
  scope_starts_.pop_back();
  while (bindings_.size() > keep) {
    // The map is updated before the binding goes, because the lookup key is a view of that
    // binding's prefix.
    const auto it = by_prefix_.find(std::string_view(bindings_.back().prefix));
    if (it != by_prefix_.end()) {
      it->second.pop_back();
      if (it->second.empty()) by_prefix_.erase(it);
    }
    bindings_.pop_back();
  }
}

// An empty prefix asks for the default namespace. None means never declared in the open scopes,
// while an empty URI means that a declaration with an empty value is in force. The view points
// into the bindings, so use it before the next push or pop.
std::optional<std::string_view> NamespaceBindings::resolve(std::string_view prefix) const {
  const auto it = by_prefix_.find(prefix);
  if (it == by_prefix_.end() || it->second.empty()) return std::nullopt;
  return std::string_view(bindings_[it->second.back()].uri);
}

}  // namespace velm_xmltree
