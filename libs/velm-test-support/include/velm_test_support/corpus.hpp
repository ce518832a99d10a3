#pragma once
// The corpus of real documents made by other programs, kept beside the
// checkout (tests skip their corpus cases when it is absent), and zip entries
// read with libarchive.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm_test_support {

// The corpus folder the build was configured with.
std::filesystem::path corpus_dir();

// The files of the corpus subfolder `folder` ("docx", "xlsx", ...) whose
// extension is one of `extensions` (".docx"), or every regular file when
// `extensions` is empty; sorted; read when called, so a corpus changed since
// the build is seen as it is. Empty when the folder is absent, which is said
// on the error stream, once per test program, naming the folder.
std::vector<std::filesystem::path> corpus_files(std::string_view folder, std::vector<std::string> extensions);

// Why a named corpus file is not there: the whole folder is absent (the
// caller skips; said once as above), or the folder is there without the file
// (renamed or removed: the caller fails rather than pass on nothing).
struct CorpusFileMissing {
  bool folder_absent = false;
  std::string text;
};
std::expected<std::filesystem::path, CorpusFileMissing> corpus_file(std::string_view folder,
                                                                    std::string_view name);

// Whether a start tag's text begins with `<` and exactly the qualified name
// `name` (so "<w:pPrChange" is not "w:pPr"): tells tags apart in large parts
// without building views.
bool is_start_tag_named(std::string_view tag, std::string_view name);

struct ZipEntry {
  std::string name;
  std::string bytes;
};

// Appends the entries of a zip file whose names `wanted` accepts, in the order
// of their local headers (read as a stream); false when the file is not a readable zip (the entries read
// before the fault are kept).
bool read_zip_entries(const std::filesystem::path& file, const std::function<bool(std::string_view)>& wanted,
                      std::vector<ZipEntry>& entries);

// One entry's bytes, found through the central directory; none when the file
// does not read or lacks it.
std::optional<std::string> read_zip_entry(const std::filesystem::path& file, std::string_view name);

}  // namespace velm_test_support
