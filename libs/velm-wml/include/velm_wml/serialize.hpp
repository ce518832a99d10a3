#pragma once
// Writing the typed model back as XML text. A typed record is regenerated from
// its element's own tag name, declarations and kept attributes; its typed
// children are written from their values at their source places, its kept
// children copied from the tree, and children the source did not have are
// placed by the schema's canonical order. Every writer appends exactly one
// complete element to `out` and never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_wml {

// One attribute of new markup: qualified name and unescaped value.
struct NewAttr {
  std::string name;
  std::string value;
};

// The element's qualified tag name as written, or `fallback` when `node`
// names no element of the tree.
std::string tag_name_or(const XmlTree& tree, NodeId node, std::string_view fallback);

// The prefix for new children and attributes: the name up to its first colon,
// "w" when it has none.
std::string prefix_of(std::string_view tag_name);

// Appends "<name decls attrs>" (or "/>" when `empty`); returns the name.
std::string write_start_tag(const XmlTree& tree, NodeId node, std::string_view fallback,
                            const ResolvedElement& rest, bool empty, std::string& out,
                            const std::vector<NewAttr>& new_attrs = {});
void write_end_tag(std::string_view name, std::string& out);
void write_kept_node(const XmlTree& tree, NodeId node, std::string& out);
void write_empty_element(std::string_view prefix, std::string_view local, const std::vector<NewAttr>& attrs,
                         std::string& out);

// Rank functions: the index of a local name in the canonical child order.
std::optional<std::uint32_t> ppr_rank(std::string_view local);
std::optional<std::uint32_t> rpr_rank(std::string_view local);
std::optional<std::uint32_t> sectpr_rank(std::string_view local);
std::optional<std::uint32_t> tblpr_rank(std::string_view local);
std::optional<std::uint32_t> trpr_rank(std::string_view local);
std::optional<std::uint32_t> tcpr_rank(std::string_view local);

// The element name of each typed child.
std::string_view ppr_kind_name(PPrKind kind);
std::string_view rpr_kind_name(RPrKind kind);
std::string_view sectpr_kind_name(SectPrKind kind);
std::string_view tblpr_kind_name(TblPrKind kind);
std::string_view trpr_kind_name(TrPrKind kind);
std::string_view tcpr_kind_name(TcPrKind kind);
std::string_view border_side_name(BorderSide side);
std::string_view margin_side_name(MarginSide side);
std::string_view para_border_side_name(ParaBorderSide side);

// Borders, shading, widths, margins.
void write_border(std::string_view prefix, std::string_view name, const WmlBorder& border, std::string& out);
void write_border_group(std::string_view prefix, std::string_view name, const WmlBorderGroup& group,
                        std::string& out);
void write_width(std::string_view prefix, std::string_view name, const WmlWidth& width, std::string& out);
void write_margins(std::string_view prefix, std::string_view name, const WmlMargins& margins,
                   std::string& out);
void write_shading(std::string_view prefix, const WmlShading& shading, std::string& out);
void write_val_element(std::string_view prefix, std::string_view name, std::string_view value,
                       std::string& out);

// Property groups.
void write_rpr(const XmlTree& tree, const WmlRPr& rpr, std::string& out);
void write_on_off(std::string_view prefix, std::string_view name, bool value, std::string& out);
void write_ppr(const XmlTree& tree, const WmlPPr& ppr, std::string& out);
void write_sect_pr(const XmlTree& tree, const WmlSection& section, std::string& out);

// Tables.
void write_tbl_pr(const XmlTree& tree, const WmlTblPr& tbl_pr, std::string& out);
void write_tr_pr(const XmlTree& tree, const WmlTrPr& tr_pr, std::string& out);
void write_tc_pr(const XmlTree& tree, const WmlTcPr& tc_pr, std::string& out);
void write_tbl_grid(const XmlTree& tree, const WmlTblGrid& grid, std::string& out);

// Check boxes.
void write_checkbox(const XmlTree& tree, const FormCheckbox& checkbox, std::string& out);
void write_checkbox(const XmlTree& tree, const SdtCheckbox& checkbox, std::string& out);
std::optional<std::string> checked_val_text(const XmlTree& tree, NodeId node, bool checked);

// The body walker.
void write_paragraph(const XmlTree& tree, const WmlParagraph& paragraph, std::string& out);
void write_run(const XmlTree& tree, const WmlRun& run, std::string& out);
void write_table(const XmlTree& tree, const WmlTable& table, std::string& out);
void write_hyperlink(const XmlTree& tree, const WmlHyperlink& hyperlink, std::string& out);
void write_block(const XmlTree& tree, const WmlBlock& block, std::string& out);

}  // namespace velm_wml
