/*
 * Writes an edited document back into its .docx package. The build step serializes the main part
 * and the other parts the document has new text for, and merges them into the package held in
 * `state.source`. The result is reopened in memory and the parts written are read back and
 * compared before the target file is touched. Once the file is written, the new package becomes
 * the base of the next save and the saved revision is set. A failure on the way leaves the package
 * and that revision as they were and records the error on the state.
 */
#include "viewer/doc_state/save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>
#include <app_state/text.hpp>
#include <velm_base/ascii.hpp>
#include <velm_base/debug_text.hpp>
#include <velm_doc/defaults.hpp>
#include <velm_doc/hf_parts.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_opc/deflate_stream.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/package.hpp>
#include <velm_xmltree/check.hpp>
#include <velm_xmltree/tree.hpp>

namespace viewer::doc_state {

namespace {

namespace fs = std::filesystem;
using files::SaveError;

constexpr std::string_view kStylesPartName = "word/styles.xml";
constexpr std::string_view kRelationshipsContentType =
    "application/vnd.openxmlformats-package.relationships+xml";

// Holds a part's text for two uses: as the source of the bytes put into the package, and
// afterwards as the copy the read-back is compared with.
struct OwnedPart {
  std::string name;
  std::string text;
  std::string content_type;  // new parts only
};

bool is_xml_name(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// Keeps the package error twice: as text in the reason, and as its kind beside it for callers that
// tell failures apart.
SaveFailure package_failure(SaveError::Kind kind, const velm_opc::PackageError& error,
                            std::string part = {}) {
  return {SaveError{.kind = kind, .part = std::move(part), .reason = velm_opc::display(error)}, error.kind()};
}

// For failures that did not come from the package library: they carry the one kind SaveRefused.
SaveFailure failure_of(SaveError error) {
  return {std::move(error), velm_opc::PackageErrorKind::SaveRefused};
}

// The slash is kept, so "word/document.xml" gives "word/", and a part at the package's root gives
// an empty folder.
std::string_view folder_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1);
}

// The numbering part keeps its fixed name; the main part's relationship
// reaches it relative to wherever the main part lives.
std::string numbering_target_from(std::string_view main_part) {
  // The short target resolves only from the folder the numbering part is in. A main part that
  // lives elsewhere gets a target with a leading slash, which resolves from the package's root.
  if (folder_of(main_part) == folder_of(velm_doc::kNumberingPartName))
    return std::string(velm_doc::kNumberingRelationshipTarget);
  return fmt::format("/{}", velm_doc::kNumberingPartName);
}

// A part the save deflated while writing it: only its size and CRC-32 are
// kept to compare the read-back text with.
struct StreamedPart {
  std::string name;
  velm_opc::DeflatedPart content;
};

// What a save built: the package bytes and what the read-back check needs.
struct BuiltDocx {
  velm_opc::Bytes bytes;
  // None when the main part was serialized whole; it is then the first entry of `replaced` and is
  // compared as text like the others.
  std::optional<StreamedPart> main;
  std::vector<OwnedPart> replaced;
  std::vector<OwnedPart> added;
};

// Takes the text by value because the slow path hands it over to the parser; after that it is read
// through `tree->source`.
std::expected<void, SaveError> verify_xml_text(std::string_view part_name, std::string text) {
  // One pass without a tree passes exactly the parts that parse and pass the
  // namespace check; a part it refuses is read again the long way, for the
  // same message as ever.
  if (!velm_xmltree::check_parse_and_ns(text)) return {};
  auto tree = velm_xmltree::parse_xml(std::move(text));
  if (!tree) {
    return std::unexpected(
        SaveError{.kind = SaveError::Kind::VerifyNamespace,
                  .part = std::string(part_name),
                  .reason = fmt::format("cannot parse: {}", velm_xmltree::display(tree.error()))});
  }
  if (auto complaint = velm_xmltree::check_ns_wellformed(tree->source)) {
    return std::unexpected(SaveError{
        .kind = SaveError::Kind::VerifyNamespace, .part = std::string(part_name), .reason = *complaint});
  }
  return {};
}

// The part read back once; its text is then compared and, for XML, parsed.
std::expected<std::string, SaveFailure> read_back(const velm_opc::ZipArchive& saved,
                                                  const std::string& name) {
  auto read = velm_opc::read_part_text(saved, name);
  if (!read) return std::unexpected(package_failure(SaveError::Kind::VerifyPartMissing, read.error(), name));
  return std::move(*read);
}

// Compares the text first and parses it second: a text that came back exactly as written can still
// be XML that does not parse, which would leave a document that cannot be opened.
std::expected<void, SaveFailure> verify_written(const velm_opc::ZipArchive& saved, const OwnedPart& part) {
  auto text = read_back(saved, part.name);
  if (!text) return std::unexpected(std::move(text.error()));
  if (*text != part.text) {
    return std::unexpected(failure_of(SaveError{.kind = SaveError::Kind::VerifyMismatch,
                                                .part = part.name,
                                                .written_len = part.text.size(),
                                                .read_len = text->size()}));
  }
  // Replaced parts are mostly recorded without a content type, so they are known as XML by their
  // name; a new part also counts when its type mentions xml.
  if (!is_xml_name(part.name) && part.content_type.find("xml") == std::string::npos) return {};
  if (auto checked = verify_xml_text(part.name, std::move(*text)); !checked)
    return std::unexpected(failure_of(checked.error()));
  return {};
}

std::expected<void, SaveFailure> verify_streamed(const velm_opc::ZipArchive& saved,
                                                 const StreamedPart& part) {
  auto text = read_back(saved, part.name);
  if (!text) return std::unexpected(std::move(text.error()));
  // Reading the entry back checked the text's size and CRC-32 against the
  // ones its headers record; those must be the ones the part was written
  // with.
  const auto index = velm_opc::find_entry(saved, part.name);
  // Three values must agree with the write: the length of the text read, the size in the entry's
  // header and the CRC-32 there. A mismatch reports the written and the read length.
  if (!index || text->size() != part.content.uncompressed_size ||
      saved.entries[*index].uncompressed_size != part.content.uncompressed_size ||
      saved.entries[*index].crc32 != part.content.crc) {
    return std::unexpected(failure_of(SaveError{.kind = SaveError::Kind::VerifyMismatch,
                                                .part = part.name,
                                                .written_len = part.content.uncompressed_size,
                                                .read_len = text->size()}));
  }
  if (auto checked = verify_xml_text(part.name, std::move(*text)); !checked)
    return std::unexpected(failure_of(checked.error()));
  return {};
}

// Method 8 is deflate in the ZIP format. An entry that is missing or packed in another way gives
// false, and build_docx then serializes the main part as one text.
bool stored_deflated(const velm_opc::ZipArchive& package, std::string_view part_name) {
  const auto index = velm_opc::find_entry(package, part_name);
  return index && package.entries[*index].method == 8;
}

// Collects the changed parts first and merges them in one call at the end, so a failure on the way
// leaves `package` untouched. The texts are returned beside the bytes because write_docx_package
// needs them for its comparison.
std::expected<BuiltDocx, SaveFailure> build_docx(const velm_doc::Doc& doc,
                                                 const velm_opc::ZipArchive& package,
                                                 std::string_view main_part) {
  BuiltDocx built;
  std::vector<OwnedPart>& replaced = built.replaced;
  std::vector<OwnedPart>& added = built.added;
  const std::string main_rels = relationships_part_of(main_part);
  // The main part, the largest by far, is deflated as it is written, the
  // same bytes as deflating its whole text, never held whole.
  if (stored_deflated(package, main_part)) {
    velm_opc::DeflateStream stream(velm_opc::kDefaultLevel);
    // The new text is most likely about the old one's size, a little more
    // for what the edits added (`expect` reserves no more than it gathers).
    if (const auto index = velm_opc::find_entry(package, main_part)) {
      const std::uint64_t old_size = package.entries[*index].uncompressed_size;
      // An eighth is added to the old size: a main part of 800000 bytes gives a hint of 900000.
      stream.expect(static_cast<std::size_t>(old_size + old_size / 8));
    }
    velm_doc::doc_to_xml(doc, [&stream](std::string_view piece) { stream.append(piece); });
    built.main = StreamedPart{std::string(main_part), stream.finish()};
  } else {
    replaced.push_back({std::string(main_part), velm_doc::doc_to_xml(doc), {}});
  }
  // Style edits (document defaults, heading styles) live in the styles part.
  if (auto styles = velm_doc::styles_part_xml(doc)) {
    if (velm_opc::has_part(package, kStylesPartName)) {
      replaced.push_back({std::string(kStylesPartName), std::move(*styles), {}});
    }
  }
  // The numbering part is written out whenever the document has one, whether or not it was edited.
  if (doc.numbering) {
    std::string numbering = doc.numbering->serialize();
    if (velm_opc::has_part(package, velm_doc::kNumberingPartName)) {
      replaced.push_back({std::string(velm_doc::kNumberingPartName), std::move(numbering), {}});
    } else {
      // A part that is new to the package is reached only through a relationship, so adding it
      // also means rewriting the main part's relationships.
      added.push_back({std::string(velm_doc::kNumberingPartName), std::move(numbering),
                       std::string(velm_doc::kNumberingContentType)});
      const auto existing = velm_opc::read_relationships(package, main_rels);
      if (!existing) return std::unexpected(package_failure(SaveError::Kind::Build, existing.error()));
      // The id is chosen against the relationships already there, since two with the same id would
      // make references to it ambiguous.
      const std::string id = velm_opc::next_relationship_id(*existing, {});
      std::string rels_text;
      if (auto bytes = velm_opc::read_part(package, main_rels)) rels_text = velm_opc::as_text(*bytes);
      // The main part may have had no relationships part until now, so has_part decides whether
      // this one replaces an entry or is added as a new one.
      OwnedPart rels{main_rels,
                     velm_opc::write_relationships(rels_text, id, velm_doc::kNumberingRelationshipType,
                                                   numbering_target_from(main_part)),
                     std::string(kRelationshipsContentType)};
      (velm_opc::has_part(package, main_rels) ? replaced : added).push_back(std::move(rels));
    }
  }
  for (auto& [name, text] : velm_doc::hf_parts_changed(doc)) replaced.push_back({name, std::move(text), {}});

  std::vector<velm_opc::PartEdit> edits;
  for (const OwnedPart& part : replaced) edits.push_back({part.name, velm_opc::as_bytes(part.text)});
  std::vector<velm_opc::NewPart> news;
  for (const OwnedPart& part : added)
    news.push_back({part.name, velm_opc::as_bytes(part.text), part.content_type});
  std::vector<velm_opc::DeflatedEdit> deflated;
  // This stores the address of the content inside `built`, so `built.main` must not be reassigned
  // or moved until the merge below has returned.
  if (built.main) deflated.push_back({built.main->name, &built.main->content});
  auto bytes = velm_opc::save_with_content_types(package, edits, deflated, news);
  if (!bytes) return std::unexpected(package_failure(SaveError::Kind::Build, bytes.error()));
  built.bytes = std::move(*bytes);
  return built;
}

// O_EXCL makes the call fail if something has appeared at the path since the caller looked. A
// success therefore proves that this save made the file, which is what allows write_package_file
// to remove it later. The mode 0666 is narrowed by the process's umask.
std::expected<void, SaveFailure> create_new_target(const fs::path& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return std::unexpected(failure_of(SaveError{.kind = SaveError::Kind::Staging,
                                                .path = target,
                                                .source = std::error_code(errno, std::system_category())}));
  }
  ::close(fd);
  return {};
}

// The staged write, after creating a target that does not exist yet (its
// real path must resolve). A file this save created is removed again when
// the save fails: it holds nothing of the user's, and an overwrite that
// failed left its whole copy beside it.
std::expected<void, SaveFailure> write_package_file(const fs::path& target,
                                                    std::span<const std::uint8_t> bytes) {
  struct stat st {};
  // Any failure of stat counts as absent, not only a missing file. If the real cause is another
  // one, such as a folder that may not be searched, creating the file fails too and reports it.
  const bool created = ::stat(target.c_str(), &st) != 0;
  if (created) {
    if (auto made = create_new_target(target); !made) return std::unexpected(std::move(made.error()));
  }
  if (auto written = files::write_staged(target, bytes); !written) {
    // The result of the removal is ignored on purpose: the error worth reporting is the one from
    // the write.
    if (created) (void)::unlink(target.c_str());
    return std::unexpected(failure_of(std::move(written.error())));
  }
  return {};
}

// The text is made before the failure is moved away, since it is read from the same object.
void record_failure(DocState& state, SaveFailure failure) {
  state.last_save_error = files::display(failure.error);
  state.last_save_failure = std::move(failure);
}

// A native path need not be valid UTF-8, so it is converted lossily before it is quoted.
std::string debug_path(const fs::path& path) {
  return velm_base::debug_quoted(app_state::lossy_utf8(path.native()));
}

std::string debug_error(const std::error_code& error) { return velm_base::debug_quoted(error.message()); }

// Prints for each kind only the fields that are filled in for it. Doubled braces in the format
// strings come out as single ones.
std::string save_error_text(const SaveError& error) {
  using Kind = SaveError::Kind;
  switch (error.kind) {
    case Kind::Build:
      return fmt::format("Build({})", velm_base::debug_quoted(error.reason));
    case Kind::ReadBack:
      return fmt::format("ReadBack({})", velm_base::debug_quoted(error.reason));
    case Kind::VerifyPartMissing:
      return fmt::format("VerifyPartMissing({})", velm_base::debug_quoted(error.reason));
    case Kind::VerifyMismatch:
      return fmt::format("VerifyMismatch {{ want: {}, got: {} }}", error.written_len, error.read_len);
    case Kind::VerifyNamespace:
      return fmt::format("VerifyNamespace {{ part: {}, reason: {} }}", velm_base::debug_quoted(error.part),
                         velm_base::debug_quoted(error.reason));
    case Kind::Staging:
      return fmt::format("Staging {{ path: {}, source: {} }}", debug_path(error.path),
                         debug_error(error.source));
    case Kind::StagingNameTaken:
      return fmt::format("StagingNameTaken {{ dir: {} }}", debug_path(error.dir));
    case Kind::Overwrite:
      return fmt::format("Overwrite {{ path: {}, full_copy: {}, source: {} }}", debug_path(error.path),
                         debug_path(error.full_copy), debug_error(error.source));
  }
  return "?";
}

}  // namespace

// Checks a part of any open package on its own, that it can be read and is well-formed XML with
// sound namespaces; there is no written text to compare it with here.
std::expected<void, SaveError> verify_xml_part(const velm_opc::ZipArchive& package,
                                               std::string_view part_name) {
  auto read = velm_opc::read_part_text(package, part_name);
  if (!read) {
    return std::unexpected(SaveError{.kind = SaveError::Kind::VerifyPartMissing,
                                     .part = std::string(part_name),
                                     .reason = velm_opc::display(read.error())});
  }
  return verify_xml_text(part_name, std::move(*read));
}

// Gives the bytes as built, without the read-back; write_docx_package is the one that checks them.
std::expected<velm_opc::Bytes, SaveFailure> build_docx_package(const velm_doc::Doc& doc,
                                                               const velm_opc::ZipArchive& package,
                                                               std::string_view main_part) {
  auto built = build_docx(doc, package, main_part);
  if (!built) return std::unexpected(std::move(built.error()));
  return std::move(built->bytes);
}

std::expected<velm_opc::ZipArchive, SaveFailure> write_docx_package(const velm_doc::Doc& doc,
                                                                    const velm_opc::ZipArchive& package,
                                                                    std::string_view main_part) {
  auto built = build_docx(doc, package, main_part);
  if (!built) return std::unexpected(std::move(built.error()));
  // The bytes move into the opened archive, so from here on `saved` owns them, while `built` still
  // holds the part texts and checksums the checks below use.
  auto saved = velm_opc::open_zip(std::move(built->bytes));
  if (!saved) return std::unexpected(package_failure(SaveError::Kind::ReadBack, saved.error()));
  if (built->main) {
    if (auto checked = verify_streamed(*saved, *built->main); !checked)
      return std::unexpected(std::move(checked.error()));
  }
  // The main part is covered here only when it was not streamed; otherwise the check above has
  // dealt with it.
  for (const auto* list : {&built->replaced, &built->added}) {
    for (const OwnedPart& part : *list) {
      if (auto checked = verify_written(*saved, part); !checked)
        return std::unexpected(std::move(checked.error()));
    }
  }
  return std::move(*saved);
}

// The path is asked for before the revision is compared, so a document that has no file yet gives
// NeedsPath even when nothing was changed.
SaveOutcome save_docx(DocState& state) {
  if (!state.doc || !state.source) return SaveOutcome::NotEditable;
  const std::optional<std::string> path = state.save_path();
  if (!path || path->empty()) return SaveOutcome::NeedsPath;
  if (state.revision() == state.saved_revision) return SaveOutcome::NoChange;
  auto saved = write_docx_package(*state.doc, state.source->package, state.source->main_part);
  if (!saved) {
    record_failure(state, std::move(saved.error()));
    return SaveOutcome::Failed;
  }
  // The bytes written are those of the archive that passed the read-back, not a second build.
  if (auto written = write_package_file(*path, saved->bytes); !written) {
    record_failure(state, std::move(written.error()));
    return SaveOutcome::Failed;
  }
  // Only reached once the file is written. The next save starts from this package, so parts it
  // does not touch are carried over from what is now on disk, and the equal revisions make a
  // repeated save give NoChange.
  state.source->package = std::move(*saved);
  state.saved_revision = state.revision();
  state.last_save_failure.reset();
  state.last_save_error.clear();
  return SaveOutcome::Saved;
}

// Has no revision check: an unchanged document is still written, since the chosen file may not
// exist or may hold something else.
SaveOutcome save_docx_to(DocState& state, const fs::path& chosen) {
  if (!state.doc || !state.source) return SaveOutcome::NotEditable;
  auto saved = write_docx_package(*state.doc, state.source->package, state.source->main_part);
  if (!saved) {
    record_failure(state, std::move(saved.error()));
    return SaveOutcome::Failed;
  }
  if (auto written = write_package_file(chosen, saved->bytes); !written) {
    record_failure(state, std::move(written.error()));
    return SaveOutcome::Failed;
  }
  state.source->package = std::move(*saved);
  state.saved_revision = state.revision();
  // The new path and name are taken over only after the write succeeded, so a failed attempt
  // leaves the document tied to its former file.
  state.save_as = chosen.string();
  state.file_path = chosen;
  state.name = app_state::lossy_utf8(chosen.filename().native());
  state.source->name = state.name;
  state.last_save_failure.reset();
  state.last_save_error.clear();
  return SaveOutcome::Saved;
}

// Adds the extension rather than swapping one: "report" becomes "report.docx" and "report.doc"
// becomes "report.doc.docx", while "Report.DOCX" stays. A name that is just ".docx" has nothing
// before the extension and gets it added as well.
fs::path ensure_docx_name(const fs::path& path) {
  constexpr std::string_view kExtension = ".docx";
  // `file` has to stay a named variable, because `name` refers to the string inside it.
  const fs::path file = path.filename();
  const std::string& name = file.native();
  if (name.size() > kExtension.size() &&
      velm_base::ascii_iequals(std::string_view(name).substr(name.size() - kExtension.size()), kExtension))
    return path;
  fs::path out = path;
  out += kExtension;
  return out;
}

// Spells out the failure's kind and fields when there is one; a Failed outcome without details
// goes through the plain form with an empty text.
std::string save_outcome_text(SaveOutcome outcome, const std::optional<SaveFailure>& failure) {
  if (outcome == SaveOutcome::Failed && failure)
    return fmt::format("Failed({})", save_error_text(failure->error));
  return save_outcome_debug(outcome, {});
}

std::string save_outcome_debug(SaveOutcome outcome, std::string_view error) {
  switch (outcome) {
    case SaveOutcome::Saved:
      return "Saved";
    case SaveOutcome::Failed:
      return fmt::format("Failed({})", velm_base::debug_quoted(error));
    case SaveOutcome::NotEditable:
      return "NotEditable";
    case SaveOutcome::NeedsPath:
      return "NeedsPath";
    case SaveOutcome::NoChange:
      return "NoChange";
  }
  return "?";
}

}  // namespace viewer::doc_state
