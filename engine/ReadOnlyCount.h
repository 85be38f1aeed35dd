#pragma once

// Counting the rows of a database file that must not be changed, such as a
// package kept in the archive.

#include <QList>
#include <QString>
#include <QStringList>

namespace Dao {

// Opens the file at path read-only (nothing is written to it or beside it)
// and returns how many rows each of tables holds, in the same order. Raises
// the engine's errors: 3024 missing file, 3343 not a database, 3078 missing
// table, 3260 locked.
QList<qint64> CountRowsReadOnly(const QString& path, const QStringList& tables);

} // namespace Dao
