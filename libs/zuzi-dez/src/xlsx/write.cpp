// Saving: regenerated `sheetData` of edited sheets, the recalculation flag of
// the workbook part, one save pass over the package, and the read-back check.

#include <fmt/format.h>

#include <set>

#include "velm_base/utf8.hpp"
#include "velm_opc/save.hpp"
#include "xlsx/tag_scan.hpp"
#include "zuzi_dez/number_text.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

using velm_xmltree::NodeId;
using velm_xmltree::XmlChild;
using velm_xmltree::XmlTree;

constexpr std::string_view kPoolMiss = "#VELM_POOL_MISS";

// The first character XML 1.0 cannot carry, or none; bytes that are not UTF-8
// count as U+FFFD's absence: they are reported as the replacement character.
std::optional<char32_t> first_bad_xml_char(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto decoded = velm_base::decode_utf8_at(text, offset);
    if (!decoded) return U'\uFFFD';
    if (!velm_xmltree::is_xml_char(decoded->value)) return decoded->value;
    offset += decoded->length;
  }
  return std::nullopt;
}

// Element content: & < > escaped, a CR kept as a reference.
std::expected<void, WorkbookError> append_text(std::string& out, std::string_view text,
                                               std::string_view what) {
  if (const auto bad = first_bad_xml_char(text))
    return std::unexpected(WorkbookError::BadXmlChar{what, *bad});
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out.push_back(c);
    }
  }
  return {};
}

// Attribute values: & < > " ' escaped; tab, LF and CR as references so they
// survive attribute normalisation.
std::expected<void, WorkbookError> append_attr(std::string& out, std::string_view text,
                                               std::string_view what) {
  if (const auto bad = first_bad_xml_char(text))
    return std::unexpected(WorkbookError::BadXmlChar{what, *bad});
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out.push_back(c);
    }
  }
  return {};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Whether the first or the last character is white space.
bool needs_space_preserve(std::string_view text) {
  if (text.empty()) return false;
  const auto first = velm_base::decode_utf8_at(text, 0);
  if (first && is_white_space(first->value)) return true;
  std::size_t last = text.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
  const auto final_char = velm_base::decode_utf8_at(text, last);
  return final_char && is_white_space(final_char->value);
}

std::expected<void, WorkbookError> write_formula(std::string& out, std::string_view p,
                                                 const CellFormula& formula) {
  out += '<';
  out += p;
  out += 'f';
  switch (formula.kind.tag) {
    case FormulaKind::Tag::Normal:
      break;
    case FormulaKind::Tag::Shared:
      out += " t=\"shared\"";
      if (formula.kind.ref) {
        out += " ref=\"";
        if (auto ok = append_attr(out, *formula.kind.ref, "formula"); !ok) return ok;
        out += '"';
      }
      out += fmt::format(" si=\"{}\"", formula.kind.si);
      break;
    case FormulaKind::Tag::Array:
      out += " t=\"array\"";
      if (formula.kind.ref) {
        out += " ref=\"";
        if (auto ok = append_attr(out, *formula.kind.ref, "formula"); !ok) return ok;
        out += '"';
      }
      break;
    case FormulaKind::Tag::Other:
      out += " t=\"";
      if (auto ok = append_attr(out, formula.kind.other, "formula"); !ok) return ok;
      out += '"';
      break;
  }
  if (formula.text.empty()) {
    out += "/>";
    return {};
  }
  out += '>';
  if (auto ok = append_text(out, formula.text, "formula"); !ok) return ok;
  out += fmt::format("</{}f>", p);
  return {};
}

std::expected<void, WorkbookError> write_new_cell(std::string& out, std::string_view p, CellKey key,
                                                  const StoredCell& cell, const StringPool& pool) {
  const StoredValue& value = cell.value;
  const bool shared = value.kind() == StoredValue::Kind::SharedString;
  const bool from_file = shared && value.string_index() < pool.sst_count;
  out += fmt::format("<{}c r=\"{}\"", p, format_a1(key));
  if (cell.style != 0) out += fmt::format(" s=\"{}\"", cell.style);
  switch (value.kind()) {
    case StoredValue::Kind::SharedString:
      out += from_file ? " t=\"s\"" : " t=\"inlineStr\"";
      break;
    case StoredValue::Kind::Bool:
      out += " t=\"b\"";
      break;
    case StoredValue::Kind::Err:
      out += " t=\"e\"";
      break;
    case StoredValue::Kind::Num:
    case StoredValue::Kind::Empty:
      break;
  }
  if (value.is_empty() && !cell.formula) {
    out += "/>";
    return {};
  }
  out += '>';
  if (cell.formula) {
    if (auto ok = write_formula(out, p, *cell.formula); !ok) return ok;
  }
  switch (value.kind()) {
    case StoredValue::Kind::Empty:
      break;
    case StoredValue::Kind::Num:
      out += fmt::format("<{0}v>{1}</{0}v>", p, number_text(value.number()));
      break;
    case StoredValue::Kind::Bool:
      out += fmt::format("<{0}v>{1}</{0}v>", p, value.truth() ? "1" : "0");
      break;
    case StoredValue::Kind::Err:
      out += fmt::format("<{}v>", p);
      if (auto ok = append_text(out, value.error_text(), "cell text"); !ok) return ok;
      out += fmt::format("</{}v>", p);
      break;
    case StoredValue::Kind::SharedString: {
      const std::uint32_t index = value.string_index();
      if (from_file) {
        out += fmt::format("<{0}v>{1}</{0}v>", p, index);
        break;
      }
      const std::string_view text =
          index < pool.texts.size() ? std::string_view(pool.texts[index]) : kPoolMiss;
      out += fmt::format("<{0}is><{0}t{1}>", p, needs_space_preserve(text) ? " xml:space=\"preserve\"" : "");
      if (auto ok = append_text(out, text, "cell text"); !ok) return ok;
      out += fmt::format("</{0}t></{0}is>", p);
      break;
    }
  }
  out += fmt::format("</{}c>", p);
  return {};
}

// A copied row start tag, made an ordinary start tag when it was empty.
std::string_view open_row_tag(const XmlTree& tree, NodeId row, std::string& scratch) {
  std::string_view tag = tree.tag_text(tree.nodes[row.value].start);
  if (!tag.ends_with("/>")) return tag;
  scratch.assign(tag.substr(0, tag.size() - 2));
  while (!scratch.empty() && (scratch.back() == ' ' || scratch.back() == '\t' || scratch.back() == '\n' ||
                              scratch.back() == '\r')) {
    scratch.pop_back();
  }
  scratch += '>';
  return scratch;
}

bool holds_cells(const XmlTree& tree, NodeId row) {
  for (const auto& child : tree.children_of(row)) {
    if (child.is_element() && xlsx::element_local_name(tree, child.node) == "c") return true;
  }
  return false;
}

std::string end_tag_name(std::string_view prefix, std::string_view local) {
  return fmt::format("</{}{}>", prefix, local);
}

std::expected<std::string, WorkbookError> build_sheet_data(const Worksheet& sheet, const StringPool& pool) {
  const XmlTree& tree = *sheet.tree;
  const std::string& p = sheet.sheet_data_prefix;
  std::string out;
  out.reserve(tree.source.size());
  out += fmt::format("<{}sheetData>", p);
  std::set<std::uint32_t> row_indexes;
  for (const auto& [key, cell] : sheet.cells) row_indexes.insert(key.row);
  for (const auto& [row, node] : sheet.row_nodes) row_indexes.insert(row);
  std::string scratch;
  for (const std::uint32_t r : row_indexes) {
    const auto first = sheet.cells.lower_bound(CellKey{r, 0});
    const auto last = sheet.cells.upper_bound(CellKey{r, kLastColumn});
    const auto node = sheet.row_nodes.find(r);
    const bool has_node = node != sheet.row_nodes.end();
    if (first == last) {
      // A row that only exists as an element. Its `c` children, if any, name
      // other rows and are written there; copying them here would write them twice.
      if (holds_cells(tree, node->second)) {
        out += open_row_tag(tree, node->second, scratch);
        out += end_tag_name(p, "row");
      } else {
        velm_xmltree::write_node(tree, XmlChild::element(node->second), out);
      }
      continue;
    }
    if (has_node) {
      out += open_row_tag(tree, node->second, scratch);
    } else {
      out += fmt::format("<{}row r=\"{}\">", p, static_cast<std::uint64_t>(r) + 1);
    }
    for (auto it = first; it != last; ++it) {
      if (it->second.source) {
        velm_xmltree::write_node(tree, XmlChild::element(*it->second.source), out);
      } else if (auto written = write_new_cell(out, p, it->first, it->second, pool); !written) {
        return std::unexpected(written.error());
      }
    }
    out += end_tag_name(p, "row");
  }
  out += end_tag_name(p, "sheetData");
  return out;
}

std::string dimension_text(const Worksheet& sheet) {
  const auto range = used_range(sheet);
  if (!range) return "A1";
  const CellKey first{range->first_row, range->first_col};
  const CellKey last{range->last_row, range->last_col};
  if (first == last) return format_a1(first);
  return format_a1(first) + ":" + format_a1(last);
}

// The workbook part with `fullCalcOnLoad="1"` on its calculation properties,
// added when missing; none when the part cannot be read as XML.
std::optional<std::string> workbook_part_with_full_calc(const velm_opc::ZipArchive& archive) {
  const auto bytes = velm_opc::read_part(archive, "xl/workbook.xml");
  if (!bytes) return std::nullopt;
  auto tree = read_xml_part(std::string(velm_opc::as_text(*bytes)), "xl/workbook.xml");
  if (!tree || !tree->root) return std::nullopt;
  const NodeId root = *tree->root;
  const auto root_tag = xlsx::element_tag(*tree, root);
  if (!root_tag) return std::nullopt;
  const std::string prefix(xlsx::name_prefix(root_tag->name));
  velm_xmltree::NodeOverrides overrides;
  if (const auto calc = child_by_name(*tree, root, "calcPr")) {
    const auto tag = xlsx::element_tag(*tree, *calc);
    if (!tag) return std::nullopt;
    if (xlsx::attr_text(*tag, "fullCalcOnLoad") == "1") return std::nullopt;  // already asks for it
    // Rebuild the start tag without any old flag, then add it.
    std::string start = "<" + std::string(tag->name);
    std::string_view attributes = tag->attributes;
    std::string rest;
    // Copy attributes except fullCalcOnLoad, keeping their written form.
    std::size_t i = 0;
    while (i < attributes.size()) {
      while (i < attributes.size() && (attributes[i] == ' ' || attributes[i] == '\t' ||
                                       attributes[i] == '\n' || attributes[i] == '\r')) {
        ++i;
      }
      const std::size_t begin = i;
      const auto equals = attributes.find('=', i);
      if (equals == std::string_view::npos) break;
      std::size_t quote = equals + 1;
      while (quote < attributes.size() && attributes[quote] != '"' && attributes[quote] != '\'') ++quote;
      if (quote >= attributes.size()) break;
      const auto close = attributes.find(attributes[quote], quote + 1);
      if (close == std::string_view::npos) break;
      std::string_view name = attributes.substr(begin, equals - begin);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
      if (xlsx::local_name(name) != "fullCalcOnLoad") {
        rest += ' ';
        rest += attributes.substr(begin, close + 1 - begin);
      }
      i = close + 1;
    }
    start += rest + " fullCalcOnLoad=\"1\"";
    const auto [open, end] = velm_xmltree::tag_texts(*tree, *calc);
    if (end.empty()) {
      start += "/>";
      std::string whole = start;
      overrides.emplace(*calc, std::move(whole));
    } else {
      start += ">";
      std::string whole = start;
      if (const auto inner = velm_xmltree::inner_source(*tree, *calc)) whole += *inner;
      whole += end;
      overrides.emplace(*calc, std::move(whole));
    }
    std::string out;
    velm_xmltree::write_tree(*tree, out, overrides);
    return out;
  }
  // No calcPr: one goes before the first element the schema puts after it.
  static constexpr std::string_view kAfterCalc[] = {"oleSize",        "customWorkbookViews", "pivotCaches",
                                                    "smartTagPr",     "smartTagTypes",       "webPublishing",
                                                    "fileRecoveryPr", "webPublishObjects",   "extLst"};
  std::optional<NodeId> anchor;
  for (const auto& child : tree->children_of(root)) {
    if (!child.is_element()) continue;
    const auto name = xlsx::element_local_name(*tree, child.node);
    for (const auto after : kAfterCalc) {
      if (name == after) anchor = child.node;
    }
    if (anchor) break;
  }
  const std::string calc_text = fmt::format("<{}calcPr fullCalcOnLoad=\"1\"/>", prefix);
  if (!tree->nodes[root.value].end) return std::nullopt;  // <workbook/>: nothing to add to
  const velm_xmltree::AnchoredInsert insert{anchor, calc_text};
  std::string inner;
  velm_xmltree::write_children_with_inserts(*tree, root, inner, overrides, std::span(&insert, 1));
  const auto [open, end] = velm_xmltree::tag_texts(*tree, root);
  overrides.emplace(root, open + inner + end);
  std::string out;
  velm_xmltree::write_tree(*tree, out, overrides);
  return out;
}

bool same_value(const StoredValue& a, const StringPool& pool_a, const StoredValue& b,
                const StringPool& pool_b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case StoredValue::Kind::Empty:
      return true;
    case StoredValue::Kind::Num:
      return a.number() == b.number();
    case StoredValue::Kind::Bool:
      return a.truth() == b.truth();
    case StoredValue::Kind::Err:
      return a.error_text() == b.error_text();
    case StoredValue::Kind::SharedString: {
      const bool a_in = a.string_index() < pool_a.texts.size();
      const bool b_in = b.string_index() < pool_b.texts.size();
      if (!a_in || !b_in) return a_in == b_in;
      return pool_a.texts[a.string_index()] == pool_b.texts[b.string_index()];
    }
  }
  return false;
}

bool same_cell(const StoredCell& a, const StringPool& pool_a, const StoredCell& b, const StringPool& pool_b) {
  if (a.formula.has_value() != b.formula.has_value()) return false;
  if (a.formula && !(a.formula->text == b.formula->text && a.formula->kind == b.formula->kind)) return false;
  return a.style == b.style && same_value(a.value, pool_a, b.value, pool_b);
}

bool blank(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// A member of a shared group (blank text) whose group has no master left.
std::optional<CellKey> orphaned_member(const Worksheet& sheet) {
  std::set<std::uint32_t> masters;
  for (const auto& [key, cell] : sheet.cells) {
    if (cell.formula && cell.formula->kind.tag == FormulaKind::Tag::Shared && !blank(cell.formula->text)) {
      masters.insert(cell.formula->kind.si);
    }
  }
  for (const auto& [key, cell] : sheet.cells) {
    if (cell.formula && cell.formula->kind.tag == FormulaKind::Tag::Shared && blank(cell.formula->text) &&
        !masters.contains(cell.formula->kind.si)) {
      return key;
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::string, WorkbookError> write_worksheet(const Worksheet& sheet, const StringPool& pool) {
  std::string out;
  if (!sheet.tree) return out;
  const XmlTree& tree = *sheet.tree;
  if (!sheet.sheet_data) {
    velm_xmltree::write_tree(tree, out, {});
    return out;
  }
  velm_xmltree::NodeOverrides overrides;
  auto sheet_data = build_sheet_data(sheet, pool);
  if (!sheet_data) return std::unexpected(sheet_data.error());
  overrides.emplace(*sheet.sheet_data, std::move(*sheet_data));
  // The dimension names the used range of the cells as written.
  if (tree.root) {
    if (const auto dimension = child_by_name(tree, *tree.root, "dimension")) {
      if (const auto tag = xlsx::element_tag(tree, *dimension)) {
        overrides.emplace(*dimension, fmt::format("<{} ref=\"{}\"/>", tag->name, dimension_text(sheet)));
      }
    }
  }
  out.reserve(tree.source.size() + 256);
  velm_xmltree::write_tree(tree, out, overrides);
  return out;
}

std::expected<velm_opc::Bytes, WorkbookError> write_workbook(const Workbook& workbook) {
  std::vector<std::pair<std::string_view, std::string>> replaced;
  for (const auto& sheet : workbook.sheets) {
    if (sheet.unsourced_cells == 0) continue;
    for (const auto& [name, text] : replaced) {
      if (name == sheet.part_name) {
        return std::unexpected(
            WorkbookError::SaveRefused{fmt::format("two edited sheets share the part {}", sheet.part_name)});
      }
    }
    auto text = write_worksheet(sheet, workbook.pool);
    if (!text) return std::unexpected(text.error());
    replaced.emplace_back(sheet.part_name, std::move(*text));
  }
  if (replaced.empty()) return velm_opc::concat_segments(workbook.package);
  if (auto calc = workbook_part_with_full_calc(workbook.package))
    replaced.emplace_back("xl/workbook.xml", std::move(*calc));
  std::vector<velm_opc::PartEdit> edits;
  edits.reserve(replaced.size());
  for (const auto& [name, text] : replaced) edits.push_back({name, velm_opc::as_bytes(text)});
  auto saved = velm_opc::save_package(workbook.package, edits, {});
  if (!saved) return std::unexpected(opc_error(velm_opc::display(saved.error())));
  return std::move(*saved);
}

std::optional<std::string> compare_workbooks(const Workbook& saved, const Workbook& read_back) {
  if (saved.sheets.size() != read_back.sheets.size()) {
    return fmt::format("sheets {} != {}", read_back.sheets.size(), saved.sheets.size());
  }
  for (std::size_t i = 0; i < saved.sheets.size(); ++i) {
    const Worksheet& a = saved.sheets[i];
    const Worksheet& b = read_back.sheets[i];
    if (a.name != b.name) return fmt::format("sheet {}: name differs", i);
    if (a.cells.size() != b.cells.size()) {
      return fmt::format("sheet {}: cells {} != {}", i, b.cells.size(), a.cells.size());
    }
    for (auto ai = a.cells.begin(), bi = b.cells.begin(); ai != a.cells.end(); ++ai, ++bi) {
      if (ai->first != bi->first) {
        return fmt::format("sheet {}: cell {} read back as {}", i, format_a1(ai->first),
                           format_a1(bi->first));
      }
      if (!same_cell(ai->second, saved.pool, bi->second, read_back.pool)) {
        return fmt::format("sheet {}: cell {} differs", i, format_a1(ai->first));
      }
    }
    // A member of a shared group is only a formula while its master exists.
    if (const auto orphan = orphaned_member(b); orphan && !orphaned_member(a)) {
      return fmt::format("sheet {}: cell {} lost its formula", i, format_a1(*orphan));
    }
  }
  return std::nullopt;
}

}  // namespace zuzi_dez
