// Fontconfig keeps a few bytes of its configuration until the process ends, which
// LeakSanitizer reports after every test program that draws text.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
