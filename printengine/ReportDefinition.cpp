// SPDX-License-Identifier: MIT
// Reading report-definition files: JSON into ReportDefinition, refusing unknown members and
// values of the wrong kind, so that a mistyped file fails when it is opened, not half-printed.
#include "printengine/ReportDefinition.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include "platform/ProgramInfo.h"
#include "printengine/Json.h"

namespace morvax::printengine {

namespace {

using json::Value;

constexpr std::string_view kFormatTag = "morvax-report/1";

// The exact value the top-level "format" member must hold. Sub-reports may not carry a "format"
// member at all.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    // With an empty `where`, which is the top level, the message stands alone. Otherwise the path
    // comes first, as in ".columns[2]: falta "heading"". Fail never returns, so FormatOf, AlignOf
    // and TemplateOf need no return statement after calling it.
    throw ReportError(where.empty() ? what : where + ": " + what);
}

void OnlyMembers(const Value& object, const std::string& where,
                 std::initializer_list<std::string_view> allowed) {
    // This only rejects members outside `allowed`. Each caller checks for itself that the required
    // members are present.
    for (const auto& [name, value] : object.AsObject()) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            Fail(where, "miembro desconocido \"" + name + "\"");
        }
    }
}

const Value& RequireObject(const Value& value, const std::string& where) {
    if (!value.IsObject()) {
        Fail(where, "se esperaba un objeto y hay un " + std::string(json::KindName(value)));
    }
    return value;
}

std::string StringMember(const Value& object, std::string_view key, const std::string& where,
                         bool required, std::string fallback = {}) {
    // An absent member yields `fallback`, or fails when `required` is set. A member that is
    // present but empty comes back as "", and ParseColumn and ParseSource then treat it like an
    // absent one.
    const Value* member = object.Find(key);
    if (member == nullptr) {
        if (required) {
            Fail(where, "falta \"" + std::string(key) + "\"");
        }
        return fallback;
    }
    if (!member->IsString()) {
        Fail(where, "\"" + std::string(key) + "\" debe ser un texto");
    }
    return member->AsString();
}

bool BoolMember(const Value& object, std::string_view key, const std::string& where,
                bool fallback) {
    // A present member must already be a JSON boolean. A string such as "true" or a number fails
    // instead of being converted.
    const Value* member = object.Find(key);
    if (member == nullptr) {
        return fallback;
    }
    if (!member->IsBool()) {
        Fail(where, "\"" + std::string(key) + "\" debe ser true o false");
    }
    return member->AsBool();
}

double NumberMember(const Value& object, std::string_view key, const std::string& where,
                    double fallback, double low, double high) {
    const Value* member = object.Find(key);
    if (member == nullptr) {
        return fallback;
    }
    // Both bounds are inclusive. For "width", with bounds 0.1 and 100, the values 0.1 and 100 pass
    // and 0.05 fails. The ostringstream prints the bounds as "0.1 y 100" for the message.
    if (!member->IsNumber() || member->AsNumber() < low || member->AsNumber() > high) {
        std::ostringstream range;
        range << low << " y " << high;
        Fail(where, "\"" + std::string(key) + "\" debe ser un número entre " + range.str());
    }
    return member->AsNumber();
}

Template TemplateOf(const std::string& text, const std::string& where) {
    try {
        // Template::Parse reports a bad template with std::invalid_argument. That error is turned
        // into a ReportError carrying the member's path.
        return Template::Parse(text);
    } catch (const std::invalid_argument& e) {
        Fail(where, e.what());
    }
}

// Names of tables, queries and fields go into SQL between double quotes; only plain names
// are accepted, so a report file can name an object but never carry SQL of its own.
bool IsPlainName(std::string_view name) {
    // A plain name has 1 to 64 bytes, each an ASCII letter, digit or underscore. So "domain_2"
    // passes, while "", "mail-log" and any name with an accented letter fail.
    if (name.empty() || name.size() > 64) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

Format FormatOf(const std::string& text, const std::string& where) {
    static constexpr std::pair<std::string_view, Format> kNames[] = {
        {"text", Format::Text},         {"integer", Format::Integer}, {"size", Format::Size},
        {"datetime", Format::DateTime}, {"date", Format::Date},       {"share", Format::Share},
    };
    // The comparison is exact and case-sensitive, so "Integer" is rejected and only "integer" is
    // accepted.
    for (const auto& [name, format] : kNames) {
        if (text == name) {
            return format;
        }
    }
    Fail(where, "formato desconocido \"" + text + "\"");
}

Align AlignOf(const std::string& text, const std::string& where) {
    if (text == "left") {
        return Align::Left;
    }
    if (text == "center") {
        return Align::Center;
    }
    if (text == "right") {
        return Align::Right;
    }
    Fail(where, "alineación desconocida \"" + text + "\"");
}

ColumnDefinition ParseColumn(const Value& value, const std::string& where) {
    RequireObject(value, where);
    OnlyMembers(value, where,
                {"heading", "field", "text", "format", "align", "width", "total", "csv"});
    ColumnDefinition column;
    column.heading = StringMember(value, "heading", where, true);
    std::string field = StringMember(value, "field", where, false);
    std::string text = StringMember(value, "text", where, false);
    // This is true both when neither member is given and when both are given. So exactly one of
    // "field" and "text" must be non-empty.
    if (field.empty() == text.empty()) {
        Fail(where, "la columna necesita \"field\" o \"text\", uno de los dos");
    }
    if (!field.empty()) {
        if (!IsPlainName(field)) {
            Fail(where, "nombre de campo no válido \"" + field + "\"");
        }
        // A bare field becomes a template of that field alone, and it is also recorded as the
        // column's single field.
        column.value = Template::Field(field);
        column.field = field;
    } else {
        column.value = TemplateOf(text, where);
        std::vector<std::string> fields = column.value.Fields();
        // A text template gives the column a field only when it is a single piece naming a single
        // field. "{size}" sets field to "size"; "{size} bytes" leaves it empty.
        if (fields.size() == 1 && column.value.Pieces().size() == 1) {
            column.field = fields.front();
        }
    }
    column.format = FormatOf(StringMember(value, "format", where, false, "text"), where);
    // Integer, Size and Share count as numeric: they default to right alignment and are the only
    // formats that may be totalled. DateTime and Date are not numeric, but they still need a
    // single field.
    bool numeric = column.format == Format::Integer || column.format == Format::Size ||
                   column.format == Format::Share;
    // This check reads column.field, so it must come after the field/text branch above.
    if (column.format != Format::Text && column.field.empty()) {
        Fail(where, "un formato que no es \"text\" necesita un único campo en \"field\"");
    }
    column.align =
        AlignOf(StringMember(value, "align", where, false, numeric ? "right" : "left"), where);
    // The width has no unit and is weighed against the other columns. An absent width counts as
    // 1.0.
    column.width = NumberMember(value, "width", where, 1.0, 0.1, 100.0);
    column.total = BoolMember(value, "total", where, false);
    if (column.total && !numeric) {
        Fail(where, "solo se suman columnas de formato integer, size o share");
    }
    column.csv = BoolMember(value, "csv", where, true);
    return column;
}

DataSource ParseSource(const Value& value, const std::string& where) {
    RequireObject(value, where);
    OnlyMembers(value, where, {"query", "table", "orderBy"});
    DataSource source;
    std::string query = StringMember(value, "query", where, false);
    std::string table = StringMember(value, "table", where, false);
    // The same either-or rule as a column's field and text: a source names a query or a table,
    // never both.
    if (query.empty() == table.empty()) {
        Fail(where, "el origen necesita \"query\" o \"table\", uno de los dos");
    }
    source.isQuery = !query.empty();
    source.object = source.isQuery ? query : table;
    if (!IsPlainName(source.object)) {
        Fail(where, "nombre de origen no válido \"" + source.object + "\"");
    }
    // "orderBy" is optional. Each entry must pass IsPlainName, because FetchRows puts it between
    // double quotes in the ORDER BY clause.
    if (const Value* order = value.Find("orderBy")) {
        if (!order->IsArray()) {
            Fail(where, "\"orderBy\" debe ser una lista de campos");
        }
        for (const Value& item : order->AsArray()) {
            if (!item.IsString() || !IsPlainName(item.AsString())) {
                Fail(where, "\"orderBy\" admite solo nombres de campo");
            }
            source.orderBy.push_back(item.AsString());
        }
    }
    return source;
}

GroupDefinition ParseGroup(const Value& value, const std::string& where) {
    RequireObject(value, where);
    OnlyMembers(value, where, {"key", "header", "footer", "heading"});
    GroupDefinition group;
    // The struct's own default heading is passed as the fallback, so an absent "heading" keeps it.
    group.heading = StringMember(value, "heading", where, false, group.heading);
    group.key = TemplateOf(StringMember(value, "key", where, true), where);
    // Without a "header" member, the group header shows the expanded key alone. Without a "footer"
    // member, the footer template is parsed from empty text.
    group.header = TemplateOf(StringMember(value, "header", where, false, "{key}"), where);
    group.footer = TemplateOf(StringMember(value, "footer", where, false), where);
    return group;
}

ChartDefinition ParseChart(const Value& value, const std::string& where) {
    RequireObject(value, where);
    OnlyMembers(value, where, {"title", "label", "value", "top"});
    ChartDefinition chart;
    chart.title = StringMember(value, "title", where, false);
    chart.label = TemplateOf(StringMember(value, "label", where, true), where);
    chart.value = StringMember(value, "value", where, true);
    // IsPlainName also accepts "count", which FieldsUsed and the chart treat as the row count
    // rather than as a field.
    if (!IsPlainName(chart.value)) {
        Fail(where, "\"value\" debe nombrar un campo o ser \"count\"");
    }
    // The bounds 1 to 40 are checked on the raw number, and only then is the number truncated:
    // 10.7 passes and becomes 10.
    chart.top = static_cast<int>(NumberMember(value, "top", where, 10, 1, 40));
    return chart;
}

PageSetup ParsePage(const Value& value, const std::string& where) {
    RequireObject(value, where);
    OnlyMembers(value, where, {"orientation", "fontSize", "margins"});
    PageSetup page;
    std::string orientation = StringMember(value, "orientation", where, false, "portrait");
    if (orientation != "portrait" && orientation != "landscape") {
        Fail(where, "\"orientation\" es \"portrait\" o \"landscape\"");
    }
    page.landscape = orientation == "landscape";
    // Each absent member keeps PageSetup's default, because the object passes its own current
    // values as fallbacks.
    page.fontSize = NumberMember(value, "fontSize", where, page.fontSize, 6, 14);
    if (const Value* margins = value.Find("margins")) {
        // Errors inside "margins" carry the extended path, for example ".page.margins: "top" debe
        // ser un número entre 10 y 150".
        std::string inner = where + ".margins";
        RequireObject(*margins, inner);
        OnlyMembers(*margins, inner, {"top", "bottom", "left", "right"});
        page.marginTop = NumberMember(*margins, "top", inner, page.marginTop, 10, 150);
        page.marginBottom = NumberMember(*margins, "bottom", inner, page.marginBottom, 10, 150);
        page.marginLeft = NumberMember(*margins, "left", inner, page.marginLeft, 10, 150);
        page.marginRight = NumberMember(*margins, "right", inner, page.marginRight, 10, 150);
    }
    return page;
}

ReportDefinition ParseReport(const Value& value, const std::string& where, bool isSubreport) {
    RequireObject(value, where);
    // Sub-reports accept "name" and "placement" but not "format", "page" or "subreports". Nesting
    // therefore stops at one level, and a sub-report's page setup comes from its parent.
    if (isSubreport) {
        OnlyMembers(value, where,
                    {"name", "placement", "title", "description", "source", "period", "columns",
                     "group", "details", "totals", "chart", "emptyText"});
    } else {
        OnlyMembers(value, where,
                    {"format", "title", "description", "source", "period", "columns", "group",
                     "details", "totals", "chart", "emptyText", "page", "subreports"});
        if (StringMember(value, "format", where, true) != kFormatTag) {
            Fail(where, "\"format\" debe ser \"" + std::string(kFormatTag) + "\"");
        }
    }
    ReportDefinition report;
    if (isSubreport) {
        report.name = StringMember(value, "name", where, true);
        // size() counts bytes, so a name made of accented letters reaches the 127 limit in fewer
        // characters.
        if (report.name.empty() || report.name.size() > 127) {
            Fail(where, "el nombre de un subinforme tiene de 1 a 127 bytes");
        }
        std::string placement = StringMember(value, "placement", where, false, "after");
        if (placement != "after" && placement != "before") {
            Fail(where, "\"placement\" es \"after\" o \"before\"");
        }
        report.placeBefore = placement == "before";
    }
    report.title = StringMember(value, "title", where, true);
    report.description = StringMember(value, "description", where, false);
    const Value* source = value.Find("source");
    if (source == nullptr) {
        Fail(where, "falta \"source\"");
    }
    report.source = ParseSource(*source, where + ".source");
    report.period = BoolMember(value, "period", where, true);

    const Value* columns = value.Find("columns");
    // "columns" must be a non-empty array. Errors in a column carry its index, as in
    // ".columns[3]".
    if (columns == nullptr || !columns->IsArray() || columns->AsArray().empty()) {
        Fail(where, "\"columns\" debe ser una lista con al menos una columna");
    }
    for (std::size_t i = 0; i < columns->AsArray().size(); ++i) {
        report.columns.push_back(
            ParseColumn(columns->AsArray()[i], where + ".columns[" + std::to_string(i) + "]"));
    }
    if (const Value* group = value.Find("group")) {
        report.group = ParseGroup(*group, where + ".group");
    }
    report.details = BoolMember(value, "details", where, true);
    // This is checked only after "group" has been parsed, because report.group decides whether
    // details may be false.
    if (!report.details && !report.group) {
        Fail(where, "\"details\": false necesita un \"group\"");
    }
    if (const Value* totals = value.Find("totals")) {
        std::string inner = where + ".totals";
        RequireObject(*totals, inner);
        OnlyMembers(*totals, inner, {"label"});
        report.totals = TemplateOf(StringMember(*totals, "label", inner, true), inner);
    }
    if (const Value* chart = value.Find("chart")) {
        report.chart = ParseChart(*chart, where + ".chart");
    }
    report.emptyText = StringMember(value, "emptyText", where, false);
    // "page" is parsed before the sub-reports, so the copy made for each sub-report below already
    // holds the parsed page setup.
    if (const Value* page = value.Find("page")) {
        report.page = ParsePage(*page, where + ".page");
    }
    if (const Value* subreports = value.Find("subreports")) {
        if (!subreports->IsArray()) {
            Fail(where, "\"subreports\" debe ser una lista");
        }
        // Sub-report names are compared byte for byte, so "Resumen" and "resumen" count as two
        // different names.
        std::set<std::string> names;
        for (std::size_t i = 0; i < subreports->AsArray().size(); ++i) {
            // The recursive call passes isSubreport as true. Its paths read like
            // ".subreports[1].columns[0]".
            ReportDefinition sub = ParseReport(
                subreports->AsArray()[i], where + ".subreports[" + std::to_string(i) + "]", true);
            if (!names.insert(sub.name).second) {
                Fail(where, "subinforme repetido \"" + sub.name + "\"");
            }
            sub.page = report.page;
            report.subreports.push_back(std::move(sub));
        }
    }
    return report;
}

}  // namespace

std::vector<std::string> ReportDefinition::FieldsUsed() const {
    // Fields come from the columns, the group templates, the totals label and the chart, in
    // first-seen order and without repeats. For a column "{domain}", a group key "{domain}" and a
    // chart value "size", the result is [domain, size].
    std::vector<std::string> fields;
    auto add = [&fields](const std::string& field) {
        // The names "key" and "count" are skipped wherever they appear, because the group
        // templates and the chart use them for values that do not come from the source. The
        // comparison is exact, so "Size" and "size" are both listed.
        if (field != "key" && field != "count" &&
            std::find(fields.begin(), fields.end(), field) == fields.end()) {
            fields.push_back(field);
        }
    };
    auto addAll = [&add](const Template& t) {
        for (const std::string& field : t.Fields()) {
            add(field);
        }
    };
    for (const ColumnDefinition& column : columns) {
        addAll(column.value);
    }
    if (group) {
        addAll(group->key);
        addAll(group->header);
        addAll(group->footer);
    }
    if (totals) {
        addAll(*totals);
    }
    if (chart) {
        addAll(chart->label);
        if (chart->value != "count") {
            add(chart->value);
        }
    }
    return fields;
}

ReportDefinition ParseDefinition(std::string_view jsonText) {
    json::Value document;
    try {
        // JSON syntax errors become a ReportError with the parser's message. The root object is
        // then read with an empty path.
        document = json::Parse(jsonText);
    } catch (const json::ParseError& e) {
        throw ReportError(e.what());
    }
    return ParseReport(document, "", false);
}

std::filesystem::path ReportFilePath(std::string_view reportFile) {
    std::filesystem::path path(reportFile);
    // A name with no directory part, such as "Ventas.rpt", resolves inside ProgramFolder(). A path
    // with a directory part, relative or absolute, is returned as given.
    return path.has_parent_path() ? path : std::filesystem::path(ProgramFolder()) / path;
}

ReportDefinition LoadDefinition(const std::filesystem::path& path) {
    std::error_code ec;
    std::ifstream in;
    // The error_code overload does not throw. A missing path, a directory or a failed check all
    // leave the stream closed, which leads to the "no se puede abrir" error.
    if (std::filesystem::is_regular_file(path, ec)) {
        in.open(path, std::ios::binary);
    }
    if (!in.is_open()) {
        throw ReportError("no se puede abrir el reporte " + path.string());
    }
    std::ostringstream text;
    // The whole file is read into memory in binary mode, so its bytes reach the JSON parser
    // unchanged.
    text << in.rdbuf();
    if (in.bad()) {
        throw ReportError("no se puede leer el reporte " + path.string());
    }
    try {
        return ParseDefinition(text.str());
    } catch (const ReportError& e) {
        // Definition errors get the file name in front, for example "Ventas.rpt: .columns[0]:
        // falta "heading"".
        throw ReportError(path.filename().string() + ": " + e.what());
    }
}

}  // namespace morvax::printengine
