// The header and footer variant: a word of the header and footer texts
// replaced everywhere by a marker (and, where there is one, a second word
// deleted), saved, with a sidecar naming both words.

#include <fstream>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <velm_base/utf8.hpp>
#include <velm_doc/find.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/doc_state/save.hpp"
#include "viewer/oracles/oracle_runner/debug_form.hpp"
#include "viewer/oracles/oracle_runner/emit_files.hpp"
#include "viewer/oracles/save_emit/save_emit.hpp"

namespace viewer::oracles {

namespace {

// The text with every text-box content cut out.
std::string without_text_boxes(std::string_view text) {
  // Cuts from an opening tag through the next closing tag, so "a", a box holding "b", then "c"
  // comes out as "ac". An opening tag with no closing one drops the rest of the text.
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("<w:txbxContent", at);
    if (open == std::string_view::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, open - at));
    const std::size_t close = text.find("</w:txbxContent>", open);
    if (close == std::string_view::npos) return out;
    at = close + std::string_view("</w:txbxContent>").size();
  }
}

// The texts of the run-text elements, as written.
std::vector<std::string_view> run_texts(std::string_view text) {
  // The results are views into the argument, which must outlive them.
  std::vector<std::string_view> texts;
  std::size_t at = 0;
  while ((at = text.find("<w:t", at)) != std::string_view::npos) {
    const std::size_t after = at + 4;
    // The character after the four matched ones decides: a space or ">" means a text element,
    // while names that merely begin the same way, such as those of tabs, tables and cells, are
    // passed over.
    if (after >= text.size() || (text[after] != ' ' && text[after] != '>')) {
      at = after;
      continue;
    }
    const std::size_t tag_end = text.find('>', after);
    if (tag_end == std::string_view::npos) break;
    // An element closed in its own tag has no text; looking for its closing tag would run on into
    // the next element.
    if (text[tag_end - 1] == '/') {
      at = tag_end + 1;
      continue;
    }
    const std::size_t close = text.find("</w:t>", tag_end + 1);
    if (close == std::string_view::npos) break;
    texts.push_back(text.substr(tag_end + 1, close - tag_end - 1));
    // Six is the length of the closing tag just found.
    at = close + 6;
  }
  return texts;
}

// Words split at Unicode white space.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  // npos stands for being between words; otherwise this is where the current word began.
  std::size_t start = std::string_view::npos;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = velm_base::decode_utf8_at(text, at);
    // A byte that does not decode counts as one byte of a word, so the loop moves on. The word is
    // kept whole and is_needle_word turns it down later.
    const std::size_t len = decoded ? decoded->length : 1;
    const bool space = decoded && u_isUWhiteSpace(static_cast<UChar32>(decoded->value));
    if (space) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += len;
  }
  // A word that runs to the end of the text has no space after it to close it.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// The pick rule: the first candidate without a non-ASCII letter, else the first.
void offer(std::string& pick, bool& pick_non_ascii, std::string_view word) {
  const NeedleWord facts = is_needle_word(word);
  if (!facts.candidate) return;
  // With "Điều", "trang" and "page" offered in that order, "Điều" is taken first, "trang" replaces
  // it for being plain ASCII, and "page" changes nothing.
  if (pick.empty() || (pick_non_ascii && !facts.non_ascii)) {
    pick = std::string(word);
    pick_non_ascii = facts.non_ascii;
  }
}

// Only A to Z are folded; other bytes must match exactly. "Trang" equals "TRANG", but "Đ" and "đ"
// differ.
bool ascii_case_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string replace_result_debug(
    const std::expected<velm_doc::ReplaceReport, velm_doc::ReplaceError>& result) {
  if (!result) {
    switch (result.error()) {
      case velm_doc::ReplaceError::StaleRevision:
        return "Err(StaleRevision)";
      case velm_doc::ReplaceError::DisallowedText:
        return "Err(DisallowedText)";
      case velm_doc::ReplaceError::NoEditableHit:
        return "Err(NoEditableHit)";
    }
    return "Err(?)";
  }
  return fmt::format("Ok(body {} · hf {} · hf bỏ qua {})", result->body.replaced, result->hf_replaced,
                     result->hf_skipped);
}

}  // namespace

// A candidate is made up of letters alone and has at least four of them, counted as code points
// and not bytes: "trang" passes, "năm" with three does not, nor does "trang1". One character that
// is no letter, or one bad byte, ends the test at once. Escapes in the XML text are turned down
// this way too, because of their ampersand.
NeedleWord is_needle_word(std::string_view word) {
  NeedleWord facts;
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < word.size()) {
    const auto decoded = velm_base::decode_utf8_at(word, at);
    if (!decoded) return {};
    const char32_t c = decoded->value;
    const bool ascii_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Letters followed by separate accent marks are refused, so accented words qualify in composed
    // form alone.
    if (c >= 0x300 && c <= 0x36F) return {};
    if (!ascii_letter && !(c > 0xA9 && u_isalpha(static_cast<UChar32>(c)))) return {};
    if (!ascii_letter) facts.non_ascii = true;
    ++count;
    at += decoded->length;
  }
  facts.candidate = count >= 4;
  // The flag is cleared for words that are too short, so non_ascii is set on candidates only.
  if (!facts.candidate) facts.non_ascii = false;
  return facts;
}

velm_find::FindQuery hf_find_query(std::string_view word) { return velm_find::FindQuery{std::string(word)}; }

// Keeps two picks over the parts: one from runs that hold a single word, one from runs with
// several. Runs "Trang" and "Báo cáo thường niên" give the needle "thường" (the words before it
// are too short) and the wipe word "Trang". Deleting the lone word of a run is what leaves that
// run with no text.
HfWords pick_hf_words(const std::vector<std::string_view>& parts) {
  std::string single;
  bool single_non_ascii = false;
  std::string multi;
  bool multi_non_ascii = false;
  for (const std::string_view part : parts) {
    // The views taken below point into this copy, which ends with the loop step; offer copies the
    // word it picks, so the picks survive.
    const std::string text = without_text_boxes(part);
    for (const std::string_view run : run_texts(text)) {
      const std::vector<std::string_view> words = words_of(run);
      if (words.size() == 1) {
        offer(single, single_non_ascii, words.front());
      } else {
        for (const std::string_view word : words) offer(multi, multi_non_ascii, word);
      }
    }
  }
  HfWords picked;
  if (!multi.empty()) {
    picked.needle = multi;
    picked.wipe = single;
  } else {
    // With no pick from longer runs, the single word becomes the needle and there is nothing to
    // wipe.
    picked.needle = single;
  }
  // The two words must not be the same one: "TRANG" beside the needle "trang" is dropped, as that
  // word is already taken by the marker.
  if (!picked.wipe.empty() && ascii_case_equal(picked.wipe, picked.needle)) picked.wipe.clear();
  return picked;
}

// Mode 1 accepts a file only if it offers both words; otherwise a needle is enough. The words are
// picked from the raw header and footer XML before the document is built, so an unsuitable file is
// left early and without a message.
bool emit_hf_variant(const OutPath& src, const OutPath& out, const std::string& stem, int mode) {
  const OutPath file = out / (stem + ".hf.docx");
  // The sidecar is named here as well, because it is written before the save and belongs to the
  // same outcome.
  EmitFiles files({file, out / (stem + ".hf.needle")});
  if (!copy_over(src, file)) {
    fmt::print(stderr, "EMIT FAIL {}: không chép được bản .hf.docx\n", stem);
    return false;
  }
  auto bytes = doc_state::read_package_bytes(file);
  if (!bytes) return false;
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  if (!loaded) {
    fmt::print(stderr, "EMIT SKIP {}.hf: opc\n", stem);
    return false;
  }
  std::vector<std::string_view> parts;
  // Headers go before footers, so between equally good words the one from a header wins.
  for (const auto* list : {&loaded->headers, &loaded->footers}) {
    for (const doc_state::HfPart& part : *list) {
      if (part.text) parts.emplace_back(*part.text);
    }
  }
  const HfWords words = pick_hf_words(parts);
  if (words.needle.empty() || (mode == 1 && words.wipe.empty())) {
    // Not a refusal: this file has no words for this turn, another is tried.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    files.kept(true);
    return false;
  }
  auto doc = doc_state::doc_from_loaded(*loaded);
  if (!doc) {
    fmt::print(stderr, "EMIT SKIP {}.hf: velm-doc\n", stem);
    return false;
  }
  const velm_find::FindQuery needle = hf_find_query(words.needle);
  const auto replaced = velm_doc::replace_all(*doc, velm_doc::doc_find_all(*doc, needle, std::nullopt),
                                              kHfMarker, false, needle);
  // The replacement runs over the whole document, body included. Hits in the body alone do not
  // count here: at least one must lie in a header or footer.
  if (!replaced || replaced->hf_replaced == 0) {
    fmt::print(stderr, "EMIT SKIP {}.hf: thay {} trong hf không được: {}\n", stem, words.needle,
               replace_result_debug(replaced));
    return false;
  }
  if (!words.wipe.empty()) {
    const velm_find::FindQuery wipe = hf_find_query(words.wipe);
    // The search is made anew, since the hits must belong to the document as it stands after the
    // first replacement.
    if (!velm_doc::replace_all(*doc, velm_doc::doc_find_all(*doc, wipe, std::nullopt), "", false, wipe)) {
      fmt::print(stderr, "EMIT SKIP {}.hf: xoá sạch {} trong hf không được\n", stem, words.wipe);
      return false;
    }
  }
  {
    std::ofstream sidecar(out / (stem + ".hf.needle"), std::ios::binary | std::ios::trunc);
    // Needle, tab, wipe word, with no line end. The tab is written even when there is no wipe
    // word, so a reader can split on it either way.
    sidecar << words.needle << '\t' << words.wipe;
    // Closed before the test, because buffered text may fail to reach the disk only at this point.
    sidecar.close();
    if (!sidecar) {
      fmt::print(stderr, "EMIT FAIL {}.hf: không ghi được sidecar needle\n", stem);
      return false;
    }
  }
  const auto state = doc_state::layout_for_save_check(
      std::move(*doc),
      doc_state::SourceRecord{std::move(loaded->package), file.filename().string(), loaded->main_part});
  state->save_as = file.string();
  const doc_state::SaveOutcome outcome = doc_state::save_docx(*state);
  if (outcome != doc_state::SaveOutcome::Saved) {
    fmt::print(stderr, "EMIT FAIL {}.hf: {}\n", stem,
               doc_state::save_outcome_debug(outcome, state->last_save_error));
    return false;
  }
  const std::string wipe_debug =
      optional_debug(words.wipe.empty() ? std::nullopt : std::optional<std::string>(words.wipe));
  fmt::print(stderr, "EMIT {}.hf: {} → {} ({} lượt hf); xoá sạch {}\n", stem, words.needle, kHfMarker,
             replaced->hf_replaced, wipe_debug);
  return files.kept(true);
}

}  // namespace viewer::oracles
