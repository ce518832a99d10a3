#pragma once
// List definitions as layout reads them: for every list instance (numId) the
// nine levels of its abstract definition with the instance's overrides laid
// over them. Built whole from the numbering model and never patched.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <velm_style/para_props.hpp>
#include <velm_wml/model.hpp>
#include <velm_wml/numbering.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_numbering {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

inline constexpr std::size_t kListLevels = 9;

// The number format of a level, from `w:numFmt` compared exactly.
struct NumFmt {
  enum class Kind : std::uint8_t {
    Decimal,
    DecimalZero,
    UpperRoman,
    LowerRoman,
    UpperLetter,
    LowerLetter,
    Ordinal,
    CardinalText,
    OrdinalText,
    Bullet,
    None,
    Other,  // carries the value's text in `other`
  };
  Kind kind = Kind::Decimal;
  std::string other;

  friend bool operator==(const NumFmt&, const NumFmt&) = default;
};

NumFmt num_fmt_from_value(std::string_view value);
// The variant name, and for `Other` the text as a quoted, escaped literal:
// `Decimal`, `Other("decimalEnclosedCircle")`.
std::string debug_form(const NumFmt& format);
std::string_view kind_name(NumFmt::Kind kind) noexcept;

// A list label's alignment at its start position: the model's `lvlJc`, where
// a label has no justified form.
using LevelJc = velm_wml::Justify;
enum class LevelSuffix : std::uint8_t { Tab, Space, Nothing };

struct NumLevel {
  velm_style::PPrLayer indent;          // only the four indents may be set
  std::string lvl_text;                 // "%1" to "%9" unexpanded
  std::optional<velm_wml::WmlRPr> rpr;  // a copy of the level's run properties
  NumFmt num_fmt;
  std::optional<std::uint32_t> start_override;
  std::uint32_t start = 1;
  std::optional<std::uint8_t> restart;  // 0 to 8
  bool is_lgl = false;
  LevelJc jc = LevelJc::Start;
  LevelSuffix suff = LevelSuffix::Tab;
};

using NumLevels = std::array<std::optional<NumLevel>, kListLevels>;
// numId to its nine levels, index = ilvl.
using NumberingDefs = std::unordered_map<std::uint64_t, NumLevels>;

// Identifier rule (abstractNumId, numId): unreadable 0, at most 2147483647.
std::uint64_t identifier_rule(std::string_view text) noexcept;
// Level rule (ilvl, lvlRestart): unreadable 0, at most 8.
std::uint8_t level_rule(std::string_view text) noexcept;
// Start rule (start, startOverride): unreadable 1, at most 1000000.
std::uint32_t start_rule(std::string_view text) noexcept;

// For every instance whose abstract definition exists, its nine levels: each
// text of the instance's override level wins over the abstract level's
// (except run properties, taken whole from one of them), indentations merge
// value by value. Never fails; levels neither defines stay absent.
NumberingDefs parse_numbering(const XmlTree& tree, const velm_wml::WmlNumbering& numbering);
NumberingDefs parse_numbering(const velm_wml::WmlNumberingPart& part);

// The indentation of one `w:lvl` element (its `pPr`/`ind`), any finite value
// taken as it is; none without an `ind` under a `pPr`.
std::optional<velm_style::PPrLayer> read_level_indent(const XmlTree& tree, NodeId lvl);

}  // namespace velm_numbering
