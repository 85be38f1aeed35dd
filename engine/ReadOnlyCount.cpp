#include "engine/ReadOnlyCount.h"

#include "engine/SqliteConnection.h"

#include <sqlite3.h>

namespace Dao {

QList<qint64> CountRowsReadOnly(const QString& path, const QStringList& tables)
{
    const auto connection = Connection::open(path, /*readOnly=*/true);
    QList<qint64> counts;
    for (const QString& table : tables) {
        Statement count(connection, QStringLiteral("SELECT count(*) FROM ") + quoted(table));
        count.step();
        counts << sqlite3_column_int64(count.handle(), 0);
    }
    connection->close();
    return counts;
}

} // namespace Dao
