#pragma once

// Binds the values of one row to an INSERT: texts and dates are converted
// into one buffer that is reused from row to row and stays valid until the
// next row is bound, so that SQLite takes them without a copy of its own.

#include <QStringEncoder>
#include <QVariant>
#include <vector>

struct sqlite3_stmt;

class RowBinder
{
public:
    // Binds values[columns[i]] to parameter i + 1; returns SQLite's result code.
    int bind(sqlite3_stmt* stmt, const std::vector<QVariant>& values,
             const std::vector<int>& columns);

private:
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> m_buffer;
};
