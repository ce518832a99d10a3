#pragma once
// A document body written in a test as its children's XML, parsed and read
// through the document model: the one loader the fixtures of these tests
// share (see velm_test_support::read_body_fixture).

#include <velm_test_support/word_fixture.hpp>

namespace layout_test {

using velm_test_support::read_body_fixture;

}  // namespace layout_test
