#pragma once
// The styles part as the model holds it: the document defaults and every
// style with an id, read once where the part enters the model, with their
// paragraph, run and table properties as typed values. Children are found
// by local name, whatever the prefix. The editor keeps the part's tree
// beside these records only to write its edits back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_wml/props.hpp>
#include <velm_wml/props_by_name.hpp>

namespace velm_wml {

// A style's `default` attribute: absent, one of the words "1", "on" and
// "true", one of "0", "off" and "false", or any other text.
enum class StyleDefaultMark : std::uint8_t { Absent, On, Off, Other };

// The `tblPr` children a table style gives.
struct WmlStyleTableProps {
  // The sides of every `tblCellMar`, in document order.
  std::vector<std::pair<MarginSide, WmlWidth>> cell_margins;
  // The sides of the last `tblBorders` (an empty one gives an empty list).
  std::optional<std::vector<std::pair<BorderSide, WmlBorder>>> borders;
};

struct WmlStyle {
  NodeId node = kNoNode;
  std::string style_id;
  std::optional<std::string> type;  // as written
  StyleDefaultMark default_mark = StyleDefaultMark::Absent;
  std::optional<std::string> name;                // `val` of the first `name`
  std::optional<std::string> based_on;            // `val` of the last `basedOn` (none when it has none)
  std::optional<std::string> next;                // `val` of the first `next` that has one
  std::optional<std::string> link;                // `val` of the first `link` that has one
  std::optional<std::vector<PprChildValue>> ppr;  // the last `pPr`
  std::optional<std::vector<RprChildValue>> rpr;  // the last `rPr`
  WmlStyleTableProps table;                       // every `tblPr`
};

// `docDefaults`: the last `pPr` of a `pPrDefault` and the last `rPr` of an
// `rPrDefault`, over every `docDefaults` of the part.
struct WmlDocDefaults {
  std::optional<std::vector<PprChildValue>> ppr;
  std::optional<std::vector<RprChildValue>> rpr;
};

struct WmlStylesPart {
  WmlDocDefaults doc_defaults;
  std::optional<NodeId> doc_defaults_node;  // the last `docDefaults`
  std::vector<WmlStyle> styles;             // part order; a `style` without `styleId` is left out
};

// The element children of `root` (the part's root element, whatever its
// name) read into the typed records. Never fails: what does not read is
// left out.
WmlStylesPart read_styles_part(const XmlTree& tree, NodeId root);

// The styles part read once where the package is loaded: its tree, which
// the editor keeps to write its edits back, and the typed records that the
// editor and layout share.
struct WmlStylesRead {
  XmlTree tree;
  WmlStylesPart model;
};

// None for empty bytes (the package has no styles part), for bytes that do
// not parse and for a part without a root element; each of the last two
// says so in one line on the diagnostic channel.
std::optional<WmlStylesRead> read_styles_text(std::string_view bytes);

}  // namespace velm_wml
