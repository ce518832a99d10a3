#pragma once
// The style sheet: the typed form of the styles part as layout and the
// formatting commands need it. It only stores values; resolution.hpp holds
// the rules that combine them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <velm_base/string_hash.hpp>
#include <velm_dml/theme.hpp>
#include <velm_wml/props.hpp>
#include <velm_wml/styles_part.hpp>

#include "velm_style/para_props.hpp"
#include "velm_style/run_props.hpp"

namespace velm_style {

// One border line of a table style's `tblBorders`; the table model turns it
// into a line width.
using TableStyleBorder = velm_wml::WmlBorder;

struct TableStyleBorders {
  std::optional<TableStyleBorder> top, left, bottom, right, inside_h, inside_v;
  friend bool operator==(const TableStyleBorders&, const TableStyleBorders&) = default;
};

struct StyleDef {
  std::string style_type;  // `type` as written; empty when absent
  PPrLayer ppr;
  RPrLayer rpr;
  std::optional<std::string> based_on;
  std::optional<float> cell_margin_left;           // twips, from tblPr/tblCellMar left or start
  std::optional<float> cell_margin_right;          // twips, from tblPr/tblCellMar right or end
  std::optional<TableStyleBorders> table_borders;  // tblPr/tblBorders
  friend bool operator==(const StyleDef&, const StyleDef&) = default;
};

// (paragraph style id, character style id) as passed to `resolve_style`.
using RunStyleKey = std::pair<std::optional<std::string>, std::optional<std::string>>;
// The same pair as the caller holds it: a cache hit builds no strings.
using RunStyleKeyView = std::pair<std::optional<std::string_view>, std::optional<std::string_view>>;

struct RunStyleKeyHash {
  using is_transparent = void;
  std::size_t operator()(const RunStyleKey& key) const noexcept;
  std::size_t operator()(const RunStyleKeyView& key) const noexcept;
};

struct RunStyleKeyEqual {
  using is_transparent = void;
  bool operator()(const RunStyleKey& a, const RunStyleKey& b) const noexcept { return a == b; }
  bool operator()(const RunStyleKeyView& a, const RunStyleKey& b) const noexcept {
    return a.first == b.first && a.second == b.second;
  }
  bool operator()(const RunStyleKey& a, const RunStyleKeyView& b) const noexcept { return (*this)(b, a); }
};

// Owned by one document's layout context (or the tool that built it); moved,
// never shared between threads: `run_style_cache` is written through const
// access without a lock.
struct StyleSheet {
  PPrLayer doc_ppr;
  std::optional<std::string> default_paragraph_style;
  std::optional<std::string> default_table_style;
  RPrLayer doc_rpr;
  std::optional<velm_dml::ThemeFonts> theme_fonts;
  velm_base::StringMap<StyleDef> styles;
  std::optional<std::string> theme_script;  // "Viet" for a Vietnamese theme-font language
  mutable std::unordered_map<RunStyleKey, ResolvedRunStyle, RunStyleKeyHash, RunStyleKeyEqual>
      run_style_cache;

  const StyleDef* find(std::string_view style_id) const;
};

// Builds the style sheet from the styles part as the model read it.
StyleSheet style_sheet_from_model(const velm_wml::WmlStylesPart& part,
                                  std::optional<velm_dml::ThemeFonts> theme_fonts,
                                  std::optional<std::string_view> theme_font_lang);

// The same from the styles part's bytes (empty when the package has none).
// Never fails: bytes that do not parse, or a part without a root element,
// give empty defaults and no styles (and one diagnostic line, unless the
// bytes are empty). The theme fonts are kept either way.
StyleSheet parse_styles(std::string_view bytes, std::optional<velm_dml::ThemeFonts> theme_fonts,
                        std::optional<std::string_view> theme_font_lang);

}  // namespace velm_style
