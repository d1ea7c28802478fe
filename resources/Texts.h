// SPDX-License-Identifier: MIT
// The Spanish texts the user reads, exactly as the program shows them (blanks and line feeds
// included). Window captions and control texts join them as the windows arrive.
#pragma once

#include <string_view>

namespace morvax::texts {

// Captions
inline constexpr std::string_view kMorvax = "MORVAX";

// Database
inline constexpr std::string_view kDatabaseAccessError = "Error, Accediendo a la Base de Datos";

// Import
inline constexpr std::string_view kImportOpenError = "Error, Abriendo archivo para importar datos";
// Starts with "Error, " like kImportOpenError; the two differ only in the verb, Leyendo against
// Abriendo.
inline constexpr std::string_view kImportReadError = "Error, Leyendo archivo para importar datos";
// The line feed splits the message in two, and the blanks on each side of it stay in the text: the
// first line ends with a blank and the second starts with one.
inline constexpr std::string_view kNotSendmailLog =
    "Error, El fichero seleccionado no parece \n corresponder al formato de Sendmail";
// Ends with a colon and a blank, so text placed right after it stays apart; kImportingIdleCaption
// ends with three dots instead.
inline constexpr std::string_view kImportingCaption = "Importando bitácora: ";
inline constexpr std::string_view kImportingIdleCaption = "Importando bitácora ...";
// This label and the five after it each end with a colon and no blank, and each shares its name
// with a control id in ids.
inline constexpr std::string_view kLinesProcessed = "Líneas procesadas:";
inline constexpr std::string_view kTotalLines = "Total de líneas:";
inline constexpr std::string_view kNewMessages = "Mensajes nuevos:";
inline constexpr std::string_view kRepeatedMessages = "Mensajes repetidos:";
inline constexpr std::string_view kTotalNewMessages = "Total de mensajes nuevos:";
inline constexpr std::string_view kTotalRepeatedMessages = "Total de mensajes repetidos:";
// The file summary's notes, shown only when not zero.
inline constexpr std::string_view kUnreadableHeaderLines =
    "Líneas de Sendmail con una cabecera no reconocida:";
// Ends with a colon like kUnreadableHeaderLines, the other note of the file summary.
inline constexpr std::string_view kUndatedMessages = "Mensajes nuevos sin fecha:";
// A database failure that ends the import run.
inline constexpr std::string_view kImportStoppedAt = "La importación se detuvo en";
// Ends with a colon, while kImportStoppedAt before it ends with neither colon nor blank.
inline constexpr std::string_view kMessagesNotStored = "Mensajes no guardados:";
// A whole sentence closed by a period, unlike the colon-ended notes before it.
inline constexpr std::string_view kNothingReadNote =
    "Ninguna línea de Sendmail de esta bitácora tiene una cabecera reconocida: no se leyó.";

// Report requests
inline constexpr std::string_view kDateOrderError =
    "Error: La Fecha inicial es mayor que la Fecha final";
// "destino / origen" names both directions in one text, so it fits a request on sent or on
// received messages.
inline constexpr std::string_view kNoTargetDomain =
    "No ha seleccionado ningún dominio de destino / origen";
// Same shape as kNoTargetDomain and kNoCountrySelected: "No ha seleccionado ningún" and then what
// is missing.
inline constexpr std::string_view kNoUserSelected = "No ha seleccionado ningún usuario";
// A country list with every item unchecked has no country to report on.
inline constexpr std::string_view kNoCountrySelected = "No ha seleccionado ningún país";
// Each Sent text in this group has a Received twin with one word swapped: destino for origen,
// enviados for recibidos, hacia for desde.
inline constexpr std::string_view kTargetDomainsSent = "Dominios de destino";
inline constexpr std::string_view kTargetDomainsReceived = "Dominios de origen";
inline constexpr std::string_view kTargetCountriesSent = "Paises de destino";
inline constexpr std::string_view kTargetCountriesReceived = "Paises de origen";
inline constexpr std::string_view kTitleDomainsSent =
    "Mensajes enviados por los usuarios de los dominios locales hacia distintos dominios";
inline constexpr std::string_view kTitleDomainsReceived =
    "Mensajes recibidos por los usuarios de los dominios locales desde distintos dominios";
inline constexpr std::string_view kTitleCountriesSent =
    "Mensajes enviados por los usuarios de los dominios locales hacia distintos paises";
inline constexpr std::string_view kTitleCountriesReceived =
    "Mensajes recibidos por los usuarios de los dominios locales desde distintos paises";
inline constexpr std::string_view kTitleUsersSent =
    "Mensajes enviados por los usuarios de los dominios locales";
inline constexpr std::string_view kTitleUsersReceived =
    "Mensajes recibidos por los usuarios de los dominios locales";
// ShowInternationalDomains passes it as the title, and CReportViewer::ShowReport hands it to the
// engine as the caption of the report window.
inline constexpr std::string_view kTitleInternationalDomains =
    "Listado de dominios definidos internacionalmente";
// Items of the size threshold list of "Mensajes por usuarios...", in list order.
inline constexpr std::string_view kSizeAll = "<Todos los mensajes>";
// The leading blank gives " 10 KBytes" and " 50 KBytes" the same ten characters as "100 KBytes"
// and "500 KBytes".
inline constexpr std::string_view kSize10K = " 10 KBytes";
inline constexpr std::string_view kSize50K = " 50 KBytes";
inline constexpr std::string_view kSize100K = "100 KBytes";
inline constexpr std::string_view kSize500K = "500 KBytes";
// "1 Megabyte" is ten characters too; "2 Megabytes" takes the plural and has eleven.
inline constexpr std::string_view kSize1M = "1 Megabyte";
inline constexpr std::string_view kSize2M = "2 Megabytes";

// Message deletion
inline constexpr std::string_view kConfirmDeletion =
    "Está seguro que desea proceder a eliminar los mensajes";
// The line feed puts "Después de eliminar mensajes" on a line of its own under the error.
inline constexpr std::string_view kCompactionError =
    "Error, Abriendo la Base de Datos\nDespués de eliminar mensajes";

// Report viewer and print engine
inline constexpr std::string_view kReportOpenError = "Error abriendo reporte";
// CReportViewer::ShowReport tells this when startJob returns 0 for a job already opened;
// kReportOpenError covers a database path or password too long for the engine's blocks and a
// report the engine will not open.
inline constexpr std::string_view kReportShowError = "Error mostrando reporte";
// A bare file name: CReportViewer::ShowReport joins it to ProgramFolder(), so the working
// directory plays no part.
inline constexpr std::string_view kInternationalDomainsReport = "dominios.rpt";
inline constexpr std::string_view kNoMessagesInPeriod =
    "No hay mensajes en el período seleccionado";
// The blanks belong to the texts: with two dates A and B they give "Desde A hasta B" with nothing
// more to add.
inline constexpr std::string_view kPeriodFrom = "Desde ";
inline constexpr std::string_view kPeriodTo = " hasta ";
// Ends with a blank, like kPage, so a value can follow directly.
inline constexpr std::string_view kPrintedOn = "Impreso el ";
// With kPageOf, page 3 of 7 reads "Página 3 de 7"; " de " carries a blank on each side.
inline constexpr std::string_view kPage = "Página ";
inline constexpr std::string_view kPageOf = " de ";
// Starts with a blank and includes its parentheses, so appending it needs no separator.
inline constexpr std::string_view kContinued = " (continuación)";
// Button and label texts grouped with the report viewer; kReportClose has the same text as kClose.
inline constexpr std::string_view kReportPrint = "Imprimir";
inline constexpr std::string_view kReportExportPdf = "Exportar PDF";
inline constexpr std::string_view kReportExportCsv = "Exportar CSV";
inline constexpr std::string_view kReportClose = "Cerrar";
inline constexpr std::string_view kReportPreviousPage = "Anterior";
inline constexpr std::string_view kReportNextPage = "Siguiente";
inline constexpr std::string_view kReportZoom = "Zoom:";
inline constexpr std::string_view kReportFitWidth = "Ancho de página";
inline constexpr std::string_view kReportFitPage = "Página completa";
inline constexpr std::string_view kReportGroups = "Grupos";
// Each filter is a description and a pattern split by "|".
inline constexpr std::string_view kReportPdfFiles = "Documentos PDF (*.pdf)|*.pdf";
inline constexpr std::string_view kReportCsvFiles = "Datos CSV (*.csv)|*.csv";
inline constexpr std::string_view kReportExportFailed = "No se pudo guardar el archivo";
// Ends with the single ellipsis character, where the menu and header texts write three dots.
inline constexpr std::string_view kPreparingReport = "Preparando el reporte…";

// Main window, menu 129 and the page headers
inline constexpr std::string_view kMainTitlePrefix = "MORVAX - Bitácoras ";
// Follows kMainTitlePrefix, whose trailing blank keeps the two apart: together they read "MORVAX -
// Bitácoras SENDMAIL".
inline constexpr std::string_view kMainTitleSuffix = "SENDMAIL";
// In menu texts "&" marks the letter that serves as the item's key; the top menus use B, R and A,
// and the items of this menu use I, D, E, B and S, all different.
inline constexpr std::string_view kMenuLog = "&Bitácora";
inline constexpr std::string_view kMenuImport = "&Importar bitácoras...";
inline constexpr std::string_view kMenuLocalDomains = "&Definir dominios locales...";
inline constexpr std::string_view kMenuDeleteMessages = "&Eliminar mensajes...";
inline constexpr std::string_view kMenuDatabase = "&Base de datos...";
inline constexpr std::string_view kMenuExit = "&Salir";
inline constexpr std::string_view kMenuReports = "&Reportes";
inline constexpr std::string_view kMenuUserReport = "Mensajes por &usuarios...";
// The marked letters of the Reportes items run u, s, a, d, p and L, so no two items of that menu
// share a key.
inline constexpr std::string_view kMenuUserDomainReport = "Mensajes de u&suarios por dominios...";
inline constexpr std::string_view kMenuUserCountryReport = "Mensajes de usu&arios por paises...";
inline constexpr std::string_view kMenuDomainReport = "Mensajes por &dominios...";
inline constexpr std::string_view kMenuCountryReport = "Mensajes por &paises...";
inline constexpr std::string_view kMenuInternationalDomains =
    "&Listado de dominios internacionales";
inline constexpr std::string_view kMenuHelp = "&Ayuda";
inline constexpr std::string_view kMenuHelpContents = "&Contenido";
inline constexpr std::string_view kMenuAbout = "Acerca &de...";
// The page headers carry the menu wording with no "&".
inline constexpr std::string_view kHeaderImport = "Importar bitácoras...";
inline constexpr std::string_view kHeaderLocalDomains = "Definir dominios locales ...";
inline constexpr std::string_view kHeaderDeleteMessages = "Eliminar mensajes...";
inline constexpr std::string_view kHeaderDatabase = "Base de datos...";
inline constexpr std::string_view kHeaderUserReport = "Mensajes por usuarios...";
inline constexpr std::string_view kHeaderDomainReport = "Mensajes por dominios...";
inline constexpr std::string_view kHeaderCountryReport = "Mensajes por paises...";
inline constexpr std::string_view kHeaderUserDomainReport = "Mensajes de usuarios por dominios...";
inline constexpr std::string_view kHeaderUserCountryReport = "Mensajes de usuarios por paises...";
inline constexpr std::string_view kHeaderAbout = "Acerca de...";
// Starts with a blank, and a blank follows each line feed, so every line of the message opens with
// one; it also ends with a blank.
inline constexpr std::string_view kStartupOpenError =
    " Error, Abriendo Base de Datos.\n Revise si la base de datos se encuentra en la ubicación "
    "especificada o\n Si tiene los permisos necesarios para acceder a ella ";
// The face every page header asks for; where it is not installed the system's fallback shows.
inline constexpr std::string_view kHeaderFontFace = "Microsoft Sans Serif";

// Buttons shared by the pages
inline constexpr std::string_view kClose = "Cerrar";
// kAdd and kRemove are the words that the comments of ids::kAddButton and ids::kRemoveButton name.
inline constexpr std::string_view kAdd = "Adicionar";
inline constexpr std::string_view kRemove = "Eliminar";
inline constexpr std::string_view kAccept = "Aceptar";
// Titles of the standard file dialogs.
inline constexpr std::string_view kOpenFileTitle = "Abrir";
inline constexpr std::string_view kSaveFileTitle = "Guardar como";

// Help
inline constexpr std::string_view kHelpTopic = "MORVAX.chm::/morvax.htm";
inline constexpr std::string_view kHelpWindowTitle = "MORVAX - Ayuda";
// Ends with a line feed, so whatever is appended after it starts on a new line.
inline constexpr std::string_view kHelpMissing = "No se encuentra el archivo de ayuda:\n";

// Picture loader (English, each ending with a tab)
inline constexpr std::string_view kPictureErrorCaption = "CPicture Error";
// The messages shown under kPictureErrorCaption, each keeping its trailing tab.
inline constexpr std::string_view kPictureNotFound = "FindResource() Failed\t";
inline constexpr std::string_view kPictureNoMemory = "Can not allocate enough memory\t";
inline constexpr std::string_view kPictureNoDecoder = "IPicture interface is not supported\t";

// About page
inline constexpr std::string_view kProductName = "MORVAX\nAnálisis de bitácoras SENDMAIL";
// Three lines split by line feeds; the last line is cut across two adjacent literals, which the
// compiler joins into one text.
inline constexpr std::string_view kVersionLines =
    "Versión 3.2\nEstadísticas del tráfico de correo electrónico\n© Vornakitema. Todos los "
    "derechos reservados.";
// Five lines split by line feeds, again written as two adjacent literals joined into one text.
inline constexpr std::string_view kSupportContact =
    "Soporte técnico\nVornakitema, departamento de soporte\nCorreo: soporte@vornakitema.example\n"
    "Web: https://vornakitema.example/soporte\nDe lunes a viernes, de 8:30 a 17:00";

// Database page
inline constexpr std::string_view kDatabaseExplanation =
    "El archivo que contiene la base de datos se nombra \"MORVAX.MDB\" y de manera "
    "predeterminada se encuentra ubicado en la misma carpeta donde está instalada la aplicación "
    "MORVAX.";
inline constexpr std::string_view kDatabaseLocationGroup = "Ubicación de la base de datos";
// kChangeLocation and kMakeCopy share their names with control ids in ids, in a separate
// namespace.
inline constexpr std::string_view kChangeLocation = "Cambiar ubicación de la base de datos";
inline constexpr std::string_view kMakeCopy = "Hacer copia de la base de datos";
// A filter in the "description|pattern" form, closed by "||".
inline constexpr std::string_view kDatabaseFilter = "Base de datos (*.mdb)|*.mdb||";
// Given without a dot, the form that a file dialog takes as its default extension.
inline constexpr std::string_view kDatabaseExtension = "mdb";
// The line feed puts the second sentence, which says the current database will be opened again, on
// its own line; kReopenCurrentError reads as the failure of that reopening.
inline constexpr std::string_view kNewDatabaseOpenError =
    "Error, Abriendo la nueva Base de Datos. \nSe abrirá nuevamente la base de datos actual";
inline constexpr std::string_view kReopenCurrentError =
    "Error, Abriendo nuevamente la Base de Datos actual";
// The failure of the copy itself; kReopenAfterCopyError is the failure to open the database again
// once the copy is made.
inline constexpr std::string_view kCopyError = "Error, Creando copia de la Base de Datos";
// A shared database lives on its server, not in a file of this computer.
inline constexpr std::string_view kServerCopyRefused =
    "La base de datos está en un servidor PostgreSQL y no se puede copiar como un fichero.\n"
    "Haga sus copias con las herramientas del servidor (pg_dump).";
inline constexpr std::string_view kReopenAfterCopyError =
    "Error, Abriendo nuevamente la Base de Datos después de realizar la copia";

// Local domains page
inline constexpr std::string_view kLocalDomainsGroup = "Listado de dominios locales";

// Deletion page
inline constexpr std::string_view kDeletionExplanation =
    "Todos los mensajes comprendidos en el siguiente rango de  fecha serán eliminados de la base "
    "de datos";
// The two leading blanks are part of both labels, as in kLargerThanLabel.
inline constexpr std::string_view kInitialDateLabel = "  Fecha inicial";
inline constexpr std::string_view kFinalDateLabel = "  Fecha final";

// Import page
inline constexpr std::string_view kImportListGroup = "Listado de bitácoras a importar";
inline constexpr std::string_view kImportButton = "Importar";
// "*.*" matches every file name, so a log of any extension can be picked.
inline constexpr std::string_view kLogFilter = "Bitácoras (*.*)|*.*||";
// While a run goes on the page cannot be replaced nor the program ended; these say why.
inline constexpr std::string_view kImportBusyNote =
    "Importación en curso: espere a que termine para cambiar de página o salir.";
inline constexpr std::string_view kImportPageHeldNote =
    "Importación en curso: la página elegida se mostrará al terminar.";
inline constexpr std::string_view kImportExitHeldNote =
    "Importación en curso: el programa se cerrará al terminar.";

// Report pages
inline constexpr std::string_view kSentMessages = "Mensajes enviados";
// kSentMessages and kReceivedMessages are the words that ids gives for kSentRadio and
// kReceivedRadio, and kAnyDomain matches the comment of ids::kAnyDomain.
inline constexpr std::string_view kReceivedMessages = "Mensajes recibidos";
inline constexpr std::string_view kAnyDomain = "Cualquiera";
// One pair of texts for the mark buttons, although ids gives those buttons different numbers on
// different pages.
inline constexpr std::string_view kMarkAll = "Marcar todos";
inline constexpr std::string_view kUnmarkAll = "Desmarcar todos";
inline constexpr std::string_view kGetMessages = "Obtener mensajes";
inline constexpr std::string_view kLocalUsersGroup = "Usuarios de los dominios locales";
// Two leading blanks, like the date labels of the deletion page.
inline constexpr std::string_view kLargerThanLabel = "  Mensajes mayores que";

}  // namespace morvax::texts
