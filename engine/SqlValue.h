#pragma once

// Conversions between QVariant values and SQLite's column and parameter
// values.

#include <QVariant>

struct sqlite3_stmt;

namespace SqlValue {
// The value of one result column.
QVariant read(sqlite3_stmt* stmt, int column);

// Binds value to parameter (1-based); returns SQLite's result code. Texts are
// bound without copying: the value must live until the statement has run.
int bind(sqlite3_stmt* stmt, int parameter, const QVariant& value);
} // namespace SqlValue
