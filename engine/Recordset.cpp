#include "engine/DaoEngine.h"

#include "runtime/VariantConvert.h"

#include "engine/DaoErrors.h"
#include "engine/MemberInsert.h"
#include "engine/SqliteConnection.h"

#include <QMap>
#include <limits>
#include <optional>
#include <sqlite3.h>

// A set of a table's rows. Its membership is fixed when it is opened: one
// pass collects the ids of its rows and ends at once, so that no statement
// stays active between calls.
//
// The members are the rows whose id (compared as a number, whatever the
// column's type) was above the mark when the set was opened, in ascending
// order of the ids, and a row is found again by its id whatever SQLite does
// to its rowids meanwhile (a VACUUM renumbers them in a table without an
// INTEGER PRIMARY KEY). A set opened without an id column has no members: it
// is only appended to.

namespace {

// SQLite keeps numbers as numbers in a column of INTEGER, REAL or NUMERIC
// affinity; a TEXT column turns them into texts, an untyped one keeps what it
// is given.
bool NumericAffinity(const char* declaredType)
{
    const QString type = QString::fromUtf8(declaredType ? declaredType : "").toUpper();
    return type.contains(QLatin1String("INT")) ||
           !(type.isEmpty() || type.contains(QLatin1String("CHAR")) ||
             type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")) ||
             type.contains(QLatin1String("BLOB")));
}

// The columns of a table, as SELECT * gives them; 3078 when there is no such
// table.
QStringList ColumnsOf(const std::shared_ptr<Connection>& connection, const QString& table)
{
    Statement all(connection, QStringLiteral("SELECT * FROM %1").arg(quoted(table)));
    QStringList names;
    for (int c = 0; c < sqlite3_column_count(all.handle()); ++c)
        names << QString::fromUtf8(sqlite3_column_name(all.handle(), c));
    return names;
}

// The column of that name (names are not case sensitive); 3265 when there is
// none.
QString ColumnNamed(const QStringList& columns, const QString& name)
{
    for (const QString& column : columns) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    DaoErrors::itemNotFound(name);
}

} // namespace

struct Recordset::Impl : MemberSource
{
    // Once AppendFrom has put the members into a table: the id of the last
    // one that went in.
    std::optional<QVariant> lastCopied;

    std::optional<QMap<QString, QVariant>> pending; // the row being added, by column

    void collect(std::optional<qint64> mark)
    {
        // The column's affinity decides whether SQLite's own comparison with
        // the mark can narrow the search: it compares numbers as numbers only
        // in a column that keeps them as numbers.
        const QString key = quoted(keyColumn);
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(key, quoted(table));
        {
            Statement probe(connection, sql);
            numericKey = NumericAffinity(sqlite3_column_decltype(probe.handle(), 0));
        }
        const bool narrowed = mark && numericKey;
        if (narrowed)
            sql += QStringLiteral(" WHERE %1 > ?1").arg(key);
        Statement keys(connection, sql);
        if (narrowed)
            sqlite3_bind_int64(keys.handle(), 1, *mark);
        while (keys.step()) {
            sqlite3_stmt* stmt = keys.handle();
            const int type = sqlite3_column_type(stmt, 0);
            if (type == SQLITE_INTEGER) {
                const qint64 id = sqlite3_column_int64(stmt, 0);
                if (!mark || id > *mark)
                    members.addInteger(id);
                continue;
            }
            if (mark && type == SQLITE_NULL)
                continue; // Null is not greater than the mark
            const QVariant id = keys.value(0);
            // A number compares with the mark; anything else is kept, to be
            // refused by whoever needs it as a number.
            const std::optional<double> number = ReadNumber(id).number;
            if (mark && number && *number <= double(*mark))
                continue;
            members.addStored(id);
        }
        keys.reset();
        members.finish();
    }
};

Recordset::Recordset(std::shared_ptr<Connection> connection, const QString& table,
                     const QString& idColumn, std::optional<qint64> mark)
    : d(std::make_unique<Impl>())
{
    d->connection = std::move(connection);
    d->table = table;
    d->columns = ColumnsOf(d->connection, table);
    if (idColumn.isEmpty())
        return;
    d->keyColumn = ColumnNamed(d->columns, idColumn);
    d->collect(mark);
}

Recordset::~Recordset() = default;

bool Recordset::Eof() const
{
    return RecordCount() == 0;
}

bool Recordset::Bof() const
{
    return RecordCount() == 0;
}

int Recordset::RecordCount() const
{
    d->connection->ensureOpen();
    return int(std::min<size_t>(d->members.size(), size_t(std::numeric_limits<int>::max())));
}

QVariant Recordset::FirstKeyOutside(qint64 low, qint64 high) const
{
    d->connection->ensureOpen();
    return d->members.firstOutside(low, high);
}

void Recordset::AddNew()
{
    d->connection->ensureOpen();
    d->pending.emplace();
}

void Recordset::Collect(const QString& name, const QVariant& value)
{
    d->connection->ensureOpen();
    const QString column = ColumnNamed(d->columns, name);
    if (!d->pending)
        DaoErrors::updateWithoutAddNew();
    d->pending->insert(column, value);
}

void Recordset::Update()
{
    d->connection->ensureOpen();
    if (!d->pending)
        DaoErrors::updateWithoutAddNew();
    QStringList columns, marks;
    for (auto it = d->pending->cbegin(); it != d->pending->cend(); ++it) {
        columns << quoted(it.key());
        marks << QStringLiteral("?");
    }
    QString sql = QStringLiteral("INSERT INTO ") + quoted(d->table);
    sql += columns.isEmpty()
               ? QStringLiteral(" DEFAULT VALUES")
               : QStringLiteral(" (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u','));
    Statement insert(d->connection, sql);
    int parameter = 0;
    for (const QVariant& value : std::as_const(*d->pending))
        insert.bind(++parameter, value);
    insert.step();
    insert.reset();
    d->pending.reset();
}

qint64 Recordset::AppendFrom(Recordset& source, const QList<ColumnCopy>& columns,
                             const std::function<void(qint64)>& onRow)
{
    const InsertedMembers inserted =
        InsertMembers(d->connection, d->table, *source.d, columns, onRow);
    source.d->lastCopied = inserted.lastKey;
    return inserted.appended;
}

QVariant Recordset::LastMemberKey() const
{
    d->connection->ensureOpen();
    if (d->lastCopied)
        return *d->lastCopied;
    return d->members.empty() ? QVariant() : d->members.key(d->members.size() - 1);
}

QVariantList Database::NewestRow(const QString& table, const QString& idColumn,
                                 const QStringList& columns)
{
    const QStringList names = ColumnsOf(m_connection, table);
    QStringList selected{quoted(ColumnNamed(names, idColumn))};
    for (const QString& column : columns)
        selected << quoted(ColumnNamed(names, column));
    Statement rows(m_connection,
                   QStringLiteral("SELECT %1 FROM %2").arg(selected.join(u','), quoted(table)));
    // The ids in the order of a set's members: whole numbers by value, any
    // other id after them; the last one met wins.
    QVariantList newest;
    bool found = false;
    std::optional<qint64> greatest; // the newest id, when it is a whole number
    while (rows.step()) {
        const std::optional<qint64> id = ReadNumber(rows.value(0)).whole;
        if (found && greatest && id && *id < *greatest)
            continue;
        if (found && !greatest && id)
            continue;
        found = true;
        greatest = id;
        newest.clear();
        for (int c = 1; c < selected.size(); ++c)
            newest << rows.value(c);
    }
    rows.reset();
    return newest;
}
