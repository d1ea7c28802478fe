// SPDX-License-Identifier: MIT
// morvax-cli report KIND ...: a report request made as the report page makes it (the same
// models prepare the selection tables, the named query and reportdates), with the report's
// rows written by the CSV launcher.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "cli/Commands.h"
#include "cli/CsvReportLauncher.h"
#include "platform/ProgramInfo.h"
#include "platform/UserPrompts.h"
#include "reports/DomainReports.h"
#include "reports/UserReports.h"
#include "reports/viewer/FileReportLauncher.h"
#include "resources/Texts.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"

namespace morvax::cli {

namespace {

constexpr const char* kReportUsage =
    "Uso: morvax-cli [--db FICHERO] report TIPO [--received] [--from FECHA] [--to FECHA]\n"
    "         [--users U,...] [--domains H,...] [--countries C,...] [--larger-than BYTES]\n"
    "         [--output FICHERO.pdf|.png|.csv]\n"
    "TIPO: users | user-domains | user-countries | domains | countries | international-domains\n"
    "FECHA: \"AAAA-MM-DD HH:MM:SS\"; por omisión, del primer al último mensaje guardado.\n"
    "--larger-than (solo users): 10000, 50000, 100000, 500000, 1000000 o 2000000.\n"
    "En el CSV, un texto que empieza por =, +, -, @, tabulador o retorno lleva delante un\n"
    "apóstrofo (') para que la hoja de cálculo no lo ejecute como fórmula.\n";

// One kind per TIPO word. International is the only kind with no request page.
enum class Kind { Users, UserDomains, UserCountries, Domains, Countries, International };

// Exact, case-sensitive lookup, so "Users" is an unknown type.
const std::map<std::string, Kind> kKinds = {
    {"users", Kind::Users},
    {"user-domains", Kind::UserDomains},
    {"user-countries", Kind::UserCountries},
    {"domains", Kind::Domains},
    {"countries", Kind::Countries},
    {"international-domains", Kind::International},
};

// Parse overwrites kind. An option left unset leaves the page's own value as Initialize set it,
// and an empty output means CSV on stdout.
struct ReportOptions {
    Kind kind = Kind::Domains;
    bool received = false;
    std::optional<DateTime> from, to;
    std::optional<std::vector<std::string>> users, domains, countries;
    std::optional<std::string> largerThan;
    std::string output;
};

// Splits on every comma and keeps empty items: "a,,b" gives a, "" and b; "" gives one empty item;
// "a," gives a and "". The loop runs while start <= size, so a trailing comma still yields its
// empty item.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n%s", message.c_str(), kReportUsage);
    return kExitUsage;
}

// True for a file name whose extension picks an output of RenderReportToFile, in any case.
bool KnownOutputFormat(const std::string& output) {
    // extension() takes only the suffix after the last dot, so report.csv.bak is unknown. Lowering
    // each byte through unsigned char keeps tolower away from negative values.
    std::string extension = std::filesystem::path(output).extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".pdf" || extension == ".png" || extension == ".csv";
}

// The four options named below follow their pages. Every other name, including --received, --from,
// --to and --output and also unknown ones, passes for every kind except International, which takes
// only --output. An unknown name that passes here is refused later in Parse.
bool Accepts(Kind kind, std::string_view option) {
    const bool userPage =
        kind == Kind::Users || kind == Kind::UserDomains || kind == Kind::UserCountries;
    if (option == "--users") {
        return userPage;
    }
    if (option == "--domains") {
        return kind == Kind::Users || kind == Kind::UserDomains || kind == Kind::Domains;
    }
    if (option == "--countries") {
        return kind == Kind::Countries || kind == Kind::UserCountries;
    }
    if (option == "--larger-than") {
        return kind == Kind::Users;
    }
    // Direction and range concern every report but the list of international domains.
    return kind != Kind::International || option == "--output";
}

// Parses the arguments after "report"; returns an exit code when they are not valid.
std::optional<int> Parse(const std::vector<std::string>& args, ReportOptions& options) {
    if (args.empty()) {
        return UsageError("indique el tipo de reporte");
    }
    const auto kind = kKinds.find(args[0]);
    if (kind == kKinds.end()) {
        return UsageError("tipo de reporte desconocido \"" + args[0] + "\"");
    }
    options.kind = kind->second;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string option = args[i];
        // Every argument after the kind must be an option; no positional value is accepted.
        if (option.rfind("--", 0) != 0) {
            return UsageError("argumento inesperado \"" + option + "\"");
        }
        std::optional<std::string> value;
        // "--name=value" is split at the first '=', so the value may itself contain '='; the name
        // is then checked without it.
        if (const std::size_t eq = option.find('='); eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
        }
        if (!Accepts(options.kind, option)) {
            return UsageError("la opción " + option + " no corresponde al reporte " + args[0]);
        }
        if (option == "--received") {
            // --received=x is refused rather than ignored.
            if (value) {
                return UsageError("--received no lleva valor");
            }
            options.received = true;
            continue;
        }
        // Otherwise the next argument is the value even if it starts with "--": "--users --from"
        // makes the user list ["--from"].
        if (!value) {
            if (i + 1 >= args.size()) {
                return UsageError("falta el valor de " + option);
            }
            value = args[++i];
        }
        if (option == "--from" || option == "--to") {
            const DateTime date = DateTime::ParseIso(*value);
            if (!date.IsValid()) {
                return UsageError("fecha no válida \"" + *value + "\"");
            }
            (option == "--from" ? options.from : options.to) = date;
        } else if (option == "--users") {
            // A repeated list option replaces the earlier list rather than extending it.
            options.users = SplitList(*value);
        } else if (option == "--domains") {
            options.domains = SplitList(*value);
        } else if (option == "--countries") {
            options.countries = SplitList(*value);
        } else if (option == "--larger-than") {
            options.largerThan = *value;
        } else if (option == "--output") {
            options.output = *value;
        } else {
            return UsageError("opción desconocida " + option);
        }
    }
    // Refused here, before the request touches the database, as the page would refuse them.
    if (options.from && options.to && *options.to < *options.from) {
        // Compared only when both ends were given; equal dates pass.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(texts::kDateOrderError.size()),
                     texts::kDateOrderError.data());
        return kExitUsage;
    }
    if (!options.output.empty() && !KnownOutputFormat(options.output)) {
        return UsageError("formato de salida desconocido \"" + options.output +
                          "\": use .pdf, .png o .csv");
    }
    if (options.largerThan) {
        bool known = false;
        // Accepted only when it equals a non-empty threshold of SizeThresholdItems, which is the
        // same text Apply looks up later; an empty value never matches.
        for (const SizeThresholdItem& item : SizeThresholdItems()) {
            known = known || (!item.threshold.empty() && item.threshold == *options.largerThan);
        }
        if (!known) {
            return UsageError("--larger-than admite solo los umbrales de la página");
        }
    }
    return std::nullopt;
}

// Checks in `list` exactly the items named in `names`; false, after saying which, when a name
// is not in the list.
bool CheckOnly(CheckList& list, const std::vector<std::string>& names, const char* what) {
    // Names are deduplicated through a set, so each is looked up once. The first missing name, in
    // sorted order, stops the check before any item changes.
    std::set<std::string> wanted(names.begin(), names.end());
    for (const std::string& name : wanted) {
        bool found = false;
        for (const CheckItem& item : list.items) {
            found = found || item.text == name;
        }
        if (!found) {
            std::fprintf(stderr, "Error: %s \"%s\" no figura en la lista de la página\n", what,
                         name.c_str());
            return false;
        }
    }
    // Every item is set, so items that were not named end up unchecked; list items that share a
    // named text are all checked.
    for (CheckItem& item : list.items) {
        item.checked = wanted.count(item.text) > 0;
    }
    return true;
}

// Clears anyDomain, then adds each domain as a new entry through Add followed by EndEdit with the
// domain's text.
void TypeDomains(DomainTargetList& target, const std::vector<std::string>& domains) {
    target.anyDomain = false;
    for (const std::string& domain : domains) {
        target.list.EndEdit(target.list.Add(), true, domain);
    }
}

// International yields nullptr; RunReportCommand never calls this for that kind.
std::unique_ptr<ReportRequest> MakeRequest(Kind kind, ReportLauncher& launcher,
                                           UserPrompts& prompts) {
    switch (kind) {
        case Kind::Users:
            return std::make_unique<UserReportRequest>(DatabaseConnection, launcher, prompts);
        case Kind::UserDomains:
            return std::make_unique<UserDomainReportRequest>(DatabaseConnection, launcher, prompts);
        case Kind::UserCountries:
            return std::make_unique<UserCountryReportRequest>(DatabaseConnection, launcher,
                                                              prompts);
        case Kind::Domains:
            return std::make_unique<DomainReportRequest>(DatabaseConnection, launcher, prompts);
        case Kind::Countries:
            return std::make_unique<CountryReportRequest>(DatabaseConnection, launcher, prompts);
        case Kind::International:
            break;
    }
    return nullptr;
}

// Sets the page's controls from the options; false when an option names what the page does
// not list.
bool Apply(const ReportOptions& options, ReportRequest& request) {
    // Direction changes only for --received; otherwise the page keeps whatever Initialize set.
    if (options.received) {
        request.ClickDirection(Direction::Received);
    }
    if (options.from) {
        request.range.initial = *options.from;
    }
    if (options.to) {
        request.range.final = *options.to;
    }
    if (options.users) {
        // The reference cast throws on a mismatch. It relies on Accepts letting --users through
        // only for the three user kinds.
        auto& page = dynamic_cast<UserListRequest&>(request);
        if (!CheckOnly(page.users, *options.users, "el usuario")) {
            return false;
        }
    }
    if (options.countries) {
        CheckList* countries = nullptr;
        // Accepts lets --countries through only for Countries and UserCountries, so the else
        // branch is the user-country page.
        if (auto* page = dynamic_cast<CountryReportRequest*>(&request)) {
            countries = &page->countries;
        } else {
            countries = &dynamic_cast<UserCountryReportRequest&>(request).countries;
        }
        if (!CheckOnly(*countries, *options.countries, "el país")) {
            return false;
        }
    }
    if (options.domains) {
        // Accepts lets --domains through only for Domains, Users and UserDomains, the three pages
        // tried here in turn.
        if (auto* page = dynamic_cast<DomainReportRequest*>(&request)) {
            TypeDomains(page->domains, *options.domains);
        } else if (auto* users = dynamic_cast<UserReportRequest*>(&request)) {
            TypeDomains(users->domains, *options.domains);
        } else {
            TypeDomains(dynamic_cast<UserDomainReportRequest&>(request).domains, *options.domains);
        }
    }
    if (options.largerThan) {
        auto& page = dynamic_cast<UserReportRequest&>(request);
        const auto items = SizeThresholdItems();
        // Sets the index of the matching threshold, which Parse has already proven exists; if two
        // thresholds matched, the last one would win.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].threshold == *options.largerThan) {
                page.sizeThresholdPosition = static_cast<int>(i);
            }
        }
    }
    return true;
}

}  // namespace

int RunReportCommand(const GlobalOptions& global, const std::vector<std::string>& args) {
    // --help counts only right after "report"; in any later position it is not treated as help.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kReportUsage, stdout);
        return kExitOk;
    }
    ReportOptions options;
    // Parse returns an exit code on error and nullopt to go on, so every argument error surfaces
    // before the database is opened.
    if (auto status = Parse(args, options)) {
        return *status;
    }
    if (!OpenDatabaseFor(global)) {
        return kExitDatabase;
    }
    StderrPrompts prompts;
    // A file output goes through the print engine (its extension picks PDF, PNG or CSV);
    // without one the named query's rows go to standard output as CSV.
    CsvReportLauncher csv(options.output);
    // Both launchers are built but only one is used. csv gets the same output name but is chosen
    // only when that name is empty, and it opens nothing until ShowReport runs.
    FileReportLauncher file(databasePath, ConnectString, options.output);
    const bool toFile = !options.output.empty();
    ReportLauncher& launcher = toFile ? static_cast<ReportLauncher&>(file) : csv;
    bool shown = false;
    if (options.kind == Kind::International) {
        // The list of international domains has no page: the report reads `domains` as it is.
        launcher.ShowReport("dominios.rpt", texts::kTitleInternationalDomains, 0);
        // ShowReport returns nothing, so shown is set here and success is read from the launcher
        // afterwards.
        shown = true;
    } else {
        std::unique_ptr<ReportRequest> request = MakeRequest(options.kind, launcher, prompts);
        // Apply runs after Initialize, so names are checked against the lists as the page holds
        // them.
        request->Initialize();
        // A name missing from the page's list is a usage error (exit 2), with the database closed
        // first.
        if (!Apply(options, *request)) {
            DatabaseConnection.Close();
            return kExitUsage;
        }
        // False when the request did not reach the launcher, which gives exit 1.
        shown = request->RequestReport();
    }
    DatabaseConnection.Close();
    // Only the file launcher's error is printed here; the CSV launcher has already printed its
    // own.
    if (toFile && shown && !file.Succeeded()) {
        std::fprintf(stderr, "Error abriendo reporte: %s\n", file.Error().c_str());
    }
    // Exit 0 only when a report was shown and the launcher in use succeeded; every other case
    // exits with 1.
    return shown && (toFile ? file.Succeeded() : csv.Succeeded()) ? kExitOk : kExitFailed;
}

}  // namespace morvax::cli
