// SPDX-License-Identifier: MIT
// A small message database whose reports are known by heart: two local users of
// "ejemplo.cu", a few messages to and from Spain, Mexico and Germany, and helpers to point
// the named queries at the received direction and to read CSV files back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/Database.h"
#include "tests/support/TestFolder.h"

namespace morvax::testing {

inline constexpr std::string_view kTestPassword = "qm48t2vxr9d";

// A temporary folder removed with the object.
using TempFolder = morvax::test::TempFolder;

// Creates the database at `path` with the schema, local domain "ejemplo.cu", the period
// 05/03/2006 00:00:00 – 31/03/2006 23:59:59 in reportdates, and the messages:
//   ana@ejemplo.cu  → juan@correo.es, pedro@mail.mx   1.000 bytes  05/03/2006 10:00:00
//   ana@ejemplo.cu  → jose@correo.es                  2.500 bytes  06/03/2006 11:30:00
//   luis@ejemplo.cu → maria@correo.es             1.234.567 bytes  07/03/2006 09:15:00
//   carlos@empresa.mx → ana@ejemplo.cu                  500 bytes  08/03/2006 08:00:00
//   info@servicio.de → luis@ejemplo.cu, ana@ejemplo.cu  800 bytes  09/03/2006 12:00:00
void CreateKnownDatabase(const std::filesystem::path& path);

// Adds `count` messages from `user`@ejemplo.cu to destino<i>@correo.es, one a minute from
// 10/03/2006 00:00:00, sizes 100, 101, ...
void AddManyMessages(db::Database& database, std::string_view user, int count);

// Rewrites the five named queries with the statements for received messages.
void UseReceivedQueries(db::Database& database);

// Opens the database for writing with the test password.
[[nodiscard]] db::Database OpenForWriting(const std::filesystem::path& path);

// The rows of a CSV file written by the engine (';' separated, quotes undone, BOM dropped).
[[nodiscard]] std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path);

// The text of a PDF through pdftotext -layout; the number of pages through pdfinfo.
[[nodiscard]] std::string PdfText(const std::filesystem::path& path);
[[nodiscard]] int PdfPageCount(const std::filesystem::path& path);

}  // namespace morvax::testing
