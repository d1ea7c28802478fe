// SPDX-License-Identifier: MIT
// Fresh databases on the test server.
#include "tests/server/ServerTestSupport.h"

#include <gtest/gtest.h>

#include "db/Statement.h"
#include "store/ConnectString.h"
#include "store/Schema.h"

namespace morvax::test {

std::string FreshServerDatabase(const std::string& name) {
    db::Database admin;
    admin.Open("postgresql:///postgres", ConnectString);
    admin.ExecuteNative("DROP DATABASE IF EXISTS " + name);
    admin.ExecuteNative("CREATE DATABASE " + name);
    return "postgresql:///" + name;
}

void OpenInitializedServerDatabase(db::Database& db, const std::string& name) {
    db.Open(FreshServerDatabase(name), ConnectString);
    store::CreateSchema(db);
}

long long CountOf(db::Database& db, const std::string& sql) {
    db::Statement statement(db, sql);
    EXPECT_TRUE(statement.Step()) << sql;
    return statement.ColumnInt(0);
}

}  // namespace morvax::test
