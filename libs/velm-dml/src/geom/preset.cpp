/*
 * Reads shape definitions from XML into ShapeDef values, both for the embedded preset table and
 * for custom geometry text. DefReader pulls events from a reader it shares with its caller: each
 * list method starts just after its list's start tag and returns once the matching end tag is
 * consumed, which keeps the nested loops in step. Formulas are parsed here but not evaluated, and
 * coordinates stay as text. The preset table is built once and then shared, and an error in it is
 * fatal, whereas custom text returns its errors to the caller.
 */
#include "velm_dml/geom/preset.hpp"

#include <cmath>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/reader.hpp"

extern "C" const unsigned char velm_preset_shape_definitions[];
// The array is declared without a length, so the size has to come from this separate symbol.
extern "C" const std::size_t velm_preset_shape_definitions_size;

namespace velm_dml::geom {
namespace {

using velm_xmltree::AttrEntry;
using velm_xmltree::AttrIterator;
using velm_xmltree::PullReader;
using velm_xmltree::XmlEvent;
using velm_xmltree::XmlEventKind;

// Names are compared without their prefix; table and fragments carry no
// usable namespace declarations.
std::string_view local_name(std::string_view qualified) {
  // "a:gd" becomes "gd", and a name without a colon is returned whole.
  const auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::optional<std::string> attr(const XmlEvent& tag, std::string_view wanted) {
  AttrIterator it(tag.attributes, tag.attributes_offset);
  AttrEntry entry;
  while (it.next(entry)) {
    // Malformed attributes are passed over like those with another name. If the value cannot be
    // unescaped the search goes on, so such an attribute ends up treated as absent.
    if (entry.problem != AttrEntry::Problem::None || local_name(entry.name) != wanted) continue;
    if (auto value = velm_xmltree::unescape_text(entry.value)) return value;
  }
  return std::nullopt;
}

std::string attr_or(const XmlEvent& tag, std::string_view wanted, std::string_view fallback) {
  return attr(tag, wanted).value_or(std::string(fallback));
}

// Reads one definition from a reader it does not own. Both the reader and the text behind shape_
// must outlive it. shape_ serves twice: it labels errors, and it is the element name whose end tag
// closes the definition.
class DefReader {
 public:
  DefReader(PullReader& reader, std::string_view shape) : reader_(reader), shape_(shape) {}

  std::expected<ShapeDef, GeomError> read_definition();

 private:
  using Result = std::expected<void, GeomError>;

  // Structural faults use the same error kind as bad formulas, with the message in the slot that
  // otherwise names the guide.
  GeomError bad(std::string message) const { return GeomError::bad_formula(std::string(shape_), std::move(message)); }
  GeomError eof_in(std::string_view where) const { return bad(fmt::format("EOF som trong {}", where)); }

  // The next event; malformed XML becomes the reading error.
  std::expected<XmlEvent, GeomError> next() {
    auto event = reader_.next();
    if (!event) return std::unexpected(bad(fmt::format("loi xml: {}", event.error().message)));
    return *event;
  }

  static bool is_end(const XmlEvent& e, std::string_view name) {
    return e.kind == XmlEventKind::EndTag && local_name(e.name) == name;
  }

  Result skip_subtree();
  Result read_guides(std::string_view list, std::vector<Guide>& out);
  Result read_handles(std::vector<AdjustHandle>& out);
  Result read_sites(std::vector<ConnectionSite>& out);
  Result read_paths(std::vector<ShapePath>& out);
  Result read_commands(std::vector<PathCmd>& out);
  std::expected<PointText, GeomError> read_pos(std::string_view element);
  std::expected<std::vector<PointText>, GeomError> read_points(std::string_view command);
  std::expected<ShapePath, GeomError> path_from_attributes(const XmlEvent& tag);

  PullReader& reader_;
  std::string_view shape_;
};

DefReader::Result DefReader::skip_subtree() {
  // The start tag has already been consumed, so one end tag is owed from the beginning. Empty tags
  // have no end tag and must not change the depth.
  std::size_t depth = 1;
  while (depth > 0) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    switch (e->kind) {
      case XmlEventKind::StartTag: ++depth; break;
      case XmlEventKind::EndTag: --depth; break;
      // Without this case a truncated document would never bring the depth back to zero.
      case XmlEventKind::Eof: return std::unexpected(eof_in("skip_subtree"));
      default: break;
    }
  }
  return {};
}

DefReader::Result DefReader::read_guides(std::string_view list, std::vector<Guide>& out) {
  // A repeated list replaces the earlier one instead of adding to it.
  out.clear();
  for (;;) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    if (e->kind == XmlEventKind::Eof) return std::unexpected(eof_in(list));
    if (is_end(*e, list)) return {};
    if ((e->kind != XmlEventKind::StartTag && e->kind != XmlEventKind::EmptyTag) || local_name(e->name) != "gd") {
      continue;
    }
    const auto name = attr(*e, "name");
    if (!name) return std::unexpected(bad("gd thieu attr name"));
    const auto fmla = attr(*e, "fmla");
    // The name is known by now, so the error can point to the guide.
    if (!fmla) return std::unexpected(GeomError::bad_formula(std::string(shape_), *name));
    auto guide = parse_guide(shape_, *name, *fmla);
    if (!guide) return std::unexpected(guide.error());
    // Document order is kept, because evaluation lets a formula see only the guides before it.
    out.push_back(std::move(*guide));
    // A gd written with separate start and end tags is read to its end, so that nothing inside it
    // is taken for another guide.
    if (e->kind == XmlEventKind::StartTag) {
      if (auto r = skip_subtree(); !r) return r;
    }
  }
}

// Consumes everything up to the end tag of the given element. If several pos tags occur the last
// one is used; a missing coordinate becomes "0", but a missing pos is an error.
std::expected<PointText, GeomError> DefReader::read_pos(std::string_view element) {
  std::optional<PointText> pos;
  for (;;) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    if (e->kind == XmlEventKind::Eof) return std::unexpected(eof_in(element));
    if (is_end(*e, element)) {
      if (!pos) return std::unexpected(bad(fmt::format("{} thieu pos", element)));
      return *pos;
    }
    if (e->kind == XmlEventKind::EmptyTag && local_name(e->name) == "pos") {
      pos = PointText{attr_or(*e, "x", "0"), attr_or(*e, "y", "0")};
    }
  }
}

DefReader::Result DefReader::read_handles(std::vector<AdjustHandle>& out) {
  out.clear();
  for (;;) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    if (e->kind == XmlEventKind::Eof) return std::unexpected(eof_in("ahLst"));
    if (is_end(*e, "ahLst")) return {};
    // A handle needs a pos child, so only elements with content are considered.
    if (e->kind != XmlEventKind::StartTag) continue;
    const auto name = local_name(e->name);
    if (name == "ahXY") {
      // The limits and guide names stay optional, so an absent attribute can be told from a given
      // one. The position is filled in after read_pos has consumed the rest of the handle.
      AdjustHandleXy h{attr(*e, "gdRefX"), attr(*e, "minX"), attr(*e, "maxX"),
                       attr(*e, "gdRefY"), attr(*e, "minY"), attr(*e, "maxY"), {}};
      auto pos = read_pos("ahXY");
      if (!pos) return std::unexpected(pos.error());
      h.pos = std::move(*pos);
      out.emplace_back(std::move(h));
    } else if (name == "ahPolar") {
      AdjustHandlePolar h{attr(*e, "gdRefR"),   attr(*e, "minR"),   attr(*e, "maxR"),
                          attr(*e, "gdRefAng"), attr(*e, "minAng"), attr(*e, "maxAng"), {}};
      auto pos = read_pos("ahPolar");
      if (!pos) return std::unexpected(pos.error());
      h.pos = std::move(*pos);
      out.emplace_back(std::move(h));
    }
  }
}

DefReader::Result DefReader::read_sites(std::vector<ConnectionSite>& out) {
  out.clear();
  for (;;) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    if (e->kind == XmlEventKind::Eof) return std::unexpected(eof_in("cxnLst"));
    if (is_end(*e, "cxnLst")) return {};
    if (local_name(e->name) != "cxn") continue;
    if (e->kind == XmlEventKind::StartTag) {
      ConnectionSite site{attr_or(*e, "ang", "0"), {}};
      auto pos = read_pos("cxn");
      if (!pos) return std::unexpected(pos.error());
      site.pos = std::move(*pos);
      out.push_back(std::move(site));
    } else if (e->kind == XmlEventKind::EmptyTag) {
      // A site without content gets the top left corner, named by the built-in guides "l" and "t",
      // while a site with content must supply its pos.
      out.push_back(ConnectionSite{attr_or(*e, "ang", "0"), PointText{"l", "t"}});
    }
  }
}

std::expected<ShapePath, GeomError> DefReader::path_from_attributes(const XmlEvent& tag) {
  ShapePath path;
  // Both extents go through one loop so that they follow the same rules. Absent or unparsable text
  // leaves the field unset, and evaluation then uses the shape's own size.
  for (const auto& [key, field] : {std::pair{"w", &path.w}, std::pair{"h", &path.h}}) {
    const auto text = attr(tag, key);
    if (!text) continue;
    const auto number = velm_base::parse_f64(*text);
    if (!number) continue;
    // The range is tested before the conversion to an integer, which is undefined for values that
    // do not fit. Fractions are rounded, with halves going away from zero, so "2.5" becomes 3.
    if (!std::isfinite(*number) || std::fabs(*number) > kBound53) {
      return std::unexpected(GeomError::out_of_range(std::string(shape_), key, *text));
    }
    *field = static_cast<std::int64_t>(std::round(*number));
  }
  // Only the exact text "none" turns the fill off; an absent attribute or another fill mode counts
  // as filled.
  path.fill = attr(tag, "fill") != std::optional<std::string>("none");
  const auto flag = [&](std::string_view name) {
    const auto text = attr(tag, name);
    // Absent means true. Once the attribute is present, anything but "true" or "1" means false.
    return !text || *text == "true" || *text == "1";
  };
  path.stroke = flag("stroke");
  path.extrusionOk = flag("extrusionOk");
  return path;
}

// Collects the points in document order and leaves the count to the caller, since each command
// needs a different number.
std::expected<std::vector<PointText>, GeomError> DefReader::read_points(std::string_view command) {
  std::vector<PointText> points;
  for (;;) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    if (e->kind == XmlEventKind::Eof) return std::unexpected(eof_in(command));
    if (is_end(*e, command)) return points;
    if (e->kind == XmlEventKind::EmptyTag && local_name(e->name) == "pt") {
      points.push_back(PointText{attr_or(*e, "x", "0"), attr_or(*e, "y", "0")});
    }
  }
}

// Appends without clearing, unlike the list readers; read_paths passes in the commands of a path
// it has just created.
DefReader::Result DefReader::read_commands(std::vector<PathCmd>& out) {
  for (;;) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    if (e->kind == XmlEventKind::Eof) return std::unexpected(eof_in("path"));
    if (is_end(*e, "path")) return {};
    const auto name = local_name(e->name);
    if (e->kind == XmlEventKind::EmptyTag) {
      if (name == "arcTo") {
        out.emplace_back(ArcTo{attr_or(*e, "wR", "0"), attr_or(*e, "hR", "0"), attr_or(*e, "stAng", "0"),
                               attr_or(*e, "swAng", "0")});
      } else if (name == "close") {
        out.emplace_back(Close{});
      }
      continue;
    }
    if (e->kind != XmlEventKind::StartTag) continue;
    if (name == "moveTo" || name == "lnTo") {
      auto points = read_points(name);
      if (!points) return std::unexpected(points.error());
      // One point is required and further ones are ignored, whereas the curves below demand an
      // exact count.
      if (points->empty()) return std::unexpected(bad(fmt::format("{} thieu pt", name)));
      if (name == "moveTo") {
        out.emplace_back(MoveTo{std::move(points->front())});
      } else {
        out.emplace_back(LnTo{std::move(points->front())});
      }
    } else if (name == "quadBezTo" || name == "cubicBezTo") {
      const std::size_t needed = name == "quadBezTo" ? 2 : 3;
      auto points = read_points(name);
      if (!points) return std::unexpected(points.error());
      if (points->size() != needed) {
        return std::unexpected(bad(fmt::format("{} can {} pt, co {}", name, needed, points->size())));
      }
      auto& p = *points;
      if (needed == 2) {
        out.emplace_back(QuadBezTo{std::move(p[0]), std::move(p[1])});
      } else {
        out.emplace_back(CubicBezTo{std::move(p[0]), std::move(p[1]), std::move(p[2])});
      }
    } else {
      // Unknown elements are skipped whole, so tags nested in them cannot be mistaken for commands
      // or for the end of the path.
      if (auto r = skip_subtree(); !r) return r;
    }
  }
}

DefReader::Result DefReader::read_paths(std::vector<ShapePath>& out) {
  out.clear();
  for (;;) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    if (e->kind == XmlEventKind::Eof) return std::unexpected(eof_in("pathLst"));
    if (is_end(*e, "pathLst")) return {};
    if (local_name(e->name) != "path") continue;
    if (e->kind != XmlEventKind::StartTag && e->kind != XmlEventKind::EmptyTag) continue;
    auto path = path_from_attributes(*e);
    if (!path) return std::unexpected(path.error());
    // A path written as an empty tag is still added, with its attributes but no commands.
    if (e->kind == XmlEventKind::StartTag) {
      if (auto r = read_commands(path->commands); !r) return std::unexpected(r.error());
    }
    out.push_back(std::move(*path));
  }
}

std::expected<ShapeDef, GeomError> DefReader::read_definition() {
  ShapeDef def;
  for (;;) {
    const auto e = next();
    if (!e) return std::unexpected(e.error());
    Result step{};
    switch (e->kind) {
      case XmlEventKind::Eof:
        return std::unexpected(eof_in("preset body"));
      case XmlEventKind::EndTag:
        // Each start tag below is read through to its own end tag, so an end tag seen here belongs
        // to the definition itself. That holds even for a shape whose tag is "rect", the same as
        // the text rectangle inside it.
        if (local_name(e->name) == shape_) return def;
        break;
      case XmlEventKind::EmptyTag:
        if (local_name(e->name) == "rect") {
          // Each missing edge defaults to the built-in guide of the same name, so a rect without
          // attributes covers the whole shape.
          def.rect = TextRectDef{attr_or(*e, "l", "l"), attr_or(*e, "t", "t"), attr_or(*e, "r", "r"),
                                 attr_or(*e, "b", "b")};
        }
        break;
      case XmlEventKind::StartTag: {
        const auto name = local_name(e->name);
        if (name == "avLst") {
          step = read_guides("avLst", def.avLst);
        } else if (name == "gdLst") {
          step = read_guides("gdLst", def.gdLst);
        } else if (name == "ahLst") {
          step = read_handles(def.ahLst);
        } else if (name == "cxnLst") {
          step = read_sites(def.cxnLst);
        } else if (name == "pathLst") {
          step = read_paths(def.pathLst);
        } else if (name == "rect") {
          def.rect = TextRectDef{attr_or(*e, "l", "l"), attr_or(*e, "t", "t"), attr_or(*e, "r", "r"),
                                 attr_or(*e, "b", "b")};
          step = skip_subtree();
        } else {
          // Elements not handled here are passed over rather than rejected.
          step = skip_subtree();
        }
        break;
      }
      default:
        break;
    }
    // Errors from the list readers are checked once here, after the switch.
    if (!step) return std::unexpected(step.error());
  }
}

// End tags are checked against their start tags, so a mismatched fragment
// is malformed XML rather than a silently shifted definition.
PullReader make_reader(std::string_view text) { return PullReader(text, 0, velm_xmltree::ReaderOptions{}); }

std::expected<std::unordered_map<std::string, ShapeDef>, GeomError> build_table() {
  std::unordered_map<std::string, ShapeDef> table;
  const std::string_view text = preset_shape_definitions_text();
  PullReader reader = make_reader(text);
  for (;;) {
    auto e = reader.next();
    if (!e) return std::unexpected(GeomError::bad_formula("<root>", fmt::format("loi xml: {}", e.error().message)));
    if (e->kind == XmlEventKind::Eof) return table;
    const auto name = local_name(e->name);
    if (e->kind == XmlEventKind::StartTag) {
      // The root is entered rather than read, so its children become the shapes. The text must
      // match the tag in the embedded data exactly; otherwise the root itself would be read as one
      // shape and swallow the rest.
      if (name == "presetShapeDefinitons") continue;
      auto def = read_shape_def(reader, name);
      if (!def) return std::unexpected(def.error());
      // If a name occurs twice, the later definition replaces the earlier one.
      table.insert_or_assign(std::string(name), std::move(*def));
    } else if (e->kind == XmlEventKind::EmptyTag && name != "presetShapeDefinitons") {
      table.insert_or_assign(std::string(name), ShapeDef{});
    }
  }
}

// Null until the first successful build and written only under the once flag, so code should reach
// the table through preset_shapes.
const std::unordered_map<std::string, ShapeDef>* g_table = nullptr;
std::once_flag g_table_once;

}  // namespace

std::string_view preset_shape_definitions_text() {
  return {reinterpret_cast<const char*>(velm_preset_shape_definitions), velm_preset_shape_definitions_size};
}

// The reader must stand just past the shape's start tag. On success it is left just past the
// matching end tag, which lets build_table carry on with the next shape.
std::expected<ShapeDef, GeomError> read_shape_def(PullReader& reader, std::string_view shape) {
  return DefReader(reader, shape).read_definition();
}

void ensure_preset_shapes() {
  // Threads that arrive during the first build wait for it to finish, so none of them sees a
  // half-filled table.
  std::call_once(g_table_once, [] {
    auto table = build_table();
    if (!table) {
      velm_base::fatal(fmt::format("presetShapeDefinitions.xml nhúng hỏng lúc build: {}", display(table.error())));
    }
    // Lives for the rest of the process, read-only and shared by all threads.
    static const auto built = std::move(*table);
    // The pointer stays valid because the table it refers to has static storage.
    g_table = &built;
  });
}

const std::unordered_map<std::string, ShapeDef>& preset_shapes() {
  // The first call pays for parsing the whole table unless ensure_preset_shapes has run before;
  // later calls only pass the once flag.
  ensure_preset_shapes();
  return *g_table;
}

std::expected<ShapeDef, GeomError> parse_cust_geom_text(std::string_view text) {
  PullReader reader = make_reader(text);
  for (;;) {
    auto e = reader.next();
    if (!e) return std::unexpected(GeomError::bad_formula("custGeom", fmt::format("loi xml: {}", e.error().message)));
    if (e->kind == XmlEventKind::Eof) {
      return std::unexpected(GeomError::bad_formula("custGeom", "EOF som trong custGeom element"));
    }
    // Wrapper elements and other content before custGeom are passed over at whatever depth it is
    // found.
    if (local_name(e->name) != "custGeom") continue;
    // Returns at the end tag of this element, so anything after it in the text is not read or
    // checked.
    if (e->kind == XmlEventKind::StartTag) return read_shape_def(reader, "custGeom");
    // An empty element is a valid definition without guides or paths, unlike text with no custGeom
    // at all, which is an error.
    if (e->kind == XmlEventKind::EmptyTag) return ShapeDef{};
  }
}

}  // namespace velm_dml::geom
