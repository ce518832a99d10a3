// Loading a whole package: shared strings, theme colours, styles, the
// workbook part with its relationships, and every reachable worksheet.

#include <algorithm>
#include <map>

#include "velm_base/hex.hpp"
#include "velm_base/huge_pages.hpp"
#include "velm_base/prefault.hpp"
#include "velm_opc/error.hpp"
#include "velm_opc/package.hpp"
#include "velm_xmltree/node.hpp"
#include "xlsx/budget.hpp"
#include "xlsx/tag_scan.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

using velm_xmltree::NodeId;
using velm_xmltree::XmlTree;

// Builds a Workbook from the bytes of a package and later hands back the raw text of its sheets.
// load_workbook opens the archive, then reads strings, theme, styles and sheets in that order,
// because styles resolve against the theme colours and cells against the string pool. One
// LoadBudget goes by reference through these steps, so the parts share one allowance. Failures
// travel up as a WorkbookError, except in the theme, which falls back to defaults. The archive
// stays in the workbook, so sheet text can be read again for saving.
template <typename T>
using Result = std::expected<T, WorkbookError>;

// Carries the encrypted-document flag along with the message, so that this case need not be
// recognised from its wording.
WorkbookError package_error(const velm_opc::PackageError& error) {
  return opc_error(velm_opc::display(error), velm_opc::is_encrypted_document(error));
}

// Entries are matched by their exact full name: no leading "/" and no case
// folding, so "/xl/workbook.xml" or "XL/workbook.xml" do not count.
std::optional<std::size_t> exact_entry(const velm_opc::ZipArchive& archive, std::string_view name) {
  // With two entries of the same name the first one wins. The second comparison is tried only on
  // names of equal length, which keeps the scan cheap.
  for (const auto& entry : archive.entries) {
    if (entry.name == name ||
        (entry.name.size() == name.size() && velm_opc::entry_text(entry.name) == name)) {
      // Callers pass this number to the package reader and also use it as a subscript into
      // `archive.entries`, so it must equal the entry's position there.
      return entry.index;
    }
  }
  return std::nullopt;
}

// Charges the size really read, not the declared one. Reads that bypass this helper have to spend
// their bytes themselves.
Result<std::string> read_entry_text(const velm_opc::ZipArchive& archive, std::size_t index,
                                    xlsx::LoadBudget& budget) {
  auto text = velm_opc::read_entry_text(archive, index);
  if (!text) return std::unexpected(package_error(text.error()));
  if (auto spent = budget.spend_bytes(text->size()); !spent) return std::unexpected(spent.error());
  return std::move(*text);
}

Result<void> load_shared_strings(const velm_opc::ZipArchive& archive, StringPool& pool,
                                 xlsx::LoadBudget& budget) {
  constexpr std::string_view kPart = "xl/sharedStrings.xml";
  const auto index = exact_entry(archive, kPart);
  // A package without shared strings is valid: the pool is left as it was.
  if (!index) return {};
  auto text = read_entry_text(archive, *index, budget);
  if (!text) return std::unexpected(text.error());
  auto tree = xlsx::read_xml_part_budgeted(std::move(*text), kPart, budget);
  if (!tree) return std::unexpected(tree.error());
  if (tree->root) {
    for (const auto& child : tree->children_of(*tree->root)) {
      if (!child.is_element()) continue;
      // The pre-release format names its items `sstItem`; its other
      // elements read by local name as the standard's do.
      const std::string_view name = xlsx::element_local_name(*tree, child.node);
      if (name != "si" && name != "sstItem") continue;
      // Checked before the item's text is collected. With the pool exactly at the limit, the next
      // item fails and is reported as limit + 1.
      if (pool.texts.size() >= limits::kSharedStrings) {
        return std::unexpected(WorkbookError::TooLarge{limits::kSharedStringsWhat, limits::kSharedStrings,
                                                       pool.texts.size() + 1});
      }
      std::string item;
      collect_text(*tree, child.node, item);
      // Taken before the push, so the third item gets position 2. A repeated text still gets an
      // entry of its own, because cells name items by their place in the part.
      const auto position = static_cast<std::uint32_t>(pool.texts.size());
      pool.texts.push_back(item);
      pool.index.insert(pool.texts, position);
    }
  }
  // Cells of type "s" are checked against this count: with 3 items, index 2 is good and index 3
  // reads as empty. It has to be set before the sheets load, since they intern further texts into
  // the same pool.
  pool.sst_count = static_cast<std::uint32_t>(pool.texts.size());
  return {};
}

// Returns colours rather than a Result: a missing, unreadable or unparsable theme gives the
// defaults. Budget already spent is not given back, so a theme that overruns the byte limit still
// makes the next spend_bytes fail the load.
ThemeColors load_theme(const velm_opc::ZipArchive& archive, xlsx::LoadBudget& budget) {
  const velm_opc::ZipEntry* chosen = nullptr;
  for (const auto& entry : archive.entries) {
    const std::string_view name = entry.name;
    // The prefix is 9 characters long. A name such as "xl/theme/_rels/theme1.xml.rels" is passed
    // over because of its ending.
    if (name.size() < 9 || !name.starts_with("xl/theme/") || !name.ends_with(".xml")) continue;
    // Takes the smallest name in byte order, so the choice does not depend on the order of the
    // archive. "theme1.xml" comes before "theme2.xml", but so does "theme10.xml".
    if (chosen == nullptr || name < std::string_view(chosen->name)) chosen = &entry;
  }
  if (chosen == nullptr) return default_theme_colors();
  auto text = read_entry_text(archive, chosen->index, budget);
  if (!text) return default_theme_colors();
  auto tree = xlsx::read_xml_part_budgeted(std::move(*text), chosen->name, budget);
  if (!tree) return default_theme_colors();
  return parse_theme_colors(*tree).value_or(default_theme_colors());
}

// A missing part gives default styles, but one that is there and cannot be read fails the load,
// unlike the theme.
Result<WorkbookStyles> load_styles(const velm_opc::ZipArchive& archive, const ThemeColors& theme,
                                   xlsx::LoadBudget& budget) {
  constexpr std::string_view kPart = "xl/styles.xml";
  const auto index = exact_entry(archive, kPart);
  if (!index) return WorkbookStyles{};
  auto text = read_entry_text(archive, *index, budget);
  if (!text) return std::unexpected(text.error());
  auto tree = xlsx::read_xml_part_budgeted(std::move(*text), kPart, budget);
  if (!tree) return std::unexpected(tree.error());
  return read_styles(*tree, theme);
}

Result<std::vector<velm_opc::Relationship>> load_relationships(const velm_opc::ZipArchive& archive,
                                                               xlsx::LoadBudget& budget) {
  constexpr std::string_view kPart = "xl/_rels/workbook.xml.rels";
  const auto index = exact_entry(archive, kPart);
  // With no relationships no sheet finds its part, so the workbook loads without worksheets
  // instead of failing.
  if (!index) return std::vector<velm_opc::Relationship>{};
  // The declared size stands for the bytes read: the package reader checks it.
  if (auto spent = budget.spend_bytes(archive.entries[*index].uncompressed_size); !spent) {
    return std::unexpected(spent.error());
  }
  auto relationships = velm_opc::read_relationships(archive, kPart);
  if (!relationships) return std::unexpected(package_error(relationships.error()));
  return std::move(*relationships);
}

// Follows each `sheet` element from its id to a relationship, a part name and an archive entry. A
// link that leads nowhere skips the sheet, so positions in `workbook.sheets` can differ from those
// in the file; a part that is found but cannot be read fails the load.
Result<void> load_sheets(Workbook& workbook, xlsx::LoadBudget& budget, const SheetReading& reading) {
  constexpr std::string_view kPart = "xl/workbook.xml";
  const auto& archive = workbook.package;
  const auto index = exact_entry(archive, kPart);
  if (!index) return std::unexpected(WorkbookError::NotAWorkbook{});
  auto text = read_entry_text(archive, *index, budget);
  if (!text) return std::unexpected(text.error());
  auto parsed = xlsx::read_xml_part_budgeted(std::move(*text), kPart, budget);
  if (!parsed) return std::unexpected(parsed.error());
  const auto tree = std::make_shared<const XmlTree>(std::move(*parsed));
  // Stored before the root is looked at, so the workbook has its tree even when the function
  // returns early below.
  workbook.workbook_part = tree;
  if (!tree->root) return {};
  const auto relationships = load_relationships(archive, budget);
  if (!relationships) return std::unexpected(relationships.error());
  const auto sheets = child_by_name(*tree, *tree->root, "sheets");
  if (!sheets) return {};

  // A part named by several sheets is read once; later sheets copy its cells
  // and share its tree, their cells still counted against the budget.
  std::map<std::string, std::size_t, std::less<>> first_sheet_of_part;
  for (const auto& child : tree->children_of(*sheets)) {
    if (!child.is_element()) continue;
    const auto tag = xlsx::element_tag(*tree, child.node);
    if (!tag || xlsx::local_name(tag->name) != "sheet") continue;
    // Counts the sheets stored so far, not the elements seen. It runs before the link is followed,
    // so one more `sheet` element fails at the limit even if it would have been skipped.
    if (workbook.sheets.size() >= limits::kSheets) {
      return std::unexpected(
          WorkbookError::TooLarge{limits::kSheetsWhat, limits::kSheets, workbook.sheets.size() + 1});
    }
    std::string name = xlsx::attr_text(*tag, "name").value_or("Sheet");
    const auto id = xlsx::attr_text(*tag, "id");
    if (!id) continue;
    const velm_opc::Relationship* relationship = nullptr;
    for (const auto& candidate : *relationships) {
      if (candidate.id == *id) {
        relationship = &candidate;
        break;
      }
    }
    // An external target lies outside the package, so there is no entry to read.
    if (relationship == nullptr || relationship->external) continue;
    // The resolved name is also the key for spotting repeats: "worksheets/sheet%31.xml" and
    // "worksheets/sheet1.xml" come out the same and are read once.
    std::string part_name = resolve_part_target(relationship->target);
    if (const auto seen = first_sheet_of_part.find(part_name); seen != first_sheet_of_part.end()) {
      // A separate object, because the push_back below may move the vector's elements. The map
      // holds positions instead of pointers for the same reason.
      Worksheet copy = workbook.sheets[seen->second];
      if (auto spent = budget.spend_cells(copy.cells.size()); !spent) return std::unexpected(spent.error());
      copy.name = std::move(name);
      workbook.sheets.push_back(std::move(copy));
      continue;
    }
    const auto part_index = exact_entry(archive, part_name);
    if (!part_index) continue;
    // Large parts are tried in place first, then through a window; smaller ones go straight to the
    // whole read at the end. An error while reading in place is final, whereas a failed windowed
    // read falls through to the whole read.
    if (archive.entries[*part_index].uncompressed_size >= reading.stream_from_bytes) {
      // A stored part is read where it lies in the package.
      if (const auto in_place = velm_opc::stored_entry_text(archive, *part_index)) {
        if (auto spent = budget.spend_bytes(in_place->size()); !spent) return std::unexpected(spent.error());
        auto sheet =
            xlsx::read_worksheet_in_place(std::move(name), part_name, *in_place, workbook.pool, budget);
        if (!sheet) return std::unexpected(sheet.error());
        // Recorded before the push, when the size is still the position the new sheet will get.
        first_sheet_of_part.emplace(std::move(part_name), workbook.sheets.size());
        workbook.sheets.push_back(std::move(*sheet));
        continue;
      }
      // The windowed read spends as it goes. Without this copy, a failed attempt followed by the
      // whole read would charge the same part twice.
      const xlsx::LoadBudget before = budget;
      // The name is passed without a move because the whole read still needs it if this attempt
      // fails. The error itself is dropped: the whole read decides whether the part is bad and
      // words the failure.
      auto streamed = xlsx::read_worksheet_streamed(name, part_name, archive, *part_index, workbook.pool,
                                                    budget, reading.window_bytes);
      if (streamed) {
        first_sheet_of_part.emplace(std::move(part_name), workbook.sheets.size());
        workbook.sheets.push_back(std::move(*streamed));
        continue;
      }
      budget = before;
    }
    auto part_text = read_entry_text(archive, *part_index, budget);
    if (!part_text) return std::unexpected(part_text.error());
    auto sheet = xlsx::read_worksheet_budgeted(std::move(name), part_name, std::move(*part_text),
                                               workbook.pool, budget);
    if (!sheet) return std::unexpected(sheet.error());
    first_sheet_of_part.emplace(std::move(part_name), workbook.sheets.size());
    workbook.sheets.push_back(std::move(*sheet));
  }
  return {};
}

void append_percent_decoded(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the "%": in "a%20" the last digit is at index 3 of 4 and counts,
    // while a trailing "%4" is copied as it stands. So is an escape that is not hexadecimal.
    if (text[i] == '%' && i + 2 < text.size()) {
      if (const auto byte = velm_base::hex_pair_value(text[i + 1], text[i + 2])) {
        out.push_back(static_cast<char>(*byte));
        // Skips the two digits, and the loop's own step skips the "%". Decoded bytes are not
        // looked at again, so "%2541" becomes "%41" and not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
}

}  // namespace

// Trims before decoding, so a space written as "%20" at either end stays part of the name. The
// result is then joined to "xl/", the folder of the workbook part.
std::string resolve_part_target(std::string_view target) {
  const auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!target.empty() && is_space(target.front())) target.remove_prefix(1);
  while (!target.empty() && is_space(target.back())) target.remove_suffix(1);
  // The package reader has decoded the attribute's references; what is
  // left are the URI's percent-escapes ("sheet%201.xml" names the part
  // "sheet 1.xml").
  std::string decoded;
  append_percent_decoded(decoded, target);
  const std::string_view text = decoded;
  return velm_opc::join_part_name("xl/", text);
}

// Prefers the bytes the sheet kept and otherwise reads the entry again, with no budget charged.
// The pointer may be null on success, so callers must test it.
std::expected<std::shared_ptr<const std::string>, WorkbookError> sheet_part_text(const Workbook& workbook,
                                                                                 const Worksheet& sheet) {
  if (sheet.part) return sheet.part;
  const auto index = exact_entry(workbook.package, sheet.part_name);
  // A sheet whose part is not in the package is no error; it yields a null pointer.
  if (!index) return std::shared_ptr<const std::string>{};
  auto text = velm_opc::read_entry_text(workbook.package, *index);
  if (!text) return std::unexpected(package_error(text.error()));
  return std::make_shared<const std::string>(std::move(*text));
}

// Returns a view together with its owner. When the owner is null and the view is not empty, the
// view points into `workbook.package`, which must stay alive and unchanged while the view is used.
std::expected<xlsx::SheetPartText, WorkbookError> xlsx::sheet_part_for_save(const Workbook& workbook,
                                                                            const Worksheet& sheet) {
  if (sheet.part) return SheetPartText{sheet.part, *sheet.part};
  // A sheet without its bytes read a stored part in place, checked then.
  if (const auto index = exact_entry(workbook.package, sheet.part_name)) {
    if (const auto in_place = velm_opc::checked_stored_entry_text(workbook.package, *index))
      return SheetPartText{nullptr, *in_place};
  }
  auto text = sheet_part_text(workbook, sheet);
  if (!text) return std::unexpected(text.error());
  // Taken before the pointer is moved into the result. Moving a shared_ptr leaves the string where
  // it is, so the view stays valid; a null pointer gives an empty view.
  const std::string_view view = *text ? std::string_view(**text) : std::string_view{};
  return SheetPartText{std::move(*text), view};
}

std::expected<Workbook, WorkbookError> load_workbook(velm_opc::Bytes bytes, const LoadLimits& limits,
                                                     const SheetReading& reading) {
  auto archive = velm_opc::open_zip(std::move(bytes));
  if (!archive) return std::unexpected(package_error(archive.error()));
  Workbook workbook;
  workbook.package = std::move(*archive);
  // Tested before other parts are read, so a package of another kind is reported as such and not
  // through an error in its strings or styles.
  if (!exact_entry(workbook.package, "xl/workbook.xml"))
    return std::unexpected(WorkbookError::NotAWorkbook{});
  // Callers can lower the limits but not raise them above the defaults.
  xlsx::LoadBudget budget{xlsx::tightened(limits)};
  // The model a load builds is about as large as the sheet and string parts
  // it reads, nearly all of it fresh memory; mapping that page by page as it
  // is first written cost more than the parsing on large workbooks. A
  // helper maps the heap's free top meanwhile, as far as the parts' declared
  // sizes say the load will reach (never past the room the heap has).
  std::uint64_t model_bytes = 0;
  for (const auto& entry : workbook.package.entries) {
    const std::string_view name = entry.name;
    if (name.starts_with("xl/worksheets/") || name == "xl/sharedStrings.xml")
      model_bytes += entry.uncompressed_size;
  }
  const auto [top, top_bytes] = velm_base::heap_free_top();
  // The smaller figure bounds the work: with 50 MB free and 20 MB declared, 20 MB are mapped. As a
  // local, the helper stays in scope until the load returns.
  const velm_base::PrefaultAhead warm(
      top, static_cast<std::size_t>(std::min<std::uint64_t>(top_bytes, model_bytes)));
  if (auto loaded = load_shared_strings(workbook.package, workbook.pool, budget); !loaded) {
    return std::unexpected(loaded.error());
  }
  workbook.theme_colors = load_theme(workbook.package, budget);
  auto styles = load_styles(workbook.package, workbook.theme_colors, budget);
  if (!styles) return std::unexpected(styles.error());
  workbook.styles = std::move(*styles);
  // Comes last because it needs the finished pool and whatever budget the earlier parts have left.
  if (auto loaded = load_sheets(workbook, budget, reading); !loaded) return std::unexpected(loaded.error());
  return workbook;
}

}  // namespace zuzi_dez
