#pragma once
// `--save-emit OUT`: for the first index lines a copy with a typed marker
// saved through the save path beside an unedited control, and, per switch,
// variants that each carry one kind of edit with a recognisable result.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <velm_doc/doc.hpp>
#include <velm_doc/table_cmd.hpp>
#include <velm_find/matcher.hpp>

namespace viewer::oracles {

struct SaveEmitOptions {
  std::size_t n = 8;
  bool table = false;
  bool numbering = false;
  bool margins = false;
  bool tabs = false;
  bool checkbox = false;
  bool table_ops = false;
  bool hf = false;
};

inline constexpr std::string_view kSaveMarker = "VELMDUZADO-SAVE-OK";
inline constexpr std::string_view kHfMarker = "VELMDUZADO-HF-OK";

// Types the marker at the start of the first of paragraphs 0..63 that takes it.
bool type_save_marker(velm_doc::Doc& doc);

using OutPath = std::filesystem::path;
bool emit_table_variant(const OutPath& src, const OutPath& out, const std::string& stem,
                        std::string_view sha256);
bool emit_margins_variant(const OutPath& src, const OutPath& out, const std::string& stem);
bool emit_tabs_variant(const OutPath& src, const OutPath& out, const std::string& stem);
bool emit_checkbox_variant(const OutPath& src, const OutPath& out, const std::string& stem);
bool emit_numbering_variant(const OutPath& src, const OutPath& out, const std::string& name);
bool emit_table_ops_variant(const OutPath& src, const OutPath& out, const std::string& stem,
                            std::string_view op, const velm_doc::TableCmd& cmd);

// A header/footer word: at least 4 letters (ASCII or alphabetic above
// U+00A9), no combining mark; and whether it holds a non-ASCII letter.
struct NeedleWord {
  bool candidate = false;
  bool non_ascii = false;
};
NeedleWord is_needle_word(std::string_view word);
velm_find::FindQuery hf_find_query(std::string_view word);

// The needle and wipe word picked from header and footer part texts.
struct HfWords {
  std::string needle;  // empty: none
  std::string wipe;    // empty: none
};
HfWords pick_hf_words(const std::vector<std::string_view>& parts);

// Mode 1 needs a wipe word, mode 0 does not.
bool emit_hf_variant(const OutPath& src, const OutPath& out, const std::string& stem, int mode);

// True when it failed.
bool save_emit(const std::filesystem::path& root, const std::filesystem::path& out,
               const SaveEmitOptions& options);

}  // namespace viewer::oracles
