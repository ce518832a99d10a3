// deps: velm-xmltree markup-compat pugixml velm-test-support
// Parse and write-back speed of the span tree on the largest XML parts of the
// corpus and on a generated 50 MB document part, next to pugixml's in-place
// parse of the same bytes. Every case copies the part first (the span tree
// takes its bytes by value, an in-place parse overwrites them), so a copy
// case is reported as the floor.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "markup_compat/markup_compat.hpp"
#include "velm_test_support/corpus.hpp"
#include "velm_xmltree/check.hpp"
#include "velm_xmltree/tree.hpp"

namespace {

namespace fs = std::filesystem;

struct Sample {
  std::string label;
  std::string bytes;
};

void collect_parts(const fs::path& file, std::vector<Sample>& out) {
  std::vector<velm_test_support::ZipEntry> parts;
  velm_test_support::read_zip_entries(
      file, [](std::string_view name) { return name.ends_with(".xml"); }, parts);
  for (auto& part : parts) out.push_back({file.filename().string() + ":" + part.name, std::move(part.bytes)});
}

// The three largest parts of the .docx corpus and the three largest of the
// .xlsx corpus.
std::vector<Sample> largest_corpus_parts() {
  std::vector<Sample> picked;
  for (const char* folder : {"docx", "xlsx"}) {
    std::vector<Sample> parts;
    std::error_code ec;
    const fs::path dir = fs::path(VELM_CORPUS_DIR) / folder;
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& entry : fs::directory_iterator(dir, ec)) collect_parts(entry.path(), parts);
    std::sort(parts.begin(), parts.end(),
              [](const Sample& a, const Sample& b) { return a.bytes.size() > b.bytes.size(); });
    for (std::size_t k = 0; k < parts.size() && k < 3; ++k) picked.push_back(std::move(parts[k]));
  }
  return picked;
}

// A document part of about `target` bytes shaped like real WordprocessingML:
// paragraphs with properties, runs with attributes, text with references.
std::string generated_part(std::size_t target) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:body>";
  std::size_t n = 0;
  while (out.size() < target) {
    out += "<w:p w14:paraId=\"";
    out += std::to_string(100000 + n);
    out +=
        "\" w:rsidR=\"00A1B2C3\"><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:before=\"120\" "
        "w:after=\"240\" "
        "w:line=\"276\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:b/><w:sz "
        "w:val=\"24\"/>"
        "</w:rPr><w:t xml:space=\"preserve\">Paragraph ";
    out += std::to_string(n);
    out +=
        " with text &amp; a reference, Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t v\xc3\xa0 &lt;markup&gt;.</w:t></w:r>"
        "<w:r><w:t>Second run of plain text in the same paragraph.</w:t></w:r></w:p>";
    ++n;
  }
  out += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
  return out;
}

void copy_only(benchmark::State& state, const std::string* bytes) {
  for (auto _ : state) {
    std::string copy = *bytes;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

void velm_parse(benchmark::State& state, const std::string* bytes) {
  for (auto _ : state) {
    auto tree = velm_xmltree::parse_xml(*bytes);
    if (!tree) state.SkipWithError(velm_xmltree::display(tree.error()).c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

void velm_parse_write(benchmark::State& state, const std::string* bytes) {
  for (auto _ : state) {
    auto tree = velm_xmltree::parse_xml(*bytes);
    if (!tree) {
      state.SkipWithError(velm_xmltree::display(tree.error()).c_str());
      break;
    }
    const std::string out = velm_xmltree::write_tree(*tree);
    if (out.size() != bytes->size()) state.SkipWithError("write-back differs");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

void velm_write(benchmark::State& state, const std::string* bytes) {
  const auto tree = velm_xmltree::parse_xml(*bytes);
  if (!tree) {
    state.SkipWithError(velm_xmltree::display(tree.error()).c_str());
    return;
  }
  for (auto _ : state) {
    const std::string out = velm_xmltree::write_tree(*tree);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

// The namespace check every saved part goes through.
void velm_check(benchmark::State& state, const std::string* bytes) {
  for (auto _ : state) {
    auto problem = velm_xmltree::check_ns_wellformed(*bytes);
    benchmark::DoNotOptimize(problem);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

// The markup-compatibility pre-pass run when a document opens.
void velm_markup_compat(benchmark::State& state, const std::string* bytes) {
  for (auto _ : state) {
    auto records = markup_compat::resolve_markup_compat(*bytes);
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

void pugi_parse_in_place(benchmark::State& state, const std::string* bytes, unsigned options) {
  for (auto _ : state) {
    std::string copy = *bytes;
    pugi::xml_document doc;
    const auto result = doc.load_buffer_inplace(copy.data(), copy.size(), options, pugi::encoding_utf8);
    if (!result) state.SkipWithError(result.description());
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

std::vector<Sample>& samples() {
  static std::vector<Sample> all = [] {
    std::vector<Sample> list = largest_corpus_parts();
    list.push_back({"generated-50MB", generated_part(50u << 20)});
    return list;
  }();
  return all;
}

void register_all() {
  for (const Sample& sample : samples()) {
    const std::string* bytes = &sample.bytes;
    const std::string suffix = "/" + sample.label + "/" + std::to_string(bytes->size() >> 10) + "KiB";
    benchmark::RegisterBenchmark(("copy" + suffix).c_str(), copy_only, bytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("velm_parse" + suffix).c_str(), velm_parse, bytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("velm_write" + suffix).c_str(), velm_write, bytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("velm_parse_write" + suffix).c_str(), velm_parse_write, bytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("velm_check_ns" + suffix).c_str(), velm_check, bytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("velm_markup_compat" + suffix).c_str(), velm_markup_compat, bytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pugixml_inplace_default" + suffix).c_str(), pugi_parse_in_place, bytes,
                                 pugi::parse_default)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pugixml_inplace_minimal" + suffix).c_str(), pugi_parse_in_place, bytes,
                                 pugi::parse_minimal)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed blocks in the heap instead of returning them to the system,
  // so that every case measures parsing rather than the page faults of
  // fresh memory (expensive in virtual machines, and paid alike by any
  // parser on the first read of a part).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
