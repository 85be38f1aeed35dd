#pragma once

// Conversions between QVariant values and SQLite's column and parameter
// values.

#include <QVariant>

struct sqlite3_stmt;

namespace SqlValue {
// True when a declared column type names a date or a time.
bool isDateType(const char* declaredType);

// The value of one result column. Texts of the form "YYYY-MM-DD[ HH:MM[:SS[.fff]]]"
// come back as QDateTime (UTC, the stored fields unchanged) when dateColumn is set.
QVariant read(sqlite3_stmt* stmt, int column, bool dateColumn);

// Binds value to parameter (1-based); returns SQLite's result code. Texts are
// bound without copying: the value must live until the statement has run.
int bind(sqlite3_stmt* stmt, int parameter, const QVariant& value);

// SQLite's own date text "YYYY-MM-DD HH:MM:SS" (the fields as held, no zone conversion).
QByteArray dateText(const QDateTime& value);
} // namespace SqlValue
