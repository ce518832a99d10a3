#pragma once
// Character marks: bold, italic, underline, strike-through, vertical
// alignment, colour, shading fill, size and font, applied to a range of
// text or to newly typed text as one undoable edit, and the summary of a
// selection's formatting that the toolbar shows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/view.hpp>

namespace velm_doc {

enum class Toggle : std::uint8_t { Off = 0, On = 1, Unchanged = 2 };
enum class VertAlign : std::uint8_t { Baseline = 0, Superscript = 1, Subscript = 2, Unchanged = 3 };

struct RunMarks {
  std::optional<std::string> font;
  std::optional<std::string> color;
  std::optional<std::string> fill;
  std::optional<std::uint32_t> size;  // half-points
  bool strike_off_removes = false;
  Toggle bold = Toggle::Unchanged;
  Toggle italic = Toggle::Unchanged;
  Toggle underline = Toggle::Unchanged;
  Toggle strike = Toggle::Unchanged;
  VertAlign vert_align = VertAlign::Unchanged;
};

bool marks_empty(const RunMarks& marks);
// Whether every text the marks carry can be written as XML; edits refuse
// marks that cannot.
bool marks_writable(const RunMarks& marks);

// Kept run-property children the marks replace, and the eastAsia and hint
// values of kept rFonts children.
struct KeptFonts {
  std::optional<std::string> east_asia;
  std::optional<std::string> hint;
};
struct MarkReplacements {
  std::unordered_set<NodeId> drop;
  std::unordered_map<NodeId, KeptFonts> fonts;
};

// A run's resolved formatting, as the caller's resolver gives it.
struct RunFacts {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool superscript = false;
  bool subscript = false;
  std::optional<std::uint32_t> sz_half_pt;
  std::optional<std::string> font;
  std::optional<std::string> color;  // as written, "auto" kept
  std::optional<std::string> shd_fill;
  bool operator==(const RunFacts&) const = default;
};
using RunFactsResolver =
    std::function<RunFacts(const std::optional<std::string>& style_id, const velm_wml::WmlRun& run)>;

// 0 every run has the mark, 1 none has it, 2 some, 3 no run merged.
enum class MarkState : std::uint8_t { All = 0, None = 1, Mixed = 2, NoRuns = 3 };

struct FillSummary {
  enum class Kind : std::uint8_t { None, Value, Mixed };
  Kind kind = Kind::Mixed;
  std::string value;
};

struct MarksSummary {
  std::optional<std::string> color;
  std::optional<std::string> font;
  std::optional<ParaProps> para;
  FillSummary fill;
  std::optional<std::uint32_t> size;
  std::optional<std::uint32_t> min_size;
  std::uint32_t runs = 0;
  std::uint32_t paras = 0;
  bool has_style = false;
  MarkState bold = MarkState::NoRuns;
  MarkState italic = MarkState::NoRuns;
  MarkState underline = MarkState::NoRuns;
  MarkState strike = MarkState::NoRuns;
  MarkState superscript = MarkState::NoRuns;
  MarkState subscript = MarkState::NoRuns;
};

// The part of one paragraph a range covers.
struct MarkSpan {
  const std::vector<std::uint32_t>* lengths = nullptr;
  std::size_t index = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct RunSpan {
  const velm_wml::WmlRun* run = nullptr;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

bool set_range_marks(Doc& doc, TextPos a, TextPos b, const RunMarks& marks);
bool insert_text_marked(Doc& doc, TextPos at, std::string_view text, const RunMarks& marks);
MarksSummary marks_in_range(const Doc& doc, TextPos a, TextPos b, const RunFactsResolver& resolver);
MarkReplacements gather_mark_replacements(const Doc& doc, const ResolvedRange& range, const RunMarks& marks);
void runs_set_marks(velm_wml::WmlParagraph& paragraph, const MarkSpan& span, const RunMarks& marks,
                    const MarkReplacements& replacements);
void para_mark_set_marks(velm_wml::WmlParagraph& paragraph, const RunMarks& marks,
                         const MarkReplacements& replacements);
void run_set_marks(velm_wml::WmlRun& run, const RunMarks& marks, const MarkReplacements& replacements);
void inline_set_marks(velm_wml::WmlInline& item, const RunMarks& marks, const MarkReplacements& replacements);
void content_set_marks(InlineItems& items, const RunMarks& marks, const MarkReplacements& replacements);
void rpr_apply_marks(velm_wml::WmlRPr& rpr, const RunMarks& marks, const MarkReplacements& replacements);
std::vector<RunSpan> collect_run_spans(const InlineItems& items);
void summary_add_run(MarksSummary& summary, const RunFacts& facts);

using RunVisitor = std::function<void(const std::optional<std::string>& style_id, const velm_wml::WmlRun& run,
                                      std::uint32_t chars)>;
void visit_para_runs(const Doc& doc, std::size_t para, const RunVisitor& visitor);

struct SourceSpanOffsets {
  std::uint32_t start_tag_begin = 0;
  std::uint32_t start_tag_end = 0;
  std::uint32_t element_end = 0;
};
std::optional<SourceSpanOffsets> para_source_span(const Doc& doc, std::size_t para);

}  // namespace velm_doc
