#pragma once
// One list of typed children for each property record (run, paragraph,
// section, table, row and cell properties): each field names its child
// element, the member it fills and the form of its value. The reader finds a
// child's field by its local name and the writer writes each set field, so
// reader and writer cannot disagree on a record's children.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>
#include <velm_wml/serialize.hpp>

#include "access.hpp"
#include "attr_fields.hpp"
#include "merge.hpp"
#include "property_walk.hpp"

namespace velm_wml::detail {

// A child entered for reading.
struct ChildRead {
  WmlReader& ctx;
  NodeId node;
  EnteredElement& entered;
};

// Where a field writes its child.
struct ChildWrite {
  const XmlTree& tree;
  std::string_view prefix;
  std::string& out;
};

template <class Record, class Kind>
struct ChildField {
  Kind kind{};
  std::string_view name;  // the child's local name
  std::string_view attr;  // a text child: the attribute that holds its value
  // Fills the record from the child; false keeps the child as it is.
  bool (*read)(const ChildField&, Record&, ChildRead&) = nullptr;
  bool (*is_set)(const Record&) = nullptr;
  // Writes the child; nothing when the field is not set.
  void (*write)(const ChildField&, const Record&, const ChildWrite&) = nullptr;
  // Whether a writer adds the child when the source did not have it.
  bool inserted = true;
};

template <auto Member>
using RecordOf = typename MemberTraits<decltype(Member)>::RecordType;
template <auto Member>
using ValueOf = typename MemberTraits<decltype(Member)>::ValueType;
template <auto Member, class Kind>
using FieldOf = ChildField<RecordOf<Member>, Kind>;

template <auto Member>
bool member_set(const RecordOf<Member>& record) {
  return (record.*Member).has_value();
}

// ---------------------------------------------------------------------------
// Value forms

// A required attribute (`attr`, normally "val") and nothing else.
template <auto Member, class Kind>
bool read_text(const FieldOf<Member, Kind>& field, RecordOf<Member>& record, ChildRead& child) {
  auto& value = record.*Member;
  if (value) return false;
  value = take_required_val(child.entered, field.attr);
  return value.has_value();
}
// The text a value was read from (a colour, a keyword), or the text itself.
inline const std::string& text_of(const std::string& text) noexcept { return text; }
template <class Typed>
const std::string& text_of(const Typed& value) noexcept {
  return value.text();
}
template <auto Member, class Kind>
void write_text(const FieldOf<Member, Kind>& field, const RecordOf<Member>& record, const ChildWrite& to) {
  if (const auto& value = record.*Member)
    write_empty_element(to.prefix, field.name, {{attr_name(to.prefix, field.attr), text_of(*value)}}, to.out);
}

// Takes a child's optional "val"; false when it carries anything else.
inline bool take_only_val(ChildRead& child, std::optional<std::string>& text) {
  text = take_w(child.entered.rest, "val");
  return !has_leftover(child.entered.rest);
}

// A flag kept as text: an absent value is the empty text, written back
// without the attribute.
template <auto Member, class Kind>
bool read_flag(const FieldOf<Member, Kind>&, RecordOf<Member>& record, ChildRead& child) {
  auto& value = record.*Member;
  std::optional<std::string> text;
  if (value || !take_only_val(child, text)) return false;
  value = text.value_or("");
  return true;
}
template <auto Member, class Kind>
void write_flag(const FieldOf<Member, Kind>& field, const RecordOf<Member>& record, const ChildWrite& to) {
  if (const auto& value = record.*Member) write_val_element(to.prefix, field.name, text_of(*value), to.out);
}

// An on/off toggle: an absent value is on.
template <auto Member, class Kind>
bool read_toggle(const FieldOf<Member, Kind>&, RecordOf<Member>& record, ChildRead& child) {
  auto& value = record.*Member;
  std::optional<std::string> text;
  if (value || !take_only_val(child, text)) return false;
  value = text ? parse_on_off(*text) : std::optional<bool>(true);
  return value.has_value();
}
template <auto Member, class Kind>
void write_toggle(const FieldOf<Member, Kind>& field, const RecordOf<Member>& record, const ChildWrite& to) {
  if (const auto& value = record.*Member) write_on_off(to.prefix, field.name, *value, to.out);
}

// A record of attributes only, read and written by its attribute list.
template <auto Member, const auto& Attrs, class Kind>
bool read_attrs(const FieldOf<Member, Kind>&, RecordOf<Member>& record, ChildRead& child) {
  auto& value = record.*Member;
  if (value) return false;
  value = take_attr_record(child.entered.rest, Attrs);
  return value.has_value();
}
template <auto Member, const auto& Attrs, class Kind>
void write_attrs(const FieldOf<Member, Kind>& field, const RecordOf<Member>& record, const ChildWrite& to) {
  if (const auto& value = record.*Member) write_attr_element(to.prefix, field.name, *value, Attrs, to.out);
}

// A child with children of its own, read and written by the given functions.
template <class Value>
using GroupRead = std::optional<Value> (*)(ChildRead&);
template <class Value>
using GroupWrite = void (*)(const Value&, std::string_view name, const ChildWrite&);

template <auto Member, GroupRead<ValueOf<Member>> Read, class Kind>
bool read_group(const FieldOf<Member, Kind>&, RecordOf<Member>& record, ChildRead& child) {
  auto& value = record.*Member;
  if (value) return false;
  value = Read(child);
  return value.has_value();
}
template <auto Member, GroupWrite<ValueOf<Member>> Write, class Kind>
void write_group(const FieldOf<Member, Kind>& field, const RecordOf<Member>& record, const ChildWrite& to) {
  if (const auto& value = record.*Member) Write(*value, field.name, to);
}

// ---------------------------------------------------------------------------
// Field makers

template <auto Member, class Kind>
constexpr FieldOf<Member, Kind> member_field(Kind kind, std::string_view name, std::string_view attr,
                                             decltype(FieldOf<Member, Kind>::read) read,
                                             decltype(FieldOf<Member, Kind>::write) write) {
  return {kind, name, attr, read, &member_set<Member>, write};
}

template <auto Member, class Kind>
constexpr FieldOf<Member, Kind> text_field(Kind kind, std::string_view name, std::string_view attr = "val") {
  return member_field<Member>(kind, name, attr, &read_text<Member, Kind>, &write_text<Member, Kind>);
}

template <auto Member, class Kind>
constexpr FieldOf<Member, Kind> flag_field(Kind kind, std::string_view name) {
  return member_field<Member>(kind, name, {}, &read_flag<Member, Kind>, &write_flag<Member, Kind>);
}

template <auto Member, class Kind>
constexpr FieldOf<Member, Kind> toggle_field(Kind kind, std::string_view name) {
  return member_field<Member>(kind, name, {}, &read_toggle<Member, Kind>, &write_toggle<Member, Kind>);
}

template <auto Member, const auto& Attrs, class Kind>
constexpr FieldOf<Member, Kind> attrs_field(Kind kind, std::string_view name) {
  return member_field<Member>(kind, name, {}, &read_attrs<Member, Attrs, Kind>,
                              &write_attrs<Member, Attrs, Kind>);
}

template <auto Member, GroupRead<ValueOf<Member>> Read, GroupWrite<ValueOf<Member>> Write, class Kind>
constexpr FieldOf<Member, Kind> group_field(Kind kind, std::string_view name) {
  return member_field<Member>(kind, name, {}, &read_group<Member, Read, Kind>,
                              &write_group<Member, Write, Kind>);
}

// A field the writer rewrites where the source had it but never adds.
template <class Record, class Kind>
constexpr ChildField<Record, Kind> never_inserted(ChildField<Record, Kind> field) {
  field.inserted = false;
  return field;
}

// Shared group readers and writers: border groups and cell margins.
std::optional<WmlBorderGroup> read_border_group_child(ChildRead& child);
void write_border_group_child(const WmlBorderGroup& group, std::string_view name, const ChildWrite& to);
std::optional<WmlMargins> read_margins_child(ChildRead& child);
void write_margins_child(const WmlMargins& margins, std::string_view name, const ChildWrite& to);

// Paragraph groups: numbering, tab stops and borders.
void write_num_pr_child(const WmlNumPr& num_pr, std::string_view name, const ChildWrite& to);
void write_tabs_child(const std::vector<WmlTabStop>& tabs, std::string_view name, const ChildWrite& to);
void write_para_borders_child(const WmlParaBorders& borders, std::string_view name, const ChildWrite& to);

// ---------------------------------------------------------------------------
// Reading and writing a record by its field list

template <class Record, class Kind>
std::string_view field_name(std::span<const ChildField<Record, Kind>> fields, Kind kind) {
  for (const auto& field : fields) {
    if (field.kind == kind) return field.name;
  }
  return {};
}

// The typed children of a property element; the others are kept.
template <class Record, class Kind>
void read_fields(WmlReader& ctx, NodeId node, Record& record,
                 std::span<const ChildField<Record, Kind>> fields) {
  walk_property_children<Kind>(ctx, node, record,
                               [&](NodeId child, EnteredElement& entered) -> std::optional<Kind> {
                                 for (const auto& field : fields) {
                                   if (field.name != entered.local) continue;
                                   ChildRead read{ctx, child, entered};
                                   if (!field.read(field, record, read)) return std::nullopt;
                                   return field.kind;
                                 }
                                 return std::nullopt;
                               });
}

// A property record read from its element: typed children by the field
// list, the others kept.
template <class Record, class Kind>
Record read_record(WmlReader& ctx, NodeId node, ResolvedElement rest,
                   std::span<const ChildField<Record, Kind>> fields) {
  Record record;
  record.rest = std::move(rest);
  record.node = node;
  read_fields(ctx, node, record, fields);
  return record;
}

// Writes a property record by the canonical merge.
template <class Record, class Kind>
void write_fields(const XmlTree& tree, const Record& record, std::string_view fallback_name, RankFn rank,
                  std::string_view (*kind_name)(Kind), std::span<const ChildField<Record, Kind>> fields,
                  std::string& out) {
  constexpr std::size_t kMostFields = 16;
  std::array<Kind, kMostFields> all{};
  std::array<Kind, kMostFields> inserted{};
  std::size_t all_count = 0;
  std::size_t inserted_count = 0;
  for (const auto& field : fields) {
    if (all_count == kMostFields)
      velm_base::fatal("a property record lists more fields than the writer holds");
    all[all_count++] = field.kind;
    if (field.inserted) inserted[inserted_count++] = field.kind;
  }
  const auto field_of = [fields](Kind kind) -> const ChildField<Record, Kind>* {
    for (const auto& field : fields) {
      if (field.kind == kind) return &field;
    }
    return nullptr;
  };
  write_property_record<Kind>(
      tree, record, fallback_name, rank, kind_name, std::span<const Kind>(all.data(), all_count),
      std::span<const Kind>(inserted.data(), inserted_count),
      [&](Kind kind) {
        const auto* field = field_of(kind);
        return field && field->is_set(record);
      },
      [&](Kind kind, std::string_view prefix, std::string& sink) {
        if (const auto* field = field_of(kind)) field->write(*field, record, ChildWrite{tree, prefix, sink});
      },
      out);
}

// The field lists, in each record's kind order.
std::span<const ChildField<WmlRPr, RPrKind>> rpr_fields();
std::span<const ChildField<WmlPPr, PPrKind>> ppr_fields();
std::span<const ChildField<WmlSection, SectPrKind>> sect_pr_fields();
std::span<const ChildField<WmlTblPr, TblPrKind>> tbl_pr_fields();
std::span<const ChildField<WmlTrPr, TrPrKind>> tr_pr_fields();
std::span<const ChildField<WmlTcPr, TcPrKind>> tc_pr_fields();

}  // namespace velm_wml::detail
