// SPDX-License-Identifier: MIT
// The import caption keeps the first and last components of a long path.
#include <gtest/gtest.h>

#include "import/ShortenPath.h"

namespace morvax {
namespace {

TEST(ShortenPath, KeepsShortPathsAndCutsTheMiddleOfLongOnes) {
    const std::string p49 = "/var/log/" + std::string(35, 'a') + "/mail";
    ASSERT_EQ(p49.size(), 50u - 1);
    EXPECT_EQ(ShortenPath(p49), p49);

    const std::string p50 = "/var/log/" + std::string(36, 'a') + "/mail";
    ASSERT_EQ(p50.size(), 50u);
    EXPECT_EQ(ShortenPath(p50), "/var/..." + p50.substr(8));

    EXPECT_EQ(ShortenPath("C:\\Datos\\Servidores\\Correo\\Bitacoras\\2006\\Marzo\\maillog.1"),
              "C:\\...\\Correo\\Bitacoras\\2006\\Marzo\\maillog.1");
    const std::string longPath =
        "/home/administrador/bitacoras/servidor-principal/2026/diciembre/maillog.12";
    const std::string shortened = ShortenPath(longPath);
    EXPECT_LE(shortened.size(), 50u);
    EXPECT_EQ(shortened, "/home/.../2026/diciembre/maillog.12");
}

TEST(ShortenPath, CountsCharactersNotBytesAndSurvivesOddPaths) {
    // 49 characters, more bytes: whole.
    const std::string accented = "/var/bitácoras/" + std::string(26, 'x') + "/maillog";
    EXPECT_EQ(ShortenPath(accented), accented);
    // No separator at all, and a first component too long for the rule: the end survives.
    const std::string flat(80, 'z');
    EXPECT_EQ(ShortenPath(flat), "..." + std::string(47, 'z'));
    const std::string longFirst = "/" + std::string(60, 'f') + "/maillog";
    EXPECT_EQ(ShortenPath(longFirst).substr(0, 3), "...");
    EXPECT_LE(ShortenPath(longFirst).size(), 50u);
}

}  // namespace
}  // namespace morvax
