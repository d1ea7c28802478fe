// SPDX-License-Identifier: MIT
// Opening, keying and checking a database file; plain statements and transactions.
#include "db/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "db/cipher/CipherProvider.h"
#include "db/jet/JetDialect.h"
#include "db/jet/JetLike.h"
#include "db/server/ServerConnection.h"
#include "db/server/ServerLocation.h"

namespace morvax::db {

namespace fs = std::filesystem;

namespace {

constexpr int kCipherPageSize = 4096;
constexpr int kLegacyCipherPageSize = 1024;  // the engine's default, in files made before

// Process-wide engine settings, made once before the first connection opens. Each connection of
// ours is used by one thread at a time, so the engine's per-call locking is not needed, and
// its allocation statistics (a lock around every allocation) are never read.
void SetUpEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // Encrypted pages of 4 KB: a quarter of the reads, MACs and b-tree pages of the
        // engine's 1 KB default, and a smaller file (48 bytes of IV and MAC per page). Files
        // and attached databases made from now on get it; older files of 1 KB pages are still
        // opened (see Database::Open).
        sqlite3* probe = nullptr;
        if (sqlite3_open_v2(":memory:", &probe, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            const std::string pragma =
                "PRAGMA cipher_default_page_size = " + std::to_string(kCipherPageSize);
            sqlite3_exec(probe, pragma.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(probe);
    });
}

constexpr int kThreadingFlags = SQLITE_OPEN_NOMUTEX;

// How often Begin follows the file to a new one before giving up: each time takes a whole
// compaction by another process between two grants of the write lock.
constexpr int kMaxReopensPerBegin = 3;

std::atomic<std::uint64_t> lastGeneration{0};

// Every write permission bit cleared: the file's read-only attribute. Checked by hand because
// SQLite only notices it when the process lacks the right (root writes such files anyway).
bool IsWriteProtected(const fs::path& path) {
    std::error_code ec;
    fs::perms perms = fs::status(path, ec).permissions();
    if (ec) {
        return false;
    }
    return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
           fs::perms::none;
}

std::string PathText(const fs::path& path) {
    return path.string();
}

// Keys the connection and sets what every connection of ours has: busy timeout and the Jet
// functions.
void Configure(detail::Connection& core, std::string_view connect,
               std::chrono::milliseconds busyTimeout) {
    sqlite3* handle = core.Handle();
    std::string password = PasswordFromConnect(connect);
    if (!password.empty()) {
        UseCachedCipherContexts();
        Check(handle, sqlite3_key(handle, password.data(), static_cast<int>(password.size())));
    }
    core.SetBusyTimeout(busyTimeout);
    RegisterJetFunctions(handle);
}

void RunNative(const std::shared_ptr<detail::Connection>& core, std::string_view sql) {
    while (true) {
        Statement statement = Statement::PrepareFirst(core, sql);
        if (!statement.IsPrepared()) {
            return;
        }
        statement.Execute();
    }
}

std::string QueryText(const std::shared_ptr<detail::Connection>& core, const std::string& sql) {
    Statement statement = Statement::Cached(core, sql);
    return statement.Step() ? std::string(statement.ColumnText(0)) : std::string();
}

// The page size in the header of the file's rollback journal, when there is one with a valid
// header (the engine writes it in the clear): the file's own page size.
std::optional<int> JournalPageSize(const fs::path& path) {
    std::ifstream journal(PathText(path) + "-journal", std::ios::binary);
    std::array<unsigned char, 28> header{};
    if (!journal.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return std::nullopt;
    }
    constexpr std::array<unsigned char, 8> kMagic = {0xd9, 0xd5, 0x05, 0xf9,
                                                     0x20, 0xa1, 0x63, 0xd7};
    if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
        return std::nullopt;  // none, or one whose writes never reached the file
    }
    const std::uint32_t size = (std::uint32_t{header[24]} << 24) |
                               (std::uint32_t{header[25]} << 16) |
                               (std::uint32_t{header[26]} << 8) | header[27];
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0) {
        return std::nullopt;
    }
    return static_cast<int>(size);
}

// A keyed connection to `path`, opened with `flags`.
std::shared_ptr<detail::Connection> Connect(const fs::path& path, int flags,
                                            std::string_view connect,
                                            std::chrono::milliseconds busyTimeout) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(PathText(path).c_str(), &handle, flags, nullptr);
    auto core = std::make_shared<detail::Connection>(handle);
    if (rc != SQLITE_OK) {
        throw DbError(rc & 0xff, std::string(sqlite3_errstr(rc)) + ": " + PathText(path));
    }
    Configure(*core, connect, busyTimeout);
    return core;
}

// A connection to an existing file, keyed and checked: a wrong key (or a file that is no
// database) only shows when a page is read. `pageSize` overrides the encrypted page size.
std::shared_ptr<detail::Connection> OpenKeyed(const fs::path& path, int flags,
                                              std::string_view connect,
                                              std::chrono::milliseconds busyTimeout,
                                              std::optional<int> pageSize) {
    auto core = Connect(path, flags, connect, busyTimeout);
    if (pageSize) {
        RunNative(core, "PRAGMA cipher_page_size = " + std::to_string(*pageSize));
    }
    QueryText(core, "SELECT count(*) FROM sqlite_master");
    return core;
}

}  // namespace

std::string PasswordFromConnect(std::string_view connect) {
    while (!connect.empty()) {
        std::size_t end = connect.find(';');
        std::string_view part = connect.substr(0, end);
        connect = end == std::string_view::npos ? std::string_view() : connect.substr(end + 1);
        std::size_t equals = part.find('=');
        if (equals != std::string_view::npos &&
            detail::EqualsNoCase(part.substr(0, equals), "PWD")) {
            return std::string(part.substr(equals + 1));
        }
    }
    return {};
}

Database::~Database() {
    Close();
}

Database::Database(Database&& other) noexcept
    : core_(std::move(other.core_)),
      server_(std::move(other.server_)),
      path_(std::move(other.path_)),
      connect_(std::move(other.connect_)),
      options_(other.options_),
      generation_(other.generation_) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        core_ = std::move(other.core_);
        server_ = std::move(other.server_);
        path_ = std::move(other.path_);
        connect_ = std::move(other.connect_);
        options_ = other.options_;
        generation_ = other.generation_;
    }
    return *this;
}

void Database::Adopt(std::shared_ptr<detail::Connection> core, const fs::path& path,
                     std::string_view connect, const OpenOptions& options) {
    core_ = std::move(core);
    path_ = path;
    connect_ = connect;
    options_ = options;
    generation_ = ++lastGeneration;
}

void Database::Open(const fs::path& path, std::string_view connect, const OpenOptions& options) {
    Close();
    if (IsServerLocation(path.string())) {
        server_ = std::make_shared<detail::ServerConnection>(path.string());
        path_ = path;
        connect_ = connect;
        options_ = options;
        generation_ = ++lastGeneration;
        return;
    }
    if (path.empty()) {
        // SQLite would open a private temporary database for it, empty and gone at close.
        throw DbError(SQLITE_CANTOPEN,
                      std::string(sqlite3_errstr(SQLITE_CANTOPEN)) + ": no file name given");
    }
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec) {
        // SQLite would take an empty file for an empty database; ours always has a schema.
        throw DbError(SQLITE_NOTADB, "file is not a database: " + PathText(path));
    }
    if (!options.readOnly && IsWriteProtected(path)) {
        throw DbError(SQLITE_READONLY, "the database file is read-only: " + PathText(path));
    }

    SetUpEngine();
    const int flags =
        (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | kThreadingFlags;
    std::shared_ptr<detail::Connection> core;
    // A journal left by a write cut short is played back at the first read, with the page
    // size its header names; the engine must then decrypt pages of that very size (a wrong
    // one makes it write past its page buffers). A file without one is tried at 4 KB first.
    const std::optional<int> journalPageSize = JournalPageSize(path);
    try {
        core = OpenKeyed(path, flags, connect, options.busyTimeout, journalPageSize);
    } catch (const DbError& error) {
        // The page size of an encrypted file cannot be read before its pages decrypt: a file
        // of 1 KB pages fails like a wrong key. Try that size before saying so.
        if (error.code() != SQLITE_NOTADB || PasswordFromConnect(connect).empty() ||
            journalPageSize) {
            throw;
        }
        try {
            core = OpenKeyed(path, flags, connect, options.busyTimeout, kLegacyCipherPageSize);
        } catch (const DbError&) {
            throw error;
        }
    }
    sqlite3* handle = core->Handle();
    if (!options.readOnly) {
        if (sqlite3_db_readonly(handle, "main") == 1) {
            throw DbError(SQLITE_READONLY, "the database file is read-only: " + PathText(path));
        }
        // A rollback journal, never WAL: after each commit the file alone holds everything,
        // so copying or moving it takes all the data.
        if (QueryText(core, "PRAGMA journal_mode") == "wal") {
            RunNative(core, "PRAGMA journal_mode = DELETE");
        }
        RunNative(core, "PRAGMA synchronous = FULL");
    }
    Adopt(std::move(core), path, connect, options);
}

Database Database::Create(const fs::path& path, std::string_view connect) {
    std::error_code ec;
    if (fs::exists(path, ec) || ec) {
        throw DbError(kDatabaseExists, "the file already exists: " + PathText(path));
    }
    // Made here, empty, for its mode: the engine would create it readable by everyone (0644
    // less the umask), and its journals take the database file's mode. O_EXCL also refuses a
    // file that appeared since the check above.
    const int fd = ::open(PathText(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST) {
            throw DbError(kDatabaseExists, "the file already exists: " + PathText(path));
        }
        throw DbError(SQLITE_CANTOPEN, std::string(std::strerror(error)) + ": " + PathText(path));
    }
    ::close(fd);
    try {
        SetUpEngine();
        auto core =
            Connect(path, SQLITE_OPEN_READWRITE | kThreadingFlags, connect, kDefaultBusyTimeout);
        // Writing the header makes the file a database at once (an empty file is one to the
        // engine only until something else writes to it).
        RunNative(core,
                  "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; "
                  "BEGIN IMMEDIATE; PRAGMA user_version = 0; COMMIT");
        Database db;
        db.Adopt(std::move(core), path, connect, OpenOptions{});
        return db;
    } catch (...) {
        fs::remove(path, ec);
        throw;
    }
}

void Database::Close() noexcept {
    if (server_) {
        server_->MarkClosed();
        server_.reset();
    }
    if (core_) {
        core_->MarkClosed();
        core_.reset();
    }
    path_.clear();
    connect_.clear();
}

bool Database::IsOpen() const noexcept {
    return core_ != nullptr || server_ != nullptr;
}

const std::shared_ptr<detail::ServerConnection>& Database::Server() const {
    if (!server_) {
        throw DbError(SQLITE_MISUSE, "the database is not open on a server");
    }
    return server_;
}

const std::shared_ptr<detail::Connection>& Database::Core() const {
    if (!core_) {
        throw DbError(SQLITE_MISUSE, "the database is not open");
    }
    return core_;
}

sqlite3* Database::Handle() const noexcept {
    return core_ ? core_->Handle() : nullptr;
}

void Database::Execute(std::string_view jetSql) {
    Statement statement(*this, TranslateJet(jetSql, server_ ? SqlTarget::Server : SqlTarget::File));
    statement.Execute();
}

void Database::ExecuteNative(std::string_view sql) {
    if (server_) {
        server_->Exec(sql);
        return;
    }
    RunNative(Core(), sql);
}

bool Database::FileReplaced() const noexcept {
    if (!core_) {  // closed, or a server database: no file to lose
        return false;
    }
    // The engine compares the inode of the descriptor it opened with a stat of the path (a
    // missing path counts as moved), so this needs no identity of our own taken at open,
    // which a rename between the engine's open and ours could get wrong.
    int moved = 0;
    if (sqlite3_file_control(core_->Handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) !=
        SQLITE_OK) {
        return false;  // a file system the engine cannot tell this for
    }
    return moved != 0;
}

void Database::Reopen() {
    if (!server_) {
        (void)Core();
    }
    Database fresh;
    fresh.Open(path_, connect_, options_);
    *this = std::move(fresh);
}

void Database::Begin() {
    if (server_) {
        // The server locks rows, not the database: nothing to wait for here.
        server_->Exec("BEGIN");
        return;
    }
    for (int reopens = 0;; ++reopens) {
        RunNative(Core(), "BEGIN IMMEDIATE");
        if (!FileReplaced()) {
            return;
        }
        Rollback();
        if (reopens == kMaxReopensPerBegin) {
            throw DbError(SQLITE_BUSY,
                          "the database file keeps being replaced: " + PathText(path_));
        }
        Reopen();
    }
}

bool Database::TryBegin() {
    if (server_) {
        Begin();
        return true;
    }
    Core()->SetBusyTimeout(std::chrono::milliseconds{0});
    // Begin may have reopened: the connection whose wait is set back is the current one.
    const auto restore = [this] { core_->SetBusyTimeout(options_.busyTimeout); };
    try {
        Begin();
    } catch (const DbError& error) {
        restore();
        if (error.code() == SQLITE_BUSY) {
            return false;
        }
        throw;
    }
    restore();
    return true;
}

void Database::Commit() {
    if (server_) {
        server_->Exec("COMMIT");
        return;
    }
    Core()->BeforeCommit();
    RunNative(Core(), "COMMIT");
}

void Database::Rollback() noexcept {
    if (server_ && server_->InTransaction()) {
        try {
            server_->Exec("ROLLBACK");
        } catch (const DbError&) {
            // A lost connection has rolled back already.
        }
        return;
    }
    if (core_ && !sqlite3_get_autocommit(core_->Handle())) {
        sqlite3_exec(core_->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool Database::InTransaction() const noexcept {
    if (server_) {
        return server_->InTransaction();
    }
    return core_ && !sqlite3_get_autocommit(core_->Handle());
}

std::int64_t Database::LastInsertRowId() const {
    if (server_) {
        auto result = server_->Run("SELECT lastval()", {});
        return std::stoll(PQgetvalue(result.get(), 0, 0));
    }
    return sqlite3_last_insert_rowid(Core()->Handle());
}

int Database::Changes() const {
    if (server_) {
        return server_->Changes();
    }
    return sqlite3_changes(Core()->Handle());
}

void Database::SetWriteFault(std::optional<WriteFault> plan) {
    if (server_) {
        throw DbError(SQLITE_MISUSE, "no write faults on a server database");
    }
    Core()->SetWriteFault(plan);
}

long Database::WritesSeen() const {
    if (server_) {
        return 0;
    }
    return Core()->WritesSeen();
}

}  // namespace morvax::db
