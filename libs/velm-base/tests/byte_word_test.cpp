#include "velm_base/byte_word.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The first stop found by the word and block scans is the one a byte-by-byte
// look finds, wherever it lies against the eight- and sixteen-byte steps,
// and bytes past the text's end are never taken for a stop.
TEST(ByteWord, FirstStopAtEveryPlaceOfTheSteps) {
  const std::string_view stops = "\"<>&";
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t place = 0; place <= size; ++place) {
      for (const char stop : stops) {
        // A stop just past the text's end, which must not be seen.
        std::string bytes(size + 1, 'a');
        bytes[size] = '<';
        if (place < size) bytes[place] = stop;
        const std::string_view text(bytes.data(), size);
        EXPECT_EQ((velm_base::find_first_byte_of<'"', '<', '>', '&'>(text)), place)
            << "size " << size << " place " << place << " stop " << stop;
      }
    }
  }
}

TEST(ByteWord, OnlyTheNamedBytesStopAndTheFirstWins) {
  struct Case {
    std::string_view text;
    std::size_t found;
  };
  const Case cases[] = {
      {"", 0},
      {"plain text without any", 22},
      {"0123456789abcdef\r", 16},
      {"0123456789abcdef0123&<", 20},
      {"\x80\xFF\xC3\xA9 high bytes <", 16},
      {"a\rb<c&", 1},
      {"\"quoted\" is no stop here>", 25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((velm_base::find_first_byte_of<'<', '&', '\r'>(c.text)), c.found) << c.text;
  }
}

}  // namespace
