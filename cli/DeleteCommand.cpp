// SPDX-License-Identifier: MIT
// morvax-cli delete --from T --to T [--yes]: deletes the messages of a date range and compacts
// the database file, as "Eliminar" on the page "Eliminar mensajes..." does.
#include <unistd.h>

#include <cstdio>

#include "cli/Commands.h"
#include "platform/UserPrompts.h"
#include "store/DatabaseLocation.h"
#include "store/MessageDeletion.h"

namespace morvax::cli {

namespace {

constexpr const char* kDeleteUsage =
    "Uso: morvax-cli [--db FICHERO] delete --from FECHA --to FECHA [--yes]\n"
    "FECHA: \"AAAA-MM-DD HH:MM:SS\"; se eliminan los mensajes de ambos extremos inclusive.\n"
    "--yes: no pregunta antes de eliminar (necesario cuando la entrada no es un terminal).\n";

// Answers the question with Yes (the user gave --yes); everything else is shown as usual.
class ConfirmedPrompts : public UserPrompts {
  public:
    explicit ConfirmedPrompts(UserPrompts& inner) : inner_(inner) {}
    // Only YesNo questions are answered Yes without being shown; any other button set still
    // reaches the wrapped prompts.
    PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                      PromptButtons buttons) override {
        if (buttons == PromptButtons::YesNo) {
            return PromptAnswer::Yes;
        }
        return inner_.Show(text, caption, icon, buttons);
    }

  private:
    UserPrompts& inner_;
};

// Prints the message followed by the usage text on stderr and returns exit code 2.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n%s", message.c_str(), kDeleteUsage);
    return kExitUsage;
}

}  // namespace

int RunDeleteCommand(const GlobalOptions& global, const std::vector<std::string>& args) {
    std::optional<DateTime> from, to;
    bool yes = false;
    // Options may come in any order; a repeated --from or --to keeps the last date given.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kDeleteUsage, stdout);
            return kExitOk;
        }
        if (a == "--yes") {
            yes = true;
            continue;
        }
        if (a != "--from" && a != "--to") {
            return UsageError("argumento inesperado \"" + a + "\"");
        }
        // True when the option is the last argument, so no date follows it.
        if (i + 1 >= args.size()) {
            return UsageError("falta la fecha tras " + a);
        }
        // ++i consumes the date, so the loop does not read it as an argument.
        const DateTime date = DateTime::ParseIso(args[++i]);
        if (!date.IsValid()) {
            return UsageError("fecha no válida \"" + args[i] + "\"");
        }
        (a == "--from" ? from : to) = date;
    }
    if (!from || !to) {
        return UsageError("indique el rango con --from y --to");
    }
    // Without --yes the question is asked on the terminal, so a stdin that is not a terminal is
    // refused before the database is opened, leaving nothing to close.
    if (!yes && ::isatty(STDIN_FILENO) == 0) {
        std::fputs(
            "Error: no se puede preguntar si desea eliminar los mensajes porque la entrada no "
            "es un terminal; añada --yes para confirmarlo.\n",
            stderr);
        return kExitUsage;
    }
    if (!OpenDatabaseFor(global)) {
        return kExitDatabase;
    }
    // confirmed wraps terminal by reference, so terminal is declared first and outlives it.
    StderrPrompts terminal;
    ConfirmedPrompts confirmed(terminal);
    // With --yes, ConfirmedPrompts answers the YesNo confirmation; without it, StderrPrompts asks
    // the user.
    DeleteMessagesModel page(DatabaseConnection,
                             yes ? static_cast<UserPrompts&>(confirmed) : terminal);
    page.range.initial = *from;
    page.range.final = *to;
    const DeletionOutcome outcome = page.RequestDeletion();
    // Read before Close, because it only picks which message is printed below.
    const bool server = DatabaseConnection.IsServer();
    DatabaseConnection.Close();
    // Compacted and NothingInRange exit with 0. Cancelled prints its own line and exits with 1.
    // Refused, DeleteFailed and CompactFailed print nothing here and fall through to exit 1.
    switch (outcome) {
        case DeletionOutcome::Compacted:
            std::puts(server ? "Mensajes eliminados; el servidor reutilizará su espacio (VACUUM)."
                             : "Mensajes eliminados; la base de datos se ha compactado.");
            return kExitOk;
        case DeletionOutcome::NothingInRange:
            std::puts("No hay mensajes en ese rango: no se eliminó nada.");
            return kExitOk;
        case DeletionOutcome::Cancelled:
            std::puts("No se eliminó nada.");
            return kExitFailed;
        case DeletionOutcome::Refused:
        case DeletionOutcome::DeleteFailed:
        case DeletionOutcome::CompactFailed:
            break;
    }
    return kExitFailed;
}

}  // namespace morvax::cli
