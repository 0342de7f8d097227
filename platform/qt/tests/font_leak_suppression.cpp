// Libraries that keep memory until the process ends, which LeakSanitizer would report
// after every program that draws text or speaks on the session bus: fontconfig's
// configuration, and what Qt's core and D-Bus threads still hold when a program
// quits while a bus call is under way.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6DBus.so\n";
}
#endif
