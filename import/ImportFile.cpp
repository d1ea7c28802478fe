// SPDX-License-Identifier: MIT
// The import of one log file: the checking pass, then the line loop that assembles messages
// (on a reading thread, ahead) and stores each one as it completes, with the counters the
// import page shows.
#include "db/DbError.h"
#include "import/CSendmailImporter.h"
#include "import/ImportProgress.h"
#include "import/LogReader.h"
#include "import/LogText.h"
#include "import/MessageStoreWriter.h"
#include "import/ParseAhead.h"
#include "platform/UserPrompts.h"
#include "resources/Texts.h"

namespace morvax {

CSendmailImporter::CSendmailImporter(std::string filePath, ImportProgress& page,
                                     UserPrompts& prompts, MessageStoreWriter& writer,
                                     std::string applicationName, LocalClock clock)
    : clock_(std::move(clock)),
      filePath_(std::move(filePath)),
      page_(&page),
      prompts_(&prompts),
      writer_(&writer),
      applicationName_(std::move(applicationName)) {}

void CSendmailImporter::ShowError(std::string_view text) {
    prompts_->Show(text, applicationName_, PromptIcon::Error);
}

FileImportResult CSendmailImporter::ImportFile() {
    FileImportResult result;
    LogReader file;
    if (!file.Open(filePath_)) {
        ShowError(texts::kImportOpenError);
        return result;
    }
    const LogCheck check = CheckLogFile(file);
    if (!check.accepted) {
        ShowError(file.Failed() ? ReadErrorText(file.Error()) : std::string(texts::kNotSendmailLog));
        return result;
    }
    // A file that breaks off (a truncated or damaged compressed log, a read error) is imported
    // up to the fault: the second pass stops where the check did.
    if (!file.Rewind()) {
        ShowError(ReadErrorText(file.Error()));
        return result;
    }
    result.lines = check.lines;
    page_->OnFileChecked(check.lines);

    {
        ParseAhead parser(*this, file);
        ParseAhead::Chunk chunk;
        // The page hears of every line, in order, as if each were parsed right then.
        const auto reachLine = [&](long long line) {
            while (result.processed < line) {
                page_->OnLine(++result.processed);
            }
        };
        while (parser.Next(chunk)) {
            for (const ParseAhead::Completed& completed : chunk.messages) {
                reachLine(completed.line);
                StoreMessage(completed.record, result);
            }
            reachLine(chunk.lines);
        }
    }
    result.headers = headers_;
    // A batch never spans two files.
    CommitBatch(result);
    page_->OnCounts(result.stored, result.repeated);
    page_->OnFileSummary(result.headers.read, result.headers.unreadable, result.undated);
    if (file.Failed()) {
        result.readError = file.Error();
        ShowError(ReadErrorText(file.Error()));
        return result;
    }
    result.imported = true;
    return result;
}

// The read error of this file, naming it, with the reader's reason.
std::string CSendmailImporter::ReadErrorText(const std::string& reason) const {
    std::string text(texts::kImportReadError);
    text += "\n";
    text += filePath_;
    if (!reason.empty()) {
        text += ": ";
        text += reason;
    }
    return text;
}

void CSendmailImporter::StoreMessage(const MessageRecord& message, FileImportResult& result) {
    switch (WriteMessage(message)) {
        case WRITE_STORED:
            ++result.stored;
            if (!message.date.IsValid()) {
                ++result.undated;
            }
            break;
        case WRITE_DUPLICATE:
            ++result.repeated;
            break;
        default:
            ++result.failed;
            break;
    }
    TakeBackLost(result);
    if (writer_->CommitDue()) {
        CommitBatch(result);
    }
    page_->OnCounts(result.stored, result.repeated);
}

int CSendmailImporter::WriteMessage(const MessageRecord& message) {
    try {
        return writer_->Write(message);
    } catch (const db::DbError&) {
        ShowError(texts::kDatabaseAccessError);
        return WRITE_FAILED;
    }
}

void CSendmailImporter::CommitBatch(FileImportResult& result) {
    try {
        writer_->Commit();
    } catch (const db::DbError&) {
        ShowError(texts::kDatabaseAccessError);
    }
    TakeBackLost(result);
}

// Messages counted as new whose batch the database then lost are not stored after all.
void CSendmailImporter::TakeBackLost(FileImportResult& result) {
    const long long lost = writer_->TakeLost();
    result.stored -= lost;
    result.failed += lost;
}

}  // namespace morvax
