/*
 * Formats one paragraph in a copy of a document, saves that copy over itself and writes a line
 * saying what a reader should find in it. emit_copies walks the files and calls emit_one for each,
 * which answers with a skip reason or nothing on success. The marks for the edit and for the
 * expected line both come from emit_marks, so the two agree.
 */
#include "viewer/oracles/fmt_oracle/fmt_emit.hpp"

#include <fstream>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <velm_doc/marks.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_opc/error.hpp>
#include <velm_opc/raw.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/fmt_oracle/fmt_check.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/emit_files.hpp"

namespace viewer::oracles {

namespace {

// Half points, an even number so that the halved value in the expected line is exact: 30 / 2 = 15.
constexpr std::uint32_t kEmitSize = 30;
constexpr std::size_t kTriedParagraphs = 64;

velm_doc::RunMarks emit_marks() {
  velm_doc::RunMarks marks = fmt_oracle_marks();
  marks.size = kEmitSize;
  return marks;
}

bool write_whole(const std::filesystem::path& file, const std::string& text, std::string& reason) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << text;
  stream.close();
  // The stream is tested after closing, because buffered text may fail to reach the disk only
  // then.
  if (!stream) {
    reason = fmt::format("không ghi được {}", file.string());
    return false;
  }
  return true;
}

// The reason the entry was skipped, or none when its files were written.
std::optional<std::string> emit_one(const std::filesystem::path& formatted,
                                    const std::filesystem::path& expect) {
  auto loaded = load_emit_copy(formatted);
  if (!loaded) return display(loaded.error());
  auto* package = &loaded->package;
  auto* doc = &loaded->doc;
  const velm_doc::RunMarks marks = emit_marks();
  velm_doc::ParaPropsEdit centre;
  centre.align = velm_wml::Justify::Center;
  std::optional<std::size_t> chosen;
  const std::size_t tried = std::min(velm_doc::para_count(*doc), kTriedParagraphs);
  for (std::size_t i = 0; i < tried && !chosen; ++i) {
    const std::uint32_t len = velm_doc::para_char_len(*doc, i).value_or(0);
    // A paragraph whose length cannot be read counts as length 0 and is passed over with the short
    // ones.
    if (len < 4) continue;
    if (velm_doc::set_range_marks(*doc, {i, 0}, {i, len}, marks) &&
        velm_doc::apply_para_props(*doc, {i, 0}, {i, 0}, centre, 0, 0)) {
      chosen = i;
    }
  }
  if (!chosen) return std::string("không đoạn nào định dạng được");
  const EmitSaved saved = save_edited_copy(std::move(*doc), std::move(*package), formatted);
  if (!saved.saved()) return fmt::format("lưu: {}", saved.debug);
  std::string reason;
  // Written only after the copy was saved. The index counts from 0 and the expected line from 1,
  // hence the + 1.
  if (!write_whole(expect, fmt_expect_line(*chosen + 1), reason)) return reason;
  return std::nullopt;
}

}  // namespace

std::string fmt_expect_line(std::size_t paragraph) {
  const velm_doc::RunMarks marks = emit_marks();
  return fmt::format("para={} font={} size={} align=center color={} fill={}\n", paragraph,
                     marks.font.value_or(""), kEmitSize / 2, marks.color.value_or(""),
                     marks.fill.value_or(""));
}

bool fmt_emit(const std::filesystem::path& root, const std::filesystem::path& out, std::size_t n) {
  const auto done = emit_copies(root, out, n, "--fmt-emit", emit_one);
  // Both no result from emit_copies and a count of zero are reported as failure, which this
  // function expresses as true.
  if (!done) return true;
  fmt::print("FMT-EMIT: {} file đã định dạng + lưu vào {}\n", *done, out.string());
  return *done == 0;
}

}  // namespace viewer::oracles
