// deps: velm-opc
// Opening, reading and re-saving arbitrary bytes as a zip package: never a
// crash, and whatever opens must account for every byte and save back as-is.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "velm_opc/package.hpp"
#include "velm_opc/raw.hpp"
#include "velm_opc/save.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const velm_opc::Bytes input(data, data + size);
  auto archive = velm_opc::open_zip(input);
  if (!archive) {
    (void)velm_opc::display(archive.error());
    (void)velm_opc::debug_text(archive.error());
    return 0;
  }
  if (velm_opc::concat_segments(*archive) != input) std::abort();

  for (const velm_opc::ZipEntry& entry : archive->entries) {
    auto content = velm_opc::read_entry(*archive, entry.index);
    if (content && content->size() != entry.uncompressed_size) std::abort();
    if (!content) (void)velm_opc::display(content.error());
  }
  (void)velm_opc::read_relationships(*archive, "word/_rels/document.xml.rels");

  const auto unchanged = velm_opc::save_package(*archive, {}, {});
  if (unchanged && *unchanged != input) std::abort();

  // A package that takes an added part must open again and give the part back.
  constexpr std::string_view kAdded = "<added/>";
  const velm_opc::PartEdit additions[] = {{"fuzz/added.xml", velm_opc::as_bytes(kAdded)}};
  auto saved = velm_opc::save_package(*archive, {}, additions);
  if (saved) {
    auto reopened = velm_opc::open_zip(std::move(*saved));
    if (!reopened) std::abort();
    auto added = velm_opc::read_part(*reopened, "fuzz/added.xml");
    if (!added || velm_opc::as_text(*added) != kAdded) std::abort();
  }
  return 0;
}
