/*
 * Checks the find and replace engine on one document against a deliberately simple model of
 * matching. `find_oracle_check_file` loads the document, tallies its headers and footers, and
 * compares the engine's hits with `naive_count` for a fixed set of needles. Two round trips then
 * replace "và" with "va" and undo it, first in the body and then in the headers and footers. The
 * results go into one `FindReport`, whose failure lines are capped while its counters are not.
 * Paragraph texts have to be taken before the body round trip, because that step edits the same
 * document.
 */
#include "viewer/oracles/find_oracle/find_check.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <velm_base/debug_text.hpp>
#include <velm_base/fatal.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/find.hpp>
#include <velm_doc/hf_parts.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_find/fold.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/mutant.hpp"

namespace viewer::oracles {

namespace {

// The probe needles, composed: "và" is v and U+00E0.
constexpr std::array<std::string_view, 12> kNeedles{"v\u00e0", "c\u1ee7a",        "\u0111", "\u0110",
                                                    "1.5",     "ho\u00e0",        "hoa",    "a",
                                                    ",",       "D\u00e0n \u00fd", " ",      "zzqx"};
// The pair differs in the accent alone. The round trips rely on a search for the first not
// matching the second; otherwise hits would remain after the replacement.
constexpr std::string_view kVa = "v\u00e0";
constexpr std::string_view kReplacement = "va";

// All three options stay off, so the model has just the engine's plain matching to imitate.
velm_find::FindQuery plain_query(std::string_view needle) {
  return {std::string(needle), false, false, false};
}

// Collects at most `kMaxFindFailureLines` lines; counters are unaffected.
struct Failures {
  FindReport& report;
  std::string_view path;
  template <class... Args>
  void add(fmt::format_string<Args...> format, Args&&... args) {
    if (report.failures.size() >= kMaxFindFailureLines) return;
    report.failures.push_back(fmt::format("{} {}", path, fmt::format(format, std::forward<Args>(args)...)));
  }
};

// ICU owns the instance, so it is fetched once and not deleted. Without composition data no
// comparison here would mean anything, so a failure is fatal.
const icu::Normalizer2& nfc() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || n == nullptr) velm_base::fatal("ICU has no canonical composition data");
    return n;
  }();
  return *instance;
}

// The lower case of one char when it is exactly one char, else the char.
char32_t single_lower(char32_t c) {
  // Plain ASCII skips ICU. The root locale keeps the result independent of the machine's language.
  // A char such as U+0130, whose lower case is two code points, stays as it is, so one char in
  // gives one char out.
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  icu::UnicodeString one(static_cast<UChar32>(c));
  one.toLower(icu::Locale::getRoot());
  if (one.countChar32() != 1) return c;
  return static_cast<char32_t>(one.char32At(0));
}

// The mark test is shared with velm_find, while composing and lower-casing in the model come from
// ICU.
bool is_combining(char32_t c) { return velm_find::is_mark(c); }

// Offsets count code points, not bytes: from "và b", skip 1 and take 1 give "à", although that is
// two bytes long. The sum is made in `std::size_t`, so large 32-bit values do not wrap.
std::string substring_chars(std::string_view text, std::uint32_t skip, std::uint32_t take) {
  const std::vector<char32_t> chars = velm_find::decode_chars(text);
  std::string out;
  for (std::size_t i = skip; i < chars.size() && i < std::size_t{skip} + take; ++i)
    velm_base::append_utf8(out, chars[i]);
  return out;
}

// Removed blocks are left out. The caller turns this count into the inclusive last index of a
// paragraph range, so it has to agree with how `para_texts_range` numbers paragraphs.
std::size_t visible_para_count(const velm_doc::Doc& doc) {
  std::size_t count = 0;
  for (const velm_doc::Slot& slot : doc.slots) {
    if (!velm_doc::is_block_removed(doc, slot.elem)) count += slot.paras.size();
  }
  return count;
}

std::string_view refusal_name(velm_doc::ReplaceError error) {
  switch (error) {
    case velm_doc::ReplaceError::StaleRevision:
      return "StaleRevision";
    case velm_doc::ReplaceError::DisallowedText:
      return "DisallowedText";
    case velm_doc::ReplaceError::NoEditableHit:
      return "NoEditableHit";
  }
  return "?";
}

// Compares relationship ids with listed parts. One header used by three sections should be one
// entry with three ids, which counts the file in `rel_over_part_files`. Two entries with the same
// path are a failure, since its text would be searched twice.
void account_header_footer(const doc_state::LoadedDocx& view, FindReport& report, Failures& failures) {
  std::size_t rel_ids = 0;
  for (const auto* list : {&view.headers, &view.footers}) {
    for (const doc_state::HfPart& part : *list) {
      report.hf_bytes += part.text ? part.text->size() : 0;
      rel_ids += part.ids.size();
    }
  }
  const std::size_t entries = view.headers.size() + view.footers.size();
  report.hf_rels += rel_ids;
  report.hf_parts += entries;
  if (entries < rel_ids) report.rel_over_part_files += 1;
  for (const auto* list : {&view.headers, &view.footers}) {
    std::vector<std::string> names;
    for (const doc_state::HfPart& part : *list) names.push_back(part.path);
    // `std::unique` drops adjacent duplicates alone, so the names are sorted first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.size() < list->size()) {
      failures.add("[hf] {} entry cho {} part riêng biệt — part dùng chung bị quét nhiều lần (hit ĐÔI)",
                   list->size(), names.size());
    }
  }
}

// Two checks for each needle: the engine's total must equal the model's, and the text under each
// hit must be the needle. The second catches hits whose number is right but whose place is wrong.
// `texts` and `naive_texts` hold the same paragraphs in the same order.
void probe_needles(const velm_doc::Doc& doc, const std::vector<std::string>& texts,
                   const std::vector<std::vector<char32_t>>& naive_texts, FindReport& report,
                   Failures& failures) {
  for (const std::string_view needle : kNeedles) {
    const velm_doc::FindResults found = velm_doc::doc_find_all(doc, plain_query(needle), std::nullopt);
    std::uint64_t engine = found.hits.size();
    // With the mutant on, one hit is taken away so that the count check has to report a
    // difference. The test for zero keeps the unsigned count from wrapping.
    if (mutant_on(kFindMutant) && engine > 0) engine -= 1;
    report.hits += engine;
    if (needle == kVa) report.va_hits += engine;
    const std::vector<char32_t> naive_needle = naive_chars(needle);
    std::uint64_t naive = 0;
    for (const auto& text : naive_texts) naive += naive_count(text, naive_needle);
    if (engine != naive) {
      failures.add("[đếm] needle {}: engine {} · mô hình ngây thơ {}", velm_base::debug_quoted(needle),
                   engine, naive);
    }
    for (const velm_doc::FindHit& hit : found.hits) {
      // Also protects the index into `texts` just below.
      if (hit.para >= texts.size()) {
        failures.add("[danh tính] hit trỏ đoạn {} không tồn tại", hit.para);
        continue;
      }
      // A hit that ends before it starts yields an empty text and not a huge unsigned length; it
      // then differs from the needle and is reported.
      const std::uint32_t take = hit.end < hit.start ? 0 : hit.end - hit.start;
      const std::string under = substring_chars(texts[hit.para], hit.start, take);
      // Both sides go through the same folding, so a decomposed or upper-case "VÀ" in the document
      // still equals the needle.
      if (naive_chars(under) != naive_needle) {
        failures.add("[danh tính] needle {} đoạn {} cp {}..{}: dưới hit là {}",
                     velm_base::debug_quoted(needle), hit.para, hit.start, hit.end,
                     velm_base::debug_quoted(under));
      }
    }
  }
}

// The XML and both counts are taken before the edit, as the later comparisons need the starting
// state. A document without the needle returns without counting as a round trip.
void body_round_trip(velm_doc::Doc& doc, FindReport& report, Failures& failures) {
  const std::string before = velm_doc::doc_to_xml(doc);
  const auto query_va = plain_query(kVa);
  const auto query_plain = plain_query(kReplacement);
  const std::size_t va_count = velm_doc::doc_find_all(doc, query_va, std::nullopt).hits.size();
  const std::size_t plain_count = velm_doc::doc_find_all(doc, query_plain, std::nullopt).hits.size();
  if (va_count == 0) return;
  const auto replaced = velm_doc::replace_all(doc, velm_doc::doc_find_all(doc, query_va, std::nullopt),
                                              kReplacement, false, std::nullopt);
  if (!replaced) {
    // Hits may exist where none can be edited, so this one refusal is accepted. Whatever the
    // reason, a refusal must leave the XML as it was.
    if (replaced.error() != velm_doc::ReplaceError::NoEditableHit) {
      failures.add("[vòng tròn] từ chối sai lý do: {}", refusal_name(replaced.error()));
    }
    if (velm_doc::doc_to_xml(doc) != before)
      failures.add("[vòng tròn] replace_all từ chối mà vẫn sửa tài liệu");
    return;
  }
  report.round_trips += 1;
  const std::size_t left = velm_doc::doc_find_all(doc, query_va, std::nullopt).hits.size();
  if (left != 0) failures.add("[vòng tròn] sau khi thay còn {} lượt {}", left, velm_base::debug_quoted(kVa));
  const std::size_t plain_after = velm_doc::doc_find_all(doc, query_plain, std::nullopt).hits.size();
  // Each replacement adds one "va": with 3 there before and 2 replaced, the search must now find
  // 5.
  if (plain_count + replaced->body.replaced != plain_after) {
    failures.add("[vòng tròn] {}: {} + {} thay ≠ {}", velm_base::debug_quoted(kReplacement), plain_count,
                 replaced->body.replaced, plain_after);
  }
  // The document was freshly loaded, so its history holds this replacement alone. One undo must
  // restore the exact XML, and a second that succeeds means the replacement was split into several
  // steps.
  if (velm_doc::doc_undo(doc)) {
    if (velm_doc::doc_to_xml(doc) != before) failures.add("[vòng tròn] undo KHÔNG trả về đúng bytes ban đầu");
    if (velm_doc::doc_undo(doc)) failures.add("[vòng tròn] còn Step nữa — replace_all không phải MỘT Step");
  } else {
    failures.add("[vòng tròn] không undo được lượt thay");
  }
}

// Works on its own document parsed from the view, so nothing left by the body round trip can
// affect it. Parts without text are not listed.
void header_footer_round_trip(const doc_state::LoadedDocx& view, FindReport& report, Failures& failures) {
  std::vector<const doc_state::HfPart*> listed;
  for (const auto* list : {&view.headers, &view.footers}) {
    for (const doc_state::HfPart& part : *list) {
      if (part.text) listed.push_back(&part);
    }
  }
  if (listed.empty()) return;
  auto loaded = velm_doc::doc_from_xml(view.document);
  if (!loaded) return;
  velm_doc::Doc& doc = *loaded;
  velm_doc::HfParts parts;
  std::vector<velm_doc::PartTextEntry> texts;
  for (const doc_state::HfPart* part : listed) {
    parts.insert_or_assign(part->path, part->text);
    texts.push_back({part->path, *part->text});
  }
  // `doc_from_xml` gets just the main part, so the header and footer texts are put in by hand,
  // with the same content as current and as loaded state.
  doc.hf_parts = parts;
  doc.hf_parts_loaded = parts;
  const auto query_va = plain_query(kVa);
  const std::size_t found = velm_doc::find_in_alt_content(texts, query_va).size();
  if (found == 0) return;
  // The last argument extends the replacement to headers and footers; the body round trip passes
  // none there. Body hits are replaced in the same call but are not checked here.
  const auto replaced = velm_doc::replace_all(doc, velm_doc::doc_find_all(doc, query_va, std::nullopt),
                                              kReplacement, false, query_va);
  if (!replaced) {
    failures.add("[hf] từ chối cả lượt thay dù có {} hit", found);
    return;
  }
  report.hf_round_trips += 1;
  report.hf_replaced += replaced->hf_replaced;
  report.hf_skipped += replaced->hf_skipped;
  // No hit may vanish from the accounts: 5 found must be, for example, 4 replaced and 1 skipped.
  if (replaced->hf_replaced + replaced->hf_skipped != found) {
    failures.add("[hf] tìm {} hit nhưng thay {} + bỏ qua {}", found, replaced->hf_replaced,
                 replaced->hf_skipped);
  }
  std::vector<velm_doc::PartTextEntry> after;
  for (const auto& [name, text] : doc.hf_parts) {
    const std::string current = text ? *text : std::string();
    if (!velm_xmltree::parse_xml(current)) failures.add("[hf] {} không còn parse được sau khi thay", name);
    after.push_back({name, current});
  }
  const std::size_t left = velm_doc::find_in_alt_content(after, query_va).size();
  // What can still be found must be exactly the skipped hits.
  if (left != replaced->hf_skipped) {
    failures.add("[hf] sau khi thay còn {} lượt {}, chờ {}", left, velm_base::debug_quoted(kVa),
                 replaced->hf_skipped);
  }
  // One undo has to bring back each listed part byte for byte, including parts that held no hit.
  if (velm_doc::doc_undo(doc)) {
    for (const doc_state::HfPart* part : listed) {
      const auto now = velm_doc::hf_part_get(doc, part->path);
      if (!now || *now != *part->text) failures.add("[hf] undo KHÔNG trả nguyên byte {}", part->path);
    }
  } else {
    failures.add("[hf] không hoàn tác được lượt thay");
  }
}

}  // namespace

// A counter added to `FindReport` must be added here too, or it is lost when reports are summed.
FindReport& FindReport::operator+=(const FindReport& other) {
  failures.insert(failures.end(), other.failures.begin(), other.failures.end());
  hits += other.hits;
  va_hits += other.va_hits;
  hf_bytes += other.hf_bytes;
  hf_rels += other.hf_rels;
  hf_parts += other.hf_parts;
  hf_replaced += other.hf_replaced;
  hf_skipped += other.hf_skipped;
  files += other.files;
  skip += other.skip;
  round_trips += other.round_trips;
  rel_over_part_files += other.rel_over_part_files;
  hf_round_trips += other.hf_round_trips;
  return *this;
}

// The model's folding: compose, turn a no-break space into a space, lower-case. "V", "a" and
// U+0300 become two entries, v and U+00E0, so positions in the result need not match positions in
// the source text.
std::vector<char32_t> naive_chars(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString composed = nfc().normalize(
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
  if (U_FAILURE(status)) velm_base::fatal("ICU could not compose a text");
  std::vector<char32_t> out;
  out.reserve(static_cast<std::size_t>(composed.length()));
  // ICU strings are UTF-16; stepping by code point keeps a surrogate pair together as one entry.
  for (int32_t i = 0; i < composed.length(); i = composed.moveIndex32(i, 1)) {
    char32_t c = static_cast<char32_t>(composed.char32At(i));
    if (c == 0xA0) c = U' ';
    out.push_back(single_lower(c));
  }
  return out;
}

// Counts from left to right without overlap, so "aa" occurs once in "aaa". A match may not begin
// on a combining mark or be followed by one, because it would then cut a base letter from its
// accent.
std::uint64_t naive_count(const std::vector<char32_t>& text, const std::vector<char32_t>& needle) {
  const std::size_t length = needle.size();
  // An empty needle would match without moving forward, so it is turned away before the loop.
  if (length == 0 || text.size() < length) return 0;
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i + length <= text.size()) {
    const bool match =
        std::equal(needle.begin(), needle.end(), text.begin() + static_cast<std::ptrdiff_t>(i)) &&
        !is_combining(text[i]) && (i + length == text.size() || !is_combining(text[i + length]));
    if (match) {
      ++count;
      i += length;
    } else {
      ++i;
    }
  }
  return count;
}

FindReport find_report_with_line(std::string line) {
  FindReport report;
  report.failures.push_back(std::move(line));
  return report;
}

// A file that cannot be read, loaded or parsed counts as a skip and adds no failure for that.
// Headers and footers are tallied before the main part is parsed, so a file skipped at that last
// step still adds to the header and footer totals.
FindReport find_oracle_check_file(const std::filesystem::path& root, std::string_view path) {
  FindReport report;
  Failures failures{report, path};
  auto bytes = doc_state::read_package_bytes(corpus_file(root, path));
  if (!bytes) {
    report.skip += 1;
    return report;
  }
  auto view = doc_state::load_docx_for_view(std::move(*bytes));
  if (!view) {
    report.skip += 1;
    return report;
  }
  account_header_footer(*view, report, failures);
  auto loaded = velm_doc::doc_from_xml(view->document);
  if (!loaded) {
    report.skip += 1;
    return report;
  }
  report.files += 1;
  velm_doc::Doc& doc = *loaded;
  // The range end is inclusive, so a document with no visible paragraph needs its own branch;
  // `count - 1` would wrap.
  const std::size_t count = visible_para_count(doc);
  const std::vector<std::string> texts =
      count == 0 ? std::vector<std::string>{} : velm_doc::para_texts_range(doc, 0, count - 1);
  // Folded once here and reused for all the needles.
  std::vector<std::vector<char32_t>> naive_texts;
  naive_texts.reserve(texts.size());
  for (const std::string& text : texts) naive_texts.push_back(naive_chars(text));
  probe_needles(doc, texts, naive_texts, report, failures);
  body_round_trip(doc, report, failures);
  header_footer_round_trip(*view, report, failures);
  return report;
}

}  // namespace viewer::oracles
