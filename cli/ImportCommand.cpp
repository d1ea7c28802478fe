// SPDX-License-Identifier: MIT
// morvax-cli import FILE... | - | --journal [DIR]: the import run of the import page, on the
// terminal, over log files, standard input, or the Sendmail entries of the systemd journal.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "cli/CliProgress.h"
#include "cli/Commands.h"
#include "db/DbError.h"
#include "import/ImportRun.h"
#include "import/JournalLog.h"
#include "platform/ProgramInfo.h"
#include "platform/UserPrompts.h"
#include "store/DatabaseLocation.h"

namespace morvax::cli {
namespace {

constexpr const char* kImportUsage =
    "Uso: morvax-cli [--db FICHERO] import FICHERO...\n"
    "     morvax-cli [--db FICHERO] import -\n"
    "     morvax-cli [--db FICHERO] import --journal [DIRECTORIO] [--since FECHA] [--until "
    "FECHA]\n";

constexpr const char* kImportHelp =
    "\n"
    "Importa bitácoras de Sendmail, en el orden dado. Con «-» lee la bitácora de la entrada\n"
    "estándar (cat maillog | morvax-cli import -).\n"
    "\n"
    "Con --journal importa las entradas de Sendmail (sendmail, sm-mta, sm-msp-queue) del\n"
    "diario de systemd: el de este sistema, o el guardado en DIRECTORIO (por ejemplo\n"
    "/var/log/journal). Leer el del sistema requiere ser root o del grupo systemd-journal.\n"
    "  --since FECHA   sólo las entradas desde FECHA\n"
    "  --until FECHA   sólo las entradas hasta FECHA\n"
    "FECHA es una hora local \"AAAA-MM-DD HH:MM:SS\" (o \"AAAA-MM-DD\", a medianoche).\n"
    "No se pueden mezclar bitácoras y --journal en la misma orden.\n";

struct ImportArguments {
    std::vector<std::string> files;
    bool journal = false;
    JournalQuery query;
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n%s", message.c_str(), kImportUsage);
    return kExitUsage;
}

int BadDate(const char* option, const std::string& text) {
    return UsageError(std::string("la fecha de ") + option + " \"" + text +
                      "\" no es válida; se espera AAAA-MM-DD HH:MM:SS (hora local)");
}

// The value of "--name VALUE" or "--name=VALUE" at args[i]; nothing when args[i] is another
// option. A missing value leaves `missing` set.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       const std::string& name, bool& missing) {
    const std::string& a = args[i];
    if (a.rfind(name + "=", 0) == 0) {
        return a.substr(name.size() + 1);
    }
    if (a != name) {
        return std::nullopt;
    }
    if (i + 1 >= args.size()) {
        missing = true;
        return std::nullopt;
    }
    return args[++i];
}

// Removes the journal's temporary log when the run is cut short by a signal, where no
// destructor runs. Process-wide because a signal handler can reach nothing else; the path is
// a fixed buffer since the handler may only call async-signal-safe functions.
char pendingRemoval[4096];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (pendingRemoval[0] != '\0') {
        ::unlink(pendingRemoval);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A file under $TMPDIR (or /tmp) for the journal's lines, removed when this object ends or
// the process is stopped by one of kCleanupSignals.
class TemporaryLog {
  public:
    TemporaryLog() = default;
    ~TemporaryLog() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
        if (guarded_) {
            pendingRemoval[0] = '\0';
            for (std::size_t k = 0; k < std::size(kCleanupSignals); ++k) {
                ::sigaction(kCleanupSignals[k], &previous_[k], nullptr);
            }
        }
    }
    TemporaryLog(const TemporaryLog&) = delete;
    TemporaryLog& operator=(const TemporaryLog&) = delete;

    // False, with the reason in `error`, when the file cannot be made.
    [[nodiscard]] bool Create(std::string& error) {
        const char* tmp = std::getenv("TMPDIR");
        const std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/morvax-journal-XXXXXX";
        if (pattern.size() >= sizeof pendingRemoval) {
            error = "la ruta del directorio temporal es demasiado larga";
            return false;
        }
        // The handlers go in before the file exists, so that no signal can leave it behind.
        // mkostemp fills the name in place, where the handler reads it.
        std::memcpy(pendingRemoval, pattern.c_str(), pattern.size() + 1);
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        for (std::size_t k = 0; k < std::size(kCleanupSignals); ++k) {
            ::sigaction(kCleanupSignals[k], &action, &previous_[k]);
        }
        guarded_ = true;
        fd_ = ::mkostemp(pendingRemoval, O_CLOEXEC);
        if (fd_ < 0) {
            pendingRemoval[0] = '\0';
            error = std::string(std::strerror(errno)) + " (" + pattern + ")";
            return false;
        }
        path_ = pendingRemoval;
        return true;
    }

    [[nodiscard]] int Fd() const { return fd_; }
    [[nodiscard]] const std::string& Path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
    bool guarded_ = false;
    struct sigaction previous_[std::size(kCleanupSignals)]{};
};

int Import(const std::vector<std::string>& paths) {
    CliProgress progress(::isatty(STDERR_FILENO) != 0);
    StderrPrompts prompts;
    try {
        const ImportTotals totals =
            RunImport(paths, DatabaseConnection, progress, prompts, ApplicationName());
        DatabaseConnection.Close();
        // A file whose Sendmail lines could none of them be read is a failure, not a quiet zero.
        return totals.filesFailed == 0 && totals.failed == 0 && totals.filesUnread == 0 &&
                       !totals.stopped
                   ? kExitOk
                   : kExitFailed;
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "Error, Accediendo a la Base de Datos: %s\n", e.description().c_str());
        DatabaseConnection.Close();
        return kExitFailed;
    }
}

// The journal's entries go through a temporary file, so that they take the same path as a
// log file: the same counters, progress and prompts.
int ImportJournal(const JournalQuery& query) {
    TemporaryLog log;
    std::string error;
    if (!log.Create(error)) {
        std::fprintf(stderr, "Error: no se puede crear el fichero temporal del diario: %s\n",
                     error.c_str());
        DatabaseConnection.Close();
        return kExitFailed;
    }
    const JournalLogResult read = WriteJournalLog(query, log.Fd());
    if (!read.ok) {
        std::fprintf(stderr, "Error, Leyendo el diario de systemd: %s\n", read.error.c_str());
        DatabaseConnection.Close();
        return kExitFailed;
    }
    if (read.entries == 0) {
        // Nothing to read is not a file that fails the Sendmail check: a script that imports
        // the last hour every hour must not fail on a quiet one.
        std::puts("El diario de systemd no tiene entradas de Sendmail en el intervalo pedido.");
        return Import({});
    }
    std::printf("Entradas de Sendmail leídas del diario de systemd: %lld\n", read.entries);
    std::fflush(stdout);
    return Import({log.Path()});
}

}  // namespace

int RunImportCommand(const GlobalOptions& global, const std::vector<std::string>& args) {
    ImportArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            std::fputs(kImportUsage, stdout);
            std::fputs(kImportHelp, stdout);
            return kExitOk;
        }
        if (a == "--journal") {
            if (parsed.journal) {
                return UsageError("--journal aparece más de una vez");
            }
            parsed.journal = true;
            // The next argument is the journal's directory unless it is an option or "-".
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0 && args[i + 1] != "-") {
                parsed.query.directory = args[++i];
            }
            continue;
        }
        bool missing = false;
        if (auto since = OptionValue(args, i, "--since", missing); since || missing) {
            if (missing) {
                return UsageError("falta la fecha tras --since");
            }
            parsed.query.since = std::move(since);
            continue;
        }
        if (auto until = OptionValue(args, i, "--until", missing); until || missing) {
            if (missing) {
                return UsageError("falta la fecha tras --until");
            }
            parsed.query.until = std::move(until);
            continue;
        }
        if (a.rfind("--", 0) == 0) {
            return UsageError("opción desconocida \"" + a + "\"");
        }
        // "-" (standard input) is a path like any other for the import run.
        parsed.files.push_back(a);
    }

    if (parsed.journal && !parsed.files.empty()) {
        return UsageError(
            "no se pueden importar bitácoras y el diario de systemd (--journal) en la misma "
            "orden");
    }
    if (!parsed.journal && (parsed.query.since || parsed.query.until)) {
        return UsageError("--since y --until sólo sirven con --journal");
    }
    if (!parsed.journal && parsed.files.empty()) {
        return UsageError("indique al menos una bitácora a importar, «-» o --journal");
    }
    std::optional<std::uint64_t> since, until;
    if (parsed.query.since && !(since = ParseJournalTime(*parsed.query.since))) {
        return BadDate("--since", *parsed.query.since);
    }
    if (parsed.query.until && !(until = ParseJournalTime(*parsed.query.until))) {
        return BadDate("--until", *parsed.query.until);
    }
    if (since && until && *since > *until) {
        return UsageError("la fecha de --since es posterior a la de --until");
    }

    if (!OpenDatabaseFor(global)) {
        return kExitDatabase;
    }
    return parsed.journal ? ImportJournal(parsed.query) : Import(parsed.files);
}

}  // namespace morvax::cli
