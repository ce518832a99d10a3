// Paragraphs, hyperlinks, runs and their plain text.

#include <velm_base/number.hpp>
#include <velm_base/utf8.hpp>

#include "access.hpp"

namespace velm_wml {

using detail::child_element;
using detail::children_of;
using detail::has_leftover;
using detail::is_w;
namespace xt = velm_xmltree;

// Turns paragraph, hyperlink and run elements of the XML tree into model values, and flattens
// inline content to plain text. read_paragraph and read_hyperlink pass their children to
// read_inline, which calls read_run or read_hyperlink in turn, so links may nest. An element child
// that is not understood goes into kept with its index among all children, beside the indexed
// items, so the order between the two survives. The readers share the namespace scopes in
// WmlReader: a child is entered to resolve its name, and that scope has to be popped before
// another reader enters the same child again.
WmlHyperlink::WmlHyperlink() = default;
// Items of a link are WmlInline values, which can be links again, so these members are defined
// where both types are complete.
WmlHyperlink::WmlHyperlink(const WmlHyperlink&) = default;
WmlHyperlink::WmlHyperlink(WmlHyperlink&&) noexcept = default;
WmlHyperlink& WmlHyperlink::operator=(const WmlHyperlink&) = default;
WmlHyperlink& WmlHyperlink::operator=(WmlHyperlink&&) noexcept = default;
WmlHyperlink::~WmlHyperlink() = default;

// Matching is exact and case-sensitive: "True" or an empty string gives no value, which callers
// can tell apart from a readable false.
std::optional<bool> parse_on_off(std::string_view text) {
  if (text == "1" || text == "true" || text == "on") return true;
  if (text == "0" || text == "false" || text == "off") return false;
  return std::nullopt;
}

// Succeeds only if the children are all of kind Text. Otherwise it returns nothing, and read_run
// then keeps the whole element instead of losing part of it.
std::optional<std::string> element_text(const XmlTree& tree, NodeId node) {
  const auto& element = detail::node_of(tree, node);
  const auto start = detail::tag_span(element.start);
  if (!start) return std::nullopt;
  const auto children = detail::children_of(tree, node);
  for (const auto& child : children) {
    if (child.kind != xt::XmlChild::Kind::Text) return std::nullopt;
  }
  // Without an end tag the element is self-closed: its text is empty, which is a result and not
  // one of the nullopt failures.
  if (!element.end) return std::string();
  const auto end = detail::tag_span(*element.end);
  if (!end) return std::nullopt;
  const std::string_view content = detail::source_range(tree, start->end, end->start);
  constexpr std::string_view kCdataOpen = "<![CDATA[";
  // Content that does not open with a CDATA section is unescaped in one go. The loop below handles
  // content that does, where sections and ordinary text can follow one another.
  if (!content.starts_with(kCdataOpen)) return xt::unescape_text(content);

  std::string text;
  for (const auto& child : children) {
    const std::string_view piece = tree.span_text(child);
    // The opener takes 9 bytes and the closer 3, so a piece shorter than 12 cannot hold both, and
    // the subtraction below cannot wrap. A 14-byte piece around "ab" gives substr(9, 2).
    if (piece.size() >= 12 && piece.starts_with(kCdataOpen) && piece.ends_with("]]>")) {
      const std::string_view inner = piece.substr(9, piece.size() - 12);
      // CDATA content is taken as it stands; invalid sequences become U+FFFD.
      std::size_t offset = 0;
      while (offset < inner.size()) {
        if (auto scalar = velm_base::decode_utf8_at(inner, offset)) {
          text.append(inner.substr(offset, scalar->length));
          offset += scalar->length;
        } else {
          velm_base::append_utf8(text, U'\uFFFD');
          // Moving on by a single byte lets decoding pick up at the next valid sequence and makes
          // sure the loop ends. Two bytes that each fail to decode give two replacement
          // characters.
          ++offset;
        }
      }
    } else {
      auto decoded = xt::unescape_text(piece);
      if (!decoded) return std::nullopt;
      text += *decoded;
    }
  }
  return text;
}

namespace {

// A nullopt here is no error: read_run then files the node under kept. Known attributes are taken
// out of entered.rest before has_leftover looks at it, so a text, break or tab with an attribute
// the model has no field for is kept whole.
std::optional<WmlRunItem> read_run_item(WmlReader& ctx, NodeId node, EnteredElement& entered) {
  if (entered.namespace_uri == kNsMc && entered.local == "AlternateContent") {
    auto selection = alt_selection(ctx, node);
    if (!selection) return std::nullopt;
    return WmlRunItem(*selection);
  }
  if (entered.namespace_uri != kNsW) return std::nullopt;
  const std::string& local = entered.local;
  if (local == "t") {
    auto space = xt::take_attr(entered.rest, kNsXml, "space");
    if (has_leftover(entered.rest)) return std::nullopt;
    auto text = element_text(*ctx.tree, node);
    if (!text) return std::nullopt;
    return WmlRunItem(RunText{std::move(*text), space && *space == "preserve"});
  }
  if (local == "br") {
    RunBreak item;
    item.break_type = detail::take_w(entered.rest, "type");
    item.clear = detail::take_w(entered.rest, "clear");
    if (has_leftover(entered.rest)) return std::nullopt;
    return WmlRunItem(std::move(item));
  }
  if (local == "cr" || local == "tab" || local == "continuationSeparator") {
    if (has_leftover(entered.rest)) return std::nullopt;
    if (local == "cr") return WmlRunItem(RunCarriageReturn{});
    if (local == "tab") return WmlRunItem(RunTab{});
    return WmlRunItem(RunContinuationSeparator{});
  }
  if (local == "drawing") return WmlRunItem(RunDrawing{Boxed<WmlAnchor>(read_anchor(*ctx.tree, node))});
  if (local == "footnoteReference") {
    RunFootnoteReference item;
    item.node = node;
    // Leftover attributes do not reject a footnote reference, since item.node still leads back to
    // the element. Without an id attribute, item.id stays at its default.
    if (auto id = detail::take_w(entered.rest, "id")) item.id = velm_base::parse_signed_i64(*id);
    return WmlRunItem(std::move(item));
  }
  return std::nullopt;
}

}  // namespace

WmlRun read_run(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlRun run;
  run.rest = std::move(rest);
  run.node = node;
  const auto children = children_of(*ctx.tree, node);
  run.items.reserve(detail::element_child_count(children));
  // Positions count children of every kind, not just elements: with whitespace, rPr and t as
  // children 0, 1 and 2, the t is filed at 2.
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered) {
      run.kept.push_back({position, *child});
      continue;
    }
    // The first rPr is read while its scope is still open. A second one falls through to
    // read_run_item, which has no case for it, and lands in kept.
    if (is_w(*entered, "rPr") && !run.rpr) {
      run.rpr = read_rpr(ctx, *child, std::move(entered->rest));
      continue;
    }
    entered->scope.pop();  // an item reader enters the element itself
    if (auto item = read_run_item(ctx, *child, *entered)) {
      run.items.emplace_back(position, std::move(*item));
    } else {
      run.kept.push_back({position, *child});
    }
  }
  return run;
}

// The id and anchor are taken out of rest before it is stored, so link.rest holds just the
// attributes that have no field of their own.
WmlHyperlink read_hyperlink(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlHyperlink link;
  link.id = xt::take_attr(rest, kNsR, "id");
  link.anchor = detail::take_w(rest, "anchor");
  // An unreadable history value stays among the kept attributes, so that a
  // regenerated hyperlink still carries it.
  for (auto it = rest.attrs.begin(); it != rest.attrs.end(); ++it) {
    if (it->uri == kNsW && it->local == "history") {
      if (auto value = parse_on_off(it->value)) {
        link.history = value;
        rest.attrs.erase(it);
      }
      // Leaving the loop is required after the erase, which invalidates the iterator. It also
      // means that only the first history attribute is looked at.
      break;
    }
  }
  link.rest = std::move(rest);
  link.node = node;
  const auto& children = children_of(*ctx.tree, node);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto entered = enter_element(ctx, *child);
    if (!entered) {
      link.kept.push_back({position, *child});
      continue;
    }
    entered->scope.pop();  // read_inline enters the element itself
    if (auto item = read_inline(ctx, *child, *entered)) {
      link.items.emplace_back(position, std::move(*item));
    } else {
      link.kept.push_back({position, *child});
    }
  }
  return link;
}

// Callers pop the scope of entered first, because the branches here open it again or start over
// from the node. As entered is const, its rest is copied into the readers and remains usable by
// the caller.
std::optional<WmlInline> read_inline(WmlReader& ctx, NodeId node, const EnteredElement& entered) {
  if (entered.namespace_uri == kNsMc && entered.local == "AlternateContent") {
    auto selection = alt_selection(ctx, node);
    if (!selection) return std::nullopt;
    return WmlInline(*selection);
  }
  if (entered.namespace_uri != kNsW) return std::nullopt;
  if (entered.local == "hyperlink" || entered.local == "r") {
    // Enter again for the children: the element's own declarations, which
    // were resolved with the same scopes, become the innermost scope.
    const xt::NsScope scope(ctx.scopes, entered.rest.decls);
    if (entered.local == "r") return WmlInline(read_run(ctx, node, entered.rest));
    return WmlInline(read_hyperlink(ctx, node, entered.rest));
  }
  if (entered.local == "sdt") {
    // An sdt that is not a checkbox falls through to nullopt, so the caller keeps it as a node.
    if (auto checkbox = match_sdt_checkbox(*ctx.tree, node)) return WmlInline(std::move(*checkbox));
  }
  return std::nullopt;
}

WmlParagraph read_paragraph(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlParagraph paragraph;
  paragraph.rest = std::move(rest);
  paragraph.node = node;
  const auto children = children_of(*ctx.tree, node);
  paragraph.items.reserve(detail::element_child_count(children));
  for (std::size_t index = 0; index < children.size(); ++index) {
    const auto position = static_cast<std::uint32_t>(index);
    const auto child = child_element(children[index]);
    if (!child) continue;
    // Tried before the child is entered, because one form checkbox can span several siblings. If
    // it starts at index 3 and last_index is 7, a single item is filed at 3 and the loop goes on
    // at 8; the siblings between them enter neither items nor kept.
    if (auto field = match_form_checkbox(*ctx.tree, children, index)) {
      paragraph.items.emplace_back(position, WmlInline(std::move(field->checkbox)));
      index = field->last_index;
      continue;
    }
    auto entered = enter_element(ctx, *child);
    if (!entered) {
      paragraph.kept.push_back({position, *child});
      continue;
    }
    // As with rPr in a run, only the first pPr is read; a repeated one passes through read_inline
    // and ends in kept.
    if (is_w(*entered, "pPr") && !paragraph.ppr) {
      paragraph.ppr = read_ppr(ctx, *child, std::move(entered->rest));
      continue;
    }
    entered->scope.pop();  // read_inline enters the element itself
    if (auto item = read_inline(ctx, *child, *entered)) {
      paragraph.items.emplace_back(position, std::move(*item));
    } else {
      paragraph.kept.push_back({position, *child});
    }
  }
  return paragraph;
}

namespace {

// Appends to the caller's string through a reference, so text already in it stays in front.
struct PlainTextVisitor {
  std::string& out;

  // Items without a branch, such as drawings and footnote references, add nothing. The text "a", a
  // tab, "b" and a break come out as a, tab, b, newline.
  void run(const WmlRun& run) {
    for (const auto& [position, item] : run.items) {
      if (const auto* text = std::get_if<RunText>(&item)) {
        out += text->text;
      } else if (std::holds_alternative<RunBreak>(item) || std::holds_alternative<RunCarriageReturn>(item) ||
                 std::holds_alternative<RunContinuationSeparator>(item)) {
        out += '\n';
      } else if (std::holds_alternative<RunTab>(item)) {
        out += '\t';
      }
    }
  }

  void items(const std::vector<std::pair<std::uint32_t, WmlInline>>& list) {
    for (const auto& [position, item] : list) {
      if (const auto* r = std::get_if<WmlRun>(&item)) {
        run(*r);
      } else if (const auto* link = std::get_if<WmlHyperlink>(&item)) {
        // The text of a link is placed where the link stands, without its target. Checkboxes and
        // alternate content in the list are passed over.
        items(link->items);
      }
    }
  }
};

}  // namespace

void inline_plain_text(const std::vector<std::pair<std::uint32_t, WmlInline>>& items, std::string& out) {
  PlainTextVisitor{out}.items(items);
}

}  // namespace velm_wml
