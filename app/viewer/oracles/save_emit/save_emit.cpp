/*
 * Writes edited copies of corpus documents through the save path, with untouched control copies
 * beside them, and judges whether enough were made. save_emit reads the index, prepares the output
 * folder and runs the passes in turn; they share one Counts, from which the summary line and the
 * verdict are drawn. The control pass comes first and makes the marker copies and the simple
 * variants. The numbering, table and header passes then read the index again on their own, looking
 * for documents that suit them. In most places a failed document costs a line on stderr and the
 * pass goes on to the next.
 */
#include "viewer/oracles/save_emit/save_emit.hpp"

#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <velm_opc/raw.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/oracle_runner/emit_files.hpp"

namespace viewer::oracles {

namespace {

// Serves twice: the table pass stops once it has this many full sets, and the run fails with
// fewer.
constexpr std::size_t kTableOpSets = 5;

struct Counts {
  std::size_t edited = 0;
  std::size_t table = 0;
  std::size_t margins = 0;
  std::size_t tabs = 0;
  std::size_t checkbox = 0;
  // These three are flags and not counts, because one saved file of each numbering case is enough.
  bool with = false;
  bool without = false;
  bool nows15 = false;
  std::size_t table_op_sets = 0;
  std::size_t hf = 0;
};

// True means skip the source. The passes ask this before they build a path from the index entry,
// so an entry that leads out of the corpus folder is neither read nor copied.
bool refused_path(const EmitSource& source) {
  if (is_contained_corpus_path(source.path)) return false;
  fmt::print(stderr, "EMIT FAIL {}: đường dẫn ra ngoài thư mục corpus — từ chối\n", source.path);
  return true;
}

// A file that cannot be read and one that is no package both give nullopt; whether that deserves a
// message is left to the caller.
std::optional<velm_opc::ZipArchive> open_source(const OutPath& src) {
  auto bytes = doc_state::read_package_bytes(src);
  if (!bytes) return std::nullopt;
  auto package = velm_opc::open_zip(std::move(*bytes));
  if (!package) return std::nullopt;
  return std::move(*package);
}

// For each source taken, one copy stays untouched as the control and the other gets the marker. A
// source that cannot be copied, opened or typed into is left with no variants; one whose marker
// copy merely fails to save still gets them.
void control_pass(const std::filesystem::path& root, const OutPath& out, const std::string& text,
                  const SaveEmitOptions& options, Counts& counts) {
  for (const auto& source : emit_index_lines(text, options.n)) {
    if (!source || refused_path(*source)) continue;
    const std::string stem = emit_stem(source->path);
    const OutPath src = corpus_file(root, source->path);
    const OutPath edited = out / (stem + ".docx");
    // Held in an optional so that the guard over these two files can be ended by hand below,
    // before the variants are written.
    std::optional<EmitFiles> files(
        std::in_place, std::vector<std::filesystem::path>{edited, out / (stem + ".control.docx")});
    if (!copy_over(src, edited) || !copy_over(src, out / (stem + ".control.docx"))) {
      fmt::print(stderr, "EMIT FAIL {}: không chép được\n", source->path);
      continue;
    }
    // The edited copy is opened, not the source, so the package that is saved is the one at the
    // target path.
    auto package = open_source(edited);
    if (!package) {
      fmt::print(stderr, "EMIT SKIP {}: opc\n", source->path);
      continue;
    }
    std::string main;
    if (auto bytes = velm_opc::read_part(*package, "word/document.xml"))
      main = std::string(velm_opc::as_text(*bytes));
    auto doc = velm_doc::doc_from_xml(std::move(main));
    if (!doc) {
      fmt::print(stderr, "EMIT SKIP {}: velm-doc\n", source->path);
      continue;
    }
    if (!type_save_marker(*doc)) {
      fmt::print(stderr, "EMIT SKIP {}: không đoạn nào sửa được\n", source->path);
      continue;
    }
    const EmitSaved saved = save_edited_copy(std::move(*doc), std::move(*package), edited);
    if (files->kept(saved.saved())) {
      counts.edited += 1;
    } else {
      fmt::print(stderr, "EMIT FAIL {}: {}\n", source->path, saved.debug);
    }
    // The variants are written whatever became of the marker copy.
    files.reset();
    // The option is tested first, so a variant nobody asked for is not written. The variants start
    // from the source, hence the marker typed above is not in them.
    if (options.table && emit_table_variant(src, out, stem, source->sha256)) counts.table += 1;
    if (options.margins && emit_margins_variant(src, out, stem)) counts.margins += 1;
    if (options.tabs && emit_tabs_variant(src, out, stem)) counts.tabs += 1;
    if (options.checkbox && emit_checkbox_variant(src, out, stem)) counts.checkbox += 1;
  }
}

// Whether a numbering part's root lacks the w15 prefix; a part that cannot
// be read or parsed counts as not lacking it.
bool lacks_w15(const velm_opc::ZipArchive& package) {
  auto bytes = velm_opc::read_part(package, "word/numbering.xml");
  if (!bytes) return false;
  auto tree = velm_xmltree::parse_xml(std::string(velm_opc::as_text(*bytes)));
  if (!tree || !tree->root) return false;
  // The start tag of the root alone is searched, so a declaration further down does not count. The
  // name must follow one of the four XML white space characters, which keeps a longer attribute
  // name with the same ending from matching.
  const std::string_view start = tree->node(*tree->root).start.text(tree->source);
  return start.find(" xmlns:w15=") == std::string_view::npos &&
         start.find("\txmlns:w15=") == std::string_view::npos &&
         start.find("\nxmlns:w15=") == std::string_view::npos &&
         start.find("\rxmlns:w15=") == std::string_view::npos;
}

// Looks for three cases: a numbering part that declares the prefix, one that lacks it, and a
// package with no such part. Each is wanted once. A variant that fails leaves its flag false, so
// the next source of that kind is tried.
void numbering_pass(const std::filesystem::path& root, const OutPath& out, const std::string& text,
                    Counts& counts) {
  for (const auto& source : emit_index_lines(text)) {
    if (counts.with && counts.without && counts.nows15) return;
    if (!source || refused_path(*source)) continue;
    const std::string stem = emit_stem(source->path);
    const OutPath src = corpus_file(root, source->path);
    const auto package = open_source(src);
    if (!package) continue;
    const bool has = velm_opc::find_entry(*package, "word/numbering.xml").has_value();
    const bool missing = has && lacks_w15(*package);
    if (missing && !counts.nows15) {
      counts.nows15 = emit_numbering_variant(src, out, stem + "-nows15");
    } else if (has) {
      // A part without the prefix also lands here once its case is done; the test for missing
      // keeps it from being saved as "-with".
      if (!missing && !counts.with) counts.with = emit_numbering_variant(src, out, stem + "-with");
    } else if (!counts.without) {
      counts.without = emit_numbering_variant(src, out, stem + "-without");
    }
  }
}

void table_ops_pass(const std::filesystem::path& root, const OutPath& out, const std::string& text,
                    Counts& counts) {
  for (const auto& source : emit_index_lines(text)) {
    if (counts.table_op_sets >= kTableOpSets) return;
    if (!source || refused_path(*source)) continue;
    const std::string stem = emit_stem(source->path);
    const OutPath src = corpus_file(root, source->path);
    const auto package = open_source(src);
    if (!package) continue;
    const auto main = velm_opc::read_part(*package, "word/document.xml");
    if (!main) continue;
    const auto doc = velm_doc::doc_from_xml(std::string(velm_opc::as_text(*main)));
    // Checked on the source first, so that documents without a usable table leave no files behind.
    if (!doc || !find_unmerged_table(*doc).found) continue;
    // The control pass may have stopped before this source, so a control copy is made here too.
    if (!copy_over(src, out / (stem + ".control.docx"))) {
      fmt::print(stderr, "EMIT FAIL {} [table-ops]: không chép được .control.docx\n", stem);
      continue;
    }
    using namespace velm_doc::table_cmds;
    // The four results are kept apart and joined afterwards. Chained with && the first failure
    // would stop the rest, and the line below could not tell which ones failed.
    const bool above =
        emit_table_ops_variant(src, out, stem, "rowabove", InsertRow{velm_doc::RowSide::Above});
    const bool below =
        emit_table_ops_variant(src, out, stem, "rowbelow", InsertRow{velm_doc::RowSide::Below});
    const bool right =
        emit_table_ops_variant(src, out, stem, "colright", InsertCol{velm_doc::ColSide::Right});
    const bool del = emit_table_ops_variant(src, out, stem, "delrow", DeleteRow{});
    if (above && below && right && del) {
      counts.table_op_sets += 1;
    } else {
      fmt::print(
          stderr,
          "EMIT SKIP {} [table-ops]: một biến thể lưu lỗi (rowabove={} rowbelow={} colright={} delrow={})\n",
          stem, above, below, right, del);
    }
  }
}

// Takes at most one source for each mode, so two at the most. Mode 1, which needs both words, goes
// first while every source is still free; the used stems keep mode 0 from writing over its files.
void hf_pass(const std::filesystem::path& root, const OutPath& out, const std::string& text, Counts& counts) {
  std::set<std::string> used;
  for (const int mode : {1, 0}) {
    for (const auto& source : emit_index_lines(text)) {
      if (!source || refused_path(*source)) continue;
      const std::string stem = emit_stem(source->path);
      if (used.contains(stem)) continue;
      const OutPath src = corpus_file(root, source->path);
      if (!emit_hf_variant(src, out, stem, mode)) continue;
      const OutPath control = out / (stem + ".control.docx");
      // A control copy left by an earlier pass is kept as it is.
      if (!std::filesystem::exists(control) && !copy_over(src, control)) {
        fmt::print(stderr, "EMIT FAIL {}.hf: không chép được bản đối chứng\n", stem);
        // The stem is not marked as used, so the variant goes uncounted and the search moves on to
        // the next source.
        continue;
      }
      used.insert(stem);
      break;
    }
  }
  counts.hf = used.size();
}

}  // namespace

// The result is true when the run failed, the reverse of the emit functions it calls. An
// unreadable index or an output folder that cannot be prepared ends the run before any pass.
bool save_emit(const std::filesystem::path& root, const std::filesystem::path& out,
               const SaveEmitOptions& options) {
  const auto text = read_emit_index(root);
  if (!text) return true;
  if (!prepare_emit_folder("--save-emit", out)) return true;
  Counts counts;
  control_pass(root, out, *text, options, counts);
  if (options.numbering) numbering_pass(root, out, *text, counts);
  if (options.table_ops) table_ops_pass(root, out, *text, counts);
  if (options.hf) hf_pass(root, out, *text, counts);
  // The text is formatted either way; this merely leaves out the kinds that were not asked for,
  // whose counts would read as 0.
  const auto part = [](bool on, std::string text) { return on ? text : std::string(); };
  fmt::print(
      "SAVE-EMIT: {} file đã sửa+lưu vào {}{}{}{}{}{}{}{}\n", counts.edited, out.string(),
      part(options.hf, fmt::format(" · {} bản .hf.docx", counts.hf)),
      part(options.table, fmt::format(" · {} bản .table.docx", counts.table)),
      part(options.margins, fmt::format(" · {} bản .margins.docx", counts.margins)),
      part(options.tabs, fmt::format(" · {} bản .tabs.docx", counts.tabs)),
      part(options.checkbox, fmt::format(" · {} bản .checkbox.docx", counts.checkbox)),
      part(options.numbering,
           fmt::format(" · numbering: có sẵn(khai đủ w15)={} mới={} có sẵn(THIẾU w15, C-1)={}", counts.with,
                       counts.without, counts.nows15)),
      part(options.table_ops, fmt::format(" · {} bộ .rowabove/.rowbelow/.colright/.delrow.docx (≥5 đòi hỏi)",
                                          counts.table_op_sets)));
  // The marker copies are required whatever the options are. After that every kind asked for must
  // have produced something: one file for most, all three cases for numbering, five full sets for
  // the table commands.
  if (counts.edited == 0) return true;
  if ((options.table && counts.table == 0) || (options.margins && counts.margins == 0) ||
      (options.tabs && counts.tabs == 0) || (options.checkbox && counts.checkbox == 0)) {
    return true;
  }
  if (options.numbering && !(counts.with && counts.without && counts.nows15)) return true;
  if (options.table_ops && counts.table_op_sets < kTableOpSets) return true;
  if (options.hf && counts.hf == 0) return true;
  return false;
}

}  // namespace viewer::oracles
