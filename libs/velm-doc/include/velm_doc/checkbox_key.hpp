#pragma once
// The identity of a check box across edits: a box made while the document is
// open by its id, a box read from the file by its element.

#include <cstdint>
#include <functional>

namespace velm_doc {

struct CheckBoxKey {
  bool created = false;
  std::uint32_t value = 0;  // the created box's id (as its bits), else the element's NodeId
  friend bool operator==(const CheckBoxKey&, const CheckBoxKey&) = default;
};

struct CheckBoxKeyHash {
  std::size_t operator()(const CheckBoxKey& key) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{key.value} << 1) | (key.created ? 1u : 0u));
  }
};

}  // namespace velm_doc
