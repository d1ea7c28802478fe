// SPDX-License-Identifier: MIT
// Jet LIKE: wildcards, case, the fast paths against the general matcher, pathological patterns,
// and the function as SQLite calls it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <random>

#include "db/DbError.h"
#include "db/jet/JetLike.h"

namespace morvax::db {
namespace {

// Each row gives pattern, text and whether JetLikeMatch must accept. '*' spans any run, '?' one
// character, '#' one digit, and [..] a list or range, with '!' for negation. '[' without ']' is
// literal. Case folds in ASCII and in accented letters, but an accented letter never equals its
// plain form.
TEST(JetLike, Wildcards) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        // '*' any run, also empty
        {"*", "", true},
        {"*", "anything", true},
        {"*.empresa.cu", "correo.empresa.cu", true},
        {"*empresa.cu", "empresa.cu", true},
        {"*empresa.cu", "empresa.cu.ru", false},
        {"*empresa.cu", "miempresa.cu", true},
        {"correo*", "correo.empresa.cu", true},
        {"*presa*", "empresa.cu", true},
        {"*presa*", "empres", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXcYb", false},
        {"**a**", "bab", true},
        // '?' exactly one character
        {"?", "", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "añc", true},  // one character, two bytes
        // '#' one digit
        {"#", "7", true},
        {"k##", "k42", true},
        {"k##", "k4x", false},
        // lists and ranges
        {"[abc]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[a-cx-z]1", "y1", true},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "ax", false},
        {"[*]", "*", true},
        {"[*]", "a", false},
        {"[?]", "?", true},
        {"[#]", "#", true},
        {"[#]", "5", false},
        {"a[]b", "ab", true},
        {"[!]", "!", true},
        {"a[-]b", "a-b", true},
        {"[a", "[a", true},  // an unclosed '[' is itself
        // case does not matter, in ASCII and in accented letters
        {"*.EMPRESA.CU", "mail.empresa.cu", true},
        {"Mail.*", "MAIL.x", true},
        {"[A-C]*", "beta", true},
        {"ESPAÑA", "españa", true},
        {"*ÁRBOL", "el árbol", true},
        {"ÁRBOL", "arbol", false},  // accents do matter
        {"*.CU", "ESPAÑA.cu", true},
        {"ESPA*", "españa", true},
        {"*A", "añ", false},
        // no wildcard: the whole text
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"", "a", false},
    };
    // The message prints the case as Jet SQL, text LIKE pattern, so a failure reads like the
    // statement it models.
    for (const Case& c : cases) {
        EXPECT_EQ(JetLikeMatch(c.pattern, c.text), c.match)
            << "'" << c.text << "' LIKE '" << c.pattern << "'";
    }
}

// Plain recursion over the same rules, exponential but obviously right for short inputs.
bool Reference(std::string_view p, std::string_view t) {
    // An exhausted pattern matches only an exhausted text.
    if (p.empty()) {
        return t.empty();
    }
    // '*' tries every split, from consuming nothing to consuming the whole text. This branching is
    // what makes the reference exponential.
    if (p[0] == '*') {
        for (std::size_t skip = 0; skip <= t.size(); ++skip) {
            if (Reference(p.substr(1), t.substr(skip))) {
                return true;
            }
        }
        return false;
    }
    // Every other pattern element needs one text character.
    if (t.empty()) {
        return false;
    }
    // Only ASCII A–Z is folded, so this reference is valid only for the ASCII inputs the random
    // test generates.
    char c = t[0] >= 'A' && t[0] <= 'Z' ? static_cast<char>(t[0] + 32) : t[0];
    std::size_t used = 1;
    bool one;
    if (p[0] == '?') {
        one = true;
    } else if (p[0] == '#') {
        one = c >= '0' && c <= '9';
    } else if (p[0] == '[') {
        // The random pieces always close their brackets, so a ']' is present here.
        std::size_t close = p.find(']');
        bool negated = p[1] == '!';
        // For "[!a]" the set is "a"; for "[ab]" it is "ab".
        std::string_view set = p.substr(negated ? 2 : 1, close - (negated ? 2 : 1));
        bool in = false;
        for (std::size_t i = 0; i < set.size(); ++i) {
            // A range needs a character on each side of '-'. In "a-b" (size 3), i=0 gives 2<3, so
            // a..b is tested. A trailing "a-" would be read as literals.
            if (i + 2 < set.size() && set[i + 1] == '-') {
                in = in || (set[i] <= c && c <= set[i + 2]);
                i += 2;
            } else {
                in = in || set[i] == c;
            }
        }
        // Negation flips membership: "[!a]" accepts 'b' but not 'a'.
        one = in != negated;
        // The whole bracket, up to and including ']', is consumed as one element.
        used = close + 1;
    } else {
        char pc = p[0] >= 'A' && p[0] <= 'Z' ? static_cast<char>(p[0] + 32) : p[0];
        one = pc == c;
    }
    // Both sides advance by exactly one text character per non-'*' element.
    return one && Reference(p.substr(used), t.substr(1));
}

TEST(JetLike, AgreesWithAPlainRecursiveMatcher) {
    // A fixed seed makes every run produce the same 20000 patterns, so a failure can be
    // reproduced.
    std::mt19937 random(20060307);
    const std::string textChars = "abAB1.";
    // "*" appears twice to make it more likely, giving more backtracking paths per pattern.
    const std::vector<std::string> pieces = {"a", "b", "B",    ".",    "1",     "*",    "*",
                                             "?", "#", "[ab]", "[!a]", "[0-9]", "[a-b]"};
    for (int round = 0; round < 20000; ++round) {
        std::string pattern, text;
        // Patterns have 0–5 pieces and texts 0–7 characters, which keeps the exponential reference
        // fast.
        for (int i = static_cast<int>(random() % 6); i > 0; --i) {
            pattern += pieces[random() % pieces.size()];
        }
        for (int i = static_cast<int>(random() % 8); i > 0; --i) {
            text += textChars[random() % textChars.size()];
        }
        ASSERT_EQ(JetLikeMatch(pattern, text), Reference(pattern, text))
            << "'" << text << "' LIKE '" << pattern << "'";
        // The suffix matcher must equal LIKE with '*' prepended, which is the form the translator
        // sends to jet_like_suffix.
        ASSERT_EQ(JetLikeSuffixMatch(pattern, text), Reference("*" + pattern, text))
            << "'" << text << "' LIKE '*' + '" << pattern << "'";
    }
}

// A backtracking matcher takes exponential time here; ours is done in microseconds. The
// generous limit only catches a hang, it is not a speed target.
TEST(JetLike, PathologicalPatternsFinish) {
    const std::string text(10 * 1024, 'a');
    // Runs on another thread so the main thread can bound its wait.
    auto result = std::async(std::launch::async, [&] {
        // The first pattern needs a 'b' that the all-'a' text lacks, so it must fail. In the
        // second, "[!a]" takes the appended 'b' and the final "*a" takes the last 'a'.
        return std::make_pair(JetLikeMatch("*a*a*a*a*a*a*b", text),
                              JetLikeMatch("*a*a*a*a*a*a*[!a]*a", text + "ba"));
    });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto [first, second] = result.get();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

TEST(JetLike, ReplacesSqliteLikeOnAConnection) {
    sqlite3* db = nullptr;
    // An in-memory database is enough, because only the registered functions are exercised.
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // After registration, SQL LIKE on this connection follows Jet rules instead of SQLite's.
    RegisterJetFunctions(db);
    // Returns the first column as text. SQL NULL becomes "NULL", and "error" means the statement
    // produced no row.
    auto value = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        int rc = sqlite3_step(statement);
        std::string text = rc == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL
                               ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                           : rc == SQLITE_ROW ? "NULL"
                                              : "error";
        sqlite3_finalize(statement);
        return text;
    };
    EXPECT_EQ(value("SELECT 'Mail.Empresa.CU' LIKE '*' || 'empresa.cu'"), "1");
    // SQLite's own wildcards '%' and '_' become literals; only Jet's wildcards count.
    EXPECT_EQ(value("SELECT 'a%b' LIKE 'a%b'"), "1");  // '%' is an ordinary character
    EXPECT_EQ(value("SELECT 'axxb' LIKE 'a%b'"), "0");
    EXPECT_EQ(value("SELECT 'a_b' LIKE 'a?b'"), "1");
    // A number on the left is matched as its decimal text, so each '#' consumes one digit.
    EXPECT_EQ(value("SELECT 12345 LIKE '1###5'"), "1");  // numbers match as their text
    EXPECT_EQ(value("SELECT NULL LIKE '*'"), "NULL");
    // The ESCAPE form is not supported and yields no row.
    EXPECT_EQ(value("SELECT 'a' LIKE 'a' ESCAPE '!'"), "error");
    sqlite3_close(db);
}

}  // namespace
}  // namespace morvax::db
