// SPDX-License-Identifier: MIT
// Test helper: a fresh database file with the complete schema, as the supplied file has it.
#pragma once

#include <filesystem>

namespace morvax::test {

// Writes a new database at `path` (which must not exist) keyed with the program's password.
void CreateTestDatabase(const std::filesystem::path& path);

}  // namespace morvax::test
