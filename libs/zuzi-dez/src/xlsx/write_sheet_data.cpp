// The regenerated `sheetData` of an edited sheet: unchanged rows and cells
// copied as they were read, new cells written in the one form they have.

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "velm_base/utf8.hpp"
#include "velm_base/utf8_boundary.hpp"
#include "velm_xmltree/reader.hpp"
#include "xlsx/tag_scan.hpp"
#include "xlsx/write_parts.hpp"
#include "xml_chars.hpp"
#include "zuzi_dez/number_text.hpp"
#include "zuzi_dez/unicode_text.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez::xlsx {
namespace {

// Whether the first or the last character is white space.
bool needs_space_preserve(std::string_view text) {
  // The empty case must leave first, because text.size() - 1 below would wrap around for an empty
  // text.
  if (text.empty()) return false;
  const auto first = velm_base::decode_utf8_at(text, 0);
  if (first && is_unicode_white_space(first->value)) return true;
  // The last byte may sit inside a multi-byte character, so the search steps back to where that
  // character starts. For the three bytes 61 C2 A0, the last byte is at 2 but decoding begins at
  // 1.
  const std::size_t last = velm_base::utf8_sequence_start(text, text.size() - 1);
  const auto final_char = velm_base::decode_utf8_at(text, last);
  return final_char && is_unicode_white_space(final_char->value);
}

// `p` is the namespace prefix with its colon, or empty, so "x:" gives `<x:f`. When escaping fails,
// `out` keeps a half-written element; build_sheet_data then returns before that row reaches its
// sink.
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
      // The range is written only when the formula carries one, while `si` is written for every
      // shared formula, since it is what ties the cells of one group together.
      if (formula.kind.ref) {
        out += " ref=\"";
        if (auto ok = append_escaped_attr(out, *formula.kind.ref, "formula"); !ok) return ok;
        out += '"';
      }
      out += fmt::format(" si=\"{}\"", formula.kind.si);
      break;
    case FormulaKind::Tag::Array:
      out += " t=\"array\"";
      if (formula.kind.ref) {
        out += " ref=\"";
        if (auto ok = append_escaped_attr(out, *formula.kind.ref, "formula"); !ok) return ok;
        out += '"';
      }
      break;
    case FormulaKind::Tag::Other:
      out += " t=\"";
      if (auto ok = append_escaped_attr(out, formula.kind.other, "formula"); !ok) return ok;
      out += '"';
      break;
  }
  // A formula without text still needs its element for the attributes, for example `<f t="shared"
  // si="3"/>` in a cell that only refers to a shared group.
  if (formula.text.empty()) {
    out += "/>";
    return {};
  }
  out += '>';
  if (auto ok = append_escaped_text(out, formula.text, "formula"); !ok) return ok;
  out += fmt::format("</{}f>", p);
  return {};
}

// The `t` of a cell holding this stored value; empty for none.
std::string_view stored_value_type(const StoredValue& value, bool from_file) {
  // This choice has to agree with write_stored_value: "s" goes with an index in `v`, "inlineStr"
  // with the text itself in `is`. Numbers and empty cells need no `t`, as a cell without one is
  // read as a number.
  switch (value.kind()) {
    case StoredValue::Kind::SharedString:
      return from_file ? "s" : "inlineStr";
    case StoredValue::Kind::Bool:
      return "b";
    case StoredValue::Kind::Err:
      return "e";
    case StoredValue::Kind::Num:
    case StoredValue::Kind::Empty:
      break;
  }
  return {};
}

// The `t` of a formula cell holding this computed value: a formula's text
// result is written in the cell ("str"), never shared.
std::string_view computed_value_type(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Str:
      return "str";
    case CellValue::Kind::Bool:
      return "b";
    case CellValue::Kind::Err:
      return "e";
    case CellValue::Kind::Num:
    case CellValue::Kind::Empty:
      break;
  }
  return {};
}

// The `v` element of a computed value (never Empty: `fresh_formula_values`
// leaves those out).
std::expected<void, WorkbookError> write_computed_value(std::string& out, std::string_view p,
                                                        const CellValue& value) {
  out += fmt::format("<{}v>", p);
  switch (value.kind()) {
    case CellValue::Kind::Num:
      out += number_text(value.number());
      break;
    case CellValue::Kind::Bool:
      out += value.truth() ? "1" : "0";
      break;
    case CellValue::Kind::Str:
      if (auto ok = append_escaped_text(out, value.text(), "cell text"); !ok) return ok;
      break;
    case CellValue::Kind::Err:
      if (auto ok = append_escaped_text(out, value.error().text, "cell text"); !ok) return ok;
      break;
    case CellValue::Kind::Empty:
      break;
  }
  out += fmt::format("</{}v>", p);
  return {};
}

// Writes the content that matches the `t` chosen by stored_value_type for the same `from_file`. An
// empty value adds nothing, so a formula cell without a stored result ends up with its `f` alone.
std::expected<void, WorkbookError> write_stored_value(std::string& out, std::string_view p, CellKey key,
                                                      const StoredValue& value, bool from_file,
                                                      const StringPool& pool) {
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
      if (auto ok = append_escaped_text(out, value.error_text(), "cell text"); !ok) return ok;
      out += fmt::format("</{}v>", p);
      break;
    case StoredValue::Kind::SharedString: {
      const std::uint32_t index = value.string_index();
      // A save does not rewrite the shared string table, so only indexes that were in it when the
      // file was read may go out as numbers. Texts pooled later have no entry there and are
      // written in the cell.
      if (from_file) {
        out += fmt::format("<{0}v>{1}</{0}v>", p, index);
        break;
      }
      // Checked before the pool is indexed below; the error names the cell so that the
      // inconsistent one can be found.
      if (index >= pool.texts.size()) {
        return std::unexpected(WorkbookError::Internal{
            fmt::format("cell {} names text {} of a pool of {}", format_a1(key), index, pool.texts.size())});
      }
      const std::string_view text = pool.texts[index];
      // Without xml:space="preserve", a reader may drop white space at either end of the text.
      out += fmt::format("<{0}is><{0}t{1}>", p, needs_space_preserve(text) ? " xml:space=\"preserve\"" : "");
      if (auto ok = append_escaped_text(out, text, "cell text"); !ok) return ok;
      out += fmt::format("</{0}t></{0}is>", p);
      break;
    }
  }
  return {};
}

// A cell without a source element, with its formula's computed value when
// `computed` is given.
std::expected<void, WorkbookError> write_new_cell(std::string& out, std::string_view p, CellKey key,
                                                  const StoredCell& cell, const StringPool& pool,
                                                  const CellValue* computed) {
  const StoredValue& value = cell.value;
  // With an `sst_count` of 5, index 4 is written as `t="s"` and `<v>4</v>`, while index 5 becomes
  // an inline string.
  const bool from_file =
      value.kind() == StoredValue::Kind::SharedString && value.string_index() < pool.sst_count;
  out += fmt::format("<{}c r=\"{}\"", p, format_a1(key));
  // Style 0 is what a cell without `s` gets, so it is left out.
  if (cell.style != 0) out += fmt::format(" s=\"{}\"", cell.style);
  const std::string_view type =
      computed != nullptr ? computed_value_type(*computed) : stored_value_type(value, from_file);
  if (!type.empty()) out += fmt::format(" t=\"{}\"", type);
  // Such a cell carries at most a style. A formula or a computed value rules out the short form,
  // because either one needs a child element.
  if (computed == nullptr && value.is_empty() && !cell.formula) {
    out += "/>";
    return {};
  }
  out += '>';
  // The format fixes the order of children: `f` comes before `v` or `is`.
  if (cell.formula) {
    if (auto ok = write_formula(out, p, *cell.formula); !ok) return ok;
  }
  if (computed != nullptr) {
    if (auto ok = write_computed_value(out, p, *computed); !ok) return ok;
  } else if (auto ok = write_stored_value(out, p, key, value, from_file, pool); !ok) {
    return ok;
  }
  out += fmt::format("</{}c>", p);
  return {};
}

// The start tag's attribute bytes without its `t` attribute (and the white
// space before it) and without trailing white space.
std::string attributes_without_type(std::string_view attributes) {
  std::string out(attributes);
  velm_xmltree::AttrIterator entries(attributes);
  velm_xmltree::AttrEntry entry;
  while (entries.next(entry)) {
    // The name is compared whole, so a prefixed attribute such as `x:t` stays.
    if (entry.problem != velm_xmltree::AttrEntry::Problem::None || entry.name != "t") continue;
    // The value is a view into `attributes`, which makes the pointer difference an offset; the
    // extra 1 steps over the closing quote. In ` r="A1" t="s" s="2"` the entry starts at 8 and its
    // value at 11, so the end is 13. The white space before it moves the start back to 7, leaving
    // ` r="A1" s="2"`.
    const std::size_t end =
        static_cast<std::size_t>(entry.value.data() - attributes.data()) + entry.value.size() + 1;
    std::size_t start = entry.offset;
    while (start > 0 && velm_xmltree::is_xml_space(attributes[start - 1])) --start;
    out = std::string(attributes.substr(0, start)).append(attributes.substr(end));
    break;
  }
  while (!out.empty() && velm_xmltree::is_xml_space(out.back())) out.pop_back();
  return out;
}

// A cell element as read, with its value replaced by its formula's computed
// one: the start tag keeps every attribute but `t` (written anew), every
// child but `v` and `is` keeps its bytes, and the new `v` stands where the
// old value stood, or right after `f`.
std::expected<void, WorkbookError> write_cell_with_value(std::string& out, std::string_view element,
                                                         const CellValue& computed) {
  const auto broken = [&] {
    return std::unexpected(WorkbookError::Internal{"a cell read from the part no longer reads"});
  };
  velm_xmltree::PullReader reader(element);
  if (!reader.advance()) return broken();
  // Held by value, because the reader moves on below while the start tag's name, attributes and
  // offsets are still needed.
  const velm_xmltree::XmlEvent start = reader.event();
  if (start.kind != velm_xmltree::XmlEventKind::StartTag &&
      start.kind != velm_xmltree::XmlEventKind::EmptyTag) {
    return broken();
  }
  // Offsets count from the start of `element`. The end stays 0 until the matching end tag is met.
  struct Child {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view local;
  };
  std::vector<Child> children;
  // For an empty tag this stays at the tag's end, so the child loop and the tail copy below have
  // nothing to add.
  std::size_t content_end = start.end;  // where the cell's end tag starts
  if (start.kind == velm_xmltree::XmlEventKind::StartTag) {
    std::size_t depth = 1;
    while (depth > 0) {
      if (!reader.advance()) return broken();
      const velm_xmltree::XmlEvent& event = reader.event();
      switch (event.kind) {
        case velm_xmltree::XmlEventKind::StartTag:
          // Only direct children are recorded, so a `v` nested deeper, say in an extension, is
          // never taken for the cell's value. Depth is tested before it grows here and after it
          // shrinks at an end tag, so 1 means the cell itself in both places.
          if (depth == 1) children.push_back({event.start, 0, local_name(event.name)});
          ++depth;
          break;
        case velm_xmltree::XmlEventKind::EmptyTag:
          if (depth == 1) children.push_back({event.start, event.end, local_name(event.name)});
          break;
        case velm_xmltree::XmlEventKind::EndTag:
          --depth;
          // Back at depth 1, the last recorded child is the one just closed, as no sibling can be
          // added while it is open.
          if (depth == 1) children.back().end = event.end;
          if (depth == 0) content_end = event.start;
          break;
        case velm_xmltree::XmlEventKind::Eof:
          return broken();
        default:
          break;
      }
    }
  }
  const std::string_view p = name_prefix(start.name);
  const std::string_view type = computed_value_type(computed);
  out += '<';
  out += start.name;
  out += attributes_without_type(start.attributes);
  if (!type.empty()) out += fmt::format(" t=\"{}\"", type);
  out += '>';
  // Known before copying starts, because `f` may be followed by an old value. The new `v` goes
  // right after `f` only when there is no old value to replace.
  const bool had_value = std::any_of(children.begin(), children.end(), [](const Child& child) {
    return child.local == "v" || child.local == "is";
  });
  bool placed = false;
  // `at` is the first byte of the element not yet dealt with. Copying from it up to each child
  // keeps white space between children.
  std::size_t at = start.end;
  for (const Child& child : children) {
    out += element.substr(at, child.start - at);
    at = child.end;
    if (child.local == "v" || child.local == "is") {
      // With both a `v` and an `is` present, the first is replaced and the second is dropped, so
      // the cell never gets two values.
      if (placed) continue;
    } else {
      out += element.substr(child.start, child.end - child.start);
      // Reaching the write below from here means a formula without an old value: `<c
      // r="B2"><f>A1*2</f></c>` with 6 computed becomes `<c r="B2"><f>A1*2</f><v>6</v></c>`.
      if (had_value || child.local != "f" || placed) continue;
    }
    if (auto ok = write_computed_value(out, p, computed); !ok) return ok;
    placed = true;
  }
  // Reached when the cell has no `v`, `is` or `f` child; the value then follows the last child.
  if (!placed) {
    if (auto ok = write_computed_value(out, p, computed); !ok) return ok;
  }
  out += element.substr(at, content_end - at);
  // An empty tag was reopened above with a plain ">", so it needs an end tag of its own.
  if (start.kind == velm_xmltree::XmlEventKind::EmptyTag) {
    out += fmt::format("</{}>", start.name);
  } else {
    out += element.substr(content_end);
  }
  return {};
}

// A copied row start tag, made an ordinary start tag when it was empty.
std::string_view open_row_tag(std::string_view tag, std::string& scratch) {
  // The result views either the part or `scratch`, so it has to be used before `scratch` is filled
  // again. `<row r="3" />` gives `<row r="3">`.
  if (!tag.ends_with("/>")) return tag;
  scratch.assign(tag.substr(0, tag.size() - 2));
  while (!scratch.empty() && (scratch.back() == ' ' || scratch.back() == '\t' || scratch.back() == '\n' ||
                              scratch.back() == '\r')) {
    scratch.pop_back();
  }
  scratch += '>';
  return scratch;
}

// The span must come from this same part: substr throws when the offset lies past the end and
// silently shortens a length that is too large.
std::string_view span_of(std::string_view part, SourceSpan span) {
  return part.substr(span.offset, span.length);
}

// Whether the row element as read holds exactly these cells, each still as
// read, and no other `c` element: then its bytes are the row, white space and
// all, and go out as they came in.
bool row_copies_whole(const CellStore::RowView& row) {
  // The caller has to make sure the row has a source. A differing count means that a cell was
  // added or removed, or that a `c` element here belongs to another row.
  const RowSource& source = *row.source;
  if (row.cells.size() != source.cell_elements) return false;
  const std::uint64_t end = std::uint64_t{source.element.offset} + source.element.length;
  std::uint64_t at = std::uint64_t{source.start_tag.offset} + source.start_tag.length;
  // `at` only moves forward, so each cell must start at or after the end of the previous one and
  // finish inside the row. With a start tag ending at 120 and a row ending at 200, cells at 120 to
  // 150 and 150 to 200 pass; one at 90, taken from another row, does not.
  for (const CellStore::CellView& cell : row.cells) {
    const auto span = cell.source();
    if (!span || span->offset < at || std::uint64_t{span->offset} + span->length > end) return false;
    at = std::uint64_t{span->offset} + span->length;
  }
  return true;
}

}  // namespace

// Pieces reach `sink` as rows are finished, so on an error it already holds the opening tag and
// the earlier rows, and the caller must discard them.
std::expected<void, WorkbookError> build_sheet_data(const Worksheet& sheet, std::string_view part,
                                                    const StringPool& pool, std::span<const FreshValue> fresh,
                                                    const TextSink& sink) {
  const std::string& p = sheet.sheet_data_prefix;
  const std::string row_end = fmt::format("</{}row>", p);
  sink(fmt::format("<{}sheetData>", p));
  std::string out;
  std::string scratch;
  // The callback has no way to end the walk, so the first error is kept here and the remaining
  // rows return at once.
  std::optional<WorkbookError> failed;
  // This cursor never goes back, which relies on rows being visited in ascending order and `fresh`
  // being sorted by key.
  std::size_t next_fresh = 0;
  sheet.cells.for_each_row([&](const CellStore::RowView& row) {
    if (failed) return;
    if (row.cells.empty()) {
      // A row that only exists as an element. Its `c` children, if any, name
      // other rows and are written there; copying them here would write them twice.
      if (row.source->holds_cells) {
        out = open_row_tag(span_of(part, row.source->start_tag), scratch);
        out += row_end;
        sink(out);
      } else {
        sink(span_of(part, row.source->element));
      }
      return;
    }
    while (next_fresh < fresh.size() && fresh[next_fresh].key.row < row.row) ++next_fresh;
    const bool row_has_fresh = next_fresh < fresh.size() && fresh[next_fresh].key.row == row.row;
    // An unedited row goes out as the bytes it was read from, in one piece.
    if (row.source != nullptr && !row_has_fresh && row_copies_whole(row)) {
      sink(span_of(part, row.source->element));
      return;
    }
    out.clear();
    if (row.source != nullptr) {
      out += open_row_tag(span_of(part, row.source->start_tag), scratch);
    } else {
      // Rows count from 0 in memory and from 1 in the file. Widening before adding 1 keeps the
      // highest row number from wrapping to 0.
      out += fmt::format("<{}row r=\"{}\">", p, static_cast<std::uint64_t>(row.row) + 1);
    }
    for (const CellStore::CellView& cell : row.cells) {
      const CellValue* computed = take_fresh_value(fresh, next_fresh, cell.key());
      const auto source = cell.source();
      std::expected<void, WorkbookError> written;
      if (source && computed == nullptr) {
        out += span_of(part, *source);
      } else if (source) {
        // Only the value is replaced, so attributes and children the model does not hold survive.
        written = write_cell_with_value(out, span_of(part, *source), *computed);
      } else {
        written = write_new_cell(out, p, cell.key(), cell.cell(), pool, computed);
      }
      if (!written) {
        failed = written.error();
        return;
      }
    }
    out += row_end;
    // The row is handed over only once complete; `out` is reused for the next row, so the sink
    // must consume the view during the call.
    sink(out);
  });
  if (failed) return std::unexpected(*failed);
  sink(fmt::format("</{}sheetData>", p));
  return {};
}

std::expected<std::string, WorkbookError> build_sheet_data(const Worksheet& sheet, std::string_view part,
                                                           const StringPool& pool,
                                                           std::span<const FreshValue> fresh) {
  std::string out;
  out.reserve(part.size());
  const TextSink sink = [&out](std::string_view text) { out += text; };
  if (auto built = build_sheet_data(sheet, part, pool, fresh, sink); !built)
    return std::unexpected(built.error());
  return out;
}

}  // namespace zuzi_dez::xlsx
