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
  if (!stream) {
    reason = fmt::format("không ghi được {}", file.string());
    return false;
  }
  return true;
}

// The reason the entry was skipped, or none when its files were written.
std::optional<std::string> emit_one(const std::filesystem::path& formatted,
                                    const std::filesystem::path& expect) {
  auto bytes = doc_state::read_package_bytes(formatted);
  if (!bytes) return bytes.error().message();
  auto package = velm_opc::open_zip(std::move(*bytes));
  if (!package) return fmt::format("opc: {}", velm_opc::display(package.error()));
  auto main = velm_opc::read_part(*package, "word/document.xml");
  if (!main) return fmt::format("part: {}", velm_opc::display(main.error()));
  auto doc = velm_doc::doc_from_xml(std::string(velm_opc::as_text(*main)));
  if (!doc) return fmt::format("velm-doc: {}", velm_xmltree::display(doc.error()));
  const velm_doc::RunMarks marks = emit_marks();
  velm_doc::ParaPropsEdit centre;
  centre.align = velm_doc::ParaAlign::Center;
  std::optional<std::size_t> chosen;
  const std::size_t tried = std::min(velm_doc::para_count(*doc), kTriedParagraphs);
  for (std::size_t i = 0; i < tried && !chosen; ++i) {
    const std::uint32_t len = velm_doc::para_char_len(*doc, i).value_or(0);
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
  const auto text = read_emit_index(root);
  if (!text) return true;
  if (!prepare_emit_folder("--fmt-emit", out)) return true;
  std::size_t emitted = 0;
  for (const auto& source : emit_index_lines(*text, n)) {
    if (!source) continue;
    if (!is_contained_corpus_path(source->path)) {
      fmt::print(stderr, "EMIT FAIL {}: đường dẫn ra ngoài thư mục corpus — từ chối\n", source->path);
      continue;
    }
    const std::string stem = emit_stem(source->path);
    const std::filesystem::path src = corpus_file(root, source->path);
    const std::filesystem::path formatted = out / (stem + ".docx");
    if (!copy_over(src, formatted) || !copy_over(src, out / (stem + ".control.docx"))) {
      fmt::print(stderr, "EMIT FAIL {}: không chép được\n", source->path);
      continue;
    }
    if (const auto reason = emit_one(formatted, out / (stem + ".expect"))) {
      fmt::print(stderr, "EMIT SKIP {}: {}\n", source->path, *reason);
      continue;
    }
    emitted += 1;
  }
  fmt::print("FMT-EMIT: {} file đã định dạng + lưu vào {}\n", emitted, out.string());
  return emitted == 0;
}

}  // namespace viewer::oracles
