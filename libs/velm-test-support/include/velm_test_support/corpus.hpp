#pragma once
// The corpus of real documents made by other programs, kept beside the
// checkout (tests skip their corpus cases when it is absent), and zip entries
// read with libarchive.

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
// `extensions` is empty; sorted; empty when the folder is absent.
std::vector<std::filesystem::path> corpus_files(std::string_view folder, std::vector<std::string> extensions);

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
