#pragma once
// Header and footer parts read into blocks once per part text, so claiming
// their space and drawing them on every page share one reading.

#include <memory>
#include <string_view>

#include "velm_layout/hf_claim.hpp"

namespace velm_layout {

// `read_hf_part` of the text, kept per thread for the texts read last (a
// reading depends on nothing but the text); none when the part does not
// read.
std::shared_ptr<const HfPartBlocks> parsed_hf_part(std::string_view part_bytes);

}  // namespace velm_layout
