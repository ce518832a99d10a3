#pragma once
// Ids for the content controls the editor creates.

#include <cstdint>

namespace velm_doc {

// A uniformly distributed 32-bit value; callers draw again while it
// collides with an id the document already uses.
std::uint32_t random_sdt_id();

}  // namespace velm_doc
