// SPDX-License-Identifier: MIT
// fontconfig keeps its font cache for the life of the process and never frees it; under the
// leak checker of the sanitizer build that shows as leaks that are not ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
