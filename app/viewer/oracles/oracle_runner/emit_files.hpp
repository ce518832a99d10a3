#pragma once
// What the modes that write sample documents share: the index read line by
// line, the output names from each entry's stem, the output folder, the
// byte copies and the save of an edited document through the application's
// save path.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>
#include <velm_wml/error.hpp>

#include "viewer/doc_state/save.hpp"

namespace viewer::oracles {

// One index line usable as a source: its "path" and "sha256" (empty when absent).
struct EmitSource {
  std::string path;
  std::string sha256;
};

// The first `n` lines of an index text (lines split at "\n", one "\r"
// dropped), each a source or none when it is no object with a string "path".
std::vector<std::optional<EmitSource>> emit_index_lines(std::string_view text, std::size_t n);
// Every line of the index text.
std::vector<std::optional<EmitSource>> emit_index_lines(std::string_view text);

// The last component of `path` without the part from its last "." (a
// leading "." does not count); "x" when the path does not end in a plain name.
std::string emit_stem(std::string_view path);

// The output folder made ready: an empty value is a usage error (nothing is
// written into the working folder), else the folder and its parents are
// created. Prints the reason on standard error and gives false on failure.
bool prepare_emit_folder(std::string_view mode_flag, const std::filesystem::path& out);

// The index text under the root, or none after the unreadable-index line.
std::optional<std::string> read_emit_index(const std::filesystem::path& root);

// The loop of a copy-and-edit emit mode over the first `n` index lines:
// for each usable entry inside the corpus, the source copied to
// "{stem}.docx" and "{stem}.control.docx", then `edit(copy, expect file)`,
// whose reason (if any) becomes the entry's "EMIT SKIP" line. The number of
// entries done; none when the index or the folder failed (already said).
using EmitEdit = std::function<std::optional<std::string>(const std::filesystem::path& copy,
                                                          const std::filesystem::path& expect)>;
std::optional<std::size_t> emit_copies(const std::filesystem::path& root, const std::filesystem::path& out,
                                       std::size_t n, std::string_view mode_flag, const EmitEdit& edit);

// An emitted copy opened for its edit: the package and the document of its
// "word/document.xml", or the step that refused it.
struct EmitCopy {
  velm_opc::ZipArchive package;
  velm_doc::Doc doc;
};

enum class EmitCopyErrorKind : std::uint8_t {
  Read,     // the file cannot be read (`read`)
  Package,  // the bytes are not a package (`package`)
  Part,     // its main part cannot be read (`package`)
  Model,    // the main part is not a document (`model`)
};

struct EmitCopyError {
  EmitCopyErrorKind kind = EmitCopyErrorKind::Read;
  std::error_code read;
  std::optional<velm_opc::PackageError> package;
  velm_wml::WmlError model;
};

// The read error's text, "opc: …", "part: …" or "velm-doc: …".
std::string display(const EmitCopyError& error);

std::expected<EmitCopy, EmitCopyError> load_emit_copy(const std::filesystem::path& copy);

// The files one emit entry or variant writes, taken away again unless the
// entry is kept: a refused edit leaves no unedited copy under an edited
// name. Removing says so on standard error ("EMIT SKIP {}: không ghi file
// — …" with the file names).
class EmitFiles {
 public:
  explicit EmitFiles(std::vector<std::filesystem::path> files) : files_(std::move(files)) {}
  EmitFiles(const EmitFiles&) = delete;
  EmitFiles& operator=(const EmitFiles&) = delete;
  ~EmitFiles();
  void add(std::filesystem::path file) { files_.push_back(std::move(file)); }
  // The files stay; the same as the result, so `return files.kept(ok);`.
  bool kept(bool keep);

 private:
  std::vector<std::filesystem::path> files_;
  bool keep_ = false;
};

// A byte copy that replaces an existing file.
bool copy_over(const std::filesystem::path& from, const std::filesystem::path& to);

// The edited document saved over `target` through the save path, from the
// package it was read from; the outcome and, when it failed, its text.
struct EmitSaved {
  doc_state::SaveOutcome outcome = doc_state::SaveOutcome::Failed;
  std::string debug;  // "Saved", "Failed(…)"…
  bool saved() const { return outcome == doc_state::SaveOutcome::Saved; }
};
EmitSaved save_edited_copy(velm_doc::Doc doc, velm_opc::ZipArchive package,
                           const std::filesystem::path& target);

}  // namespace viewer::oracles
