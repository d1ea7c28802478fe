// SPDX-License-Identifier: MIT
// The libpq connection: connecting with clear reasons, running statements, mapping errors.
#include "db/server/ServerConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "db/server/ServerLocation.h"

namespace morvax::db::detail {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// libpq's message without its trailing line feed, and without whatever the server or libpq
// quoted of the password.
std::string CleanMessage(const char* message, std::string_view password) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    // An empty password is skipped, because searching for an empty string matches at every
    // position and the loop would never end. The search resumes at the replacement, so "bad
    // secret" with password "secret" becomes "bad ****". Trailing line feeds and spaces go first,
    // and inner line feeds then become spaces so the message fits on one line.
    if (!password.empty()) {
        for (std::size_t at = text.find(password); at != std::string::npos;
             at = text.find(password, at)) {
            text.replace(at, password.size(), "****");
        }
    }
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// What the user is told when the connection cannot be made, from libpq's message (English or
// Spanish, as the server and libpq speak).
std::string ConnectReason(std::string_view message) {
    // The tests run in order, so a message that names both a password and an invalid value reads
    // as a refused login. A role that does not exist also counts as a refused user, and a message
    // matching none of the phrases falls through to the general reason.
    if (Contains(message, "password") || Contains(message, "contraseña") ||
        Contains(message, "authentication") || Contains(message, "autentificación") ||
        Contains(message, "autenticación") ||
        (Contains(message, "role") && Contains(message, "does not exist")) ||
        Contains(message, "no existe el rol")) {
        return "el servidor rechazó el usuario o la contraseña";
    }
    if ((Contains(message, "database") && Contains(message, "does not exist")) ||
        Contains(message, "no existe la base de datos")) {
        return "la base de datos no existe en el servidor";
    }
    if (Contains(message, "invalid") || Contains(message, "inválid") || Contains(message, "URI")) {
        return "la dirección del servidor no es válida";
    }
    return "no se pudo conectar con el servidor";
}

}  // namespace

// A null result, or one without the field, gives an empty text, which matches none of the codes
// tested in ServerError.
std::string SqlState(const PGresult* result) {
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state != nullptr ? state : "";
}

// The result's own message is preferred. With a null result or an empty message, the connection's
// message is used instead. No password is passed, so nothing is masked here.
DbError ServerError(const PGresult* result, PGconn* connection) {
    const std::string state = SqlState(result);
    std::string message = CleanMessage(
        result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection), {});
    if (message.empty() && connection != nullptr) {
        message = CleanMessage(PQerrorMessage(connection), {});
    }
    int code = SQLITE_ERROR;
    // SQLSTATE classes are tested by prefix (rfind at 0). The exact code 53100 must come before
    // the class-53 test, or it would be reported as SQLITE_NOMEM. A state that matches nothing,
    // including an empty one, stays SQLITE_ERROR.
    if (state == "23505") {
        code = kDuplicateKey;
    } else if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0 ||
               (connection != nullptr && PQstatus(connection) == CONNECTION_BAD)) {
        code = SQLITE_IOERR;  // the connection is gone
    } else if (state == "53100") {
        code = SQLITE_FULL;
    } else if (state.rfind("53", 0) == 0) {
        code = SQLITE_NOMEM;
    } else if (state == "42501" || state == "25006") {
        code = SQLITE_READONLY;
    } else if (state == "40P01" || state == "40001" || state == "55P03") {
        code = SQLITE_BUSY;
    } else if (state == "22007" || state == "22008" || state == "22P02" || state == "22003") {
        code = kConversionError;
    }
    return DbError(code, message);
}

// masked_ is set first so that a failure can name the location without its password. With
// expand_dbname set to 1, libpq reads the URI given as dbname as a full connection string.
// connect_timeout is in seconds.
ServerConnection::ServerConnection(const std::string& uri) : masked_(MaskedLocation(uri)) {
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname",
                              "client_encoding", nullptr};
    const char* values[] = {"10", "morvax", uri.c_str(), "UTF8", nullptr};
    connection_ = PQconnectdbParams(keywords, values, 1);
    // libpq returns null only when it cannot allocate the connection object.
    if (connection_ == nullptr) {
        throw DbError(SQLITE_NOMEM, "no hay memoria para conectar con el servidor");
    }
    // The password libpq actually used, from the URI or its other sources, is masked in the
    // message. A throwing constructor runs no destructor, so the connection is finished here.
    if (PQstatus(connection_) != CONNECTION_OK) {
        const char* password = PQpass(connection_);
        std::string message = CleanMessage(PQerrorMessage(connection_), password ? password : "");
        PQfinish(connection_);
        connection_ = nullptr;
        throw DbError(SQLITE_CANTOPEN, ConnectReason(message) + " (" + masked_ + "): " + message);
    }
    // Dates travel as "YYYY-MM-DD HH:MM:SS", doubles with every digit; notices stay quiet.
    Exec(
        "SET datestyle = 'ISO, YMD'; SET extra_float_digits = 3; "
        "SET client_min_messages = warning");
}

ServerConnection::~ServerConnection() {
    if (connection_ != nullptr) {
        PQfinish(connection_);
    }
}

// Once MarkClosed has been called, every Run, Exec and new statement fails with SQLITE_MISUSE,
// even while connection_ may still be open.
void ServerConnection::EnsureOpen() const {
    if (closed_) {
        throw DbError(SQLITE_MISUSE, "the database was closed");
    }
}

// The raw result is owned at once, so it is cleared on every path, the throw included. A null
// result counts as a fatal error. changes_ takes the row count libpq reports for the command, or 0
// when it reports none.
PgResult ServerConnection::Check(PGresult* raw) {
    PgResult result(raw);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        const char* tuples = PQcmdTuples(result.get());
        changes_ = (tuples != nullptr && *tuples != '\0') ? std::atoi(tuples) : 0;
        return result;
    }
    throw ServerError(result.get(), connection_);
}

PgResult ServerConnection::Run(const std::string& sql, const PgParams& params, bool reuse,
                               bool guard) {
    EnsureOpen();
    if (guard && InTransaction()) {
        // A failed statement spoils the server's whole transaction; under a savepoint of its
        // own only the statement fails, as in the file engine (a duplicate refused, the rest
        // of the transaction going on).
        Exec("SAVEPOINT morvax_statement");
        try {
            PgResult result = Run(sql, params, reuse, false);
            // Exec goes through Check and overwrites changes_, so the statement's own count is
            // saved around the release.
            const int changes = changes_;
            Exec("RELEASE SAVEPOINT morvax_statement");
            changes_ = changes;
            return result;
        } catch (const DbError&) {
            try {
                // Rolling back to the savepoint clears the server's failed state, and releasing it
                // keeps savepoints from piling up. The first error is rethrown either way.
                Exec("ROLLBACK TO SAVEPOINT morvax_statement; RELEASE SAVEPOINT morvax_statement");
            } catch (const DbError&) {
                // The connection is gone; the first error says so.
            }
            throw;
        }
    }
    // A nullopt parameter is passed as a null pointer, which libpq sends as SQL NULL. All
    // parameters travel as text, since no formats are given.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params) {
        values.push_back(param ? param->c_str() : nullptr);
    }
    const int count = static_cast<int>(values.size());
    if (!reuse) {
        return Check(PQexecParams(connection_, sql.c_str(), count, nullptr, values.data(), nullptr,
                                  nullptr, 0));
    }
    // Prepared statements are keyed by their text. Names count up with the map's size, which only
    // grows, so each text gets a distinct name on this connection. Parameter types are left to the
    // server to infer.
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        std::string name = "morvax_" + std::to_string(prepared_.size() + 1);
        Check(PQprepare(connection_, name.c_str(), sql.c_str(), count, nullptr));
        found = prepared_.emplace(sql, std::move(name)).first;
    }
    return Check(PQexecPrepared(connection_, found->second.c_str(), count, values.data(), nullptr,
                                nullptr, 0));
}

void ServerConnection::Exec(std::string_view sql) {
    EnsureOpen();
    // PQexec accepts several statements separated by semicolons, which the constructor and the
    // savepoint rollback rely on. It needs a terminated string, hence the copy.
    Check(PQexec(connection_, std::string(sql).c_str()));
}

bool ServerConnection::InTransaction() const noexcept {
    if (connection_ == nullptr) {
        return false;
    }
    const PGTransactionStatusType status = PQtransactionStatus(connection_);
    // Active, idle-in-transaction and failed-transaction states all count. A null connection
    // counts as outside any transaction.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

}  // namespace morvax::db::detail
