#include "engine/DaoEngine.h"

#include "runtime/AppError.h"
#include "runtime/VariantConvert.h"

#include "engine/DaoErrors.h"
#include "engine/MemberInsert.h"
#include "engine/MemberKeys.h"
#include "engine/SqlValue.h"
#include "engine/SqliteConnection.h"

#include <QHash>
#include <QScopeGuard>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <vector>

// A set of a table's rows. Its membership is fixed when it is opened: one
// pass collects the ids of its rows and ends at once, so that no statement
// stays active between calls. A row is read by its id when it is asked for.
//
// The members are the rows whose id (compared as a number, whatever the
// column's type) was above the mark when the set was opened, in ascending
// order of the ids, and a row is found again by its id whatever SQLite does
// to its rowids meanwhile (a VACUUM renumbers them in a table without an
// INTEGER PRIMARY KEY). A set opened without an id column has no members: it
// is only appended to.
//
// A row appended with AddNew/Update does not join the membership, as it would
// not in a set opened before it was added.

namespace {

// SQLite keeps numbers as numbers in a column of INTEGER, REAL or NUMERIC
// affinity; a TEXT column turns them into texts, an untyped one keeps what it
// is given.
bool NumericAffinity(const char* declaredType)
{
    const QString type = QString::fromUtf8(declaredType ? declaredType : "").toUpper();
    if (type.contains(QLatin1String("INT")))
        return true;
    if (type.isEmpty() || type.contains(QLatin1String("CHAR")) ||
        type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")) ||
        type.contains(QLatin1String("BLOB")))
        return false;
    return true;
}

// An id as stored, for an id that is not an integer.
QVariant StoredKey(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default:
        return {};
    }
}

} // namespace

struct Recordset::Impl
{
    std::shared_ptr<Connection> connection;
    QString table;          // the table's name, unquoted
    QString relation;       // the table in SQL
    QString keyColumn;      // the id column, unquoted; empty for a set only appended to
    QString key;            // the id column in SQL
    bool numericKey = true; // the id column keeps numbers as numbers

    QStringList names;
    QHash<QString, int> index;
    std::vector<char> dateColumn;

    MemberKeys members;
    size_t pos = 0; // current member; members.size() at EOF

    std::unique_ptr<Statement> byInteger; // one row by an integer id
    std::unique_ptr<Statement> byStored;  // one row by an id stored otherwise
    QVariant boundKey;                    // bound to byStored while it runs
    std::vector<QVariant> row;            // the row read by its id
    size_t rowPos = SIZE_MAX;

    bool appended = false; // AppendFrom has put the members into a table
    QVariant lastCopied;   // the id of the last one that went in

    bool adding = false;
    std::vector<QVariant> pending;
    std::vector<char> assigned;

    std::unique_ptr<Statement> rowStatement(const QString& comparison) const
    {
        return std::make_unique<Statement>(
            connection, QStringLiteral("SELECT * FROM %1 WHERE %2 %3 ?1 LIMIT 1 OFFSET ?2")
                            .arg(relation, key, comparison));
    }

    void collect(std::optional<qint64> mark)
    {
        // The column's affinity decides whether SQLite's own comparison with
        // the mark can narrow the search: it compares numbers as numbers only
        // in a column that keeps them as numbers.
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(key, relation);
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
            const QVariant id = StoredKey(stmt, 0);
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

    // Reads member pos by its id into row.
    void loadRow()
    {
        if (rowPos == pos)
            return;
        Statement* lookup = nullptr;
        if (members.isStored(pos)) {
            if (!byStored)
                byStored = rowStatement(QStringLiteral("IS"));
            lookup = byStored.get();
            boundKey = members.key(pos);
            const int rc = SqlValue::bind(lookup->handle(), 1, boundKey);
            if (rc != SQLITE_OK)
                connection->raise(rc);
        } else {
            if (!byInteger)
                byInteger = rowStatement(QStringLiteral("="));
            lookup = byInteger.get();
            sqlite3_bind_int64(lookup->handle(), 1, members.integer(pos));
        }
        sqlite3_bind_int64(lookup->handle(), 2, members.occurrence(pos));
        const auto reset = qScopeGuard([lookup] { lookup->reset(); });
        if (!lookup->step())
            DaoErrors::recordDeleted();
        row.resize(names.size());
        for (int c = 0; c < names.size(); ++c)
            row[c] = SqlValue::read(lookup->handle(), c, dateColumn[c]);
        rowPos = pos;
    }
};

Recordset::Recordset(std::shared_ptr<Connection> connection, const QString& table,
                     const QString& idColumn, std::optional<qint64> mark)
    : d(std::make_unique<Impl>())
{
    d->connection = std::move(connection);
    d->connection->ensureOpen();
    d->table = table;
    d->relation = quoted(table);
    {
        // The columns, as a row read by its id gives them.
        Statement columns(d->connection, QStringLiteral("SELECT * FROM %1").arg(d->relation));
        sqlite3_stmt* stmt = columns.handle();
        const int count = sqlite3_column_count(stmt);
        d->dateColumn.resize(count);
        for (int c = 0; c < count; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            d->names << name;
            if (!d->index.contains(name))
                d->index.insert(name, c);
            d->dateColumn[c] = SqlValue::isDateType(sqlite3_column_decltype(stmt, c));
        }
    }
    if (idColumn.isEmpty())
        return;
    d->keyColumn = d->names[columnIndex(idColumn)];
    d->key = quoted(d->keyColumn);
    d->collect(mark);
}

Recordset::~Recordset() = default;

bool Recordset::Eof() const
{
    d->connection->ensureOpen();
    return d->pos >= d->members.size();
}

bool Recordset::Bof() const
{
    d->connection->ensureOpen();
    return d->members.empty();
}

void Recordset::MoveFirst()
{
    d->connection->ensureOpen();
    if (d->members.empty())
        DaoErrors::noCurrentRecord();
    d->adding = false;
    d->pos = 0;
}

void Recordset::MoveLast()
{
    d->connection->ensureOpen();
    if (d->members.empty())
        DaoErrors::noCurrentRecord();
    d->adding = false;
    d->pos = d->members.size() - 1;
}

void Recordset::MoveNext()
{
    d->connection->ensureOpen();
    if (d->pos >= d->members.size())
        DaoErrors::noCurrentRecord();
    d->adding = false;
    ++d->pos;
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

Field Recordset::Fields(const QString& name)
{
    return Field(this, columnIndex(name));
}

QVariant Recordset::Value(const QString& name)
{
    return columnValue(columnIndex(name));
}

void Recordset::AddNew()
{
    d->connection->ensureOpen();
    d->adding = true;
    d->pending.assign(d->names.size(), QVariant());
    d->assigned.assign(d->names.size(), 0);
}

void Recordset::Collect(const QString& name, const QVariant& value)
{
    setColumnValue(columnIndex(name), value);
}

void Recordset::Update()
{
    d->connection->ensureOpen();
    if (!d->adding)
        DaoErrors::updateWithoutAddNew();
    QStringList columns, marks;
    std::vector<int> assigned;
    for (int c = 0; c < int(d->assigned.size()); ++c) {
        if (d->assigned[c]) {
            assigned.push_back(c);
            columns << quoted(d->names[c]);
            marks << QStringLiteral("?");
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + quoted(d->table);
    sql += assigned.empty()
               ? QStringLiteral(" DEFAULT VALUES")
               : QStringLiteral(" (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u','));
    Statement insert(d->connection, sql);
    for (size_t i = 0; i < assigned.size(); ++i) {
        const int rc = SqlValue::bind(insert.handle(), int(i) + 1, d->pending[assigned[i]]);
        if (rc != SQLITE_OK)
            d->connection->raise(rc);
    }
    insert.step();
    insert.reset();
    d->adding = false;
    d->pending.clear();
}

qint64 Recordset::AppendFrom(Recordset& source, const QList<ColumnCopy>& columns,
                             const std::function<void(qint64)>& onRow)
{
    d->connection->ensureOpen();
    Impl& from = *source.d;
    from.connection->ensureOpen();
    // Left as after a walk.
    from.adding = false;
    from.pos = from.members.size();
    const MemberSource members{from.connection, from.relation,   from.table,  from.key,
                               from.keyColumn,  from.numericKey, from.members};
    const InsertedMembers inserted =
        InsertMembers(d->connection, d->table, members, columns, onRow);
    from.lastCopied = inserted.lastKey;
    from.appended = true;
    return inserted.appended;
}

QVariant Recordset::LastMemberKey() const
{
    d->connection->ensureOpen();
    if (d->appended)
        return d->lastCopied;
    return d->members.empty() ? QVariant() : d->members.key(d->members.size() - 1);
}

QString Recordset::ColumnName(int column) const
{
    if (column < 0 || column >= d->names.size())
        DaoErrors::itemNotFound(QString::number(column));
    return d->names[column];
}

int Recordset::columnIndex(const QString& name) const
{
    d->connection->ensureOpen();
    const auto it = d->index.constFind(name);
    if (it != d->index.constEnd())
        return it.value();
    // Column names are not case sensitive.
    for (int c = 0; c < d->names.size(); ++c) {
        if (d->names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    DaoErrors::itemNotFound(name);
}

QVariant Recordset::columnValue(int column)
{
    d->connection->ensureOpen();
    if (d->adding)
        return d->pending[column];
    d->connection->ensureOpen();
    if (d->pos >= d->members.size())
        DaoErrors::noCurrentRecord();
    d->loadRow();
    return d->row[column];
}

void Recordset::setColumnValue(int column, const QVariant& value)
{
    d->connection->ensureOpen();
    if (!d->adding)
        DaoErrors::updateWithoutAddNew();
    d->pending[column] = value;
    d->assigned[column] = 1;
}

QString Field::Name() const
{
    return m_owner->ColumnName(m_column);
}

QVariant Field::Value() const
{
    return m_owner->columnValue(m_column);
}

void Field::SetValue(const QVariant& value)
{
    m_owner->setColumnValue(m_column, value);
}
