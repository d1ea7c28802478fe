// SPDX-License-Identifier: MIT
// The import of one log file: the checking pass, then the line loop that assembles messages
// (on a reading thread, ahead) and stores each one as it completes, with the counters the
// import page shows.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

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

namespace {

// The checking pass of a file: its line count and whether it is a Sendmail log at all. A plain
// file is checked before the import, which takes a fraction of the reading. A compressed one
// would be decompressed twice in a row; instead a second reader decompresses it on a thread of
// its own while the import reads it. The import waits only for the verdict (the first Sendmail
// line, nearly always the first line) and hears of the line count when the check has it.
class FileCheck {
  public:
    explicit FileCheck(LogReader& file) {
        if (file.Compression().empty() || !second_.OpenSameBytes(file)) {
            Finish(CSendmailImporter::CheckLogFile(file), file);
            rewind_ = true;
            return;
        }
        thread_ = std::thread([this] {
            const LogCheck check = CSendmailImporter::CheckLogFile(
                second_,
                [this] {
                    {
                        std::lock_guard lock(mutex_);
                        accepted_ = true;
                    }
                    changed_.notify_all();
                },
                &stop_);
            Finish(check, second_);
        });
    }
    ~FileCheck() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    // Waits until the file is known to be accepted, or the check has ended without it.
    [[nodiscard]] bool Accepted() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return accepted_ || done_; });
        return accepted_ || check_.accepted;
    }
    // True when the file was read here (and must be read again from its start for the import).
    [[nodiscard]] bool NeedsRewind() const { return rewind_; }
    // The line count once the check has ended.
    [[nodiscard]] std::optional<long long> Lines() {
        std::lock_guard lock(mutex_);
        return done_ ? std::optional<long long>(check_.lines) : std::nullopt;
    }
    // Waits for the end of the check and gives the line count.
    long long Wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return check_.lines;
    }
    [[nodiscard]] bool Failed() {
        std::lock_guard lock(mutex_);
        return failed_;
    }
    [[nodiscard]] std::string Error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

  private:
    void Finish(const LogCheck& check, const LogReader& reader) {
        {
            std::lock_guard lock(mutex_);
            check_ = check;
            done_ = true;
            failed_ = reader.Failed();
            error_ = reader.Error();
        }
        changed_.notify_all();
    }

    LogReader second_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    LogCheck check_;
    bool accepted_ = false;
    bool done_ = false;
    bool rewind_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace

FileImportResult CSendmailImporter::ImportFile() {
    FileImportResult result;
    LogReader file;
    if (!file.Open(filePath_)) {
        ShowError(texts::kImportOpenError);
        return result;
    }
    FileCheck check(file);
    if (!check.Accepted()) {
        ShowError(check.Failed() ? ReadErrorText(check.Error())
                                 : std::string(texts::kNotSendmailLog));
        return result;
    }
    // A file that breaks off (a truncated or damaged compressed log, a read error) is imported
    // up to the fault: the import stops where the check did.
    if (check.NeedsRewind() && !file.Rewind()) {
        ShowError(ReadErrorText(file.Error()));
        return result;
    }
    bool counted = false;
    const auto announceCount = [&](long long lines) {
        counted = true;
        result.lines = lines;
        page_->OnFileChecked(lines);
    };
    if (const std::optional<long long> lines = check.Lines()) {
        announceCount(*lines);
    }

    {
        ParseAhead parser(*this, file);
        ParseAhead::Chunk chunk;
        // The page hears of every line, in order, as if each were parsed right then.
        const auto reachLine = [&](long long line) {
            if (!counted) {
                if (const std::optional<long long> lines = check.Lines()) {
                    announceCount(*lines);
                }
            }
            while (result.processed < line) {
                page_->OnLine(++result.processed);
            }
        };
        while (!stopReason_ && parser.Next(chunk)) {
            for (const ParseAhead::Completed& completed : chunk.messages) {
                reachLine(completed.line);
                StoreMessage(completed.record, result);
                if (stopReason_) {
                    break;
                }
            }
            if (!stopReason_) {
                reachLine(chunk.lines);
            }
        }
    }
    result.headers = headers_;
    // A batch never spans two files. After a persistent failure this is one last try for the
    // messages of the batch stored before it.
    CommitBatch(result);
    if (stopReason_) {
        result.stopped = true;
        result.stopReason = *stopReason_;
        page_->OnCounts(result.stored, result.repeated);
        return result;
    }
    if (!counted) {
        announceCount(check.Wait());
    }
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
    } catch (const db::DbError& e) {
        TellFailure(e);
        return WRITE_FAILED;
    }
}

void CSendmailImporter::CommitBatch(FileImportResult& result) {
    try {
        writer_->Commit();
    } catch (const db::DbError& e) {
        TellFailure(e);
    }
    TakeBackLost(result);
}

// One failed message is told as such. A failure that every later message would meet too is
// told once, by the run, which it stops: a locked or read-only file would otherwise cost each
// message the busy wait and an identical message box.
void CSendmailImporter::TellFailure(const db::DbError& e) {
    if (stopReason_) {
        return;
    }
    if (e.IsPersistent()) {
        stopReason_ = e.description();
        return;
    }
    ShowError(texts::kDatabaseAccessError);
}

// Messages counted as new whose batch the database then lost are not stored after all.
void CSendmailImporter::TakeBackLost(FileImportResult& result) {
    const long long lost = writer_->TakeLost();
    result.stored -= lost;
    result.failed += lost;
    // A server may find some of them stored by another importer meanwhile.
    const ServerMessageWriter::Repeated repeated = writer_->TakeRepeated();
    result.stored -= repeated.messages;
    result.repeated += repeated.messages;
    result.undated -= repeated.undated;
}

}  // namespace morvax
