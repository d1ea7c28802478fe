// SPDX-License-Identifier: MIT
// Test helper: the supplied database, built by the same code as tools/mkdb.
#include "tests/support/TestDatabase.h"

#include "db/ConnectString.h"
#include "db/Schema.h"

namespace morvax::test {

void CreateTestDatabase(const std::filesystem::path& path) {
    db::CreateDatabaseFile(path, ConnectString);
}

}  // namespace morvax::test
