/*
 * Writes sample documents by copying corpus files, letting a mode edit the copy and saving the
 * result through the application's save path. The loop reads the index, prepares the output folder
 * and, for each usable entry, writes a copy and a control before it calls the mode's edit. A guard
 * object owns the entry's output files and deletes them unless the entry reaches its end. A failed
 * entry costs one line on standard error and the loop goes on, while a failed index or folder
 * yields no count at all. An edit can open its copy with the loader here and pass the package and
 * document on to the save.
 */
#include "viewer/oracles/oracle_runner/emit_files.hpp"

#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <velm_opc/error.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/jsonl.hpp"

namespace viewer::oracles {

namespace {

// Parsing with exceptions off turns a broken line into a discarded value, hence none. A "sha256"
// that is missing or no string does not refuse the entry; it only stays empty.
std::optional<EmitSource> source_of(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto value = nlohmann::json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto path = value.find("path");
  if (path == value.end() || !path->is_string()) return std::nullopt;
  EmitSource source{path->get<std::string>(), {}};
  if (const auto sha = value.find("sha256"); sha != value.end() && sha->is_string())
    source.sha256 = sha->get<std::string>();
  return source;
}

}  // namespace

// An unusable line still takes a place, so positions in the result match lines of the text and
// count towards `n`. The empty rest after a final line feed is no line: "a\n" gives one entry,
// "a\n\nb" gives three with none in the middle.
std::vector<std::optional<EmitSource>> emit_index_lines(std::string_view text, std::size_t n) {
  std::vector<std::optional<EmitSource>> lines;
  std::size_t at = 0;
  while (lines.size() < n && at <= text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line =
        text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
    if (end == std::string_view::npos && line.empty()) break;
    lines.push_back(source_of(line));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

std::vector<std::optional<EmitSource>> emit_index_lines(std::string_view text) {
  // The cast of -1 gives the largest size_t, which works as no limit.
  return emit_index_lines(text, static_cast<std::size_t>(-1));
}

// "a/b.final.docx" gives "b.final", ".docx" stays ".docx", and "a/" gives "x".
std::string emit_stem(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "x";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

bool prepare_emit_folder(std::string_view mode_flag, const std::filesystem::path& out) {
  if (out.empty()) {
    fmt::print(stderr, "{}: thư mục OUT rỗng — cần một thư mục ra (không ghi vào thư mục đang đứng)\n",
               mode_flag);
    return false;
  }
  std::error_code error;
  // The return value is also false for a folder that already exists, so only the error code tells
  // a failure.
  std::filesystem::create_directories(out, error);
  if (error) {
    fmt::print(stderr, "tạo {}: {}\n", out.string(), error.message());
    return false;
  }
  return true;
}

std::optional<std::string> read_emit_index(const std::filesystem::path& root) {
  auto text = read_utf8_file(root / "corpus" / "index.jsonl");
  if (!text) fmt::print(stderr, "{}\n", kIndexUnreadableLine);
  return text;
}

std::optional<std::size_t> emit_copies(const std::filesystem::path& root, const std::filesystem::path& out,
                                       std::size_t n, std::string_view mode_flag, const EmitEdit& edit) {
  const auto text = read_emit_index(root);
  // The index is read first, so an unreadable one leaves no new output folder behind.
  if (!text || !prepare_emit_folder(mode_flag, out)) return std::nullopt;
  std::size_t done = 0;
  for (const auto& source : emit_index_lines(*text, n)) {
    if (!source) continue;
    // This must come before the source path is built, so that an entry leading out of the corpus
    // is neither read nor copied.
    if (!is_contained_corpus_path(source->path)) {
      fmt::print(stderr, "EMIT FAIL {}: đường dẫn ra ngoài thư mục corpus — từ chối\n", source->path);
      continue;
    }
    const std::string stem = emit_stem(source->path);
    const std::filesystem::path src = corpus_file(root, source->path);
    const std::filesystem::path copy = out / (stem + ".docx");
    const std::filesystem::path control = out / (stem + ".control.docx");
    const std::filesystem::path expect = out / (stem + ".expect");
    // Set up before the first copy, so that every `continue` below, or an exception from the edit,
    // removes what was written. Files of the same names left by an earlier run go too.
    EmitFiles files({copy, control, expect});
    if (!copy_over(src, copy) || !copy_over(src, control)) {
      fmt::print(stderr, "EMIT FAIL {}: không chép được\n", source->path);
      continue;
    }
    // The edit changes the copy in place, while the control keeps the source's bytes for
    // comparison.
    if (const auto reason = edit(copy, expect)) {
      fmt::print(stderr, "EMIT SKIP {}: {}\n", source->path, *reason);
      continue;
    }
    files.kept(true);
    done += 1;
  }
  return done;
}

// The kind decides which member is read. `package` is dereferenced unchecked, so whoever builds a
// Package or Part error must fill it in.
std::string display(const EmitCopyError& error) {
  switch (error.kind) {
    case EmitCopyErrorKind::Read:
      return error.read.message();
    case EmitCopyErrorKind::Package:
      return fmt::format("opc: {}", velm_opc::display(*error.package));
    case EmitCopyErrorKind::Part:
      return fmt::format("part: {}", velm_opc::display(*error.package));
    case EmitCopyErrorKind::Model:
      return fmt::format("velm-doc: {}", velm_wml::display(error.model));
  }
  return {};
}

std::expected<EmitCopy, EmitCopyError> load_emit_copy(const std::filesystem::path& copy) {
  auto bytes = doc_state::read_package_bytes(copy);
  if (!bytes) return std::unexpected(EmitCopyError{.kind = EmitCopyErrorKind::Read, .read = bytes.error()});
  auto package = velm_opc::open_zip(std::move(*bytes));
  if (!package) {
    return std::unexpected(EmitCopyError{.kind = EmitCopyErrorKind::Package, .package = package.error()});
  }
  // The name is fixed and the package's relationships are not consulted, so a package that keeps
  // its main part elsewhere ends as a Part error.
  auto main = velm_opc::read_part(*package, "word/document.xml");
  if (!main) return std::unexpected(EmitCopyError{.kind = EmitCopyErrorKind::Part, .package = main.error()});
  auto doc = velm_doc::doc_from_xml(std::string(velm_opc::as_text(*main)));
  if (!doc) return std::unexpected(EmitCopyError{.kind = EmitCopyErrorKind::Model, .model = doc.error()});
  return EmitCopy{std::move(*package), std::move(*doc)};
}

EmitFiles::~EmitFiles() {
  if (keep_) return;
  std::vector<std::string> removed;
  for (const std::filesystem::path& file : files_) {
    // The error_code overload keeps a failed removal from throwing out of the destructor. It gives
    // false for a file that was never written, so the message names just the files really deleted.
    std::error_code error;
    if (std::filesystem::remove(file, error)) removed.push_back(file.filename().string());
  }
  if (!removed.empty())
    fmt::print(stderr, "EMIT SKIP {}: không ghi file — bị từ chối, không để lại bản chưa sửa\n",
               fmt::join(removed, ", "));
}

// The last call counts: `kept(false)` after `kept(true)` arms the removal again.
bool EmitFiles::kept(bool keep) {
  keep_ = keep;
  return keep;
}

bool copy_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

EmitSaved save_edited_copy(velm_doc::Doc doc, velm_opc::ZipArchive package,
                           const std::filesystem::path& target) {
  const auto state = doc_state::layout_for_save_check(
      std::move(doc), doc_state::SourceRecord{std::move(package), target.filename().string()});
  // The target path has to be set before the save, and the text is built after it because it reads
  // the error held in the same state.
  state->save_as = target.string();
  EmitSaved result;
  result.outcome = doc_state::save_docx(*state);
  result.debug = doc_state::save_outcome_debug(result.outcome, state->last_save_error);
  return result;
}

}  // namespace viewer::oracles
