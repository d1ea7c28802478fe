// SPDX-License-Identifier: MIT
// The import engine for one Sendmail log file: the field extractors that cut a normalised line
// into values, and the assembly of whole messages in a table of pending messages keyed by
// queue id. Extractors are stateless; most of them shorten `rest`, so their order is part of
// the format. No extractor fails: a missing key gives an empty value, 0 or TAG_NONE.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import/MessageRecord.h"
#include "platform/DateTime.h"

namespace morvax {

enum LineTag { TAG_FROM = 0, TAG_TO = 1, TAG_SENT = 2, TAG_PROG = 3, TAG_NONE = 4 };

// The current local date-time; injectable so that tests can fix "now" for the year rule.
using LocalClock = std::function<DateTime()>;
// The machine's clock. It reads the time afresh on every call but converts it to local civil
// time only when the second changes, so calling it once per log line costs next to nothing.
[[nodiscard]] LocalClock SystemClock();

struct LogCheck {
    long long lines = 0;    // every line of the file
    bool accepted = false;  // some line contains "sendmail" (case-sensitive, as read) or the
                            // tag of Sendmail's daemon or queue runner (sm-mta, sm-msp-queue)
};

// What the header reader made of the lines of a file.
struct HeaderCounts {
    long long read = 0;        // Sendmail lines whose header was read in one of the layouts
    long long unreadable = 0;  // lines with a Sendmail program tag whose header matches none
};

namespace db {
class DbError;
}
class LogReader;
class ImportProgress;
class MessageStoreWriter;
class UserPrompts;

// What one file's import did: whether it was read at all, and its counters.
struct FileImportResult {
    bool imported = false;  // opened, accepted and read to the end
    long long lines = 0;    // lines counted by the check
    long long processed = 0;
    long long stored = 0;    // messages stored as new
    long long repeated = 0;  // messages already stored
    long long failed = 0;    // complete messages the database did not take
    long long undated = 0;   // messages stored whose time stamp named no real date
    HeaderCounts headers;
    std::string readError;  // why the file could not be read to its end; empty when it was
    // The database failed in a way every later message would meet too (locked by another
    // program, read-only, full, unreadable): the run stops. The engine's reason.
    bool stopped = false;
    std::string stopReason;
};

class CSendmailImporter {
  public:
    // An importer for parsing and assembly only.
    explicit CSendmailImporter(LocalClock clock = SystemClock());
    // An importer for one file of an import run: progress goes to `page`, messages to the
    // user through `prompts` with `applicationName` as caption, messages to `writer`.
    CSendmailImporter(std::string filePath, ImportProgress& page, UserPrompts& prompts,
                      MessageStoreWriter& writer, std::string applicationName,
                      LocalClock clock = SystemClock());

    // --- Import run (needs the second constructor) ---
    // Checks the file, then reads it line by line, assembling and storing messages. A file
    // that cannot be opened or is not a Sendmail log is reported to the user and left alone.
    FileImportResult ImportFile();
    // Stores one complete message: WRITE_STORED, WRITE_DUPLICATE, or WRITE_FAILED after the
    // user has been told. A persistent database failure is not told here: it stops the file
    // (FileImportResult::stopped) and the run tells it once.
    int WriteMessage(const MessageRecord& message);

    // --- Field extractors (one normalised line at a time) ---
    // Reads the whole file from its current position: line count and acceptance. `accepted`,
    // when given, is called as soon as the file is known to be accepted; `stop`, when given and
    // set, ends the reading early (the count is then incomplete).
    [[nodiscard]] static LogCheck CheckLogFile(LogReader& file,
                                               const std::function<void()>& accepted = {},
                                               const std::atomic<bool>* stop = nullptr);
    // Month, day and time from the first 15 characters, the year from `now` (the previous one
    // when the result would lie after `now`; for 29 February, the latest leap year in which
    // that moment is not after `now`). `rest` loses its first 15 characters.
    [[nodiscard]] static DateTime ParseLogDate(std::string_view& rest, const DateTime& now);
    [[nodiscard]] static std::string_view ParseQueueId(std::string_view& rest);
    [[nodiscard]] static LineTag ParseLineTag(std::string_view& rest);
    // Reads `rest` without shortening it; "ERROR" when the value cannot be cut.
    [[nodiscard]] static std::string_view ParseSenderValue(std::string_view rest);
    [[nodiscard]] static std::string_view ParseSize(std::string_view& rest);
    [[nodiscard]] static int ParseRecipientCount(std::string_view& rest);
    [[nodiscard]] static std::string_view ParseMessageId(std::string_view& rest);
    [[nodiscard]] static LineTag ParseStatus(std::string_view& rest);
    [[nodiscard]] static LineTag ParseMailer(std::string_view& rest);
    // Empty when absent or not a time of day.
    [[nodiscard]] static std::string_view ParseTransmissionDelay(std::string_view& rest);
    [[nodiscard]] static std::string_view ParseControllingAddress(std::string_view& rest);
    // At most `limit` recipient texts of the "to=" value (always at least one, maybe empty).
    [[nodiscard]] static std::vector<std::string_view> SplitRecipientList(std::string_view rest,
                                                                          int limit);
    // Splits an address text into full text, user, host and domain.
    [[nodiscard]] static MailAddress ParseAddress(std::string_view address);

    // --- Message assembly ---
    // Takes one normalised line and updates the pending table. Returns the queue id of the
    // message this line completed (it stays pending until taken), or the empty text.
    std::string ProcessLine(std::string_view line);
    // Takes one line as read from the file: brings its header to the classic layout, decodes
    // and lower-cases it, and processes it as ProcessLine does. Queue ids keep the case they
    // were logged in (the pending table is keyed by them; the checksum is lower case), and a
    // header with a year dates the message as written. Counts what the header reader saw.
    std::string ProcessLogLine(std::string_view raw);
    [[nodiscard]] const HeaderCounts& Headers() const { return headers_; }

    // Pending-table access for the import run. Find returns nullptr when q is not pending.
    [[nodiscard]] const MessageRecord* FindPending(std::string_view queueId) const;
    // Removes q and hands its record over; nullopt when q is not pending.
    [[nodiscard]] std::optional<MessageRecord> TakePending(std::string_view queueId);
    void RemovePending(std::string_view queueId);
    [[nodiscard]] std::size_t PendingCount() const { return pending_.size(); }

  private:
    struct KeyHash {
        using is_transparent = void;
        // Queue ids are short; FNV-1a over them is plenty and cheaper than the library's.
        std::size_t operator()(std::string_view s) const noexcept {
            std::uint64_t h = 1469598103934665603ULL;
            for (char c : s) {
                h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
            }
            return static_cast<std::size_t>(h ^ (h >> 32));
        }
    };

  public:
    using PendingTable = std::unordered_map<std::string, MessageRecord, KeyHash, std::equal_to<>>;
    // A message cut in two by a log rotation completes in the next file of the run: the table
    // of messages still pending goes from one file's importer to the next one's.
    void AdoptPending(PendingTable&& pending) { pending_ = std::move(pending); }
    [[nodiscard]] PendingTable ReleasePending() { return std::exchange(pending_, {}); }

  private:
    // `asLogged` is `line` before lower-casing (same length); `dated`, when not null, is the
    // time stamp the header gave with its year.
    std::string ProcessLine(std::string_view line, std::string_view asLogged,
                            const DateTime* dated);
    void ProcessSenderLine(std::string_view rest, std::string_view queueId,
                           std::string_view loggedId, const DateTime& date);
    bool ProcessDeliveryLine(std::string_view rest, std::string_view queueId);

    void StoreMessage(const MessageRecord& message, FileImportResult& result);
    void CommitBatch(FileImportResult& result);
    void TakeBackLost(FileImportResult& result);
    void ShowError(std::string_view text);
    void TellFailure(const db::DbError& e);
    [[nodiscard]] std::string ReadErrorText(const std::string& reason) const;

    LocalClock clock_;
    PendingTable pending_;
    HeaderCounts headers_;
    std::optional<std::string> stopReason_;  // set by a persistent database failure
    std::string headerBuffer_;               // a rewritten header's line
    std::string normalised_;                 // the line decoded and lower-cased
    std::string decoded_;  // the line decoded, in its own case (non-UTF-8 lines only)
    // Set for an import run only.
    std::string filePath_;
    ImportProgress* page_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    MessageStoreWriter* writer_ = nullptr;
    std::string applicationName_;
};

}  // namespace morvax
