#pragma once
// Everything of the XML tree library in one include.

#include "velm_xmltree/check.hpp"   // IWYU pragma: export
#include "velm_xmltree/node.hpp"    // IWYU pragma: export
#include "velm_xmltree/nsdecl.hpp"  // IWYU pragma: export
#include "velm_xmltree/reader.hpp"  // IWYU pragma: export
#include "velm_xmltree/tree.hpp"    // IWYU pragma: export
