/*
 * Lays out one .docx without a window and either writes one page as a PNG or times repeated
 * one-character inserts. run_png_tool loads the package into a LoadedDocx, may let type_demo
 * replace its main part with an edited serialisation, then hands that same object to type_bench or
 * render_page, so both work on the edited text. Each of these steps parses file.document afresh.
 * Failures are printed to stderr and end in exit code 1; a loading failure first travels as a
 * PngLoadError, which display turns into one line.
 */
#include "app_state/state_dir.hpp"
#include "viewer/lib/png_tool.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <velm_doc/dirty.hpp>
#include <velm_doc/doc.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/view.hpp>
#include <velm_opc/error.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/doc_state/load.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "velm_layout/hf_marks.hpp"
#include "velm_layout/incr.hpp"
#include "velm_layout/pagination.hpp"
#include "viewer/lib/duration_text.hpp"
#include "viewer/render/image_decode.hpp"
#include "viewer/render/page_drawings.hpp"
#include "viewer/render/page_raster.hpp"

namespace viewer::lib {

namespace {

using Clock = std::chrono::steady_clock;

enum class PngLoadErrorKind : std::uint8_t {
  FileTooLarge,  // past the file cap, or its memory could not be had (`detail`)
  Read,          // the file cannot be read (`detail`)
  Package,       // the bytes are not a package (`package`)
  NoMainPart,    // the package has no main document part (`package`)
};

// `package` is filled for Package and NoMainPart, `detail` for the other two kinds. display
// dereferences `package` for its two kinds without a check, so code that builds an error must keep
// this pairing.
struct PngLoadError {
  PngLoadErrorKind kind = PngLoadErrorKind::Read;
  std::filesystem::path path;
  std::string detail;
  std::optional<velm_opc::PackageError> package;
};

// One line naming the file and what went wrong.
std::string display(const PngLoadError& error) {
  const std::string shown = error.path.string();
  switch (error.kind) {
    case PngLoadErrorKind::FileTooLarge:
      return fmt::format("{}: file too large ({})", shown, error.detail);
    case PngLoadErrorKind::Read:
      return fmt::format("io: {}: {}", shown, error.detail);
    case PngLoadErrorKind::Package:
      return fmt::format("package: {}: {}", shown, velm_opc::display(*error.package));
    case PngLoadErrorKind::NoMainPart:
      return fmt::format("package: {}: no main document part ({})", shown, velm_opc::display(*error.package));
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // point out a kind added later.
  return {};
}

// The package loaded for display as the window loads it.
std::expected<doc_state::LoadedDocx, PngLoadError> load_for_png(const std::filesystem::path& path) {
  auto bytes = doc_state::read_package_file(path);
  if (!bytes) {
    return std::unexpected(PngLoadError{
        .kind = bytes.error().too_large ? PngLoadErrorKind::FileTooLarge : PngLoadErrorKind::Read,
        .path = path,
        .detail = std::move(bytes.error().detail)});
  }
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  if (loaded) return std::move(*loaded);
  const auto* package = std::get_if<velm_opc::PackageError>(&loaded.error().error);
  // A load error that is not a package error has no `package` to carry, so it is reported as Read
  // with its own text as the detail.
  if (package == nullptr) {
    return std::unexpected(
        PngLoadError{.kind = PngLoadErrorKind::Read, .path = path, .detail = display(loaded.error())});
  }
  const bool no_main = std::holds_alternative<velm_opc::PackageError::PartNotFound>(package->detail);
  return std::unexpected(
      PngLoadError{.kind = no_main ? PngLoadErrorKind::NoMainPart : PngLoadErrorKind::Package,
                   .path = path,
                   .package = *package});
}

// Limits a paragraph number to the last paragraph: 9 of 4 gives 3. A count of 0 is treated as 1,
// so the subtraction cannot wrap and the result is 0. The comparison is made in 64 bits, before
// narrowing to size_t.
std::size_t clamp_para(std::uint64_t wanted, std::size_t count) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, std::max<std::size_t>(count, 1) - 1));
}

// Inserts the text at the start of the chosen paragraph; the document's
// serialisation becomes the main part whether or not the edit was taken.
std::uint8_t type_demo(Args args, const std::string& text, doc_state::LoadedDocx& file) {
  auto doc = velm_doc::doc_from_xml(file.document);
  if (!doc) {
    fmt::print(stderr, "velm-doc: {}\n", velm_wml::display(doc.error()));
    return 1;
  }
  const std::size_t para = clamp_para(flag_u64(args, "--type-para").value_or(0), velm_doc::para_count(*doc));
  // A refused insert shows only as "false" on stderr; the function still returns 0 and the caller
  // goes on to the benchmark or the page.
  const bool accepted = velm_doc::insert_text(*doc, para, 0, text);
  fmt::print(stderr, "type-demo: chèn vào đoạn {} → {}\n", para, accepted ? "true" : "false");
  file.document = velm_doc::doc_to_xml(*doc);
  return 0;
}

// Times n inserts of "a" at the start of one paragraph, each followed by its relayout. The
// document, its blocks and its layout carry over from one keystroke to the next, so the paragraph
// grows as the run goes on.
std::uint8_t type_bench(Args args, std::uint64_t keystrokes, const doc_state::LoadedDocx& file) {
  auto doc = velm_doc::doc_from_xml(file.document);
  if (!doc) {
    fmt::print(stderr, "velm-doc: {}\n", velm_wml::display(doc.error()));
    return 1;
  }
  const std::size_t count = velm_doc::para_count(*doc);
  // Without --bench-para the middle paragraph is used, for example index 4 of 9.
  const std::size_t para = clamp_para(flag_u64(args, "--bench-para").value_or(count / 2), count);
  velm_layout::LayoutContext ctx = velm_layout::prepare_layout_context(file.context_parts(), velm_layout::load_layout_fonts(app_state::font_index_file()));
  const velm_layout::LayoutParts parts = file.layout_parts();
  // The blocks are kept from keystroke to keystroke and brought up to date
  // from each change record, as the relayout of the open document keeps them.
  velm_layout::DocBlocks blocks = velm_layout::doc_blocks(*doc);
  // One full layout before the clock starts: it gives the first keystroke a layout to update and
  // stays out of the samples.
  velm_layout::DocLayout current =
      velm_layout::layout_doc_blocks(ctx, *doc, blocks, parts, file.footnotes_part());

  // At least one keystroke runs, even for 0: per_key divides by n, and samples.back() needs an
  // element.
  const std::uint64_t n = std::max<std::uint64_t>(keystrokes, 1);
  std::vector<std::chrono::nanoseconds> samples;
  samples.reserve(static_cast<std::size_t>(n));
  Clock::duration edit_total{};
  Clock::duration layout_total{};
  std::uint64_t incremental = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    if (!velm_doc::insert_text(*doc, para, 0, "a")) {
      fmt::print(stderr, "bench: insert_text(para={}) bị từ chối — chọn --bench-para khác\n", para);
      return 1;
    }
    // The change record is taken after every insert, so it describes that insert alone. Both the
    // block refresh and the relayout below are driven by it, which is why the run stops when there
    // is none.
    const auto dirty = velm_doc::take_dirty(*doc);
    if (!dirty) {
      fmt::print(stderr, "bench: op thành công mà dirty=None — hợp đồng take_dirty vỡ\n");
      return 1;
    }
    edit_total += Clock::now() - t0;
    const auto t1 = Clock::now();
    // The blocks must match the edited document before the relayout reads them.
    velm_layout::refresh_doc_blocks(blocks, *doc, dirty);
    // `current` is moved into the call and must be refilled from the result before anything reads
    // it again.
    velm_layout::RelayoutResult result = velm_layout::relayout_incremental(
        ctx, doc->xml, blocks.blocks, &blocks.cells,
        velm_layout::ChangedBlocks{dirty->first, dirty->old_count, dirty->new_count}, std::move(current),
        parts, file.footnotes_part());
    current = std::move(result.layout);
    incremental += result.incremental ? 1 : 0;
    // Taken before push_back, so storing the sample is not timed. Each sample spans edit and
    // layout together, while the two totals keep them apart.
    const auto end = Clock::now();
    layout_total += end - t1;
    samples.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(end - t0));
  }
  const auto per_key = [&](Clock::duration total) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(total / static_cast<std::int64_t>(n));
  };
  fmt::print(stderr, "bench-stages (tb/phím): edit+dirty={} layout-incr={} · incremental {}/{}\n",
             duration_text(per_key(edit_total), 1), duration_text(per_key(layout_total), 1), incremental, n);
  // Sorted because percentile picks by index and back() must be the maximum. With 20 samples p50
  // is the one at index 9 and p95 the one at index 18. This line goes to stdout, the averages per
  // stage to stderr.
  std::ranges::sort(samples);
  fmt::print("bench-type: n={} pages={} para={} p50={} p95={} max={}\n", n, current.pages.size(), para,
             duration_text(percentile(samples, 0.5), 1), duration_text(percentile(samples, 0.95), 1),
             duration_text(samples.back(), 1));
  return 0;
}

std::uint8_t render_page(Args args, const std::string& out_path, std::string_view path,
                         const doc_state::LoadedDocx& file) {
  auto tree = velm_xmltree::parse_xml(file.document);
  if (!tree) {
    fmt::print(stderr, "wml: {}: {}\n", path, velm_xmltree::display(tree.error()));
    return 1;
  }
  auto model = velm_wml::wml_read_document(*tree);
  if (!model) {
    fmt::print(stderr, "model: {}: {}\n", path, velm_wml::display(model.error()));
    return 1;
  }
  const float dpi = parse_f32_arg(flag_value(args, "--dpi")).value_or(144.0f);
  // Since the default of 144 passes this test, a refused value must have come from the command
  // line, so dereferencing the flag below is valid. The finiteness test also refuses NaN.
  if (!std::isfinite(dpi) || !(dpi > 0.0f) || dpi > kMaxDpi) {
    fmt::print(stderr, "--dpi không hợp lệ: {} (0 < dpi ≤ {})\n", *flag_value(args, "--dpi"), kMaxDpi);
    return 1;
  }
  const auto t = Clock::now();
  velm_layout::LayoutContext ctx = velm_layout::prepare_layout_context(file.context_parts(), velm_layout::load_layout_fonts(app_state::font_index_file()));
  const velm_layout::LayoutParts parts = file.layout_parts();
  const velm_layout::DocLayout laid =
      velm_layout::layout_parsed_body(*model, *tree, ctx, parts, file.footnotes_part());
  const std::size_t pages = laid.pages.size();
  fmt::print(stderr, "layout: {} trang trong {}\n", pages,
             duration_text(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t)));
  if (pages == 0) {
    fmt::print(stderr, "layout: tài liệu không có trang nào\n");
    return 1;
  }
  const std::uint64_t page = flag_u64(args, "--page").value_or(1);
  // Turns the page number, counted from 1, into an index and limits it: of 3 pages, page 0 gives
  // index 0 and page 9 gives index 2. The return for zero pages above keeps `pages - 1` from
  // wrapping.
  const std::size_t index =
      static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(page, 1) - 1, pages - 1));
  // Headers and footers shape with the same context, so their faces join
  // the body's before the map is taken.
  const velm_layout::PageHeaderFooters header_footers = velm_layout::layout_header_footers(ctx, laid, parts);
  const render::PageDrawings drawings = render::collect_page_drawings(*model, *file.media);
  const render::FaceMap faces(ctx.fonts.font_faces.begin(), ctx.fonts.font_faces.end());
  // Layout lengths are in twips, 1440 to the inch, so dpi / 1440 is pixels per twip: 0.1 at 144
  // dpi. The header and footer entry is chosen by the same index as the page.
  auto pixmap = render::render_page_pixmap(laid, index, faces, drawings, render::RgbaF{1, 1, 1, 1},
                                           dozu_du::DarkPaper{}, dpi / 1440.0f, header_footers[index]);
  if (!pixmap) {
    fmt::print(stderr, "png: {}\n", render::display(pixmap.error()));
    return 1;
  }
  if (auto written = render::write_png(out_path, *pixmap); !written) {
    fmt::print(stderr, "png: {}\n", render::display(written.error()));
    return 1;
  }
  fmt::print("trang {}/{} → {}\n", index + 1, pages, out_path);
  return 0;
}

}  // namespace

std::string_view png_tool_usage() noexcept {
  return "cần --file <docx> --png out.png [--page N] [--dpi N] | --o5 [--root DIR] | [--file X] (cửa sổ) "
         "[--cpu-present]\n";
}

std::uint8_t run_png_tool(Args args) {
  const auto out_path = flag_value(args, "--png");
  const auto path = flag_value(args, "--file");
  // Both flags are required even for the benchmark, which writes no PNG.
  if (!out_path || !path) {
    fmt::print(stderr, "{}", png_tool_usage());
    return 1;
  }
  auto file = load_for_png(*path);
  if (!file) {
    fmt::print(stderr, "{}\n", display(file.error()));
    return 1;
  }
  if (const auto text = flag_value(args, "--type")) {
    if (const std::uint8_t code = type_demo(args, *text, *file); code != 0) return code;
  }
  // A --bench-type value that flag_u64 does not accept counts as absent, and the page is rendered
  // instead.
  if (const auto keystrokes = flag_u64(args, "--bench-type")) return type_bench(args, *keystrokes, *file);
  return render_page(args, *out_path, *path, *file);
}

}  // namespace viewer::lib
