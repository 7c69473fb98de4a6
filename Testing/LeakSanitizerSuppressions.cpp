// Linked into every test program of a build with AddressSanitizer: allocations that third-party
// libraries keep until the process ends are not reported as leaks.
extern "C" const char* __lsan_default_suppressions()
{
    // fontconfig's caches, filled by Qt's font database; libdbus's connection buffers, opened by Qt's
    // xcb platform under the virtual display.
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
