#pragma once
// A body paragraph's lines kept from one layout to the next of an edited
// document: a paragraph the edit did not touch that only moved (down a
// page, across a page break) is placed again from its old rows, and the
// edited one is broken again only from the row before the change until a
// row ends where an old one ended. Lines are kept only where no float can
// reach them, and every reuse is checked against everything the rows are
// made of, so reused rows are the rows building would give.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/layout/inline_items.hpp"
#include "viewer/layout/line.hpp"
#include "viewer/layout/run_props.hpp"
#include "viewer/layout/tab_stop.hpp"

namespace viewer::layout {

// What a paragraph's rows are made of besides its items and the context's
// fonts.
struct LineInputs {
  RunProps defaults;
  float tab_origin = 0;
  float tab_limit = 0;
  std::vector<TabStop> tabs;
  bool squeeze = false;
  std::optional<float> line;  // the line rule
  std::optional<std::string> rule;
  float width = 0;
  float first_width = 0;
  float first_offset = 0;
  float default_tab_stop = 0;
  bool operator==(const LineInputs&) const = default;
};

struct CachedLines {
  LineInputs inputs;
  std::vector<InlineItem> items;
  BuiltLines lines;
};

// Body paragraphs' lines by paragraph key, as last laid out. Filled by
// every layout, read only while `reuse` is on (an incremental relayout),
// so a full layout never depends on what an earlier one left.
struct LineCache {
  bool reuse = false;
  std::vector<std::optional<CachedLines>> by_para;

  std::optional<CachedLines> take(std::uint64_t para);
  void put(std::uint64_t para, CachedLines lines);
  void forget(std::uint64_t para);
  // Keys from `at` on move by `delta`: the paragraphs an edit added (or,
  // below 0, removed) before them.
  void shift(std::uint64_t at, std::int64_t delta);
};

// Where an edit changed `now` against the items of `old`: the old rows up
// to the row before the change are kept and the rows after it are joined
// again where they can be. None when nothing can be kept.
std::optional<LineResume> resume_after_edit(CachedLines& old, std::span<const InlineItem> now);

// A paragraph's rows and row starts; `inputs` set when they may be kept.
struct ParagraphLines {
  BuiltLines lines;
  std::optional<LineInputs> inputs;
};

// The rows of body paragraph `para` in `frame`, from the cache where it
// holds them (the kept entry is taken out), built (again) otherwise.
ParagraphLines paragraph_lines(LineCache& cache, std::uint64_t para, LineContext ctx,
                               const LineParagraph& paragraph, const LineFrame& frame,
                               const std::optional<float>& line, const std::optional<std::string>& rule,
                               std::vector<FloatAnchorPos>& anchors);

// Keeps the rows `paragraph_lines` gave, with the items they were built
// from. A full layout (reuse off) keeps only those `near_page_break`: the
// paragraphs a line gained or lost before them moves across a page break.
// Keeping every paragraph of a long document costs more memory than the
// lines it saves; an edited paragraph is kept from its first relayout on.
void keep_paragraph_lines(LineCache& cache, std::uint64_t para, ParagraphLines lines,
                          std::vector<InlineItem> items, bool near_page_break);

}  // namespace viewer::layout
