#pragma once
// Paths test programs find at run time, each defined in the program's one
// generated source (see velm_test_paths in VelmTargets.cmake); the macros of
// the same names in capitals stand for them.
extern const char velm_corpus_dir[];
extern const char velm_test_data_dir[];
extern const char velm_test_cache_dir[];
extern const char velm_crash_helper[];
extern const char velm_i18n_table_dir[];
