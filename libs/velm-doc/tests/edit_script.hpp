#pragma once
// Random edit scripts over an editing document, shared by the tests and the
// fuzz target: each step picks an edit from a byte source and applies it
// (positions sometimes out of range, texts sometimes refused).

#include <cstddef>
#include <cstdint>
#include <string>

#include <velm_doc/doc.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>

namespace doc_test {

// Bytes in, numbers out; runs on zeros when the bytes end.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // As few bytes as the bound needs, so that short inputs make long scripts.
  std::uint32_t next(std::uint32_t bound) {
    const int bytes = bound <= 0x100 ? 1 : bound <= 0x10000 ? 2 : 4;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | (at_ < size_ ? data_[at_++] : 0);
    return bound == 0 ? 0 : value % bound;
  }
  bool done() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A deterministic byte stream for the table-driven random tests.
class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint32_t next(std::uint32_t bound) {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return bound == 0 ? 0 : static_cast<std::uint32_t>(z % bound);
  }

 private:
  std::uint64_t state_;
};

inline std::string random_text(auto& source) {
  static constexpr const char* kPieces[] = {"a",
                                            "b",
                                            " ",
                                            "\t",
                                            "xyz",
                                            "\xC3\xA9",
                                            "\xE1\xBB\x87",
                                            "\xF0\x9F\x98\x80",
                                            "\n",
                                            "\x01",
                                            "\xEF\xBB\xBF",
                                            "  ",
                                            "\xE2\x80\x94"};
  std::string text;
  const std::uint32_t pieces = 1 + source.next(3);
  for (std::uint32_t i = 0; i < pieces; ++i) text += kPieces[source.next(std::size(kPieces))];
  return text;
}

enum class EditKind : std::uint8_t { Insert, Delete, Split, Join, Undo, Redo };

// Applies one random edit; returns which kind it tried and whether it was
// made.
inline std::pair<EditKind, bool> random_edit(velm_doc::Doc& doc, auto& source, bool allow_history = true) {
  const std::size_t paras = velm_doc::para_count(doc);
  const auto pick_para = [&] {
    return static_cast<std::size_t>(source.next(static_cast<std::uint32_t>(paras + 1)));
  };
  const auto length_of = [&](std::size_t para) { return velm_doc::para_char_len(doc, para).value_or(0); };
  const auto kind = static_cast<EditKind>(source.next(allow_history ? 6 : 4));
  switch (kind) {
    case EditKind::Insert: {
      const std::size_t para = pick_para();
      const std::uint32_t offset = source.next(length_of(para) + 2);
      return {kind, velm_doc::insert_text(doc, para, offset, random_text(source))};
    }
    case EditKind::Delete: {
      const std::size_t para = pick_para();
      const std::uint32_t length = length_of(para);
      const std::uint32_t start = source.next(length + 1);
      const std::uint32_t end = start + source.next(length - start + 2);
      return {kind, velm_doc::delete_text(doc, para, start, end)};
    }
    case EditKind::Split: {
      const std::size_t para = pick_para();
      return {kind, velm_doc::split_para(doc, para, source.next(length_of(para) + 2))};
    }
    case EditKind::Join:
      return {kind, velm_doc::join_para_with_prev(doc, pick_para())};
    case EditKind::Undo:
      return {kind, velm_doc::doc_undo(doc)};
    case EditKind::Redo:
      return {kind, velm_doc::doc_redo(doc)};
  }
  return {kind, false};
}

}  // namespace doc_test
