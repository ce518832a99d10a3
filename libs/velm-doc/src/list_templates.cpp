// The built-in list templates.

#include <velm_doc/list_templates.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include <unistd.h>

#include <fmt/format.h>

#include <velm_base/number.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/doc.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_numbering/format.hpp>
#include <velm_wml/numbering.hpp>

namespace velm_doc {

namespace {

// Writes numbering XML for the built-in list templates, reads it back, and uses the parsed form
// for previews, for recognising a document's lists and for adding new ones. A TemplateChoice
// becomes a TemplateSpec of nine levels, spec_text turns that into text with placeholders in
// braces, and read_template parses it. template_library computes the level signatures once, and
// template_of_num compares a document's list with them. ensure_list_num is the step that changes a
// document: it fills in fresh ids and appends the definition.
enum class BulletFont : std::uint8_t { None, Symbol, Wingdings, CourierNew };

// The views must point to text that outlives the spec, and here they are given literals. Only
// `text` is owned, because it is often put together at run time.
struct LevelSpec {
  std::string_view num_fmt;
  std::string text;
  std::string_view jc = "left";
  std::string_view tplc;  // empty: none
  int left = 0;
  int hanging = 360;
  BulletFont font = BulletFont::None;
};

struct TemplateSpec {
  bool restart = false;  // carries w15:restartNumberingAfterBreak="0"
  bool multilevel = false;
  std::array<LevelSpec, velm_numbering::kListLevels> levels;
};

std::string utf8_of(char32_t c) {
  std::string out;
  velm_base::append_utf8(out, c);
  return out;
}

// The private-use characters passed in show the intended sign only in the matching symbol font, so
// the two have to be chosen together.
LevelSpec bullet(char32_t c, BulletFont font, std::string_view tplc, int left) {
  return LevelSpec{"bullet", c == U'o' ? std::string("o") : utf8_of(c), "left", tplc, left, 360, font};
}

// Level 0 of the hybrid templates.
std::optional<LevelSpec> hybrid_first_level(ListFamily family, int index) {
  if (family == ListFamily::Numbered) {
    switch (index) {
      case 1:
        // The "%1" stands for the counter of level 0, so the third item reads "3.".
        return LevelSpec{"decimal", "%1.", "left", "0409000F", 720};
      case 2:
        return LevelSpec{"decimal", "%1)", "left", "04090011", 720};
      case 3:
        // Roman numbers are aligned right, so that numbers of different width end at the same
        // place.
        return LevelSpec{"upperRoman", "%1.", "right", "04090013", 720};
      case 4:
        return LevelSpec{"upperLetter", "%1.", "left", "04090015", 720};
      case 5:
        return LevelSpec{"lowerLetter", "%1)", "left", "04090017", 720};
      case 6:
        return LevelSpec{"lowerLetter", "%1.", "left", "04090019", 720};
      case 7:
        return LevelSpec{"lowerRoman", "%1.", "right", "0409001B", 720};
      default:
        return std::nullopt;
    }
  }
  switch (index) {
    case 1:
    // Choices 1 and 4 give the same bullet and, through hybrid_template, the same nine levels.
    case 4:
      return bullet(U'\uF0B7', BulletFont::Symbol, "04090001", 720);
    case 2:
      return bullet(U'o', BulletFont::CourierNew, "04090003", 720);
    case 3:
      return bullet(U'\uF0A7', BulletFont::Wingdings, "04090005", 720);
    case 5:
      return bullet(U'\uF076', BulletFont::Wingdings, "04090009", 720);
    case 6:
      return bullet(U'\uF0D8', BulletFont::Wingdings, "0409000B", 360);
    case 7:
      return bullet(U'\uF0FC', BulletFont::Wingdings, "0409000D", 720);
    default:
      return std::nullopt;
  }
}

// Keeps the given level 0 and fills levels 1 to 8 with a pattern that repeats every three levels.
TemplateSpec hybrid_template(ListFamily family, int index, LevelSpec first) {
  TemplateSpec spec;
  spec.restart = family == ListFamily::Numbered || index == 3;
  spec.levels[0] = std::move(first);
  for (int k = 1; k < 9; ++k) {
    // The left indent grows by 720 a level, from 1440 at level 1 to 6480 at level 8.
    const int left = 720 * (k + 1);
    LevelSpec& level = spec.levels[static_cast<std::size_t>(k)];
    if (family == ListFamily::Numbered) {
      const std::string text = fmt::format("%{}.", k + 1);
      // Level 1 gets letters, level 2 roman and level 3 decimal, then the cycle starts again. The
      // text names the level's own counter, so level 1 uses "%2.".
      if (k % 3 == 1) level = LevelSpec{"lowerLetter", text, "left", "04090019", left, 360};
      if (k % 3 == 2) level = LevelSpec{"lowerRoman", text, "right", "0409001B", left, 180};
      if (k % 3 == 0) level = LevelSpec{"decimal", text, "left", "0409000F", left, 360};
      // Without this, level 8 would have left 6480 and hanging 180. Both pairs start the number at
      // 6300, but here the text begins further right.
      if (index == 6 && k == 8) {
        level.left = 6660;
        level.hanging = 360;
      }
    } else {
      // Choice 6 starts at 360 instead of 720, so the deeper levels shift by the same amount:
      // level 1 is at 1080, still 720 further in.
      const int bullet_left = index == 6 ? left - 360 : left;
      if (k % 3 == 1) level = bullet(U'o', BulletFont::CourierNew, "04090003", bullet_left);
      if (k % 3 == 2) level = bullet(U'\uF0A7', BulletFont::Wingdings, "04090005", bullet_left);
      if (k % 3 == 0) level = bullet(U'\uF0B7', BulletFont::Symbol, "04090001", bullet_left);
    }
  }
  return spec;
}

// The hanging space widens with depth because an outline number gains a part at each level.
constexpr std::array<int, 9> kOutlineHanging{360, 432, 504, 648, 792, 936, 1080, 1224, 1440};

// The left values must suit kOutlineHanging, as left minus hanging is where the number starts. For
// lefts of 360, 792 and 1224 that gives 0, 360 and 720, an even step.
TemplateSpec outline_template(const std::array<int, 9>& lefts) {
  TemplateSpec spec;
  spec.restart = true;
  spec.multilevel = true;
  std::string text;
  for (std::size_t k = 0; k < 9; ++k) {
    // The text is added to and not replaced, so level 2 ends up with "%1.%2.%3." and shows the
    // numbers of its parents.
    text += fmt::format("%{}.", k + 1);
    spec.levels[k] = LevelSpec{"decimal", text, "left", "", lefts[k], kOutlineHanging[k]};
  }
  return spec;
}

std::optional<TemplateSpec> multilevel_template(ListFamily family, int index) {
  // This numbered choice is really an outline, with each level 720 further in than the same level
  // of multilevel choice 2.
  if (family == ListFamily::Numbered && index == 8)
    return outline_template({1080, 1512, 1944, 2448, 2952, 3456, 3960, 4464, 5040});
  if (family != ListFamily::Multilevel) return std::nullopt;
  if (index == 2) return outline_template({360, 792, 1224, 1728, 2232, 2736, 3240, 3744, 4320});
  TemplateSpec spec;
  spec.restart = true;
  spec.multilevel = true;
  if (index == 1) {
    constexpr std::array<std::string_view, 3> formats{"decimal", "lowerLetter", "lowerRoman"};
    for (std::size_t k = 0; k < 9; ++k) {
      const auto n = k + 1;
      // The format cycles every three levels and the punctuation changes every three: level 0
      // shows "1)", level 3 "(1)" and level 6 "1.".
      const std::string text = k < 3   ? fmt::format("%{})", n)
                               : k < 6 ? fmt::format("(%{})", n)
                                       : fmt::format("%{}.", n);
      spec.levels[k] = LevelSpec{formats[k % 3], text, "left", "", static_cast<int>(360 * n), 360};
    }
    return spec;
  }
  if (index == 3) {
    constexpr std::array<std::pair<char32_t, BulletFont>, 9> bullets{{
        {U'\uF076', BulletFont::Wingdings},
        {U'\uF0D8', BulletFont::Wingdings},
        {U'\uF0A7', BulletFont::Wingdings},
        {U'\uF0B7', BulletFont::Symbol},
        {U'\uF0A8', BulletFont::Symbol},
        {U'\uF0D8', BulletFont::Wingdings},
        {U'\uF0A7', BulletFont::Wingdings},
        {U'\uF0B7', BulletFont::Symbol},
        {U'\uF0A8', BulletFont::Symbol},
    }};
    // The empty template code means that spec_text leaves out the w:tplc attribute.
    for (std::size_t k = 0; k < 9; ++k)
      spec.levels[k] = bullet(bullets[k].first, bullets[k].second, "", static_cast<int>(360 * (k + 1)));
    return spec;
  }
  return std::nullopt;
}

std::optional<TemplateSpec> template_spec(TemplateChoice choice) {
  if (choice.index < 1 || choice.index > template_family_size(choice.family)) return std::nullopt;
  const int index = choice.index;
  // Tried first because numbered choice 8 is found only there; hybrid_first_level has no entry for
  // it.
  if (auto spec = multilevel_template(choice.family, index)) return spec;
  // hybrid_first_level treats every family other than Numbered as bullets, so an unmatched
  // multilevel choice has to stop here.
  if (choice.family == ListFamily::Multilevel) return std::nullopt;
  auto first = hybrid_first_level(choice.family, index);
  if (!first) return std::nullopt;
  return hybrid_template(choice.family, index, std::move(*first));
}

void write_fonts(BulletFont font, std::string& out) {
  switch (font) {
    // Levels without a font get no run properties, which is why a numbered template's preview has
    // no font.
    case BulletFont::None:
      return;
    case BulletFont::Symbol:
      out += R"(<w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol" w:hint="default"/></w:rPr>)";
      return;
    case BulletFont::Wingdings:
      out += R"(<w:rPr><w:rFonts w:ascii="Wingdings" w:hAnsi="Wingdings" w:hint="default"/></w:rPr>)";
      return;
    case BulletFont::CourierNew:
      out +=
          R"(<w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New" w:hint="default"/></w:rPr>)";
      return;
  }
}

// The definition and list ids are fixed at 0 and 1 and only link the two elements within this
// text.
std::string spec_text(const TemplateSpec& spec) {
  std::string out = "<!-- built-in list template -->";
  out += "<w:abstractNum w:abstractNumId=\"0\"";
  if (spec.restart) out += " w15:restartNumberingAfterBreak=\"0\"";
  // Added as a plain string and not through fmt::format, so the braces stay in the text as a
  // placeholder.
  out += "><w:nsid w:val=\"{nsid}\"/>";
  out += fmt::format("<w:multiLevelType w:val=\"{}\"/>", spec.multilevel ? "multilevel" : "hybridMultilevel");
  out += "<w:tmpl w:val=\"{tmpl}\"/>";
  for (std::size_t k = 0; k < spec.levels.size(); ++k) {
    const LevelSpec& level = spec.levels[k];
    out += fmt::format("<w:lvl w:ilvl=\"{}\"", k);
    if (!level.tplc.empty()) out += fmt::format(" w:tplc=\"{}\"", level.tplc);
    // The level text goes in unescaped, so a new spec must not use characters that XML reserves,
    // such as & or <.
    out += fmt::format(
        "><w:start w:val=\"1\"/><w:numFmt w:val=\"{}\"/><w:lvlText w:val=\"{}\"/><w:lvlJc w:val=\"{}\"/>"
        "<w:pPr><w:ind w:left=\"{}\" w:hanging=\"{}\"/></w:pPr>",
        level.num_fmt, level.text, level.jc, level.left, level.hanging);
    write_fonts(level.font, out);
    out += "</w:lvl>";
  }
  out += "</w:abstractNum>";
  out += R"(<w:num w:numId="1" w16cid:durableId="{durable_id}"><w:abstractNumId w:val="0"/></w:num>)";
  return out;
}

// The text is a fragment, so it gets the numbering root element around it before it is parsed.
std::optional<velm_wml::WmlNumberingPart> read_template(const std::string& text) {
  auto part = velm_wml::wml_read_numbering(numbering_root_xml(text));
  if (!part) return std::nullopt;
  return std::move(*part);
}

// The search goes on behind the inserted value, so a value that contains the placeholder cannot
// cause an endless loop.
void replace_all_of(std::string& text, std::string_view placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

// template_of_num returns the first match, so this order settles ties. Bullets 4 is left out
// because it has the same levels as Bullets 1.
constexpr std::array<TemplateChoice, 17> kLibraryOrder{{
    {ListFamily::Numbered, 1},
    {ListFamily::Numbered, 2},
    {ListFamily::Numbered, 3},
    {ListFamily::Numbered, 4},
    {ListFamily::Numbered, 5},
    {ListFamily::Numbered, 6},
    {ListFamily::Numbered, 7},
    {ListFamily::Numbered, 8},
    {ListFamily::Bullets, 1},
    {ListFamily::Bullets, 2},
    {ListFamily::Bullets, 3},
    {ListFamily::Bullets, 5},
    {ListFamily::Bullets, 6},
    {ListFamily::Bullets, 7},
    {ListFamily::Multilevel, 1},
    {ListFamily::Multilevel, 2},
    {ListFamily::Multilevel, 3},
}};

// Looks at the loaded lists and then at those added since. A loaded list whose id is not a number
// is passed over.
bool num_defined(const NumberingPartEdit& edit, std::int64_t num_id) {
  for (const auto& [position, num] : edit.model.numbering.nums) {
    const auto value = velm_base::parse_signed_i64(num.numId);
    if (value && *value == num_id) return true;
  }
  for (const auto& added : edit.added_nums) {
    if (added.id == num_id) return true;
  }
  return false;
}

}  // namespace

// The placeholders are still in the text; ensure_list_num fills in the ids when a list is really
// added.
std::optional<std::string> template_text(TemplateChoice choice) {
  auto spec = template_spec(choice);
  if (!spec) return std::nullopt;
  return spec_text(*spec);
}

std::optional<std::pair<std::int64_t, velm_numbering::NumberingDefs>> template_defs(TemplateChoice choice) {
  const auto text = template_text(choice);
  if (!text) return std::nullopt;
  auto part = read_template(*text);
  if (!part || part->numbering.nums.empty()) return std::nullopt;
  // The id is read back from the parsed list instead of being assumed, so it follows whatever
  // spec_text writes.
  const auto num_id = velm_base::parse_signed_i64(part->numbering.nums.front().second.numId);
  if (!num_id) return std::nullopt;
  return std::pair{*num_id, velm_numbering::parse_numbering(*part)};
}

std::optional<TemplatePreview> template_preview(TemplateChoice choice) {
  const auto defs = template_defs(choice);
  if (!defs) return std::nullopt;
  const auto& [num_id, numbering] = *defs;
  TemplatePreview preview;
  const auto found = numbering.find(static_cast<std::uint64_t>(num_id));
  // Only level 0 decides the preview font, and each step down to it may be missing.
  if (found != numbering.end() && found->second[0] && found->second[0]->rpr &&
      found->second[0]->rpr->rFonts) {
    const auto& fonts = *found->second[0]->rpr->rFonts;
    if (fonts.ascii) {
      preview.font = fonts.ascii;
    } else if (fonts.hAnsi) {
      preview.font = fonts.hAnsi;
    }
  }
  for (std::uint32_t n = 1; n <= 3; ++n) {
    // Only the first counter matters, as level 0 is rendered. Numbered choice 3 gives "I.", "II."
    // and "III.", while a bullet template repeats its sign.
    const velm_numbering::CounterValues counters{n, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto text =
        velm_numbering::render_level_text(numbering, static_cast<std::uint64_t>(num_id), 0, counters);
    preview.markers[n - 1] = velm_numbering::map_symbol_bullets(text ? text->text : std::string());
  }
  return preview;
}

// Compares by number format and text alone; indents, alignment and fonts are not part of it. An
// unknown id gives a signature with every entry empty.
LevelSignature num_level_signature(const velm_numbering::NumberingDefs& defs, std::uint64_t num_id) {
  LevelSignature signature;
  const auto found = defs.find(num_id);
  if (found == defs.end()) return signature;
  for (std::size_t k = 0; k < signature.size(); ++k) {
    if (const auto& level = found->second[k]) signature[k] = std::pair{level->num_fmt, level->lvl_text};
  }
  return signature;
}

const std::vector<TemplateLibraryEntry>& template_library() {
  // Built on first use, and the language makes that initialisation run once even when threads
  // arrive together.
  static const std::vector<TemplateLibraryEntry> library = [] {
    std::vector<TemplateLibraryEntry> entries;
    for (const TemplateChoice choice : kLibraryOrder) {
      const auto defs = template_defs(choice);
      if (!defs) continue;
      entries.push_back({choice, num_level_signature(defs->second, static_cast<std::uint64_t>(defs->first))});
    }
    return entries;
  }();
  return library;
}

std::optional<TemplateChoice> template_of_num(const Doc& doc, std::uint64_t num_id) {
  const auto defs = numbering_defs(doc);
  if (!defs) return std::nullopt;
  const LevelSignature signature = num_level_signature(*defs, num_id);
  // A list with no levels, or one that is not defined, has nothing to compare and is answered
  // before the library is searched.
  if (std::ranges::all_of(signature, [](const auto& entry) { return !entry.has_value(); }))
    return std::nullopt;
  for (const auto& entry : template_library()) {
    // All levels have to agree, so a list with the text of one level changed is no longer
    // recognised.
    if (entry.signature == signature) return entry.choice;
  }
  return std::nullopt;
}

std::string random_hex_id() {
  static std::atomic<std::uint32_t> counter{0};
  const std::uint32_t c = counter.fetch_add(1, std::memory_order_relaxed);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos =
      since_epoch.count() < 0
          ? 0
          : std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() % 1000000000;
  // The product wraps at 32 bits by design. The factor is odd, so different counter values stay
  // different after it, and calls at the same instant in one process get different ids.
  const std::uint32_t value =
      (c * 2654435761u) ^ static_cast<std::uint32_t>(::getpid()) ^ static_cast<std::uint32_t>(nanos);
  // Padded with zeros to eight digits: 255 becomes "000000FF".
  return fmt::format("{:08X}", value);
}

std::optional<std::int64_t> ensure_list_num(Doc& doc, const ListChoice& choice) {
  if (const auto* existing = std::get_if<ExistingList>(&choice)) {
    // List ids start at 1 here, since an id of 0 in WordprocessingML means no list.
    if (existing->num_id < 1 || !doc.numbering || !num_defined(*doc.numbering, existing->num_id))
      return std::nullopt;
    return existing->num_id;
  }
  auto text = template_text(std::get<TemplateChoice>(choice));
  if (!text) return std::nullopt;
  // Each placeholder gets an id of its own, filled in before parsing so that the parsed definition
  // and its tree both hold the final values.
  replace_all_of(*text, "{nsid}", random_hex_id());
  replace_all_of(*text, "{tmpl}", random_hex_id());
  auto part = read_template(*text);
  if (!part || part->numbering.abstract_nums.empty()) return std::nullopt;
  return append_list_definition(doc, part->tree, part->numbering.abstract_nums.front().second);
}

}  // namespace velm_doc
