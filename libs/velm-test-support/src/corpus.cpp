/*
 * Locates corpus files under a folder fixed at build time and reads entries out of zip files with
 * libarchive. Both lookups first test for the subfolder and share one notice for its absence,
 * which leaves the caller to skip. Both zip readers run the same loop, which filters entries by
 * name and hands each one, fully read, to a callback whose answer decides whether reading goes on.
 * One callback collects entries, the other stops at the first match.
 */
#include "velm_test_support/corpus.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

namespace velm_test_support {

namespace fs = std::filesystem;

fs::path corpus_dir() { return fs::path(VELM_CORPUS_DIR); }

namespace {

// Once per test program, so a run without the corpus cannot pass unnoticed
// and a program of many corpus tests does not repeat it.
void say_corpus_absent(const fs::path& dir) {
  // One flag serves all subfolders, so only the first one found missing is named.
  static std::once_flag said;
  std::call_once(said, [&] {
    std::fprintf(stderr, "\n*** corpus folder %s is missing: the tests that read it are skipped ***\n\n",
                 dir.c_str());
  });
}

}  // namespace

// Extensions are compared exactly, dot and case included: ".docx" accepts "a.docx" but not
// "a.DOCX".
std::vector<fs::path> corpus_files(std::string_view folder, std::vector<std::string> extensions) {
  std::vector<fs::path> files;
  const fs::path dir = corpus_dir() / folder;
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    say_corpus_absent(dir);
    return files;
  }
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string extension = entry.path().extension().string();
    const bool wanted = extensions.empty() ? entry.is_regular_file(error)
                                           : std::ranges::find(extensions, extension) != extensions.end();
    if (wanted) files.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting gives tests the same sequence on each run.
  std::ranges::sort(files);
  return files;
}

std::expected<fs::path, CorpusFileMissing> corpus_file(std::string_view folder, std::string_view name) {
  const fs::path dir = corpus_dir() / folder;
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    say_corpus_absent(dir);
    return std::unexpected(CorpusFileMissing{true, "corpus folder " + dir.string() + " is missing"});
  }
  const fs::path file = dir / name;
  // With the error argument a failed check counts as a missing file instead of throwing.
  if (!fs::is_regular_file(file, error)) {
    return std::unexpected(
        CorpusFileMissing{false, "corpus file " + file.string() + " is missing though its folder is there"});
  }
  return file;
}

// The character after the name decides. For the name "w:pPr", the tag "<w:pPr/>" has '/' there and
// matches, while "<w:pPrChange" has 'C' and does not. A tag that ends right after the name,
// "<w:pPr", is treated as if '>' followed.
bool is_start_tag_named(std::string_view tag, std::string_view name) {
  if (tag.size() < name.size() + 1 || tag[0] != '<' || tag.substr(1, name.size()) != name) return false;
  const char next = tag.size() > name.size() + 1 ? tag[name.size() + 1] : '>';
  return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r';
}

namespace {

enum class ZipReading : std::uint8_t {
  Streaming,  // local headers in file order, as a stream reader meets them
  Seekable,   // through the central directory, as package readers do
};

// Reads the wanted entries in archive order, handing each to `take`, until
// `take` says it has enough; false when the zip does not read.
template <class Take>
bool read_entries(const fs::path& file, ZipReading reading,
                  const std::function<bool(std::string_view)>& wanted, Take&& take) {
  // The deleter frees the reader on each return path; entry pointers belong to the reader and are
  // not freed here.
  const std::unique_ptr<archive, decltype(&archive_read_free)> zip(archive_read_new(), archive_read_free);
  if (reading == ZipReading::Seekable) {
    archive_read_support_format_zip_seekable(zip.get());
  } else {
    archive_read_support_format_zip(zip.get());
  }
  if (archive_read_open_filename(zip.get(), file.c_str(), 1 << 16) != ARCHIVE_OK) return false;
  archive_entry* entry = nullptr;
  while (true) {
    const int status = archive_read_next_header(zip.get(), &entry);
    if (status == ARCHIVE_EOF) return true;
    // A warning still delivers a usable entry, so only harder failures end the reading.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return false;
    const char* name = archive_entry_pathname(entry);
    // Skipping without reading the data is allowed: the next header call moves past it.
    if (name == nullptr || !wanted(name)) continue;
    ZipEntry read{name, {}};
    char buffer[1 << 16];
    la_ssize_t got = 0;
    while ((got = archive_read_data(zip.get(), buffer, sizeof buffer)) > 0)
      read.bytes.append(buffer, static_cast<std::size_t>(got));
    // The entry being read is dropped on a failure, so `take` never sees partial bytes.
    if (got < 0) return false;
    // Stopping early counts as success, and what follows in the file is not looked at.
    if (!take(std::move(read))) return true;
  }
}

}  // namespace

// Entries go straight into the caller's list, which is why those before a fault remain when this
// returns false.
bool read_zip_entries(const fs::path& file, const std::function<bool(std::string_view)>& wanted,
                      std::vector<ZipEntry>& entries) {
  return read_entries(file, ZipReading::Streaming, wanted, [&](ZipEntry entry) {
    entries.push_back(std::move(entry));
    return true;
  });
}

// The first entry with exactly this name wins, as the callback's false ends the loop. When no name
// matches, the loop reaches the end with success and `bytes` is still unset, so a missing entry
// and an unreadable file give the same result. An empty entry gives an empty string instead.
std::optional<std::string> read_zip_entry(const fs::path& file, std::string_view name) {
  std::optional<std::string> bytes;
  const bool ok = read_entries(
      file, ZipReading::Seekable, [&](std::string_view entry) { return entry == name; },
      [&](ZipEntry entry) {
        bytes = std::move(entry.bytes);
        return false;
      });
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace velm_test_support
