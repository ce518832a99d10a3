// deps: velm-layout velm-wml velm-style velm-numbering velm-xmltree app-state
// Breaks every paragraph of a generated 100-page document into lines: mixed
// English and Vietnamese body text in two faces with bold and italic runs,
// bulleted and numbered lists, and tab-aligned rows (decimal and right
// stops). The document is written as WordprocessingML here, read through the
// document model and turned into inline items once; the timed loop is line
// building alone. Reports lines per second, the page count the lines fill,
// and the share of the time spent shaping (a pass that only resolves and
// shapes every text item, timed beside a full pass). Goal: the whole
// document in under 100 ms on one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <velm_numbering/state.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "app_state/state_dir.hpp"
#include "velm_layout/font_resolution.hpp"
#include "velm_layout/line.hpp"
#include "velm_layout/para_props.hpp"
#include "velm_layout/run_resolution.hpp"
#include "velm_text/shape.hpp"

namespace {

using namespace velm_layout;

constexpr std::string_view kNs = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
// Both sizes are in twentieths of a point, where an inch is 1440: 11906 - 2 * 1440 = 9026 across
// and 16838 - 2 * 1440 = 13958 down.
constexpr float kColumnWidth = 9026.0f;  // A4 with one-inch margins
constexpr float kPageBody = 13958.0f;    // A4 height less two inches
// A multiple of ten keeps the mix of document_xml exact: 576 justified body paragraphs, 192 list
// items and 192 tabbed rows.
constexpr int kParagraphs = 960;

const char* const kWords[] = {
    "the",
    "quarterly",
    "report",
    "shows",
    "that",
    "revenue",
    "grew",
    "across",
    "every",
    "region",
    "while",
    "costs",
    "stayed",
    "flat",
    "Ti\u1EBFng",
    "Vi\u1EC7t",
    "c\u00F3",
    "d\u1EA5u",
    "ng\u01B0\u1EDDi",
    "d\u00F9ng",
    "\u0111\u00E3",
    "c\u1EADp",
    "nh\u1EADt",
    "t\u00E0i",
    "li\u1EC7u",
    "tr\u01B0\u1EDBc",
    "khi",
    "g\u1EEDi",
    "layout",
    "engine",
    "paragraph",
    "breaks",
    "into",
    "lines",
    "quickly",
    "and",
    "internationalisation",
    "documents",
    "with",
    "numbers",
    "12,50",
    "2026",
};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Both arguments are pasted in unescaped, so `text` must be free of markup characters and `rpr`
// must be ready-made property elements. Spaces are preserved because callers end a run with the
// blank that separates it from the next one.
std::string run(std::string_view text, std::string_view rpr = "") {
  std::string out = "<w:r>";
  if (!rpr.empty()) out += "<w:rPr>" + std::string(rpr) + "</w:rPr>";
  return out + "<w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
}

// Draws `count` words with a linear congruential generator. The seed is advanced in place, so
// successive calls continue the sequence instead of repeating the same words.
std::string words(std::size_t& seed, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (!text.empty()) text += ' ';
    // The low bits of such a generator repeat after short periods, so the index is taken from bit
    // 16 upward.
    text += kWords[(seed >> 16) % kWordCount];
  }
  return text;
}

std::string document_xml() {
  std::string body;
  std::size_t seed = 7;
  for (int p = 0; p < kParagraphs; ++p) {
    switch (p % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
        // One body paragraph has 40 + 6 + 30 + 20 = 96 words in four runs: plain, bold, italic in
        // a second face, and plain. A break can therefore fall inside a run or where the face
        // changes.
        body += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr>" + run(words(seed, 40) + " ") +
                run(words(seed, 6) + " ", "<w:b/>") +
                run(words(seed, 30) + " ", R"(<w:rFonts w:ascii="Carlito"/><w:i/>)") + run(words(seed, 20)) +
                "</w:p>";
        break;
      case 6:
      case 7:
        // Remainder 6 picks list 1, the bullets, and 7 picks list 2, the decimal numbers. These
        // ids must match the w:num entries in numbering_xml.
        body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" +
                std::to_string(p % 10 == 6 ? 1 : 2) + "\"/></w:numPr></w:pPr>" + run(words(seed, 18)) +
                "</w:p>";
        break;
      default:
        // Both stops lie inside the 9026 column. The first tab leads to the amount at the decimal
        // stop, the second to two words ending at the right stop.
        body +=
            R"(<w:p><w:pPr><w:tabs><w:tab w:val="decimal" w:pos="5000"/><w:tab w:val="right" w:pos="9000"/>)"
            R"(</w:tabs></w:pPr>)" +
            run(words(seed, 3)) + "<w:r><w:tab/><w:t>1.234,50</w:t><w:tab/><w:t>" + words(seed, 2) +
            "</w:t></w:r></w:p>";
        break;
    }
  }
  return std::string("<w:document ") + std::string(kNs) + "><w:body>" + body + "</w:body></w:document>";
}

// Sizes are in half-points, so 24 means 12 pt. Automatic line spacing counts in 240ths of a line,
// so 259 is about 1.08 lines.
std::string styles_xml() {
  return std::string("<w:styles ") + std::string(kNs) +
         R"(><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif"/><w:sz w:val="24"/></w:rPr>)"
         R"(</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr>)"
         R"(</w:pPrDefault></w:docDefaults></w:styles>)";
}

std::string numbering_xml() {
  return std::string("<w:numbering ") + std::string(kNs) +
         R"(><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
         R"(<w:lvlText w:val="•"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>)"
         R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>)"
         R"(<w:lvlText w:val="%1."/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>)"
         R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)"
         R"(<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>)";
}

// What breaking one paragraph needs, worked out beforehand so that the timed loop does no style or
// numbering resolution.
struct PreparedParagraph {
  std::vector<InlineItem> items;
  RunProps defaults;
  std::vector<TabStop> tabs;
  LineSpacing spacing;
  float left = 0;
  float width = 0;
  float first_offset = 0;
  bool squeeze = false;
};

struct Prepared {
  LayoutFonts fonts = load_layout_fonts(app_state::font_index_file());
  std::vector<PreparedParagraph> paragraphs;
};

// Built on the first call and shared afterwards, including the font state and its cache of shaped
// words. The tree, document, style sheet and numbering are locals of the lambda, so nothing stored
// in the result may refer to them.
Prepared& prepared() {
  static const std::unique_ptr<Prepared> state = [] {
    auto out = std::make_unique<Prepared>();
    auto tree = velm_xmltree::parse_xml(document_xml());
    auto doc = velm_wml::wml_read_document(*tree);
    const velm_style::StyleSheet sheet = velm_style::parse_styles(styles_xml(), std::nullopt, std::nullopt);
    const velm_numbering::NumberingViews numbering = velm_numbering::read_numbering_views(numbering_xml());
    for (const auto& [position, block] : doc->body->blocks) {
      const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block);
      if (paragraph == nullptr) continue;
      const ResolvedParaProps props = resolve_para_props(numbering.state, sheet, *paragraph);
      // The view points into `props`, which lives until the end of this iteration and so outlasts
      // both calls that use it.
      std::optional<std::string_view> style_id;
      if (props.style_id) style_id = *props.style_id;
      PreparedParagraph p;
      p.items = paragraph_inline_items(sheet, style_id, *paragraph).items;
      p.defaults = resolve_mark_run_props(sheet, *paragraph, style_id);
      p.tabs = layout_tab_stops(props.ppr.tabs);
      p.spacing = line_spacing_of(props.ppr);
      // The indent is capped at 8966 so that at least 60 of the column remains. A left indent of
      // 720 gives a width of 8306.
      p.left = std::clamp(props.ppr.ind_left, 0.0f, kColumnWidth - 60);
      p.width = std::max(kColumnWidth - p.left, 60.0f);
      // Negative for a hanging indent: no first-line indent and a hanging one of 360 give -360,
      // which break_all turns into a wider first line.
      p.first_offset = props.ppr.ind_first_line - props.ppr.ind_hanging;
      p.squeeze = props.ppr.jc == velm_style::ParaJustify::Both;
      out->paragraphs.push_back(std::move(p));
    }
    return out;
  }();
  return *state;
}

struct PassResult {
  std::size_t lines = 0;
  float height = 0;
};

// Breaks every prepared paragraph once and adds up rows and heights. The state is not const
// because the fonts carry the shaped-word cache that passes share.
PassResult break_all(Prepared& state) {
  PassResult result;
  std::vector<FloatAnchorPos> anchors;
  for (const PreparedParagraph& p : state.paragraphs) {
    LineFrame frame;
    // The rule holds `p` by reference, which is sound because the frame is rebuilt for each
    // paragraph and dropped with it.
    frame.line_rule = [&p](float natural, float inline_height) {
      return apply_line_rule(p.spacing, natural, inline_height);
    };
    frame.width = p.width;
    // For a width of 8306 and an offset of -360 the first line gets 8666 and its offset is held at
    // 0. A positive offset narrows the first line and shifts it instead.
    frame.first_width = std::max(p.width - p.first_offset, 60.0f);
    frame.first_offset = std::max(p.first_offset, 0.0f);
    LineParagraph para;
    para.items = p.items;
    para.defaults = p.defaults;
    para.tab_origin = p.left;
    para.tab_limit = kColumnWidth;
    para.tabs = p.tabs;
    para.squeeze = p.squeeze;
    // Cleared for each paragraph so that anchors do not pile up over the document, while the
    // vector keeps its storage.
    anchors.clear();
    const std::vector<LineRow> rows = build_lines({state.fonts, 720}, para, frame, anchors);
    result.lines += rows.size();
    for (const LineRow& row : rows)
      result.height += apply_line_rule(p.spacing, row.natural_height, row.inline_height);
    benchmark::DoNotOptimize(rows.data());
  }
  return result;
}

// What line building spends on shaping: every text item's face resolved and
// its text shaped through the same cache of shaped words.
void shape_all(Prepared& state) {
  // Declared outside the loops so that it outlives the reference shape_cached returns and can be
  // reused from item to item.
  velm_text::ShapedRun uncached;
  for (const PreparedParagraph& p : state.paragraphs) {
    for (const InlineItem& item : p.items) {
      const auto* text = std::get_if<InlineText>(&item);
      // Items other than text have nothing to shape, and text without a resolved face is passed
      // over.
      if (text == nullptr) continue;
      const velm_text::ShapingFace* face = resolve_font_with_fallback(state.fonts, *text->props);
      if (face == nullptr) continue;
      const velm_text::ShapedRun& shaped =
          shape_cached(state.fonts.shaped_texts, *face, resolved_font_key(state.fonts, *text->props),
                       text->text, text->props->render_size, uncached);
      benchmark::DoNotOptimize(shaped.glyphs.data());
    }
  }
}

// Runs the work once and drops its result. The steady clock cannot jump when the system time is
// adjusted.
double seconds_of(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BreakHundredPages(benchmark::State& bench) {
  Prepared& state = prepared();
  // The first pass prepares faces and fills the cache of shaped words.
  PassResult last;
  const double cold = seconds_of([&] { last = break_all(state); });
  // Each pass breaks the same paragraphs, so the result of the last one serves for the line and
  // page counters.
  for (auto _ : bench) last = break_all(state);
  bench.counters["lines"] = static_cast<double>(last.lines);
  bench.counters["pages"] = static_cast<double>(last.height / kPageBody);
  // This flag multiplies the per-pass count by the iterations before dividing by the time: 5000
  // lines over 10 passes in half a second report 100,000 per second.
  bench.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(last.lines), benchmark::Counter::kIsIterationInvariantRate);
  // Runs after the timed loop and so adds nothing to the reported time. The two passes alternate,
  // so a slow spell of the machine tends to weigh on both sums.
  constexpr int kShareRounds = 5;
  double shaping = 0;
  double total = 0;
  for (int i = 0; i < kShareRounds; ++i) {
    shaping += seconds_of([&] { shape_all(state); });
    total += seconds_of([&] { break_all(state); });
  }
  // A full pass includes its own shaping, so this is a part of the whole: 0.02 s of shaping
  // against 0.08 s in total gives 0.25.
  bench.counters["shaping_share"] = shaping / total;
  bench.counters["cold_pass_ms"] = cold * 1000.0;
  bench.counters["shape_ms"] = shaping * 1000.0 / kShareRounds;
}
BENCHMARK(BM_BreakHundredPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
