// SPDX-License-Identifier: MIT
// The launch sequence of a report: open the job, point table 0 of the report and of each
// sub-report at the database, set the window options, ask for the window, start, close.
#include "reports/viewer/CReportViewer.h"

#include <cstring>
#include <filesystem>

#include "db/Database.h"
#include "platform/ProgramInfo.h"
#include "reports/viewer/CPrintEngine.h"
#include "reports/viewer/CPrintJob.h"
#include "resources/Texts.h"

namespace morvax {

namespace {

// Copies `text` with its terminator into a field of `width` bytes, zeroing the rest.
bool FillField(char* field, std::size_t width, std::string_view text) {
    if (text.size() >= width) {
        return false;
    }
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), text.size());
    return true;
}

}  // namespace

bool FillTableLocation(MpeTableLocation& block, std::string_view databasePath) {
    MpeTableLocation filled{};
    filled.structSize = MPE_TABLE_LOCATION_SIZE;
    if (!FillField(filled.location, sizeof filled.location, databasePath)) {
        return false;
    }
    block = filled;
    return true;
}

bool FillTableLogOn(MpeTableLogOn& block, std::string_view databasePath,
                    std::string_view password) {
    MpeTableLogOn filled{};
    filled.structSize = MPE_TABLE_LOGON_SIZE;
    if (!FillField(filled.database, sizeof filled.database, databasePath) ||
        !FillField(filled.password, sizeof filled.password, password)) {
        return false;
    }
    block = filled;
    return true;
}

MpeWindowOptions MakeWindowOptions(std::int16_t optionFlag) {
    MpeWindowOptions options{};
    options.structSize = MPE_WINDOW_OPTIONS_SIZE;
    options.groupList = optionFlag;
    options.actualSize = 0;
    options.printButton = 1;
    options.reserved5 = 0;
    options.exportButtons = 1;
    options.zoomControl = 1;
    options.pageNavigation = 1;
    options.closeButton = 1;
    options.printAtOnce = 0;
    options.reserved11 = 0;
    options.statusBar = 1;
    options.reserved13 = 0;
    return options;
}

CReportViewer::CReportViewer(CPrintEngine& engine, UserPrompts& prompts,
                             const std::string& databasePath, std::string_view connect)
    : engine_(engine),
      prompts_(prompts),
      databasePath_(databasePath),
      password_(db::PasswordFromConnect(connect)) {}

CReportViewer::~CReportViewer() {
    CloseHeldJob();
}

void CReportViewer::CloseHeldJob() {
    if (std::shared_ptr<CPrintJob> job = job_.lock()) {
        engine_.CloseJob(*job);
    }
    job_.reset();
}

void CReportViewer::Tell(std::string_view text) {
    prompts_.Show(text, texts::kMorvax, PromptIcon::Error, PromptButtons::Ok);
}

void CReportViewer::ShowReport(std::string_view reportFile, std::string_view title,
                               int optionFlag) {
    // The folder is read afresh at every launch; the working directory never counts.
    std::string reportPath =
        (std::filesystem::path(ProgramFolder()) / std::filesystem::path(std::string(reportFile)))
            .string();
    CloseHeldJob();

    // A path that does not fit the blocks would reach the engine cut, naming another file;
    // such a launch is refused before any job exists.
    MpeTableLocation location;
    MpeTableLogOn logOn;
    if (!FillTableLocation(location, databasePath_) ||
        !FillTableLogOn(logOn, databasePath_, password_)) {
        Tell(texts::kReportOpenError);
        return;
    }

    std::shared_ptr<CPrintJob> job = engine_.OpenJob(reportPath);
    if (!job) {
        Tell(texts::kReportOpenError);
        return;
    }
    job_ = job;
    const PrintEngineFunctions& f = engine_.Functions();
    std::int16_t number = job->Number();
    f.setTableLocation(number, 0, &location);
    f.setTableLogOn(number, 0, &logOn, 1);

    std::int16_t count = f.countSubreports(number, MPE_SCOPE_REPORT);
    for (std::int16_t i = 0; i < count; ++i) {
        std::int32_t handle = f.subreportHandle(number, MPE_SCOPE_REPORT, i);
        MpeSubreportInfo info{};
        info.structSize = MPE_SUBREPORT_INFO_SIZE;
        info.name[0] = '\0';
        info.placement = 0;
        info.tableCount = 0;
        f.describeSubreport(number, handle, &info);
        info.name[sizeof info.name - 1] = '\0';
        // A sub-report the engine will not open is left to the engine's own defaults: it
        // reads through the report's tables, so the report still shows.
        std::shared_ptr<CPrintJob> sub = engine_.OpenSubreport(*job, info.name);
        if (sub) {
            f.setTableLocation(sub->Number(), 0, &location);
            f.setTableLogOn(sub->Number(), 0, &logOn, 1);
        }
    }

    MpeWindowOptions options = MakeWindowOptions(static_cast<std::int16_t>(optionFlag));
    f.setWindowOptions(number, &options);
    std::string caption(title);
    f.outputToWindow(number, caption.c_str(), 0, 0, 400, 400, kReportWindowStyle, 0);

    if (f.startJob(number, 1) == 0) {
        Tell(texts::kReportShowError);
        CloseHeldJob();
        return;
    }
    f.showWindow(number, 1);
    CloseHeldJob();
}

}  // namespace morvax
