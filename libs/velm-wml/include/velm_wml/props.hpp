#pragma once
// The property records of the WordprocessingML model: borders, shading,
// widths, run, paragraph and section properties. They hold attribute texts as
// written (references resolved); numbers, colours and alignment words are read
// once where they enter the model, beside the text the writer puts back. They
// refer to their elements only by NodeId. A file that needs only properties
// includes this header, not the whole document model.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <velm_base/colour.hpp>
#include <velm_base/heap_optional.hpp>
#include <velm_wml/frame_pr.hpp>
#include <velm_wml/value_words.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_wml {

using velm_xmltree::NodeId;
using velm_xmltree::ResolvedAttr;
using velm_xmltree::ResolvedElement;
using velm_xmltree::XmlError;
using velm_xmltree::XmlTree;

// The NodeId of a record the editor makes: it names no element.
inline constexpr NodeId kNoNode = NodeId::none();

inline constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kNsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kNsMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr std::string_view kNsXml = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kNsW14 = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr std::string_view kNsW15 = "http://schemas.microsoft.com/office/word/2012/wordml";
inline constexpr std::string_view kNsW16cid = "http://schemas.microsoft.com/office/word/2016/wordml/cid";

// A child element left unread: written back from the tree.
struct KeptChild {
  std::uint32_t position = 0;
  NodeId node{};
};

// One typed child read from the source: its child position and which field
// of its record it filled. `Kind` is the record's own enum (RPrKind, ...), so
// the reader, the writers and the rank tables name the same children.
template <class Kind>
struct OrderEntry {
  std::uint32_t position = 0;
  Kind kind{};
};

// A numeric attribute (a length, a border width): its number parsed once,
// where it enters the model, and the text it was read from, which the writer
// puts back unchanged. Readers take the number and apply their own range.
class WmlMeasure {
 public:
  WmlMeasure() = default;
  // Made from its text, so an editor sets it as it sets a text attribute.
  WmlMeasure(std::string text) : WmlMeasure(from_text(std::move(text))) {}  // NOLINT: as written
  WmlMeasure(const char* text) : WmlMeasure(std::string(text)) {}           // NOLINT: as written
  // The text as the file holds it; the number is its finite decimal value
  // (XML white space around it allowed), none for anything else.
  static WmlMeasure from_text(std::string text);
  // A whole number the editor sets: its text is the plain decimal.
  static WmlMeasure from_whole(std::int64_t value);

  const std::string& text() const noexcept { return text_; }
  std::optional<double> number() const noexcept { return number_; }
  // The number when the text is the number alone, no white space around it:
  // the rule of the paragraph and run property readers.
  std::optional<double> bare_number() const noexcept { return bare_ ? number_ : std::nullopt; }
  // The number rounded half away from zero; none when there is no number.
  std::optional<std::int64_t> whole() const noexcept;

  bool operator==(const WmlMeasure&) const = default;
  // Compared with a text: whether it was read from that text.
  template <class Text>
  requires std::is_convertible_v<const Text&, std::string_view>
  friend bool operator==(const WmlMeasure& measure, const Text& text) noexcept {
    return measure.text_ == std::string_view(text);
  }

 private:
  std::string text_;
  std::optional<double> number_;
  bool bare_ = true;
};

using velm_base::Rgba;

// A colour attribute (`color`, `fill`): the text as written, which the writer
// puts back, and its meaning, read once where the text enters the model:
// "auto" in any case leaves the colour to the reader of the value (black for
// text, the default for borders), six hexadecimal digits name one; XML white
// space around either is allowed, anything else names no colour. Made from
// its text, so an editor sets it as it sets a text attribute.
class WmlColour {
 public:
  WmlColour() = default;
  WmlColour(std::string text);  // NOLINT(google-explicit-constructor): the text as written
  WmlColour(const char* text) : WmlColour(std::string(text)) {}  // NOLINT(google-explicit-constructor)

  const std::string& text() const noexcept { return text_; }
  // The colour the digits name; none for "auto" and for anything else.
  std::optional<Rgba> rgb() const noexcept { return rgb_; }
  bool is_auto() const noexcept { return auto_; }

  bool operator==(const WmlColour& other) const noexcept { return text_ == other.text_; }
  // Compared with a text: whether it was read from that text.
  template <class Text>
  requires std::is_convertible_v<const Text&, std::string_view>
  friend bool operator==(const WmlColour& colour, const Text& text) noexcept {
    return colour.text_ == std::string_view(text);
  }

 private:
  std::string text_;
  std::optional<Rgba> rgb_;
  bool auto_ = false;
};

// A keyword attribute: the text as written, which the writer puts back, and
// its meaning, read once by `Parse` where the text enters the model (none for
// a word the model does not know). Made from its text, so an editor sets it
// as it sets a text attribute.
template <class Value, std::optional<Value> (*Parse)(std::string_view) noexcept>
class WmlKeyword {
 public:
  WmlKeyword() = default;
  WmlKeyword(std::string text) : text_(std::move(text)), value_(Parse(text_)) {}  // NOLINT: as written
  WmlKeyword(const char* text) : WmlKeyword(std::string(text)) {}                 // NOLINT: as written

  const std::string& text() const noexcept { return text_; }
  std::optional<Value> value() const noexcept { return value_; }

  bool operator==(const WmlKeyword& other) const noexcept { return text_ == other.text_; }
  // Compared with a text: whether it was read from that text.
  template <class Text>
  requires std::is_convertible_v<const Text&, std::string_view>
  friend bool operator==(const WmlKeyword& keyword, const Text& text) noexcept {
    return keyword.text_ == std::string_view(text);
  }

 private:
  std::string text_;
  std::optional<Value> value_;
};

// Alignment (`jc` of paragraphs, tables and rows, `lvlJc` of list levels):
// "left" and "start" start the line, "right" and "end" end it, "both" and
// "distribute" justify it, "center" centres it; words are compared exactly.
// A reader that has no justified form (tables, list labels) starts a
// justified line.
enum class Justify : std::uint8_t { Start, Center, End, Both };
std::optional<Justify> parse_justify(std::string_view text) noexcept;
using WmlJc = WmlKeyword<Justify, parse_justify>;
// `lvlJc` as list levels read it: "center" centres the label and "right"
// ends it at its position; every other word ("start", "end" and "both"
// among them) starts it.
std::optional<Justify> parse_level_justify(std::string_view text) noexcept;
using WmlLevelJc = WmlKeyword<Justify, parse_level_justify>;
// The alignment of what has no justified form (a table, a list label):
// "both", an unknown word and none start it.
Justify placement_of(const std::optional<WmlJc>& jc) noexcept;

// ---------------------------------------------------------------------------
// Borders, shading, widths and margins

struct WmlBorder {
  std::optional<std::string> val;
  std::optional<WmlMeasure> sz, space;
  std::optional<WmlColour> color;
  std::optional<std::string> themeColor, themeTint, themeShade, shadow, frame;
  bool operator==(const WmlBorder&) const = default;
};

// The sides of a table or cell border group, in schema order.
enum class BorderSide : std::uint8_t { Top, Left, Bottom, Right, InsideH, InsideV, Tl2br, Tr2bl };
inline constexpr BorderSide kBorderSides[] = {BorderSide::Top,   BorderSide::Left,    BorderSide::Bottom,
                                              BorderSide::Right, BorderSide::InsideH, BorderSide::InsideV,
                                              BorderSide::Tl2br, BorderSide::Tr2bl};

struct WmlBorderGroup {
  std::vector<OrderEntry<BorderSide>> order;
  std::optional<WmlBorder> top, left, bottom, right, insideH, insideV, tl2br, tr2bl;
  std::optional<WmlBorder>& side(BorderSide side);
  const std::optional<WmlBorder>& side(BorderSide side) const;
};

struct WmlShading {
  std::optional<std::string> val;
  std::optional<WmlColour> color, fill;
  std::optional<std::string> themeFill, themeFillTint, themeFillShade;
};

using WmlWidthType = WmlKeyword<WidthType, parse_width_type>;

struct WmlWidth {
  std::optional<WmlMeasure> w;
  std::optional<WmlWidthType> type;
};

// The sides of table and cell margins, in schema order.
enum class MarginSide : std::uint8_t { Top, Left, Bottom, Right };
inline constexpr MarginSide kMarginSides[] = {MarginSide::Top, MarginSide::Left, MarginSide::Bottom,
                                              MarginSide::Right};

struct WmlMargins {
  std::vector<OrderEntry<MarginSide>> order;
  std::optional<WmlWidth> top, left, bottom, right;
  std::optional<WmlWidth>& side(MarginSide side);
  const std::optional<WmlWidth>& side(MarginSide side) const;
};

// ---------------------------------------------------------------------------
// Run properties

// What readers need of the children a run's or paragraph's properties keep
// as written, read once where the record enters the model
// (velm_wml/kept_values.hpp).
struct WmlKeptRprValues;
struct WmlKeptPprValues;

struct WmlRFonts {
  std::optional<std::string> ascii, hAnsi, eastAsia, cs, hint;
};

struct WmlRunShading {
  std::optional<std::string> val;
  std::optional<WmlColour> color, fill;
};

// The typed children of run properties.
enum class RPrKind : std::uint8_t { RFonts, B, I, Strike, Color, Sz, SzCs, U, VertAlign, Shd, Highlight };
inline constexpr RPrKind kRPrKinds[] = {RPrKind::RFonts,    RPrKind::B,   RPrKind::I,        RPrKind::Strike,
                                        RPrKind::Color,     RPrKind::Sz,  RPrKind::SzCs,     RPrKind::U,
                                        RPrKind::VertAlign, RPrKind::Shd, RPrKind::Highlight};

struct WmlRPr {
  std::vector<OrderEntry<RPrKind>> order;
  std::optional<WmlRFonts> rFonts;
  std::optional<bool> b, i, strike;
  std::optional<WmlColour> color;
  std::optional<std::string> sz, szCs, u, vertAlign;
  std::optional<WmlRunShading> shd;
  std::optional<std::string> highlight;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
  // The values of the kept children, none when none gives one.
  std::shared_ptr<const WmlKeptRprValues> kept_values;
};

struct RprFontSize {
  bool size_set = false;
  std::uint32_t size = 0;  // half-points, 1 to 3276
  std::optional<std::string> font;
};

// ---------------------------------------------------------------------------
// Section properties

struct WmlPgSz {
  std::optional<WmlMeasure> w, h;
  std::optional<std::string> orient, code;
};

struct WmlPgMar {
  std::optional<WmlMeasure> top, right, bottom, left, header, footer, gutter;
};

// The pages a header or footer reference serves (its `type`); words are
// compared exactly.
enum class HfKind : std::uint8_t { Default, First, Even };
std::optional<HfKind> parse_hf_kind(std::string_view text) noexcept;
using WmlHfKind = WmlKeyword<HfKind, parse_hf_kind>;

// A `headerReference` or `footerReference`: which pages it serves and the
// relationship id of its part.
struct WmlHfReference {
  std::optional<WmlHfKind> type;
  std::optional<std::string> id;
  bool operator==(const WmlHfReference&) const = default;
};

// Where a section starts (`type`); words are compared exactly.
enum class SectionStart : std::uint8_t { NextPage, Continuous, EvenPage, OddPage, NextColumn };
std::optional<SectionStart> parse_section_start(std::string_view text) noexcept;
using WmlSectionStart = WmlKeyword<SectionStart, parse_section_start>;

// The typed children of section properties.
enum class SectPrKind : std::uint8_t { PgSz, PgMar };

struct WmlSection {
  std::vector<OrderEntry<SectPrKind>> order;
  // The page size and margins on the heap: a section record is one of the
  // kinds a body block holds, and would make every block as large.
  velm_base::HeapOptional<WmlPgSz> pg_sz;
  velm_base::HeapOptional<WmlPgMar> pg_mar;
  // Read from kept children, which the writer copies as they stand (the
  // editor never changes them): the header and footer references in source
  // order, and the `val` of the last `type` (none when it has none).
  std::vector<WmlHfReference> header_refs, footer_refs;
  std::optional<WmlSectionStart> start;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

// ---------------------------------------------------------------------------
// Paragraph properties

using WmlLineRule = WmlKeyword<LineRule, parse_line_rule>;

// Lengths (twips, hundredths of a line, 240ths of a line under "auto") are
// measures and the line rule a keyword; the autospacing flags stay as written.
struct WmlSpacing {
  std::optional<WmlMeasure> before, beforeLines;
  std::optional<std::string> beforeAutospacing;
  std::optional<WmlMeasure> after, afterLines;
  std::optional<std::string> afterAutospacing;
  std::optional<WmlMeasure> line;
  std::optional<WmlLineRule> lineRule;
};

struct WmlInd {
  std::optional<WmlMeasure> left, leftChars, right, rightChars, hanging, hangingChars, firstLine,
      firstLineChars;
};

struct WmlNumPr {
  std::optional<std::string> ilvl, numId;
  std::optional<NodeId> numberingChange, ins;
};

// The alignment of a tab stop, in the order the ruler's tab-kind box steps
// through them: the model, the style layers, layout and the ruler share it.
enum class TabKind : std::uint8_t { Left, Center, Right, Decimal, Bar };
inline constexpr std::uint8_t kTabKindCount = 5;

// A tab stop's `val`: "left", "start" and "num" set a left stop, "right" and
// "end" a right one, "center", "decimal" and "bar" their own; "clear" sets
// none and takes away a stop inherited at the same position. Words are
// compared exactly; none for any other.
struct TabVal {
  std::optional<TabKind> kind;  // none for "clear"
  bool clears() const noexcept { return !kind; }
  bool operator==(const TabVal&) const = default;
};
std::optional<TabVal> parse_tab_val(std::string_view text) noexcept;
using WmlTabVal = WmlKeyword<TabVal, parse_tab_val>;
// The alignment a `val` sets; none for "clear" and for an unknown word.
inline std::optional<TabKind> tab_alignment(const WmlTabVal& val) noexcept {
  const auto read = val.value();
  return read ? read->kind : std::nullopt;
}
// The `val` text the writer puts for a stop of `kind`; none for a value
// outside the enumeration.
std::optional<std::string_view> tab_kind_text(TabKind kind) noexcept;

struct WmlTabStop {
  std::uint32_t position = 0;
  WmlTabVal val;
  WmlMeasure pos;
  std::optional<std::string> leader;
};

// The sides of paragraph borders, in schema order.
enum class ParaBorderSide : std::uint8_t { Top, Left, Bottom, Right, Between, Bar };
inline constexpr ParaBorderSide kParaBorderSides[] = {ParaBorderSide::Top,     ParaBorderSide::Left,
                                                      ParaBorderSide::Bottom,  ParaBorderSide::Right,
                                                      ParaBorderSide::Between, ParaBorderSide::Bar};

// The six edges of paragraph borders: the model's borders as written, or a
// style layer's as resolved (velm_style), one record for both.
template <class Edge>
struct ParaBorderEdges {
  std::optional<Edge> top, left, bottom, right, between, bar;

  std::optional<Edge>& side(ParaBorderSide side) noexcept {
    switch (side) {
      case ParaBorderSide::Top:
        return top;
      case ParaBorderSide::Left:
        return left;
      case ParaBorderSide::Bottom:
        return bottom;
      case ParaBorderSide::Right:
        return right;
      case ParaBorderSide::Between:
        return between;
      case ParaBorderSide::Bar:
        break;
    }
    return bar;
  }
  const std::optional<Edge>& side(ParaBorderSide side) const noexcept {
    return const_cast<ParaBorderEdges*>(this)->side(side);
  }
  bool any() const noexcept {
    for (const ParaBorderSide each : kParaBorderSides) {
      if (side(each)) return true;
    }
    return false;
  }
  bool operator==(const ParaBorderEdges&) const = default;
};

struct WmlParaBorders : ParaBorderEdges<WmlBorder> {
  std::vector<OrderEntry<ParaBorderSide>> order;
};

// The typed children of paragraph properties.
enum class PPrKind : std::uint8_t { PStyle, Jc, Spacing, Ind, SectPr, NumPr, Tabs, PBdr, RPr };

// The larger parts on the heap: a long document holds a record per styled
// paragraph, and most leave most parts out.
struct WmlPPr {
  std::vector<OrderEntry<PPrKind>> order;
  std::optional<std::string> pStyle;
  std::optional<WmlJc> jc;
  velm_base::HeapOptional<WmlSpacing> spacing;
  velm_base::HeapOptional<WmlInd> ind;
  velm_base::HeapOptional<WmlSection> sectPr;
  std::optional<WmlNumPr> numPr;
  std::optional<std::vector<WmlTabStop>> tabs;
  velm_base::HeapOptional<WmlParaBorders> pBdr;
  velm_base::HeapOptional<WmlRPr> rPr;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
  // Read from the last kept `framePr` child, which the writer copies.
  velm_base::HeapOptional<WmlFramePr> framePr;
  // The values of the kept children, none when none gives one.
  std::shared_ptr<const WmlKeptPprValues> kept_values;
};

// The attributes of a border or page-margin element held only as XML, by
// local name, the rest ignored.
WmlBorder read_border(const velm_xmltree::XmlElement& element);
WmlPgMar read_pg_mar(const velm_xmltree::XmlElement& element);
WmlSpacing read_spacing(const velm_xmltree::XmlElement& element);
WmlInd read_ind(const velm_xmltree::XmlElement& element);

}  // namespace velm_wml

namespace velm_wml {

// The text a typed attribute (a measure, a colour, a keyword) was read from;
// none when it is absent.
template <class Typed>
std::optional<std::string> text_of(const std::optional<Typed>& value) {
  return value ? std::optional(value->text()) : std::nullopt;
}

}  // namespace velm_wml
