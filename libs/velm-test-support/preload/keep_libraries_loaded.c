// Preloaded into the sanitized program a windowed test starts (through
// velm_test_support::with_libraries_kept): closing a library does nothing, so
// the system libraries that SDL and the Vulkan loader open and close again
// (parts of the X client, GL and Vulkan drivers) stay mapped until the
// program ends. What they keep is then still reachable from their own data,
// or named by its library for cmake/lsan.supp, instead of being reported as
// a leak of code that is no longer there.
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
