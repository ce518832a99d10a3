#pragma once
// The state the formatting edits keep in the document and in history
// steps: the light table of the styles part with its pending edits, the
// header and footer part texts, and the section changes of a step.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <velm_doc/node_ref.hpp>
#include <velm_wml/model.hpp>
#include <velm_wml/styles_part.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_doc {

// (style id, XML text of one complete style element).
using StyleDef = std::pair<std::string, std::string>;

// The pending edits of the styles part; equal to the empty value when the
// part is unchanged.
struct StylesEdit {
  std::vector<StyleDef> new_styles;
  // (local name, XML text) of root children the part lacks, one per name.
  std::vector<std::pair<std::string, std::string>> new_root_children;
  std::map<NodeId, std::string> replaced;
  friend bool operator==(const StylesEdit&, const StylesEdit&) = default;
};

// The document's own table of the styles part: the part as the model read
// it, its tree (which the writer puts edits back into), and lookups built
// from the model.
struct DocStyles {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlStylesPart model;
  std::string prefix;
  StylesEdit pending;
  std::optional<std::string> default_para_style;
  std::optional<NodeId> doc_defaults;
  std::set<std::string> style_ids;
  std::map<std::uint8_t, std::string> heading_styles;
  std::map<std::string, std::string> links;
  std::map<std::string, std::vector<NodeId>> style_nodes;
  // Style id -> the last style of that id in `model.styles`.
  std::map<std::string, std::size_t, std::less<>> model_index;
  NodeId root = velm_wml::kNoNode;
  bool has_default_table_style = false;
};

// Header and footer part texts by part name; texts are shared and never
// changed in place.
using SharedPartText = std::shared_ptr<const std::string>;
using HfParts = std::map<std::string, SharedPartText, std::less<>>;

// The part map before and after an edit in progress (replace all), which the
// step that records the edit takes.
struct HfPartsChange {
  HfParts before;
  HfParts after;
};

// What a step saved of the parts outside the main part: the header and
// footer texts, or the pending edits of the styles part.
struct PartsSnapshot {
  std::optional<HfParts> hf;
  std::optional<StylesEdit> styles;
};

// A paragraph's section properties before and after an edit. The slot is
// named by its key so that a later slot rebuild does not misdirect undo.
struct SectChange {
  velm_wml::WmlSection before;
  std::optional<std::string> before_text;  // the replacement entry it had
  NodeRef slot;
  std::size_t para = 0;
  velm_wml::WmlSection after;
  std::optional<std::string> after_text;
};

// The body's closing section properties before and after an edit.
struct BodySectChange {
  std::optional<velm_wml::WmlSection> before;
  std::optional<std::string> before_text;
  velm_wml::WmlSection after;
  std::optional<std::string> after_text;
};

}  // namespace velm_doc
