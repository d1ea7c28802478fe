// SPDX-License-Identifier: MIT
// Proposing, checking and writing date ranges.
#include "store/DateRange.h"

#include <cmath>

#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/jet/JetDialect.h"
#include "platform/UserPrompts.h"
#include "resources/Texts.h"

namespace morvax {

std::string DateLiteral(const DateTime& value) {
    std::string literal = "#";
    literal += value.Format();
    literal += '#';
    return literal;
}

DateTime CombineDateAndTime(const DateTime& datePart, const DateTime& timePart) {
    if (!datePart.IsValid() || !timePart.IsValid()) {
        return {};
    }
    return DateTime::FromParts(datePart.Year(), datePart.Month(), datePart.Day(), timePart.Hour(),
                               timePart.Minute(), timePart.Second());
}

DateTime DateTimeFromField(const db::Variant& value) {
    if (const auto* date = std::get_if<DateTime>(&value)) {
        return *date;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return DateTime::FromDateValue(*number);
    }
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        return DateTime::FromDateValue(*integer);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (auto dateValue = db::ParseJetDate(*text)) {
            return DateTime::FromDateValue(*dateValue);
        }
    }
    return {};
}

namespace {

// The first and last dated rows of kMessageDatesSql. Reading them from the ends of an index
// keeps the proposal instant on a large database, where walking every date would not be.
// Messages stored without a date (their stamp named no real day) sort first there; a range
// cannot start at them, so the proposal is that of the dated messages.
constexpr std::string_view kEarliestDateSql =
    "SELECT TOP 1 date FROM [emails] WHERE date IS NOT NULL ORDER BY date";
constexpr std::string_view kLatestDateSql = "SELECT TOP 1 date FROM [emails] ORDER BY date DESC";

}  // namespace

DateRange ReadMessageDateRange(db::Database& db, UserPrompts& prompts,
                               std::string_view errorCaption) {
    DateRange range;
    try {
        db::Recordset dates = db::Recordset::OpenQuery(db, kEarliestDateSql);
        if (dates.RecordCount() != 0) {
            dates.MoveFirst();
            range.initial = DateTimeFromField(dates.GetField("date"));
            dates.Close();
            db::Recordset latest = db::Recordset::OpenQuery(db, kLatestDateSql);
            latest.MoveFirst();
            range.final = DateTimeFromField(latest.GetField("date"));
            return range;
        }
    } catch (const db::DbError&) {
        prompts.Show(texts::kDatabaseAccessError, errorCaption, PromptIcon::Error);
    }
    range.initial = range.final = DateTime::Now();
    return range;
}

}  // namespace morvax
