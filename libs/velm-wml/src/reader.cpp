// The document reader: the root, the body, blocks and the shared entry step.

#include <string>

#include <fmt/format.h>

#include "access.hpp"

namespace velm_wml {

using detail::child_element;
using detail::children_of;
using detail::is_w;
namespace xt = velm_xmltree;

namespace {

// Gives a view that does not depend on the caller's string: either a constant or a string owned by
// the reader. An entered element's namespace_uri is therefore usable as long as the reader lives,
// provided the interned strings keep their place when more are added.
std::string_view intern(WmlReader& ctx, std::string_view uri) {
  if (uri.empty()) return {};
  if (uri == kNsW) return kNsW;
  if (uri == kNsMc) return kNsMc;
  for (const auto& known : ctx.interned) {
    if (known == uri) return known;
  }
  return ctx.interned.emplace_back(uri);
}

// Whether the start tag carries any attribute (or declaration) after its
// name; most elements of a body carry none and need no view at all.
bool has_attributes(std::string_view tag, std::size_t name_end) {
  return tag.find('=', name_end) != std::string_view::npos;
}

WmlReader base_reader(const XmlTree& tree) {
  WmlReader ctx;
  ctx.tree = &tree;
  return ctx;
}

}  // namespace

// A plain reader has no index of alternate content and no understood namespaces, so alt_selection
// finds no record and leaves the kind at its default.
WmlReader make_plain_reader(const XmlTree& tree) { return base_reader(tree); }

std::expected<WmlReader, WmlError> make_compat_reader(const XmlTree& tree) {
  auto pass = markup_compat::resolve_markup_compat(tree.source);
  if (!pass) return std::unexpected(mce_error(std::move(pass.error())));
  WmlReader ctx = base_reader(tree);
  ctx.alt_contents = std::move(*pass);
  // Each alternate content record is indexed by its byte range in the source. alt_selection builds
  // the same pair from an element's tags, which is how a tree node finds its record.
  for (std::size_t i = 0; i < ctx.alt_contents.size(); ++i) {
    ctx.alt_index[{ctx.alt_contents[i].start, ctx.alt_contents[i].end}] = i;
  }
  for (const auto uri : kUnderstoodNamespaces) ctx.understood.emplace(uri);
  return ctx;
}

// Resolves an element's name and attributes against the namespaces in force. The result also holds
// the element's namespace scope, so a caller keeps it while it reads the children, whose prefixes
// may be declared on this element.
std::optional<EnteredElement> enter_element(WmlReader& ctx, NodeId node) {
  const XmlTree& tree = *ctx.tree;
  std::string_view name = detail::tag_qname(tree, node);
  const std::string_view tag = tree.tag_text(tree.node(node).start);
  EnteredElement entered;
  std::optional<xt::XmlElement> view;
  // The search starts behind the "<" and the name: for "<w:p>" the name has three characters, so
  // it starts at index 4, the ">". An empty name takes the full parse as well, which either finds
  // the name or refuses the element.
  if (name.empty() || has_attributes(tag, name.size() + 1)) {
    view = xt::element_view(tree, node);
    if (!view) return std::nullopt;
    name = view->name;
    // The element's own declarations are added before anything is resolved, because in XML they
    // already apply to its own name and attributes.
    entered.scope = xt::NsScope(ctx.scopes, xt::collect_ns_decls(*view));
    entered.rest = xt::resolve_element(*view, ctx.scopes);
  } else {
    entered.scope = xt::NsScope(ctx.scopes, {});
  }
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) {
    entered.local = std::string(name);
  } else {
    entered.prefix = std::string(name.substr(0, colon));
    entered.local = std::string(name.substr(colon + 1));
  }
  const auto uri = xt::lookup_ns(ctx.scopes, entered.prefix);
  // An unbound prefix gives an empty namespace. That equals neither known constant, so readers
  // that test for the main namespace do not type the element. Without a prefix the lookup uses the
  // default namespace.
  entered.namespace_uri = uri ? intern(ctx, *uri) : std::string_view();
  return entered;
}

std::expected<WmlDocument, WmlError> wml_read_document(const XmlTree& tree) {
  if (!tree.root) return std::unexpected(not_wml_document("(no root element)"));

  auto made = make_compat_reader(tree);
  if (!made) return std::unexpected(std::move(made.error()));
  WmlReader ctx = std::move(*made);

  const NodeId root = *tree.root;
  auto entered = enter_element(ctx, root);
  if (!entered) return std::unexpected(not_wml_document("(unlexable tag)"));
  if (!is_w(*entered, "document")) {
    // The doubled braces print as single ones, so the message names the root as {namespace}local.
    return std::unexpected(not_wml_document(fmt::format("{{{}}}{}", entered->namespace_uri, entered->local)));
  }

  WmlDocument doc;
  doc.root = root;
  // Just the attributes are moved out. The entered root itself lives until the function returns,
  // and with it the scope its children are read in.
  doc.root_rest = std::move(entered->rest);
  const auto& children = children_of(tree, root);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    auto child_entered = enter_element(ctx, *child);
    if (!child_entered) {
      doc.root_kept.push_back({position, *child});
      continue;
    }
    // The first body is the one that is read. A second one falls through to the kept children,
    // like any other child of the root.
    if (is_w(*child_entered, "body") && !doc.body) {
      auto list = read_blocks(ctx, *child, true);
      WmlBody body;
      body.blocks = std::move(list.blocks);
      body.kept = std::move(list.kept);
      body.rest = std::move(child_entered->rest);
      body.node = *child;
      doc.body = std::move(body);
      continue;
    }
    doc.root_kept.push_back({position, *child});
  }
  return doc;
}

// Splits the children into blocks and kept nodes. Both lists store positions from the same count,
// so together they still tell the original order.
BlockList read_blocks(WmlReader& ctx, NodeId container, bool allow_sect_pr) {
  BlockList list;
  const auto children = children_of(*ctx.tree, container);
  list.blocks.reserve(detail::element_child_count(children));
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    const auto child = child_element(children[position]);
    if (!child) continue;
    if (auto block = read_block(ctx, *child, allow_sect_pr)) {
      list.blocks.emplace_back(position, std::move(*block));
    } else {
      list.kept.push_back({position, *child});
    }
  }
  return list;
}

std::optional<WmlBlock> read_block(WmlReader& ctx, NodeId node, bool allow_sect_pr) {
  auto entered = enter_element(ctx, node);
  if (!entered) return std::nullopt;
  if (entered->namespace_uri == kNsMc && entered->local == "AlternateContent") {
    // alt_selection works from the node's byte range and resolves no names, so the element's scope
    // is given up first.
    entered.reset();
    auto selection = alt_selection(ctx, node);
    if (!selection) return std::nullopt;
    return WmlBlock(*selection);
  }
  if (entered->namespace_uri != kNsW) return std::nullopt;
  if (entered->local == "tbl") {
    // The depth is raised just while this table is read, so a table inside one of its cells is
    // read at a higher depth. Both changes must stay paired around the call.
    ++ctx.table_depth;
    auto table = read_table(ctx, node, std::move(entered->rest));
    --ctx.table_depth;
    return WmlBlock(std::move(table));
  }
  if (entered->local == "p") {
    auto paragraph = read_paragraph(ctx, node, std::move(entered->rest));
    return WmlBlock(std::move(paragraph));
  }
  // Where the caller does not allow section properties, the element runs on to the final return
  // and is kept as a node by read_blocks.
  if (entered->local == "sectPr" && allow_sect_pr) {
    auto section = read_sect_pr(ctx, node, std::move(entered->rest));
    return WmlBlock(std::move(section));
  }
  return std::nullopt;
}

std::optional<AltSelection> alt_selection(WmlReader& ctx, NodeId node) {
  const auto& element = detail::node_of(*ctx.tree, node);
  const auto start = detail::tag_span(element.start);
  if (!start) return std::nullopt;
  // An element without an end tag ends where its start tag ends. With an end tag the range reaches
  // to the end of that tag, as the index expects.
  std::uint64_t end = start->end;
  if (element.end) {
    const auto end_tag = detail::tag_span(*element.end);
    if (!end_tag) return std::nullopt;
    end = end_tag->end;
  }
  AltSelection selection;
  selection.node = node;
  const auto found = ctx.alt_index.find(std::pair<std::uint64_t, std::uint64_t>{start->start, end});
  // An element without a record still gives a selection, with its node set and the rest at
  // defaults. An empty result is left for tags without a source range.
  if (found == ctx.alt_index.end()) return selection;
  const auto& record = ctx.alt_contents[found->second];
  const auto branch = markup_compat::select_mce_choice(record, ctx.understood);
  switch (branch.kind) {
    case markup_compat::MceBranch::Kind::Choice:
      selection.kind = AltKind::Choice;
      selection.choice = branch.choice;
      break;
    case markup_compat::MceBranch::Kind::Fallback:
      selection.kind = AltKind::Fallback;
      break;
    case markup_compat::MceBranch::Kind::None:
      selection.kind = AltKind::None;
      break;
  }
  selection.choice_count = record.choices.size();
  selection.has_fallback = record.fallback.has_value();
  // The drawing reader is handed the selection, so the branch and the counts have to be set before
  // this call. The drawing is held by a shared pointer, so copies of the selection share one.
  if (auto drawing = wml_read_choice_drawing(*ctx.tree, selection)) {
    selection.drawing = std::make_shared<const WmlAnchor>(std::move(*drawing));
  }
  return selection;
}

}  // namespace velm_wml
