// The regenerated `sheetData` of an edited sheet: unchanged rows and cells
// copied as they were read, new cells written in the one form they have.

#include <fmt/format.h>

#include "velm_base/utf8.hpp"
#include "velm_base/utf8_boundary.hpp"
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
  if (text.empty()) return false;
  const auto first = velm_base::decode_utf8_at(text, 0);
  if (first && is_unicode_white_space(first->value)) return true;
  const std::size_t last = velm_base::utf8_sequence_start(text, text.size() - 1);
  const auto final_char = velm_base::decode_utf8_at(text, last);
  return final_char && is_unicode_white_space(final_char->value);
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
  if (formula.text.empty()) {
    out += "/>";
    return {};
  }
  out += '>';
  if (auto ok = append_escaped_text(out, formula.text, "formula"); !ok) return ok;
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
      if (auto ok = append_escaped_text(out, value.error_text(), "cell text"); !ok) return ok;
      out += fmt::format("</{}v>", p);
      break;
    case StoredValue::Kind::SharedString: {
      const std::uint32_t index = value.string_index();
      if (from_file) {
        out += fmt::format("<{0}v>{1}</{0}v>", p, index);
        break;
      }
      if (index >= pool.texts.size()) {
        return std::unexpected(WorkbookError::Internal{
            fmt::format("cell {} names text {} of a pool of {}", format_a1(key), index, pool.texts.size())});
      }
      const std::string_view text = pool.texts[index];
      out += fmt::format("<{0}is><{0}t{1}>", p, needs_space_preserve(text) ? " xml:space=\"preserve\"" : "");
      if (auto ok = append_escaped_text(out, text, "cell text"); !ok) return ok;
      out += fmt::format("</{0}t></{0}is>", p);
      break;
    }
  }
  out += fmt::format("</{}c>", p);
  return {};
}

// A copied row start tag, made an ordinary start tag when it was empty.
std::string_view open_row_tag(std::string_view tag, std::string& scratch) {
  if (!tag.ends_with("/>")) return tag;
  scratch.assign(tag.substr(0, tag.size() - 2));
  while (!scratch.empty() && (scratch.back() == ' ' || scratch.back() == '\t' || scratch.back() == '\n' ||
                              scratch.back() == '\r')) {
    scratch.pop_back();
  }
  scratch += '>';
  return scratch;
}

std::string_view span_of(std::string_view part, SourceSpan span) {
  return part.substr(span.offset, span.length);
}

// Whether the row element as read holds exactly these cells, each still as
// read, and no other `c` element: then its bytes are the row, white space and
// all, and go out as they came in.
bool row_copies_whole(const CellStore::RowView& row) {
  const RowSource& source = *row.source;
  if (row.cells.size() != source.cell_elements) return false;
  const std::uint64_t end = std::uint64_t{source.element.offset} + source.element.length;
  std::uint64_t at = std::uint64_t{source.start_tag.offset} + source.start_tag.length;
  for (const CellStore::CellView& cell : row.cells) {
    const auto span = cell.source();
    if (!span || span->offset < at || std::uint64_t{span->offset} + span->length > end) return false;
    at = std::uint64_t{span->offset} + span->length;
  }
  return true;
}

}  // namespace

std::expected<void, WorkbookError> build_sheet_data(const Worksheet& sheet, const StringPool& pool,
                                                    const TextSink& sink) {
  const std::string_view part = sheet.part ? std::string_view(*sheet.part) : std::string_view{};
  const std::string& p = sheet.sheet_data_prefix;
  const std::string row_end = fmt::format("</{}row>", p);
  sink(fmt::format("<{}sheetData>", p));
  std::string out;
  std::string scratch;
  std::optional<WorkbookError> failed;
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
    // An unedited row goes out as the bytes it was read from, in one piece.
    if (row.source != nullptr && row_copies_whole(row)) {
      sink(span_of(part, row.source->element));
      return;
    }
    out.clear();
    if (row.source != nullptr) {
      out += open_row_tag(span_of(part, row.source->start_tag), scratch);
    } else {
      out += fmt::format("<{}row r=\"{}\">", p, static_cast<std::uint64_t>(row.row) + 1);
    }
    for (const CellStore::CellView& cell : row.cells) {
      if (const auto source = cell.source()) {
        out += span_of(part, *source);
      } else if (auto written = write_new_cell(out, p, cell.key(), cell.cell(), pool); !written) {
        failed = written.error();
        return;
      }
    }
    out += row_end;
    sink(out);
  });
  if (failed) return std::unexpected(*failed);
  sink(fmt::format("</{}sheetData>", p));
  return {};
}

std::expected<std::string, WorkbookError> build_sheet_data(const Worksheet& sheet, const StringPool& pool) {
  std::string out;
  out.reserve(sheet.part ? sheet.part->size() : 0);
  const TextSink sink = [&out](std::string_view text) { out += text; };
  if (auto built = build_sheet_data(sheet, pool, sink); !built) return std::unexpected(built.error());
  return out;
}

}  // namespace zuzi_dez::xlsx
