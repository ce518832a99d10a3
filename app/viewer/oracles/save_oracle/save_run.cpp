/*
 * Runs the save check over the corpus and prints one verdict, where true means failure.
 * run_save_oracle first looks, one entry at a time, for a document without a numbering part and
 * saves a temporary copy of it twice through the viewer's own save path. It then spreads the
 * per-file check over workers, each job returning its own SaveReport, and adds these into one
 * total. Failure lines come first, then the summary, then a guard line if some measure stayed at
 * zero, so a run that measured nothing can't pass.
 */
#include "viewer/oracles/save_oracle/save_run.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_opc/error.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/doc_state/save.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"

namespace viewer::oracles {

namespace {

// A file name longer than this is refused by the common Linux file systems.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::string_view kResavePrefix = "velm-save-oracle-numbering-";
constexpr std::string_view kSecondProbe = "VELM-T10";

// 64-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. The
// cast keeps bytes from 0x80 up from being sign-extended into the high bits.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Removes the working folder whatever way the case ends; never follows a
// symbolic link found inside it.
struct FolderRemoval {
  std::filesystem::path folder;
  ~FolderRemoval() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// NextEntry means the document gave no double save to judge, even if a setup failure was recorded;
// Done ends the search, whether the saves succeeded or not.
enum class ResaveStep : std::uint8_t { NextEntry, Done };

ResaveStep resave_one(const std::filesystem::path& root, const CorpusEntry& entry, SaveReport& totals) {
  auto bytes = doc_state::read_package_bytes(corpus_file(root, entry.path));
  if (!bytes) return ResaveStep::NextEntry;
  auto source = velm_opc::open_zip(std::move(*bytes));
  if (!source) return ResaveStep::NextEntry;
  // The first save has to add the numbering part, so a package that already has one is of no use
  // here.
  if (std::any_of(source->entries.begin(), source->entries.end(),
                  [](const velm_opc::ZipEntry& e) { return e.name == "word/numbering.xml"; })) {
    return ResaveStep::NextEntry;
  }
  const auto fail = [&](std::string message) {
    push_resave_failure(totals.failures, entry.path, std::move(message));
  };
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       resave_folder_name(static_cast<std::uint64_t>(::getpid()), entry.path);
  // mkdir fails if the name exists, even as a symbolic link, so the folder is known to be new;
  // mode 0700 keeps it to the owner.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    fail("không tạo được thư mục tạm (đã tồn tại/symlink)");
    return ResaveStep::NextEntry;
  }
  // Created only after mkdir succeeded, so a folder that was there before is never removed. The
  // working state below is declared later and thus destroyed before the folder goes.
  const FolderRemoval removal{folder};
  const std::filesystem::path copy = folder / "case.docx";
  std::error_code error;
  std::filesystem::copy_file(corpus_file(root, entry.path), copy, error);
  if (error) {
    fail(fmt::format("không chép bản tạm: {}", error.message()));
    return ResaveStep::NextEntry;
  }
  auto copied = doc_state::read_package_bytes(copy);
  if (!copied) {
    fail(fmt::format("không đọc bản tạm: {}", copied.error().message()));
    return ResaveStep::NextEntry;
  }
  auto package = velm_opc::open_zip(std::move(*copied));
  if (!package) {
    fail(fmt::format("opc: {}", velm_opc::display(package.error())));
    return ResaveStep::NextEntry;
  }
  const auto main_index = velm_opc::find_entry(*package, "word/document.xml");
  if (!main_index) {
    fail("thiếu word/document.xml: part not found: word/document.xml");
    return ResaveStep::NextEntry;
  }
  auto main = velm_opc::read_entry(*package, *main_index);
  if (!main) {
    fail(fmt::format("thiếu word/document.xml: {}", velm_opc::display(main.error())));
    return ResaveStep::NextEntry;
  }
  auto doc = velm_doc::doc_from_xml(std::string(velm_opc::as_text(*main)));
  if (!doc) {
    fail(fmt::format("velm-doc: {}", velm_wml::display(doc.error())));
    return ResaveStep::NextEntry;
  }
  // The count is tested first because the numbering is applied to paragraph 0. A document that
  // refuses it is passed over without a failure line.
  if (velm_doc::para_count(*doc) == 0 ||
      !velm_doc::apply_numbering(*doc, {0, 0}, {0, 0},
                                 velm_doc::TemplateChoice{velm_doc::ListFamily::Bullets, 1}, 0)) {
    return ResaveStep::NextEntry;
  }
  // Counted before the saves, so it stands for cases tried, including those whose save is refused.
  totals.numbering_resave += 1;
  const std::unique_ptr<doc_state::DocState> target = doc_state::layout_for_save_check(
      std::move(*doc), doc_state::SourceRecord{std::move(*package), "case.docx"});
  target->save_as = copy.string();
  if (doc_state::save_docx(*target) != doc_state::SaveOutcome::Saved) {
    fail("lưu LẦN 1 (THÊM word/numbering.xml) bị từ chối");
    return ResaveStep::Done;
  }
  const std::size_t paragraphs = std::min(velm_doc::para_count(*target->doc), kProbeParagraphs);
  // Types into the first paragraph that takes text, then saves the same state again, so the second
  // save starts from whatever the first one left behind.
  for (std::size_t i = 0; i < paragraphs; ++i) {
    if (velm_doc::insert_text(*target->doc, i, 0, kSecondProbe)) break;
  }
  if (const doc_state::SaveOutcome second = doc_state::save_docx(*target);
      second != doc_state::SaveOutcome::Saved) {
    fail(fmt::format("lưu LẦN 2 (không đụng numbering) bị từ chối: {}",
                     doc_state::save_outcome_debug(second, target->last_save_error)));
  }
  return ResaveStep::Done;
}

// The first guard whose measure is zero, as its line.
std::optional<std::string_view> save_guard(const SaveReport& total, const CorpusFilter& filter) {
  if (total.edited_saved == 0) return "SAVE-ORACLE FAIL: không đo được file nào — kiểm --root/--only";
  if (total.margins_applied == 0)
    return "SAVE-ORACLE FAIL: set_sect_margins không ghi được ở BẤT KỲ file nào";
  // A restricted run is exempt, since the few chosen files may all have a numbering part already.
  if (!filter.restricts() && total.numbering_resave == 0) {
    return "SAVE-ORACLE FAIL: không đo được ca THÊM+lưu-lại numbering.xml ở BẤT KỲ file nào";
  }
  if (total.namespace_checked == 0) return "SAVE-ORACLE FAIL: chưa kiểm ngữ nghĩa XML (H1) ở BẤT KỲ file nào";
  return std::nullopt;
}

}  // namespace

SaveReport save_check_with_env_sabotage(const CorpusEntry& entry, const std::filesystem::path& root) {
  return save_oracle_check_file(entry, root, save_sabotage_from_env());
}

SaveReport save_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry,
                           const SaveCheckFn& check) {
  // The path is tested before the check is called, so a path leading out of the corpus is never
  // opened.
  if (!is_contained_corpus_path(entry.path)) {
    return save_report_with_line(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
  }
  return run_contained(
      entry.path, [&] { return check(entry, root); }, save_report_with_line);
}

void push_resave_failure(std::vector<std::string>& failures, std::string_view path, std::string message) {
  failures.push_back(fmt::format("numbering-resave {}: {}", path, message));
}

std::string resave_folder_name(std::uint64_t pid, std::string_view corpus_path) {
  std::string flat(corpus_path);
  std::replace(flat.begin(), flat.end(), '/', '_');
  std::replace(flat.begin(), flat.end(), '\\', '_');
  std::string name = fmt::format("{}{}-{}", kResavePrefix, pid, flat);
  // With pid 42, "a/b.docx" becomes "velm-save-oracle-numbering-42-a_b.docx". That prefix takes 30
  // bytes, so paths up to 225 bytes stay readable and longer ones become 16 hex digits, hashed
  // from the path before its separators were replaced.
  if (name.size() <= kMaxFileNameBytes) return name;
  return fmt::format("{}{}-{:016x}", kResavePrefix, pid, fnv1a(corpus_path));
}

bool run_save_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                     const SaveCheckFn& check) {
  auto entries = read_corpus_index(root, filter);
  if (!entries) {
    fmt::print(stderr, "{}\n", kIndexUnreadableLine);
    return true;
  }
  SaveReport total;
  for (const CorpusEntry& entry : *entries) {
    if (total.numbering_resave > 0) break;
    if (!is_contained_corpus_path(entry.path)) continue;
    const std::size_t before = total.failures.size();
    const ResaveStep step = run_contained(
        entry.path, [&] { return resave_one(root, entry, total); },
        [&](std::string line) {
          // Drops the lines the faulted call had already added, leaving one line for the entry;
          // the fault also ends the search.
          total.failures.resize(before);
          push_resave_failure(total.failures, entry.path, std::move(line));
          return ResaveStep::Done;
        });
    if (step == ResaveStep::Done) break;
  }
  const std::vector<SaveReport> reports = run_jobs<SaveReport>(
      *entries, workers, [&](const CorpusEntry& entry) { return save_oracle_job(root, entry, check); });
  // numbering_resave is not added up here: it was counted straight into the total by the search
  // above.
  for (const SaveReport& report : reports) {
    total.files += report.files;
    total.skip += report.skip;
    total.edited_saved += report.edited_saved;
    total.margins_applied += report.margins_applied;
    total.namespace_checked += report.namespace_checked;
    total.failures.insert(total.failures.end(), report.failures.begin(), report.failures.end());
  }
  for (const std::string& line : total.failures) fmt::print("{}\n", line);
  fmt::print(
      "SAVE-ORACLE: files {} (skip {}) · sửa+lưu {} · lề áp {} · numbering-resave {} · ns-checked {} · FAIL "
      "{}\n",
      total.files, total.skip, total.edited_saved, total.margins_applied, total.numbering_resave,
      total.namespace_checked, total.failures.size());
  // A guard fails the run even when no failure line was recorded.
  if (const auto guard = save_guard(total, filter)) {
    fmt::print("{}\n", *guard);
    return true;
  }
  return !total.failures.empty();
}

}  // namespace viewer::oracles
