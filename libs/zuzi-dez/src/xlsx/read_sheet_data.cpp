// The worksheet part read in one streaming pass: the part is checked as the
// tree parser checks it, and the rows and cells of its `sheetData` go
// straight into the sheet's store, each `c` start tag scanned once. What
// lies outside `sheetData` is returned for the settings reader.

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "velm_base/byte_word.hpp"
#include "velm_base/number.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/reader.hpp"
#include "xlsx/budget.hpp"
#include "xlsx/sheet_data.hpp"
#include "xlsx/tag_scan.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez::xlsx {
namespace {

using velm_xmltree::PullReader;
using velm_xmltree::XmlError;
using velm_xmltree::XmlEvent;
using velm_xmltree::XmlEventKind;

constexpr std::uint32_t kMaxStyleIndex = 2147483647;
// The most a store grows by for one cell: a full row's run (16,384 records)
// moving to room twice its size.
constexpr std::size_t kLargestRunGrowth = std::size_t{1} << 20;

std::uint32_t offset32(std::size_t value) { return static_cast<std::uint32_t>(value); }

// A number of type "n": Empty when it does not read or is not finite; zero,
// subnormals and negative zero become 0.
StoredValue number_value(std::string_view text) {
  text = trim_xml_space(text);
  if (text.empty()) return StoredValue::empty();
  const auto number = velm_base::parse_f64(text);
  if (!number || !std::isfinite(*number)) return StoredValue::empty();
  if (std::fabs(*number) < DBL_MIN) return StoredValue::num(0.0);
  return StoredValue::num(*number);
}

// The raw values of the attributes named (by local name) in a start tag's
// attribute text, each index of `locals` in the same place; the first
// occurrence of each counts and namespace declarations never do.
template <std::size_t N>
using AttributeValues = std::array<std::optional<std::string_view>, N>;

template <std::size_t N>
void note_attribute(AttributeValues<N>& found, const std::array<std::string_view, N>& locals,
                    std::string_view name, std::string_view value) {
  if (name.starts_with("xmlns")) return;
  const std::string_view local = local_name(name);
  for (std::size_t i = 0; i < N; ++i) {
    if (local == locals[i]) {
      if (!found[i]) found[i] = value;
      return;
    }
  }
}

// The usual shape, ` name="value"` repeated, read without the checking
// iterator; none when anything else is there, for the iterator to judge.
template <std::size_t N>
std::optional<AttributeValues<N>> plain_attributes(std::string_view attributes,
                                                   const std::array<std::string_view, N>& locals) {
  AttributeValues<N> found;
  std::size_t at = 0;
  const std::size_t size = attributes.size();
  while (true) {
    const std::size_t before = at;
    while (at < size && (attributes[at] == ' ' || attributes[at] == '\t' || attributes[at] == '\n' ||
                         attributes[at] == '\r')) {
      ++at;
    }
    if (at == size) return found;
    if (at == before) return std::nullopt;  // entries are separated by white space
    const std::size_t name_start = at;
    while (at < size) {
      const char c = attributes[at];
      if (c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '<' ||
          c == '>' || c == '&' || c == '/') {
        break;
      }
      ++at;
    }
    if (at == name_start || at + 1 >= size || attributes[at] != '=') return std::nullopt;
    const char quote = attributes[at + 1];
    if (quote != '"' && quote != '\'') return std::nullopt;
    const std::size_t close = attributes.find(quote, at + 2);
    if (close == std::string_view::npos) return std::nullopt;
    note_attribute(found, locals, attributes.substr(name_start, at - name_start),
                   attributes.substr(at + 2, close - at - 2));
    at = close + 1;
  }
}

// The same for any attribute text, through the checking iterator when the
// shape is not the usual one.
template <std::size_t N>
AttributeValues<N> attribute_values(std::string_view attributes,
                                    const std::array<std::string_view, N>& locals) {
  if (auto plain = plain_attributes(attributes, locals)) return *plain;
  AttributeValues<N> found;
  velm_xmltree::AttrIterator it(attributes);
  velm_xmltree::AttrEntry entry;
  while (it.next(entry)) {
    if (entry.problem == velm_xmltree::AttrEntry::Problem::Duplicate) continue;
    if (entry.problem != velm_xmltree::AttrEntry::Problem::None) break;
    note_attribute(found, locals, entry.name, entry.value);
  }
  return found;
}

// The attributes of a `c` start tag that reading uses.
struct CellAttributes {
  std::optional<std::string_view> r;
  std::optional<std::string_view> s;
  std::optional<std::string_view> t;
};

CellAttributes cell_attributes(std::string_view attributes) {
  // What writers put nearly everywhere: ` r="B2" s="3" t="s"`, each name
  // once, in any order. Anything else (other names, repeats, other white
  // space or quotes) is read by the general scan below.
  CellAttributes plain;
  const std::size_t size = attributes.size();
  std::size_t at = 0;
  while (at + 4 <= size && attributes[at] == ' ' && attributes[at + 2] == '=' && attributes[at + 3] == '"') {
    const char name = attributes[at + 1];
    std::optional<std::string_view>* slot = name == 'r'   ? &plain.r
                                            : name == 's' ? &plain.s
                                            : name == 't' ? &plain.t
                                                          : nullptr;
    if (slot == nullptr || slot->has_value()) break;
    std::size_t end = at + 4;  // values are a few bytes: no library search
    while (end < size && attributes[end] != '"') ++end;
    if (end == size) break;
    *slot = attributes.substr(at + 4, end - at - 4);
    at = end + 1;
  }
  if (at == size) return plain;
  static constexpr std::array<std::string_view, 3> kNames = {"r", "s", "t"};
  const AttributeValues<3> found = attribute_values(attributes, kNames);
  return {found[0], found[1], found[2]};
}

// A raw attribute value decoded when it holds a reference; none when the
// reference does not decode.
std::optional<std::string> decoded(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos) return std::string(raw);
  return velm_xmltree::unescape_text(raw);
}

class SheetDataReader {
 public:
  SheetDataReader(std::string_view part, std::string_view part_name, Worksheet& sheet, StringPool& pool,
                  LoadBudget& budget, velm_base::PrefaultAhead* prefault, StreamedPart* streamed)
      : part_(part),
        part_name_(part_name),
        sheet_(sheet),
        pool_(pool),
        budget_(budget),
        prefault_(prefault),
        streamed_(streamed),
        reader_(part, bom(part)) {}

  std::expected<SheetDataSpan, WorkbookError> run() {
    SheetDataSpan result;
    bool root_seen = false;
    bool in_root = false;
    bool sheet_data_seen = false;
    while (true) {
      if (!next()) return std::unexpected(failure_);
      const XmlEvent& e = reader_.event();
      switch (e.kind) {
        case XmlEventKind::StartTag:
          if (in_root && depth_ == 1 && !sheet_data_seen && local_name(e.name) == "sheetData") {
            sheet_data_seen = true;
            result.found = true;
            result.inner_begin = e.end;
            if (!open_element(e.start)) return std::unexpected(failure_);
            rows_depth_ = depth_;
            if (streamed_ != nullptr) streamed_->head = e.end;
            if (!read_rows()) return std::unexpected(failure_);
            rows_depth_ = 0;
            result.inner_end = in_part(reader_.event().start);
            break;
          }
          if (!open_element(e.start)) return std::unexpected(failure_);
          if (depth_ == 1 && !root_seen) {
            root_seen = true;
            in_root = true;
          }
          break;
        case XmlEventKind::EmptyTag:
          if (in_root && depth_ == 1 && !sheet_data_seen && local_name(e.name) == "sheetData") {
            sheet_data_seen = true;
            result.found = true;
            result.inner_begin = result.inner_end = e.end;
          }
          if (depth_ == 0) root_seen = true;
          break;
        case XmlEventKind::EndTag:
          if (depth_ == 0) return fail(XmlError::unmatched_end(e.start));
          --depth_;
          open_starts_.pop_back();
          if (depth_ == 0) in_root = false;
          break;
        case XmlEventKind::Eof:
          if (depth_ != 0) return fail(XmlError::unclosed(open_starts_.front()));
          result.has_root = root_seen;
          return result;
        default:
          break;
      }
    }
  }

 private:
  static std::size_t bom(std::string_view part) { return part.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

  // A window offset as the part's offset.
  [[nodiscard]] std::size_t in_part(std::size_t at) const noexcept {
    return streamed_ != nullptr && at >= streamed_->head ? at + streamed_->delta : at;
  }

  bool fail_window() {
    failure_ = WorkbookError::Xml{std::string(part_name_), "the part's window could not be read on"};
    return false;
  }

  // At the end of a window between two rows: the next window, its reader
  // brought to where the rows go on. False at the part's end (nothing was
  // cut off) and on a failure (`failure_` set).
  bool next_window() {
    if (streamed_ == nullptr) return false;
    StreamedPart& part = *streamed_;
    if (part.window == part.filled && part.stream.finished()) return false;
    if (reader_.position() != part.window || part.head == 0 || part.window < part.head) return fail_window();
    // The texts waiting to be interned lie in the window about to go.
    intern_pending(0);
    const std::size_t carried = part.filled - part.window;
    part.delta += part.window - part.head;
    std::memmove(part.buffer.data() + part.head, part.buffer.data() + part.window, carried);
    part.filled = part.head + carried;
    if (!fill_window(part, part.head)) return fail_window();
    const std::string_view rows = std::string_view(part.buffer).substr(part.head, part.window - part.head);
    const std::uint64_t elements = count_elements(rows);
    part.counts.elements += elements;
    if (part.counts.elements > budget_.limits.xml_elements_per_part) return fail_window();
    if (auto spent = budget_.spend_elements(elements); !spent) return fail_window();
    part_ = std::string_view(part.buffer.data(), part.window);
    reader_ = PullReader(part_, bom(part_));
    // The head again, read as before, up to where the rows begin.
    while (reader_.position() < part.head) {
      if (!reader_.advance()) return fail_window();
    }
    if (reader_.position() != part.head) return fail_window();
    return true;
  }

  std::unexpected<WorkbookError> fail(const XmlError& error) {
    return std::unexpected(
        WorkbookError(WorkbookError::Xml{std::string(part_name_), velm_xmltree::display(error)}));
  }

  bool next() {
    if (reader_.advance()) return true;
    failure_ =
        WorkbookError::Xml{std::string(part_name_),
                           velm_xmltree::display(XmlError::xml(reader_.error().at, reader_.error().message))};
    return false;
  }

  bool fail_unclosed() {
    failure_ = WorkbookError::Xml{std::string(part_name_),
                                  velm_xmltree::display(XmlError::unclosed(open_starts_.front()))};
    return false;
  }

  bool open_element(std::size_t start) {
    if (depth_ >= velm_xmltree::max_open_elements) {
      failure_ = WorkbookError::Xml{std::string(part_name_),
                                    velm_xmltree::display(XmlError::too_deep(start, depth_))};
      return false;
    }
    ++depth_;
    open_starts_.push_back(start);
    return true;
  }

  // Consumes events up to the end tag of the element just opened; false on
  // an error. With `into`, text is collected as a text item reads it.
  bool skip_element() {
    const std::size_t target = depth_ - 1;
    while (depth_ > target) {
      if (!next()) return false;
      const XmlEvent& e = reader_.event();
      if (e.kind == XmlEventKind::StartTag) {
        if (!open_element(e.start)) return false;
      } else if (e.kind == XmlEventKind::EndTag) {
        --depth_;
        open_starts_.pop_back();
      } else if (e.kind == XmlEventKind::Eof) {
        return fail_unclosed();
      }
    }
    return true;
  }

  // The text of the element just opened (started at `start`), as
  // `collect_text` reads it: white space between child elements is layout,
  // phonetic runs and run properties hold none of it.
  bool collect_element_text(std::size_t start, std::string& out) {
    out.clear();
    std::vector<Frame>& frames = frames_;
    frames.clear();
    frames.push_back(Frame{0, false, {}});
    bool exact = true;
    const std::size_t target = depth_ - 1;
    while (depth_ > target) {
      if (!next()) return false;
      const XmlEvent& e = reader_.event();
      switch (e.kind) {
        case XmlEventKind::StartTag:
        case XmlEventKind::EmptyTag: {
          Frame& parent = frames.back();
          if (!parent.holds_elements) {
            parent.holds_elements = true;
            // Its white-space-only text so far was layout after all.
            for (auto it = parent.blank_spans.rbegin(); it != parent.blank_spans.rend(); ++it)
              out.erase(it->first, it->second - it->first);
            parent.blank_spans.clear();
          }
          if (e.kind == XmlEventKind::EmptyTag) break;
          if (!open_element(e.start)) return false;
          if (holds_no_text(local_name(e.name))) {
            if (!skip_element()) return false;
            break;
          }
          frames.push_back(Frame{out.size(), false, {}});
          break;
        }
        case XmlEventKind::EndTag:
          --depth_;
          open_starts_.pop_back();
          frames.pop_back();
          break;
        case XmlEventKind::Text:
        case XmlEventKind::CData:
        case XmlEventKind::Reference: {
          const std::string_view span = part_.substr(e.start, e.end - e.start);
          Frame& frame = frames.back();
          const bool blank = is_xml_space_only(span);
          if (frame.holds_elements && blank) break;
          const std::size_t before = out.size();
          append_text_span(out, span);
          if (blank) frame.blank_spans.emplace_back(before, out.size());
          if (out.size() >= limits::kCollectedTextBytes) exact = false;
          break;
        }
        case XmlEventKind::Eof:
          return fail_unclosed();
        default:
          break;
      }
    }
    if (!exact) {
      // At the length limit the order of cutting matters: read it as a tree.
      const std::size_t end = reader_.event().end;
      auto tree = velm_xmltree::parse_xml(std::string(part_.substr(start, end - start)));
      out.clear();
      if (tree && tree->root) collect_text(*tree, *tree->root, out);
    }
    return true;
  }

  // Reads the children of the element just opened up to its end tag:
  // `visit(child, empty)` is called for each child element, opened (unless
  // empty), and must consume it; other content is passed over.
  template <typename Visit>
  bool read_children(Visit&& visit) {
    return read_children(visit, [] { return std::optional<bool>{}; });
  }

  // The same, offering each position first to `take_plain`, which reads an
  // element there itself (its answer: whether that succeeded) or, answering
  // none, leaves it to the reader.
  template <typename Visit, typename TakePlain>
  bool read_children(Visit&& visit, TakePlain&& take_plain) {
    const std::size_t own_depth = depth_;
    while (true) {
      if (depth_ == own_depth) {
        if (const auto taken = take_plain()) {
          if (!*taken) return false;
          continue;
        }
      }
      if (!next()) return false;
      const XmlEvent& child = reader_.event();
      if (child.kind == XmlEventKind::EndTag) {
        --depth_;
        open_starts_.pop_back();
        if (depth_ < own_depth) return true;
        continue;
      }
      if (child.kind == XmlEventKind::Eof) {
        if (depth_ == rows_depth_ && next_window()) continue;
        return fail_unclosed();
      }
      if (child.kind != XmlEventKind::StartTag && child.kind != XmlEventKind::EmptyTag) continue;
      const bool empty = child.kind == XmlEventKind::EmptyTag;
      if (!empty && !open_element(child.start)) return false;
      if (!visit(child, empty)) return false;
    }
  }

  bool read_rows() {
    std::uint32_t running = 0;
    const bool read = read_children([&](const XmlEvent& e, bool empty) {
      if (local_name(e.name) != "row") return empty || skip_element();
      return read_row(e, empty, running);
    });
    intern_pending(0);
    return read;
  }

  bool read_row(const XmlEvent& e, bool empty, std::uint32_t& running) {
    // `e` is the reader's current event, which reading the row's content
    // replaces: what is needed of it is taken first.
    static constexpr std::array<std::string_view, 5> kNames = {"r", "ht", "hidden", "customFormat", "s"};
    const AttributeValues<5> found = attribute_values(e.attributes, kNames);
    const std::size_t row_start = e.start;
    const SourceSpan start_tag{offset32(in_part(e.start)), offset32(e.end - e.start)};
    const std::uint32_t r = raw_u32(found[0], 0, 0, kRowCount).value_or(0);
    const std::uint64_t index = r == 0 ? running : r - 1;
    RowInfo info;
    info.height = raw_f32_in_range(found[1], 0.0f, 409.0f);
    info.hidden = raw_bool(found[2]).value_or(false);
    if (raw_bool(found[3]).value_or(false)) info.style = raw_u32(found[4], 0, 0, kMaxStyleIndex);
    if (index > kLastRow) return empty || skip_element();
    const auto row_index = static_cast<std::uint32_t>(index);
    if (info.height || info.hidden || info.style) sheet_.rows[row_index] = info;
    note_row_digits(row_index);

    // Cells named with the row's prefix are looked for first.
    std::array<char, 64> cell_name_bytes{};
    const std::string_view prefix = name_prefix(e.name);
    std::string_view cell_name;
    if (prefix.size() < cell_name_bytes.size()) {
      std::copy(prefix.begin(), prefix.end(), cell_name_bytes.begin());
      cell_name_bytes[prefix.size()] = 'c';
      cell_name = std::string_view(cell_name_bytes.data(), prefix.size() + 1);
    }
    bool holds_cells = false;
    std::uint32_t cell_elements = 0;
    std::uint32_t next_column = 0;
    const auto read_child = [&](const XmlEvent& child, bool child_empty) {
      if (local_name(child.name) != "c") return child_empty || skip_element();
      holds_cells = true;
      ++cell_elements;
      return read_cell(child, child_empty, row_index, next_column);
    };
    const auto take_plain = [&]() -> std::optional<bool> {
      auto taken = read_plain_cell(cell_name, row_index, next_column);
      if (taken) {
        holds_cells = true;
        ++cell_elements;
      }
      return taken;
    };
    if (!empty && !read_children(read_child, take_plain)) return false;
    const std::size_t end = reader_.event().end;
    sheet_.cells.set_row_source(
        row_index, RowSource{start_tag, SourceSpan{start_tag.offset, offset32(end - row_start)}, holds_cells,
                             cell_elements});
    running = row_index + 1;
    return true;
  }

  struct PlainValue {
    std::optional<std::string_view> formula;  // of an `f` without attributes
    std::optional<std::string_view> text;     // of `v`, or of the inline string
    std::size_t end_tag_start = 0;            // of the cell's end tag
    std::size_t end = 0;                      // just past it
  };

  // What a `c` element holds, as read by either path.
  struct CellContent {
    std::size_t start = 0;  // the element's bytes in the window
    std::size_t end = 0;
    CellAttributes attributes;
    bool has_formula = false;
    bool has_value = false;
    bool has_inline = false;
    // An inline string read plainly is its bytes in the part, which stay.
    std::optional<std::string_view> plain_inline;
    FormulaKind::Tag formula_tag = FormulaKind::Tag::Normal;
    std::uint32_t formula_si = 0;
    std::optional<std::string> formula_extra;
    std::string_view formula_text;  // in the part or `formula_text_`
    std::string_view value_text;    // in the part or `value_text_`
  };

  bool cell_limit_reached() {
    if (sheet_.cells.size() < budget_.limits.cells_per_sheet) return false;
    failure_ = WorkbookError::TooLarge{limits::kCellsPerSheetWhat, budget_.limits.cells_per_sheet,
                                       sheet_.cells.size() + 1};
    return true;
  }

  // The value and formula of a cell read plainly.
  static void take_plain_value(const PlainValue& plain, bool inline_string, CellContent& content) {
    if (plain.formula) {
      content.has_formula = true;
      content.formula_text = *plain.formula;
    }
    if (plain.text) {
      if (inline_string) {
        content.has_inline = true;
        content.plain_inline = plain.text;
      } else {
        content.has_value = true;
        content.value_text = *plain.text;
      }
    }
  }

  bool read_cell(const XmlEvent& e, bool empty, std::uint32_t row_index, std::uint32_t& next_column) {
    if (cell_limit_reached()) return false;
    CellContent content;
    content.start = e.start;
    content.attributes = cell_attributes(e.attributes);
    // The cell's content is read (and checked) even when the cell is skipped.
    const auto read_child = [&](const XmlEvent& child, bool child_empty) {
      const std::string_view name = local_name(child.name);
      if (name == "f" && !content.has_formula) {
        content.has_formula = true;
        static constexpr std::array<std::string_view, 3> kFormulaNames = {"t", "si", "ref"};
        const AttributeValues<3> found = attribute_values(child.attributes, kFormulaNames);
        const auto t = raw_text(found[0]);
        if (!t || *t == "normal") {
          content.formula_tag = FormulaKind::Tag::Normal;
        } else if (*t == "shared") {
          content.formula_tag = FormulaKind::Tag::Shared;
          content.formula_si = raw_u32(found[1], 0, 0, kMaxStyleIndex).value_or(0);
          content.formula_extra = raw_text(found[2]);
        } else if (*t == "array") {
          content.formula_tag = FormulaKind::Tag::Array;
          content.formula_extra = raw_text(found[2]);
        } else {
          content.formula_tag = FormulaKind::Tag::Other;
          content.formula_extra = *t;
        }
        formula_text_.clear();
        if (!child_empty && !collect_element_text(child.start, formula_text_)) return false;
        content.formula_text = formula_text_;
      } else if (name == "v" && !content.has_value) {
        content.has_value = true;
        value_text_.clear();
        if (!child_empty && !collect_element_text(child.start, value_text_)) return false;
        content.value_text = value_text_;
      } else if (name == "is" && !content.has_inline) {
        content.has_inline = true;
        inline_text_.clear();
        if (!child_empty && !collect_element_text(child.start, inline_text_)) return false;
      } else if (!child_empty && !skip_element()) {
        return false;
      }
      return true;
    };
    if (!empty) {
      const bool inline_string = content.attributes.t == "inlineStr";
      if (const auto plain = plain_value(e.name, reader_.position(), inline_string)) {
        // The common cell: its value and formula straight from the bytes,
        // checked here as the reader would have.
        take_plain_value(*plain, inline_string, content);
        reader_.take_checked_end(plain->end_tag_start, plain->end);
        --depth_;
        open_starts_.pop_back();
      } else if (!read_children(read_child)) {
        return false;
      }
    }
    content.end = reader_.event().end;
    return store_cell(content, row_index, next_column);
  }

  // The usual `c` element, named `cell_name`, at the reader's position, read
  // whole without the reader: a start tag of ` r="..."`, ` s="..."` and
  // ` t="..."` entries (values without markup or references), empty or
  // holding what `plain_value` takes. None for anything else, nothing read.
  std::optional<bool> read_plain_cell(std::string_view cell_name, std::uint32_t row_index,
                                      std::uint32_t& next_column) {
    if (cell_name.empty() || depth_ >= velm_xmltree::max_open_elements) return std::nullopt;
    const std::size_t start = reader_.position();
    const std::string_view rest = part_.substr(start);
    const std::size_t size = rest.size();
    if (size < cell_name.size() + 2 || rest[0] != '<') return std::nullopt;
    for (std::size_t i = 0; i < cell_name.size(); ++i) {
      if (rest[1 + i] != cell_name[i]) return std::nullopt;
    }
    CellContent content;
    content.start = start;
    std::size_t at = 1 + cell_name.size();
    const std::size_t attributes_begin = at;
    bool empty = false;
    while (true) {
      if (at >= size) return std::nullopt;
      if (rest[at] == '>') break;
      if (rest[at] == '/') {
        if (at + 1 >= size || rest[at + 1] != '>') return std::nullopt;
        empty = true;
        break;
      }
      if (at + 4 > size || rest[at] != ' ' || rest[at + 2] != '=' || rest[at + 3] != '"') return std::nullopt;
      const char name = rest[at + 1];
      std::optional<std::string_view>* slot = name == 'r'   ? &content.attributes.r
                                              : name == 's' ? &content.attributes.s
                                              : name == 't' ? &content.attributes.t
                                                            : nullptr;
      if (slot == nullptr || slot->has_value()) return std::nullopt;
      const std::size_t close =
          at + 4 + velm_base::find_first_byte_of<'"', '<', '>', '&'>(rest.substr(at + 4));
      if (close >= size || rest[close] != '"') return std::nullopt;
      *slot = rest.substr(at + 4, close - at - 4);
      at = close + 1;
    }
    const std::size_t tag_end = start + at + (empty ? 2 : 1);
    XmlEvent last;
    if (empty) {
      last = XmlEvent{XmlEventKind::EmptyTag,
                      start,
                      tag_end,
                      rest.substr(1, cell_name.size()),
                      rest.substr(attributes_begin, at - attributes_begin),
                      start + attributes_begin};
    } else {
      const bool inline_string = content.attributes.t == "inlineStr";
      const auto plain = plain_value(cell_name, tag_end, inline_string);
      if (!plain) return std::nullopt;
      take_plain_value(*plain, inline_string, content);
      last = XmlEvent{XmlEventKind::EndTag,
                      plain->end_tag_start,
                      plain->end,
                      part_.substr(plain->end_tag_start + 2, cell_name.size()),
                      {},
                      0};
    }
    if (cell_limit_reached()) return false;
    reader_.take_checked_elements(last);
    content.end = last.end;
    return store_cell(content, row_index, next_column);
  }

  // The row's number as written, for `names_cell`.
  void note_row_digits(std::uint32_t row_index) {
    row_digits_for_ = row_index;
    std::uint32_t number = row_index + 1;
    std::size_t at = row_digits_.size();
    do {
      row_digits_[--at] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    row_digits_begin_ = at;
  }

  // Whether `r` is the usual name of the cell at `row_index` and `column`
  // ("C12" for the third cell of row 12), which is what `parse_a1` would
  // read from it: the usual case compared without reading it.
  [[nodiscard]] bool names_cell(std::string_view r, std::uint32_t row_index, std::uint32_t column) const {
    if (row_index != row_digits_for_) return false;
    const std::string_view digits(row_digits_.data() + row_digits_begin_,
                                  row_digits_.size() - row_digits_begin_);
    std::size_t letters = 0;
    if (column < 26) {
      letters = 1;
      if (r.empty() || r[0] != static_cast<char>('A' + column)) return false;
    } else if (column < 26 + 26 * 26) {
      letters = 2;
      if (r.size() < 2 || r[0] != static_cast<char>('A' + column / 26 - 1) ||
          r[1] != static_cast<char>('A' + column % 26)) {
        return false;
      }
    } else {
      return false;
    }
    if (r.size() != letters + digits.size()) return false;
    // A few bytes: compared in place, without a library call.
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (r[letters + i] != digits[i]) return false;
    }
    return true;
  }

  // Stores a cell read by either path.
  bool store_cell(const CellContent& content, std::uint32_t row_index, std::uint32_t& next_column) {
    const CellAttributes& attributes = content.attributes;
    CellKey key{row_index, next_column};
    if (attributes.r) {
      if (!names_cell(*attributes.r, row_index, next_column)) {
        const auto parsed = parse_a1(*attributes.r);
        if (!parsed) return true;
        key = *parsed;
      }
    } else if (next_column > kLastColumn) {
      return true;
    }
    next_column = key.col + 1;

    const std::uint32_t style = attributes.s ? raw_u32(attributes.s, 0, 0, kMaxStyleIndex).value_or(0) : 0;
    std::string type_decoded;
    std::string_view type = "n";
    if (attributes.t) {
      type = *attributes.t;
      if (type.find('&') != std::string_view::npos) {
        type_decoded = decoded(type).value_or("");
        type = type_decoded;
      }
    }
    const std::optional<std::string_view>& plain_inline = content.plain_inline;
    // A text interned later is stored empty first and given its pool
    // position when its turn comes (positions follow the cells' order).
    const bool later = plain_inline && type == "inlineStr" && plain_inline->size() <= kMaxInternedTextBytes;
    if (!later && plain_inline) inline_text_.assign(*plain_inline);
    const StoredValue value =
        later ? StoredValue::empty()
              : cell_value(type, content.has_value, content.has_inline, content.value_text);
    std::optional<CellStore::FormulaView> formula;
    if (content.has_formula) {
      formula = CellStore::FormulaView{
          content.formula_text, content.formula_tag, content.formula_si,
          content.formula_extra ? std::optional<std::string_view>(*content.formula_extra) : std::nullopt};
    }
    if (prefault_ != nullptr && sheet_.cells.spare_room().second < kLargestRunGrowth) {
      // The store may move with this cell: its pages' helper stops first.
      prefault_->reset();
      prefault_ = nullptr;
    }
    // A cell waiting for its text must not be replaced before it gets it.
    if (pending_count_ != 0 && !(last_key_ < key)) intern_pending(0);
    last_key_ = key;
    const std::size_t start = content.start;
    const SourceSpan source{offset32(in_part(start)), offset32(content.end - start)};
    // Whether a cell was there already (what it was matters not).
    bool replaced = false;
    if (formula || !sheet_.cells.append_plain(key, value, style, source))
      replaced = sheet_.cells.put_view(key, value, formula ? &*formula : nullptr, style, source).has_value();
    if (later) {
      pending_[(pending_first_ + pending_count_) % kTextsAhead] =
          PendingText{key, *plain_inline, pool_.index.hash_ahead(*plain_inline)};
      ++pending_count_;
      intern_pending(kTextsAhead - 1);
    }
    if (!replaced) {
      if (auto spent = budget_.spend_cells(1); !spent) {
        failure_ = spent.error();
        return false;
      }
    }
    return true;
  }

  // `<v>text</v></c>`, `<f>formula</f></c>`, `<f>formula</f><v>text</v></c>`,
  // or `<is><t>text</t></is></c>` for an inline string (with the cell's
  // prefix), right at `at`, each text without markup, references or line
  // ends to normalise and under the collected-text limit: what the reader
  // and `collect_element_text` would make of it, found without them.
  std::optional<PlainValue> plain_value(std::string_view cell_name, std::size_t at,
                                        bool inline_string) const {
    const std::string_view prefix = cell_name.substr(0, cell_name.size() - 1);
    std::string_view rest = part_.substr(at);
    // Whether `rest` holds `what` at `at` (compared a byte at a time: these
    // are a few bytes, too short to pay for a library call).
    const auto holds = [&rest](std::size_t at, std::string_view what) {
      for (std::size_t i = 0; i < what.size(); ++i) {
        if (rest[at + i] != what[i]) return false;
      }
      return true;
    };
    // Takes the tag when it is there; leaves `rest` as it was when not.
    const auto take_tag = [&rest, prefix, &holds](std::string_view open, std::string_view name) {
      const std::size_t length = open.size() + prefix.size() + name.size() + 1;
      if (rest.size() < length || !holds(0, open) || !holds(open.size(), prefix) ||
          !holds(open.size() + prefix.size(), name) || rest[length - 1] != '>') {
        return false;
      }
      rest.remove_prefix(length);
      return true;
    };
    const auto take_text = [&rest](std::optional<std::string_view>& out) {
      const std::size_t stop = velm_base::find_first_byte_of<'<', '&', '\r'>(rest);
      if (stop == rest.size() || rest[stop] != '<') return false;
      const std::string_view text = rest.substr(0, stop);
      if (text.size() >= limits::kCollectedTextBytes) return false;
      rest.remove_prefix(text.size());
      out = text;
      return true;
    };
    PlainValue plain;
    if (prefix.empty()) {
      // The usual names, without a prefix: each tag compared whole.
      const auto take = [&rest](const auto& literal) {
        constexpr std::size_t length = sizeof(literal) - 1;
        if (rest.size() < length || std::memcmp(rest.data(), literal, length) != 0) return false;
        rest.remove_prefix(length);
        return true;
      };
      if (inline_string) {
        if (!take("<is><t>") || !take_text(plain.text) || !take("</t></is>")) return std::nullopt;
      } else {
        if (take("<f>") && (!take_text(plain.formula) || !take("</f>"))) return std::nullopt;
        if (take("<v>")) {
          if (!take_text(plain.text) || !take("</v>")) return std::nullopt;
        } else if (!plain.formula) {
          return std::nullopt;
        }
      }
      plain.end_tag_start = static_cast<std::size_t>(rest.data() - part_.data());
      if (!take("</c>")) return std::nullopt;
      plain.end = static_cast<std::size_t>(rest.data() - part_.data());
      return plain;
    }
    if (inline_string) {
      if (!take_tag("<", "is") || !take_tag("<", "t") || !take_text(plain.text) || !take_tag("</", "t") ||
          !take_tag("</", "is")) {
        return std::nullopt;
      }
    } else {
      if (take_tag("<", "f") && (!take_text(plain.formula) || !take_tag("</", "f"))) return std::nullopt;
      if (take_tag("<", "v")) {
        if (!take_text(plain.text) || !take_tag("</", "v")) return std::nullopt;
      } else if (!plain.formula) {
        return std::nullopt;
      }
    }
    plain.end_tag_start = static_cast<std::size_t>(rest.data() - part_.data());
    if (!take_tag("</", "c")) return std::nullopt;
    plain.end = static_cast<std::size_t>(rest.data() - part_.data());
    return plain;
  }

  // Interns the waiting texts, oldest first, until `keep` wait.
  void intern_pending(std::size_t keep) {
    while (pending_count_ > keep) {
      const PendingText& text = pending_[pending_first_];
      const auto index = intern_text(pool_, text.text, text.hash);
      sheet_.cells.set_value(text.key, index ? StoredValue::shared_string(*index) : StoredValue::empty());
      pending_first_ = (pending_first_ + 1) % kTextsAhead;
      --pending_count_;
    }
  }

  StoredValue cell_value(std::string_view type, bool has_value, bool has_inline, std::string_view text) {
    if (type == "inlineStr") {
      if (!has_inline) return StoredValue::empty();
      intern_pending(0);
      const auto index = intern_text(pool_, inline_text_);
      return index ? StoredValue::shared_string(*index) : StoredValue::empty();
    }
    if (!has_value) return StoredValue::empty();
    if (type == "b") {
      // "false" is what some writers put for FALSE; everything else but "0" is TRUE.
      const auto trimmed = trim_xml_space(text);
      return StoredValue::boolean(!(trimmed == "0" || trimmed == "false"));
    }
    if (type == "e") return StoredValue::err(std::string(text));
    if (type == "s") {
      const auto index = velm_base::parse_unsigned<std::uint32_t>(trim_xml_space(text));
      if (!index || *index >= pool_.sst_count) return StoredValue::empty();
      return StoredValue::shared_string(*index);
    }
    if (type == "str") {
      intern_pending(0);
      const auto index = intern_text(pool_, text);
      return index ? StoredValue::shared_string(*index) : StoredValue::empty();
    }
    if (type == "d") {
      // An ISO 8601 date becomes its day serial, as dates are stored everywhere else.
      const auto serial = iso8601_serial(trim_xml_space(text));
      return serial ? StoredValue::num(*serial) : number_value(text);
    }
    return number_value(text);
  }

  std::string_view part_;
  std::string_view part_name_;
  Worksheet& sheet_;
  StringPool& pool_;
  LoadBudget& budget_;
  velm_base::PrefaultAhead* prefault_;
  StreamedPart* streamed_;
  PullReader reader_;
  std::size_t depth_ = 0;
  std::size_t rows_depth_ = 0;  // inside `sheetData`, while its rows are read
  std::vector<std::size_t> open_starts_;
  WorkbookError failure_ = WorkbookError::NotAWorkbook{};
  std::string formula_text_;
  std::string value_text_;
  std::string inline_text_;
  struct Frame {
    std::size_t out_start;  // where the element's text began in the collected text
    bool holds_elements;
    std::vector<std::pair<std::size_t, std::size_t>> blank_spans;  // before its first child element
  };
  std::vector<Frame> frames_;
  // Inline strings whose pool positions are still to be found: each text's
  // slot in the pool's index is fetched from memory while the next cells
  // are read (a load of many texts otherwise waits on a cache miss each).
  static constexpr std::size_t kTextsAhead = 8;
  struct PendingText {
    CellKey key;
    std::string_view text;
    TextIndex::Hash hash;
  };
  std::array<PendingText, kTextsAhead> pending_{};
  std::size_t pending_first_ = 0;
  std::size_t pending_count_ = 0;
  CellKey last_key_{0, 0};
  // The number of the row being read, as written, right-aligned.
  std::array<char, 10> row_digits_{};
  std::size_t row_digits_begin_ = 0;
  std::uint32_t row_digits_for_ = kRowCount;  // none yet
};

}  // namespace

std::expected<SheetDataSpan, WorkbookError> read_sheet_data(std::string_view part, std::string_view part_name,
                                                            Worksheet& sheet, StringPool& pool,
                                                            LoadBudget& budget,
                                                            velm_base::PrefaultAhead* prefault,
                                                            StreamedPart* streamed) {
  SheetDataReader reader(part, part_name, sheet, pool, budget, prefault, streamed);
  return reader.run();
}

namespace {

// Where the last end tag of a row in `text` ends: "</row>" or a prefixed
// "</x:row>".
std::optional<std::size_t> last_row_end(std::string_view text) {
  constexpr std::string_view kTail = "row>";
  std::size_t at = text.size();
  while (at >= kTail.size()) {
    const std::size_t found = text.rfind(kTail, at - kTail.size());
    if (found == std::string_view::npos) return std::nullopt;
    if (found >= 2 && text[found - 1] == '/' && text[found - 2] == '<') return found + kTail.size();
    if (found >= 1 && text[found - 1] == ':') {
      // A prefix is a few name characters after "</".
      const std::size_t open = text.rfind('<', found);
      if (open != std::string_view::npos && found - open < 64 && text[open + 1] == '/') {
        return found + kTail.size();
      }
    }
    if (found == 0) return std::nullopt;
    at = found + kTail.size() - 1;
  }
  return std::nullopt;
}

// A window is grown this far at most to hold one row.
constexpr std::size_t kLargestWindow = std::size_t{64} << 20;

}  // namespace

bool fill_window(StreamedPart& part, std::size_t from) {
  while (true) {
    if (!part.stream.finished()) {
      if (part.buffer.size() - part.filled < part.chunk) {
        const std::size_t grown = std::max(part.buffer.size() * 2, part.filled + part.chunk);
        if (grown > kLargestWindow) return false;
        part.buffer.resize(grown);
      }
      const auto got = part.stream.read(
          std::span<char>(part.buffer.data() + part.filled, part.buffer.size() - part.filled));
      if (!got) return false;
      part.filled += *got;
    }
    if (part.stream.finished()) {
      part.window = part.filled;
      return true;
    }
    const std::string_view fresh = std::string_view(part.buffer).substr(from, part.filled - from);
    if (const auto cut = last_row_end(fresh)) {
      part.window = from + *cut;
      return true;
    }
  }
}

}  // namespace zuzi_dez::xlsx
