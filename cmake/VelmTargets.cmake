# Shared target conventions. Every library and application module is declared
# through these functions so that warnings, sanitizers, tests and include
# layout stay the same across the tree.

set(VELM_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(VELM_WERROR)
  list(APPEND VELM_WARNINGS -Werror)
endif()

if(VELM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Every sanitizer check site carries pointers to its source location and
  # types; a position-independent executable relocates each of them (over a
  # million in a large test program) at every start, and each test case is its
  # own process.
  add_link_options(-fsanitize=address,undefined -no-pie)
endif()

if(VELM_FUZZ)
  # clang 16 compiles libstdc++ 12's <expected> only when it believes it has
  # the newer concepts feature level.
  add_compile_options(-D__cpp_concepts=202002L -Wno-builtin-macro-redefined -Wno-macro-redefined
                      -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every test case runs as its own process selected by name. A name the
# discovery found before the corpus (or anything else a test enumerates)
# changed may select nothing now; gtest passes such a run, so it fails here.
set(VELM_NO_TEST_RAN "Running 0 tests from 0 test suites")
set(VELM_TEST_PROPERTIES FAIL_REGULAR_EXPRESSION "${VELM_NO_TEST_RAN}")

# velm_tests(<target-under-test> DIR <folder> [DEPS ...])
# One GoogleTest executable from every *.cpp in DIR; each test case becomes its
# own CTest test, so cases that cache process-wide values stay independent.
function(velm_tests owner)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT VELM_TESTS)
    return()
  endif()
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT test_sources)
    return()
  endif()
  set(test_target ${owner}-tests)
  add_executable(${test_target} ${test_sources})
  target_compile_options(${test_target} PRIVATE ${VELM_WARNINGS})
  if(VELM_SANITIZE)
    # The null-pointer checks nearly double the compile time of test files
    # (every assertion macro binds references) and add little there: a null
    # dereference in test code still stops under AddressSanitizer, and the
    # code under test keeps every check.
    target_compile_options(${test_target} PRIVATE -fno-sanitize=null)
  endif()
  target_link_libraries(${test_target} PRIVATE ${owner} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${test_target} PRIVATE
    VELM_CORPUS_DIR="${VELM_CORPUS_DIR}"
    VELM_TEST_DATA_DIR="${ARG_DIR}/data"
    VELM_TEST_CACHE_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${test_target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${ARG_DIR}"
    PROPERTIES ${VELM_TEST_PROPERTIES} ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# velm_library(<name> [DEPS public-deps...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
# A static library from libs/<name>: include/ is public, src/**.cpp are built,
# tests/**.cpp become <name>-tests.
function(velm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                       PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_compile_options(${name} PRIVATE ${VELM_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  velm_tests(${name} DIR "${CMAKE_CURRENT_SOURCE_DIR}/tests" DEPS ${ARG_TEST_DEPS})
endfunction()

# velm_viewer_module(<module> [DEPS ...] [TEST_DEPS ...])
# One module of the application in app/viewer/<module>: its *.cpp (outside
# tests/) form the library viewer-<module>; headers are included as
# "viewer/<module>/x.hpp"; tests/**.cpp become viewer-<module>-tests.
function(velm_viewer_module module)
  cmake_parse_arguments(ARG "FLAT" "" "DEPS;TEST_DEPS" ${ARGN})
  set(name viewer-${module})
  # FLAT: the module's own folder only, for a module whose subfolders are
  # modules of their own.
  if(ARG_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  list(FILTER sources EXCLUDE REGEX "/tests/")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${VELM_APP_INCLUDE_DIR}")
  target_compile_options(${name} PRIVATE ${VELM_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY VELM_VIEWER_MODULES ${name})
  velm_tests(${name} DIR "${CMAKE_CURRENT_SOURCE_DIR}/tests" DEPS ${ARG_TEST_DEPS})
endfunction()

# velm_embed(<target> <symbol> <file>)
# Embeds a file's bytes in <target> as `extern "C" const unsigned char <symbol>[]`
# with `extern "C" const std::size_t <symbol>_size`. The assembler's .incbin
# reads the file directly, so large tables cost no generated source text.
function(velm_embed target symbol file)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp")
  file(WRITE "${out}.in" "// Generated; embeds ${file}.
#include <cstddef>
__asm__(
    \".section .rodata\\n\"
    \".balign 16\\n\"
    \".global ${symbol}\\n\"
    \"${symbol}:\\n\"
    \".incbin \\\"${file}\\\"\\n\"
    \".byte 0\\n\"
    \".global ${symbol}_end\\n\"
    \"${symbol}_end:\\n\"
    \".previous\\n\");
extern \"C\" const unsigned char ${symbol}[];
extern \"C\" const unsigned char ${symbol}_end[];
extern \"C\" const std::size_t ${symbol}_size = static_cast<std::size_t>(${symbol}_end - ${symbol}) - 1;
")
  configure_file("${out}.in" "${out}" COPYONLY)
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
