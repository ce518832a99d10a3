#pragma once
// The XML pull reader under the tree, the namespace check and the
// markup-compatibility pass. It reports every construct of the input as one
// event covering a byte range, the ranges tiling the input, so callers can
// keep spans instead of copies. Entity and character references in text are
// events of their own and are never decoded here. There is no DTD processing
// of any kind: a document type declaration is skipped as one opaque event.
// Names are not checked against XML's Name production (the tree keeps any
// bytes); inside a tag only quoting and the closing ">" matter here, and the
// attribute iterator refuses entries whose names hold markup characters.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velm_xmltree {

enum class XmlEventKind : std::uint8_t {
  StartTag,               // <name ...>
  EmptyTag,               // <name .../>
  EndTag,                 // </name>
  Text,                   // character data up to the next "<" or "&"
  CData,                  // <![CDATA[...]]>, markers included
  Reference,              // &name; or &#...; from "&" to ";"
  Comment,                // <!--...-->
  Declaration,            // <?xml ...?>
  ProcessingInstruction,  // <?target ...?>
  DocType,                // <!DOCTYPE ...>
  Eof,                    // end of input (empty range)
};

struct XmlEvent {
  XmlEventKind kind = XmlEventKind::Eof;
  std::size_t start = 0;  // offset of the first byte of the event
  std::size_t end = 0;    // offset just past its last byte
  // Tags: the qualified name (an end tag's without trailing white space).
  // Processing instructions: the target.
  std::string_view name;
  // Start and empty-element tags: the bytes after the name up to, not
  // including, the closing ">" or "/>".
  std::string_view attributes;
  std::size_t attributes_offset = 0;  // offset of `attributes` in the input
};

struct ReaderError {
  std::size_t at = 0;  // offset where reading stopped
  std::string message;
  friend bool operator==(const ReaderError&, const ReaderError&) = default;
};

struct ReaderOptions {
  // End tags must name the innermost open element, and an end tag with no
  // open element is an error. Off, end tags are taken as they come.
  bool check_end_names = true;
};

class PullReader {
 public:
  // Reads `input` from offset `start` on; every reported offset is an offset
  // into `input`.
  explicit PullReader(std::string_view input, std::size_t start = 0, ReaderOptions options = {});

  // The next event; after Eof every further call gives Eof again. After an
  // error the reader stays failed and repeats the error.
  std::expected<XmlEvent, ReaderError> next();

  // The same without copies, for loops over large parts: true with the
  // event in `event()`, false after an error, kept in `error()`.
  bool advance();
  const XmlEvent& event() const noexcept { return event_; }
  // The error after `advance` returned false; stops the program otherwise.
  const ReaderError& error() const;

  std::size_t position() const noexcept { return pos_; }
  // For a caller that checked `input[position(), end_tag_end)` itself: whole
  // elements and text, then the end tag of the innermost open element, which
  // becomes the current event. Reading goes on after it.
  void take_checked_end(std::size_t end_tag_start, std::size_t end_tag_end) noexcept;
  // For a caller that checked `input[position(), last.end)` itself: whole
  // elements and text, leaving open what was open. `last`, the tag that
  // ends there, becomes the current event. Reading goes on after it.
  void take_checked_elements(const XmlEvent& last) noexcept;
  // Elements open (tracked only while end names are checked).
  std::size_t open_elements() const noexcept { return open_.size(); }

 private:
  bool fail(std::size_t at, std::string message);
  bool read_markup();
  bool read_tag();
  bool read_end_tag();
  bool read_bang();
  bool read_question();
  bool read_reference();
  // input_[offset, offset + length), already known to lie inside the input.
  std::string_view bytes_at(std::size_t offset, std::size_t length) const noexcept {
    return std::string_view(input_.data() + offset, length);
  }

  struct OpenName {
    std::uint32_t offset;
    std::uint32_t length;
  };

  std::string_view input_;
  std::size_t pos_;
  ReaderOptions options_;
  std::vector<OpenName> open_;
  std::optional<ReaderError> failed_;
  XmlEvent event_;
};

// One attribute entry of a tag, as the checking attribute iterator reads it.
struct AttrEntry {
  enum class Problem : std::uint8_t {
    None,
    Duplicate,     // the name was used earlier in the same tag
    NoValue,       // a name without "="
    Unquoted,      // "=" not followed by a quoted value
    Unterminated,  // a quoted value without its closing quote
    BadName,       // no name before "=" or a quote
  };
  std::string_view name;   // qualified name as written
  std::string_view value;  // raw value between the quotes
  std::size_t offset = 0;  // offset of the entry in the input
  Problem problem = Problem::None;
};

// The reader's description of a rejected entry ("duplicate attribute w:val").
std::string describe(const AttrEntry& entry);

// Iterates the attributes of a tag's attribute bytes (XmlEvent::attributes),
// checking as it goes. A rejected entry is reported with its problem and
// reading continues after it.
class AttrIterator {
 public:
  explicit AttrIterator(std::string_view attributes, std::size_t base_offset = 0) noexcept
      : text_(attributes), base_(base_offset) {}
  // Fills `entry` and returns true, or returns false at the end.
  bool next(AttrEntry& entry);

 private:
  bool seen_before(std::string_view name) const;

  std::string_view text_;
  std::size_t base_;
  std::size_t pos_ = 0;
  // Names accepted so far: the first ones inline, searched linearly; the
  // rest, which only hostile tags have, hashed so a huge tag stays linear.
  struct NameSlot {
    std::uint32_t offset;  // in `text_`
    std::uint32_t length;
  };
  // Left uninitialised: only the first `inline_count_` slots are ever read.
  std::array<NameSlot, 24> inline_names_;
  std::size_t inline_count_ = 0;
  std::unordered_set<std::string_view> more_names_;
};

inline constexpr std::string_view xml_namespace_uri = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view xmlns_namespace_uri = "http://www.w3.org/2000/xmlns/";

// In-scope namespace bindings while reading with a PullReader. The prefixes
// "xml" and "xmlns" are bound from the start.
class NamespaceBindings {
 public:
  NamespaceBindings();

  // Opens the scope of a start or empty-element tag with its declarations.
  // Fails for a declaration that binds "xml" to another URI, binds "xmlns",
  // or binds another prefix to one of those two URIs; the scope is opened
  // anyway so that a caller may go on.
  std::expected<void, ReaderError> push_element(const XmlEvent& tag);
  // Closes the innermost scope; nothing when none is open.
  void pop_element();

  // The URI bound to `prefix` (the empty prefix asks for the default
  // namespace), innermost first; an empty text when the innermost binding is
  // empty; none when nothing binds it.
  std::optional<std::string_view> resolve(std::string_view prefix) const;

 private:
  struct Binding {
    std::string prefix;
    std::string uri;
  };
  struct PrefixHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  void add(std::string prefix, std::string uri);

  std::vector<Binding> bindings_;
  std::vector<std::size_t> scope_starts_;
  // Positions in `bindings_` of each prefix's bindings, innermost last, so a
  // lookup does not scan every declaration in scope (a hostile part may hold
  // thousands).
  std::unordered_map<std::string, std::vector<std::size_t>, PrefixHash, std::equal_to<>> by_prefix_;
};

}  // namespace velm_xmltree
