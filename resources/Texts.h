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
inline constexpr std::string_view kImportReadError = "Error, Leyendo archivo para importar datos";
inline constexpr std::string_view kNotSendmailLog =
    "Error, El fichero seleccionado no parece \n corresponder al formato de Sendmail";
inline constexpr std::string_view kImportingCaption = "Importando bitácora: ";
inline constexpr std::string_view kImportingIdleCaption = "Importando bitácora ...";
inline constexpr std::string_view kLinesProcessed = "Líneas procesadas:";
inline constexpr std::string_view kTotalLines = "Total de líneas:";
inline constexpr std::string_view kNewMessages = "Mensajes nuevos:";
inline constexpr std::string_view kRepeatedMessages = "Mensajes repetidos:";
inline constexpr std::string_view kTotalNewMessages = "Total de mensajes nuevos:";
inline constexpr std::string_view kTotalRepeatedMessages = "Total de mensajes repetidos:";

// Report requests
inline constexpr std::string_view kDateOrderError =
    "Error: La Fecha inicial es mayor que la Fecha final";
inline constexpr std::string_view kNoTargetDomain =
    "No ha seleccionado ningún dominio de destino / origen";
inline constexpr std::string_view kNoUserSelected = "No ha seleccionado ningún usuario";
// A country list with every item unchecked has no country to report on.
inline constexpr std::string_view kNoCountrySelected = "No ha seleccionado ningún país";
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
inline constexpr std::string_view kTitleInternationalDomains =
    "Listado de dominios definidos internacionalmente";
// Items of the size threshold list of "Mensajes por usuarios...", in list order.
inline constexpr std::string_view kSizeAll = "<Todos los mensajes>";
inline constexpr std::string_view kSize10K = " 10 KBytes";
inline constexpr std::string_view kSize50K = " 50 KBytes";
inline constexpr std::string_view kSize100K = "100 KBytes";
inline constexpr std::string_view kSize500K = "500 KBytes";
inline constexpr std::string_view kSize1M = "1 Megabyte";
inline constexpr std::string_view kSize2M = "2 Megabytes";

// Message deletion
inline constexpr std::string_view kConfirmDeletion =
    "Está seguro que desea proceder a eliminar los mensajes";
inline constexpr std::string_view kCompactionError =
    "Error, Abriendo la Base de Datos\nDespués de eliminar mensajes";

// Report viewer and print engine
inline constexpr std::string_view kReportOpenError = "Error abriendo reporte";
inline constexpr std::string_view kReportShowError = "Error mostrando reporte";
inline constexpr std::string_view kInternationalDomainsReport = "dominios.rpt";
inline constexpr std::string_view kNoMessagesInPeriod = "No hay mensajes en el período seleccionado";
inline constexpr std::string_view kPeriodFrom = "Desde ";
inline constexpr std::string_view kPeriodTo = " hasta ";
inline constexpr std::string_view kPrintedOn = "Impreso el ";
inline constexpr std::string_view kPage = "Página ";
inline constexpr std::string_view kPageOf = " de ";
inline constexpr std::string_view kContinued = " (continuación)";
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
inline constexpr std::string_view kReportPdfFiles = "Documentos PDF (*.pdf)|*.pdf";
inline constexpr std::string_view kReportCsvFiles = "Datos CSV (*.csv)|*.csv";
inline constexpr std::string_view kReportExportFailed = "No se pudo guardar el archivo";

}  // namespace morvax::texts
