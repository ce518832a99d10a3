// Reading the numbering part.

#include <velm_wml/numbering.hpp>

#include "property_walk.hpp"

namespace velm_wml {

namespace xt = velm_xmltree;
using detail::child_element;
using detail::children_of;
using detail::has_leftover;
using detail::is_w;
using detail::take_w;

namespace {

// A single-valued child: in the main namespace, its field still unset, a
// w:val present and nothing else on it.
template <class Field>
bool take_single(EnteredElement& entered, std::optional<Field>& field) {
  // The unset test comes first, so a repeated child cannot overwrite the value read before it.
  if (entered.namespace_uri != kNsW || field) return false;
  auto value = take_w(entered.rest, "val");
  // `val` may already have been taken out of `rest` when this fails. Callers pass the false on,
  // and the child is then kept by its node instead of being typed.
  if (!value || has_leftover(entered.rest)) return false;
  field = Field(std::move(*value));
  return true;
}

}  // namespace

// Follows the same rule as take_single, except that the caller has already checked the namespace.
// On false the level is unchanged, so the child can be kept as written.
bool read_lvl_text(ResolvedElement rest, WmlLevel& level, std::uint32_t position) {
  if (level.lvlText) return false;
  auto value = take_w(rest, "val");
  if (!value || has_leftover(rest)) return false;
  level.lvlText = std::optional<std::string>(std::move(*value));
  // The position is recorded beside the kind so that typed and kept children can later be put back
  // in source order.
  level.order.push_back({position, LevelKind::LvlText});
  return true;
}

// Yields nothing when `ilvl` is missing or an attribute is left that the model does not type.
// WmlLevel is given no leftover attributes here, so refusing the level makes the caller keep the
// whole element and nothing is lost.
std::optional<WmlLevel> read_level(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlLevel level;
  auto ilvl = take_w(rest, "ilvl");
  if (!ilvl) return std::nullopt;
  level.ilvl = std::move(*ilvl);
  level.tplc = take_w(rest, "tplc");
  level.tentative = take_w(rest, "tentative");
  // This check must come after every known attribute has been taken, or a known one would count as
  // a leftover. A new typed attribute has to be taken above it.
  if (has_leftover(rest)) return std::nullopt;
  level.node = node;
  // Returning true claims the child for a typed field; returning false leaves it in `level.kept`.
  // A branch must therefore store the value and its order entry before it returns true.
  detail::read_children(ctx, node, level.kept,
                        [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
                          if (entered.namespace_uri != kNsW) return false;
                          const std::string& local = entered.local;
                          // The order entry is added only once the field has accepted the value,
                          // so a kind does not appear twice in `level.order`. For instance, a
                          // second `start` is refused by take_single and stays kept.
                          auto single = [&]<class Field>(std::optional<Field>& field, LevelKind kind) {
                            if (!take_single(entered, field)) return false;
                            level.order.push_back({position, kind});
                            return true;
                          };
                          if (local == "start") return single(level.start, LevelKind::Start);
                          if (local == "numFmt") return single(level.numFmt, LevelKind::NumFmt);
                          if (local == "lvlRestart") return single(level.lvlRestart, LevelKind::LvlRestart);
                          if (local == "pStyle") return single(level.pStyle, LevelKind::PStyle);
                          if (local == "isLgl") return single(level.isLgl, LevelKind::IsLgl);
                          if (local == "suff") return single(level.suff, LevelKind::Suff);
                          if (local == "lvlText")
                            return read_lvl_text(std::move(entered.rest), level, position);
                          if (local == "lvlJc") return single(level.lvlJc, LevelKind::LvlJc);
                          // The leftover attributes go along to read_ppr, so extra ones do not
                          // cause a refusal here. A second `pPr` fails the unset test and falls
                          // through to the final return, which keeps it.
                          if (local == "pPr" && !level.pPr) {
                            level.pPr = read_ppr(ctx, child, std::move(entered.rest));
                            level.order.push_back({position, LevelKind::PPr});
                            return true;
                          }
                          // Handled like `pPr`: the first is typed and later ones stay kept.
                          if (local == "rPr" && !level.rPr) {
                            level.rPr = read_rpr(ctx, child, std::move(entered.rest));
                            level.order.push_back({position, LevelKind::RPr});
                            return true;
                          }
                          return false;
                        });
  return level;
}

// Unlike read_level this cannot refuse the element: a missing id becomes an empty string, and
// attributes the model does not type travel in `rest`.
WmlAbstractNum read_abstract_num(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlAbstractNum abstract_num;
  abstract_num.abstractNumId = take_w(rest, "abstractNumId").value_or("");
  abstract_num.restartNumberingAfterBreak = xt::take_attr(rest, kNsW15, "restartNumberingAfterBreak");
  // Moved only after the typed attributes are taken out, so that `rest` does not hold them a
  // second time.
  abstract_num.rest = std::move(rest);
  abstract_num.node = node;
  detail::read_children(ctx, node, abstract_num.kept,
                        [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
                          if (entered.namespace_uri != kNsW) return false;
                          const std::string& local = entered.local;
                          if (local == "lvl") {
                            auto level = read_level(ctx, child, std::move(entered.rest));
                            // A refused level stays among the kept children, so `levels` may hold
                            // fewer entries than the source has `lvl` elements.
                            if (!level) return false;
                            // Levels carry their position with them and get no entry in `order`,
                            // which records only the single-valued children.
                            abstract_num.levels.emplace_back(position, std::move(*level));
                            return true;
                          }
                          auto single = [&](std::optional<std::string>& field, AbstractNumKind kind) {
                            if (!take_single(entered, field)) return false;
                            abstract_num.order.push_back({position, kind});
                            return true;
                          };
                          if (local == "nsid") return single(abstract_num.nsid, AbstractNumKind::Nsid);
                          if (local == "multiLevelType")
                            return single(abstract_num.multiLevelType, AbstractNumKind::MultiLevelType);
                          if (local == "tmpl") return single(abstract_num.tmpl, AbstractNumKind::Tmpl);
                          if (local == "styleLink")
                            return single(abstract_num.styleLink, AbstractNumKind::StyleLink);
                          if (local == "numStyleLink")
                            return single(abstract_num.numStyleLink, AbstractNumKind::NumStyleLink);
                          return false;
                        });
  return abstract_num;
}

namespace {

// A missing `ilvl` reads as an empty string, and other attributes stay in `rest`, so an override
// is always produced.
WmlLvlOverride read_override(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlLvlOverride entry;
  entry.ilvl = take_w(rest, "ilvl").value_or("");
  entry.rest = std::move(rest);
  entry.node = node;
  detail::read_children(ctx, node, entry.kept, [&](NodeId child, std::uint32_t, EnteredElement& entered) {
    if (entered.namespace_uri != kNsW) return false;
    if (entered.local == "lvl") {
      // Only one level is typed for each override; a further `lvl` stays kept.
      if (entry.lvl) return false;
      // When read_level refuses the element, `entry.lvl` is still unset, so a later `lvl` or
      // `startOverride` can still be typed.
      entry.lvl = read_level(ctx, child, std::move(entered.rest));
      return entry.lvl.has_value();
    }
    // A startOverride after the typed level stays kept, which keeps the
    // source order when written.
    if (entered.local == "startOverride" && !entry.lvl) return take_single(entered, entry.startOverride);
    return false;
  });
  return entry;
}

}  // namespace

// Built like read_abstract_num: known attributes are taken first, the others go into `rest`, and a
// missing `numId` becomes an empty string.
WmlNum read_num(WmlReader& ctx, NodeId node, ResolvedElement rest) {
  WmlNum num;
  num.numId = take_w(rest, "numId").value_or("");
  num.durableId = xt::take_attr(rest, kNsW16cid, "durableId");
  num.rest = std::move(rest);
  num.node = node;
  detail::read_children(
      ctx, node, num.kept, [&](NodeId child, std::uint32_t position, EnteredElement& entered) {
        if (entered.namespace_uri != kNsW) return false;
        // The empty string stands for "not read yet", so once an id with text has been taken, a
        // second `abstractNumId` stays kept.
        if (entered.local == "abstractNumId" && num.abstractNumId.empty()) {
          // take_single fills an optional, while the record holds a plain string, so the value
          // passes through a local one.
          std::optional<std::string> value;
          if (!take_single(entered, value)) return false;
          num.abstractNumId = std::move(*value);
          num.abstractNumId_position = position;
          return true;
        }
        if (entered.local == "lvlOverride") {
          // Every override in the main namespace is stored with its position, and two for the same
          // level are not merged.
          num.overrides.emplace_back(position, read_override(ctx, child, std::move(entered.rest)));
          return true;
        }
        return false;
      });
  return num;
}

// Fails when there is no root, when its tag cannot be entered, or when it is not `numbering` in
// the main namespace. Below the root nothing is an error: what cannot be typed is kept.
std::expected<WmlNumbering, WmlError> read_numbering_root(const XmlTree& tree) {
  if (!tree.root) return std::unexpected(not_wml_document("(no root element)"));
  WmlReader ctx = make_plain_reader(tree);
  auto entered = enter_element(ctx, *tree.root);
  if (!entered) return std::unexpected(not_wml_document("(unlexable tag)"));
  if (!is_w(*entered, "numbering")) {
    // The message names the root as "{namespace}local", so a right name in a wrong namespace can
    // be seen in the error.
    std::string found = "{";
    found += entered->namespace_uri;
    found += '}';
    found += entered->local;
    return std::unexpected(not_wml_document(std::move(found)));
  }
  WmlNumbering numbering;
  numbering.root = *tree.root;
  numbering.root_rest = std::move(entered->rest);
  // Other children of the root, those of foreign namespaces included, go to `root_kept`.
  // Definitions and instances are stored in separate lists, so only their positions tell how they
  // were interleaved.
  detail::read_children(
      ctx, *tree.root, numbering.root_kept, [&](NodeId child, std::uint32_t position, EnteredElement& e) {
        if (is_w(e, "abstractNum")) {
          numbering.abstract_nums.emplace_back(position, read_abstract_num(ctx, child, std::move(e.rest)));
          return true;
        }
        if (is_w(e, "num")) {
          numbering.nums.emplace_back(position, read_num(ctx, child, std::move(e.rest)));
          return true;
        }
        return false;
      });
  return numbering;
}

// XML that does not parse gives an XML error, while a wrong root passes on the error of
// read_numbering_root.
std::expected<WmlNumberingPart, WmlError> wml_read_numbering(std::string bytes) {
  auto tree = xt::parse_xml(std::move(bytes));
  if (!tree) return std::unexpected(xml_error(std::move(tree.error())));
  auto numbering = read_numbering_root(*tree);
  if (!numbering) return std::unexpected(numbering.error());
  // The records hold node ids of this tree, so the two are returned together and must stay
  // together. The tree is moved only after reading has finished with it.
  return WmlNumberingPart{std::move(*tree), std::move(*numbering)};
}

}  // namespace velm_wml
