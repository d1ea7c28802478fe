// SPDX-License-Identifier: MIT
// fontconfig keeps its font cache for the life of the process and never frees it; under the
// leak checker of the sanitizer build that shows as leaks that are not ours. Linked into the
// programs of a sanitizer build that lay reports out (their text is measured with the fonts).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
