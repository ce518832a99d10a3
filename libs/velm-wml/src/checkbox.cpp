// Recognition of the two check-box forms in a paragraph. Inside these shapes
// names are matched by local name only, whatever the prefix.

#include <velm_base/hex.hpp>
#include <velm_wml/check_boxes.hpp>
#include <velm_xmltree/space.hpp>

#include "access.hpp"
#include "checkbox_shape.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;
using detail::child_element;
using detail::children_of;
using detail::local_of;

namespace detail {

bool local_is(const XmlTree& tree, NodeId node, std::string_view local) {
  return detail::tag_local(tree, node) == local;
}

// Looks at direct children only and returns the first match in document order.
std::optional<NodeId> child_by_local_name(const XmlTree& tree, NodeId node, std::string_view local) {
  for (const auto& child : children_of(tree, node)) {
    const auto element = child_element(child);
    if (element && local_is(tree, *element, local)) return element;
  }
  return std::nullopt;
}

// Accepts a run with a single child, or with rPr followed by one other element. Text children
// count towards the size, so stray text or a second content element gives none. A run holding only
// rPr returns that rPr, so callers must still check the name of what they get.
std::optional<NodeId> run_content_child(const XmlTree& tree, NodeId run) {
  const auto& children = children_of(tree, run);
  if (children.size() == 1) return child_element(children[0]);
  if (children.size() == 2) {
    const auto first = child_element(children[0]);
    const auto second = child_element(children[1]);
    if (first && second && local_is(tree, *first, "rPr")) return second;
  }
  return std::nullopt;
}

// Appends the bookmark elements found from the given index on and returns the index of the first
// child that is something else, text included. That index equals the number of children when the
// list runs out, so check it before use.
std::size_t collect_field_markers(const XmlTree& tree, std::span<const xt::XmlChild> children,
                                  std::size_t from, std::vector<NodeId>& markers) {
  std::size_t index = from;
  for (; index < children.size(); ++index) {
    const auto element = child_element(children[index]);
    if (!element) break;
    const auto local = detail::tag_local(tree, *element);
    if (local != "bookmarkStart" && local != "bookmarkEnd") break;
    markers.push_back(*element);
  }
  return index;
}

// The val attribute of an on/off element as ECMA-376 reads it: absent means
// on; "1", "true", "on" are on and "0", "false", "off" off; anything else is
// unreadable.
std::optional<bool> val_bit(const XmlTree& tree, NodeId node) {
  auto view = xt::element_view(tree, node);
  if (!view) return std::nullopt;
  // Tells an absent val, which means on, from one that is present but cannot be read, which gives
  // none; attr_value alone returns nothing in both cases.
  bool found = false;
  for (const auto& [name, raw] : view->attrs) {
    // A namespace declaration such as xmlns:val has the local name val too and must not pass for
    // the attribute.
    if (name.starts_with("xmlns")) continue;
    if (local_of(name) == "val") {
      found = true;
      break;
    }
  }
  if (!found) return true;
  auto value = xt::attr_value(*view, "val");
  if (!value) return std::nullopt;
  return parse_on_off(*value);
}

// Reads val as a hexadecimal character code with an optional leading plus sign: "2612" runs
// through 0x2, 0x26 and 0x261 to 0x2612, the ballot box with X. An absent or empty value, or any
// character that is not a hex digit, gives none.
std::optional<char32_t> val_char(const XmlTree& tree, NodeId node) {
  auto view = xt::element_view(tree, node);
  if (!view) return std::nullopt;
  auto value = xt::attr_value(*view, "val");
  if (!value) return std::nullopt;
  std::string_view text = *value;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t code = 0;
  for (const char c : text) {
    const int digit = velm_base::hex_digit_value(c);
    if (digit < 0) return std::nullopt;
    code = code * 16 + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so code is at most 32 bits wide before the next multiplication by
    // 16 and a long value cannot wrap around to a valid one. Leading zeros do no harm.
    if (code > 0xFFFFFFFFull) return std::nullopt;
  }
  // Values above the last Unicode code point and the surrogates D800 to DFFF are not characters.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(code);
}

// Runs without a t are passed over, and only runs directly inside the content are searched, so a
// glyph in a deeper element is not found.
std::optional<NodeId> sdt_glyph_text_node(const XmlTree& tree, NodeId sdt_content) {
  for (const auto& child : children_of(tree, sdt_content)) {
    const auto element = child_element(child);
    if (!element || !local_is(tree, *element, "r")) continue;
    if (auto text = child_by_local_name(tree, *element, "t")) return text;
  }
  return std::nullopt;
}

}  // namespace detail

namespace {

// The field character must be the run's only content besides rPr; a run that also holds the
// instruction does not match.
bool is_field_char(const XmlTree& tree, const xt::XmlChild& child, std::string_view type) {
  const auto run = child_element(child);
  if (!run || !detail::local_is(tree, *run, "r")) return false;
  const auto content = detail::run_content_child(tree, *run);
  if (!content || detail::tag_local(tree, *content) != "fldChar") return false;
  auto view = xt::element_view(tree, *content);
  if (!view) return false;
  auto field_type = xt::attr_value(*view, "fldCharType");
  return field_type && *field_type == type;
}

}  // namespace

// Matches a begin run, the FORMCHECKBOX instruction run and an end run, with nothing but bookmarks
// between them. The returned index is that of the end run: with begin at 3, a bookmark at 4, the
// instruction at 5, a bookmark at 6 and the end at 7 it is 7, and runs holds all five nodes in
// order.
std::optional<FormCheckboxMatch> match_form_checkbox(const XmlTree& tree,
                                                     std::span<const xt::XmlChild> children,
                                                     std::size_t index) {
  if (index >= children.size() || !is_field_char(tree, children[index], "begin")) return std::nullopt;
  // Both dereferences here rely on is_field_char having just found the run and its content child.
  const NodeId begin_run = *child_element(children[index]);
  const NodeId field_char = *detail::run_content_child(tree, begin_run);
  const auto& field_children = children_of(tree, field_char);
  if (field_children.size() != 1) return std::nullopt;
  const auto ff_data = child_element(field_children[0]);
  if (!ff_data || !detail::local_is(tree, *ff_data, "ffData")) return std::nullopt;
  const auto checkbox = detail::child_by_local_name(tree, *ff_data, "checkBox");
  if (!checkbox) return std::nullopt;

  FormCheckbox result;
  result.checkbox = *checkbox;
  std::optional<bool> state;
  if (auto def = detail::child_by_local_name(tree, *checkbox, "default")) state = detail::val_bit(tree, *def);
  if (auto checked = detail::child_by_local_name(tree, *checkbox, "checked")) {
    result.checked_node = checked;
    // A readable checked overrides the default, so default 1 with checked 0 is unchecked. An
    // unreadable one leaves the default in force, though checked_node still points to it. With
    // neither, the box is unchecked.
    if (auto value = detail::val_bit(tree, *checked)) state = value;
  }
  result.checked = state.value_or(false);
  result.initial_checked = result.checked;

  result.runs.push_back(begin_run);
  const std::size_t j = detail::collect_field_markers(tree, children, index + 1, result.runs);
  if (j >= children.size()) return std::nullopt;
  const auto instr_run = child_element(children[j]);
  if (!instr_run || !detail::local_is(tree, *instr_run, "r")) return std::nullopt;
  const auto instr = detail::run_content_child(tree, *instr_run);
  if (!instr || !detail::local_is(tree, *instr, "instrText")) return std::nullopt;
  const auto instruction = element_text(tree, *instr);
  // The comparison is exact apart from surrounding space: " FORMCHECKBOX " matches, but lower
  // case, further words or an instruction split over several runs do not.
  if (!instruction || velm_xmltree::trim_xml_space(*instruction) != "FORMCHECKBOX") return std::nullopt;
  result.runs.push_back(*instr_run);

  const std::size_t k = detail::collect_field_markers(tree, children, j + 1, result.runs);
  // A separate field character or a result run also stops the marker scan and then fails here, so
  // a field that has a result part is not matched.
  if (k >= children.size() || !is_field_char(tree, children[k], "end")) return std::nullopt;
  result.runs.push_back(*child_element(children[k]));
  return FormCheckboxMatch{std::move(result), k};
}

// Every part is required except the glyph text: a readable checked state, valid characters for
// both states and an sdtContent. Unlike the form field, an unreadable checked value gives no
// match, as there is no default to fall back on.
std::optional<SdtCheckbox> match_sdt_checkbox(const XmlTree& tree, NodeId sdt) {
  const auto sdt_pr = detail::child_by_local_name(tree, sdt, "sdtPr");
  if (!sdt_pr) return std::nullopt;
  const auto checkbox = detail::child_by_local_name(tree, *sdt_pr, "checkbox");
  if (!checkbox) return std::nullopt;
  const auto checked = detail::child_by_local_name(tree, *checkbox, "checked");
  if (!checked) return std::nullopt;
  const auto state = detail::val_bit(tree, *checked);
  if (!state) return std::nullopt;
  const auto checked_state = detail::child_by_local_name(tree, *checkbox, "checkedState");
  const auto unchecked_state = detail::child_by_local_name(tree, *checkbox, "uncheckedState");
  if (!checked_state || !unchecked_state) return std::nullopt;
  const auto checked_char = detail::val_char(tree, *checked_state);
  const auto unchecked_char = detail::val_char(tree, *unchecked_state);
  if (!checked_char || !unchecked_char) return std::nullopt;
  const auto content = detail::child_by_local_name(tree, sdt, "sdtContent");
  if (!content) return std::nullopt;

  SdtCheckbox result;
  result.glyph_text = detail::sdt_glyph_text_node(tree, *content);
  result.checked_char = *checked_char;
  result.unchecked_char = *unchecked_char;
  result.sdt = sdt;
  result.checked_node = *checked;
  result.checked = *state;
  result.initial_checked = *state;
  return result;
}

}  // namespace velm_wml

namespace velm_wml {

// Looks inside hyperlinks, however deeply nested, and stops at the first check box; other kinds of
// inline item are not opened.
bool holds_check_box(const std::vector<std::pair<std::uint32_t, WmlInline>>& items) {
  for (const auto& [order, item] : items) {
    if (std::holds_alternative<FormCheckbox>(item) || std::holds_alternative<SdtCheckbox>(item)) return true;
    if (const auto* link = std::get_if<WmlHyperlink>(&item)) {
      if (holds_check_box(link->items)) return true;
    }
  }
  return false;
}

}  // namespace velm_wml
