// Format changes of cells and the styles part's additions on save.

#include "zuzi_dez/format_edit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "velm_base/colour.hpp"
#include "velm_opc/raw.hpp"
#include "velm_xmltree/reader.hpp"
#include "xlsx/tag_scan.hpp"
#include "xml_chars.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

// Ids below this belong to the built-in number formats, so a code added here never takes one of
// them.
constexpr std::uint32_t kFirstCustomFormat = 164;
constexpr std::string_view kStylesPart = "xl/styles.xml";

// Returns the position of the first record equal to the wanted one, and appends the record when
// there is none. Cell formats name fonts by position and cells name formats by position, so
// records are only appended here: moving or removing one would change the look of unrelated cells.
template <typename Record>
std::expected<std::uint32_t, WorkbookError> find_or_add(std::vector<Record>& records, const Record& wanted,
                                                        std::string_view what) {
  if (const auto found = std::ranges::find(records, wanted); found != records.end())
    return static_cast<std::uint32_t>(found - records.begin());
  // The limit is tested after the search, so a full list still serves records it already holds.
  if (records.size() >= limits::kStyleRecords)
    return std::unexpected(WorkbookError::TooLarge{what, limits::kStyleRecords, records.size() + 1});
  records.push_back(wanted);
  return static_cast<std::uint32_t>(records.size() - 1);
}

// Gives the id under which a code is listed, or lists it under an id one above the highest custom
// id. With 164 and 170 in use, a new code gets 171 and the gap stays. Built-in codes are not
// searched, so a code equal to a built-in one gets a custom id as well.
std::expected<std::uint32_t, WorkbookError> number_format_id(WorkbookStyles& styles,
                                                             const std::string& code) {
  std::uint32_t next = kFirstCustomFormat;
  for (const auto& [id, listed] : styles.custom_number_formats) {
    if (listed == code) return id;
    // Listed ids below 164 do not move the next id, which stays at 164 until an id at or above it
    // turns up.
    if (id >= next) next = id + 1;
  }
  // The id has its own ceiling: one listed format with id 65535 makes the next id 65536, which is
  // refused even when the list is short.
  if (styles.custom_number_formats.size() >= limits::kStyleRecords || next > 65535) {
    return std::unexpected(WorkbookError::TooLarge{limits::kNumFmtWhat, limits::kStyleRecords,
                                                   styles.custom_number_formats.size() + 1});
  }
  styles.custom_number_formats.emplace(next, code);
  // The list of added ids is what styles_part_with_additions writes out, so a code put only in the
  // map would be lost on save.
  styles.added_number_formats.push_back(next);
  return next;
}

}  // namespace

// Returns the index of a cell format that equals the given one with the change applied. The shared
// record is copied and not edited, since other cells may use it; a style index past the list
// starts from a default record. A failure can come after a font was already added, so
// apply_cell_format passes a copy of the styles.
std::expected<std::uint32_t, WorkbookError> format_with_change(WorkbookStyles& styles, std::uint32_t style,
                                                               const CellFormatChange& change) {
  CellXf format = style < styles.cell_formats.size() ? styles.cell_formats[style] : CellXf{};
  if (change.bold || change.italic) {
    // The change starts from the font the cell shows now, so making it bold keeps its family,
    // size, colour and italic state.
    CellFont font = font_for_xf(styles, style);
    if (change.bold) font.bold = *change.bold;
    if (change.italic) font.italic = *change.italic;
    const auto font_id = find_or_add(styles.fonts, font, limits::kFontWhat);
    if (!font_id) return std::unexpected(font_id.error());
    format.font_id = *font_id;
  }
  // A code takes precedence over an id when the change carries both.
  if (change.number_format_code) {
    const auto id = number_format_id(styles, *change.number_format_code);
    if (!id) return std::unexpected(id.error());
    format.num_fmt_id = *id;
    format.apply_number_format = true;
  } else if (change.number_format_id) {
    // The id is taken as given, without a look at whether any format is listed under it.
    format.num_fmt_id = *change.number_format_id;
    format.apply_number_format = true;
  }
  return find_or_add(styles.cell_formats, format, limits::kCellXfsWhat);
}

// Applies one change to a rectangle of cells as a single undo step. All checks and all new records
// come first and the sheet is written last, so an error returns with the workbook as it was.
std::expected<void, WorkbookError> apply_cell_format(Workbook& workbook, std::size_t sheet_index,
                                                     CellKey first, CellKey last,
                                                     const CellFormatChange& change) {
  if (sheet_index >= workbook.sheets.size())
    return std::unexpected(WorkbookError::NoSuchSheet{fmt::format("index {}", sheet_index)});
  if (!workbook.styles.part_read)
    return std::unexpected(WorkbookError::SaveRefused{"the workbook has no styles part for cell formats"});
  // The two corners may come in any order: rows 5 and 1 with columns 2 and 4 give a top of row 1,
  // column 2 and a bottom of row 5, column 4.
  const CellKey top{std::min(first.row, last.row), std::min(first.col, last.col)};
  const CellKey bottom{std::max(first.row, last.row), std::max(first.col, last.col)};
  if (bottom.row > kLastRow || bottom.col > kLastColumn)
    return std::unexpected(WorkbookError::OutsideGrid{format_a1(bottom)});
  Worksheet& sheet = workbook.sheets[sheet_index];
  // Both sides are widened before the product, because 300,000 rows by 16,000 columns is
  // 4,800,000,000, more than 32 bits hold.
  const std::uint64_t area = static_cast<std::uint64_t>(bottom.row - top.row + 1) *
                             static_cast<std::uint64_t>(bottom.col - top.col + 1);
  // Cells of the range that are already stored count twice in this sum, so it is an upper bound on
  // the cells afterwards. It also bounds the work of the loops below.
  if (sheet.cells.size() + area > limits::kCellsPerSheet) {
    return std::unexpected(WorkbookError::TooLarge{limits::kCellsPerSheetWhat, limits::kCellsPerSheet,
                                                   sheet.cells.size() + area});
  }
  // The records are worked out on a copy, so a failure leaves the styles.
  WorkbookStyles styles = workbook.styles;
  // The new cells are gathered here and written only after the last one has succeeded.
  std::vector<std::pair<CellKey, StoredCell>> changed;
  for (std::uint32_t row = top.row; row <= bottom.row; ++row) {
    for (std::uint32_t col = top.col; col <= bottom.col; ++col) {
      // A position without a cell starts from a default one, so formatting a blank area stores
      // cells that carry only a style.
      StoredCell cell = cell_at(sheet, row, col).value_or(StoredCell{});
      const auto style = format_with_change(styles, cell.style, change);
      if (!style) return std::unexpected(style.error());
      // An unchanged style is skipped only when the cell exists; a missing cell is still stored,
      // even if its style index equals the default.
      if (*style == cell.style && cell_at(sheet, row, col)) continue;
      cell.style = *style;
      // The changed cell gives up its source, and set_cell counts it among the unsourced cells for
      // that reason.
      cell.source.reset();
      changed.emplace_back(CellKey{row, col}, std::move(cell));
    }
  }
  workbook.styles = std::move(styles);
  // Without a changed cell there is no undo step, and the redo list and the generation stay as
  // they are.
  if (changed.empty()) return {};
  CellUndoStep step;
  step.sheet = sheet_index;
  // set_cell hands back what was there before, or nothing for a new cell, and that is what undo
  // needs to put back.
  for (auto& [key, cell] : changed)
    step.entries.push_back({set_cell(sheet, key.row, key.col, std::move(cell)), key.row, key.col});
  workbook.undo.push_back(std::move(step));
  // The undone steps belong to a state of the sheet that this change has replaced, so they can't
  // be replayed on it.
  workbook.redo.clear();
  ++workbook.generation;
  return {};
}

namespace {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

// The rgb attribute holds alpha before the colour; FF makes it opaque.
std::string rgb_text(const Rgba& rgb) { return "FF" + velm_base::hex_rgb_text(rgb); }

// Writes one font element. The prefix is placed directly before each name, so it must bring its
// own colon. When the family cannot be escaped, the output keeps a half-written element, and the
// caller has to drop it.
std::expected<void, WorkbookError> append_font(std::string& out, std::string_view prefix,
                                               const CellFont& font) {
  out += fmt::format("<{}font>", prefix);
  if (font.bold) out += fmt::format("<{}b/>", prefix);
  if (font.italic) out += fmt::format("<{}i/>", prefix);
  if (font.underline) out += fmt::format("<{}u/>", prefix);
  out += fmt::format("<{}sz val=\"{}\"/>", prefix, font.size);
  if (font.color) out += fmt::format("<{}color rgb=\"{}\"/>", prefix, rgb_text(*font.color));
  out += fmt::format("<{}name val=\"", prefix);
  if (auto ok = append_escaped_attr(out, font.family, "font name"); !ok) return ok;
  out += fmt::format("\"/></{}font>", prefix);
  return {};
}

std::string_view horizontal_name(HorizontalAlign align) {
  switch (align) {
    case HorizontalAlign::Left:
      return "left";
    case HorizontalAlign::Center:
      return "center";
    case HorizontalAlign::Right:
      return "right";
    case HorizontalAlign::General:
      break;
  }
  return "general";
}

// Writes one cell format record. The alignment child is written only when a setting differs from
// general, bottom, no wrapping and no indent; otherwise the element closes at once.
void append_format(std::string& out, std::string_view prefix, const CellXf& xf) {
  out += fmt::format(
      "<{}xf numFmtId=\"{}\" fontId=\"{}\" fillId=\"{}\" borderId=\"{}\" xfId=\"0\" applyFont=\"1\"", prefix,
      xf.num_fmt_id, xf.font_id, xf.fill_id, xf.border_id);
  if (xf.apply_number_format) out += " applyNumberFormat=\"1\"";
  // An indent of 2 with all else at its default is enough to get an alignment element, which then
  // holds the indent alone.
  const bool aligned = xf.horizontal != HorizontalAlign::General || xf.vertical != VerticalAlign::Bottom ||
                       xf.wrap_text || xf.indent != 0;
  if (!aligned) {
    out += "/>";
    return;
  }
  out += fmt::format(" applyAlignment=\"1\"><{}alignment", prefix);
  if (xf.horizontal != HorizontalAlign::General)
    out += fmt::format(" horizontal=\"{}\"", horizontal_name(xf.horizontal));
  if (xf.vertical == VerticalAlign::Top) out += " vertical=\"top\"";
  if (xf.vertical == VerticalAlign::Center) out += " vertical=\"center\"";
  if (xf.wrap_text) out += " wrapText=\"1\"";
  if (xf.indent != 0) out += fmt::format(" indent=\"{}\"", xf.indent);
  out += fmt::format("/></{}xf>", prefix);
}

// The section rewritten: its start tag with the new count, what it held,
// then the added records, then its end tag.
std::optional<std::string> grown_section(const XmlTree& tree, NodeId section, std::size_t count,
                                         std::string_view added) {
  const auto tag = xlsx::element_tag(tree, section);
  if (!tag) return std::nullopt;
  std::string out = fmt::format("<{}", tag->name);
  velm_xmltree::AttrIterator attrs(tag->attributes);
  velm_xmltree::AttrEntry entry;
  while (attrs.next(entry)) {
    // Attributes that the iterator marks as faulty are left out of the new start tag.
    if (entry.problem != velm_xmltree::AttrEntry::Problem::None) continue;
    // The old count is dropped because the new one is appended below; keeping both would repeat an
    // attribute, which XML forbids.
    if (xlsx::local_name(entry.name) == "count") continue;
    // The value is a view into the attribute text, so the pointer difference is its offset, and
    // the 1 takes in the closing quote. A name at offset 1 with a three-letter value at offset 4
    // ends at 8, so 7 characters are copied.
    const std::size_t end =
        static_cast<std::size_t>(entry.value.data() - tag->attributes.data()) + entry.value.size() + 1;
    out += ' ';
    out += tag->attributes.substr(entry.offset, end - entry.offset);
  }
  out += fmt::format(" count=\"{}\">", count);
  // The old records are copied as source text, ahead of the new ones, so they keep their positions
  // and any content the model does not hold.
  if (const auto inner = velm_xmltree::inner_source(tree, section)) out += *inner;
  out += added;
  out += fmt::format("</{}>", tag->name);
  return out;
}

}  // namespace

// Builds the full text of the styles part with the added records, or returns nothing when no
// record was added or no styles part was read. The part is read again from the package and only
// the grown sections are replaced.
std::expected<std::optional<std::string>, WorkbookError> styles_part_with_additions(
    const Workbook& workbook) {
  const WorkbookStyles& styles = workbook.styles;
  // The first fonts_read records came from the file and those after them are new. This holds only
  // while records are appended and never reordered; the same goes for the cell formats.
  const bool fonts_added = styles.fonts.size() > styles.fonts_read;
  const bool formats_added = styles.cell_formats.size() > styles.cell_formats_read;
  if (!styles.part_read || (!fonts_added && !formats_added && styles.added_number_formats.empty()))
    return std::nullopt;
  const auto bytes = velm_opc::read_part(workbook.package, kStylesPart);
  if (!bytes) return std::unexpected(WorkbookError::SaveRefused{"the styles part cannot be read again"});
  auto tree = read_xml_part(std::string(velm_opc::as_text(*bytes)), kStylesPart);
  if (!tree) return std::unexpected(tree.error());
  if (!tree->root) return std::unexpected(WorkbookError::SaveRefused{"the styles part has no root"});
  const NodeId root = *tree->root;
  const auto root_tag = xlsx::element_tag(*tree, root);
  if (!root_tag) return std::unexpected(WorkbookError::SaveRefused{"the styles part has no root"});
  // New elements take the prefix of the root, so they end up in the same namespace as the rest of
  // the part.
  const std::string prefix(xlsx::name_prefix(root_tag->name));
  const auto refused = [](std::string_view section) {
    return std::unexpected(WorkbookError::SaveRefused{fmt::format("the styles part has no {}", section)});
  };
  velm_xmltree::NodeOverrides overrides;
  const std::optional<NodeId> fonts = child_by_name(*tree, root, "fonts");
  const std::optional<NodeId> formats = child_by_name(*tree, root, "cellXfs");
  // Both sections are required, even when only one of them grows.
  if (!fonts) return refused("fonts");
  if (!formats) return refused("cellXfs");

  std::string numbers;
  for (const std::uint32_t id : styles.added_number_formats) {
    const auto code = styles.custom_number_formats.find(id);
    if (code == styles.custom_number_formats.end()) continue;
    numbers += fmt::format("<{}numFmt numFmtId=\"{}\" formatCode=\"", prefix, id);
    if (auto ok = append_escaped_attr(numbers, code->second, "number format"); !ok)
      return std::unexpected(ok.error());
    numbers += "\"/>";
  }
  std::string fonts_text;
  // New number formats also bring the fonts section in, because a missing numFmts list can only be
  // added as text in front of that section's replacement.
  if (fonts_added || !numbers.empty()) {
    std::string added;
    for (std::size_t i = styles.fonts_read; i < styles.fonts.size(); ++i) {
      if (auto ok = append_font(added, prefix, styles.fonts[i]); !ok) return std::unexpected(ok.error());
    }
    const auto grown = grown_section(*tree, *fonts, styles.fonts.size(), added);
    if (!grown) return refused("readable fonts");
    fonts_text = *grown;
  }
  if (!numbers.empty()) {
    // The count covers the whole map, not just the added formats.
    const std::size_t count = styles.custom_number_formats.size();
    if (const auto section = child_by_name(*tree, root, "numFmts")) {
      const auto grown = grown_section(*tree, *section, count, numbers);
      if (!grown) return refused("readable numFmts");
      overrides.emplace(*section, *grown);
    } else {
      // The number formats come first among the sections, so a new list
      // goes right before the fonts.
      fonts_text =
          fmt::format("<{0}numFmts count=\"{1}\">{2}</{0}numFmts>", prefix, count, numbers) + fonts_text;
    }
  }
  // One override may hold two sections here, the new numFmts list and the fonts after it.
  if (!fonts_text.empty()) overrides.emplace(*fonts, std::move(fonts_text));
  if (formats_added) {
    std::string added;
    for (std::size_t i = styles.cell_formats_read; i < styles.cell_formats.size(); ++i)
      append_format(added, prefix, styles.cell_formats[i]);
    const auto grown = grown_section(*tree, *formats, styles.cell_formats.size(), added);
    if (!grown) return refused("readable cellXfs");
    overrides.emplace(*formats, *grown);
  }
  std::string out;
  out.reserve(tree->source.size() + 512);
  velm_xmltree::write_tree(*tree, out, overrides);
  return out;
}

}  // namespace zuzi_dez
