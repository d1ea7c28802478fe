// SPDX-License-Identifier: MIT
// Reading report files: the JSON reader's accepts and refusals, the definition's checks, and
// every shipped report file loading cleanly.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ProgramInfo.h"
#include "printengine/Json.h"
#include "printengine/ReportDefinition.h"

namespace morvax::printengine {
namespace {

TEST(Json, ValuesOfEveryKind) {
    json::Value v = json::Parse(
        "\xEF\xBB\xBF {\"a\": [1, -2.5e2, true, false, null], \"b\": \"x\\u00e9\\ud83d\\ude00\\n\","
        " \"c\": {}}");
    ASSERT_TRUE(v.IsObject());
    const json::Array& a = v.Find("a")->AsArray();
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].AsNumber(), 1);
    EXPECT_EQ(a[1].AsNumber(), -250);
    EXPECT_TRUE(a[2].AsBool());
    EXPECT_FALSE(a[3].AsBool());
    EXPECT_TRUE(a[4].IsNull());
    EXPECT_EQ(v.Find("b")->AsString(), "x\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_TRUE(v.Find("c")->AsObject().empty());
    // Find returns null for an absent member instead of throwing.
    EXPECT_EQ(v.Find("d"), nullptr);
    // AsObject is a sequence of name/value pairs in document order, so index 1 is "b", the second
    // member written.
    EXPECT_EQ(v.AsObject()[1].first, "b") << "members keep their order";
}

TEST(Json, RefusalsNameLineAndColumn) {
    struct Case {
        const char* text;
        int line;
        int column;
    };
    const Case cases[] = {
        {"{\"a\": 1,}", 1, 9},            // trailing comma
        {"{\"a\": 1}\n x", 2, 2},         // text after the document
        {"{\"a\": 01}", 1, 8},            // leading zero
        {"[1,\n 2,\n \"a]", 3, 5},        // unclosed text
        {"{\"a\": 1, \"a\": 2}", 1, 10},  // repeated member
        {"{\"a\": \"\\x\"}", 1, 9},       // bad escape
        {"{\"a\": \"\\ud800\"}", 1, 14},  // lone surrogate
        {"{\"á\": tru}", 1, 7},           // columns count characters, not bytes
        {"", 1, 1},
    };
    // Each text must throw ParseError; a text that parses is reported as a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)json::Parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const json::ParseError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.column(), c.column);
        }
    }
    // Parse limits nesting depth: 100 nested arrays are refused even though they are balanced.
    EXPECT_THROW((void)json::Parse(std::string(100, '[') + std::string(100, ']')),
                 json::ParseError);
}

// Builds the smallest valid definition, one column reading field f, and splices the given members
// in before the closing brace. The members must therefore begin with a comma.
std::string Report(const std::string& members) {
    return R"({"format": "morvax-report/1", "title": "T", "source": {"query": "Q"},
               "columns": [{"heading": "H", "field": "f"}])" +
           members + "}";
}

TEST(Definition, RefusesWhatItCannotPrint) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Each case must raise ReportError with a message containing the given fragment. The cases
    // are: an unknown format; an unknown member; a source name carrying SQL; a source with both
    // query and table; an integer format on a template using two fields; a total on a default text
    // column; an unclosed brace; details turned off with no group; a font size outside 6 to 14; a
    // repeated sub-report name; a page member inside a sub-report; and truncated JSON, reported by
    // its line.
    const Case cases[] = {
        {R"({"format": "otro/1", "title": "T", "source": {"query": "Q"}, "columns": []})",
         "\"format\""},
        {Report(R"(, "colour": "red")"), "miembro desconocido \"colour\""},
        {R"({"format": "morvax-report/1", "title": "T", "source": {"query": "Q; DROP TABLE x"},
             "columns": [{"heading": "H", "field": "f"}]})",
         "nombre de origen no válido"},
        {R"({"format": "morvax-report/1", "title": "T", "source": {"query": "Q", "table": "T"},
             "columns": [{"heading": "H", "field": "f"}]})",
         "uno de los dos"},
        {R"({"format": "morvax-report/1", "title": "T", "source": {"query": "Q"},
             "columns": [{"heading": "H", "text": "{a}-{b}", "format": "integer"}]})",
         "único campo"},
        {R"({"format": "morvax-report/1", "title": "T", "source": {"query": "Q"},
             "columns": [{"heading": "H", "field": "f", "total": true}]})",
         "solo se suman"},
        {R"({"format": "morvax-report/1", "title": "T", "source": {"query": "Q"},
             "columns": [{"heading": "H", "text": "{a"}]})",
         "llave sin cerrar"},
        {Report(R"(, "details": false)"), "necesita un \"group\""},
        {Report(R"(, "page": {"fontSize": 40})"), "entre 6 y 14"},
        {Report(R"(, "subreports": [{"name": "A", "title": "a", "source": {"table": "t"},
                   "columns": [{"heading": "x", "field": "x"}]},
                  {"name": "A", "title": "b", "source": {"table": "t"},
                   "columns": [{"heading": "x", "field": "x"}]}])"),
         "subinforme repetido"},
        {Report(R"(, "subreports": [{"name": "A", "title": "a", "source": {"table": "t"},
                   "columns": [{"heading": "x", "field": "x"}], "page": {}}])"),
         "miembro desconocido \"page\""},
        {"{\"format\": \"morvax-report/1\",", "línea 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)ParseDefinition(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const ReportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Members left out take their defaults: left alignment, text format, period and details on, a
// chart top of 10 and the group heading "Grupo". FieldsUsed lists each field once, in order of
// first use: f from the column, u and h from the group key, then name and n from the chart. {key}
// and {count} are not counted as fields.
TEST(Definition, DefaultsAndFieldsUsed) {
    ReportDefinition d = ParseDefinition(Report(R"(,
        "group": {"key": "{u}@{h}", "footer": "Total {key}: {count}"},
        "totals": {"label": "{count} filas"},
        "chart": {"label": "{name}", "value": "n"})"));
    ASSERT_EQ(d.columns.size(), 1u);
    EXPECT_EQ(d.columns[0].align, Align::Left);
    EXPECT_EQ(d.columns[0].format, Format::Text);
    EXPECT_TRUE(d.period);
    EXPECT_TRUE(d.details);
    EXPECT_EQ(d.chart->top, 10);
    EXPECT_EQ(d.group->heading, "Grupo");
    EXPECT_EQ(d.FieldsUsed(), (std::vector<std::string>{"f", "u", "h", "name", "n"}));
}

// Every report file listed must load from ProgramFolder. When the tests run in the build tree,
// that folder is the one holding the test executable.
TEST(Definition, EveryShippedReportLoads) {
    const char* files[] = {
        "dominios.rpt",
        "Mensajes Enviados por Dominio.rpt",
        "Mensajes Recibidos por Dominio.rpt",
        "Mensajes Enviados por Paises.rpt",
        "Mensajes Recibidos por Paises.rpt",
        "Mensajes Enviados por Usuarios.rpt",
        "Mensajes Recibidos por Usuarios.rpt",
        "Mensajes Enviados por Usuarios a Dominios.rpt",
        "Mensajes Recibidos por Usuarios de Dominios.rpt",
        "Mensajes Enviados por Usuarios a Paises.rpt",
        "Mensajes Recibidos por Usuarios de Paises.rpt",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        EXPECT_NO_THROW((void)LoadDefinition(std::filesystem::path(ProgramFolder()) / file));
    }
    // Passing the folder itself must raise ReportError rather than yield a definition.
    EXPECT_THROW((void)LoadDefinition(ProgramFolder()), ReportError) << "a folder is no report";
}

}  // namespace
}  // namespace morvax::printengine
