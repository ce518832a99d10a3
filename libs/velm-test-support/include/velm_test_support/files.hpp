#pragma once
// Whole-file reads and writes and small text helpers for tests.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velm_test_support {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// A path in the temporary folder ($TEST_TMPDIR, else $TMPDIR, else /tmp)
// whose name carries this process's id, so test runs of several clones
// side by side never write the same file. Whatever stands at the path
// (a file or a folder) is removed when the process ends.
std::filesystem::path temp_path(std::string_view name);
// Replaces the file's bytes.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The permission bits of the entry itself (links not followed); 0xFFFF when
// it does not exist.
unsigned mode_of(const std::filesystem::path& path);
// The lines of `text` without their line feeds; a final line feed starts no
// empty line.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace velm_test_support
