// Replace all: body hits through the paragraph model, header and footer
// matches as byte edits, one step for both.

#include <algorithm>
#include <map>

#include <velm_base/utf8.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/find.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_find/fold.hpp>

#include "hf_replace.hpp"

namespace velm_doc {

namespace {

// Replaces body hits and header or footer matches in one history step. The body hits are first
// turned into work items, which carry the place, new text and run properties, so nothing needs to
// be read from a paragraph already changed. Header and footer parts come back as rewritten texts
// and are parked as a pending change in the document. With body work the step ends in commit_ops,
// without it in commit_hf_step. Refusals are returned before the document is touched.
struct WorkItem {
  FindHit hit;
  ParaLocation at;
  std::string new_text;
  std::optional<velm_wml::WmlRPr> props;
};

// Global paragraph index to its place, for the visible slots.
std::vector<ParaLocation> positions_table(const Doc& doc) {
  // The paragraph number in a hit indexes this table, so it must skip hidden slots just as the
  // numbering of the hits does.
  std::vector<ParaLocation> table;
  for (std::size_t s = 0; s < doc.slots.size(); ++s) {
    if (!slot_is_visible(doc, doc.slots[s])) continue;
    for (std::size_t p = 0; p < doc.slots[s].paras.size(); ++p) table.push_back({s, p});
  }
  return table;
}

std::vector<WorkItem> body_work(const Doc& doc, const std::vector<FindHit>& hits,
                                std::string_view replacement, bool keep_case) {
  const auto table = positions_table(doc);
  std::vector<FindHit> kept;
  for (const FindHit& hit : hits) {
    // Hits that point past the table, are empty or run past their paragraph are left out here and
    // show up later as skipped.
    if (hit.para >= table.size() || hit.start >= hit.end) continue;
    const auto& paragraph = doc.slots[table[hit.para].slot].paras[table[hit.para].index];
    if (hit.end > runs_char_len(paragraph.items)) continue;
    kept.push_back(hit);
  }
  std::ranges::sort(kept, [](const FindHit& a, const FindHit& b) {
    // Last hit first, so a replacement never shifts the offsets of those still to come: changing
    // 10 to 12 leaves 3 to 5 in the same paragraph where it was.
    return a.para != b.para ? a.para > b.para : a.start > b.start;
  });
  std::vector<WorkItem> work;
  // With hits 2 to 5 and 4 to 7, the second is taken first and the other is dropped because it
  // ends after 4. Hits that only touch are both kept.
  for (const FindHit& hit : kept) {
    // Of overlapping hits the later one in the document wins.
    if (!work.empty() && work.back().hit.para == hit.para && hit.end > work.back().hit.start) continue;
    const ParaLocation at = table[hit.para];
    const auto& paragraph = doc.slots[at.slot].paras[at.index];
    std::string text;
    runs_plain_text(paragraph.items, text);
    const auto chars = velm_find::decode_chars(text);
    std::string matched;
    for (std::uint32_t i = hit.start; i < hit.end && i < chars.size(); ++i)
      velm_base::append_utf8(matched, chars[i]);
    // The properties are asked for one char into the hit instead of at its left edge, where the
    // text before it could decide.
    WorkItem item{hit, at,
                  keep_case ? velm_find::apply_keep_case(matched, replacement) : std::string(replacement),
                  run_props_at_offset(paragraph, hit.start + 1)};
    work.push_back(std::move(item));
  }
  return work;
}

// One declared range per slot, from its lowest to its highest touched
// paragraph.
std::vector<DeclaredRange> touched_ranges(const std::vector<WorkItem>& work) {
  std::map<std::size_t, std::pair<std::size_t, std::size_t>> spans;
  for (const WorkItem& item : work) {
    auto [entry, inserted] = spans.try_emplace(item.at.slot, item.at.index, item.at.index);
    if (!inserted) {
      entry->second.first = std::min(entry->second.first, item.at.index);
      entry->second.second = std::max(entry->second.second, item.at.index);
    }
  }
  std::vector<DeclaredRange> ranges;
  // Touched paragraphs 3 and 7 of a slot give a start of 3 and a count of 5, so the untouched ones
  // between them are covered too.
  for (const auto& [slot, span] : spans) ranges.push_back({slot, span.first, span.second - span.first + 1});
  return ranges;
}

}  // namespace

std::expected<ReplaceReport, ReplaceError> replace_all(Doc& doc, const FindResults& hits,
                                                       std::string_view replacement, bool keep_case,
                                                       const std::optional<velm_find::FindQuery>& query) {
  if (hits.revision != doc.generation) return std::unexpected(ReplaceError::StaleRevision);
  // An empty replacement passes this test and simply deletes the hits.
  if (!text_is_insertable(replacement)) return std::unexpected(ReplaceError::DisallowedText);

  ReplaceReport report;
  detail::HfReplacePass pass;
  // Without a query the header and footer parts are left alone, as the hits passed in cover only
  // the body.
  if (query) pass = detail::replace_in_parts(doc.hf_parts, *query, replacement, keep_case);
  report.hf_replaced = pass.replaced;
  report.hf_skipped = pass.skipped;

  const auto work = body_work(doc, hits.hits, replacement, keep_case);
  if (work.empty() && report.hf_replaced == 0) return std::unexpected(ReplaceError::NoEditableHit);

  if (!pass.changed.empty()) {
    // The parts hold shared pointers to constant texts, so this copy keeps the old texts while new
    // ones are put in their place.
    HfParts before = doc.hf_parts;
    for (auto& [name, text] : pass.changed)
      doc.hf_parts.insert_or_assign(name, std::make_shared<const std::string>(std::move(text)));
    doc.pending_hf_parts = HfPartsChange{std::move(before), doc.hf_parts};
    doc.needs_full_relayout = true;
  }
  if (!work.empty()) {
    // Must come before the first cut. The number of paragraphs does not change below, so the
    // ranges stay valid throughout.
    auto pending = snapshot_ranges(doc, touched_ranges(work));
    for (const WorkItem& item : work) {
      auto& paragraph = doc.slots[item.at.slot].paras[item.at.index];
      // The old text is cut first, so the new run goes in at the same start offset.
      para_cut_range(paragraph, item.hit.start, item.hit.end);
      if (!item.new_text.empty())
        para_insert_run(paragraph, item.hit.start, text_to_run_content(item.new_text), item.props);
    }
    commit_ops(doc, std::move(pending));
  } else {
    // With no body work, something was replaced in the parts, so the pending change is set. It is
    // taken out and cleared so that a later commit does not find it again.
    auto change = std::move(*doc.pending_hf_parts);
    doc.pending_hf_parts.reset();
    commit_hf_step(doc, std::move(change.before), std::move(change.after));
  }
  report.body.replaced = work.size();
  // Skipped covers hits dropped as invalid as well as those that lost to an overlapping one. Work
  // never has more items than there are hits, so the subtraction cannot wrap.
  report.body.skipped = hits.hits.size() - work.size();
  return report;
}

}  // namespace velm_doc
