/*
 * Applies the oracle's fixed defaults to a document copy, saves the copy and writes the page it
 * should show to a separate file. `defaults_emit` hands `emit_one` to `emit_copies`, which
 * supplies the two paths and counts the copies done. The styles have to be in the model before the
 * defaults are rebuilt, and the expectation is written after a successful save, so a failed copy
 * gets none from here.
 */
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
  auto loaded = load_emit_copy(copy);
  if (!loaded) return display(loaded.error());
  auto* package = &loaded->package;
  auto* doc = &loaded->doc;
  // With no styles bytes to read the copy goes on; styles that were read but do not parse end it.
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
  // Closed before the test, so a failure to flush the buffered line is seen too.
  stream.close();
  if (!stream) return fmt::format("không ghi được {}", expect.string());
  return std::nullopt;
}

}  // namespace

bool defaults_emit(const std::filesystem::path& root, const std::filesystem::path& out, std::size_t n) {
  const auto done = emit_copies(root, out, n, "--defaults-emit", emit_one);
  if (!done) return true;
  fmt::print("DEFAULTS-EMIT: {} file đã áp thiết lập + lưu vào {}\n", *done, out.string());
  return *done == 0;
}

}  // namespace viewer::oracles
