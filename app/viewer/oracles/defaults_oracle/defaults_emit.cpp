#include "viewer/oracles/defaults_oracle/defaults_emit.hpp"

#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <velm_doc/defaults.hpp>
#include <velm_doc/styles.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/defaults_oracle/defaults_check.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/emit_files.hpp"

namespace viewer::oracles {

namespace {

std::optional<std::string> emit_one(const std::filesystem::path& copy, const std::filesystem::path& expect) {
  auto bytes = doc_state::read_package_bytes(copy);
  if (!bytes) return bytes.error().message();
  auto package = velm_opc::open_zip(std::move(*bytes));
  if (!package) return fmt::format("opc: {}", velm_opc::display(package.error()));
  auto main = velm_opc::read_part(*package, "word/document.xml");
  if (!main) return fmt::format("part: {}", velm_opc::display(main.error()));
  auto doc = velm_doc::doc_from_xml(std::string(velm_opc::as_text(*main)));
  if (!doc) return fmt::format("velm-doc: {}", velm_xmltree::display(doc.error()));
  if (auto styles = velm_opc::read_part(*package, "word/styles.xml")) {
    auto read = velm_doc::read_styles_xml(*doc, std::string(velm_opc::as_text(*styles)));
    if (!read) return styles_error_text(velm_xmltree::display(read.error()));
  }
  if (!velm_doc::rebuild_doc_defaults(*doc, defaults_fixture(), false, 0))
    return std::string("model từ chối áp thiết lập");
  const EmitSaved saved = save_edited_copy(std::move(*doc), std::move(*package), copy);
  if (!saved.saved()) return fmt::format("lưu: {}", saved.debug);
  std::ofstream stream(expect, std::ios::binary | std::ios::trunc);
  stream << kDefaultsExpectLine;
  stream.close();
  if (!stream) return fmt::format("không ghi được {}", expect.string());
  return std::nullopt;
}

}  // namespace

bool defaults_emit(const std::filesystem::path& root, const std::filesystem::path& out, std::size_t n) {
  const auto text = read_emit_index(root);
  if (!text) return true;
  if (!prepare_emit_folder("--defaults-emit", out)) return true;
  std::size_t done = 0;
  for (const auto& source : emit_index_lines(*text, n)) {
    if (!source) continue;
    if (!is_contained_corpus_path(source->path)) {
      fmt::print(stderr, "EMIT FAIL {}: đường dẫn ra ngoài thư mục corpus — từ chối\n", source->path);
      continue;
    }
    const std::string stem = emit_stem(source->path);
    const std::filesystem::path src = corpus_file(root, source->path);
    const std::filesystem::path copy = out / (stem + ".docx");
    if (!copy_over(src, copy) || !copy_over(src, out / (stem + ".control.docx"))) {
      fmt::print(stderr, "EMIT FAIL {}: không chép được\n", source->path);
      continue;
    }
    if (const auto reason = emit_one(copy, out / (stem + ".expect"))) {
      fmt::print(stderr, "EMIT SKIP {}: {}\n", source->path, *reason);
      continue;
    }
    done += 1;
  }
  fmt::print("DEFAULTS-EMIT: {} file đã áp thiết lập + lưu vào {}\n", done, out.string());
  return done == 0;
}

}  // namespace viewer::oracles
