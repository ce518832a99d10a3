/*
 * Maps XML attributes to record members through constant tables, where each row pairs an attribute
 * name with a pointer to a member or with a pair of accessor functions. The two readers walk a
 * table and call set on each row, and write_attr_element walks the same table and calls get.
 * take_attr_record is strict and gives up on an element with something unlisted, while
 * read_attr_record ignores it. A new attribute therefore needs a member and a row, and the place
 * of the row decides where it appears in the output.
 */
#pragma once
// One list of attributes for each record that holds only attributes, in the
// order the writer puts them (schema order): the reader takes each by name
// and the writer writes them in list order, so reader and writer cannot
// disagree on a record's attributes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_wml/model.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/node.hpp>

#include "access.hpp"
#include "merge.hpp"

namespace velm_wml::detail {

// An attribute kept as its text, or one whose number or colour the model
// reads.
template <class Record>
struct AttrField {
  // The type of the member pointer picks the constructor. Each one fills a single form and leaves
  // the pointers of the others null, and set and get rely on that to find the form.
  constexpr AttrField(std::string_view field_name, std::optional<std::string> Record::*member)
      : name(field_name), text(member) {}
  constexpr AttrField(std::string_view field_name, std::optional<WmlMeasure> Record::*member)
      : name(field_name), measure(member) {}
  constexpr AttrField(std::string_view field_name, std::optional<WmlColour> Record::*member)
      : name(field_name), colour(member) {}
  // A keyword (`WmlKeyword`): read and written through the two functions
  // `keyword_attr` makes for its member.
  using KeywordSet = void (*)(Record&, std::optional<std::string>);
  using KeywordGet = const std::string* (*)(const Record&);
  constexpr AttrField(std::string_view field_name, KeywordSet set_keyword, KeywordGet get_keyword)
      : name(field_name), keyword_set(set_keyword), keyword_get(get_keyword) {}

  // A view, so the characters must outlive the field; the tables below pass string literals.
  std::string_view name;
  std::optional<std::string> Record::*text = nullptr;
  std::optional<WmlMeasure> Record::*measure = nullptr;
  std::optional<WmlColour> Record::*colour = nullptr;
  KeywordSet keyword_set = nullptr;
  KeywordGet keyword_get = nullptr;

  // No value clears the member, whatever its form. The colour form is the last branch and is not
  // tested for, so a new form needs its own branch before it, or its null colour pointer would be
  // used.
  void set(Record& record, std::optional<std::string> value) const {
    if (text) {
      record.*text = std::move(value);
    } else if (keyword_set) {
      keyword_set(record, std::move(value));
    } else if (measure) {
      record.*measure = value ? std::optional(WmlMeasure::from_text(std::move(*value))) : std::nullopt;
    } else {
      record.*colour = value ? std::optional(WmlColour(std::move(*value))) : std::nullopt;
    }
  }
  // Null means the member is not set; an empty text is set and gives a pointer to an empty string.
  // The pointer refers to text owned by the record's value, so use it before the record changes or
  // goes away. The forms are tested as in set, with colour again as the untested last case.
  const std::string* get(const Record& record) const {
    if (text) return record.*text ? &*(record.*text) : nullptr;
    if (keyword_get) return keyword_get(record);
    if (measure) return record.*measure ? &(record.*measure)->text() : nullptr;
    return record.*colour ? &(record.*colour)->text() : nullptr;
  }
};

// The record and value types of an optional member.
template <class Member>
struct MemberTraits;
// Takes the record and value types apart from the type of a member pointer. The primary template
// has no definition, so a member that is not one of the two optional kinds fails to compile.
template <class Record, class Value>
struct MemberTraits<std::optional<Value> Record::*> {
  using RecordType = Record;
  using ValueType = Value;
};
// The same for a member held in a HeapOptional, so keyword_attr works with either kind of
// optional.
template <class Record, class Value>
struct MemberTraits<velm_base::HeapOptional<Value> Record::*> {
  using RecordType = Record;
  using ValueType = Value;
};
// The attribute `field_name` held in the keyword member `Member`.
template <auto Member>
constexpr auto keyword_attr(std::string_view field_name) {
  using Traits = MemberTraits<decltype(Member)>;
  using Record = typename Traits::RecordType;
  using Keyword = typename Traits::ValueType;
  // The lambdas capture nothing, since Member is a template argument, and so convert to plain
  // function pointers. That keeps the keyword's type out of AttrField, and keywords of different
  // types can stand in one table.
  return AttrField<Record>(
      field_name,
      [](Record& record, std::optional<std::string> value) {
        record.*Member = value ? std::optional(Keyword(std::move(*value))) : std::nullopt;
      },
      [](const Record& record) -> const std::string* {
        return record.*Member ? &(record.*Member)->text() : nullptr;
      });
}

inline constexpr AttrField<WmlBorder> kBorderAttrs[] = {
    {"val", &WmlBorder::val},
    {"sz", &WmlBorder::sz},
    {"space", &WmlBorder::space},
    {"color", &WmlBorder::color},
    {"themeColor", &WmlBorder::themeColor},
    {"themeTint", &WmlBorder::themeTint},
    {"themeShade", &WmlBorder::themeShade},
    {"shadow", &WmlBorder::shadow},
    {"frame", &WmlBorder::frame},
};

// The type member goes through keyword_attr because no AttrField constructor takes a pointer to a
// keyword member.
inline constexpr AttrField<WmlWidth> kWidthAttrs[] = {{"w", &WmlWidth::w},
                                                      keyword_attr<&WmlWidth::type>("type")};

inline constexpr AttrField<WmlShading> kShadingAttrs[] = {
    {"val", &WmlShading::val},
    {"color", &WmlShading::color},
    {"fill", &WmlShading::fill},
    {"themeFill", &WmlShading::themeFill},
    {"themeFillTint", &WmlShading::themeFillTint},
    {"themeFillShade", &WmlShading::themeFillShade},
};

inline constexpr AttrField<WmlRFonts> kRFontsAttrs[] = {
    {"ascii", &WmlRFonts::ascii}, {"eastAsia", &WmlRFonts::eastAsia}, {"hAnsi", &WmlRFonts::hAnsi},
    {"cs", &WmlRFonts::cs},       {"hint", &WmlRFonts::hint},
};

// Shorter than the list for WmlShading: a theme fill attribute is not known here, so a strict read
// with this list gives no record for an element that has one.
inline constexpr AttrField<WmlRunShading> kRunShadingAttrs[] = {
    {"val", &WmlRunShading::val}, {"color", &WmlRunShading::color}, {"fill", &WmlRunShading::fill}};

inline constexpr AttrField<WmlPgSz> kPgSzAttrs[] = {
    {"w", &WmlPgSz::w}, {"h", &WmlPgSz::h}, {"orient", &WmlPgSz::orient}, {"code", &WmlPgSz::code}};

inline constexpr AttrField<WmlPgMar> kPgMarAttrs[] = {
    {"top", &WmlPgMar::top},       {"right", &WmlPgMar::right},   {"bottom", &WmlPgMar::bottom},
    {"left", &WmlPgMar::left},     {"header", &WmlPgMar::header}, {"footer", &WmlPgMar::footer},
    {"gutter", &WmlPgMar::gutter},
};

inline constexpr AttrField<WmlSpacing> kSpacingAttrs[] = {
    {"beforeLines", &WmlSpacing::beforeLines},
    {"before", &WmlSpacing::before},
    {"beforeAutospacing", &WmlSpacing::beforeAutospacing},
    {"afterLines", &WmlSpacing::afterLines},
    {"after", &WmlSpacing::after},
    {"afterAutospacing", &WmlSpacing::afterAutospacing},
    {"line", &WmlSpacing::line},
    keyword_attr<&WmlSpacing::lineRule>("lineRule"),
};

// firstLine and hanging are independent rows, as are the character-based ones. When several are
// present all are kept, and choosing between them is left to the user of the record.
inline constexpr AttrField<WmlInd> kIndAttrs[] = {
    {"leftChars", &WmlInd::leftChars},           {"left", &WmlInd::left},
    {"rightChars", &WmlInd::rightChars},         {"right", &WmlInd::right},
    {"firstLineChars", &WmlInd::firstLineChars}, {"hangingChars", &WmlInd::hangingChars},
    {"firstLine", &WmlInd::firstLine},           {"hanging", &WmlInd::hanging},
};

inline constexpr AttrField<WmlTblpPr> kTblpPrAttrs[] = {
    {"leftFromText", &WmlTblpPr::leftFromText},
    {"rightFromText", &WmlTblpPr::rightFromText},
    {"bottomFromText", &WmlTblpPr::bottomFromText},
    {"vertAnchor", &WmlTblpPr::vertAnchor},
    {"horzAnchor", &WmlTblpPr::horzAnchor},
    {"tblpXSpec", &WmlTblpPr::tblpXSpec},
    {"tblpX", &WmlTblpPr::tblpX},
    {"tblpYSpec", &WmlTblpPr::tblpYSpec},
    {"tblpY", &WmlTblpPr::tblpY},
};

// val and the single flags are kept side by side as written; none is worked out from another.
inline constexpr AttrField<WmlTblLook> kTblLookAttrs[] = {
    {"val", &WmlTblLook::val},
    {"firstRow", &WmlTblLook::firstRow},
    {"lastRow", &WmlTblLook::lastRow},
    {"firstColumn", &WmlTblLook::firstColumn},
    {"lastColumn", &WmlTblLook::lastColumn},
    {"noHBand", &WmlTblLook::noHBand},
    {"noVBand", &WmlTblLook::noVBand},
};

// hRule comes before val here, unlike the other lists with a val, and the output follows that
// order.
inline constexpr AttrField<WmlTrHeight> kTrHeightAttrs[] = {keyword_attr<&WmlTrHeight::hRule>("hRule"),
                                                            {"val", &WmlTrHeight::val}};

// The record from an entered element's main-namespace attributes; none when
// any attribute or declaration is left over.
template <class Record, std::size_t N>
std::optional<Record> take_attr_record(ResolvedElement& rest, const AttrField<Record> (&fields)[N]) {
  Record record;
  for (const AttrField<Record>& field : fields) field.set(record, take_w(rest, field.name));
  // Must come after the loop: taking a listed attribute removes it from rest, so what remains is
  // what the record cannot hold. A border with val, sz and one unlisted attribute gives none, not
  // a record with two members.
  if (has_leftover(rest)) return std::nullopt;
  return record;
}

// The record from an element's attributes by local name, the rest ignored.
template <class Record, std::size_t N>
Record read_attr_record(const velm_xmltree::XmlElement& element, const AttrField<Record> (&fields)[N]) {
  // Does not fail: an element with none of the listed attributes gives a record with no listed
  // member set.
  Record record;
  for (const AttrField<Record>& field : fields)
    field.set(record, velm_xmltree::attr_value(element, field.name));
  return record;
}

// Appends (prefix:name, value) when the value is set.
inline void add_attr(std::vector<NewAttr>& attrs, std::string_view prefix, std::string_view name,
                     const std::optional<std::string>& value) {
  // Only an absent value is skipped; an empty text is still added as an empty attribute.
  if (value) attrs.push_back({attr_name(prefix, name), *value});
}

// Writes an empty element holding the record's attributes.
template <class Record, std::size_t N>
void write_attr_element(std::string_view prefix, std::string_view name, const Record& record,
                        const AttrField<Record> (&fields)[N], std::string& out) {
  // The tag stays open until the closing "/>" below, so only attributes may be appended in
  // between. A border with just val and sz set gets those two, in that order, and a record with
  // nothing set still writes the bare element.
  open_empty_element(prefix, name, out);
  for (const AttrField<Record>& field : fields) {
    if (const std::string* value = field.get(record)) append_new_attr(prefix, field.name, *value, out);
  }
  out += "/>";
}

}  // namespace velm_wml::detail
